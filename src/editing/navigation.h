#pragma once
// What the grid does with the view of a sheet that needs no window: Freeze Titles and the
// moves of the navigation keys, given how many rows and columns the window shows. The shell
// turns key presses into these calls and repaints; the engine and its tests call them alike.

#include "formula/function_picker.h"
#include "formula/reference.h"
#include "model/model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The application's move after Enter (the Options dialog edits it): Down from the start.
enum class MoveAfterEnter : std::uint8_t { None, Right, Down };
MoveAfterEnter& moveAfterEnter();
// Moves the active cell one cell by the setting; false when the setting is None or the move
// does nothing.
bool moveAfterEnterStep(model::Sheet& sheet);

// Tab in form mode: the next unlocked used cell row by row after the active cell, or with
// backwards the previous one before it. Cells of the merged area holding the active cell are
// skipped, and a merged cell is taken only in its area's first row. Forwards the walk starts
// once more from A1 at the end of the sheet; none when no cell qualifies.
std::optional<formula::CellPosition> formTabTarget(const model::Sheet& sheet, bool backwards);

// ---- the in-place edit -------------------------------------------------------------------------

// How an edit of a cell starts: a tap, F2, or a printable character typed over the contents.
enum class EditStart : std::uint8_t { Tap, F2, Typing };

// Whether the cell may be edited so: never a locked cell (form mode), and F2 not on a cell
// that holds a cell task.
bool mayStartEdit(const model::Sheet& sheet, int column, int row, EditStart how);
// The text an edit of the cell starts with: a formula's text, else what the cell shows; empty
// for a cell whose style hides its formula.
std::u16string editStartText(const model::Sheet& sheet, int column, int row);

enum class CommitOutcome : std::uint8_t {
    Unchanged, // the text is the one the edit started with: nothing stored, nothing recorded
    Stored,    // typed into the cell as one undo step; the "New value in" event is due
    Refused,   // not stored (a validation rule refused, or the text did not compile): the
               // edit stays open
};
// Commits an in-place edit of a cell as typing does (one undo step "Typing in B2"). Tapping through
// a cell changes nothing unless its text was changed, or a validation rule covers the cell (its
// rule sees every commit).
CommitOutcome commitCellEdit(model::Workbook& book, int sheet, int column, int row,
                             std::u16string_view startText, std::u16string_view text);

// An edit line's text and its caret: the function picker inserts into the same form.
using EditLine = formula::EditState;

// AutoSum: a new edit "=SUM()", or "SUM()" inserted at the caret of the open one; the caret
// between the parentheses.
EditLine autoSumLine(const std::optional<EditLine>& open);

// Whether a tap on the grid points at a cell for the formula instead of committing it: the
// text is a formula and the character before the caret is an operator, an opening parenthesis
// or the list separator.
bool pointingAllowed(const EditLine& line);
// The relative A1 text of a pointed cell or range ("B3", "B3:C5").
std::u16string pointedReference(const model::RangeRef& range);

} // namespace vexa::editing
