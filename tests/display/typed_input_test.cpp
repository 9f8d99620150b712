/*
 * Checks how parseInput sorts typed cell input into an empty value, a number, a boolean, a
 * date-time, text or a formula. It also checks the format hint that a date, time or percent
 * brings. Each case is an InputCase row that expectParsed compares with the parse in a given
 * InputMode, after expectAll installs the locale settings. The fixture fixes the clock at mid-June
 * 2024, so dates typed without a year take kThisYear, and tests that need another year install
 * their own ScopedClock. Later tests cover the stand-alone converters, the literal readers that
 * report where they stopped, and the shared error state.
 */
#include "display/display.h"

#include "display_test_support.h"
#include "support/fixed_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>

namespace vexa::display {
namespace {

using test::ScopedSettings;
using test::u8;

enum class Is { Empty, Number, Boolean, Date, Text, Formula };

// value holds the serial for dates and 1 or 0 for booleans. text is set only when the stored text
// differs from what was typed, as after a leading apostrophe.
struct InputCase {
    const char16_t* typed;
    Is is;
    double value = 0; // Number, Date; Boolean 1 or 0
    int hint = kNoFormatHint;
    const char16_t* text = nullptr; // Text, Formula: when it differs from what was typed
};

constexpr int kThisYear = 2024;

// Uses strict validation and dereferences the result without a fallback, so callers must pass a
// real date.
double day(int year, int month, int dayOfMonth) {
    DateFields fields;
    fields.year = static_cast<std::uint16_t>(year);
    fields.month = static_cast<std::uint16_t>(month);
    fields.day = static_cast<std::uint16_t>(dayOfMonth);
    return *serialFromFields(fields, true);
}

// Divides the seconds of the day by 86400: 12:30 is 45000 / 86400, about 0.5208.
double timeOfDay(int hour, int minute, int second = 0) {
    return (hour * 3600 + minute * 60 + second) / 86400.0;
}

// Number, boolean and date checks ASSERT the value kind first, so a wrong kind stops before the
// value is read. Dates compare within 1e-9 of a day, under a tenth of a millisecond. The format
// hint is checked in every case, so plain numbers and texts must carry kNoFormatHint.
void expectParsed(const InputCase& c, InputMode mode) {
    SCOPED_TRACE(u8(c.typed));
    const ParsedInput input = parseInput(c.typed, mode);
    const model::CellValue& value = input.value;
    switch (c.is) {
    // An Empty case also requires the Value input kind, which is how NumbersOnly mode reports
    // input it refuses.
    case Is::Empty:
        EXPECT_EQ(input.kind, InputKind::Value);
        EXPECT_EQ(value.kind, model::ValueKind::Empty);
        break;
    case Is::Number:
        ASSERT_EQ(value.kind, model::ValueKind::Number);
        EXPECT_DOUBLE_EQ(value.asDouble(), c.value);
        break;
    case Is::Boolean:
        ASSERT_EQ(value.kind, model::ValueKind::Boolean);
        EXPECT_EQ(value.asInteger(), c.value);
        break;
    case Is::Date:
        ASSERT_EQ(value.kind, model::ValueKind::DateTime);
        EXPECT_NEAR(value.asDouble(), c.value, 1e-9);
        break;
    case Is::Text:
    case Is::Formula:
        EXPECT_EQ(input.kind, c.is == Is::Text ? InputKind::Text : InputKind::Formula);
        EXPECT_EQ(u8(input.text), u8(c.text ? c.text : c.typed));
        break;
    }
    EXPECT_EQ(input.formatHint, c.hint);
}

// Noon on 15 June of the given year; these tests depend only on its year.
platform::LocalTime midYear(int year) {
    return platform::LocalTime{year, 6, 15, 12, 0, 0, 0};
}

class TypedInput : public ::testing::Test {
protected:
    static void expectAll(const LocaleSettings& settings, std::span<const InputCase> cases,
                          InputMode mode = InputMode::CellEntry) {
        const ScopedSettings scoped(settings);
        for (const InputCase& c : cases)
            expectParsed(c, mode);
    }

