/*
 * Checks the conversion between calendar fields and serial day numbers, where day 0 is 30 December
 * 1899 and the fraction is the time of day. serialFromFields takes a strict flag: strict mode
 * refuses impossible fields, and lenient mode carries overflowing months and days into the next
 * ones. fieldsFromSerial returns the fields together with a weekday, or nothing for serials
 * outside kFirstSerial to kLastSerial and for non-finite input. The last test walks every whole
 * day through both directions.
 */
#include "display/display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexa::display {
namespace {

// Casts each value straight into a 16-bit field and leaves the weekday at its default; the tests
// only pass values from 0 to 10000.
DateFields date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    DateFields f;
    f.year = static_cast<std::uint16_t>(year);
    f.month = static_cast<std::uint16_t>(month);
    f.day = static_cast<std::uint16_t>(day);
    f.hour = static_cast<std::uint16_t>(hour);
    f.minute = static_cast<std::uint16_t>(minute);
    f.second = static_cast<std::uint16_t>(second);
    return f;
}

struct SerialCase {
    DateFields fields;
    double serial;
};

// With day 0 on 30 December 1899, 1 January 1900 is day 2 and 1 March 1900 is day 61. No serial is
// left for 29 February 1900, which strict mode refuses below. Valid fields give the same serial in
// both modes.
TEST(SerialFromFields, CountsDaysFromDayZeroWithoutTheLeapDayOf1900) {
    const SerialCase cases[] = {
        {date(1899, 12, 30), 0},
        {date(1899, 12, 31), 1},
        {date(1900, 1, 1), 2},
        {date(1900, 2, 28), 60},
        {date(1900, 3, 1), 61},
        {date(2005, 1, 2), 38354},
        {date(2023, 3, 15, 6), 45000.25},
        {date(100, 1, 1), kFirstSerial},
        {date(9999, 12, 31), kLastSerial},
        // Before day 0 the time of day carries the sign of the day.
        {date(1899, 12, 29, 6), -1.25},
        {date(1899, 12, 30, 12), 0.5},
    };
    for (const SerialCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fields.year << "-" << c.fields.month << "-"
                                          << c.fields.day << " " << c.fields.hour);
        EXPECT_DOUBLE_EQ(*serialFromFields(c.fields, false), c.serial);
        EXPECT_DOUBLE_EQ(*serialFromFields(c.fields, true), c.serial);
    }
}

// Month 14 of 2020 becomes February 2021, and day 0 of March becomes the last day of February, the
// 29th in 2020. Month 0 becomes December of the year before.
TEST(SerialFromFields, WithoutStrictValidationCarriesMonthsAndDays) {
    const std::pair<DateFields, DateFields> sameDays[] = {
        {date(2020, 2, 30), date(2020, 3, 1)}, {date(2020, 14, 1), date(2021, 2, 1)},
        {date(2020, 3, 0), date(2020, 2, 29)}, {date(2020, 0, 1), date(2019, 12, 1)},
        {date(2021, 1, 32), date(2021, 2, 1)},
    };
    for (const auto& [carried, plain] : sameDays) {
        SCOPED_TRACE(::testing::Message()
                     << carried.year << "-" << carried.month << "-" << carried.day);
        EXPECT_EQ(*serialFromFields(carried, false), *serialFromFields(plain, true));
    }
}

TEST(SerialFromFields, StrictValidationRefusesImpossibleFields) {
    const DateFields impossible[] = {
        date(2005, 2, 29),          date(1900, 2, 29),    date(2005, 13, 1),
        date(2005, 0, 1),           date(2005, 4, 31),    date(2005, 1, 0),
        date(10000, 1, 1),          date(2005, 1, 1, 24), date(2005, 1, 1, 0, 60),
        date(2005, 1, 1, 0, 0, 60),
    };
    for (const DateFields& f : impossible) {
        SCOPED_TRACE(::testing::Message() << f.year << "-" << f.month << "-" << f.day << " "
                                          << f.hour << ":" << f.minute << ":" << f.second);
        EXPECT_FALSE(serialFromFields(f, true));
    }
    // 2000 and 2004 are leap years, while 1900 and 2005, refused above, are not, following the
    // century rule.
    EXPECT_TRUE(serialFromFields(date(2004, 2, 29), true));
    EXPECT_TRUE(serialFromFields(date(2000, 2, 29), true));
}

struct FieldsCase {
    double serial;
    DateFields fields; // with the weekday
};

DateFields withWeekday(DateFields f, int weekday) {
    f.weekday = static_cast<std::uint16_t>(weekday);
    return f;
}

TEST(FieldsFromSerial, SplitsSerialsIntoCalendarFields) {
    const FieldsCase cases[] = {
        {0, withWeekday(date(1899, 12, 30), 6)},
        {1, withWeekday(date(1899, 12, 31), 0)},
        {60, withWeekday(date(1900, 2, 28), 3)},
        {61, withWeekday(date(1900, 3, 1), 4)},
        {38411, withWeekday(date(2005, 2, 28), 1)},
        {38046, withWeekday(date(2004, 2, 29), 0)},
        {45000.25, withWeekday(date(2023, 3, 15, 6), 3)},
        {-1.25, withWeekday(date(1899, 12, 29, 6), 5)},
        // Within half a millisecond of the next day: rounded up before splitting.
        {0.99999999999, withWeekday(date(1899, 12, 31), 0)},
        {kFirstSerial, withWeekday(date(100, 1, 1), 5)},
        {kLastSerial, withWeekday(date(9999, 12, 31), 5)},
        {0.5208333333333334, withWeekday(date(1899, 12, 30, 12, 30), 6)},
    };
    for (const FieldsCase& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(fieldsFromSerial(c.serial), c.fields);
    }
}

// Half a day past the last serial is already refused, as is a whole day before the first.
TEST(FieldsFromSerial, RefusesSerialsOutsideTheCalendar) {
    for (double serial :
         {kLastSerial + 0.5, kFirstSerial - 1, 3000000.0, std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(serial);
        EXPECT_FALSE(fieldsFromSerial(serial));
    }
}

// Walks every whole serial of the calendar, millions of days. ASSERT ends the test at the first
// failure instead of reporting every later day.
TEST(SerialDates, EveryDayOfTheCalendarSurvivesTheRoundTrip) {
    for (double serial = kFirstSerial; serial <= kLastSerial; ++serial) {
        const std::optional<DateFields> fields = fieldsFromSerial(serial);
        ASSERT_TRUE(fields) << serial;
        ASSERT_EQ(*serialFromFields(*fields, true), serial);
    }
}

} // namespace
} // namespace vexa::display
