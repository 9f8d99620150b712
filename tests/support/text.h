#pragma once
// Conversions between the UTF-8 of test sources and the UTF-16 texts of the engine.

#include "model/model.h"

#include <string>
#include <string_view>

namespace vexa::test {

inline std::u16string u16(std::string_view text) {
    return model::utf16FromUtf8(text);
}
inline std::string u8(std::u16string_view text) {
    return model::utf8FromUtf16(text);
}

} // namespace vexa::test