    // Every test of the fixture starts with this clock in place before any case runs.
    const vexa::test::ScopedClock clock_{midYear(kThisYear)};
};

// The year comes from the clock at parse time: 2/29/ is a date in 2032 but text in 2031. An
// expected value of 0 marks that refused case.
TEST_F(TypedInput, ADateWithoutAYearTakesTheYearOfTheClock) {
    struct YearCase {
        int clockYear;
        const char16_t* typed;
        double expected;
    };
    const YearCase cases[] = {
        {1999, u"3/4/", day(1999, 3, 4)},     {2031, u"3/4/", day(2031, 3, 4)},
        {2031, u"12/31/", day(2031, 12, 31)}, {2031, u"2/29/", 0}, // no such day that year
        {2032, u"2/29/", day(2032, 2, 29)},
    };
    for (const YearCase& c : cases) {
        SCOPED_TRACE(c.clockYear);
        const vexa::test::ScopedClock clock(midYear(c.clockYear));
        const InputCase expected = c.expected == 0
                                       ? InputCase{c.typed, Is::Text}
                                       : InputCase{c.typed, Is::Date, c.expected, kShortDateFormat};
        expectParsed(expected, InputMode::CellEntry);
    }
}

// Blanks may surround a number and may sit between its sign and digits. A second sign, a grouped
// 1,000 or trailing words make the input text. The overflowing 1e400 is text, while 1e-400
// underflows to the number 0. The empty string is an Empty value, yet three blanks are text.
// Booleans ignore case but take no sign or suffix.
TEST_F(TypedInput, NumbersPercentagesAndBooleans) {
    const InputCase cases[] = {
        {u"", Is::Empty},
        {u"12", Is::Number, 12},
        {u" 12 ", Is::Number, 12},
        {u"-12", Is::Number, -12},
        {u"+12", Is::Number, 12},
        {u"- 12", Is::Number, -12},
        {u"--12", Is::Text},
        {u"+-12", Is::Text},
        {u"12%", Is::Number, 0.12, kPercentFormat},
        {u"-5%", Is::Number, -0.05, kPercentFormat},
        {u"12 %", Is::Number, 0.12, kPercentFormat},
        {u"12%%", Is::Text},
        {u"%12", Is::Text},
        {u"1,000", Is::Text},
        {u"1e3", Is::Number, 1000},
        {u"1E-2", Is::Number, 0.01},
        {u"2.5e+2", Is::Number, 250},
        {u"1e", Is::Text},
        {u".5", Is::Number, 0.5},
        {u"5.", Is::Number, 5},
        {u".", Is::Text},
        {u"1.2.3", Is::Text},
        {u"1e400", Is::Text},
        {u"1e-400", Is::Number, 0},
        {u"0.000000000000000000000000000000001e-300", Is::Number, 0},
        {u"true", Is::Boolean, 1},
        {u"FALSE", Is::Boolean, 0},
        {u"True ", Is::Boolean, 1},
        {u"-true", Is::Text},
        {u"true%", Is::Text},
        {u"truex", Is::Text},
        {u"true1", Is::Text},
        {u"!!NA", Is::Text},
        {u"abc", Is::Text},
        {u"12 abc", Is::Text},
        {u"   ", Is::Text},
        {u"\u00e912", Is::Text},
    };
    expectAll(test::unitedStates(), cases);
}

// Typed input skips the same blanks as formula text, so a value pasted with a vertical tab,
// form feed, no-break space or ideographic space around it is still a value.
TEST_F(TypedInput, BlanksAreThoseOfFormulaText) {
    // A no-break space may also sit between the sign and the digits, and an ideographic space
    // before the percent sign.
    const InputCase cases[] = {
        {u"\v12", Is::Number, 12},
        {u"\f12", Is::Number, 12},
        {u"\u00a012", Is::Number, 12},
        {u"\u300012\u3000", Is::Number, 12},
        {u"-\u00a012", Is::Number, -12},
        {u"12\u3000%", Is::Number, 0.12, kPercentFormat},
        {u"\u00a0true", Is::Boolean, 1},
        {u"\u2003"
         u"12",
         Is::Text}, // an em space is no blank
    };
    expectAll(test::unitedStates(), cases);
}

// A leading apostrophe forces text and is removed, even when that leaves empty text, which still
// differs from an Empty value. An equals sign starts a formula even on its own, but only as the
// very first character.
TEST_F(TypedInput, ApostrophesAndFormulas) {
    const InputCase cases[] = {
        {u"'123", Is::Text, 0, kNoFormatHint, u"123"},
        {u"'=A1", Is::Text, 0, kNoFormatHint, u"=A1"},
        {u"'", Is::Text, 0, kNoFormatHint, u""},
        {u"=A1+1", Is::Formula},
        {u"=", Is::Formula},
        {u" =A1", Is::Text},
    };
    expectAll(test::unitedStates(), cases);
}

// Two-digit years 00 to 29 fall in the 2000s and 30 to 99 in the 1900s, while 100 stays year 100.
// A month-day pair needs its trailing slash to become a date in the clock year; without it the
// input is text. A date and a time may share one input and give kDateTimeFormat, but the time must
// be complete and valid. 12 AM is hour 0, 12 PM is hour 12, and 13 with PM is refused. Fields too
// long for any number give text.
TEST_F(TypedInput, DatesAndTimesMonthFirst) {
    const InputCase cases[] = {
        {u"1/2/2005", Is::Date, day(2005, 1, 2), kShortDateFormat},
        {u"1/2/05", Is::Date, day(2005, 1, 2), kShortDateFormat},
        {u"1/2/29", Is::Date, day(2029, 1, 2), kShortDateFormat},
        {u"1/2/30", Is::Date, day(1930, 1, 2), kShortDateFormat},
        {u"1/2/50", Is::Date, day(1950, 1, 2), kShortDateFormat},
        {u"1/2/100", Is::Date, day(100, 1, 2), kShortDateFormat},
        {u"3/4/", Is::Date, day(kThisYear, 3, 4), kShortDateFormat},
        {u"3/4", Is::Text},
        {u"3/", Is::Text},
        {u"2/29/2004", Is::Date, day(2004, 2, 29), kShortDateFormat},
        {u"2/29/2005", Is::Text},
        {u"2/30/2005", Is::Text},
        {u"13/1/2005", Is::Text},
        {u"0/1/2005", Is::Text},
        {u"1/2/10000", Is::Text},
        {u"12/31/1800", Is::Date, day(1800, 12, 31), kShortDateFormat},
        {u"1/2/2005 ", Is::Date, day(2005, 1, 2), kShortDateFormat},
        {u"1/2/2005 8", Is::Text},
        {u"1/2/2005x", Is::Text},
        {u"-1/2/2005", Is::Text},
        {u"12:30", Is::Date, timeOfDay(12, 30), kHourMinuteFormat},
        {u"12:30 PM", Is::Date, timeOfDay(12, 30), kHourMinuteDesignatorFormat},
        {u"12:30 AM", Is::Date, timeOfDay(0, 30), kHourMinuteDesignatorFormat},
        {u"1:30pm", Is::Date, timeOfDay(13, 30), kHourMinuteDesignatorFormat},
        {u"11:59:59 pm", Is::Date, timeOfDay(23, 59, 59), kHourSecondDesignatorFormat},
        {u"9:05:07", Is::Date, timeOfDay(9, 5, 7), kHourSecondFormat},
        {u"0:00", Is::Date, 0, kHourMinuteFormat},
        {u"25:00", Is::Text},
        {u"12:60", Is::Text},
        {u"1:00:60", Is::Text},
        {u"13:00 PM", Is::Text},
        {u"12:", Is::Text},
        {u"12:30:", Is::Text},
        {u"12:30 P.M.", Is::Text},
        {u"12:30%", Is::Text},
        {u"1/2/2005 8:30", Is::Date, day(2005, 1, 2) + timeOfDay(8, 30), kDateTimeFormat},
        {u"1/2/2005 8:30:15 PM", Is::Date, day(2005, 1, 2) + timeOfDay(20, 30, 15),
         kDateTimeFormat},
        {u"1/2/2005 25:30", Is::Text},
        // Before day 0 the time of day counts away from day 0, as every serial does.
        {u"12/29/1899 6:00", Is::Date, -1.25, kDateTimeFormat},
        {u"99999999999999999999/1/2005", Is::Text},
        {u"1:99999999999999999999", Is::Text},
    };
    expectAll(test::unitedStates(), cases);
}

// A typed time is one division of its seconds by 86400, to the last bit: 12:30 times 24 is
// exactly 12.5, as Time(12, 30, 0) gives it.
TEST_F(TypedInput, TimesAreExactFractionsOfTheDay) {
    // Tries all 1440 hour and minute pairs with 7 seconds, and requires bit-for-bit equality with
    // timeOfDay rather than a tolerance.
    const ScopedSettings scoped(test::unitedStates());
    for (int hour = 0; hour < 24; ++hour) {
        for (int minute = 0; minute < 60; ++minute) {
            const std::string typed = std::to_string(hour) + ":" + std::to_string(minute) + ":07";
            const std::u16string text(typed.begin(), typed.end());
            SCOPED_TRACE(typed);
            const ParsedInput input = parseInput(text, InputMode::CellEntry);
            ASSERT_EQ(input.value.kind, model::ValueKind::DateTime);
            EXPECT_EQ(input.value.asDouble(), timeOfDay(hour, minute, 7));
        }
    }
    EXPECT_EQ(parseInput(u"12:30", InputMode::CellEntry).value.asDouble() * 24, 12.5);
}

// Under German settings the comma is the decimal mark and the dot separates day-first dates, and
// 3.4. takes the clock year. 1.5 is text, like a month-day pair without its trailing separator.
// British settings read slashes day-first, so 1/2/2005 is 1 February.
TEST_F(TypedInput, DatesDayFirstWithCommaDecimals) {
    const InputCase germanyCases[] = {
        {u"1,5", Is::Number, 1.5},
        {u"1.5", Is::Text},
        {u",5", Is::Number, 0.5},
        {u"-1,5%", Is::Number, -0.015, kPercentFormat},
        {u"1.2.2005", Is::Date, day(2005, 2, 1), kShortDateFormat},
        {u"31.12.99", Is::Date, day(1999, 12, 31), kShortDateFormat},
        {u"3.4.", Is::Date, day(kThisYear, 4, 3), kShortDateFormat},
        {u"12.31.2005", Is::Text},
        {u"1.2.2005 8:30", Is::Date, day(2005, 2, 1) + timeOfDay(8, 30), kDateTimeFormat},
        {u"1/2/2005", Is::Text},
    };
    expectAll(test::germany(), germanyCases);
    const InputCase britainCases[] = {
        {u"1/2/2005", Is::Date, day(2005, 2, 1), kShortDateFormat},
        {u"29/2/2005", Is::Text},
        {u"30/12/", Is::Date, day(kThisYear, 12, 30), kShortDateFormat},
    };
    expectAll(test::britain(), britainCases);
}

// Swedish settings read the year first, with dashes. A two-digit leading year such as 05 becomes
// 2005, and a month-day pair needs its trailing dash.
TEST_F(TypedInput, DatesYearFirst) {
    const InputCase cases[] = {
        {u"2005-1-2", Is::Date, day(2005, 1, 2), kShortDateFormat},
        {u"05-1-2", Is::Date, day(2005, 1, 2), kShortDateFormat},
        {u"3-4-", Is::Date, day(kThisYear, 3, 4), kShortDateFormat},
        {u"2005-2-30", Is::Text},
    };
    expectAll(test::sweden(), cases);
}

// Day-period words come only from amText and pmText. With both cleared, PM is refused. With a.m.
// and p.m., the dotted form is accepted in capitals while PM is not.
TEST_F(TypedInput, DesignatorsComeFromTheLocale) {
    LocaleSettings withoutDayPeriods = test::germany();
    withoutDayPeriods.amText.clear();
    withoutDayPeriods.pmText.clear();
    LocaleSettings dotted = test::unitedStates();
    dotted.amText = u"a.m.";
    dotted.pmText = u"p.m.";
    const InputCase withoutDayPeriodsCases[] = {
        {u"12:30", Is::Date, timeOfDay(12, 30), kHourMinuteFormat},
        {u"12:30 PM", Is::Text},
    };
    expectAll(withoutDayPeriods, withoutDayPeriodsCases);
    const InputCase dottedCases[] = {
        {u"2:15 P.M.", Is::Date, timeOfDay(14, 15), kHourMinuteDesignatorFormat},
        {u"2:15 PM", Is::Text},
    };
    expectAll(dotted, dottedCases);
}

// In NumbersOnly mode, anything that would be text or a formula gives an Empty value instead. The
// same holds for apostrophe input and impossible dates.
TEST_F(TypedInput, NumbersOnlyModeGivesEmptyForTextsAndFormulas) {
    const InputCase cases[] = {
        {u"12", Is::Number, 12},   {u"12%", Is::Number, 0.12, kPercentFormat},
        {u"TRUE", Is::Boolean, 1}, {u"1/2/2005", Is::Date, day(2005, 1, 2), kShortDateFormat},
        {u"abc", Is::Empty},       {u"=1", Is::Empty},
        {u"'12", Is::Empty},       {u"2/30/2005", Is::Empty},
    };
    expectAll(test::unitedStates(), cases, InputMode::NumbersOnly);
}

struct ConversionCase {
    const char16_t* typed;
    std::optional<double> number, date, wholeDate;
};

// parseNumber accepts only numbers and percentages. parseDateNumber accepts dates and times,
// keeping the time fraction. parseWholeDate accepts only dates without a time. None of the three
// accepts a boolean.
TEST_F(TypedInput, ConversionsForArgumentsAndDialogs) {
    const ScopedSettings us(test::unitedStates());
    const double newYear = day(2005, 1, 1);
    const ConversionCase cases[] = {
        {u"12", 12, std::nullopt, std::nullopt},
        {u"50%", 0.5, std::nullopt, std::nullopt},
        {u"1/1/2005", std::nullopt, newYear, newYear},
        {u"1/1/2005 12:00", std::nullopt, newYear + 0.5, std::nullopt},
        {u"6:00", std::nullopt, 0.25, std::nullopt},
        {u"true", std::nullopt, std::nullopt, std::nullopt},
        {u"abc", std::nullopt, std::nullopt, std::nullopt},
    };
    const auto expectSame = [](std::optional<double> actual, std::optional<double> expected) {
        ASSERT_EQ(actual.has_value(), expected.has_value());
        if (expected) {
            EXPECT_NEAR(*actual, *expected, 1e-9);
        }
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(u8(c.typed));
        expectSame(parseNumber(c.typed), c.number);
        expectSame(parseDateNumber(c.typed), c.date);
        expectSame(parseWholeDate(c.typed), c.wholeDate);
    }
}

struct LiteralCase {
    const char16_t* text;
    LiteralStatus status;
    std::size_t end;
};

// End offsets count UTF-16 units from the start. A date stops before an operator but takes one
// trailing blank, a time leaves an unknown word after it unread, and a month-day pair without a
// year is Absent. An impossible date is Invalid with end 0, while an overflowing number is Invalid
// with its end after the digits. 2e+ stops after the 2 because the exponent has no digits.
TEST_F(TypedInput, LiteralReadersTellWhereTheyStopped) {
    const ScopedSettings us(test::unitedStates());
    const LiteralCase dates[] = {
        {u"1/2/2005+1", LiteralStatus::Read, 8}, {u"1/2/2005 +1", LiteralStatus::Read, 9},
        {u"12:30 PM)", LiteralStatus::Read, 8},  {u"12:30 XY", LiteralStatus::Read, 5},
        {u"3/4*2", LiteralStatus::Absent, 0},    {u"2/30/2005", LiteralStatus::Invalid, 0},
        {u"abc", LiteralStatus::Absent, 0},
    };
    for (const LiteralCase& c : dates) {
        SCOPED_TRACE(u8(c.text));
        const DateTimeLiteral literal = readDateTimeLiteral(c.text, 0, u'.');
        EXPECT_EQ(literal.status, c.status);
        EXPECT_EQ(literal.end, c.end);
    }
    const LiteralCase numbers[] = {
        {u"1.5e3*2", LiteralStatus::Read, 5},
        {u"2e+", LiteralStatus::Read, 1},
        {u"1e999", LiteralStatus::Invalid, 5},
        {u"x", LiteralStatus::Absent, 0},
    };
    for (const LiteralCase& c : numbers) {
        SCOPED_TRACE(u8(c.text));
        const NumberLiteral literal = readNumberLiteral(c.text, 0, u'.');
        EXPECT_EQ(literal.status, c.status);
        EXPECT_EQ(literal.end, c.end);
    }
}

// Failed parses of an impossible date and an overflowing number must not overwrite an error
// already set, here FileRead. The error is cleared at the end so later tests start without one.
TEST_F(TypedInput, ParsingLeavesTheCurrentErrorAlone) {
    const ScopedSettings us(test::unitedStates());
    model::clearError();
    model::setError(model::ErrorCode::FileRead);
    parseInput(u"2/30/2005", InputMode::CellEntry);
    parseInput(u"1e999", InputMode::CellEntry);
    EXPECT_EQ(model::currentError(), model::ErrorCode::FileRead);
    model::clearError();
}

} // namespace
} // namespace vexa::display
