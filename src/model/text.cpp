/*
 * Converts text between UTF-8 and UTF-16, folds letter case for comparisons, and trims or escapes
 * text. Both converters decode one code point at a time, through decodeUtf8 or surrogate pairing,
 * and re-encode it with appendUtf16 or appendUtf8; malformed input becomes U+FFFD. foldCase lowers
 * upper-case letters in a few fixed ranges, and equalsIgnoringCase and compareTexts apply it unit
 * by unit.
 */
#include "text.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace vexa::model {
namespace {

// Chooses one to four bytes by the size of the code point: U+00E9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A code point above U+FFFF becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which gives
// 0xD83D and then 0xDE00.
void appendUtf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
        return;
    }
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
}

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i], advancing i; malformed bytes give U+FFFD.
char32_t decodeUtf8(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    int continuation = 0;
    char32_t code = 0;
    if (lead < 0x80)
        return lead;
    if ((lead & 0xE0) == 0xC0) {
        continuation = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        continuation = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        continuation = 3;
        code = lead & 0x07;
    } else {
        return kReplacement;
    }
    // When a continuation byte is missing or wrong, i stays on it, so the next call decodes that
    // byte as a new lead instead of skipping it.
    for (int k = 0; k < continuation; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return kReplacement;
        code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return code > 0x10FFFF ? kReplacement : code;
}

} // namespace

std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    // The UTF-16 result never has more units than the input has bytes, so this reservation is
    // enough.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        appendUtf16(out, decodeUtf8(text, i));
    return out;
}

std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        // A high surrogate followed by a low one combines into one code point; either half on its
        // own becomes U+FFFD, which appendUtf8 writes as three bytes.
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1]))
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i]))
            code = kReplacement;
        appendUtf8(out, code);
    }
    return out;
}

std::u16string decimalText(long long number) {
    std::u16string digits;
    for (char c : std::to_string(number))
        digits += static_cast<char16_t>(c);
    return digits;
}

char16_t foldCase(char16_t unit) {
    if (unit < 0x80)
        return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
    // Latin-1 capitals other than the multiplication sign U+00D7, the Greek capitals and the basic
    // Cyrillic capitals all have their lower case 32 above.
    if ((unit >= 0xC0 && unit <= 0xDE && unit != 0xD7) || (unit >= 0x391 && unit <= 0x3AB) ||
        (unit >= 0x410 && unit <= 0x42F))
        return static_cast<char16_t>(unit + 32);
    // Cyrillic U+0400 to U+040F lower to U+0450 to U+045F.
    if (unit >= 0x400 && unit <= 0x40F)
        return static_cast<char16_t>(unit + 80);
    // Y with diaeresis pairs with U+00FF, not with its even/odd neighbour below.
    if (unit == 0x178)
        return 0xFF;
    // Latin Extended-A pairs upper and lower case in even/odd neighbours, with the run from
    // U+0139 to U+0148 and from U+0179 to U+017E shifted by one.
    const bool oddUpper = (unit >= 0x139 && unit <= 0x148) || (unit >= 0x179 && unit <= 0x17E);
    if (unit >= 0x100 && unit <= 0x17F && unit != 0x130 && unit != 0x131 && unit != 0x138 &&
        unit != 0x149 && unit != 0x17F) {
        // Outside the shifted runs, even units are capitals (U+0100 gives U+0101); inside them,
        // odd units are (U+0139 gives U+013A). Lower-case units are returned unchanged.
        if (oddUpper ? (unit % 2 == 1) : (unit % 2 == 0))
            return static_cast<char16_t>(unit + 1);
    }
    return unit;
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    }
    return true;
}

// Units are compared by value after optional folding; when one text is a prefix of the other, the
// shorter sorts first, so ab comes before abc.
int compareTexts(std::u16string_view a, std::u16string_view b, bool caseSensitive) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t x = caseSensitive ? a[i] : foldCase(a[i]);
        const char16_t y = caseSensitive ? b[i] : foldCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::u16string_view withinTextLimit(std::u16string_view text) {
    if (text.size() <= kMaxTextLength)
        return text;
    // Cutting at the limit here would leave a high surrogate without its low half, so the cut
    // moves back one unit.
    const bool splitsPair =
        isHighSurrogate(text[kMaxTextLength - 1]) && isLowSurrogate(text[kMaxTextLength]);
    return text.substr(0, splitsPair ? kMaxTextLength - 1 : kMaxTextLength);
}

std::u16string_view visibleCellText(std::u16string_view text) {
    const std::size_t task = text.find(kCellTaskMarker);
    if (task == std::u16string_view::npos)
        return text;
    const std::size_t icon = text.find(kCellIconMarker);
    // Text without a task marker is returned whole; otherwise it is cut at the first icon marker,
    // wherever that lies, or at the task marker when there is no icon marker.
    return text.substr(0, icon != std::u16string_view::npos ? icon : task);
}

std::string escapedText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        // The backslash is doubled so that an escape in the output cannot be confused with a
        // literal backslash followed by t, n or r.
        case '\\':
            escaped += "\\\\";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

} // namespace vexa::model
