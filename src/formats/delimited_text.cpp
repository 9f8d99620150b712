// Delimited text: tab-separated .txt and comma (list separator) separated .csv files.
//
// Export writes UTF-16LE with a byte-order mark and CR LF line ends, one line per row up to the
// last row record, the display text of each cell. A field holding the separator, a double
// quote, a line break or a leading space is quoted with its quotes doubled, so that a file we
// write reads back to the same texts here and in other programs.
//
// Import decodes the file in raw blocks (kDelimitedBlockSize bytes) by its byte-order mark:
//   FF FE     UTF-16LE
//   FE FF     UTF-16BE
//   EF BB BF  UTF-8
//   none      UTF-8 while the bytes are valid UTF-8; from the first block that is not, the
//             workbook's ANSI code page (Windows-1252 by default) for the rest of the file
// and splits the decoded units into fields: a double quote toggles quote mode (two in a row
// inside quotes give one), the separator and LF end a field only outside quotes, leading
// spaces outside quotes and control characters (but a quoted separator) are dropped. Inside quotes
// a line break stays in the field as LF, the cells' own line break (CR LF becomes one LF).

#include "formats.h"

#include "display/display.h"
#include "io/code_page.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string>

namespace vexa::formats {

char16_t delimitedSeparator(model::FileType type) {
    return type == model::FileType::Text ? u'\t' : display::localeSettings().listSeparator;
}

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kReplacement = 0xFFFD;

// ---- Export ---------------------------------------------------------------------------------

bool needsQuotes(std::u16string_view text, char16_t separator) {
    if (!text.empty() && text.front() == u' ')
        return true;
    return std::any_of(text.begin(), text.end(), [separator](char16_t c) {
        return c == separator || c == kQuote || c == u'\r' || c == u'\n';
    });
}

void appendField(std::u16string& line, std::u16string_view text, char16_t separator) {
    if (!needsQuotes(text, separator)) {
        line += text;
        return;
    }
    line += kQuote;
    for (char16_t c : text) {
        if (c == kQuote)
            line += kQuote;
        line += c;
    }
    line += kQuote;
}

void appendRow(std::u16string& line, const model::Sheet& sheet, int row, char16_t separator) {
    std::u16string text;
    const int last = sheet.lastNonBlankColumn(row);
    for (int column = 0; column <= last; ++column) {
        if (column > 0)
            line += separator;
        sheet.textAt(column, row, text);
        appendField(line, text, separator);
    }
    line += u"\r\n";
}

// ---- Decoding -------------------------------------------------------------------------------

enum class Encoding : std::uint8_t { Unknown, Utf16Le, Utf16Be, Utf8, UnmarkedUtf8, CodePage };

void appendCodePoint(std::u16string& units, char32_t point) {
    if (point < 0x10000) {
        units += static_cast<char16_t>(point);
        return;
    }
    point -= 0x10000;
    units += static_cast<char16_t>(0xD800 + (point >> 10));
    units += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
}

struct Utf8Lead {
    int length = 0; // 0: not a lead byte
    char32_t bits = 0;
    char32_t least = 0; // the smallest code point the length may encode
};

Utf8Lead utf8Lead(std::uint8_t byte) {
    if ((byte & 0xE0) == 0xC0)
        return {2, char32_t{byte} & 0x1F, 0x80};
    if ((byte & 0xF0) == 0xE0)
        return {3, char32_t{byte} & 0x0F, 0x800};
    if ((byte & 0xF8) == 0xF0)
        return {4, char32_t{byte} & 0x07, 0x10000};
    return {};
}

constexpr bool isContinuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

struct Utf8Run {
    std::size_t used = 0; // bytes decoded
    bool invalid = false; // stopped at a malformed sequence; else at the end or a cut one
};

// Decodes whole UTF-8 sequences. It stops before a malformed sequence, and before a sequence
// that the end of the bytes cuts off (the caller carries that into the next block).
Utf8Run decodeUtf8(std::span<const std::uint8_t> bytes, std::u16string& units) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] < 0x80) {
            units += static_cast<char16_t>(bytes[i++]);
            continue;
        }
        const Utf8Lead lead = utf8Lead(bytes[i]);
        if (lead.length == 0)
            return {i, true};
        const std::size_t available = std::min<std::size_t>(lead.length, bytes.size() - i);
        char32_t point = lead.bits;
        for (std::size_t k = 1; k < available; ++k) {
            if (!isContinuation(bytes[i + k]))
                return {i, true};
            point = (point << 6) | (bytes[i + k] & 0x3F);
        }
        if (available < static_cast<std::size_t>(lead.length))
            return {i, false};
        if (point < lead.least || point > 0x10FFFF || (point >= 0xD800 && point < 0xE000))
            return {i, true};
        appendCodePoint(units, point);
        i += available;
    }
    return {i, false};
}

