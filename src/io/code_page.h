#pragma once
// Conversion between UTF-16 and the single- and double-byte Windows code pages that BIFF5 and
// dBase files store their texts in, through glibc's iconv.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexa::io {

// The Windows code page of a new workbook and of a file that names none.
inline constexpr int kFallbackCodePage = 1252;

// The iconv name of a Windows code page number (10000 is "MACINTOSH"); null when none is known.
const char* iconvNameForCodePage(int codePage);
// Whether texts in that code page can be converted on this system.
bool canConvertCodePage(int codePage);

// A converter for one code page, opened once and used for many texts. An unknown or
// unconvertible code page converts as 1252.
class CodePage {
public:
    explicit CodePage(int codePage = kFallbackCodePage);
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;
    ~CodePage();

    int number() const { return number_; }
    // Bytes the code page does not define become '?'.
    std::u16string decode(std::span<const std::uint8_t> bytes) const;
    // Characters the code page cannot show become '?'.
    std::string encode(std::u16string_view text) const;

private:
    int number_;
    void* toUtf16_ = nullptr;   // iconv_t
    void* fromUtf16_ = nullptr; // iconv_t
};

} // namespace vexa::io
