// Lookup and reference functions: the reference information functions, the searches of a
// rectangle (VLookup, HLookup, Lookup, Match) and the functions that build references (Index,
// Offset, Indirect, Address). Searches compare with compareValues, the ordering sorting uses.

#include "compare.h"
#include "families.h"
#include "function_support.h"
#include "reference_argument.h"

#include "formula/reference.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace vexa::functions {
namespace {

using formula::Reference;

constexpr int kLastColumnOffset = model::kLastColumn;
constexpr int kLastRowOffset = model::kLastRow;

// ---- OwnedValue ----------------------------------------------------------------------------
// A value whose text reference is released when it goes out of scope.
class OwnedValue {
public:
    explicit OwnedValue(CellValue value) : value_(value) {}
    OwnedValue(const OwnedValue&) = delete;
    OwnedValue& operator=(const OwnedValue&) = delete;
    ~OwnedValue() { model::releaseValue(value_, nullptr); }
    const CellValue& get() const { return value_; }

private:
    CellValue value_;
};

// ---- Line ----------------------------------------------------------------------------------
// A run of cells of one sheet: a column read downward or a row read rightward.
struct Line {
    int sheet = 0;
    int column = 0;
    int row = 0;
    bool down = true;
    int length = 0;
    int book = 0; // a linked workbook's sheet when not 0

