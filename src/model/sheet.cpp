/*
 * Keeps a sheet's cells as an array of row pointers; each row holds a growable array of cell slots
 * indexed by column from firstColumn on. Column records, merged ranges, and non-blank counts per
 * column and per row are kept alongside. Every cell write goes through store, which keeps those
 * counts and lastNonBlankRow_ current and reports the change to the workbook's recalculation
 * chain. Row and column insertion and deletion move cells, column records, merged ranges,
 * validations and the auto filter together. They then recompute the last non-blank row and flag
 * the chain for reordering.
 */
#include "sheet.h"

#include "pool.h"
#include "text.h"
#include "workbook.h"

#include <algorithm>
#include <charconv>

namespace vexa::model {
namespace {

// The fallback until another function is installed. Style and width are ignored, and numbers and
// dates are printed by std::to_chars in its shortest round-trip form.
std::u16string plainDisplayText(const Workbook&, const CellValue& value, int, int) {
    switch (value.kind) {
    case ValueKind::Boolean:
        return value.asInteger() != 0 ? u"TRUE" : u"FALSE";
    case ValueKind::Error:
        return errorValueText(value.asInteger());
    case ValueKind::Text:
        return std::u16string(stringPool().text(value.asInteger()));
    case ValueKind::Number:
    case ValueKind::DateTime: {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, value.asDouble()).ptr;
        return std::u16string(digits, end);
    }
    default:
        return {};
    }
}

DisplayTextFunction displayText = &plainDisplayText;

// Writing such a cell where no slot exists stores nothing, so clearing a cell never grows a row.
bool isEmptyWithoutStyle(const Cell& cell) {
    return cell.value.kind == ValueKind::Empty && cell.style < 0;
}

bool validRow(int row) {
    return row >= 0 && row < kRowCount;
}
bool validColumn(int column) {
    return column >= 0 && column < kColumnCount;
}

} // namespace

void setDisplayTextFunction(DisplayTextFunction function) {
    displayText = function ? function : &plainDisplayText;
}

bool hasDisplayTextFunction() {
    return displayText != &plainDisplayText;
}

Sheet::Sheet(Workbook& book, int index) : book_(book), index_(index) {}

Sheet::~Sheet() {
    destroyRows();
}

// The whole sheet is unlinked from the chain first, and each value is then released with a null
// chain. The counts and the last-row mark are reset, so the sheet reads as empty afterwards.
void Sheet::destroyRows() {
    book_.chain().unlinkSheet(static_cast<std::uint16_t>(index_));
    for (Row* row : rows_) {
        if (!row)
            continue;
        for (std::int32_t c = row->cells.size() - 1; c >= 0; --c)
            releaseValue(row->cells[c].value, nullptr);
        destroyObject(row);
    }
    rows_.clear();
    nonBlankInColumn_.fill(0);
    lastNonBlankRow_ = -1;
}

// ---- cell source --------------------------------------------------------------------------

void Sheet::textAt(int column, int row, std::u16string& out) const {
    // The display text is cut to the prefix visibleCellText keeps.
    CellValue value;
    valueAt(column, row, value);
    out = displayText(book_, value, displayStyle(column, row), 100);
    out.resize(visibleCellText(out).size());
}

// kAnyColumn answers from the cached last row. For one column, a zero count answers -1 at once;
// otherwise existing rows are walked upward from the last record until one holds a value in that
// column.
int Sheet::lastRow(int column) const {
    if (column == kAnyColumn)
        return lastNonBlankRow_;
    if (rows_.empty() || !validColumn(column) ||
        nonBlankInColumn_[static_cast<std::size_t>(column)] == 0)
        return -1;
    for (int row = lastRowIndex(); row >= 0; row = previousRow(row)) {
        if (isNonBlank(column, row))
            return row;
    }
    return -1;
}

// ---- cells --------------------------------------------------------------------------------

const Row* Sheet::rowAt(int row) const {
    return rowRecord(row);
}

// A missing row or slot reads as a default Cell.
Cell Sheet::readCell(int column, int row) const {
    const Cell* cell = cellAt(column, row);
    return cell ? *cell : Cell{};
}

Formula* Sheet::formulaAt(int column, int row) const {
    const Cell* cell = cellAt(column, row);
    if (!cell || cell->value.kind != ValueKind::FormulaLink)
        return nullptr;
    // A FormulaLink value holds an index into the formula store.
    return &formulaStore()[cell->value.asInteger()];
}

