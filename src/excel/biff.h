#pragma once
// The BIFF record stream of Excel workbooks: record numbers, a bounds-checked cursor over one
// record's data, the string forms of BIFF5 and BIFF8, RK numbers, and the shared string table
// with its CONTINUE records. Reader, linked-value lookup and (later) writer share them.

#include "io/code_page.h"
#include "io/io.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::excel {

enum class BiffVersion : std::uint8_t { Biff5, Biff8 };

// The record numbers the program reads or writes, by their Excel names.
enum class Biff : std::uint16_t {
    Blank2 = 0x0001,
    BoolErr2 = 0x0005,
    Formula = 0x0006,
    String2 = 0x0007,
    Eof = 0x000A,
    Protect = 0x0012,
    Header = 0x0014,
    Footer = 0x0015,
    ExternCount = 0x0016,
    ExternSheet = 0x0017,
    Name = 0x0018,
    WindowProtect = 0x0019,
    Password = 0x0013,
    CalcMode = 0x000D,
    Selection = 0x001D,
    DateMode = 0x0022,
    LeftMargin = 0x0026,
    RightMargin = 0x0027,
    TopMargin = 0x0028,
    BottomMargin = 0x0029,
    FilePass = 0x002F,
    Font = 0x0031,
    Continue = 0x003C,
    DefColWidth = 0x0055,
    WriteAccess = 0x005C,
    Window1 = 0x003D,
    Pane = 0x0041,
    CodePage = 0x0042,
    ColInfo = 0x007D,
    Guts = 0x0080,
    BoundSheet = 0x0085,
    Country = 0x008C,
    Palette = 0x0092,
    Scl = 0x00A0,
    MulRk = 0x00BD,
    MulBlank = 0x00BE,
    RString = 0x00D6,
    Xf = 0x00E0,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    MergedCells = 0x00E5,
    TabId = 0x013D,
    SupBook = 0x01AE,
    Dv = 0x01BE,
    Dimensions = 0x0200,
    Blank = 0x0201,
    Number = 0x0203,
    Label = 0x0204,
    BoolErr = 0x0205,
    Formula3 = 0x0206,
    Formula4 = 0x0406,
    String = 0x0207,
    Row = 0x0208,
    Array = 0x0221,
    DefaultRowHeight = 0x0225,
    Table = 0x0236,
    Window2 = 0x023E,
    Rk = 0x027E,
    Style = 0x0293,
    ShrFmla = 0x04BC,
    Format = 0x041E,
    Bof = 0x0809,
    PageSetup = 0xD705, // the program's own record
};

// BOF version words and substream types.
inline constexpr std::uint16_t kBofBiff8 = 0x0600;
inline constexpr std::uint16_t kBofBiff5 = 0x0500;
inline constexpr std::uint16_t kSubstreamChart = 0x0020;
inline constexpr std::uint16_t kSubstreamMacroSheet = 0x0040;

// The decoded value of an RK field: an integer or the high half of a double, either possibly
// scaled by 1/100.
double rkNumber(std::uint32_t rk);
// The RK field that gives back exactly this number, when there is one: Excel's compact form
// of integers, of doubles whose low 34 bits are zero, and of either divided by 100.
std::optional<std::uint32_t> rkEncoding(double value);

// A cursor over one record's data. Reading past the end makes it bad: later reads give zeros
// and empty strings, so a record can be taken apart and checked once.
class BiffData {
public:
    explicit BiffData(std::span<const std::uint8_t> data, std::size_t at = 0)
        : data_(data), at_(at <= data.size() ? at : data.size()), ok_(at <= data.size()) {}

    std::uint8_t u8();
    std::uint16_t u16();
    std::int16_t i16();
    std::uint32_t u32();
    double f64();
    std::span<const std::uint8_t> bytes(std::size_t count);
    void skip(std::size_t count);

    // BIFF8 strings: a character count (u8 or u16), then an option byte, the characters, and
    // the formatting runs and phonetic block that are skipped.
    std::u16string string8Count();
    std::u16string string16Count();
    // The option byte and characters of a BIFF8 string whose count was read apart.
    std::u16string characters(std::size_t count);
    // BIFF5 byte strings with a u8 or u16 length, in the workbook's code page.
    std::u16string bytes8Length(const io::CodePage& codePage);
    std::u16string bytes16Length(const io::CodePage& codePage);

    bool ok() const { return ok_; }
    std::size_t position() const { return at_; }
    std::size_t remaining() const { return data_.size() - at_; }
    std::span<const std::uint8_t> rest() const { return data_.subspan(at_); }

private:
    bool take(std::size_t count);

    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The data of one record being written, in the same field and string forms BiffData reads.
class RecordBuilder {
public:
    RecordBuilder& u8(std::uint8_t value);
    RecordBuilder& u16(std::uint16_t value);
    RecordBuilder& u32(std::uint32_t value);
    RecordBuilder& f64(double value);
    RecordBuilder& bytes(std::span<const std::uint8_t> data);
    RecordBuilder& zeros(std::size_t count);

    // BIFF8 strings as the program writes them: the count (u8 or u16), option byte 1 and
    // UTF-16 characters; characters() leaves the count out.
    RecordBuilder& string8Count(std::u16string_view text);
    RecordBuilder& string16Count(std::u16string_view text);
    RecordBuilder& characters(std::u16string_view text);
    // BIFF5 byte strings in the workbook's code page, their length cut to the field.
    RecordBuilder& bytes8Length(std::u16string_view text, const io::CodePage& codePage);
    RecordBuilder& bytes16Length(std::u16string_view text, const io::CodePage& codePage);

    std::size_t size() const { return data_.size(); }
    std::span<const std::uint8_t> data() const { return data_; }
    // Writes the record and empties the builder for the next one.
    void writeTo(io::ByteStream& stream, Biff type);

private:
    std::vector<std::uint8_t> data_;
};

// Reads records one at a time into one buffer, with one record of look-ahead that can be
// given back.
class RecordReader {
public:
    explicit RecordReader(io::ByteStream& stream)
        : stream_(stream), buffer_(io::kRecordBufferSize) {}

    // The next record; false at the end of the stream or after a read failure (code pending).
    bool next();
    // The record just read comes again from the next call of next().
    void putBack() { putBack_ = true; }
    std::uint16_t type() const { return type_; }
    std::span<const std::uint8_t> data() const { return {buffer_.data(), length_}; }
    BiffData cursor(std::size_t at = 0) const { return BiffData(data(), at); }
    io::ByteStream& stream() { return stream_; }

private:
    io::ByteStream& stream_;
    std::vector<std::uint8_t> buffer_;
    std::uint16_t type_ = 0;
    std::uint16_t length_ = 0;
    bool putBack_ = false;
};

// Walks the strings of the shared string table whose SST record the reader has just read,
// continuing into the CONTINUE records that follow (each piece of a split string starts with
// its own option byte) and giving the first other record back. Each string goes to the
// callback in order; the walk ends early when the callback answers false. The counts the
// record announces are not trusted: the strings are read while data lasts. False when the
// stream failed.
bool readSharedStrings(RecordReader& records, const std::function<bool(std::u16string&&)>& each);

} // namespace vexa::excel
