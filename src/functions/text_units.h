#pragma once
// Facts about single UTF-16 code units that the text functions and the criteria share.

#include "model/model.h"

namespace vexa::functions {

// White space as formulas see it: the ASCII spaces and controls, no-break and ideographic
// space.
inline bool isWhiteSpace(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'\v' ||
           unit == u'\f' || unit == 0xA0 || unit == 0x3000;
}

// The capital of a small letter: the inverse of the model's case folding, so that both
// directions rest on its one table. The shifts are those between the two cases of the
// scripts it folds.
inline char16_t upperCase(char16_t unit) {
    for (const int shift : {32, 80, 1, -121}) {
        const auto candidate = static_cast<char16_t>(unit - shift);
        if (candidate != unit && model::foldCase(candidate) == unit)
            return candidate;
    }
    return unit;
}

// A letter that has two cases.
inline bool isCasedLetter(char16_t unit) {
    return model::foldCase(unit) != unit || upperCase(unit) != unit;
}

} // namespace vexa::functions