ValueKind Sheet::kindAt(int column, int row) const {
    CellValue value;
    valueAt(column, row, value);
    return value.kind;
}

bool Sheet::isNonBlank(int column, int row) const {
    const Cell* cell = cellAt(column, row);
    return cell && cell->isNonBlank();
}

bool Sheet::hasOwnStyle(int column, int row) const {
    const Cell* cell = cellAt(column, row);
    return cell && cell->hasOwnStyle();
}

bool Sheet::isUsed(int column, int row) const {
    const Cell* cell = cellAt(column, row);
    return cell && cell->isUsed();
}

void Sheet::writeCell(int column, int row, const Cell& cell) {
    store(column, row, cell, true);
}

void Sheet::writeCellRaw(int column, int row, const Cell& cell) {
    store(column, row, cell, false);
}

void Sheet::store(int column, int row, const Cell& cell, bool releaseAndRegister) {
    // Out of memory pending, or a position off the sheet, turns the write into a no-op.
    if (outOfMemoryPending() || !validColumn(column) || !validRow(row))
        return;
    Row* record = rowRecord(row);
    bool wasNonBlank = false;
    if (record) {
        // A column below firstColumn or past the slots has no cell, so it counts as blank before
        // the write.
        const bool outside = column < record->firstColumn || column >= record->cells.size();
        wasNonBlank = !outside && record->cells[column].isNonBlank();
        if (outside) {
            // An empty, unstyled cell where no slot exists would change nothing, so no slot is
            // grown for it.
            if (isEmptyWithoutStyle(cell))
                return;
            if (column < record->firstColumn)
                record->firstColumn = static_cast<std::int16_t>(column);
        } else if (releaseAndRegister) {
            // writeCell releases the old value before overwriting it. writeCellRaw does not, which
            // swapCells and setCellStyle rely on when a value moves or is written back unchanged.
            releaseValue(record->cells[column].value, &book_.chain());
        }
    } else {
        if (isEmptyWithoutStyle(cell))
            return;
        record = ensureRow(row);
        if (!record)
            return;
        record->firstColumn = static_cast<std::int16_t>(column);
    }
    // The slot must exist before a formula joins the chain, so that a failed growth never
    // leaves a chained record that no cell owns.
    if (column >= record->cells.size() && !growRow(*record, column + 1))
        return;
    if (outOfMemoryPending())
        return;
    // Only writeCell adds a written formula to the chain.
    if (releaseAndRegister && cell.value.kind == ValueKind::FormulaLink)
        book_.chain().append(cell.value.asInteger());
    record->cells[column] = cell;
    countNonBlank(*record, column, row, wasNonBlank, cell.isNonBlank());
    book_.chain().noteCellChanged(index_, column, row);
}

// Counts change only when a cell crosses between blank and non-blank. Example: clearing the only
// value of row 9 while lastNonBlankRow_ is 9 walks the mark down past rows with no record or a
// zero count, to the next row that still holds a value, or to -1.
void Sheet::countNonBlank(Row& record, int column, int row, bool was, bool now) {
    if (was == now)
        return;
    const int change = now ? 1 : -1;
    nonBlankInColumn_[static_cast<std::size_t>(column)] += change;
    record.nonBlankCount = static_cast<std::uint16_t>(record.nonBlankCount + change);
    if (now) {
        lastNonBlankRow_ = std::max(lastNonBlankRow_, row);
        return;
    }
    // The last row emptied: the walk down to the next row with a value is paid for by the
    // writes that filled the rows it passes.
    while (lastNonBlankRow_ >= 0 &&
           (!rows_[lastNonBlankRow_] || rows_[lastNonBlankRow_]->nonBlankCount == 0))
        --lastNonBlankRow_;
}

// A row with no capacity gets exactly the slots asked for; later growth follows the array's step
// rule. Example: a first write at column 5 makes six slots. New slots are zero-filled by resize,
// then marked kNoStyle.
bool Sheet::growRow(Row& row, int slots) {
    const std::int32_t oldSize = row.cells.size();
    const bool reserved =
        row.cells.capacity() == 0 ? row.cells.reserveExact(slots) : row.cells.reserve(slots);
    if (!reserved || !row.cells.resize(slots))
        return false;
    for (std::int32_t c = oldSize; c < slots; ++c)
        row.cells[c].style = kNoStyle;
    return true;
}

