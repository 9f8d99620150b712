#pragma once
// The packed records that cells are made of: CellValue (12 bytes), Cell (14 bytes) and the
// Formula record of a formula cell (27 bytes). They are copied byte-wise and never padded,
// because a sheet holds millions of them.

#include <cstdint>
#include <cstring>
#include <string>

namespace vexa::model {

enum class ValueKind : std::uint8_t {
    Empty = 0,
    Boolean = 1,
    Error = 2,
    Text = 3, // StringPool handle; -1 is the empty text
    Number = 4,
    FormulaLink = 5, // handle of the cell's Formula record
    CellReference = 6,
    RangeReference = 7,
    QualifiedCellReference = 8,
    QualifiedRangeReference = 9,
    ReturnMark = 10,
    Integer = 11,
    DateTime = 13, // a Number that is a date or time serial
};

// The error values a cell can hold; other codes display as "Err<code>".
enum class ErrorValue : std::int32_t {
    Null = 0,
    Div0 = 7,
    Val = 15,
    Ref = 23,
    Name = 29,
    Num = 36,
    NA = 42,
};

// "!!Null", "!!Div0", ... for the error values; "Err<code>" for any other code.
std::u16string errorValueText(std::int32_t code);

inline constexpr std::int32_t kNoHandle = -1;

#pragma pack(push, 1)

struct CellValue {
    ValueKind kind = ValueKind::Empty;
    std::uint8_t qualifier[3] = {0, 0, 0};
    std::uint8_t payload[8] = {0, 0, 0, 0, 0, 0, 0, 0};

    static CellValue empty() { return {}; }
    static CellValue number(double value) { return withDouble(ValueKind::Number, value); }
    static CellValue dateTime(double value) { return withDouble(ValueKind::DateTime, value); }
    static CellValue boolean(bool value) { return withInteger(ValueKind::Boolean, value ? 1 : 0); }
    static CellValue error(ErrorValue value) {
        return withInteger(ValueKind::Error, static_cast<std::int32_t>(value));
    }
    static CellValue text(std::int32_t handle) { return withInteger(ValueKind::Text, handle); }
    static CellValue formulaLink(std::int32_t record) {
        return withInteger(ValueKind::FormulaLink, record);
    }

    double asDouble() const {
        double value;
        std::memcpy(&value, payload, sizeof value);
        return value;
    }
    std::int32_t asInteger() const {
        std::int32_t value;
        std::memcpy(&value, payload, sizeof value);
        return value;
    }
    bool isNumeric() const { return kind == ValueKind::Number || kind == ValueKind::DateTime; }

    friend bool operator==(const CellValue& a, const CellValue& b) {
        return std::memcmp(&a, &b, sizeof(CellValue)) == 0;
    }

private:
    static CellValue withDouble(ValueKind kind, double value) {
        CellValue v;
        v.kind = kind;
        std::memcpy(v.payload, &value, sizeof value);
        return v;
    }
    static CellValue withInteger(ValueKind kind, std::int32_t value) {
        CellValue v;
        v.kind = kind;
        std::memcpy(v.payload, &value, sizeof value);
        return v;
    }
};

// Style index of a cell without a style of its own; 0 is the default style.
inline constexpr std::int16_t kNoStyle = -1;

struct Cell {
    CellValue value;
    std::int16_t style = kNoStyle;

    bool isNonBlank() const { return value.kind != ValueKind::Empty; }
    bool hasOwnStyle() const { return style > 0; }
    bool isUsed() const { return isNonBlank() || hasOwnStyle(); }
    bool isVacant() const { return !isUsed(); }
};

// The cell a formula belongs to; relative references in its code count from here.
struct FormulaOrigin {
    int row = 0;
    int column = 0;
    int sheet = 0;
};

struct Formula {
    CellValue result;      // cached result; a Text result holds its own reference
    std::uint16_t row = 0; // the owning cell (the formula's origin)
    std::int16_t column = 0;
    std::uint16_t sheet = 0;
    std::int32_t code = kNoHandle; // FormulaPool handle of the compiled code
    std::int32_t next = kNoHandle; // next record of the recalculation chain
    std::uint8_t flags = 0;        // recalculation marks

    FormulaOrigin origin() const { return FormulaOrigin{row, column, sheet}; }
};

// A rectangle of cells, corners inclusive.
struct RangeRef {
    std::uint16_t firstRow = 0;
    std::int16_t firstColumn = 0;
    std::uint16_t lastRow = 0;
    std::int16_t lastColumn = 0;

    bool contains(int column, int row) const {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    bool intersects(const RangeRef& other) const {
        return firstRow <= other.lastRow && other.firstRow <= lastRow &&
               firstColumn <= other.lastColumn && other.firstColumn <= lastColumn;
    }
    bool within(const RangeRef& outer) const {
        return outer.contains(firstColumn, firstRow) && outer.contains(lastColumn, lastRow);
    }
    friend bool operator==(const RangeRef&, const RangeRef&) = default;
};

#pragma pack(pop)

static_assert(sizeof(CellValue) == 12);
static_assert(sizeof(Cell) == 14);
static_assert(sizeof(Formula) == 27);
static_assert(sizeof(RangeRef) == 8);

// The grid: 65536 rows by 256 columns. Forward column searches answer kColumnCount when they
// find nothing, backward ones -1; the forward row search answers kRowCount.
inline constexpr int kRowCount = 65536;
inline constexpr int kColumnCount = 256;
inline constexpr int kLastRow = kRowCount - 1;
inline constexpr int kLastColumn = kColumnCount - 1;

// Moves a range for rows (rows = true) or columns [at, at + count) inserted (count > 0) or
// deleted (count < 0): a range after the band moves, one across it stretches or shrinks, one
// pushed past the grid is cut to it. False when nothing of the range is left.
bool shiftRange(RangeRef& range, bool rows, int at, int count);

inline bool isValidCell(int column, int row) {
    return column >= 0 && column < kColumnCount && row >= 0 && row < kRowCount;
}

} // namespace vexa::model
