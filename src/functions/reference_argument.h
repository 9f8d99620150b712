#pragma once
// The reference arguments of the lookup and database functions.

#include "function_support.h"

#include <optional>

namespace vexa::functions {

// A reference argument; any other value is dropped and makes `error` pending, except an
// error value, which stays the error it is.
inline std::optional<formula::Reference> takeReferenceArgument(Evaluator& e, ErrorValue error) {
    if (formula::isReference(e.topKind(false)))
        return e.takeReference();
    const std::int32_t own = e.topKind(true) == ValueKind::Error ? e.takeError() : -1;
    if (own < 0)
        e.discard(1);
    e.setPendingErrorCode(own >= 0 ? own : static_cast<std::int32_t>(error));
    return std::nullopt;
}

} // namespace vexa::functions
