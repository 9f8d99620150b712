// The sheets of the workbook and the cells in them: the selection, references built from
// numbers, sheets by index or name, storing a value, and where the data ends.

#include "task_support.h"

#include "display/display.h"
#include "formula/recalc.h"
#include "tasks/task_runner.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vexa::task_functions {

Reference takeSheetReference(Evaluator& e) {
    const Reference reference = e.takeLocalReference();
    if (!e.errorPending() && reference.lastSheet >= e.workbook().sheetCount())
        e.setPendingError(ErrorValue::Ref);
    return reference;
}

std::optional<int> takeSheet(Evaluator& e, ErrorValue badIndex, ErrorValue unknownName) {
    model::Workbook& book = e.workbook();
    if (e.topKind(true) == ValueKind::Text) {
        const int sheet = book.findSheet(e.takeTextCopy());
        if (sheet < 0 || sheet >= book.sheetCount()) {
            e.setPendingError(unknownName);
            return std::nullopt;
        }
        return sheet;
    }
    const double number = std::trunc(e.takeNumber());
    if (e.errorPending())
        return std::nullopt;
    if (!(number >= 1 && number <= book.sheetCount())) {
        e.setPendingError(badIndex);
        return std::nullopt;
    }
    return static_cast<int>(number) - 1;
}

void pushSheetReference(Evaluator& e, int sheet, const model::RangeRef& range, bool qualified) {
    const bool oneCell = range.firstRow == range.lastRow && range.firstColumn == range.lastColumn;
    const ValueKind kind =
        qualified
            ? (oneCell ? ValueKind::QualifiedCellReference : ValueKind::QualifiedRangeReference)
            : (oneCell ? ValueKind::CellReference : ValueKind::RangeReference);
    e.pushReference(kind, Reference{0, sheet, sheet, range});
}

