#pragma once
// Shared by the native reader and writer: record types, the fixed record layouts, and the
// helpers that build and take apart record data. No other folder includes this header.

#include "native.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::native {

enum class Record : std::uint16_t {
#define VEXA_RECORD(type, name, meaning) name = type,
#include "records.def"
#undef VEXA_RECORD
};

// A record's data can hold at most what its 16-bit length can say.
inline constexpr std::size_t kMaxRecordData = 0xFFFF;

// A text record is a counted string: a u32 byte count, the units and a terminator. The longest
// text a value may hold is exactly the longest such a record carries.
constexpr std::size_t textRecordData(std::size_t units) {
    return sizeof(std::uint32_t) + (units + 1) * sizeof(char16_t);
}
static_assert(textRecordData(model::kMaxTextLength) <= kMaxRecordData);
static_assert(textRecordData(model::kMaxTextLength + 1) > kMaxRecordData);

// The cell entry of a slot left untouched (vacant in the source).
inline constexpr std::uint8_t kVacantEntry = 12;
// Added to the kind byte of a formula entry.
inline constexpr std::uint8_t kFormulaEntry = 0x80;
// The file style number of a cell that has no style of its own.
inline constexpr std::uint16_t kNoStyleNumber = 0xFFFF;
// Height word of a row record that carries no row attributes.
inline constexpr std::uint16_t kNoRowAttributes = 0xFFFF;
// Always set in the flags of a row record.
inline constexpr std::uint16_t kRowRecordMarker = 0x0100;

// Number-format record markers and the bits of its second option byte.
inline constexpr std::uint8_t kTextFormatMarker = 254;
inline constexpr std::uint8_t kGeneralFormatMarker = 255;
inline constexpr std::uint8_t kPercentOption = 0x01;
inline constexpr std::uint8_t kThousandsOption = 0x02;

inline constexpr std::uint16_t kHeaderFlags = 0x4000;
inline constexpr std::uint8_t kActiveSheetMarker = 11;

// Every multi-byte field is a little-endian type of alignment 1, so the structs need no
// packing and are byte images of their records.

// Record 1.  0 u16 writer version | 2 u16 oldest lossless reader | 4 u16 oldest reader that
// opens it | 6 u16 flags, not interpreted.
struct HeaderRecord {
    model::LeUint16 version;
    model::LeUint16 losslessVersion;
    model::LeUint16 openableVersion;
    model::LeUint16 flags;
};

// Record 44.  0 i32 password switch | 4 i32 key word A | 8 i32 key word B | 12 i32 stored
// digest word.
struct ProtectionRecord {
    model::LeInt32 passwordSwitch;
    model::LeInt32 keyWordA;
    model::LeInt32 keyWordB;
    model::LeInt32 storedDigest;
};

// Record 10.  0 i32 reserved | 4 u16 columns | 6 u16 rows of the copied block.
struct BlockRecord {
    model::LeInt32 reserved;
    model::LeUint16 columns;
    model::LeUint16 rows;
};

// Record 16.  0 u16 styles | 2 u16 fonts | 4 u16 number formats | 6 u16 formats again.
struct TableCountsRecord {
    model::LeUint16 styles;
    model::LeUint16 fonts;
    model::LeUint16 formats;
    model::LeUint16 formatsAgain;
};

// Record 22.  0 u16 top row | 2 u16 left column | 4..11 the selection: u16 first row, first
// column, last row, last column.
struct ScrollRecord {
    model::LeUint16 topRow;
    model::LeUint16 leftColumn;
    model::LeUint16 firstRow;
    model::LeUint16 firstColumn;
    model::LeUint16 lastRow;
    model::LeUint16 lastColumn;
};

// Record 14.  0 i32 zoom | 4 u8 gridlines | 5 u8 titles | 6 u8 zero values | 7 u8 columns
// frozen | 8 u8 rows frozen | 9 u16 first frozen row | 11 u16 first frozen column | 13 u16
// last frozen row | 15 u16 last frozen column.
struct ViewRecord {
    model::LeInt32 zoom;
    std::uint8_t gridlines;
    std::uint8_t titles;
    std::uint8_t zeroValues;
    std::uint8_t columnsFrozen;
    std::uint8_t rowsFrozen;
    model::LeUint16 firstFrozenRow;
    model::LeUint16 firstFrozenColumn;
    model::LeUint16 lastFrozenRow;
    model::LeUint16 lastFrozenColumn;
};

