/*
 * Inserts and deletes whole rows or columns of the active sheet, then adjusts references to match.
 * The commands widen the selection to a band of whole lines, expanded to merged ranges. They
 * record a redo program that selects the band and calls the insert or delete operation, and an
 * undo program that does the opposite and restores what the change would lose. The redo program is
 * run once and both programs are registered with history. Operations 229-231 are the handlers
 * those programs call; they take arguments in the reverse of the order they were pushed.
 */
#include "structure.h"

#include "formula/evaluator.h"
#include "formula/function_table.h"

#include <algorithm>

namespace vexa::editing {
namespace {

using formula::Evaluator;

// Whole rows (columns = false) or whole columns first..last.
struct Lines {
    // When true, first and last are column numbers; otherwise they are row numbers.
    bool columns = false;
    int first = 0;
    int last = 0;

    int count() const { return last - first + 1; }
};

Lines linesOf(const model::RangeRef& range, bool columns) {
    return columns ? Lines{true, range.firstColumn, range.lastColumn}
                   : Lines{false, range.firstRow, range.lastRow};
}

// Nothing would be left of the sheet to shift.
bool refusedAsWholeSheet(const Lines& lines) {
    const int all = lines.columns ? model::kColumnCount : model::kRowCount;
    // Refused only when the band covers every line of the sheet in that direction.
    if (lines.count() < all)
        return false;
    model::setError(model::ErrorCode::WholeSheetStructure);
    return true;
}

bool insertLines(model::Workbook& book, const Lines& lines) {
    if (refusedAsWholeSheet(lines))
        return false;
    model::Sheet& sheet = *book.activeSheet();
    if (lines.columns)
        sheet.insertColumns(lines.first, lines.count());
    else
        sheet.insertRows(lines.first, lines.count());
    // References are adjusted after the sheet has changed, using the same first and last lines.
    adjustReferences(book, insertionMove(sheet.index(), lines.columns, lines.first, lines.last));
    // Success is read from the pending out-of-memory state, not from the calls above.
    return !model::outOfMemoryPending();
}

bool deleteLines(model::Workbook& book, const Lines& lines) {
    if (refusedAsWholeSheet(lines))
        return false;
    model::Sheet& sheet = *book.activeSheet();
    if (lines.columns)
        sheet.deleteColumns(lines.first, lines.last);
    else
        sheet.deleteRows(lines.first, lines.last);
    adjustReferences(book, deletionMove(sheet.index(), lines.columns, lines.first, lines.last));
    return !model::outOfMemoryPending();
}

CellMove pastedMove(int sheet, const model::RangeRef& source, int destinationColumn,
                    int destinationRow) {
    CellMove move;
    move.sheet = sheet;
    move.pasted = true;
    move.source = Area{source.firstRow, source.firstColumn, source.lastRow, source.lastColumn};
    // For example, a source starting at row 2 pasted at row 7 gives rowShift 5.
    move.rowShift = destinationRow - source.firstRow;
    move.columnShift = destinationColumn - source.firstColumn;
    // The shifted area is clamped to the sheet's edges, so a move partly off the sheet keeps only
    // the part on it.
    move.destination = Area{std::max(source.firstRow + move.rowShift, 0),
                            std::max(source.firstColumn + move.columnShift, 0),
                            std::min(source.lastRow + move.rowShift, model::kLastRow),
                            std::min(source.lastColumn + move.columnShift, model::kLastColumn)};
    return move;
}

// ---- operations 229-231 ----------------------------------------------------------------------

// 229: TRUE for columns, FALSE for rows.
void insertCellsOperation(Evaluator& e) {
    const bool columns = e.takeBoolean();
    insertCells(e.workbook(), columns);
}

// 230: TRUE for columns, FALSE for rows.
void deleteCellsOperation(Evaluator& e) {
    const bool columns = e.takeBoolean();
    deleteCells(e.workbook(), columns);
}

// 231: the destination (its first cell), then the source range; both on one sheet.
void moveAdjustmentOperation(Evaluator& e) {
    const formula::Reference source = e.takeReference();
    const formula::Reference destination = e.takeReference();
    // The operation requires both references to have book 0 and to name one and the same single
    // sheet; otherwise it does nothing.
    const bool oneSheet = source.book == 0 && destination.book == 0 &&
                          source.firstSheet == source.lastSheet &&
                          destination.firstSheet == destination.lastSheet &&
                          source.firstSheet == destination.firstSheet;
    // The sheet index must also exist in the workbook.
    if (!oneSheet || source.firstSheet >= e.workbook().sheetCount())
        return;
    adjustReferences(e.workbook(),
                     pastedMove(source.firstSheet, source.range, destination.range.firstColumn,
                                destination.range.firstRow));
}

// ---- commands --------------------------------------------------------------------------------

bool spansWholeRows(const model::RangeRef& range) {
    return range.firstColumn == 0 && range.lastColumn == model::kLastColumn;
}

bool spansWholeColumns(const model::RangeRef& range) {
    return range.firstRow == 0 && range.lastRow == model::kLastRow;
}

// For columns the range is stretched to every row, and for rows to every column.
model::RangeRef widened(model::RangeRef range, bool columns) {
    if (columns) {
        range.firstRow = 0;
        range.lastRow = model::kLastRow;
    } else {
        range.firstColumn = 0;
        range.lastColumn = model::kLastColumn;
    }
    return range;
}

// A snapshot of another rectangle than the selection, which stays as it was.
void recordSnapshotOf(ProgramBuilder& program, model::Workbook& book,
                      const model::RangeRef& range) {
    model::SheetView& view = book.activeSheet()->view();
    // recordSnapshot reads the view's selection, so it is swapped to the wanted range for the call
    // and then put back.
    const model::RangeRef selection = view.selection;
    view.selection = range;
    recordSnapshot(program, book);
    view.selection = selection;
}

// Reinserted rows copy the record of the row above them; the deleted rows that had no
// record of their own get a default one back.
void recordRowsWithoutRecord(ProgramBuilder& program, const model::Sheet& sheet,
                             const Lines& lines) {
    // This applies only to rows, and only when a row above the band has a record that reinserted
    // rows would copy.
    if (lines.columns || !sheet.rowExists(lines.first - 1))
        return;
    for (int row = lines.first; row <= lines.last; ++row) {
        if (sheet.rowExists(row))
            continue;
        program.pushShort(row);
        // The default row height, with zero flags and style.
        program.pushShort(sheet.defaultRowHeight());
        program.pushShort(0);
        program.pushShort(0);
        program.call(kRestoreRow);
    }
}

// What an insertion pushes off the sheet: its last rows or columns.
model::RangeRef pushedOffBand(const Lines& lines) {
    const int count = lines.count();
    // Inserting 3 columns, for example, pushes off columns kColumnCount - 3 through the last
    // column.
    if (lines.columns)
        return model::RangeRef{0, static_cast<std::int16_t>(model::kColumnCount - count),
                               model::kLastRow, model::kLastColumn};
    return model::RangeRef{static_cast<std::uint16_t>(model::kRowCount - count), 0, model::kLastRow,
                           model::kLastColumn};
}

// Runs the do program once with the undo program open for the formulas it rewrites, then
// registers the step; the undo program ends by selecting the band again.
void runRecordedStep(model::Workbook& book, Program redo, ProgramBuilder& undo,
                     const model::RangeRef& band, std::u16string name) {
    // An empty redo program runs and registers nothing.
    if (redo.empty())
        return;
    {
        // The recording ends with this scope, so the select and recalculate calls below go after
        // the rewritten formulas.
        const UndoRecording recording(undo);
        formula::evaluator().runProgram(book, redo.code());
    }
    recordSelect(undo, book, band);
    undo.call(kRecalculate);
    history().registerStep(book, std::move(redo), undo.finish(), std::move(name), false);
}

bool structureCommand(model::Workbook& book, bool columnsWhenAsked, bool inserting) {
    model::Sheet& sheet = *book.activeSheet();
    const model::RangeRef selection = sheet.view().selection;
    bool columns = columnsWhenAsked;
    // A selection of whole rows forces rows and one of whole columns forces columns, whatever
    // columnsWhenAsked says; a whole-sheet selection takes rows and is then refused.
    if (spansWholeRows(selection))
        columns = false;
    else if (spansWholeColumns(selection))
        columns = true;
    const model::RangeRef band = sheet.expandToMerged(widened(selection, columns));
    const Lines lines = linesOf(band, columns);
    // The refusal comes before the selection is changed, so a refused command leaves the view as
    // it was.
    if (refusedAsWholeSheet(lines))
        return false;
    // The operations read the view's selection, so the band becomes the selection before the
    // program runs.
    sheet.view().selection = band;

    ProgramBuilder redo;
    recordSelect(redo, book, band);
    redo.pushShort(columns ? 1 : 0);
    redo.call(inserting ? kInsertCells : kDeleteCells);
    redo.call(kRecalculate);

    ProgramBuilder undo;
    recordSelect(undo, book, band);
    undo.pushShort(columns ? 1 : 0);
    if (inserting) {
        undo.call(kDeleteCells);
        // This is recorded before redo runs, so it holds the lines the insertion is about to push
        // off the sheet.
        recordSnapshotOf(undo, book, pushedOffBand(lines));
    } else {
        undo.call(kInsertCells);
        recordRowsWithoutRecord(undo, sheet, lines);
        // The current selection is now the band, so this snapshot holds the lines about to be
        // deleted, recorded before they go.
        recordSnapshot(undo, book);
    }
    runRecordedStep(book, redo.finish(), undo, band, inserting ? u"Insert" : u"Delete");
    return !model::outOfMemoryPending();
}

} // namespace

bool insertCells(model::Workbook& book, bool columns) {
    // Uses the selection as it is, without widening or checking for merges.
    return insertLines(book, linesOf(book.activeSheet()->view().selection, columns));
}

bool deleteCells(model::Workbook& book, bool columns) {
    return deleteLines(book, linesOf(book.activeSheet()->view().selection, columns));
}

void moveReferences(model::Workbook& book, const model::RangeRef& source, int destinationColumn,
                    int destinationRow) {
    adjustReferences(
        book, pastedMove(book.activeSheet()->index(), source, destinationColumn, destinationRow));
}

void recordMoveReferences(ProgramBuilder& program, int sheet, const model::RangeRef& source,
                          int destinationColumn, int destinationRow) {
    // The destination is pushed as a one-cell range at its first cell.
    const auto row = static_cast<std::uint16_t>(destinationRow);
    const auto column = static_cast<std::int16_t>(destinationColumn);
    // The destination is pushed before the source, because operation 231 takes the source first.
    program.pushReference(sheet, model::RangeRef{row, column, row, column});
    program.pushReference(sheet, source);
    program.call(kMoveAdjustment);
}

bool insertCellsCommand(model::Workbook& book, bool columnsWhenAsked) {
    return structureCommand(book, columnsWhenAsked, true);
}

bool deleteCellsCommand(model::Workbook& book, bool columnsWhenAsked) {
    return structureCommand(book, columnsWhenAsked, false);
}

void installStructureOperations() {
    formula::setFunctionHandler(kInsertCells, insertCellsOperation);
    formula::setFunctionHandler(kDeleteCells, deleteCellsOperation);
    formula::setFunctionHandler(kMoveAdjustment, moveAdjustmentOperation);
}

} // namespace vexa::editing
