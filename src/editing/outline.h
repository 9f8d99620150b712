#pragma once
// The outline: rows and columns grouped into up to seven levels, so that the detail rows above
// a summary row (the detail columns left of a summary column) can be hidden under it. Each
// command is one undo step whose programs change levels only through operations 238 and 239,
// hidden states only through 211 and 242, and end by recomputing the sheet's outline depths
// (240 and 241), so that undo brings back exactly the levels and hidden states there were.

#include "editing.h"

#include "model/model.h"
#include "platform/platform.h"

#include <vector>

namespace vexa::editing {

inline constexpr int kMaxOutlineLevel = 7;

// Group raises the level of every row (columns set: column) of the active sheet's selection by
// one, Ungroup lowers it; a row already at 7 (at 0) is left as it is. Steps "Group", "Ungroup".
bool groupOutline(model::Workbook& book, bool columns);
bool ungroupOutline(model::Workbook& book, bool columns);

// Every row and column of a selection of more than one cell gets level 0, up to the last row
// and the last column record; with a single cell selected, every row record and column record
// of the sheet (while the sheet has such an outline). Step "Clear Outline".
bool clearOutline(model::Workbook& book);

// Derives the levels from the summary formulas of the selection, or of the data region around
// the active cell when one cell is selected: the rows a formula refers to (inside the range, in
// another row) lie one level below the formula's row, the rows their formulas refer to one
// level further, never beyond 7. A range one row high is outlined by columns instead. With an
// outline present the host is asked "Modify existing outline?" first; No changes nothing.
// Code 50 without a range of more than one cell (nothing recorded) and when no level was set
// (the step "Auto Outline" is recorded all the same).
bool autoOutline(model::Workbook& book, platform::Host& host);

// Every row (column) with a level above 0 is hidden when its level is `level` or more and
// shown otherwise. Step "Show Levels".
bool showOutlineLevels(model::Workbook& book, bool columns, int level);

// The detail of the summary row (column): the consecutive rows above it whose level is greater
// than its own are shown, or hidden. Steps "Show Detail", "Hide Detail".
bool showDetail(model::Workbook& book, bool columns, int summary);
bool hideDetail(model::Workbook& book, bool columns, int summary);

// ---- the outline bar ---------------------------------------------------------------------------

// The level buttons of the bar beside the row titles (above the column titles): 1 to the depth
// + 1, the last showing every line; none while the sheet has no such outline.
int outlineLevelButtons(const model::Sheet& sheet, bool columns);

// A detail button of the bar, at a summary row (column): it stands in the bar's slot of the
// summary's own level, and shows plus while the detail is hidden, minus while it is shown. The
// detail runs from firstDetail to the line before the summary.
struct DetailButton {
    int summary = 0;
    int level = 0;
    bool collapsed = false;
    int firstDetail = 0;
    friend bool operator==(const DetailButton&, const DetailButton&) = default;
};

// The detail buttons of the lines first..last: each line directly below (right of) a line of a
// greater level is a summary.
std::vector<DetailButton> detailButtons(const model::Sheet& sheet, bool columns, int first,
                                        int last);

// Installs the handlers of operations 238 to 241 (242 is 213's column hiding).
void installOutlineOperations();

} // namespace vexa::editing