// The first write, with style 0, is never dropped as empty and unstyled, so it creates the row and
// the slot. The second write then stores a default Cell into that slot, which now exists.
Cell* Sheet::ensureCell(int column, int row) {
    if (Cell* cell = cellAt(column, row))
        return cell;
    Cell styled;
    styled.style = 0;
    writeCell(column, row, styled);
    writeCell(column, row, Cell{});
    return cellAt(column, row);
}

// The cell's own style wins when above 0, then the row's, then the column's. A zero or negative
// style falls through to the next level.
int Sheet::displayStyle(int column, int row) const {
    const Cell* cell = cellAt(column, row);
    if (cell && cell->style > 0)
        return cell->style;
    const Row* record = rowRecord(row);
    if (record && record->style > 0)
        return record->style;
    return columnStyle(column);
}

// Unlike displayStyle, a used cell answers its own style even when it is 0 (a negative style gives
// 0). A row style is taken whenever it is non-zero.
int Sheet::formatStyle(int column, int row) const {
    const Cell* cell = cellAt(column, row);
    if (cell && cell->isUsed())
        return std::max<int>(cell->style, 0);
    const Row* record = rowRecord(row);
    if (record && record->style != 0)
        return record->style;
    return columnStyle(column);
}

void Sheet::setCellStyle(int column, int row, int style) {
    // Nothing is written when the style in effect already equals the request, so no slot is
    // created just to repeat the row or column style.
    if (formatStyle(column, row) == style)
        return;
    Cell cell = readCell(column, row);
    cell.style = static_cast<std::int16_t>(style);
    writeCellRaw(column, row, cell);
}

void Sheet::swapCells(int column1, int row1, int column2, int row2) {
    const Cell first = readCell(column1, row1);
    const Cell second = readCell(column2, row2);
    writeCellRaw(column1, row1, second);
    writeCellRaw(column2, row2, first);
    // A moved formula reads other cells through its relative references.
    if (formulaAt(column1, row1) || formulaAt(column2, row2))
        book_.chain().noteStructureChanged();
    // After the swap each formula records the position it now stands at.
    if (Formula* moved = formulaAt(column1, row1)) {
        moved->row = static_cast<std::uint16_t>(row1);
        moved->column = static_cast<std::int16_t>(column1);
    }
    if (Formula* moved = formulaAt(column2, row2)) {
        moved->row = static_cast<std::uint16_t>(row2);
        moved->column = static_cast<std::int16_t>(column2);
    }
}

// ---- rows ---------------------------------------------------------------------------------

bool Sheet::rowExists(int row) const {
    return rowRecord(row) != nullptr;
}

// The Row is created before the array grows and is destroyed if growth fails, so nothing is left
// half-made. Growth zero-fills the new pointers, so rows between the old end and this one read as
// absent.
Row* Sheet::ensureRow(int row) {
    if (!validRow(row))
        return nullptr;
    if (Row* existing = rowRecord(row))
        return existing;
    if (outOfMemoryPending())
        return nullptr;
    Row* record = createObject<Row>();
    if (!record)
        return nullptr;
    record->height = defaultRowHeight_;
    if (row >= rows_.size() && !rows_.resize(row + 1)) {
        destroyObject(record);
        return nullptr;
    }
    rows_[row] = record;
    return record;
}

int Sheet::rowLength(int row) const {
    const Row* record = rowRecord(row);
    return record ? record->cells.size() : 0;
}

int Sheet::lastRowIndex() const {
    // An empty sheet answers 0, the same as a sheet whose only record is row 0, so the value alone
    // does not tell whether row 0 exists.
    return rows_.empty() ? 0 : rows_.size() - 1;
}

int Sheet::nextRow(int row) const {
    // A negative start begins at row 0. kRowCount means no later record exists.
    for (int r = std::max(row + 1, 0); r < rows_.size(); ++r) {
        if (rows_[r])
            return r;
    }
    return kRowCount;
}

int Sheet::previousRow(int row) const {
    // A start past the end begins at the last record. -1 means no earlier record.
    for (int r = std::min(row - 1, rows_.size() - 1); r >= 0; --r) {
        if (rows_[r])
            return r;
    }
    return -1;
}

int Sheet::firstColumn(int row) const {
    const Row* record = rowRecord(row);
    return record ? record->firstColumn : -1;
}

// Scans the slots after column, starting no lower than firstColumn; kColumnCount means none
// matched. A column of -1 starts at the row's first slot, as dataRegion uses.
int Sheet::nextMatching(int row, int column, bool (Cell::*test)() const) const {
    const Row* record = rowRecord(row);
    if (!record)
        return kColumnCount;
    for (int c = std::max<int>(column + 1, record->firstColumn); c < record->cells.size(); ++c) {
        if ((record->cells[c].*test)())
            return c;
    }
    return kColumnCount;
}

