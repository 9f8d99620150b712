// What the grid shows of the active sheet and how its selection looks: hidden rows and
// columns, sizes, zoom, scrolling, frozen titles, protection and cell formats.

#include "task_support.h"

#include "editing/navigation.h"
#include "formula/recalc.h"
#include "tasks/cell_task.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vexa::task_functions {
namespace {

constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 300;
// Largest RowHeight and ColWidth arguments that still change a size; takeSize turns any larger one
// into no change.
constexpr double kMaxRowHeightArgument = 100000;
constexpr double kMaxColumnWidthArgument = 1000000;
// A row height argument times this is the height the sheet stores.
constexpr int kRowHeightFactor = 15;

// Result of handlers that change something but report nothing back.
void pushEmpty(Evaluator& e) {
    e.pushValue(CellValue::empty());
}

// Runs a change over every cell of the selection.
template <class Change> void forEachSelectedCell(Evaluator& e, Change change) {
    // The selection is read afresh on each call, so the change applies to what is selected at that
    // moment.
    const model::RangeRef& r = selection(e);
    for (int row = r.firstRow; row <= r.lastRow; ++row) {
        for (int column = r.firstColumn; column <= r.lastColumn; ++column)
            change(column, row);
    }
}

// ---- RowHide, ColHide -------------------------------------------------------------------------
void rowHide(Evaluator& e) {
    // Arguments are taken before the pending-error check, so a bad argument ends the handler
    // before the sheet is touched and nothing is pushed.
    const std::optional<bool> hide = takeOptionalBoolean(e, 1);
    if (!e.takePendingError())
        return;
    model::Sheet& sheet = activeSheet(e);
    const model::RangeRef r = selection(e);
    // The result is the state before the change, and only the selection's first row is read: with
    // rows 3..5 selected and only row 3 hidden, the result is true.
    const bool was = sheet.isRowHidden(r.firstRow);
    if (hide) {
        // Rows are set one at a time; columns below are set as one span.
        for (int row = r.firstRow; row <= r.lastRow; ++row)
            sheet.setRowHidden(row, *hide);
        // The workbook counts as modified only when an argument was given; a bare query leaves it
        // alone.
        noteChange(e.workbook());
    }
    e.pushBoolean(was);
}

void colHide(Evaluator& e) {
    const std::optional<bool> hide = takeOptionalBoolean(e, 1);
    if (!e.takePendingError())
        return;
    model::Sheet& sheet = activeSheet(e);
    const model::RangeRef r = selection(e);
    // Reads only the first selected column, as rowHide reads only the first row.
    const bool was = sheet.isColumnHidden(r.firstColumn);
    if (hide) {
        sheet.setColumnHidden(r.firstColumn, r.lastColumn, *hide);
        noteChange(e.workbook());
    }
    e.pushBoolean(was);
}

// ---- RowHeight, ColWidth -----------------------------------------------------------------------
// A size argument, truncated; none when it is outside 0..limit, which leaves the size alone.
std::optional<int> takeSize(Evaluator& e, double limit) {
    // Without an argument the size is only read, not set.
    if (e.argumentCount() < 1)
        return std::nullopt;
    // A fraction is cut toward zero, so 12.9 becomes 12.
    const double size = std::trunc(e.takeNumber());
    // Written as a negated range check so that NaN, which fails both comparisons, is also treated
    // as no change, as are -1 and sizes past the limit. The argument is still consumed.
    if (!(size >= 0 && size <= limit))
        return std::nullopt;
    return static_cast<int>(size);
}

// The height is kept in a 15-bit field: a larger one stores the field's largest value.
void rowHeight(Evaluator& e) {
    const std::optional<int> height = takeSize(e, kMaxRowHeightArgument);
    if (!e.takePendingError())
        return;
    model::Sheet& sheet = activeSheet(e);
    const model::RangeRef r = selection(e);
    const int was = sheet.rowHeight(r.firstRow);
    if (height) {
        // Stored as argument times 15: 20 gives 300, while 100000 gives 1500000, which the min
        // cuts to the mask. The product cannot overflow int, because takeSize stops at 100000.
        const int twips = std::min(*height * kRowHeightFactor, int{model::kRowHeightMask});
        for (int row = r.firstRow; row <= r.lastRow; ++row)
            sheet.setRowHeight(row, twips, true);
        noteChange(e.workbook());
    }
    // Pushes the stored value of the first selected row, so the result is in the sheet's units and
    // not in the argument's.
    e.pushNumber(was);
}

void colWidth(Evaluator& e) {
    const std::optional<int> width = takeSize(e, kMaxColumnWidthArgument);
    if (!e.takePendingError())
        return;
    model::Sheet& sheet = activeSheet(e);
    const model::RangeRef r = selection(e);
    const int was = sheet.columnWidth(r.firstColumn);
    if (width) {
        // Unlike a row height, the width argument is passed to the sheet unscaled.
        sheet.setColumnWidth(r.firstColumn, r.lastColumn, *width);
        noteChange(e.workbook());
    }
    e.pushNumber(was);
}

// ---- Zoom -----------------------------------------------------------------------------------
void zoom(Evaluator& e) {
    const std::optional<double> wanted = takeOptionalNumber(e, 1);
    if (!e.takePendingError())
        return;
    model::Workbook& book = e.workbook();
    // The result is the active sheet's zoom, even though a new zoom goes to every sheet.
    const int was = activeSheet(e).zoom();
    if (wanted) {
        const int percent =
            static_cast<int>(std::clamp(std::trunc(*wanted), double{kMinZoom}, double{kMaxZoom}));
        editing::zoomEverySheet(book, percent);
    }
    e.pushNumber(was);
}

// ---- TopLeftCell ----------------------------------------------------------------------------
void topLeftCell(Evaluator& e) {
    const std::optional<Reference> wanted =
        e.argumentCount() >= 1 ? std::optional(takeSheetReference(e)) : std::nullopt;
    if (!e.takePendingError())
        return;
    const model::SheetView& view = activeSheet(e).view();
    // The old top-left corner is captured as a one-cell range before any switch of sheet.
    const model::RangeRef old{view.topRow, view.leftColumn, view.topRow, view.leftColumn};
    // Read before activateSheet so that the result names the sheet that was shown before the call.
    const int oldSheet = activeSheetIndex(e);
    if (wanted) {
        // The named sheet becomes active, and only the first cell of the given range becomes its
        // top-left corner.
        e.workbook().activateSheet(wanted->firstSheet);
        model::SheetView& target = e.workbook().sheet(wanted->firstSheet).view();
        target.topRow = wanted->range.firstRow;
        target.leftColumn = wanted->range.firstColumn;
    }
    // Always qualified with the sheet, so the result can be handed back to TopLeftCell to restore
    // both the sheet and the scroll position.
    pushSheetReference(e, oldSheet, old, true);
}

// ---- FreezeTitles ---------------------------------------------------------------------------
// Without an argument the state toggles, as the menu command does.
void freezeTitles(Evaluator& e) {
    const std::optional<bool> wanted = takeOptionalBoolean(e, 1);
    if (!e.takePendingError())
        return;
    // The optional argument is passed through unchanged, so an empty one reaches
    // editing::freezeTitles as the toggle; whatever it returns is the result.
    e.pushBoolean(editing::freezeTitles(activeSheet(e), wanted));
}

// ---- Modified, ProtectSheet -------------------------------------------------------------------
void modified(Evaluator& e) {
    const std::optional<bool> wanted = takeOptionalBoolean(e, 1);
    if (!e.takePendingError())
        return;
    const bool was = e.workbook().modified();
    // Sets the flag directly rather than through noteChange, which would always set it to true.
    if (wanted)
        e.workbook().setModified(*wanted);
    e.pushBoolean(was);
}

void protectSheet(Evaluator& e) {
    const std::optional<bool> wanted = takeOptionalBoolean(e, 1);
    if (!e.takePendingError())
        return;
    model::Sheet& sheet = activeSheet(e);
    const bool was = sheet.isProtected();
    if (wanted) {
        sheet.setProtected(*wanted);
        noteChange(e.workbook());
    }
    e.pushBoolean(was);
}

// ---- Locked, Hidden, FormatPainter
// ---------------------------------------------------------------
using StyleFlagGetter = bool (*)(const model::StyleRecord&);
using StyleFlagSetter = void (*)(model::StyleRecord&, bool);

// Reads a protection flag of the active cell's style; with an argument sets it on every cell
// of the selection, each keeping the rest of its own style.
void styleFlag(Evaluator& e, StyleFlagGetter get, StyleFlagSetter change) {
    const std::optional<bool> wanted = takeOptionalBoolean(e, 1);
    if (!e.takePendingError())
        return;
    model::Workbook& book = e.workbook();
    model::Sheet& sheet = activeSheet(e);
    const model::SheetView& view = sheet.view();
    // The result comes from the active cell's style, which need not be the first cell of the
    // selection.
    const bool was = get(book.style(sheet.formatStyle(view.activeColumn, view.activeRow)));
    if (wanted) {
        forEachSelectedCell(e, [&](int column, int row) {
            // Each cell's style is copied and changed separately, and then stored under the index
            // that findOrAddStyle returns for the changed record.
            model::StyleRecord style = book.style(sheet.formatStyle(column, row));
            change(style, *wanted);
            sheet.setCellStyle(column, row, book.findOrAddStyle(style));
        });
        noteChange(book);
    }
    e.pushBoolean(was);
}

void locked(Evaluator& e) {
    styleFlag(e, model::isLocked, model::setLocked);
}

void hidden(Evaluator& e) {
    styleFlag(e, model::isFormulaHidden, model::setFormulaHidden);
}

void formatPainter(Evaluator& e) {
    // The argument is required, and only the first cell of its first sheet serves as the model.
    const Reference source = takeSheetReference(e);
    if (!e.takePendingError())
        return;
    model::Workbook& book = e.workbook();
    // The style index is copied as it is, not the record, so the source may lie on another sheet
    // of the workbook.
    const int style =
        book.sheet(source.firstSheet).formatStyle(source.range.firstColumn, source.range.firstRow);
    model::Sheet& sheet = activeSheet(e);
    forEachSelectedCell(e, [&](int column, int row) { sheet.setCellStyle(column, row, style); });
    noteChange(book);
    pushEmpty(e);
}

// ---- CellTask -------------------------------------------------------------------------------
void cellTask(Evaluator& e) {
    // Arguments are taken last first: the icon (third, default 0, no icon), then the code
    // (second), then the visible text (first).
    const int icon = e.argumentCount() >= 3 ? e.takeInteger() : 0;
    const std::u16string code = e.takeTextCopy();
    const std::u16string text = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    model::Workbook& book = e.workbook();
    model::Sheet& sheet = activeSheet(e);
    const int column = sheet.view().activeColumn;
    const int row = sheet.view().activeRow;
    // The composed text is stored in the string pool, and the cell holds a text value that refers
    // to it.
    const CellValue value =
        CellValue::text(model::stringPool().addText(tasks::composeCellTask(text, icon, code)));
    // Writes to the active cell, not to the calling cell, and keeps the style the cell already
    // had.
    sheet.writeCell(column, row, model::Cell{value, sheet.readCell(column, row).style});
    noteChange(book);
    // Formulas may read the cell's visible text, so dependants are recalculated right away.
    formula::recalculateAfterChange(book);
    pushEmpty(e);
}

} // namespace

// Binds each view function id to its handler; the engine's start-up runs this through
// installTaskFunctions.
void installViewFunctions() {
    install(FunctionId::RowHide, rowHide);
    install(FunctionId::ColHide, colHide);
    install(FunctionId::RowHeight, rowHeight);
    install(FunctionId::ColWidth, colWidth);
    install(FunctionId::Zoom, zoom);
    install(FunctionId::TopLeftCell, topLeftCell);
    install(FunctionId::FreezeTitles, freezeTitles);
    install(FunctionId::Modified, modified);
    install(FunctionId::ProtectSheet, protectSheet);
    install(FunctionId::Locked, locked);
    install(FunctionId::Hidden, hidden);
    install(FunctionId::FormatPainter, formatPainter);
    install(FunctionId::CellTask, cellTask);
}

} // namespace vexa::task_functions
