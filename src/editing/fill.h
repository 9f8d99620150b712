#pragma once
// Filling the selection from its first row or column: Fill Right and Fill Down copy (and
// continue the custom lists), Series continues a numeric or date progression, AutoFill picks
// one of them from the cells it starts from. Each is one undo step whose undo program is the
// selection's snapshot; a selection that meets a merged range is refused (code 53).

#include "editing.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::editing {

// ---- custom lists --------------------------------------------------------------------------

// The lists whose items a text fill continues: the built-in ones (month names, short month
// names, Roman numerals I to XII, day names, short day names) followed by the user's. Each
// list is its items, each followed by a comma.
const std::vector<std::u16string>& customLists();
int builtInListCount();
// A user list longer than this is cut before the item that would reach it.
inline constexpr std::size_t kMaxCustomListLength = 3000;
// Appends the texts of the range's text cells, column by column, as one list. False when the
// range holds no text (nothing is added).
bool importCustomList(const model::Sheet& sheet, const model::RangeRef& range);
// Removes a user list; the built-in ones stay. False for any other index.
bool deleteCustomList(int index);
// Back to the built-in lists alone, as at start-up.
void resetCustomLists();

struct ListItem {
    int list = 0;
    int item = 0;
};
// The first list item equal to the text, ignoring case.
std::optional<ListItem> findListItem(std::u16string_view text);
// The items of a list, in order.
std::vector<std::u16string_view> listItems(int list);

// ---- series settings -------------------------------------------------------------------------

enum class SeriesDirection : int { Right = 0, Down = 1 };
enum class SeriesType : int { Linear = 0, Growth = 1, Date = 2, AutoFill = 3 };
enum class DateUnit : int { Day = 0, Weekday = 1, Month = 2, Year = 3 };

struct SeriesSettings {
    SeriesDirection direction = SeriesDirection::Down;
    SeriesType type = SeriesType::Linear;
    DateUnit unit = DateUnit::Day;
    double step = 1;
    double stop = 0;
    bool hasStop = false;
};

// The application's settings, as the Series dialog last left them.
SeriesSettings& seriesSettings();

// ---- commands --------------------------------------------------------------------------------

// "Fill Down" copies the first row of the selection downward, "Fill Right" the first column
// rightward; a text that is a list item continues its list. Validation follows the copy.
bool fillCommand(model::Workbook& book, SeriesDirection direction);
// "Fill Series" on the selection with the settings; the type AutoFill runs autoFill over the
// whole selection instead.
bool seriesCommand(model::Workbook& book, const SeriesSettings& settings);
// The fill handle: the source block grows to the destination, which holds it, starts at its
// first cell and extends it either down or right. A block of two rows and two columns or more
// is copied; a date or time continues by days (by hours for a time of day), a number by the
// difference of the block's first two values; anything else copies, continuing lists. False,
// changing nothing, for a destination that does not extend the source.
bool autoFill(model::Workbook& book, const model::RangeRef& source,
              const model::RangeRef& destination);

// ---- the Series dialog -------------------------------------------------------------------------

struct SeriesFields {
    SeriesDirection direction = SeriesDirection::Down;
    SeriesType type = SeriesType::Linear;
    DateUnit unit = DateUnit::Day;
    std::u16string step;
    std::u16string stop;
    bool unitEnabled = false;   // only for dates
    bool valuesEnabled = false; // step and stop, not for AutoFill
};

// The fields the dialog opens with for the active sheet's selection. The settings forget
// their stop value where the type changes to or from dates.
SeriesFields seriesFields(const model::Workbook& book, SeriesSettings& settings);
// OK: the step is kept only when it reads as a number; the stop value reads as a number (for
// dates as a date of whole days), and anything else means no stop value.
void acceptSeriesFields(const SeriesFields& fields, SeriesSettings& settings);

void installFillOperations();

} // namespace vexa::editing