// A column of kColumnCount starts at the row's last slot, which is how lastNonBlankColumn and
// lastUsedColumn search the whole row.
int Sheet::previousMatching(int row, int column, bool (Cell::*test)() const) const {
    const Row* record = rowRecord(row);
    if (!record)
        return -1;
    for (int c = std::min(column - 1, record->cells.size() - 1); c >= record->firstColumn; --c) {
        if ((record->cells[c].*test)())
            return c;
    }
    return -1;
}

int Sheet::nextNonBlank(int row, int column) const {
    return nextMatching(row, column, &Cell::isNonBlank);
}
int Sheet::previousNonBlank(int row, int column) const {
    return previousMatching(row, column, &Cell::isNonBlank);
}
int Sheet::nextUsed(int row, int column) const {
    return nextMatching(row, column, &Cell::isUsed);
}
int Sheet::previousUsed(int row, int column) const {
    return previousMatching(row, column, &Cell::isUsed);
}
int Sheet::lastNonBlankColumn(int row) const {
    return previousNonBlank(row, kColumnCount);
}
int Sheet::lastUsedColumn(int row) const {
    return previousUsed(row, kColumnCount);
}

int Sheet::lastNonBlankColumnInSheet() const {
    // Scans the per-column counts from the right; -1 when the sheet holds no value.
    int last = kLastColumn;
    while (last >= 0 && nonBlankInColumn_[static_cast<std::size_t>(last)] == 0)
        --last;
    return last;
}

void Sheet::setDefaultRowHeight(int twips) {
    defaultRowHeight_ = static_cast<std::uint16_t>(std::clamp(twips, 0, int{kRowHeightMask}));
}

int Sheet::rowHeight(int row) const {
    const Row* record = rowRecord(row);
    // The height is masked because setRowHeight keeps the bits of the field above kRowHeightMask.
    return record ? record->height & kRowHeightMask : defaultRowHeight_;
}

int Sheet::visibleRowHeight(int row) const {
    return isRowHidden(row) ? 0 : rowHeight(row);
}

void Sheet::setRowHeight(int row, int twips, bool custom) {
    twips = std::clamp(twips, 0, int{kRowHeightMask});
    // Setting the default height on a row with no record creates none; any other height creates
    // the record. The custom flag is set or cleared either way.
    if (!rowExists(row) && twips == defaultRowHeight_)
        return;
    Row* record = ensureRow(row);
    if (!record)
        return;
    record->flags =
        custom ? (record->flags | kRowCustomHeight) : (record->flags & ~kRowCustomHeight);
    record->height = static_cast<std::uint16_t>((record->height & ~kRowHeightMask) | twips);
}

bool Sheet::isCustomHeight(int row) const {
    const Row* record = rowRecord(row);
    return record && (record->flags & kRowCustomHeight) != 0;
}

bool Sheet::isRowHidden(int row) const {
    const Row* record = rowRecord(row);
    return record && (record->flags & kRowHidden) != 0;
}

int Sheet::rowOutlineLevel(int row) const {
    const Row* record = rowRecord(row);
    return record ? record->flags & kRowOutlineMask : 0;
}

void Sheet::setRowHidden(int row, bool hidden) {
    Row* record = ensureRow(row);
    if (!record)
        return;
    record->flags = hidden ? (record->flags | kRowHidden) : (record->flags & ~kRowHidden);
}

// ---- columns ------------------------------------------------------------------------------

void Sheet::setDefaultColumnWidth(int width) {
    // The narrowest default the grid accepts is 438.
    defaultColumnWidth_ = static_cast<std::uint16_t>(width < 439 ? 438 : std::min(width, 0xFFFF));
}

// Columns past the stored records read as a default ColumnRecord.
ColumnRecord Sheet::columnRecord(int column) const {
    if (column < 0 || column >= columns_.size())
        return ColumnRecord{};
    return columns_[column];
}

// Grows the records so index last exists, filling new ones with default records. The pointer stays
// valid only until the next growth.
ColumnRecord* Sheet::ensureColumnRecords(int last) {
    if (last >= columns_.size()) {
        const std::int32_t oldSize = columns_.size();
        if (!columns_.resize(last + 1))
            return nullptr;
        for (std::int32_t c = oldSize; c <= last; ++c)
            columns_[c] = ColumnRecord{};
    }
    return columns_.data();
}

