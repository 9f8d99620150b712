/*
 * Names error codes for display and moves ranges when rows or columns are inserted or deleted:
 * shiftRange picks the row or column span of a range, shiftSpan moves it within the grid, and the
 * range is written back only when something of it is left.
 */
#include "value.h"

#include "text.h"

#include <algorithm>

namespace vexa::model {

std::u16string errorValueText(std::int32_t code) {
    switch (static_cast<ErrorValue>(code)) {
    case ErrorValue::Null:
        return u"!!Null";
    case ErrorValue::Div0:
        return u"!!Div0";
    case ErrorValue::Val:
        return u"!!Val";
    case ErrorValue::Ref:
        return u"!!Ref";
    case ErrorValue::Name:
        return u"!!Name";
    case ErrorValue::Num:
        return u"!!Num";
    case ErrorValue::NA:
        return u"!!NA";
    }
    // Any code outside the seven error values, such as 3, gives "Err3".
    return u"Err" + decimalText(code);
}

namespace {

// Moves one span [first, last]; false when it disappears.
bool shiftSpan(int& first, int& last, int at, int count, int limit) {
    // Only an end at or after the band moves; last is cut to the grid, and the span goes only when
    // its first end is pushed past it.
    if (count > 0) {
        if (first >= at)
            first += count;
        if (last >= at)
            last += count;
        last = std::min(last, limit);
        return first <= limit;
    }
    const int removed = -count;
    const int end = at + removed - 1;
    if (last < at)
        return true;
    if (first > end) {
        first -= removed;
        last -= removed;
        return true;
    }
    // Example: at 5, count -3 deletes 5 to 7; span 6 to 10 becomes 5 to 7, while span 5 to 7
    // becomes 5 to 4 and goes.
    const int newFirst = std::min(first, at);
    const int newLast = last > end ? last - removed : at - 1;
    first = newFirst;
    last = newLast;
    return newFirst <= newLast;
}

} // namespace

bool shiftRange(RangeRef& range, bool rows, int at, int count) {
    int first = rows ? range.firstRow : range.firstColumn;
    int last = rows ? range.lastRow : range.lastColumn;
    if (!shiftSpan(first, last, at, count, rows ? kLastRow : kLastColumn))
        return false;
    if (rows) {
        range.firstRow = static_cast<std::uint16_t>(first);
        range.lastRow = static_cast<std::uint16_t>(last);
    } else {
        range.firstColumn = static_cast<std::int16_t>(first);
        range.lastColumn = static_cast<std::int16_t>(last);
    }
    return true;
}

} // namespace vexa::model
