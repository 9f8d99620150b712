/*
 * Keeps a filter's per-column criteria aligned with its range as the filter starts or stops and as
 * rows or columns are inserted or deleted. shift moves the range through shiftRange. For columns
 * it rebuilds the criteria so that each surviving criterion lands at its column's new offset.
 */
#include "auto_filter.h"

namespace vexa::model {
namespace {

// Where a column of the sheet goes when columns [at, at + count) are inserted or deleted;
// -1 when it is deleted or pushed past the grid.
int shiftedColumn(int column, int at, int count) {
    if (count > 0) {
        // Insertion: inserting 2 columns at 5 sends column 7 to 9, and a column pushed past
        // kLastColumn gets -1.
        const int moved = column >= at ? column + count : column;
        return moved <= kLastColumn ? moved : -1;
    }
    const int end = at - count; // one past the deleted band
    if (column < at)
        return column;
    // Deletion with count negative: deleting 3 at 4 drops columns 4 to 6 and sends column 9 to 6.
    return column >= end ? column + count : -1;
}

} // namespace

FilterCriteria* AutoFilter::criteriaOf(int column) {
    const int index = column - range.firstColumn;
    if (!active || index < 0 || index >= static_cast<int>(criteria.size()))
        return nullptr;
    return &criteria[static_cast<std::size_t>(index)];
}

const FilterCriteria* AutoFilter::criteriaOf(int column) const {
    return const_cast<AutoFilter*>(this)->criteriaOf(column);
}

void AutoFilter::start(const RangeRef& filterRange) {
    range = filterRange;
    criteria.assign(static_cast<std::size_t>(columnCount()), FilterCriteria{});
    active = true;
}

void AutoFilter::stop() {
    active = false;
    criteria.clear();
}

void AutoFilter::shift(bool rows, int at, int count) {
    if (!active)
        return;
    // The range's first row is its header; with the header gone there is nothing to filter under,
    // so the filter ends.
    const bool headerDeleted =
        rows && count < 0 && range.firstRow >= at && range.firstRow < at - count;
    RangeRef moved = range;
    if (headerDeleted || !shiftRange(moved, rows, at, count)) {
        stop();
        return;
    }
    if (rows) {
        range = moved;
        return;
    }
    // Slots that no old column reaches, such as columns inserted inside the range, keep the
    // default criterion, which filters nothing.
    std::vector<FilterCriteria> kept(
        static_cast<std::size_t>(moved.lastColumn - moved.firstColumn + 1));
    for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
        const int to = shiftedColumn(column, at, count);
        if (to >= moved.firstColumn && to <= moved.lastColumn)
            kept[static_cast<std::size_t>(to - moved.firstColumn)] =
                std::move(criteria[static_cast<std::size_t>(column - range.firstColumn)]);
    }
    range = moved;
    criteria = std::move(kept);
}

} // namespace vexa::model