template <class Change> void Sheet::changeColumns(int first, int last, Change change) {
    // The range is clamped to the sheet; nothing changes when it ends up empty or when growth
    // fails.
    first = std::max(first, 0);
    last = std::min(last, kLastColumn);
    if (first > last)
        return;
    ColumnRecord* records = ensureColumnRecords(last);
    if (!records)
        return;
    for (int c = first; c <= last; ++c)
        change(records[c]);
}

void Sheet::setColumnRecord(int first, int last, const ColumnRecord& record) {
    changeColumns(first, last, [&record](ColumnRecord& r) { r = record; });
}

int Sheet::columnWidth(int column) const {
    const ColumnRecord record = columnRecord(column);
    return record.width > 0 ? record.width : defaultColumnWidth_;
}

int Sheet::visibleColumnWidth(int column) const {
    return isColumnHidden(column) ? 0 : columnWidth(column);
}

// Width 0 hides the column and keeps its stored width, so showing it again brings the old width
// back. Setting the default width on a column with no style and no flags resets its record instead
// of storing a width. A failed growth stops the loop, and earlier columns keep their change.
void Sheet::setColumnWidth(int first, int last, int width) {
    first = std::max(first, 0);
    last = std::min(last, kLastColumn);
    for (int c = first; c <= last; ++c) {
        const ColumnRecord current = columnRecord(c);
        const bool plain = current.style == 0 && current.flags == 0;
        if (width != 0 && width == defaultColumnWidth_ && plain) {
            if (c < columns_.size())
                columns_[c] = ColumnRecord{};
            continue;
        }
        ColumnRecord* records = ensureColumnRecords(c);
        if (!records)
            return;
        if (width == 0) {
            records[c].flags |= kColumnHidden;
        } else {
            records[c].flags &= ~kColumnHidden;
            records[c].width = width;
        }
    }
}

int Sheet::columnStyle(int column) const {
    return columnRecord(column).style;
}

void Sheet::setColumnStyle(int first, int last, int style) {
    changeColumns(first, last,
                  [style](ColumnRecord& r) { r.style = static_cast<std::int16_t>(style); });
}

bool Sheet::isColumnHidden(int column) const {
    return (columnRecord(column).flags & kColumnHidden) != 0;
}

void Sheet::setColumnHidden(int first, int last, bool hidden) {
    changeColumns(first, last, [hidden](ColumnRecord& r) {
        r.flags = hidden ? (r.flags | kColumnHidden) : (r.flags & ~kColumnHidden);
    });
}

int Sheet::columnOutlineLevel(int column) const {
    // The level sits from bit 8 of flags; setColumnOutlineLevel clamps it to 0..7 before shifting.
    return (columnRecord(column).flags & kColumnOutlineMask) >> 8;
}

void Sheet::setColumnOutlineLevel(int first, int last, int level) {
    const auto bits = static_cast<std::uint16_t>(std::clamp(level, 0, 7) << 8);
    changeColumns(first, last, [bits](ColumnRecord& r) {
        r.flags = static_cast<std::uint16_t>((r.flags & ~kColumnOutlineMask) | bits);
    });
}

// Visits only rows with records; rows without one have level 0.
int Sheet::greatestRowOutlineLevel() const {
    int level = 0;
    for (int r = nextRow(-1); r < kRowCount; r = nextRow(r))
        level = std::max(level, rowOutlineLevel(r));
    return level;
}

int Sheet::greatestColumnOutlineLevel() const {
    int level = 0;
    for (int c = 0; c < std::min(columns_.size(), kColumnCount); ++c)
        level = std::max(level, columnOutlineLevel(c));
    return level;
}

void Sheet::recomputeOutlineDepths() {
    setRowOutlineDepth(greatestRowOutlineLevel());
    setColumnOutlineDepth(greatestColumnOutlineLevel());
}

// ---- navigation ---------------------------------------------------------------------------

int Sheet::edgeDown(int column, int row) const {
    // Inside a run of values, it answers the run's last row. Otherwise it answers the next
    // non-blank row below, or kLastRow when none exists. Example: values in rows 2..5 and 9 give 5
    // from row 3, 9 from row 5, and kLastRow from row 9.
    if (row >= kLastRow)
        return kLastRow;
    if (isNonBlank(column, row) && isNonBlank(column, row + 1)) {
        int end = row + 1;
        while (end < kLastRow && isNonBlank(column, end + 1))
            ++end;
        return end;
    }
    for (int r = nextRow(row); r < kRowCount; r = nextRow(r)) {
        if (isNonBlank(column, r))
            return r;
    }
    return kLastRow;
}

