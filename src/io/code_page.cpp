/*
 * Converts between UTF-16 and Windows code pages through iconv, looking up each code page number's
 * iconv name in a fixed table. A CodePage opens one descriptor in each direction once, and decode
 * and encode both run convertAll. convertAll feeds input through a fixed-size block and puts a
 * replacement in place of each sequence iconv rejects. Text crosses iconv as UTF-16LE bytes, built
 * by utf16LeBytes and read back by unitAt. When a descriptor cannot be opened, a byte-for-byte
 * Latin-1 mapping is used instead.
 */
#include "code_page.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>

namespace vexa::io {

namespace {

// One row of the table, pairing a code page number with its iconv name.
struct CodePageName {
    int number;
    const char* iconvName;
};

// Every name was checked against `iconv -l` of glibc 2.36. "CP10000" is not known to glibc;
// Mac Roman is "MACINTOSH".
constexpr std::array kCodePageNames = {
    CodePageName{437, "CP437"},          CodePageName{737, "CP737"},
    CodePageName{775, "CP775"},          CodePageName{850, "CP850"},
    CodePageName{852, "CP852"},          CodePageName{855, "CP855"},
    CodePageName{857, "CP857"},          CodePageName{860, "CP860"},
    CodePageName{861, "CP861"},          CodePageName{862, "CP862"},
    CodePageName{863, "CP863"},          CodePageName{864, "CP864"},
    CodePageName{865, "CP865"},          CodePageName{866, "CP866"},
    CodePageName{869, "CP869"},          CodePageName{874, "CP874"},
    CodePageName{932, "CP932"},          CodePageName{936, "CP936"},
    CodePageName{949, "CP949"},          CodePageName{950, "CP950"},
    CodePageName{1200, "UTF-16LE"},      CodePageName{1250, "CP1250"},
    CodePageName{1251, "CP1251"},        CodePageName{1252, "CP1252"},
    CodePageName{1253, "CP1253"},        CodePageName{1254, "CP1254"},
    CodePageName{1255, "CP1255"},        CodePageName{1256, "CP1256"},
    CodePageName{1257, "CP1257"},        CodePageName{1258, "CP1258"},
    CodePageName{1361, "JOHAB"},         CodePageName{10000, "MACINTOSH"},
    CodePageName{10007, "MAC-CYRILLIC"}, CodePageName{10029, "MAC-CENTRALEUROPE"},
    CodePageName{20866, "KOI8-R"},       CodePageName{21866, "KOI8-U"},
    CodePageName{28591, "ISO-8859-1"},   CodePageName{65001, "UTF-8"},
};

// Both directions use little-endian UTF-16 bytes, which iconv takes and produces without a byte
// order mark.
constexpr const char* kUtf16 = "UTF-16LE";
// This is '?' as one UTF-16LE unit, two bytes long; the explicit length keeps the zero byte.
constexpr std::string_view kUtf16Question{"?\0", 2};
// iconv_open returns this value when it fails.
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

iconv_t descriptor(void* handle) {
    return static_cast<iconv_t>(handle);
}

void* handleOf(iconv_t cd) {
    // A failed open becomes null, so the class can test its handles against null.
    return cd == kNoDescriptor ? nullptr : cd;
}

// Runs one conversion step into a local block and appends what it produced. Null input
// asks a stateful converter for what it still holds.
std::size_t convertInto(iconv_t cd, char** in, std::size_t* inLeft, std::string& out) {
    char block[256];
    char* to = block;
    std::size_t toLeft = sizeof block;
    // iconv advances in, inLeft, to and toLeft past what it consumed and produced, even when it
    // returns an error.
    const std::size_t result = iconv(cd, in, inLeft, &to, &toLeft);
    // errno is saved because append may allocate and change it, and callers test errno after this
    // returns.
    const int reason = errno;
    out.append(block, static_cast<std::size_t>(to - block));
    errno = reason;
    return result;
}

// Converts all the bytes; at a sequence the converter refuses, appends the replacement and
// skips the number of input bytes the skip function gives.
template <class SkipWidth>
std::string convertAll(iconv_t cd, std::string_view input, std::string_view replacement,
                       SkipWidth skipWidth) {
    std::string out;
    // Resets the conversion state so that shift state left from an earlier text does not carry
    // over.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
        // E2BIG only means the block filled up, so the loop simply continues with the rest of the
        // input.
        if (convertInto(cd, &in, &inLeft, out) != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // An invalid or unmappable sequence, or one cut off by the end of the input.
        out.append(replacement);
        // The skip is capped at the bytes left, so a cut-off sequence at the end, such as a lone
        // final byte, ends the loop instead of stepping past the input.
        const std::size_t skip =
            std::min<std::size_t>(inLeft, skipWidth(std::string_view(in, inLeft)));
        in += skip;
        inLeft -= skip;
    }
    // Once the input is used up, null-input calls flush any state the converter holds, repeating
    // while the block keeps filling.
    while (convertInto(cd, nullptr, nullptr, out) == static_cast<std::size_t>(-1) && errno == E2BIG)
        ;
    return out;
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

char16_t unitAt(std::string_view bytes, std::size_t index) {
    // Two bytes form one unit, low byte first: 0x41, 0x00 gives 0x0041. Both callers keep index
    // within the bytes they pass.
    return static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * index]) |
                                 static_cast<std::uint8_t>(bytes[2 * index + 1]) << 8);
}