// Reads the stream a raw block at a time and decodes each block whole. Bytes of a character
// that the block's edge cuts (a UTF-8 sequence, half a UTF-16 unit, the first unit of a
// surrogate pair) wait at the front of the raw buffer for the next block.
class BlockDecoder {
public:
    // The code page converter opens only when a file turns out not to be UTF-8.
    BlockDecoder(io::ByteStream& stream, int codePage)
        : stream_(stream), codePageNumber_(codePage) {}

    // The next block's units (replacing what units held); false at the end of the data.
    bool next(std::u16string& units) {
        units.clear();
        const std::size_t read = stream_.readSome(raw_.data() + carried_, kDelimitedBlockSize);
        const std::size_t count = carried_ + read;
        if (count == 0)
            return false;
        const bool last = read == 0;
        std::size_t start = 0;
        if (encoding_ == Encoding::Unknown)
            start = readMark(count);
        const std::size_t used = decode(std::span(raw_.data() + start, count - start), last, units);
        carried_ = count - start - used;
        std::memmove(raw_.data(), raw_.data() + start + used, carried_);
        return true;
    }

private:
    // The first block: the mark chooses the encoding and is skipped.
    std::size_t readMark(std::size_t count) {
        const auto startsWith = [&](std::initializer_list<std::uint8_t> mark) {
            return count >= mark.size() && std::equal(mark.begin(), mark.end(), raw_.begin());
        };
        if (startsWith({0xFF, 0xFE})) {
            encoding_ = Encoding::Utf16Le;
            return 2;
        }
        if (startsWith({0xFE, 0xFF})) {
            encoding_ = Encoding::Utf16Be;
            return 2;
        }
        if (startsWith({0xEF, 0xBB, 0xBF})) {
            encoding_ = Encoding::Utf8;
            return 3;
        }
        encoding_ = Encoding::UnmarkedUtf8;
        return 0;
    }

    // Answers how many bytes were decoded; the rest is carried unless this is the last block.
    std::size_t decode(std::span<const std::uint8_t> bytes, bool last, std::u16string& units) {
        switch (encoding_) {
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
            return decodeUtf16(bytes, last, units);
        case Encoding::CodePage:
            units = codePage().decode(bytes);
            return bytes.size();
        default:
            return decodeUtf8Block(bytes, last, units);
        }
    }

    std::size_t decodeUtf16(std::span<const std::uint8_t> bytes, bool last, std::u16string& units) {
        const bool bigEndian = encoding_ == Encoding::Utf16Be;
        std::size_t whole = bytes.size() / 2;
        units.resize(whole);
        for (std::size_t i = 0; i < whole; ++i) {
            const std::uint8_t first = bytes[2 * i];
            const std::uint8_t second = bytes[2 * i + 1];
            units[i] = bigEndian ? static_cast<char16_t>(first << 8 | second)
                                 : static_cast<char16_t>(second << 8 | first);
        }
        if (last)
            return bytes.size(); // a stray odd byte at the end is no character
        if (whole > 0 && model::isHighSurrogate(units[whole - 1])) {
            units.pop_back();
            --whole;
        }
        return 2 * whole;
    }

    std::size_t decodeUtf8Block(std::span<const std::uint8_t> bytes, bool last,
                                std::u16string& units) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const Utf8Run run = decodeUtf8(bytes.subspan(at), units);
            at += run.used;
            if (at == bytes.size() || (!run.invalid && !last))
                return at;
            // Malformed, or cut off by the end of the file.
            if (encoding_ == Encoding::UnmarkedUtf8) {
                encoding_ = Encoding::CodePage;
                units += codePage().decode(bytes.subspan(at));
                return bytes.size();
            }
            units += kReplacement;
            ++at;
        }
        return at;
    }

    const io::CodePage& codePage() {
        if (!codePage_)
            codePage_.emplace(codePageNumber_);
        return *codePage_;
    }

    io::ByteStream& stream_;
    Encoding encoding_ = Encoding::Unknown;
    // Up to three carried bytes come before a new block.
    std::array<std::uint8_t, kDelimitedBlockSize + 4> raw_{};
    std::size_t carried_ = 0;
    std::optional<io::CodePage> codePage_;
    int codePageNumber_ = io::kFallbackCodePage;
};

// ---- Import -------------------------------------------------------------------------------

// Splits decoded units into fields and stores each as typed input, counting what the grid or
// the field buffer could not take.
class FieldSplitter {
public:
    FieldSplitter(model::Sheet& sheet, char16_t separator, int row, int column)
        : sheet_(sheet), separator_(separator), row_(row), column_(column), firstColumn_(column) {}

    void take(std::u16string_view units) {
        for (char16_t c : units) {
            if (c == u'\n' && !quoted_) {
                endLine();
            } else {
                if (c == separator_ && !quoted_)
                    endField();
                else
                    accept(c);
                lineStarted_ = true;
            }
            previous_ = c;
        }
    }