int Sheet::edgeUp(int column, int row) const {
    // The mirror of edgeDown: inside a run it stops at the run's first row, otherwise at the
    // nearest value above, or row 0.
    if (row <= 0)
        return 0;
    if (isNonBlank(column, row) && isNonBlank(column, row - 1)) {
        int end = row - 1;
        while (end > 0 && isNonBlank(column, end - 1))
            --end;
        return end;
    }
    for (int r = previousRow(row); r >= 0; r = previousRow(r)) {
        if (isNonBlank(column, r))
            return r;
    }
    return 0;
}

int Sheet::edgeRight(int column, int row) const {
    if (column >= kLastColumn)
        return kLastColumn;
    if (isNonBlank(column, row) && isNonBlank(column + 1, row)) {
        int end = column + 1;
        while (end < kLastColumn && isNonBlank(end + 1, row))
            ++end;
        return end;
    }
    // Outside a run, the row's slots are searched for the next value; none found means the last
    // column.
    const int next = nextNonBlank(row, column);
    return next >= kColumnCount ? kLastColumn : next;
}

int Sheet::edgeLeft(int column, int row) const {
    if (column <= 0)
        return 0;
    if (isNonBlank(column, row) && isNonBlank(column - 1, row)) {
        int end = column - 1;
        while (end > 0 && isNonBlank(end - 1, row))
            --end;
        return end;
    }
    const int previous = previousNonBlank(row, column);
    return previous < 0 ? 0 : previous;
}

// Rows join the block while they hold any value, in any column. The columns then widen to the
// first and last value of each row in it, and the start column always counts. Example: values at
// (1,2), (3,3) and (5,3), with rows 1 and 4 empty, give rows 2..3 and columns 1..5 from (1,2).
std::optional<RangeRef> Sheet::dataRegion(int column, int row) const {
    auto holdsData = [this](int r) { return lastNonBlankColumn(r) >= 0; };
    if (!validRow(row) || !validColumn(column) || !holdsData(row))
        return std::nullopt;
    int top = row;
    while (top > 0 && holdsData(top - 1))
        --top;
    int bottom = row;
    while (bottom < kLastRow && holdsData(bottom + 1))
        ++bottom;
    int first = column;
    int last = column;
    for (int r = top; r <= bottom; ++r) {
        first = std::min(first, nextNonBlank(r, -1));
        last = std::max(last, lastNonBlankColumn(r));
    }
    return RangeRef{static_cast<std::uint16_t>(top), static_cast<std::int16_t>(first),
                    static_cast<std::uint16_t>(bottom), static_cast<std::int16_t>(last)};
}

// ---- merged ranges ------------------------------------------------------------------------

bool Sheet::addMerged(const RangeRef& range) {
    // A range overlapping an existing merged range is refused and nothing is stored.
    if (mergedOverlaps(range))
        return false;
    return merged_.append(range);
}

// Answers the index of the first merged range that contains the cell, and copies it out when range
// is not null; -1 means none.
int Sheet::mergedRangeAt(int column, int row, RangeRef* range) const {
    for (int i = 0; i < merged_.size(); ++i) {
        if (merged_[i].contains(column, row)) {
            if (range)
                *range = merged_[i];
            return i;
        }
    }
    return -1;
}

bool Sheet::mergedOverlaps(const RangeRef& range) const {
    return std::any_of(merged_.begin(), merged_.end(),
                       [&](const RangeRef& m) { return m.intersects(range); });
}

void Sheet::removeMergedWithin(const RangeRef& range) {
    for (int i = merged_.size() - 1; i >= 0; --i) {
        if (merged_[i].within(range))
            merged_.removeAt(i);
    }
}

// Repeats until no merged range crosses the edge, because widening for one range can make the
// result cross another. Example: (0,0)-(1,1) meets a merge over rows 1..3, which grows it to row
// 3; a merge on row 3 may then widen it again.
RangeRef Sheet::expandToMerged(RangeRef range) const {
    bool grown = true;
    while (grown) {
        grown = false;
        for (const RangeRef& m : merged_) {
            if (!m.intersects(range) || m.within(range))
                continue;
            range.firstRow = std::min(range.firstRow, m.firstRow);
            range.firstColumn = std::min(range.firstColumn, m.firstColumn);
            range.lastRow = std::max(range.lastRow, m.lastRow);
            range.lastColumn = std::max(range.lastColumn, m.lastColumn);
            grown = true;
        }
    }
    return range;
}

