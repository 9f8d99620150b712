#pragma once
// Cell values as short texts for comparing whole sets of them, and the count of live texts in
// the string pool, for tests that check nothing is leaked.

#include "model/model.h"

#include <cstdint>
#include <string>

namespace vexa::test {

// "number:42.000000", "text:abc", "bool:TRUE", "error:42"; "other" for any other kind.
inline std::string describeValue(const model::CellValue& value) {
    switch (value.kind) {
    case model::ValueKind::Text:
        return "text:" + model::utf8FromUtf16(model::stringPool().text(value.asInteger()));
    case model::ValueKind::Number:
        return "number:" + std::to_string(value.asDouble());
    case model::ValueKind::DateTime:
        return "date:" + std::to_string(value.asDouble());
    case model::ValueKind::Boolean:
        return value.asInteger() != 0 ? "bool:TRUE" : "bool:FALSE";
    case model::ValueKind::Error:
        return "error:" + std::to_string(value.asInteger());
    default:
        return "other";
    }
}

inline int liveTextCount() {
    int live = 0;
    for (std::int32_t handle = 0; handle < model::stringPool().slotCount(); ++handle)
        live += model::stringPool().isLive(handle) ? 1 : 0;
    return live;
}

} // namespace vexa::test