// Record 15.  0 u16 first column | 2 u16 last column | 4 i32 width | 8 u16 style number |
// 10 u16 column flags.
struct ColumnsRecord {
    model::LeUint16 firstColumn;
    model::LeUint16 lastColumn;
    model::LeInt32 width;
    model::LeUint16 style;
    model::LeUint16 flags;
};

// Record 11, before its cell entries.  0 u16 row | 2 u16 first column | 4 u16 end column (one
// past the last) | 6 u16 height word, 0xFFFF none | 8 u16 flags | 10 u16 row style number.
struct RowHeader {
    model::LeUint16 row;
    model::LeUint16 firstColumn;
    model::LeUint16 endColumn;
    model::LeUint16 height;
    model::LeUint16 flags;
    model::LeUint16 style;
};

// Record 0x8001.  0 u8 11 | 1 three bytes 0 | 4 i32 active sheet | 8 four bytes 0.
struct ActiveSheetRecord {
    std::uint8_t marker;
    std::uint8_t unused[3];
    model::LeInt32 index;
    std::uint8_t unusedTail[4];
};

// Record 29.  0 u16 colour count (56) | 2 56 x (red, green, blue, 0).
struct PaletteRecord {
    model::LeUint16 count;
    std::uint8_t colours[model::kPaletteSize][4];
};

// Record 31 and record 32, per range.  u16 first row | u16 last row | u16 first column |
// u16 last column.
struct MergedEntry {
    model::LeUint16 firstRow;
    model::LeUint16 lastRow;
    model::LeUint16 firstColumn;
    model::LeUint16 lastColumn;
};

// Record 32, before its texts.  0 u32 rule flags | 4 four bytes not used. Then the four texts
// as wide strings (input title, error title, input message, error message; a lone terminator
// is an absent text), the two formulas (u16 byte count, the code, a pad byte to an even count;
// count 0 for none), u16 list items and each as a wide string (0 items: no list), u16 ranges
// and each as a MergedEntry. Last, one u16 per range: the entry's place in the sheet's list,
// because a rule is stored once with the ranges of every entry that shares it and those
// entries need not stand together. A record without the places appends its entries in order.
struct ValidationHead {
    model::LeUint32 flags;
    std::uint8_t unused[4];
};

// Record 25, before its texts.  0 the 12 bytes of event cells | 12 i32 1 when the event is a
// tap on a cell | 16 i32 1 when it is a menu item; then the counted strings name and menu text,
// i32 event, counted string code. The two flags say again what the event says; the reader
// goes by the event.
struct TaskRecordHead {
    model::TaskCellsRecord cells;
    model::LeInt32 tapFlag;
    model::LeInt32 menuFlag;
};

// Record 26.  0 u16 first row | 2 u16 first column | 4 u16 last row | 6 u16 last column.
struct AutoFilterRecord {
    model::LeUint16 firstRow;
    model::LeUint16 firstColumn;
    model::LeUint16 lastRow;
    model::LeUint16 lastColumn;
};

// Record 27, before its texts.  0 i32 sheet column | 4 i32 kind | 8 i32 Top count | 12 i32 1
// largest, 0 smallest | 16 i32 first operator | 20 i32 1 And, 0 Or | 24 i32 second operator |
// 28 u16 0. Then the first criterion text as a wide string (a lone terminator when there is
// none) and the second as a wide string only when there is one.
struct FilterColumnHead {
    model::LeInt32 column;
    model::LeInt32 kind;
    model::LeInt32 topCount;
    model::LeInt32 largest;
    model::LeInt32 firstOperator;
    model::LeInt32 both;
    model::LeInt32 secondOperator;
    model::LeUint16 zero;
};