    int columnAt(int i) const { return down ? column : column + i; }
    int rowAt(int i) const { return down ? row + i : row; }
};

// ---- scannedLength -------------------------------------------------------------------------
// How much of a line a search must read: below the sheet's last row every cell is empty, and
// an empty cell answers every comparison alike, so one of them stands for all the rest.
int scannedLength(const Evaluator& e, const Line& line) {
    if (!line.down || line.book != 0 || line.sheet >= e.workbook().sheetCount())
        return line.length;
    const int lastHeld = e.workbook().sheet(line.sheet).lastRowIndex();
    return std::min(line.length, std::max(0, lastHeld + 2 - line.row));
}

// ---- compareAt -----------------------------------------------------------------------------
// compareValues of the cell at position i of the line against a value, or of the value
// against the cell when valueFirst is set.
int compareAt(const Evaluator& e, const Line& line, int i, const CellValue& value,
              CompareOptions options, bool valueFirst = false) {
    const OwnedValue cell(e.cellValue(line.book, line.sheet, line.columnAt(i), line.rowAt(i)));
    return valueFirst ? compareValues(value, cell.get(), options)
                      : compareValues(cell.get(), value, options);
}

// ---- pushCellAt ----------------------------------------------------------------------------
// The value of the cell at position i, as the cell holds it.
void pushCellAt(Evaluator& e, const Line& line, int i) {
    e.pushValue(e.cellValue(line.book, line.sheet, line.columnAt(i), line.rowAt(i)));
}

// ---- spansSheets ---------------------------------------------------------------------------
bool spansSheets(const Reference& r) {
    return r.firstSheet != r.lastSheet;
}

// ---- rowCount, columnCount -----------------------------------------------------------------
int rowCount(const Reference& r) {
    return r.range.lastRow - r.range.firstRow + 1;
}
int columnCount(const Reference& r) {
    return r.range.lastColumn - r.range.firstColumn + 1;
}

// ---- Row, Column ---------------------------------------------------------------------------
// Without an argument: the position of the formula's own cell.
template <bool kRow> void position(Evaluator& e) {
    if (e.argumentCount() == 0) {
        e.pushNumber((kRow ? e.origin().row : e.origin().column) + 1);
        return;
    }
    const std::optional<Reference> r = takeReferenceArgument(e, ErrorValue::Ref);
    if (!e.takePendingError())
        return;
    e.pushNumber((kRow ? r->range.firstRow : r->range.firstColumn) + 1);
}

// ---- Rows, Columns -------------------------------------------------------------------------
template <bool kRows> void extent(Evaluator& e) {
    const std::optional<Reference> r = takeReferenceArgument(e, ErrorValue::Val);
    if (!e.takePendingError())
        return;
    e.pushNumber(kRows ? rowCount(*r) : columnCount(*r));
}

// ---- findInFirstLine -----------------------------------------------------------------------
// The position of the first cell equal to the value; failing that, with rangeLookup, the
// last cell that is smaller (the data need not be sorted).
std::optional<int> findInFirstLine(const Evaluator& e, const Line& line, const CellValue& value,
                                   bool rangeLookup) {
    const CompareOptions options{false, !rangeLookup};
    std::optional<int> lastSmaller;
    const int length = scannedLength(e, line);
    for (int i = 0; i < length; ++i) {
        const int order = compareAt(e, line, i, value, options);
        if (order == 0)
            return i;
        if (order < 0)
            lastSmaller = i;
    }
    return rangeLookup ? lastSmaller : std::nullopt;
}

// ---- tableLookup ---------------------------------------------------------------------------
// VLookup searches the first column and answers from a column to the right; HLookup searches
// the first row and answers from a row below.
template <bool kVertical> void tableLookup(Evaluator& e) {
    const bool rangeLookup = e.argumentCount() >= 4 ? e.takeBoolean() : true;
    const double index = std::trunc(e.takeNumber());
    const std::optional<Reference> data = takeReferenceArgument(e, ErrorValue::Ref);
    const OwnedValue wanted(takeReducedValue(e));
    if (!e.takePendingError())
        return;
    const int across = kVertical ? columnCount(*data) : rowCount(*data);
    if (index < 1) {
        e.pushError(ErrorValue::Val);
        return;
    }
    if (index > across || spansSheets(*data)) {
        e.pushError(ErrorValue::Ref);
        return;
    }
    const model::RangeRef& r = data->range;
    const Line first{data->firstSheet,
                     r.firstColumn,
                     r.firstRow,
                     kVertical,
                     kVertical ? rowCount(*data) : columnCount(*data),
                     data->book};
    const std::optional<int> found = findInFirstLine(e, first, wanted.get(), rangeLookup);
    if (!found) {
        e.pushError(ErrorValue::NA);
        return;
    }
    const int offset = static_cast<int>(index) - 1;
    Line answer = first;
    answer.column += kVertical ? offset : 0;
    answer.row += kVertical ? 0 : offset;
    pushCellAt(e, answer, *found);
}

// ---- lineOf --------------------------------------------------------------------------------
// A vector argument of Lookup: down when the test says so, else across.
Line lineOf(const Reference& r, bool down) {
    return Line{r.firstSheet,
                r.range.firstColumn,
                r.range.firstRow,
                down,
                down ? rowCount(r) : columnCount(r),
                r.book};
}

// ---- lookupPosition ------------------------------------------------------------------------
// The position of the last cell not greater than the value, scanning from the start while
// the value is greater; none when the first cell is already greater.
std::optional<int> lookupPosition(const Evaluator& e, const Line& line, const CellValue& value) {
    const int length = scannedLength(e, line);
    for (int i = 0; i < length; ++i) {
        const int order = compareAt(e, line, i, value, CompareOptions{}, true);
        if (order == 0)
            return i;
        if (order < 0)
            return i == 0 ? std::nullopt : std::optional<int>(i - 1);
    }
    return line.length - 1;
}

// ---- Lookup --------------------------------------------------------------------------------
void lookup(Evaluator& e) {
    const std::optional<Reference> second = takeReferenceArgument(e, ErrorValue::Ref);
    const std::optional<Reference> first = takeReferenceArgument(e, ErrorValue::Ref);
    const OwnedValue wanted(takeReducedValue(e));
    if (!e.takePendingError())
        return;
    if (spansSheets(*first) || spansSheets(*second)) {
        e.pushError(ErrorValue::Ref);
        return;
    }
    const Line searched = lineOf(*first, first->range.firstRow != first->range.lastRow);
    const Line answers = lineOf(*second, second->range.firstColumn == second->range.lastColumn);
    const std::optional<int> found = answers.length == searched.length
                                         ? lookupPosition(e, searched, wanted.get())
                                         : std::nullopt;
    if (!found) {
        e.pushError(ErrorValue::NA);
        return;
    }
    pushCellAt(e, answers, *found);
}

// ---- matchNumber ---------------------------------------------------------------------------
// Visits the rectangle row by row, numbering its cells from 1. Ascending (type 1) stops at
// the first cell not below the value, descending (type -1) at the first not above it; each
// answers that cell when it is equal and the one before it otherwise, the last cell when
// nothing stops. Exact (type 0) answers the first equal cell. 0 means no match.
int matchNumber(const Evaluator& e, const Reference& r, const CellValue& value, int type) {
    const int width = columnCount(r);
    const Line firstColumn = lineOf(r, true);
    const int rows = scannedLength(e, firstColumn);
    for (int row = 0; row < rows; ++row) {
        const Line line{r.firstSheet, r.range.firstColumn, r.range.firstRow + row, false, width,
                        r.book};
        for (int column = 0; column < width; ++column) {
            const int number = row * width + column + 1;
            const int order = compareAt(e, line, column, value, CompareOptions{false, type == 0});
            if (type == 0 && order == 0)
                return number;
            const bool stops = type > 0 ? order >= 0 : order <= 0;
            if (type != 0 && stops)
                return order == 0 ? number : number - 1;
        }
    }
    return type == 0 ? 0 : rowCount(r) * width;
}

// ---- Match ---------------------------------------------------------------------------------
void match(Evaluator& e) {
    const int type = e.argumentCount() >= 3 ? e.takeInteger() : 1;
    const std::optional<Reference> range = takeReferenceArgument(e, ErrorValue::Ref);
    const OwnedValue wanted(takeReducedValue(e));
    if (!e.takePendingError())
        return;
    if (spansSheets(*range)) {
        e.pushError(ErrorValue::Ref);
        return;
    }
    const int number = matchNumber(e, *range, wanted.get(), std::clamp(type, -1, 1));
    if (number == 0) {
        e.pushError(ErrorValue::NA);
        return;
    }
    e.pushNumber(number);
}

// ---- pushRange -----------------------------------------------------------------------------
// A reference to a rectangle on the sheets of another reference.
void pushRange(Evaluator& e, const Reference& on, int firstColumn, int firstRow, int lastColumn,
               int lastRow) {
    Reference result = on;
    result.range = model::RangeRef{
        static_cast<std::uint16_t>(firstRow), static_cast<std::int16_t>(firstColumn),
        static_cast<std::uint16_t>(lastRow), static_cast<std::int16_t>(lastColumn)};
    const bool single = firstColumn == lastColumn && firstRow == lastRow;
    e.pushReference(single ? ValueKind::QualifiedCellReference : ValueKind::QualifiedRangeReference,
                    result);
}

// ---- Index ---------------------------------------------------------------------------------
// Row and column count from 1 inside the range; 0 selects nothing here.
void index(Evaluator& e) {
    const int area = e.argumentCount() >= 4 ? e.takeInteger() : 1;
    const int column = e.takeInteger();
    const int row = e.takeInteger();
    const std::optional<Reference> range = takeReferenceArgument(e, ErrorValue::Ref);
    if (!e.takePendingError())
        return;
    if (area != 1) {
        e.pushError(ErrorValue::NA);
        return;
    }
    if (row < 1 || column < 1 || row > rowCount(*range) || column > columnCount(*range) ||
        spansSheets(*range)) {
        e.pushError(ErrorValue::Ref);
        return;
    }
    const int c = range->range.firstColumn + column - 1;
    const int r = range->range.firstRow + row - 1;
    pushRange(e, *range, c, r, c, r);
}

// ---- Offset --------------------------------------------------------------------------------
// The moved rectangle must lie in the grid, rows as well as columns.
void offset(Evaluator& e) {
    const double width = e.argumentCount() >= 5 ? std::trunc(e.takeNumber()) : 0;
    const double height = e.argumentCount() >= 4 ? std::trunc(e.takeNumber()) : 0;
    const double columns = std::trunc(e.takeNumber());
    const double rows = std::trunc(e.takeNumber());
    const std::optional<Reference> base = takeReferenceArgument(e, ErrorValue::Val);
    if (!e.takePendingError())
        return;
    const bool hasHeight = e.argumentCount() >= 4;
    const bool hasWidth = e.argumentCount() >= 5;
    if ((hasHeight && height < 1) || (hasWidth && width < 1)) {
        e.pushError(ErrorValue::Val);
        return;
    }
    if (std::fabs(columns) > kLastColumnOffset || std::fabs(rows) > kLastRowOffset) {
        e.pushError(ErrorValue::Ref);
        return;
    }
    const double firstColumn = base->range.firstColumn + columns;
    const double firstRow = base->range.firstRow + rows;
    const double lastColumn = firstColumn + (hasWidth ? width : columnCount(*base)) - 1;
    const double lastRow = firstRow + (hasHeight ? height : rowCount(*base)) - 1;
    if (firstColumn < 0 || lastColumn > model::kLastColumn || firstRow < 0 ||
        lastRow > model::kLastRow) {
        e.pushError(ErrorValue::Ref);
        return;
    }
    pushRange(e, *base, static_cast<int>(firstColumn), static_cast<int>(firstRow),
              static_cast<int>(lastColumn), static_cast<int>(lastRow));
}

// ---- sheetOfPrefix -------------------------------------------------------------------------
// The sheet a text names before its "!", quoted or not; -1 when this workbook has none such.
int sheetOfPrefix(model::Workbook& book, std::u16string_view prefix) {
    if (prefix.size() >= 2 && prefix.front() == u'\'' && prefix.back() == u'\'')
        prefix = prefix.substr(1, prefix.size() - 2);
    return prefix.empty() ? -1 : book.findSheet(prefix);
}

// ---- readIndirect --------------------------------------------------------------------------
// A whole text read as an A1 reference, with an optional sheet name in front; none when it
// is anything else. The reading leaves the current error as it found it.
std::optional<Reference> readIndirect(Evaluator& e, std::u16string_view text) {
    Reference result;
    result.firstSheet = result.lastSheet = e.origin().sheet;
    const std::size_t bang = text.rfind(u'!');
    if (bang != std::u16string_view::npos) {
        result.firstSheet = result.lastSheet = sheetOfPrefix(e.workbook(), text.substr(0, bang));
        text = text.substr(bang + 1);
    }
    formula::Cursor cursor{text, 0};
    formula::ParsedReference parsed;
    bool read = false;
    {
        const model::PendingErrorScope tentative;
        read = formula::readReference(cursor, e.origin(), parsed);
    }
    if (!read || !cursor.atEnd() || result.firstSheet < 0)
        return std::nullopt;
    const formula::RangeRef area =
        parsed.isRange ? parsed.area : formula::RangeRef{parsed.area.first, parsed.area.first};
    result.range = formula::resolveRange(area, e.origin());
    return result;
}

// ---- Indirect ------------------------------------------------------------------------------
// Only A1 notation is known; asking for the other gives NA.
void indirect(Evaluator& e) {
    const bool a1 = e.argumentCount() >= 2 ? e.takeBoolean() : true;
    const std::u16string text = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    if (!a1) {
        e.pushError(ErrorValue::NA);
        return;
    }
    const std::optional<Reference> found = readIndirect(e, text);
    if (!found) {
        e.pushError(ErrorValue::Ref);
        return;
    }
    const model::RangeRef& r = found->range;
    pushRange(e, *found, std::min(r.firstColumn, r.lastColumn), std::min(r.firstRow, r.lastRow),
              std::max(r.firstColumn, r.lastColumn), std::max(r.firstRow, r.lastRow));
}

// ---- addressText ---------------------------------------------------------------------------
// Reference types: 1 both parts absolute, 2 the row only, 3 the column only, 4 neither.
std::u16string addressText(int row, int column, int type, std::u16string_view sheet) {
    std::u16string out;
    if (!sheet.empty())
        out.append(u"'").append(sheet).append(u"'!");
    if (type == 1 || type == 3)
        out += u'$';
    out += formula::columnLetters(column - 1);
    if (type == 1 || type == 2)
        out += u'$';
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, row).ptr;
    for (const char* digit = digits; digit != end; ++digit)
        out += static_cast<char16_t>(*digit);
    return out;
}