    // The end of the file ends the last line, unless its line break ended it already.
    void finish() {
        if (!lineStarted_)
            return;
        endField();
        countRowBeyond();
    }

    void report(io::Warnings& warnings) const {
        if (rowsBeyond_ > 0)
            warnings.push_back(std::to_string(rowsBeyond_) +
                               " row(s) beyond the last row left out");
        if (fieldsBeyond_ > 0)
            warnings.push_back(std::to_string(fieldsBeyond_) +
                               " field(s) beyond the last column left out");
        if (fieldsCut_ > 0)
            warnings.push_back(std::to_string(fieldsCut_) + " field(s) cut to " +
                               std::to_string(kDelimitedFieldLimit) + " characters");
    }

private:
    void accept(char16_t c) {
        if (c == u'\n') {
            keepLineBreak();
        } else if (c == u'\r' && quoted_) {
            append(c); // becomes the line break when LF follows
        } else if (c == kQuote) {
            quoted_ = !quoted_;
            if (quoted_ && previous_ == kQuote)
                append(kQuote);
        } else if (c == u' ' && field_.empty() && !quoted_) {
            // leading spaces outside quotes are dropped
        } else if (c >= 32 || c == separator_) {
            if (c == u'=' && field_.empty())
                append(u'\''); // the field stays a text, never a formula
            append(c);
        }
    }

    void keepLineBreak() {
        if (!field_.empty() && field_.back() == u'\r')
            field_.back() = u'\n';
        else
            append(u'\n');
    }

    void append(char16_t c) {
        if (field_.size() < kDelimitedFieldLimit)
            field_ += c;
        else
            cut_ = true;
    }

    void endLine() {
        endField();
        countRowBeyond();
        ++row_;
        column_ = firstColumn_;
        quoted_ = false;
        lineStarted_ = false;
    }

    void countRowBeyond() {
        if (row_ > model::kLastRow)
            ++rowsBeyond_;
    }

    void endField() {
        if (row_ <= model::kLastRow) {
            if (column_ <= model::kLastColumn)
                store();
            else
                ++fieldsBeyond_;
        }
        field_.clear();
        cut_ = false;
        ++column_;
    }

    void store() {
        if (cut_) {
            ++fieldsCut_;
            // A cut never keeps half a surrogate pair.
            if (model::isHighSurrogate(field_.back()))
                field_.pop_back();
        }
        const display::ParsedInput parsed =
            display::parseInput(field_, display::InputMode::CellEntry);
        const model::CellValue value =
            parsed.kind == display::InputKind::Value
                ? parsed.value
                : model::CellValue::text(model::stringPool().addText(parsed.text));
        sheet_.writeCell(column_, row_, model::Cell{value, 0});
    }

    model::Sheet& sheet_;
    const char16_t separator_;
    int row_;
    int column_;
    const int firstColumn_;
    std::u16string field_;
    bool quoted_ = false;
    bool cut_ = false;
    bool lineStarted_ = false;
    char16_t previous_ = 0;
    long long rowsBeyond_ = 0;
    long long fieldsBeyond_ = 0;
    long long fieldsCut_ = 0;
};

bool importBlocks(model::Sheet& sheet, io::ByteStream& stream, char16_t separator, int row,
                  int column, io::Warnings& warnings) {
    BlockDecoder decoder(stream, sheet.workbook().codePage());
    FieldSplitter splitter(sheet, separator, row, column);
    std::u16string units;
    while (!model::outOfMemoryPending() && decoder.next(units))
        splitter.take(units);
    if (model::outOfMemoryPending())
        return false;
    splitter.finish();
    splitter.report(warnings);
    return !model::outOfMemoryPending();
}

} // namespace

bool importDelimitedText(model::Sheet& sheet, io::ByteStream& stream, char16_t separator, int row,
                         int column, io::Warnings& warnings) {
    const bool buffering = stream.bufferCapacity() == 0;
    if (buffering)
        stream.beginBuffering();
    const bool ok = model::answerOutOfMemory(
        false, [&] { return importBlocks(sheet, stream, separator, row, column, warnings); });
    if (buffering)
        stream.endBuffering();
    return ok;
}

bool exportDelimitedText(const model::Sheet& sheet, io::ByteStream& stream, char16_t separator) {
    constexpr std::u16string_view kByteOrderMark = u"\uFEFF";
    return model::answerOutOfMemory(false, [&] {
        stream.writeText(kByteOrderMark);
        std::u16string line;
        const int last = sheet.lastRowIndex();
        for (int row = 0; row <= last && !stream.failed(); ++row) {
            line.clear();
            appendRow(line, sheet, row, separator);
            stream.writeText(line);
        }
        stream.flush();
        return !stream.failed() && !model::outOfMemoryPending();
    });
}

} // namespace vexa::formats