// A character the code page cannot show is one UTF-16 unit, or two for a surrogate pair.
std::size_t utf16CharacterWidth(std::string_view bytes) {
    // A high surrogate followed by a low one is one character, so four bytes are skipped under one
    // replacement. Any other unit, a lone surrogate included, skips two bytes.
    if (bytes.size() >= 4 && isHighSurrogate(unitAt(bytes, 0)) && isLowSurrogate(unitAt(bytes, 1)))
        return 4;
    return 2;
}

std::string utf16LeBytes(std::u16string_view text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

} // namespace

const char* iconvNameForCodePage(int codePage) {
    const auto found =
        std::find_if(kCodePageNames.begin(), kCodePageNames.end(),
                     [&](const CodePageName& entry) { return entry.number == codePage; });
    // The table is searched in order and the first matching number wins.
    return found == kCodePageNames.end() ? nullptr : found->iconvName;
}

bool canConvertCodePage(int codePage) {
    const char* name = iconvNameForCodePage(codePage);
    if (!name)
        return false;
    // Only the direction into UTF-16 is opened to decide.
    const iconv_t cd = iconv_open(kUtf16, name);
    if (cd == kNoDescriptor)
        return false;
    iconv_close(cd);
    return true;
}

CodePage::CodePage(int codePage)
    : number_(canConvertCodePage(codePage) ? codePage : kFallbackCodePage) {
    const char* name = iconvNameForCodePage(number_);
    // Either open can still fail. handleOf then stores null, and that direction falls back to the
    // Latin-1 mapping.
    toUtf16_ = handleOf(iconv_open(kUtf16, name));
    fromUtf16_ = handleOf(iconv_open(name, kUtf16));
}

CodePage::~CodePage() {
    for (void* handle : {toUtf16_, fromUtf16_}) {
        if (handle)
            iconv_close(descriptor(handle));
    }
}

std::u16string CodePage::decode(std::span<const std::uint8_t> bytes) const {
    const std::string_view input(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::u16string text;
    if (!toUtf16_) {
        // Only when iconv itself is missing: read the bytes as Latin-1.
        text.assign(bytes.begin(), bytes.end());
        return text;
    }
    const std::string out =
        convertAll(descriptor(toUtf16_), input, kUtf16Question, [](std::string_view) { return 1; });
    // Every two output bytes make one unit; a single byte left over at the end is dropped by the
    // division.
    for (std::size_t i = 0; i < out.size() / sizeof(char16_t); ++i)
        text.push_back(unitAt(out, i));
    return text;
}

std::string CodePage::encode(std::u16string_view text) const {
    if (!fromUtf16_) {
        std::string out;
        for (char16_t unit : text)
            out.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
        return out;
    }
    const iconv_t cd = descriptor(fromUtf16_);
    // The replacement is '?' in this code page's own bytes. If even that conversion fails, a plain
    // "?" is used.
    const std::string replacement =
        convertAll(cd, kUtf16Question, "?", [](std::string_view) { return 2; });
    // Each rejected character, whether one unit or a surrogate pair, yields one replacement.
    return convertAll(cd, utf16LeBytes(text), replacement, utf16CharacterWidth);
}

} // namespace vexa::io
