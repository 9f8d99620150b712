#pragma once
// Sorting the rows of a range by up to three key columns, or its columns by up to three key
// rows. The settings are the application's, kept between uses; the Sort command records one
// undo step "Sort" that replays operation 222 on the selection.

#include "editing.h"

#include <array>
#include <string>
#include <vector>

namespace vexa::editing {

inline constexpr int kSortKeyCount = 3;
// A key offset that names no key.
inline constexpr int kNoSortKey = -1;
// The by-rows key lists stop here, however many rows the selection has.
inline constexpr int kMaxRowKeyEntries = 501;

struct SortSettings {
    bool byColumns = true; // keys are columns and whole rows move; off: keys are rows
    bool header = false;   // the first row (by columns) or first column stays in place
    bool caseSensitive = false;
    // Offsets of the key columns (rows) from the range's first column (row).
    std::array<int, kSortKeyCount> keys{kNoSortKey, kNoSortKey, kNoSortKey};
    std::array<bool, kSortKeyCount> ascending{true, true, true};
};

// The application's settings, as the dialog last left them.
SortSettings& sortSettings();

// Reorders the range of the sheet without recording anything. Duplicate keys, a first key
// that is not set and keys outside the range sort nothing. Moved formulas keep their relative
// references' offsets; the recalculation order is marked stale when any formula moved. False
// when memory ran out (code 15 pending, nothing moved).
bool sortRange(model::Sheet& sheet, const model::RangeRef& range, const SortSettings& settings);

// The command's first steps, before its dialog: a single selected cell inside a block of data
// selects the block; a selection that meets a merged range is refused (code 52).
bool prepareSortSelection(model::Workbook& book);
// "Sort": prepares the selection, then records and runs the step with the settings. False,
// recording nothing, when the selection was refused or memory ran out.
bool sortCommand(model::Workbook& book, const SortSettings& settings);

// ---- the dialog ----------------------------------------------------------------------------

// The entries of a key list for the range: by columns one per column (its header text when
// there is a header row and the text is not empty, else "Column X"), by rows one per row
// ("Row n", at most kMaxRowKeyEntries); the lists of keys 2 and 3 start with "(none)".
std::vector<std::u16string> sortKeyEntries(const model::Sheet& sheet, const model::RangeRef& range,
                                           bool byColumns, bool header, bool withNone);

// What the dialog shows and the user chose: the positions in the key lists and the orders.
struct SortDialogFields {
    std::array<int, kSortKeyCount> positions{0, 0, 0};
    std::array<bool, kSortKeyCount> ascending{true, true, true};
    bool header = false;
    bool caseSensitive = false;
    bool sortRows = false;
};
// The dialog opens with the settings' switches and orders, each key list on its first entry.
SortDialogFields sortDialogFields(const SortSettings& settings);
// OK: key 1 is its list position, keys 2 and 3 one less (their lists start with "(none)").
void acceptSortDialog(const SortDialogFields& fields, SortSettings& settings);

void installSortOperations();

} // namespace vexa::editing
