#pragma once
// Texts are UTF-16 in memory. These helpers convert at the edges (UTF-8 for the command line
// and tests) and compare names the way the user sees them: ignoring letter case.

#include <string>
#include <string_view>

namespace vexa::model {

std::u16string utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16(std::u16string_view text);

// An integer in decimal digits.
std::u16string decimalText(long long number);

// Simple case folding of one UTF-16 unit: Latin, Greek and Cyrillic letters.
char16_t foldCase(char16_t unit);
bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b);
// -1, 0 or 1: unit by unit (folded unless case matters), a text that begins the other first.
int compareTexts(std::u16string_view a, std::u16string_view b, bool caseSensitive);

} // namespace vexa::model