void Sheet::shiftMerged(int at, int count, bool rows) {
    // Walks from the end so removeAt skips no range; a range that shiftRange rejects is dropped.
    for (int i = merged_.size() - 1; i >= 0; --i) {
        if (!shiftRange(merged_[i], rows, at, count))
            merged_.removeAt(i);
    }
}

void Sheet::shiftMergedRows(int at, int count) {
    shiftMerged(at, count, true);
}

void Sheet::shiftMergedColumns(int at, int count) {
    shiftMerged(at, count, false);
}

// ---- structure ----------------------------------------------------------------------------

void Sheet::releaseSlots(Row& record, int first, int last) {
    // The range is clipped to the existing slots. For each non-blank cell the counts drop before
    // its value is released to the chain.
    first = std::max<int>(first, record.firstColumn);
    last = std::min(last, record.cells.size() - 1);
    for (int c = first; c <= last; ++c) {
        Cell& cell = record.cells[c];
        if (cell.isNonBlank()) {
            --nonBlankInColumn_[static_cast<std::size_t>(c)];
            --record.nonBlankCount;
        }
        releaseValue(cell.value, &book_.chain());
    }
}

void Sheet::freeRowRecord(int row) {
    // The cells are released and the record destroyed, but the slot in rows_ stays as a null
    // entry.
    Row* record = rowRecord(row);
    if (!record)
        return;
    releaseSlots(*record, 0, kLastColumn);
    destroyObject(record);
    rows_[row] = nullptr;
}

void Sheet::copyRowRecordInto(int from, int first, int last) {
    // The new rows copy the height, flags and style of the model row. With no model record, as for
    // an insert at row 0, they stay absent.
    const Row* model = rowRecord(from);
    if (!model)
        return;
    for (int row = first; row <= last; ++row) {
        Row* record = ensureRow(row);
        if (!record)
            return;
        record->height = model->height;
        record->flags = model->flags;
        record->style = model->style;
    }
}

void Sheet::findLastNonBlankRow() {
    // A full scan from the last record, used after structural changes where the step-by-step
    // upkeep in countNonBlank does not apply.
    lastNonBlankRow_ = rows_.size() - 1;
    while (lastNonBlankRow_ >= 0 &&
           (!rows_[lastNonBlankRow_] || rows_[lastNonBlankRow_]->nonBlankCount == 0))
        --lastNonBlankRow_;
}

// Formulas now stand elsewhere and may read other cells: the recalculation order and the
// dependency index must be rebuilt.
void Sheet::noteStructureChanged() {
    book_.chain().needsReorder = true;
    book_.chain().noteStructureChanged();
}

// Rows pushed past the last row are freed and cut off before the insertion, so rows_ never exceeds
// kRowCount. Example: inserting 3 rows at 10 frees the records from kRowCount - 3 on, then opens
// three null rows at 10.
void Sheet::insertRows(int at, int count) {
    if (!validRow(at) || count <= 0)
        return;
    count = std::min(count, kRowCount - at);
    if (at < rows_.size()) {
        for (int row = std::max(kRowCount - count, at); row < rows_.size(); ++row)
            freeRowRecord(row);
        rows_.truncate(kRowCount - count);
        // If this fails, the rows already freed stay freed, and merged ranges, validations and the
        // filter are not shifted.
        if (!rows_.insertZeroed(at, count))
            return;
    }
    copyRowRecordInto(at - 1, at, at + count - 1);
    shiftMergedRows(at, count);
    validations_.shift(true, at, count);
    autoFilter_.shift(true, at, count);
    findLastNonBlankRow();
    noteStructureChanged();
}

// The shift count is minus the number of rows deleted. Example: deleting rows 4..6 shifts
// everything from row 4 by -3. Records past the end of rows_ need no removal.
void Sheet::deleteRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, kLastRow);
    if (first > last)
        return;
    if (first < rows_.size()) {
        const int end = std::min(last + 1, rows_.size());
        for (int row = first; row < end; ++row)
            freeRowRecord(row);
        rows_.removeRange(first, end - first);
    }
    shiftMergedRows(first, first - last - 1);
    validations_.shift(true, first, first - last - 1);
    autoFilter_.shift(true, first, first - last - 1);
    findLastNonBlankRow();
    noteStructureChanged();
}

