/*
 * Builds the Quick Entry list for a column by walking its cells from the top row to the sheet's
 * last used row and turning each value into its display text. Entries are kept sorted in cell
 * order by inserting each one at its lower_bound position. A text is skipped when it is empty or
 * starts with "=", when an equal cell is already listed, or when the same text is already present.
 */
#include "quick_entry.h"

#include "display/display.h"
#include "sort.h"
#include "value_order.h"

#include <algorithm>

namespace vexa::editing {
namespace {

struct Entry {
    model::CellValue value;
    std::u16string text;
};

// A formula's plain text is its formula, which would store a copy of the formula rather than
// its value; an empty text would store nothing.
bool offered(const std::u16string& text) {
    return !text.empty() && text.front() != u'=';
}

} // namespace

std::vector<std::u16string> quickEntryTexts(const model::Sheet& sheet, int column) {
    const bool caseSensitive = sortSettings().caseSensitive;
    const auto before = [caseSensitive](const Entry& a, const Entry& b) {
        return compareForOrder(&a.value, &b.value, true, caseSensitive) < 0;
    };
    std::vector<Entry> entries;
    const int lastRow = sheet.lastRow(model::kAnyColumn);
    // The cap counts kept entries, not rows read, so reading ends at the kMostQuickEntries-th
    // distinct text.
    for (int row = 0; row <= lastRow && entries.size() < kMostQuickEntries; ++row) {
        const model::Cell* cell = sheet.cellAt(column, row);
        if (!cell)
            continue;
        Entry entry{cell->value, display::valueToText(cell->value)};
        if (!offered(entry.text))
            continue;
        const auto at = std::lower_bound(entries.begin(), entries.end(), entry, before);
        // lower_bound gives the first entry not before the new one; if the new one is not before
        // it either, the two compare equal.
        const bool equalCell = at != entries.end() && !before(entry, *at);
        // This catches cells that compare as different but show the same text, so no text appears
        // twice.
        const bool sameText = std::any_of(entries.begin(), entries.end(),
                                          [&](const Entry& e) { return e.text == entry.text; });
        if (!equalCell && !sameText)
            entries.insert(at, std::move(entry));
    }
    std::vector<std::u16string> texts;
    texts.reserve(entries.size());
    for (Entry& entry : entries)
        texts.push_back(std::move(entry.text));
    return texts;
}

} // namespace vexa::editing
