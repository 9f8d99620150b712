/*
 * Turns the sheet's column widths and row heights into pixel positions and decides where a cell's
 * text is drawn. GridLayout keeps cumulative pixel edges for every column and row, so a run's
 * width is a difference of two edges and a hit test is a binary search. rebuild computes the
 * edges, patchRows recomputes the rows from a given row on, and setView only changes scrolling and
 * frozen panes. Screen positions start after the title area: the frozen band comes first, then the
 * scrolled band from the view's left column or top row. The free functions choose a text's
 * placement, how far overflowing text flows into empty neighbours, and the span of a centre-across
 * run.
 */
#include "grid_layout.h"

#include "display/display.h"

#include <algorithm>

namespace vexa::editing {
namespace {

constexpr int kGeneral = 0;
constexpr int kLeft = 1;
constexpr int kCentre = 2;
constexpr int kRight = 3;
constexpr int kFill = 4;
constexpr int kCentreAcross = 6;

// The index of the band's entry whose edge is the last one not beyond the position: with
// hidden (zero-width) entries this is the visible one the position lies on.
int entryAt(const std::vector<int>& edges, int first, int last, int position) {
    const auto begin = edges.begin() + first;
    const auto end = edges.begin() + last + 1;
    // upper_bound finds the first edge beyond the band's start plus position. For example, with
    // edges 0, 64, 64, 128 (column 1 hidden), first 0 and position 64, it lands on index 3, so
    // entry 2 is returned. The clamp keeps positions past the band on its last entry.
    const auto after =
        std::upper_bound(begin, end, edges[static_cast<std::size_t>(first)] + position);
    return std::clamp(static_cast<int>(after - edges.begin()) - 1, first, last);
}

bool emptyCell(const model::Sheet& sheet, int column, int row) {
    return sheet.kindAt(column, row) == model::ValueKind::Empty;
}

bool flowsAsText(const model::Sheet& sheet, int column, int row) {
    model::CellValue value;
    sheet.valueAt(column, row, value);
    if (value.kind != model::ValueKind::Text)
        return false;
    const model::StyleRecord& style = sheet.workbook().style(sheet.displayStyle(column, row));
    return !model::wraps(style);
}

} // namespace

// ---- pixel sizes -----------------------------------------------------------------------------

int columnPixels(const model::Sheet& sheet, int column, double digitPixels) {
    // The width is scaled by the zoom percent with integer division. For example, 64 pixels at
    // zoom 75 gives 48.
    return model::columnWidthPixels(sheet.visibleColumnWidth(column), digitPixels) * sheet.zoom() /
           100;
}

int rowPixels(const model::Sheet& sheet, int row) {
    return model::rowHeightPixels(sheet.visibleRowHeight(row)) * sheet.zoom() / 100;
}

// ---- the layout ------------------------------------------------------------------------------

void GridLayout::rebuild(const model::Sheet& sheet, const GridMetrics& metrics) {
    metrics_ = metrics;
    // After this loop, columnEdges_[c] is the sum of the widths of all columns before c.
    for (int column = 0; column < model::kColumnCount; ++column)
        columnEdges_[column + 1] =
            columnEdges_[column] + columnPixels(sheet, column, metrics.digitPixels);
    patchRows(sheet, 0);
    setView(sheet.view());
}

void GridLayout::patchRows(const model::Sheet& sheet, int first) {
    // Rows before first keep their edges, so they must still match the sheet.
    for (int row = std::max(first, 0); row < model::kRowCount; ++row)
        rowEdges_[row + 1] = rowEdges_[row] + rowPixels(sheet, row);
}

void GridLayout::setView(const model::SheetView& view) {
    view_ = view;
}

int GridLayout::columnWidth(int column) const {
    return columnsWidth(column, column);
}

int GridLayout::rowHeight(int row) const {
    return rowsHeight(row, row);
}

int GridLayout::columnsWidth(int first, int last) const {
    first = std::clamp(first, 0, model::kColumnCount);
    // last+1 is clamped to at least first, so an empty range gives 0. For example, columnsWidth(5,
    // 4) is 0, which columnX relies on for the first column of a band.
    last = std::clamp(last + 1, first, model::kColumnCount);
    return columnEdges_[last] - columnEdges_[first];
}

int GridLayout::rowsHeight(int first, int last) const {
    first = std::clamp(first, 0, model::kRowCount);
    last = std::clamp(last + 1, first, model::kRowCount);
    return rowEdges_[last] - rowEdges_[first];
}

int GridLayout::frozenWidth() const {
    return view_.columnsFrozen ? columnsWidth(view_.firstFrozenColumn, view_.lastFrozenColumn) : 0;
}

int GridLayout::frozenHeight() const {
    return view_.rowsFrozen ? rowsHeight(view_.firstFrozenRow, view_.lastFrozenRow) : 0;
}

std::optional<int> GridLayout::columnX(int column) const {
    if (view_.columnsFrozen && column >= view_.firstFrozenColumn &&
        column <= view_.lastFrozenColumn)
        return metrics_.titleWidth + columnsWidth(view_.firstFrozenColumn, column - 1);
    // A column left of leftColumn that is not frozen is scrolled out of view.
    if (column < view_.leftColumn || column >= model::kColumnCount)
        return std::nullopt;
    // For example, with titleWidth 40, frozen columns 0..1 of 64 pixels each, leftColumn 5 and
    // column 5 of 70 pixels, columnX(6) is 40 + 128 + 70 = 238.
    return metrics_.titleWidth + frozenWidth() + columnsWidth(view_.leftColumn, column - 1);
}

std::optional<int> GridLayout::rowY(int row) const {
    if (view_.rowsFrozen && row >= view_.firstFrozenRow && row <= view_.lastFrozenRow)
        return metrics_.titleHeight + rowsHeight(view_.firstFrozenRow, row - 1);
    if (row < view_.topRow || row >= model::kRowCount)
        return std::nullopt;
    return metrics_.titleHeight + frozenHeight() + rowsHeight(view_.topRow, row - 1);
}

int GridLayout::columnAt(int x) const {
    x -= metrics_.titleWidth;
    // -1 means the point is on the row titles.
    if (x < 0)
        return -1;
    if (view_.columnsFrozen) {
        if (x < frozenWidth())
            return entryAt(columnEdges_, view_.firstFrozenColumn, view_.lastFrozenColumn, x);
        // Past the frozen band, x is shifted so that the scrolled band starts at its own first
        // column.
        x -= frozenWidth();
    }
    return entryAt(columnEdges_, view_.leftColumn, model::kLastColumn, x);
}

int GridLayout::rowAt(int y) const {
    y -= metrics_.titleHeight;
    if (y < 0)
        return -1;
    if (view_.rowsFrozen) {
        if (y < frozenHeight())
            return entryAt(rowEdges_, view_.firstFrozenRow, view_.lastFrozenRow, y);
        y -= frozenHeight();
    }
    return entryAt(rowEdges_, view_.topRow, model::kLastRow, y);
}

Viewport GridLayout::viewport(int width, int height) const {
    // The last row (column) that starts inside the area is partly shown at least.
    const int lastColumn = columnAt(std::max(width - 1, metrics_.titleWidth + frozenWidth()));
    const int lastRow = rowAt(std::max(height - 1, metrics_.titleHeight + frozenHeight()));
    return Viewport{std::max(lastRow - view_.topRow + 1, 1),
                    std::max(lastColumn - view_.leftColumn + 1, 1)};
}

// ---- the text of a cell ----------------------------------------------------------------------

int fontPoints(int twips, int zoom) {
    // Twips times zoom percent over 2000, rounded half up. For example, 200 twips gives 10 points
    // at zoom 100 and 8 at zoom 75 (7.5 rounded up).
    return (twips * zoom + 1000) / 2000;
}

PixelRect textRectangle(const PixelRect& cell, int zoom) {
    // Text is inset 3 pixels on both sides; the bottom loses a pixel only above 94% zoom.
    return PixelRect{cell.left + 3, cell.top, cell.right - 3, cell.bottom - (zoom > 94 ? 1 : 0)};
}

TextPlacement textPlacement(const model::Workbook& book, int style, model::ValueKind kind) {
    switch (model::horizontalAlignment(book.style(style))) {
    case kLeft:
        return TextPlacement::Left;
    case kCentre:
        return TextPlacement::Centre;
    case kRight:
        return TextPlacement::Right;
    case kFill:
        return TextPlacement::Fill;
    case kCentreAcross:
        return TextPlacement::CentreAcross;
    case kGeneral:
        break;
    default: // the justified alignments draw wrapped lines from the left
        return TextPlacement::Left;
    }
    // Under general alignment, a Text number format draws everything from the left.
    if (display::formatOfStyle(book, style).kind == model::FormatKind::Text)
        return TextPlacement::Left;
    switch (kind) {
    case model::ValueKind::Boolean:
    case model::ValueKind::Error:
        return TextPlacement::Centre;
    case model::ValueKind::Number:
    case model::ValueKind::Integer:
    case model::ValueKind::DateTime:
        return TextPlacement::Right;
    default:
        return TextPlacement::Left;
    }
}

ColumnSpan textFlow(const model::Sheet& sheet, const GridLayout& layout, int column, int row,
                    TextPlacement placement, int textWidth) {
    ColumnSpan span{column, column};
    if (!flowsAsText(sheet, column, row))
        return span;
    // The 6 is the two 3-pixel insets. For example, 100-pixel text in a 64-pixel column overhangs
    // by 42; centred text needs 21 on each side, and left-placed text needs all 42 to its right.
    const int overhang = textWidth - std::max(layout.columnWidth(column) - 6, 0);
    if (overhang <= 0)
        return span;
    const bool centred = placement == TextPlacement::Centre;
    const bool right = placement == TextPlacement::Left || centred;
    const bool left = placement == TextPlacement::Right || centred;
    const int needed = centred ? (overhang + 1) / 2 : overhang;
    // Neighbours are taken one at a time until enough width is gained, stopping at the first
    // non-empty cell or the sheet's edge, so the span can end up narrower than the text.
    for (int gained = 0; right && gained < needed && span.last < model::kLastColumn &&
                         emptyCell(sheet, span.last + 1, row);)
        gained += layout.columnWidth(++span.last);
    for (int gained = 0;
         left && gained < needed && span.first > 0 && emptyCell(sheet, span.first - 1, row);)
        gained += layout.columnWidth(--span.first);
    return span;
}

ColumnSpan centreAcrossSpan(const model::Sheet& sheet, int column, int row) {
    const model::Workbook& book = sheet.workbook();
    ColumnSpan span{column, column};
    // The span grows only rightward, over empty cells that are themselves centre-across.
    while (span.last < model::kLastColumn && emptyCell(sheet, span.last + 1, row) &&
           model::horizontalAlignment(book.style(sheet.displayStyle(span.last + 1, row))) ==
               kCentreAcross)
        ++span.last;
    return span;
}

} // namespace vexa::editing
