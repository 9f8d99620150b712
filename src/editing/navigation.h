#pragma once
// What the grid does with the view of a sheet that needs no window: Freeze Titles and the
// moves of the navigation keys, given how many rows and columns the window shows. The shell
// turns key presses into these calls and repaints; the engine and its tests call them alike.

#include "formula/reference.h"
#include "model/model.h"

#include <cstdint>
#include <optional>

namespace vexa::editing {

// ---- frozen titles ---------------------------------------------------------------------------

bool titlesFrozen(const model::SheetView& view);
// Freeze Titles on or off, toggled when no state is given. Freezing keeps the rows above and
// the columns left of the active cell that are shown; a dimension where the active cell is the
// first one shown stays unfrozen. Unfreezing scrolls back to the first frozen row and column.
// Either way the workbook becomes modified and the grid is redrawn. Answers whether titles
// were frozen before.
bool freezeTitles(model::Sheet& sheet, std::optional<bool> on = std::nullopt);

// ---- zoom ------------------------------------------------------------------------------------

// Every sheet of the workbook shows at the percent; the grid is redrawn.
void zoomEverySheet(model::Workbook& book, int percent);

// ---- keyboard moves ----------------------------------------------------------------------------

enum class NavigationKey : std::uint8_t { Left, Right, Up, Down, Home, End, PageUp, PageDown };

struct KeyModifiers {
    bool shift = false; // extends the selection instead of moving the active cell
    bool ctrl = false;
    bool alt = false; // turns Page Up and Page Down into moves by columns
};

// The rows and the columns that fit in the window from the top row and the left column
// shown, a partly shown one counted.
struct Viewport {
    int rows = 1;
    int columns = 1;
};

// The cell the key leads to from a cell; none when the key does nothing there. Hidden rows
// and columns are stepped over, a move out of a merged area starts from its far edge, and
// while titles are frozen no move goes above the first frozen row or left of the first frozen
// column.
std::optional<formula::CellPosition> keyTarget(const model::Sheet& sheet,
                                               formula::CellPosition from, NavigationKey key,
                                               KeyModifiers modifiers, const Viewport& viewport);

// Carries the key out on the sheet's view: the target becomes the active cell and the
// selection (widened over merged areas), or with Shift the selection stretches from the active
// cell to the target, moving the selection's far corner. False when the key does nothing.
bool pressKey(model::Sheet& sheet, NavigationKey key, KeyModifiers modifiers,
              const Viewport& viewport);

} // namespace vexa::editing
