#pragma once
// A sheet's auto filter: a range whose first row is a header and whose other rows are data
// rows, with one criterion per column. Data rows that fail the criterion of any column are
// hidden through the rows' hidden flags; the filter itself only remembers what to test.

#include "value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexa::model {

enum class FilterKind : std::int32_t { All = 0, Top = 1, Blanks = 2, NonBlanks = 3, Custom = 4 };

// Operators of a custom condition, in the order of the dialog's lists; 0 as the second
// operator means there is no second condition. Files may carry any number.
enum class FilterOperator : std::int32_t {
    None = 0,
    Equal = 1,
    NotEqual = 2,
    Greater = 3,
    GreaterOrEqual = 4,
    Less = 5,
    LessOrEqual = 6,
    BeginsWith = 7,
    NotBeginsWith = 8,
    EndsWith = 9,
    NotEndsWith = 10,
    Contains = 11,
    NotContains = 12,
};

// One column's criterion. The six numbers are stored in files as they are, so a value this
// program does not know survives a round trip.
struct FilterCriteria {
    FilterKind kind = FilterKind::All;
    std::int32_t topCount = 10;
    std::int32_t largest = 1; // 1: the largest values; 0: the smallest
    FilterOperator firstOperator = FilterOperator::Equal;
    std::int32_t both = 1; // 1: both conditions must hold ("And"); 0: either ("Or")
    FilterOperator secondOperator = FilterOperator::None;
    std::optional<std::u16string> firstText;
    std::optional<std::u16string> secondText;
};

struct AutoFilter {
    bool active = false;
    RangeRef range{};
    // One per column of the range, indexed by column minus the range's first column.
    std::vector<FilterCriteria> criteria;

    // Whether an active filter spans the row (its header row included).
    bool spansRow(int row) const { return active && row >= range.firstRow && row <= range.lastRow; }
    int columnCount() const { return range.lastColumn - range.firstColumn + 1; }
    // The criterion of a sheet column; null outside the range or while the filter is off.
    FilterCriteria* criteriaOf(int column);
    const FilterCriteria* criteriaOf(int column) const;

    // On over the range with one initial criterion per column (which filters nothing).
    void start(const RangeRef& filterRange);
    // Off, without criteria; the rows keep their hidden flags.
    void stop();
    // Rows (rows = true) or columns [at, at + count) were inserted (count > 0) or deleted
    // (count < 0): the range moves, stretches or shrinks with the cells, and each criterion
    // stays with its column. Deleting the header row or every column ends the filter.
    void shift(bool rows, int at, int count);
};

} // namespace vexa::model
