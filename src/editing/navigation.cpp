/*
 * Moves the active cell and the selection for the keyboard, freezes and unfreezes titles, zooms,
 * walks the unlocked cells for Tab in form mode and builds the text an in-place edit starts with.
 * keyTarget works out where a key leads, staying within the frozen bands and skipping hidden
 * lines. pressKey then applies that target to the sheet's view. A move out of a merged area starts
 * from its far edge, and each new selection is grown to cover the merged areas it touches.
 */
#include "navigation.h"

#include "editing.h"

#include "display/display.h"
#include "formula/printer.h"

#include <algorithm>

namespace vexa::editing {

using formula::CellPosition;

// ---- frozen titles ---------------------------------------------------------------------------
namespace {

void freeze(model::SheetView& view) {
    // The columns between the left column shown and the active one become the frozen band. With
    // leftColumn 2 and activeColumn 5, columns 2..4 freeze and scrolling starts at 5. Nothing
    // freezes along an axis where the active cell is at or before the first line shown.
    if (view.leftColumn < view.activeColumn) {
        view.columnsFrozen = true;
        view.firstFrozenColumn = view.leftColumn;
        view.lastFrozenColumn = static_cast<std::int16_t>(view.activeColumn - 1);
        view.leftColumn = view.activeColumn;
    }
    if (view.topRow < view.activeRow) {
        view.rowsFrozen = true;
        view.firstFrozenRow = view.topRow;
        view.lastFrozenRow = static_cast<std::uint16_t>(view.activeRow - 1);
        view.topRow = view.activeRow;
    }
}

void unfreeze(model::SheetView& view) {
    // Scrolling returns to where the frozen band began, so the frozen lines come back into the
    // scrolling area.
    if (view.columnsFrozen)
        view.leftColumn = view.firstFrozenColumn;
    if (view.rowsFrozen)
        view.topRow = view.firstFrozenRow;
    view.columnsFrozen = view.rowsFrozen = false;
    view.firstFrozenColumn = view.lastFrozenColumn = 0;
    view.firstFrozenRow = view.lastFrozenRow = 0;
}

} // namespace

bool titlesFrozen(const model::SheetView& view) {
    return view.columnsFrozen || view.rowsFrozen;
}

bool freezeTitles(model::Sheet& sheet, std::optional<bool> on) {
    model::SheetView& view = sheet.view();
    const bool was = titlesFrozen(view);
    // When no wish is given the state is toggled. The previous state is returned, and the book is
    // marked modified and redrawn even when nothing changed.
    if (on.value_or(!was))
        freeze(view);
    else
        unfreeze(view);
    sheet.workbook().setModified(true);
    requestRedraw();
    return was;
}

// ---- zoom ------------------------------------------------------------------------------------

void zoomEverySheet(model::Workbook& book, int percent) {
    for (int sheet = 0; sheet < book.sheetCount(); ++sheet)
        book.sheet(sheet).setZoom(percent);
    requestRedraw();
}

// ---- keyboard moves ----------------------------------------------------------------------------
namespace {

// The first row and column a move may reach: those of the frozen bands while titles are frozen.
CellPosition firstReachable(const model::SheetView& view) {
    return {view.columnsFrozen ? int{view.firstFrozenColumn} : 0,
            view.rowsFrozen ? int{view.firstFrozenRow} : 0};
}

// A move out of a merged area starts from the edge it leaves by.
CellPosition leavingEdge(const model::Sheet& sheet, CellPosition from, int columnStep,
                         int rowStep) {
    model::RangeRef area;
    // A negative result means the cell is in no merged area. With B2:D4 merged and Right pressed
    // on C3, the move starts from column D and so lands on E.
    if (sheet.mergedRangeAt(from.column, from.row, &area) < 0)
        return from;
    if (columnStep != 0)
        from.column = columnStep > 0 ? area.lastColumn : area.firstColumn;
    if (rowStep != 0)
        from.row = rowStep > 0 ? area.lastRow : area.firstRow;
    return from;
}

// From `to` on in the direction of the step, the first line that is not hidden within
// first..last; the start when every line there is hidden.
template <class Hidden>
int visibleLine(int start, int to, int step, int first, int last, Hidden hidden) {
    // The target is first clamped into the range, then lines are tried one by one in the step's
    // direction. Going down one from row 5, with rows 6 and 7 hidden, gives row 8. When every line
    // up to the edge is hidden the start comes back, and keyTarget reports that as no move.
    for (int line = std::clamp(to, first, last); line >= first && line <= last; line += step) {
        if (!hidden(line))
            return line;
    }
    return start;
}

// Moves by a number of lines along one axis: positive counts go right or down.
CellPosition stepBy(const model::Sheet& sheet, CellPosition from, bool columns, int count,
                    CellPosition first) {
    const int step = count > 0 ? 1 : -1;
    if (columns) {
        const auto hidden = [&](int column) { return sheet.isColumnHidden(column); };
        from.column = visibleLine(from.column, from.column + count, step, first.column,
                                  model::kLastColumn, hidden);
    } else {
        const auto hidden = [&](int row) { return sheet.isRowHidden(row); };
        from.row =
            visibleLine(from.row, from.row + count, step, first.row, model::kLastRow, hidden);
    }
    return from;
}

CellPosition arrowTarget(const model::Sheet& sheet, CellPosition from, NavigationKey key, bool ctrl,
                         CellPosition first) {
    const bool columns = key == NavigationKey::Left || key == NavigationKey::Right;
    const int step = key == NavigationKey::Right || key == NavigationKey::Down ? 1 : -1;
    from = leavingEdge(sheet, from, columns ? step : 0, columns ? 0 : step);
    // Without Ctrl an arrow moves one visible line.
    if (!ctrl)
        return stepBy(sheet, from, columns, step, first);
    // With Ctrl the move jumps to the edge the sheet reports. Left and Up are held at the start of
    // the frozen band; Right and Down are not bounded here.
    switch (key) {
    case NavigationKey::Left:
        return {std::max(sheet.edgeLeft(from.column, from.row), first.column), from.row};
    case NavigationKey::Right:
        return {sheet.edgeRight(from.column, from.row), from.row};
    case NavigationKey::Up:
        return {from.column, std::max(sheet.edgeUp(from.column, from.row), first.row)};
    default:
        return {from.column, sheet.edgeDown(from.column, from.row)};
    }
}

CellPosition endTarget(const model::Sheet& sheet, CellPosition from, bool ctrl,
                       CellPosition first) {
    // End keeps the row and goes to its last non-blank column, while Ctrl+End first takes the last
    // used row of any column. A negative result from the sheet becomes 0, and both values are held
    // within the frozen bands.
    const int row = ctrl ? std::max(sheet.lastRow(model::kAnyColumn), 0) : from.row;
    const int column = std::max(sheet.lastNonBlankColumn(row), 0);
    return {std::max(column, first.column), std::max(row, first.row)};
}

// Page Down goes one row short of a window, so the last row shown stays in sight; Page Up
// goes one row further, as the device always did. Alt pages by columns instead.
std::optional<CellPosition> pageTarget(const model::Sheet& sheet, CellPosition from, bool down,
                                       KeyModifiers modifiers, const Viewport& viewport,
                                       CellPosition first) {
    if (modifiers.alt) {
        // Alt pages across by one column fewer than the window shows, and by at least one column.
        const int count = std::max(viewport.columns - 1, 1);
        from = leavingEdge(sheet, from, down ? 1 : -1, 0);
        return stepBy(sheet, from, true, down ? count : -count, first);
    }
    // Ctrl+Page Down gives no move here, while Ctrl+Page Up pages up like Page Up.
    if (down && modifiers.ctrl)
        return std::nullopt;
    // With 20 rows in the window, Page Down steps 19 rows and Page Up steps 21.
    const int count = down ? std::max(viewport.rows - 1, 1) : viewport.rows + 1;
    from = leavingEdge(sheet, from, 0, down ? 1 : -1);
    return stepBy(sheet, from, false, down ? count : -count, first);
}

} // namespace

std::optional<CellPosition> keyTarget(const model::Sheet& sheet, CellPosition from,
                                      NavigationKey key, KeyModifiers modifiers,
                                      const Viewport& viewport) {
    const CellPosition first = firstReachable(sheet.view());
    std::optional<CellPosition> target;
    switch (key) {
    case NavigationKey::Left:
    case NavigationKey::Right:
    case NavigationKey::Up:
    case NavigationKey::Down:
        target = arrowTarget(sheet, from, key, modifiers.ctrl, first);
        break;
    case NavigationKey::Home:
        target = CellPosition{first.column, modifiers.ctrl ? first.row : from.row};
        break;
    case NavigationKey::End:
        target = endTarget(sheet, from, modifiers.ctrl, first);
        break;
    case NavigationKey::PageUp:
    case NavigationKey::PageDown:
        target =
            pageTarget(sheet, from, key == NavigationKey::PageDown, modifiers, viewport, first);
        break;
    }
    // A target equal to the start means nothing moved, so pressKey leaves the view alone and
    // returns false.
    if (target == from)
        return std::nullopt;
    return target;
}

namespace {

model::RangeRef spanned(CellPosition a, CellPosition b) {
    return {static_cast<std::uint16_t>(std::min(a.row, b.row)),
            static_cast<std::int16_t>(std::min(a.column, b.column)),
            static_cast<std::uint16_t>(std::max(a.row, b.row)),
            static_cast<std::int16_t>(std::max(a.column, b.column))};
}

// The corner of the selection that Shift moves: the one across from the active cell.
CellPosition farCorner(const model::SheetView& view) {
    const model::RangeRef& s = view.selection;
    // With selection B2:D5 and the active cell at B2, the far corner is D5. Shift+Right then moves
    // that corner to E5, and the selection becomes B2:E5.
    return {view.activeColumn == s.firstColumn ? int{s.lastColumn} : int{s.firstColumn},
            view.activeRow == s.firstRow ? int{s.lastRow} : int{s.firstRow}};
}

} // namespace

bool pressKey(model::Sheet& sheet, NavigationKey key, KeyModifiers modifiers,
              const Viewport& viewport) {
    model::SheetView& view = sheet.view();
    const CellPosition active{view.activeColumn, view.activeRow};
    const CellPosition from = modifiers.shift ? farCorner(view) : active;
    const std::optional<CellPosition> target = keyTarget(sheet, from, key, modifiers, viewport);
    if (!target)
        return false;
    // Shift keeps the active cell and spans the selection from it to the target. Without Shift the
    // active cell moves and the selection shrinks to it, grown to its merged area if it has one.
    if (modifiers.shift) {
        view.selection = sheet.expandToMerged(spanned(active, *target));
    } else {
        view.activeColumn = static_cast<std::int16_t>(target->column);
        view.activeRow = static_cast<std::uint16_t>(target->row);
        view.selection = sheet.expandToMerged(spanned(*target, *target));
    }
    return true;
}

// ---- Enter ----------------------------------------------------------------------------------

MoveAfterEnter& moveAfterEnter() {
    // One setting for the whole program, returned by reference so callers can change it; it starts
    // at Down.
    static MoveAfterEnter setting = MoveAfterEnter::Down;
    return setting;
}

bool moveAfterEnterStep(model::Sheet& sheet) {
    switch (moveAfterEnter()) {
    case MoveAfterEnter::Right:
        return pressKey(sheet, NavigationKey::Right, {}, Viewport{});
    case MoveAfterEnter::Down:
        return pressKey(sheet, NavigationKey::Down, {}, Viewport{});
    case MoveAfterEnter::None:
        break;
    }
    return false;
}

// ---- Tab in form mode ------------------------------------------------------------------------
namespace {

bool lockedCell(const model::Sheet& sheet, int column, int row) {
    return model::isLocked(sheet.workbook().style(sheet.displayStyle(column, row)));
}

// Whether the walk stops at the cell: unlocked, outside the active cell's merged area, and in
// the first row of its own merged area.
bool tabStop(const model::Sheet& sheet, int column, int row,
             const std::optional<model::RangeRef>& activeArea) {
    if (lockedCell(sheet, column, row))
        return false;
    const auto inside = [&](const model::RangeRef& area) {
        return row >= area.firstRow && row <= area.lastRow && column >= area.firstColumn &&
               column <= area.lastColumn;
    };
    // The active cell's own merged area is never a stop, so Tab always leaves it.
    if (activeArea && inside(*activeArea))
        return false;
    model::RangeRef area;
    // Within any other merged area, only cells on its first row stop; an unlocked cell outside
    // merged areas always stops.
    return sheet.mergedRangeAt(column, row, &area) < 0 || row == area.firstRow;
}

// The first stop after (column, row) in row order; none at the end of the sheet.
std::optional<CellPosition> nextStop(const model::Sheet& sheet, int column, int row,
                                     const std::optional<model::RangeRef>& activeArea) {
    // Only the cells nextUsed reports are tried. After the starting row, column is reset to -1 so
    // that each later row is searched from its start.
    for (int r = row; r < model::kRowCount; r = sheet.nextRow(r), column = -1) {
        for (int c = sheet.nextUsed(r, column); c < model::kColumnCount; c = sheet.nextUsed(r, c)) {
            if (tabStop(sheet, c, r, activeArea))
                return CellPosition{c, r};
        }
    }
    return std::nullopt;
}

// The first stop before (column, row) in reverse row order.
std::optional<CellPosition> previousStop(const model::Sheet& sheet, int column, int row,
                                         const std::optional<model::RangeRef>& activeArea) {
    for (int r = row; r >= 0; r = sheet.previousRow(r), column = model::kColumnCount) {
        for (int c = sheet.previousUsed(r, column); c >= 0; c = sheet.previousUsed(r, c)) {
            if (tabStop(sheet, c, r, activeArea))
                return CellPosition{c, r};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<CellPosition> formTabTarget(const model::Sheet& sheet, bool backwards) {
    const model::SheetView& view = sheet.view();
    std::optional<model::RangeRef> activeArea;
    if (model::RangeRef area; sheet.mergedRangeAt(view.activeColumn, view.activeRow, &area) >= 0)
        activeArea = area;
    if (backwards)
        return previousStop(sheet, view.activeColumn, view.activeRow, activeArea);
    if (auto found = nextStop(sheet, view.activeColumn, view.activeRow, activeArea))
        return found;
    // Going forwards, the search wraps to the start of the sheet when no stop follows the active
    // cell; going backwards it does not wrap.
    return nextStop(sheet, -1, 0, activeArea);
}

// ---- the in-place edit -------------------------------------------------------------------------

bool mayStartEdit(const model::Sheet& sheet, int column, int row, EditStart how) {
    // Locked cells never open for editing.
    if (lockedCell(sheet, column, row))
        return false;
    const model::CellValue value = sheet.readCell(column, row).value;
    // Any start other than F2 is allowed, and so is F2 on a value that is not text. F2 on text is
    // refused when the pooled string contains kCellTaskMarker.
    if (how != EditStart::F2 || value.kind != model::ValueKind::Text)
        return true;
    return model::stringPool().text(value.asInteger()).find(model::kCellTaskMarker) ==
           std::u16string_view::npos;
}

std::u16string editStartText(const model::Sheet& sheet, int column, int row) {
    // A cell whose style hides formulas opens with an empty line, whatever the cell holds.
    if (model::isFormulaHidden(sheet.workbook().style(sheet.displayStyle(column, row))))
        return {};
    if (const model::Formula* formula = sheet.formulaAt(column, row)) {
        // A formula is printed back from its code at its origin; when printing gives nothing, the
        // line starts empty.
        return formula::printFormula(model::formulaPool().code(formula->code), formula->origin(),
                                     sheet.workbook())
            .value_or(std::u16string{});
    }
    std::u16string text;
    sheet.textAt(column, row, text);
    return text;
}

EditLine autoSumLine(const std::optional<EditLine>& open) {
    constexpr std::u16string_view kSum = u"SUM()";
    // Without an open edit, the line becomes =SUM() with the caret at 5, between the brackets.
    if (!open)
        return EditLine{u"=" + std::u16string{kSum}, static_cast<int>(kSum.size())};
    EditLine line = *open;
    // The caret is clamped into the text, SUM() is inserted at it, and the caret ends before the
    // closing bracket. For example, =1+ with the caret at 3 becomes =1+SUM() with the caret at 7.
    const auto caret = static_cast<std::size_t>(std::clamp<int>(line.caret, 0, line.text.size()));
    line.text.insert(caret, kSum);
    line.caret = static_cast<int>(caret + kSum.size()) - 1;
    return line;
}

bool pointingAllowed(const EditLine& line) {
    if (line.text.empty() || line.text.front() != u'=' || line.caret < 1 ||
        line.caret > static_cast<int>(line.text.size()))
        return false;
    const char16_t before = line.text[static_cast<std::size_t>(line.caret - 1)];
    // Pointing is allowed right after an operator, an opening bracket, the = itself or the
    // locale's list separator. So =A1+ with the caret at 4 allows it, while =A1 with the caret at
    // 3 does not.
    return std::u16string_view{u"&(*+-/<=>"}.find(before) != std::u16string_view::npos ||
           before == display::localeSettings().listSeparator;
}

std::u16string pointedReference(const model::RangeRef& range) {
    const auto cellName = [](int column, int row) {
        std::u16string name = formula::columnLetters(column);
        // Rows are stored from 0, so row index 2 is written as 3, and the reference carries no $
        // signs.
        for (const char digit : std::to_string(row + 1))
            name += static_cast<char16_t>(digit);
        return name;
    };
    std::u16string text = cellName(range.firstColumn, range.firstRow);
    // A single cell gives just its name, such as B3, while any larger range gives both corners,
    // such as A1:C4.
    if (range.firstColumn != range.lastColumn || range.firstRow != range.lastRow)
        text += u":" + cellName(range.lastColumn, range.lastRow);
    return text;
}

} // namespace vexa::editing
