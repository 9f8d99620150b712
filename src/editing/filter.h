#pragma once
// The auto filter as the editing commands run it: starting and stopping a sheet's filter,
// hiding the data rows that fail the criteria, the Filter command, the OK logic of the
// "Filter - Show Rows" dialog and the geometry of the header buttons. The filter's state is
// the model's (model/auto_filter.h). Filtering changes only row hidden flags and is never an
// undo step.

#include "editing.h"

#include <optional>
#include <string>
#include <vector>

namespace vexa::editing {

// ---- the filter of a sheet ---------------------------------------------------------------------

// Starts the filter over the range with one initial criterion per column; nothing is hidden
// yet. False with code 15 pending when memory runs out (the filter stays off).
bool startFilter(model::Sheet& sheet, const model::RangeRef& range);
// Ends the filter and shows every data row again.
void stopFilter(model::Sheet& sheet);
// Shows every data row (rows hidden by hand too), filters each column of an active filter
// from the first to the last, then recalculates the workbook, since Subtotal skips the rows
// the filter hides.
void applyFilter(model::Sheet& sheet);
// Hides the data rows that fail the criterion of one sheet column of the range.
void filterColumn(model::Sheet& sheet, int column);

// ---- the Filter command ------------------------------------------------------------------------

// On the active sheet: stops an active filter; otherwise starts one over the selection when it
// is more than one cell, else over the data region around the active cell. False with code 39
// pending when there is no data region. Marks the workbook modified.
bool filterCommand(model::Workbook& book);

// ---- the dialog "Filter - Show Rows" ----------------------------------------------------------

// What the dialog's fields hold when OK is pressed.
struct FilterFields {
    model::FilterKind kind = model::FilterKind::All;
    std::u16string count = u"10"; // the Top number field as typed
    bool largest = true;
    int firstOperator = 0;  // position in the first list
    bool both = true;       // And (else Or)
    int secondOperator = 0; // position in the second list, 0 for none
    std::u16string firstText;
    std::u16string secondText;
};

// The fields the dialog opens with for a column's criterion: the count as a number, the lists at
// the criterion's operators (the first list's first entry for a code it does not offer, the
// second list's " " for one the second list does not offer).
FilterFields filterFieldsOf(const model::FilterCriteria& criteria);
// The criterion the fields give: a count that is no number is 10, below 1 is 1 and above 100
// is 100; texts keep at most 200 characters, an empty one is none.
model::FilterCriteria criteriaFromFields(const FilterFields& fields);
// OK: the column's criterion becomes what the fields give and the sheet is filtered again;
// the workbook is marked modified. False when the column has no criterion.
bool confirmFilterFields(model::Workbook& book, model::Sheet& sheet, int column,
                         const FilterFields& fields);
// The texts both text fields offer: the distinct values of the column's non-blank data rows in
// ascending order, each once, shown in General for a width of 100; collecting stops at 51.
std::vector<std::u16string> distinctFilterValues(const model::Sheet& sheet, int column);

// ---- the header buttons ------------------------------------------------------------------------

// Named apart from the grid layout's rectangle (which counts to its right and bottom edges), so
// that the grid can include both.
struct FilterButtonRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool contains(int x, int y) const {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
};

inline constexpr int kFilterButtonSize = 13;

// The button of a header cell: against the cell's top right corner, at most 13 pixels either
// way.
FilterButtonRect filterButton(const FilterButtonRect& cell);
// The column whose button a tap at (x, y) in the cell (column, row) hits: a header cell of an
// active filter, within its button; none otherwise.
std::optional<int> filterButtonHit(const model::Sheet& sheet, int column, int row,
                                   const FilterButtonRect& cell, int x, int y);
// Whether the button is drawn marked (blue): its column filters something.
bool filterButtonMarked(const model::Sheet& sheet, int column);

} // namespace vexa::editing