// Moves the per-column records and counts from `at` on by count columns (count < 0: to the
// left, over the columns at + count .. at - 1, which the caller has emptied).
void Sheet::shiftColumnRecords(int at, int count) {
    // Example: count 2 at 5 moves the counts of columns 5 on up by two and zeroes 5 and 6. Count
    // -2 at 8 moves columns 8 on down to 6 and zeroes the last two.
    auto counts = nonBlankInColumn_.begin();
    if (count > 0) {
        std::move_backward(counts + at, counts + (kColumnCount - count), counts + kColumnCount);
        std::fill(counts + at, counts + at + count, 0);
    } else {
        std::move(counts + at, counts + kColumnCount, counts + at + count);
        std::fill(counts + kColumnCount + count, counts + kColumnCount, 0);
    }
    // When no stored record reaches the affected columns, only the counts move.
    if (at + std::min(count, 0) >= columns_.size())
        return;
    if (count > 0) {
        if (!columns_.insertZeroed(at, count))
            return;
        // Inserted columns copy the record to their left; at column 0 they get a default record.
        const ColumnRecord inherited = at > 0 ? columns_[at - 1] : ColumnRecord{};
        for (int c = at; c < at + count; ++c)
            columns_[c] = inherited;
        columns_.truncate(kColumnCount);
    } else {
        const int first = at + count;
        // Removes the existing records of the deleted columns; the records after them move down.
        columns_.removeRange(first, std::min(at, columns_.size()) - first);
    }
}

void Sheet::insertColumns(int at, int count) {
    if (!validColumn(at) || count <= 0)
        return;
    count = std::min(count, kColumnCount - at);
    const int kept = kColumnCount - count; // slots from here on are pushed off the sheet
    for (Row* record : rows_) {
        // Rows whose slots end at or before at are skipped, since none of their cells moves.
        if (!record || record->cells.size() <= at)
            continue;
        // Slots that would pass the last column release their values before being cut off.
        releaseSlots(*record, kept, kLastColumn);
        record->cells.truncate(kept);
        if (!record->cells.insertZeroed(at, count))
            return;
        // Opened slots are zero-filled, then marked kNoStyle like slots made by growRow.
        for (int c = at; c < at + count; ++c)
            record->cells[c].style = kNoStyle;
        if (record->firstColumn >= at)
            record->firstColumn = static_cast<std::int16_t>(record->firstColumn + count);
    }
    shiftColumnRecords(at, count);
    shiftMergedColumns(at, count);
    validations_.shift(false, at, count);
    autoFilter_.shift(false, at, count);
    findLastNonBlankRow();
    noteStructureChanged();
}

void Sheet::deleteColumns(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, kLastColumn);
    if (first > last)
        return;
    const int count = last - first + 1;
    for (Row* record : rows_) {
        if (!record)
            continue;
        releaseSlots(*record, first, last);
        const int end = std::min(last + 1, record->cells.size());
        if (first < end)
            record->cells.removeRange(first, end - first);
        // Slots below the first column are vacant; the first held slot moves with the rest.
        if (record->firstColumn > last)
            record->firstColumn = static_cast<std::int16_t>(record->firstColumn - count);
        else if (record->firstColumn > first)
            record->firstColumn = static_cast<std::int16_t>(first);
    }
    // Called with last + 1 and -count, so the records and counts from last + 1 on move over the
    // deleted columns.
    shiftColumnRecords(last + 1, -count);
    shiftMergedColumns(first, -count);
    validations_.shift(false, first, -count);
    autoFilter_.shift(false, first, -count);
    findLastNonBlankRow();
    noteStructureChanged();
}

// ---- pixels -------------------------------------------------------------------------------

int rowHeightPixels(int twips) {
    // Example: 300 twips gives 20 pixels; the division truncates.
    return twips / 15;
}

int rowHeightPrinterPixels(int twips, int pixelsPerInch) {
    // Example: 300 twips at 300 pixels per inch gives 90000 / 20 / 72 = 62 after truncation.
    return twips * pixelsPerInch / 20 / 72;
}

int columnWidthPixels(int width, double zeroDigitPixels) {
    if (width < 1)
        return 0;
    // width is counted in 256ths of zeroDigitPixels. Adding 1.5 and truncating rounds the result
    // and adds one pixel. Example: 2560 with 7-pixel digits gives 70 + 1.5, so 71.
    return static_cast<int>(width * (zeroDigitPixels / 256.0) + 1.5);
}

} // namespace vexa::model