namespace {

model::RangeRef cellRange(int column, int row) {
    return model::RangeRef{static_cast<std::uint16_t>(row), static_cast<std::int16_t>(column),
                           static_cast<std::uint16_t>(row), static_cast<std::int16_t>(column)};
}

// Makes a sheet active and selects a rectangle of it, its top-left cell the active cell.
void select(model::Workbook& book, int sheetIndex, const model::RangeRef& range) {
    book.activateSheet(sheetIndex);
    model::SheetView& view = book.sheet(sheetIndex).view();
    view.selection = range;
    view.activeColumn = range.firstColumn;
    view.activeRow = range.firstRow;
}

// ---- Sel, ActiveCell ------------------------------------------------------------------------
void sel(Evaluator& e) {
    const std::optional<Reference> wanted =
        e.argumentCount() >= 1 ? std::optional(takeSheetReference(e)) : std::nullopt;
    if (!e.takePendingError())
        return;
    const int sheet = activeSheetIndex(e);
    const model::RangeRef old = selection(e);
    if (wanted)
        select(e.workbook(), wanted->firstSheet, wanted->range);
    pushSheetReference(e, sheet, old, true);
}

void activeCell(Evaluator& e) {
    const model::SheetView& view = activeSheet(e).view();
    pushSheetReference(e, activeSheetIndex(e), cellRange(view.activeColumn, view.activeRow), true);
}

// ---- Set ------------------------------------------------------------------------------------
// The value a cell formula with this result would store: a reference gives its cell's value
// (a range, which no one cell can hold, gives Ref), an Integer becomes a Number, and a number
// that is not finite becomes Num.
CellValue takeStorableValue(Evaluator& e) {
    if (formula::isReference(e.topKind(false))) {
        const Reference reference = e.takeReference();
        if (reference.book != 0 || !isOneCell(reference))
            return CellValue::error(ErrorValue::Ref);
        return e.cellValue(reference.firstSheet, reference.range.firstColumn,
                           reference.range.firstRow);
    }
    CellValue value = e.takeValue();
    if (value.kind == ValueKind::Integer)
        value = CellValue::number(value.asInteger());
    if (value.isNumeric() && !std::isfinite(value.asDouble()))
        value = CellValue::error(ErrorValue::Num);
    return value;
}

// Where a cell's text carries a cell task: its "#Icon:" marker, else its "#Task:" marker.
std::size_t cellTaskStart(std::u16string_view text) {
    const std::size_t icon = text.find(u"#Icon:");
    return icon != std::u16string_view::npos ? icon : text.find(u"#Task:");
}

// A cell task survives a new value: the value's display text goes before the old text's
// markers.
CellValue keepingCellTask(const model::Sheet& sheet, int column, int row, CellValue value) {
    if (sheet.kindAt(column, row) != ValueKind::Text)
        return value;
    CellValue old;
    sheet.valueAt(column, row, old);
    const std::u16string_view oldText = model::stringPool().text(old.asInteger());
    const std::size_t marker = cellTaskStart(oldText);
    if (marker == std::u16string_view::npos)
        return value;
    std::u16string text = display::valueToText(value);
    text += oldText.substr(marker);
    model::releaseValue(value, nullptr);
    return CellValue::text(model::stringPool().addText(text));
}

void set(Evaluator& e) {
    CellValue value = takeStorableValue(e);
    const Reference target = takeSheetReference(e);
    if (!e.errorPending() && !isOneCell(target))
        e.setPendingError(ErrorValue::Ref);
    if (!e.takePendingError()) {
        model::releaseValue(value, nullptr);
        return;
    }
    model::Workbook& book = e.workbook();
    model::Sheet& sheet = book.sheet(target.firstSheet);
    const int column = target.range.firstColumn;
    const int row = target.range.firstRow;
    value = keepingCellTask(sheet, column, row, value);
    sheet.writeCell(column, row, model::Cell{value, sheet.readCell(column, row).style});
    noteChange(book);
    formula::recalculateAfterChange(book);
    e.pushValue(CellValue::empty());
}

// ---- CellRef, CellRefR, RangeRef -------------------------------------------------------------
// The optional sheet argument at a position: none when not written, the sheet otherwise.
std::optional<int> takeOptionalSheet(Evaluator& e, int position) {
    if (e.argumentCount() < position)
        return std::nullopt;
    return takeSheet(e, ErrorValue::Val, ErrorValue::Ref);
}

// A 1-based column or row number within its bound; Val pending otherwise.
int takeGridNumber(Evaluator& e, int count) {
    const double number = std::trunc(e.takeNumber());
    if (!(number >= 1 && number <= count)) {
        e.setPendingError(ErrorValue::Val);
        return 0;
    }
    return static_cast<int>(number) - 1;
}

void pushBuiltReference(Evaluator& e, std::optional<int> sheet, const model::RangeRef& range) {
    if (!e.takePendingError())
        return;
    pushSheetReference(e, sheet.value_or(activeSheetIndex(e)), range, sheet.has_value());
}

void cellRef(Evaluator& e) {
    const std::optional<int> sheet = takeOptionalSheet(e, 3);
    const int row = takeGridNumber(e, model::kRowCount);
    const int column = takeGridNumber(e, model::kColumnCount);
    pushBuiltReference(e, sheet, cellRange(column, row));
}

// The cell the offsets start from: the calling cell of the running task, else the active cell.
std::pair<int, int> currentCell(const Evaluator& e) {
    const tasks::TaskSession* session = tasks::runningSession();
    if (session && session->callingCell())
        return {session->callingCell()->column, session->callingCell()->row};
    const model::SheetView& view = activeSheet(e).view();
    return {view.activeColumn, view.activeRow};
}

// An offset from a position that must stay within the grid's count; Val pending otherwise.
int takeOffsetFrom(Evaluator& e, int from, int count) {
    const double position = from + std::trunc(e.takeNumber());
    if (!(position >= 0 && position < count)) {
        e.setPendingError(ErrorValue::Val);
        return 0;
    }
    return static_cast<int>(position);
}

void cellRefR(Evaluator& e) {
    const auto [fromColumn, fromRow] = currentCell(e);
    const std::optional<int> sheet = takeOptionalSheet(e, 3);
    const int row = takeOffsetFrom(e, fromRow, model::kRowCount);
    const int column = takeOffsetFrom(e, fromColumn, model::kColumnCount);
    pushBuiltReference(e, sheet, cellRange(column, row));
}

void rangeRef(Evaluator& e) {
    const std::optional<int> sheet = takeOptionalSheet(e, 5);
    const int row2 = takeGridNumber(e, model::kRowCount);
    const int column2 = takeGridNumber(e, model::kColumnCount);
    const int row1 = takeGridNumber(e, model::kRowCount);
    const int column1 = takeGridNumber(e, model::kColumnCount);
    const model::RangeRef range{static_cast<std::uint16_t>(std::min(row1, row2)),
                                static_cast<std::int16_t>(std::min(column1, column2)),
                                static_cast<std::uint16_t>(std::max(row1, row2)),
                                static_cast<std::int16_t>(std::max(column1, column2))};
    pushBuiltReference(e, sheet, range);
}

// ---- the sheets -----------------------------------------------------------------------------
void sheetsCount(Evaluator& e) {
    e.pushNumber(e.workbook().sheetCount());
}

void activeSheetFunction(Evaluator& e) {
    const std::optional<int> wanted = takeOptionalSheet(e, 1);
    if (!e.takePendingError())
        return;
    const int old = activeSheetIndex(e);
    if (wanted)
        e.workbook().activateSheet(*wanted);
    e.pushNumber(old + 1);
}

void sheetName(Evaluator& e) {
    const std::optional<int> sheet = takeOptionalSheet(e, 1);
    if (!e.takePendingError())
        return;
    e.pushText(e.workbook().sheet(sheet.value_or(activeSheetIndex(e))).name());
}

// The one function whose result is an Integer.
void sheetIndex(Evaluator& e) {
    const std::u16string name = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    const int sheet = e.workbook().findSheet(name);
    if (sheet < 0 || sheet >= e.workbook().sheetCount()) {
        e.pushError(ErrorValue::Val);
        return;
    }
    e.pushInteger(sheet + 1);
}

// A name another sheet has is refused: the workbook's own check leaves its error (name
// already used) as the current error, and no sheet is added.
void insertSheet(Evaluator& e) {
    const std::u16string name = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    if (e.workbook().addSheet(name) >= 0)
        noteChange(e.workbook());
    e.pushValue(CellValue::empty());
}

// A name no sheet has does nothing, and so does deleting the last visible sheet.
void deleteSheet(Evaluator& e) {
    const std::u16string name = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    model::Workbook& book = e.workbook();
    const int sheet = book.findSheet(name);
    if (sheet >= 0 && sheet < book.sheetCount() && book.deleteSheet(sheet)) {
        noteChange(book);
        formula::recalculateAfterChange(book);
    }
    e.pushValue(CellValue::empty());
}

void renameSheet(Evaluator& e) {
    const std::u16string name = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    if (e.workbook().renameSheet(activeSheetIndex(e), name))
        noteChange(e.workbook());
    e.pushValue(CellValue::empty());
}

void hideSheet(Evaluator& e) {
    const bool hide = e.takeBoolean();
    if (!e.takePendingError())
        return;
    e.workbook().setHidden(activeSheetIndex(e), hide);
    noteChange(e.workbook());
    e.pushValue(CellValue::empty());
}

void workbookName(Evaluator& e) {
    e.pushText(e.workbook().path());
}

// ---- LastRow, LastCol -----------------------------------------------------------------------
// 1-based; 0 when there is nothing.
void lastRow(Evaluator& e) {
    const bool inColumn = e.argumentCount() >= 1;
    const int column = inColumn ? takeGridNumber(e, model::kColumnCount) : model::kAnyColumn;
    if (!e.takePendingError())
        return;
    e.pushNumber(activeSheet(e).lastRow(column) + 1);
}

void lastCol(Evaluator& e) {
    const bool inRow = e.argumentCount() >= 1;
    const int row = inRow ? takeGridNumber(e, model::kRowCount) : 0;
    if (!e.takePendingError())
        return;
    const model::Sheet& sheet = activeSheet(e);
    e.pushNumber((inRow ? sheet.lastNonBlankColumn(row) : sheet.lastNonBlankColumnInSheet()) + 1);
}

} // namespace

void installSheetFunctions() {
    install(FunctionId::Sel, sel);
    install(FunctionId::ActiveCell, activeCell);
    install(FunctionId::Set, set);
    install(FunctionId::CellRef, cellRef);
    install(FunctionId::CellRefR, cellRefR);
    install(FunctionId::RangeRef, rangeRef);
    install(FunctionId::SheetsCount, sheetsCount);
    install(FunctionId::ActiveSheet, activeSheetFunction);
    install(FunctionId::SheetName, sheetName);
    install(FunctionId::SheetIndex, sheetIndex);
    install(FunctionId::InsertSheet, insertSheet);
    install(FunctionId::DeleteSheet, deleteSheet);
    install(FunctionId::RenameSheet, renameSheet);
    install(FunctionId::HideSheet, hideSheet);
    install(FunctionId::WorkbookName, workbookName);
    install(FunctionId::LastRow, lastRow);
    install(FunctionId::LastCol, lastCol);
}

} // namespace vexa::task_functions
