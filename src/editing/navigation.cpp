#include "navigation.h"

#include "editing.h"

#include <algorithm>

namespace vexa::editing {

using formula::CellPosition;

// ---- frozen titles ---------------------------------------------------------------------------
namespace {

void freeze(model::SheetView& view) {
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
    if (!ctrl)
        return stepBy(sheet, from, columns, step, first);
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
        const int count = std::max(viewport.columns - 1, 1);
        from = leavingEdge(sheet, from, down ? 1 : -1, 0);
        return stepBy(sheet, from, true, down ? count : -count, first);
    }
    if (down && modifiers.ctrl)
        return std::nullopt;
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
    if (modifiers.shift) {
        view.selection = sheet.expandToMerged(spanned(active, *target));
    } else {
        view.activeColumn = static_cast<std::int16_t>(target->column);
        view.activeRow = static_cast<std::uint16_t>(target->row);
        view.selection = sheet.expandToMerged(spanned(*target, *target));
    }
    return true;
}

} // namespace vexa::editing
