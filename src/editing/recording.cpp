/*
 * Records, as operation calls in a ProgramBuilder, the steps that put a rectangle of the active
 * sheet back as it stands now. recordSnapshot fixes the order: select the rectangle, clear and
 * unmerge it, then re-create its merges, the parts of validation rules that meet it, its row
 * records, its column records when it spans whole columns, and its cells, and finally recalculate.
 * Each helper pushes its arguments just before the call that consumes them.
 */
#include "editing.h"

#include "validation.h"

#include <algorithm>

namespace vexa::editing {
namespace {

bool spansWholeColumns(const model::RangeRef& range) {
    return range.firstRow == 0 && range.lastRow == model::kLastRow;
}

void recordMergedWithin(ProgramBuilder& program, const model::Sheet& sheet,
                        const model::RangeRef& range) {
    for (const model::RangeRef& merged : sheet.mergedRanges()) {
        // Only merges lying wholly within the range are recorded; kUnmergeSelection has already
        // removed them on replay.
        if (!merged.within(range))
            continue;
        program.pushRange(merged);
        program.call(kMergeRectangle);
    }
}

// Each rule's part inside the range goes back at the rule's place in the list; joining then
// makes whole again the entries that the clearing cut around the range.
void recordValidationsMeeting(ProgramBuilder& program, const model::Sheet& sheet,
                              const model::RangeRef& range) {
    const model::ValidationList& list = sheet.validations();
    bool met = false;
    for (int i = 0; i < list.size(); ++i) {
        const model::RangeRef& covered = list[i].range;
        if (!covered.intersects(range))
            continue;
        // The intersection of rule and range, for example rule rows 2..10 with range rows 5..20
        // gives rows 5..10.
        const model::RangeRef inside{std::max(covered.firstRow, range.firstRow),
                                     std::max(covered.firstColumn, range.firstColumn),
                                     std::min(covered.lastRow, range.lastRow),
                                     std::min(covered.lastColumn, range.lastColumn)};
        // Passing i puts the part back at the rule's own position in the list.
        recordAddValidation(program, i, inside, *list[i].rule);
        met = true;
    }
    // Compacting runs once, and only when at least one part was added.
    if (met)
        program.call(kCompactValidation);
}

void recordRows(ProgramBuilder& program, const model::Sheet& sheet, const model::RangeRef& range) {
    // Starting from nextRow(firstRow - 1) includes the range's first row; only rows that nextRow
    // reports are visited.
    for (int row = sheet.nextRow(range.firstRow - 1); row <= range.lastRow;
         row = sheet.nextRow(row)) {
        // Dereferenced without a check, relying on each row from nextRow having a record.
        const model::Row& record = *sheet.rowAt(row);
        program.pushShort(row);
        program.pushShort(record.height);
        program.pushShort(record.flags);
        program.pushShort(record.style);
        program.call(kRestoreRow);
    }
}

void recordCells(ProgramBuilder& program, const model::Sheet& sheet, const model::RangeRef& range) {
    for (int row = sheet.nextRow(range.firstRow - 1); row <= range.lastRow;
         row = sheet.nextRow(row)) {
        // Within each row, only the columns nextUsed reports are recorded, again starting one
        // before the first column.
        for (int column = sheet.nextUsed(row, range.firstColumn - 1); column <= range.lastColumn;
             column = sheet.nextUsed(row, column))
            recordCell(program, sheet, column, row, *sheet.cellAt(column, row));
    }
}

} // namespace

void recordCell(ProgramBuilder& program, const model::Sheet& sheet, int column, int row,
                const model::Cell& cell) {
    program.pushShort(column);
    program.pushShort(row);
    program.pushShort(cell.style);
    // The value is duplicated for this cell's own column, row and sheet before it goes into the
    // program.
    program.pushValue(model::duplicateValue(cell.value, column, row, sheet.index(), nullptr));
    program.call(kStoreCell);
}

// Every column is written, with the default record where it has none, so that a width given
// after the recording goes back too: at most 256 short records.
void recordColumnRecords(ProgramBuilder& program, const model::Sheet& sheet, int firstColumn,
                         int lastColumn) {
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const model::ColumnRecord record = sheet.columnRecord(column);
        program.pushShort(column);
        program.pushInteger(record.width);
        program.pushShort(record.style);
        program.pushShort(record.flags);
        program.call(kRestoreColumn);
    }
}

void recordSelect(ProgramBuilder& program, const model::Workbook& book) {
    // Uses the active sheet's current selection as the range.
    recordSelect(program, book, book.activeSheet()->view().selection);
}

void recordSelect(ProgramBuilder& program, const model::Workbook& book,
                  const model::RangeRef& range) {
    program.pushShort(book.activeSheet()->index());
    program.call(kActivateSheet);
    program.pushRange(range);
    program.call(kSelectRectangle);
}

void recordSnapshot(ProgramBuilder& program, const model::Workbook& book) {
    const model::Sheet& sheet = *book.activeSheet();
    const model::RangeRef range = sheet.view().selection;
    recordSelect(program, book, range);
    // Clearing and unmerging come before any rebuild, so replay starts from an empty, unmerged
    // rectangle.
    program.call(kClearSelection);
    program.call(kUnmergeSelection);
    recordMergedWithin(program, sheet, range);
    recordValidationsMeeting(program, sheet, range);
    recordRows(program, sheet, range);
    // Column records are restored only when every row of the columns is in the range.
    if (spansWholeColumns(range))
        recordColumnRecords(program, sheet, range.firstColumn, range.lastColumn);
    recordCells(program, sheet, range);
    program.call(kRecalculate);
}

} // namespace vexa::editing
