#pragma once
// Where the grid puts what data validation shows beside the active cell: the drop-down button,
// the list that button opens, and the input tip with its drag. Pixels of the grid area as
// GridLayout gives them; the shell measures texts and paints, this file only places.

#include "grid_layout.h"

#include "model/model.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::editing {

struct PixelPoint {
    int x = 0;
    int y = 0;
};

// ---- the drop-down button and its list ---------------------------------------------------------

inline constexpr int kDropDownButtonWidth = 13;
inline constexpr int kDropDownListRows = 7;
// The button's downward triangle, from the button's top-left corner.
inline constexpr std::array<PixelPoint, 3> kDropDownArrow{{{3, 4}, {9, 4}, {6, 7}}};

struct DropDownPlace {
    PixelRect cell;   // the selection: the active cell, or the merged area holding it
    PixelRect button; // just right of it, as high as its first row
};

// Where the active cell's drop-down button goes; none when its rule offers no drop-down, when
// the selection is more than the cell (or the merged area holding it), or when the selection
// is not wholly laid out.
std::optional<DropDownPlace> dropDownPlace(const model::Workbook& book, const GridLayout& layout);

// How many items the list shows at once: all of them up to seven, and room for one at least.
int dropDownListRows(int itemCount);
// The list's rectangle: directly below the cell, two pixels wider than it, high enough for its
// rows of that height inside a frame of that width.
PixelRect dropDownListRect(const PixelRect& cell, int itemCount, int rowHeight, int frame);
// The item the list opens on: the first equal to the cell's text; -1 when none is.
int dropDownCurrentItem(const std::vector<std::u16string>& items, std::u16string_view cellText);

// ---- the input tip -----------------------------------------------------------------------------

inline constexpr int kInputTipOffset = 5;      // from the active cell's bottom-right corner
inline constexpr int kInputTipWrapWidth = 300; // a wider line wraps at this width
inline constexpr int kInputTipDragPixels = 3;  // a press that moves farther drags the tip

// The tip's text for the active cell: its rule's input title, an empty line and the message,
// or the message alone; none when the cell shows no input message.
std::optional<std::u16string> inputTipText(const model::Workbook& book);
// Where a tip of that size goes in a grid area of that size: where the user last dragged a tip
// on this sheet, else 5 pixels right of and below the active cell's bottom-right corner; kept
// inside the area either way. None when the active cell is not laid out and no tip was dragged.
std::optional<PixelRect> inputTipRect(const model::Workbook& book, const GridLayout& layout,
                                      int width, int height, int areaWidth, int areaHeight);
// Whether a press inside the tip has moved far enough to drag it: more than 3 pixels either way.
bool dragsTip(PixelPoint from, PixelPoint to);
// The tip moved by the offset; none when its left or top edge would go below 0.
std::optional<PixelRect> movedTip(const PixelRect& tip, int dx, int dy);
// Keeps the dragged tip's rectangle with the sheet, for every later tip there.
void keepTipPosition(model::Sheet& sheet, const PixelRect& tip);

} // namespace vexa::editing
