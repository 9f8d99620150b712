#include "editing.h"

#include "clipboard.h"
#include "fill.h"
#include "sort.h"
#include "outline.h"
#include "structure.h"
#include "validation.h"

#include "formula/evaluator.h"
#include "formula/recalc.h"

namespace vexa::editing {
namespace {

using formula::Evaluator;

model::Sheet* activeSheet(Evaluator& e) {
    return e.workbook().activeSheet();
}

// A formula value that a program pushed stays the program's (a program may run again): the
// cell gets its own record at the same place. A text arrives with a reference of its own.
model::CellValue cellsOwn(const model::CellValue& value, int sheet, int column, int row) {
    if (value.kind != model::ValueKind::FormulaLink)
        return value;
    return model::duplicateValue(value, column, row, sheet, nullptr);
}

void dropPushed(model::CellValue& value) {
    if (value.kind != model::ValueKind::FormulaLink)
        model::releaseValue(value, nullptr);
}

// 207: column, row, style, value.
void storeCell(Evaluator& e) {
    model::CellValue value = e.takeValue();
    const int style = e.takeInteger();
    const int row = e.takeInteger();
    const int column = e.takeInteger();
    model::Sheet* sheet = activeSheet(e);
    if (!sheet || !model::isValidCell(column, row)) {
        dropPushed(value);
        return;
    }
    sheet->writeCell(column, row,
                     model::Cell{cellsOwn(value, sheet->index(), column, row),
                                 static_cast<std::int16_t>(style)});
}

// 208: sheet index.
void activateSheet(Evaluator& e) {
    const int index = e.takeInteger();
    if (index >= 0 && index < e.workbook().sheetCount())
        e.workbook().activateSheet(index);
}

// 217: row, height word, flags, style.
void restoreRow(Evaluator& e) {
    const int style = e.takeInteger();
    const int flags = e.takeInteger();
    const int height = e.takeInteger();
    const int row = e.takeInteger();
    model::Sheet* sheet = activeSheet(e);
    model::Row* record =
        sheet && row >= 0 && row < model::kRowCount ? sheet->ensureRow(row) : nullptr;
    if (!record)
        return;
    record->height = static_cast<std::uint16_t>(height);
    record->flags = static_cast<std::uint16_t>(flags);
    record->style = static_cast<std::uint16_t>(style);
}

// 218: column, width, style, flags.
void restoreColumn(Evaluator& e) {
    model::ColumnRecord record;
    record.flags = static_cast<std::uint16_t>(e.takeInteger());
    record.style = static_cast<std::int16_t>(e.takeInteger());
    record.width = e.takeInteger();
    const int column = e.takeInteger();
    model::Sheet* sheet = activeSheet(e);
    if (sheet && column >= 0 && column < model::kColumnCount)
        sheet->setColumnRecord(column, column, record);
}

// 219: first column, last column, first row, last row; the first cell becomes active.
void selectRectangle(Evaluator& e) {
    const model::RangeRef range = e.takeIntegerRange();
    model::Sheet* sheet = activeSheet(e);
    if (!sheet)
        return;
    sheet->view().selection = range;
    sheet->view().activeRow = range.firstRow;
    sheet->view().activeColumn = range.firstColumn;
}

// The merged ranges of the sheet that meet the range go.
void unmergeMeeting(model::Sheet& sheet, const model::RangeRef& range) {
    const auto& merged = sheet.mergedRanges();
    for (int i = merged.size() - 1; i >= 0; --i) {
        if (merged[i].intersects(range))
            sheet.removeMergedWithin(merged[i]);
    }
}

// 221: the selection loses its merged areas, validation, cell formats and contents.
void clearSelection(Evaluator& e) {
    model::Sheet* sheet = activeSheet(e);
    if (!sheet)
        return;
    const model::RangeRef range = sheet->view().selection;
    unmergeMeeting(*sheet, range);
    model::answerOutOfMemory(false, [&] {
        sheet->validations().cut(range);
        return true;
    });
    for (int row = sheet->nextRow(range.firstRow - 1); row <= range.lastRow;
         row = sheet->nextRow(row)) {
        for (int column = sheet->nextUsed(row, range.firstColumn - 1); column <= range.lastColumn;
             column = sheet->nextUsed(row, column))
            sheet->writeCell(column, row, model::Cell{});
    }
}

// 228. Only the formulas the step's writes reach are evaluated (the recalculation falls back
// to a full one after a structural change), so that typing into a cell that 30,000 formulas
// follow does not evaluate the other 200,000. Inside a bulk change (Replace All, a paste) the
// workbook is recalculated once, when the outermost deferring scope ends.
void recalculate(Evaluator& e) {
    formula::recalculateAfterChange(e.workbook());
}

// 236: first column, last column, first row, last row.
void mergeRectangle(Evaluator& e) {
    const model::RangeRef range = e.takeIntegerRange();
    if (model::Sheet* sheet = activeSheet(e))
        sheet->addMerged(range);
}

// 237.
void unmergeSelection(Evaluator& e) {
    if (model::Sheet* sheet = activeSheet(e))
        unmergeMeeting(*sheet, sheet->view().selection);
}

// The history's programs and a pending cut name cells of the workbook being replaced.
void forgetRecordedEdits() {
    clearHistory();
    forgetClipboard();
}

} // namespace

void installUndoOperations() {
    model::setEditingResetHook(&forgetRecordedEdits);
    formula::setFunctionHandler(kStoreCell, storeCell);
    formula::setFunctionHandler(kActivateSheet, activateSheet);
    formula::setFunctionHandler(kRestoreRow, restoreRow);
    formula::setFunctionHandler(kRestoreColumn, restoreColumn);
    formula::setFunctionHandler(kSelectRectangle, selectRectangle);
    formula::setFunctionHandler(kClearSelection, clearSelection);
    formula::setFunctionHandler(kRecalculate, recalculate);
    formula::setFunctionHandler(kMergeRectangle, mergeRectangle);
    formula::setFunctionHandler(kUnmergeSelection, unmergeSelection);
    installValidationOperations();
    installStructureOperations();
    installFormatOperations();
    installClipboardOperations();
    installSortOperations();
    installFillOperations();
    installOutlineOperations();
}

} // namespace vexa::editing
