#pragma once
// Texts are UTF-16 in memory. These helpers convert at the edges (UTF-8 for the command line
// and tests) and compare names the way the user sees them: ignoring letter case.

#include <cstddef>
#include <string>
#include <string_view>

namespace vexa::model {

// The longest text a value may hold, in UTF-16 units: the most one text record of the native
// file carries (a u16 record length over a u32 byte count, the units and a terminator), a
// little below Excel's own 32,767. Every text value is cut to it where it is made, so every
// workbook that can be built can also be saved.
inline constexpr std::size_t kMaxTextLength = 32764;

// The text, cut to kMaxTextLength units when longer. A cut never splits a surrogate pair: the
// pair's first half goes too.
std::u16string_view withinTextLimit(std::u16string_view text);

std::u16string utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16(std::u16string_view text);

// A text as one field of a tab-separated output line: backslash, tab, newline and carriage
// return become \\, \t, \n and \r, so that no text splits a line or a field.
std::string escapedText(std::string_view text);

// An integer in decimal digits.
std::u16string decimalText(long long number);

// Simple case folding of one UTF-16 unit: Latin, Greek and Cyrillic letters.
char16_t foldCase(char16_t unit);
bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b);
// -1, 0 or 1: unit by unit (folded unless case matters), a text that begins the other first.
int compareTexts(std::u16string_view a, std::u16string_view b, bool caseSensitive);

// Character classes shared by everything that reads typed text (formulas and cell input), so
// a pasted value reads the same in both.
constexpr bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
constexpr bool isAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
// Blanks between tokens: the ASCII blanks, the no-break space and the ideographic space.
constexpr bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' ||
           c == 0xA0 || c == 0x3000;
}

// The two halves of a surrogate pair, which together stand for one character above U+FFFF.
constexpr bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
constexpr bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

// The markers of a cell task inside a cell text: "#Icon:" and one digit, "#Task:" and the code.
inline constexpr std::u16string_view kCellIconMarker = u"#Icon:";
inline constexpr std::u16string_view kCellTaskMarker = u"#Task:";

// The part of a cell text that the cell shows and formulas see. A text carrying a cell task
// ("#Task:" anywhere) shows what stands before its first "#Icon:", or, without an icon,
// before "#Task:"; any other text is shown whole.
std::u16string_view visibleCellText(std::u16string_view text);

} // namespace vexa::model