// ---- Address -------------------------------------------------------------------------------
// The result is always in A1 notation, whatever the A1 flag says. Rows outside the grid have
// no A1 text and give Val like columns outside it.
void address(Evaluator& e) {
    const std::u16string sheet = e.argumentCount() >= 5 ? e.takeTextCopy() : std::u16string();
    if (e.argumentCount() >= 4)
        e.takeBoolean();
    const double type = e.argumentCount() >= 3 ? std::trunc(e.takeNumber()) : 1;
    const double column = std::trunc(e.takeNumber());
    const double row = std::trunc(e.takeNumber());
    if (!e.takePendingError())
        return;
    if (type < 1 || type > 4 || column < 1 || column > model::kColumnCount || row < 1 ||
        row > model::kRowCount) {
        e.pushError(ErrorValue::Val);
        return;
    }
    e.pushText(addressText(static_cast<int>(row), static_cast<int>(column), static_cast<int>(type),
                           sheet));
}

} // namespace

void installLookupFunctions() {
    install(FunctionId::Row, &position<true>);
    install(FunctionId::Column, &position<false>);
    install(FunctionId::Rows, &extent<true>);
    install(FunctionId::Columns, &extent<false>);
    install(FunctionId::VLookup, &tableLookup<true>);
    install(FunctionId::HLookup, &tableLookup<false>);
    install(FunctionId::Lookup, &lookup);
    install(FunctionId::Match, &match);
    install(FunctionId::Index, &index);
    install(FunctionId::Offset, &offset);
    install(FunctionId::Indirect, &indirect);
    install(FunctionId::Address, &address);
}

} // namespace vexa::functions
