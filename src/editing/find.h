#pragma once
// Find, Replace and Go to: the commands that move the active cell to cells the user names or
// describes. Find and Replace walk the used cells of the active sheet, comparing each cell's
// text with the search text; Replace stores every new text through typed entry, so each
// replacement is an ordinary "Typing in" step with its validation check. The dialogs' fields
// live in the application's search settings, kept between uses.

#include "model/model.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::editing {

// ---- the search settings -------------------------------------------------------------------

// The longest find or replace text the dialogs take.
inline constexpr std::size_t kSearchTextLimit = 200;
// A replacement that would make a cell text longer than this is not made.
inline constexpr std::size_t kReplacedTextLimit = 2047;

enum class SearchOrder : std::uint8_t { Lines, Columns };
// Values compares the text a cell shows, Formulas the text of its contents.
enum class LookIn : std::uint8_t { Values, Formulas };
// How the Replace command goes on after a found cell.
enum class ReplaceMode : std::uint8_t { FindNext, ReplaceOne, ReplaceAll };

struct SearchSettings {
    std::u16string findText;
    std::u16string replaceText;
    SearchOrder order = SearchOrder::Lines;
    LookIn lookIn = LookIn::Values;
    bool entireCells = false;
    bool caseSensitive = false;
    bool wildcards = false;
    // Taken from the selection when a dialog opens.
    model::RangeRef area{0, 0, model::kLastRow, model::kLastColumn};
};

// The settings of the application, kept from one command to the next.
SearchSettings& searchSettings();

// ---- searching -------------------------------------------------------------------------------

// The text a cell is compared by: with Values what the grid shows (the cached result of a
// formula through the cell's number format, for a width of 1000), with Formulas the text of
// its contents (a formula with its leading "=").
std::u16string searchedText(const model::Sheet& sheet, int column, int row, LookIn lookIn);

// Whether a cell text matches the settings' find text.
bool cellTextMatches(std::u16string_view text, const SearchSettings& settings);

// Walks the used cells of the search area on the active sheet from the cell after the active
// cell (the active cell itself first on a command's first search, when it is not blank),
// wrapping once, and stops back at the active cell. A match becomes the active cell, alone
// selected. Without one, code 51 is pending, except while replacing after the first search.
bool findNext(model::Workbook& book, bool first, bool replacing);

// ---- the commands -----------------------------------------------------------------------------

// The selection when it holds more than one cell, else the whole sheet: what a dialog searches.
void takeSearchArea(const model::Workbook& book);

// "Find" in the Find dialog: the settings as the dialog left them, then the first search.
bool findCommand(model::Workbook& book);
// "Find next" in the window that follows a found cell.
bool findAgain(model::Workbook& book);

// The Replace dialog's OK (its mode FindNext or ReplaceAll): looks in the formulas without
// wildcards from now on, then searches; in ReplaceAll mode it replaces in every found cell.
// An empty find text is refused with code 51.
bool replaceCommand(model::Workbook& book, ReplaceMode mode);
// The buttons of the window that offers a found cell: "Replace" (ReplaceOne) replaces in the
// active cell and goes on to the next found cell; "Replace All" (ReplaceAll) replaces there and
// in every cell found after it; "Find Next" (FindNext) goes on without replacing. False when
// the command has ended (nothing more found, or back at its first found cell).
bool replaceStep(model::Workbook& book, ReplaceMode mode);

// The active cell's text (Formulas) with the find text replaced: the first occurrence, or with
// every set each one, the search going on after each inserted text. The whole text when
// entireCells is set. None when nothing would change or the text would grow too long.
std::optional<std::u16string> replacedText(std::u16string_view text, const SearchSettings& settings,
                                           bool every);

// Reads the text as a reference with the active cell as origin and selects it, activating its
// sheet; code 4 when the text names no reference of this workbook.
bool goTo(model::Workbook& book, std::u16string_view text);

} // namespace vexa::editing
