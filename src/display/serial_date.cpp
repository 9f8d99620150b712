/*
 * Converts between calendar fields and serial dates, whose whole part counts days from 30 December
 * 1899 and whose fraction is the time of day. Both directions pass through a proleptic Gregorian
 * day count from dayNumber, shifted by kDayZeroOffset, and splitDayNumber inverts it. Before day 0
 * the time carries the day's negative sign, and both public conversions agree on that.
 */
#include "display.h"

#include <array>
#include <cmath>

namespace vexa::display {
namespace {

// Days before the first of each month in a common year.
constexpr std::array<int, 13> kMonthStart = {0,   31,  59,  90,  120, 151, 181,
                                             212, 243, 273, 304, 334, 365};
// Days from the proleptic day 0 of the day count below to 30 December 1899.
constexpr std::int64_t kDayZeroOffset = 693959;
constexpr double kMillisecondsPerDay = 86400000;
// Half a millisecond: serials are rounded to the nearest millisecond before they are split.
constexpr double kHalfMillisecond = 5.787037037037037e-09;
constexpr std::int64_t kLeapDayOfYear = 59; // 29 February, counted from 0

bool isLeapYear(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// month must be 1..12; February gains its leap day here because the table is for common years.
int monthLength(std::int64_t year, int month) {
    if (month == 2 && isLeapYear(year))
        return 29;
    return kMonthStart[month] - kMonthStart[month - 1];
}

// Rounds toward negative infinity where / truncates: floorDivide(-1, 12) is -1, not 0.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    const std::int64_t quotient = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

// The day number of a date in the proleptic count that puts 30 December 1899 at 693959.
std::int64_t dayNumber(std::int64_t year, int month, std::int64_t day) {
    // The year/4, year/100 and year/400 terms count leap days up to and including this year's, so
    // January and February of a leap year take one back off.
    std::int64_t days =
        year * 365 + year / 4 - year / 100 + year / 400 + kMonthStart[month - 1] + day;
    if (isLeapYear(year) && month <= 2)
        --days;
    return days;
}

bool fieldsInCalendar(const DateFields& f) {
    return f.year <= 9999 && f.month >= 1 && f.month <= 12 && f.day >= 1 &&
           f.day <= monthLength(f.year, f.month) && f.hour <= 23 && f.minute <= 59 &&
           f.second <= 59 && f.millisecond <= 999;
}

// Year, month and day of a day number; the year is estimated and then corrected.
void splitDayNumber(std::int64_t n, DateFields& f) {
    // For 693959, the estimate 1899.99 truncates to 1899, the loops leave it, and dayOfYear 363
    // falls in December as day 30.
    std::int64_t year = static_cast<std::int64_t>(static_cast<double>(n) / 365.2425);
    while (dayNumber(year, 1, 1) > n)
        --year;
    while (dayNumber(year + 1, 1, 1) <= n)
        ++year;
    std::int64_t dayOfYear = n - dayNumber(year, 1, 1);
    f.year = static_cast<std::uint16_t>(year);
    if (isLeapYear(year)) {
        // The leap day is handled apart so the common-year table serves the rest: day 60 of a leap
        // year becomes 59, which is 1 March.
        if (dayOfYear == kLeapDayOfYear) {
            f.month = 2;
            f.day = 29;
            return;
        }
        if (dayOfYear > kLeapDayOfYear)
            --dayOfYear;
    }
    int month = 1;
    while (kMonthStart[month] <= dayOfYear)
        ++month;
    f.month = static_cast<std::uint16_t>(month);
    f.day = static_cast<std::uint16_t>(dayOfYear - kMonthStart[month - 1] + 1);
}

} // namespace

std::optional<double> serialFromFields(const DateFields& fields, bool strict) {
    if (strict && !fieldsInCalendar(fields))
        return std::nullopt;
    // Non-strict calls may pass month 0 or 13: month 0 becomes December of the year before, and
    // month 13 becomes January of the next.
    const std::int64_t monthIndex = static_cast<std::int64_t>(fields.month) - 1;
    const std::int64_t year = fields.year + floorDivide(monthIndex, 12);
    const int month = static_cast<int>(monthIndex - floorDivide(monthIndex, 12) * 12) + 1;
    const std::int64_t days = dayNumber(year, month, fields.day) - kDayZeroOffset;
    double time = dayFraction(fields.hour, fields.minute, fields.second, fields.millisecond);
    // Day -1 at 06:00 is stored as -1.25, not -0.75, matching the trunc and fabs split in
    // fieldsFromSerial.
    if (days < 0)
        time = -time;
    return static_cast<double>(days) + time;
}

double dayFraction(double hour, double minute, double second, double millisecond) {
    return ((hour * 3600 + minute * 60 + second) * 1000 + millisecond) / kMillisecondsPerDay;
}

std::optional<DateFields> fieldsFromSerial(double serial) {
    // The negated test also rejects NaN.
    if (!(serial >= kFirstSerial && serial <= kLastSerial))
        return std::nullopt;
    // Moving half a millisecond away from zero keeps a value a hair below a whole second from
    // losing it to the truncations below.
    const double rounded = serial > 0 ? serial + kHalfMillisecond : serial - kHalfMillisecond;
    const std::int64_t n = static_cast<std::int64_t>(std::trunc(rounded)) + kDayZeroOffset;
    const double magnitude = std::fabs(rounded);
    const int secondsOfDay = static_cast<int>((magnitude - std::floor(magnitude)) * 86400);
    DateFields fields;
    // Serial 0 gives (693959 - 1) % 7 = 6.
    fields.weekday = static_cast<std::uint16_t>((n - 1) % 7);
    splitDayNumber(n, fields);
    fields.hour = static_cast<std::uint16_t>(secondsOfDay / 3600);
    fields.minute = static_cast<std::uint16_t>(secondsOfDay / 60 % 60);
    fields.second = static_cast<std::uint16_t>(secondsOfDay % 60);
    return fields;
}

} // namespace vexa::display