static_assert(sizeof(HeaderRecord) == 8);
static_assert(sizeof(AutoFilterRecord) == 8);
static_assert(sizeof(FilterColumnHead) == 30);
static_assert(offsetof(FilterColumnHead, secondOperator) == 24);
static_assert(sizeof(ProtectionRecord) == 16);
static_assert(sizeof(BlockRecord) == 8);
static_assert(sizeof(TableCountsRecord) == 8);
static_assert(sizeof(ScrollRecord) == 12);
static_assert(sizeof(ViewRecord) == 17);
static_assert(sizeof(ColumnsRecord) == 12);
static_assert(sizeof(RowHeader) == 12);
static_assert(sizeof(ActiveSheetRecord) == 12);
static_assert(sizeof(PaletteRecord) == 226);
static_assert(sizeof(MergedEntry) == 8);
static_assert(sizeof(TaskRecordHead) == 20);
static_assert(sizeof(ValidationHead) == 8);
static_assert(offsetof(HeaderRecord, flags) == 6);
static_assert(offsetof(ProtectionRecord, storedDigest) == 12);
static_assert(offsetof(BlockRecord, columns) == 4 && offsetof(BlockRecord, rows) == 6);
static_assert(offsetof(TableCountsRecord, formatsAgain) == 6);
static_assert(offsetof(ScrollRecord, firstRow) == 4 && offsetof(ScrollRecord, lastColumn) == 10);
static_assert(offsetof(ViewRecord, gridlines) == 4 && offsetof(ViewRecord, rowsFrozen) == 8);
static_assert(offsetof(ViewRecord, firstFrozenRow) == 9 && offsetof(ViewRecord, lastFrozenColumn) == 15);
static_assert(offsetof(ColumnsRecord, width) == 4 && offsetof(ColumnsRecord, style) == 8);
static_assert(offsetof(ColumnsRecord, flags) == 10);
static_assert(offsetof(RowHeader, height) == 6 && offsetof(RowHeader, style) == 10);
static_assert(offsetof(ActiveSheetRecord, index) == 4 && offsetof(ActiveSheetRecord, unusedTail) == 8);
static_assert(offsetof(PaletteRecord, colours) == 2);
static_assert(offsetof(MergedEntry, firstColumn) == 4);

// The font record of the file: the model's record without its trailing save number.
inline constexpr std::size_t kFontRecordSize = offsetof(model::FontRecord, saveIndex);
static_assert(kFontRecordSize == 79);
static_assert(sizeof(model::StyleRecord) == 22);

// Record data being built. Grows as needed; the writer checks the size against
// kMaxRecordData before framing it.
class RecordBuilder {
public:
    template <class T> void put(const T& value) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        data_.insert(data_.end(), bytes, bytes + sizeof(T));
    }
    void putBytes(std::span<const std::uint8_t> bytes) {
        data_.insert(data_.end(), bytes.begin(), bytes.end());
    }
    // UTF-16 units and a 0 terminator.
    void putWideString(std::u16string_view text);
    // u32 byte length with the terminator, then the units and the terminator; an absent
    // (empty) text is a length of 1 and one 0 byte.
    void putCountedString(std::u16string_view text, bool absentWhenEmpty);
    // Absent for none; a present empty text stays present.
    void putOptionalCountedString(const std::optional<std::u16string>& text) {
        putCountedString(text.value_or(std::u16string()), !text.has_value());
    }
    const std::vector<std::uint8_t>& data() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
};

// Record data being taken apart. Reading past the end makes it bad: later reads give zeros.
class RecordData {
public:
    explicit RecordData(std::span<const std::uint8_t> data) : data_(data) {}

    template <class T> T take() {
        T value{};
        if (!ok_ || data_.size() - at_ < sizeof(T)) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, data_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }
    std::span<const std::uint8_t> takeBytes(std::size_t count);
    std::u16string takeWideString();
    std::u16string takeCountedString();
    // None for an absent string (a byte length of 1), which a present empty one is not.
    std::optional<std::u16string> takeOptionalCountedString();

    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == data_.size(); }
    std::size_t remaining() const { return data_.size() - at_; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// A reader of this format version can open nothing of the stream (code 34).
inline bool tooNewToOpen(const HeaderRecord& header) {
    return header.losslessVersion > kFormatVersion && header.openableVersion > kFormatVersion;
}

// One cell entry of a row record as the file stores it.
struct CellEntry {
    bool vacant = true;
    bool isFormula = false;
    std::uint16_t style = 0;
    // A text carries the file's text number (-1 the empty text), not a pool handle.
    model::CellValue value;
    std::uint32_t code = 0; // the file's code number of a formula
};
// False for a kind no entry has, or an entry cut short. A number that no entry or formula can
// make (NaN, an infinity) stands as the error Num, as a formula's result would.
bool takeCellEntry(RecordData& data, CellEntry& entry);

// Writes the header record and, in whole mode, the protection records; starts the transform
// when the workbook is protected.
void writeHeader(io::ByteStream& stream);
void writeProtection(const model::Workbook& book, io::ByteStream& stream);

// Frames a built record; code 14 when it is too long for the framing.
void writeBuilt(io::ByteStream& stream, Record type, const RecordBuilder& builder);

template <class T> void writeFixed(io::ByteStream& stream, Record type, const T& record) {
    stream.writeRecord(static_cast<std::uint16_t>(type), sizeof(T), &record);
}

// The prompt of the open dialog; on success the workbook holds the accepted password.
// Failure leaves code 45 (after a wrong password) or 38 pending.
bool askPassword(model::Workbook& book, platform::Host& host, KeyBytes& keys);

} // namespace vexa::native
