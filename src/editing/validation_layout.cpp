/*
 * Places data validation's drop-down button, its list and the input tip, in grid pixels, for the
 * active cell of the active sheet. dropDownPlace and inputTipRect both go through rangeRect, which
 * needs both corners of a range laid out. The button appears only when the selection is exactly
 * the active cell or its merged area. The tip's text comes from the rule at the active cell, and
 * its corner comes either from that cell or from the sheet view's inputTip, which keepTipPosition
 * fills after a drag that movedTip allowed.
 */
#include "validation_layout.h"

#include "validation.h"

#include <algorithm>
#include <cstdlib>

namespace vexa::editing {
namespace {

// The rectangle the cells of the range take; none unless its corners are both laid out.
std::optional<PixelRect> rangeRect(const GridLayout& layout, const model::RangeRef& range) {
    const std::optional<int> left = layout.columnX(range.firstColumn);
    const std::optional<int> top = layout.rowY(range.firstRow);
    const std::optional<int> lastLeft = layout.columnX(range.lastColumn);
    const std::optional<int> lastTop = layout.rowY(range.lastRow);
    if (!left || !top || !lastLeft || !lastTop)
        return std::nullopt;
    // Right and bottom add the last column's width and last row's height, so the rectangle ends
    // past the last cell rather than at its start.
    return PixelRect{*left, *top, *lastLeft + layout.columnWidth(range.lastColumn),
                     *lastTop + layout.rowHeight(range.lastRow)};
}

// The single cell, or the merged area, that the active cell stands for.
model::RangeRef activeArea(const model::Sheet& sheet) {
    const model::SheetView& view = sheet.view();
    const auto row = view.activeRow;
    const auto column = view.activeColumn;
    // A lone cell comes back unchanged; a cell inside a merge widens to the whole merged area.
    return sheet.expandToMerged(model::RangeRef{row, column, row, column});
}

} // namespace

// ---- the drop-down button and its list ---------------------------------------------------------

std::optional<DropDownPlace> dropDownPlace(const model::Workbook& book, const GridLayout& layout) {
    const model::Sheet& sheet = *book.activeSheet();
    const model::SheetView& view = sheet.view();
    if (!hasDropDown(book, view.activeRow, view.activeColumn) ||
        view.selection != activeArea(sheet))
        return std::nullopt;
    const std::optional<PixelRect> cell = rangeRect(layout, view.selection);
    if (!cell)
        return std::nullopt;
    // The button is as tall as the first row only, so on a merged area it sits beside the top row:
    // a cell with right 200, top 40 and row height 17 gives {200, 40, 213, 57}.
    const PixelRect button{cell->right, cell->top, cell->right + kDropDownButtonWidth,
                           cell->top + layout.rowHeight(view.selection.firstRow)};
    return DropDownPlace{*cell, button};
}

int dropDownListRows(int itemCount) {
    // No items still give one row; twelve items give seven.
    return std::clamp(itemCount, 1, kDropDownListRows);
}

PixelRect dropDownListRect(const PixelRect& cell, int itemCount, int rowHeight, int frame) {
    // Three items of row height 16 in a frame of 1 give 3 * 16 + 2 = 50 pixels.
    const int height = dropDownListRows(itemCount) * rowHeight + 2 * frame;
    return PixelRect{cell.left, cell.bottom, cell.right + 2, cell.bottom + height};
}

int dropDownCurrentItem(const std::vector<std::u16string>& items, std::u16string_view cellText) {
    const auto found = std::find(items.begin(), items.end(), cellText);
    // The match is exact text equality, so a difference in case or spacing gives -1.
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// ---- the input tip -----------------------------------------------------------------------------

std::optional<std::u16string> inputTipText(const model::Workbook& book) {
    const model::Sheet& sheet = *book.activeSheet();
    const model::SheetView& view = sheet.view();
    if (!hasInputMessage(book, view.activeRow, view.activeColumn))
        return std::nullopt;
    const model::ValidationList& list = sheet.validations();
    // hasInputMessage has already found a rule at the active cell; ruleAt takes the column before
    // the row.
    const model::ValidationRule& rule = *list[list.ruleAt(view.activeColumn, view.activeRow)].rule;
    if (!rule.inputTitle || rule.inputTitle->empty())
        return *rule.inputMessage;
    return *rule.inputTitle + u"\n\n" + *rule.inputMessage;
}

std::optional<PixelRect> inputTipRect(const model::Workbook& book, const GridLayout& layout,
                                      int width, int height, int areaWidth, int areaHeight) {
    const model::SheetView& view = book.activeSheet()->view();
    PixelPoint corner{view.inputTip.left, view.inputTip.top};
    // Without a kept position, the corner comes from the single active cell, not from a merged
    // area holding it.
    if (!view.inputTip.placed) {
        const model::RangeRef cell{view.activeRow, view.activeColumn, view.activeRow,
                                   view.activeColumn};
        const std::optional<PixelRect> active = rangeRect(layout, cell);
        if (!active)
            return std::nullopt;
        corner = PixelPoint{active->right + kInputTipOffset, active->bottom + kInputTipOffset};
    }
    // A grid made smaller since the tip was dragged keeps it in sight too.
    const int left = std::max(std::min(corner.x, areaWidth - width), 0);
    // min before max: with corner.x 500, areaWidth 600 and width 200, left is 400; a tip wider
    // than the area gets left 0.
    const int top = std::max(std::min(corner.y, areaHeight - height), 0);
    return PixelRect{left, top, left + width, top + height};
}

bool dragsTip(PixelPoint from, PixelPoint to) {
    // A move of exactly 3 pixels is still a press.
    return std::abs(to.x - from.x) > kInputTipDragPixels ||
           std::abs(to.y - from.y) > kInputTipDragPixels;
}

std::optional<PixelRect> movedTip(const PixelRect& tip, int dx, int dy) {
    // Only the left and top edges are checked; the right and bottom have no limit here.
    if (tip.left + dx < 0 || tip.top + dy < 0)
        return std::nullopt;
    return PixelRect{tip.left + dx, tip.top + dy, tip.right + dx, tip.bottom + dy};
}

void keepTipPosition(model::Sheet& sheet, const PixelRect& tip) {
    // Setting placed makes inputTipRect use this corner instead of the active cell's.
    sheet.view().inputTip = model::TipPosition{true, tip.left, tip.top, tip.right, tip.bottom};
}

} // namespace vexa::editing
