#pragma once
// The pieces the command families of `vexa edit` share: the editor a script runs against, what
// became of a line, and the readers and printers of the script's words. Each family of
// commands lives in its own file and names its entry points here; edit_command.cpp holds the
// table that reaches them.

#include "model/model.h"
#include "platform/platform.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexa::formula {
struct CellPosition;
}

namespace vexa::cli {

using Words = std::span<const std::string>;

// What became of one command line.
enum class Outcome {
    Done,   // errors it left are printed from the pending code
    Usage,  // the line is not a valid command: the script stops
    Failed, // the command could not be carried out, for a reason no error code names
};

class Editor {
public:
    Editor(model::Workbook& book, platform::HeadlessHost& host) : book_(book), host_(host) {}

    model::Workbook& book() { return book_; }
    platform::HeadlessHost& host() { return host_; }
    model::Sheet& sheet() { return *book_.activeSheet(); }
    // Why the last line was refused, or failed.
    std::string reason;

    Outcome refuse(std::string why) {
        reason = std::move(why);
        return Outcome::Usage;
    }
    Outcome fail(std::string why) {
        reason = std::move(why);
        return Outcome::Failed;
    }

private:
    model::Workbook& book_;
    platform::HeadlessHost& host_;
};

// ---- words -------------------------------------------------------------------------------------

std::string cellName(int column, int row);
// "A1", or "A1:C4" for more than one cell.
std::string rangeName(const model::RangeRef& range);
std::optional<formula::CellPosition> parseCell(std::string_view text);
// "A1" or "A1:C4", either corner first.
std::optional<model::RangeRef> parseRange(std::string_view text);
// A count of zero or more.
std::optional<int> parseCount(std::string_view text);
// on/yes/1 and off/no/0.
std::optional<bool> parseSwitch(std::string_view word);

// A value's word, or its number when a file held a value the words do not name.
template <std::size_t N> std::string wordOf(const std::string_view (&table)[N], int value) {
    return value >= 0 && value < static_cast<int>(N) ? std::string(table[value])
                                                     : std::to_string(value);
}

template <std::size_t N>
std::optional<int> wordIndex(const std::string_view (&table)[N], std::string_view word) {
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i] == word)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// ---- sorting and filling (edit_sort_fill.cpp) ------------------------------------------------

Outcome sortCells(Editor& editor, Words words);
Outcome fillCells(Editor& editor, Words words);
Outcome fillSeries(Editor& editor, Words words);
Outcome autoFillCells(Editor& editor, Words words);

// ---- find, replace and go to (edit_find.cpp) ---------------------------------------------------

Outcome findText(Editor& editor, Words words);
Outcome findNextText(Editor& editor, Words words);
Outcome replaceText(Editor& editor, Words words);
Outcome goToReference(Editor& editor, Words words);

// ---- the outline (edit_outline.cpp) -----------------------------------------------------------

// group|ungroup rows|cols, outline auto|clear, levels rows|cols N, and detail show|hide with a
// summary row's number or a summary column's letters.
Outcome groupLines(Editor& editor, Words words);
Outcome ungroupLines(Editor& editor, Words words);
Outcome autoOrClearOutline(Editor& editor, Words words);
Outcome outlineLevels(Editor& editor, Words words);
Outcome outlineDetail(Editor& editor, Words words);
// outline<TAB>rows|cols<TAB>N<TAB>LEVEL for each row, then each column, above level 0.
void printOutline(Editor& editor);

// ---- the auto filter (edit_filter.cpp) ---------------------------------------------------------

// filter on [RANGE] | filter off | filter COL all|blanks|nonblanks|top N [smallest]|custom ...
Outcome runFilter(Editor& editor, Words words);
// One line per column of the active sheet's filter whose criterion is not All.
void printFilter(Editor& editor);

// ---- the view and the menu commands (edit_view.cpp) --------------------------------------------

// freeze: Freeze Titles on or off at the active cell.
Outcome freezeTitles(Editor& editor, Words words);
// cmd NUMBER: runs a command as the menu would send it; one that needs a dialog or a window
// fails with "cmd NUMBER (NAME): needs the shell".
Outcome runMenuCommand(Editor& editor, Words words);
// enabled NUMBER: enabled<TAB>NUMBER<TAB>yes|no, as form mode shows the menu.
Outcome printEnabled(Editor& editor, Words words);

// ---- formats (edit_format.cpp) ------------------------------------------------------------------

// format WORD...: locked|unlocked, bold|plain, number=NAME|N, align=, fill=COLOUR, border=SIDES,
// all applied to the selection as one Format Cells step. As in the dialog, each word sets its
// whole group (bold sets the font style, so italic follows the active cell too); the groups
// no word names stay as each cell has them.
Outcome formatSelection(Editor& editor, Words words);
// width COLS CHARS: Column Width in characters of "0".
Outcome setWidth(Editor& editor, Words words);
// format<TAB>REF<TAB>locked|unlocked<TAB>number=...<TAB>bold=...<TAB>align=...<TAB>fill=...
// <TAB>border=... for each cell of the selection, row by row.
void printFormat(Editor& editor);

} // namespace vexa::cli
