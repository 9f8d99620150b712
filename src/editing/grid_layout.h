#pragma once
// The geometry of the grid without a window: where every row and column of a sheet lies in
// pixels at the sheet's zoom, which row and column a position falls on, the font size and text
// rectangle of a cell, where its text is placed and how far a wide text flows into its empty
// neighbours. The shell paints and hit-tests through it; the tests check it headless.

#include "navigation.h"

#include "model/model.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vexa::editing {

// ---- pixel sizes -----------------------------------------------------------------------------

// What the window measures: the titles' pixels (0 when they are not shown) and the pixel width
// of the digit "0" in the default font, which column widths count in. Headless, the digit
// takes the 7 pixels of an 8-point sans-serif face at 96 dots per inch.
struct GridMetrics {
    int titleWidth = 0;
    int titleHeight = 0;
    double digitPixels = 7.0;
};

// A column's width and a row's height in pixels at the sheet's zoom; hidden ones are 0.
int columnPixels(const model::Sheet& sheet, int column, double digitPixels);
int rowPixels(const model::Sheet& sheet, int row);

// ---- the layout of the grid area -------------------------------------------------------------

// Left to right: the row-title column, the frozen columns, then the columns from the left column
// shown; top to bottom the same with the column-title row and the rows. The edges are prefix
// sums, so the row under a position is a binary search even 60,000 rows down.
class GridLayout {
public:
    // Reads every size at the sheet's zoom, and the sheet's view.
    void rebuild(const model::Sheet& sheet, const GridMetrics& metrics);
    // Row heights from `first` on changed: their sums are redone from there.
    void patchRows(const model::Sheet& sheet, int first);
    // The view moved (scrolled, frozen or unfrozen) while the sizes stayed.
    void setView(const model::SheetView& view);

    int titleWidth() const { return metrics_.titleWidth; }
    int titleHeight() const { return metrics_.titleHeight; }
    int columnWidth(int column) const;
    int rowHeight(int row) const;
    // The pixels the columns first..last (the rows first..last) take together.
    int columnsWidth(int first, int last) const;
    int rowsHeight(int first, int last) const;
    int frozenWidth() const;
    int frozenHeight() const;

    // Where a column's left edge (a row's top edge) lies; none when it is not laid out (left
    // of the scrolling area and outside the frozen band).
    std::optional<int> columnX(int column) const;
    std::optional<int> rowY(int row) const;
    // The column (row) under a position: -1 on the title; the frozen band first; a position
    // beyond the last laid-out column (row) gives the last one.
    int columnAt(int x) const;
    int rowAt(int y) const;

    // The rows and columns that fit in a grid area of that size from the top row and left
    // column shown, a partly shown one counted; at least one of each.
    Viewport viewport(int width, int height) const;

    int leftColumn() const { return view_.leftColumn; }
    int topRow() const { return view_.topRow; }
    bool columnsFrozen() const { return view_.columnsFrozen; }
    bool rowsFrozen() const { return view_.rowsFrozen; }
    int firstFrozenColumn() const { return view_.firstFrozenColumn; }
    int lastFrozenColumn() const { return view_.lastFrozenColumn; }
    int firstFrozenRow() const { return view_.firstFrozenRow; }
    int lastFrozenRow() const { return view_.lastFrozenRow; }

private:
    // The left edge of every column counted from column A, and one more; the same for rows.
    // Until the first rebuild every size is 0.
    std::vector<int> columnEdges_ = std::vector<int>(model::kColumnCount + 1);
    std::vector<int> rowEdges_ = std::vector<int>(model::kRowCount + 1);
    model::SheetView view_;
    GridMetrics metrics_;
};

// ---- the text of a cell ----------------------------------------------------------------------

// The font's size in points at the zoom, from its height in twips.
int fontPoints(int twips, int zoom);

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0; // exclusive
    int bottom = 0;
    int width() const { return right - left; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Where a cell's text is drawn: 3 pixels in at the left and the right, and 1 pixel off the
// bottom above zoom 94 (below that the pixel is needed for the text).
PixelRect textRectangle(const PixelRect& cell, int zoom);

enum class TextPlacement : std::uint8_t { Left, Centre, Right, Fill, CentreAcross };

// Where a cell of the style puts a value of that kind (a formula's result kind).
TextPlacement textPlacement(const model::Workbook& book, int style, model::ValueKind kind);

// The columns a cell's text covers on its row.
struct ColumnSpan {
    int first = 0;
    int last = 0;
    friend bool operator==(const ColumnSpan&, const ColumnSpan&) = default;
};

// How far a single-line text of that width in pixels flows from its cell into the empty
// neighbours: right when placed left, left when placed right, both ways when centred (each
// side until half the overhang fits), stopping at the first non-empty cell and at the sheet's
// edge. Only texts flow; a cell that does not flow covers itself.
ColumnSpan textFlow(const model::Sheet& sheet, const GridLayout& layout, int column, int row,
                    TextPlacement placement, int textWidth);
// Centre across selection: the cell and the following empty cells to its right that have the
// same alignment.
ColumnSpan centreAcrossSpan(const model::Sheet& sheet, int column, int row);

} // namespace vexa::editing
