/*
 * Checks how numbers and other cell values become display text. It covers formatValue under the
 * General and built-in formats, the fixed and significant-digit printers, valueToText for every
 * value kind, and numberFormatCode for each built-in format. Most tests install locale settings
 * through ScopedSettings first, since separators, currency placement and date codes follow them.
 * The helpers below build a format from builtInFormats, format a number cell and convert the
 * UTF-16 result to UTF-8, so expectations read as plain string literals. Width tests pass a
 * CharacterWidth to formatValue and check both the text and its fits flag.
 */
#include "display/display.h"

#include "display_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace vexa::display {
namespace {

using test::ScopedSettings;
using test::u8;

// Indexes the list returned by builtInFormats(settings) by position, so the index must lie within
// that list. The default settings are a value-initialised LocaleSettings, not the ones installed
// by ScopedSettings.
model::NumberFormat builtIn(int index, const LocaleSettings& settings = LocaleSettings{}) {
    return builtInFormats(settings)[static_cast<std::size_t>(index)];
}

// No width is passed, so the text here is never shortened or turned into hashes.
std::string shown(double number, const model::NumberFormat& format) {
    return u8(formatValue(model::CellValue::number(number), format).text);
}

std::string general(double number) {
    return shown(number, builtIn(kGeneralFormat));
}

struct NumberCase {
    double number;
    const char* text;
};

TEST(GeneralDisplay, ShowsAtMostFourteenSignificantDigits) {
    const ScopedSettings us(test::unitedStates());
    const NumberCase cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {12, "12"},
        {-1234.5, "-1234.5"},
        {123.456, "123.456"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.33333333333333"},
        {2.0 / 3, "0.66666666666667"},
        {-2.0 / 3, "-0.66666666666667"},
        {0.0001, "0.0001"},
        {0.00012345678901234567, "0.00012345678901235"},
        {3.14159265358979, "3.1415926535898"},
        {123456789.123456789, "123456789.12346"},
        {10000000000, "10000000000"},
        {9999999999.9999, "9999999999.9999"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(general(c.number), c.text);
    }
}

// The switch to exponents is not a single magnitude: 10000000000 stays plain in the test above,
// while 12345678901, with the same digit count, becomes 1.2345678901e10. Mantissas keep up to 14
// significant digits and drop trailing zeros. Exponents carry no plus sign and no leading zeros.
TEST(GeneralDisplay, UsesExponentsForVeryLargeAndSmallMagnitudes) {
    const ScopedSettings us(test::unitedStates());
    const NumberCase cases[] = {
        {12345678901, "1.2345678901e10"},
        {123450000000, "1.2345e11"},
        {100000000000, "1e11"},
        {-12345678901, "-1.2345678901e10"},
        {0.00001, "1e-5"},
        {-0.00005, "-5e-5"},
        {0.000099, "9.9e-5"},
        {1e100, "1e100"},
        {1.5e-300, "1.5e-300"},
        {1.0 / 3 * 1e20, "3.33333333333333e19"},
        {std::numeric_limits<double>::max(), "1.79769313486232e308"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(general(c.number), c.text);
    }
}

// The General path, its exponent form and the fixedText and valueToText helpers all take the comma
// from the installed German settings.
TEST(GeneralDisplay, UsesTheLocaleDecimalSeparatorEverywhere) {
    const ScopedSettings germany(test::germany());
    EXPECT_EQ(general(1.5), "1,5");
    EXPECT_EQ(general(1.5e-7), "1,5e-7");
    EXPECT_EQ(u8(valueToText(model::CellValue::number(-0.25))), "-0,25");
    EXPECT_EQ(u8(fixedText(2, 2, false)), "2,00");
}

TEST(GeneralDisplay, ShowsNumbersThatNoFormulaCanMakeAsTheNumError) {
    const ScopedSettings us(test::unitedStates());
    EXPECT_EQ(general(std::numeric_limits<double>::infinity()), "!!Num");
    EXPECT_EQ(general(std::numeric_limits<double>::quiet_NaN()), "!!Num");
    // Index 2 is the two-decimal format and index 5 the percent format, as the format-code test
    // lists them. An infinity gives the Num error text under them too, not only under General.
    EXPECT_EQ(shown(-std::numeric_limits<double>::infinity(), builtIn(2)), "!!Num");
    EXPECT_EQ(shown(std::numeric_limits<double>::max(), builtIn(5)), "!!Num")
        << "a finite number whose percent overflows";
}

struct FormatCase {
    int format; // built-in index, or -1 for a grouped number with 0 decimals
    double number;
    const char* text;
};

// A non-negative index takes the built-in format for the given settings. The value -1 builds a
// default NumberFormat with only grouping and a minus prefix set, so every other field keeps its
// default.
model::NumberFormat formatFor(int index, const LocaleSettings& settings) {
    if (index >= 0)
        return builtIn(index, settings);
    model::NumberFormat grouped;
    grouped.thousands = true;
    grouped.negativePrefix = u"-";
    return grouped;
}

// 1.005 and 2.675 are stored slightly below their decimal text, yet they show 1.01 and 2.68, so a
// small bias is added before rounding half away from zero. 1.0049999 still shows 1.00, which
// bounds how large that bias is. Halves go away from zero for both signs: 0.5 gives 1, -0.5 gives
// -1 and 2.5 gives 3.
TEST(NumberFormats, RoundHalfAwayFromZeroWithABias) {
    const ScopedSettings us(test::unitedStates());
    const FormatCase cases[] = {
        {2, 2.675, "2.68"},
        {2, -2.675, "-2.68"},
        {2, 1.005, "1.01"},
        {2, -1.005, "-1.01"},
        {2, 1.0049999, "1.00"},
        {2, 0, "0.00"},
        {2, 1e15, "1000000000000000.00"},
        {1, 0.5, "1"},
        {1, -0.5, "-1"},
        {1, 2.5, "3"},
        {1, 1.4999999, "1"},
        {1, 123456789, "123456789"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shown(c.number, formatFor(c.format, LocaleSettings{})), c.text);
    }
}

// Grouping happens after rounding, so 999.5 becomes 1,000 with the new digit grouped. US currency
// wraps negatives in parentheses around the dollar sign. The percent format multiplies by 100 and
// keeps a plain minus.
TEST(NumberFormats, GroupThousandsAndPlaceTheAffixes) {
    const FormatCase cases[] = {
        {-1, 1234567, "1,234,567"},  {-1, -1234, "-1,234"},   {-1, 123, "123"},
        {-1, 999.5, "1,000"},        {-1, 123456, "123,456"}, {4, 1234.567, "$1,234.57"},
        {4, -1234.5, "($1,234.50)"}, {4, 0.004, "$0.00"},     {3, 1234567.5, "$1,234,568"},
        {3, -999, "($999)"},         {5, 0.5, "50.00%"},      {5, 0.1234, "12.34%"},
        {5, -0.05, "-5.00%"},        {5, 1.23456, "123.46%"},
    };
    // The settings are installed after the table is built; the table holds only numbers and
    // strings, so this order changes nothing.
    const ScopedSettings us(test::unitedStates());
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shown(c.number, formatFor(c.format, LocaleSettings{})), c.text);
    }
}

// The German settings are both installed and passed to formatFor. Together they give the euro
// suffix after a blank, dot grouping and a comma decimal, and a negative amount takes a minus
// rather than parentheses.
TEST(NumberFormats, FollowTheLocaleSeparatorsAndCurrency) {
    const LocaleSettings settings = test::germany();
    const ScopedSettings germany(settings);
    const FormatCase cases[] = {
        {-1, 1234567, "1.234.567"},       {2, 2.675, "2,68"}, {4, 1234.567, "1.234,57 \u20ac"},
        {4, -1234.5, "-1.234,50 \u20ac"}, {5, 0.5, "50,00%"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shown(c.number, formatFor(c.format, settings)), c.text);
    }
}

// Under a fixed, currency or percent format a negative number that rounds to zero shows no
// minus sign, as General shows -0 as 0.
TEST(NumberFormats, NegativesThatRoundToZeroLoseTheirSign) {
    // The last case keeps its sign: -0.005 rounds away from zero to -0.01, so only a result that
    // rounds to zero drops the minus.
    const FormatCase cases[] = {
        {1, -0.4, "0"},       {2, -0.001, "0.00"},    {2, -0.0, "0.00"},    {3, -0.2, "$0"},
        {4, -0.004, "$0.00"}, {5, -0.00001, "0.00%"}, {2, -0.005, "-0.01"},
    };
    const ScopedSettings us(test::unitedStates());
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shown(c.number, formatFor(c.format, LocaleSettings{})), c.text);
    }
}

// decimals is raised to 12 on a copy of the two-decimal format, yet the text stops at nine
// decimals.
TEST(NumberFormats, ShowNineDecimalsAtMost) {
    model::NumberFormat format = builtIn(2);
    format.decimals = 12;
    EXPECT_EQ(shown(1.0 / 3, format), "0.333333333");
}

struct WidthCase {
    double number;
    int width;
    const char* text;
};

// General keeps as many decimals as the width allows and rounds the last kept digit, so
// 3.14159265358979 in width 5 gives 3.142. Widths 10 through 14 all give 3.14159265, and only
// width 15 holds the full 14-digit form. When even the integer part does not fit, as with
// 123456789 in width 8, the text becomes nine hashes, one per character of the unshortened text.
// 123456.789 in width 7 drops every decimal and rounds to 123457.
TEST(NarrowColumns, ShortenGeneralNumbersToTheDecimalsThatFit) {
    const ScopedSettings us(test::unitedStates());
    const WidthCase cases[] = {
        {3.14159265358979, 1, "3"},
        {3.14159265358979, 3, "3.1"},
        {3.14159265358979, 4, "3.14"},
        {3.14159265358979, 5, "3.142"},
        {3.14159265358979, 6, "3.1416"},
        {3.14159265358979, 7, "3.14159"},
        {3.14159265358979, 8, "3.141593"},
        {3.14159265358979, 10, "3.14159265"},
        {3.14159265358979, 14, "3.14159265"},
        {3.14159265358979, 15, "3.1415926535898"},
        {2.5, 3, "2.5"},
        {-0.001, 2, "0"},
        {1.0 / 3, 5, "0.333"},
        {123456.789, 7, "123457"},
        {12345678901, 11, "12345678901"},
        {123456789, 8, "#########"},
        {123456789, 9, "123456789"},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.number << " in " << c.width);
        const CharacterWidth width(c.width);
        // This local name hides the shown helper within the loop body.
        const FormattedText shown =
            formatValue(model::CellValue::number(c.number), builtIn(kGeneralFormat), &width);
        EXPECT_EQ(u8(shown.text), c.text);
        // fits is true exactly when the resulting text is no longer than the width. So nine hashes
        // in width eight are reported as not fitting.
        EXPECT_EQ(shown.fits, shown.text.size() <= static_cast<std::size_t>(c.width));
    }
}

// Fixed formats and dates are not shortened to fewer decimals; they turn into hashes instead, here
// seven for the seven characters of 1234.50. The 1e200 case shows the hashes stop at 100, although
// the unshortened text has 203 characters.
TEST(NarrowColumns, FillFormattedNumbersAndDatesWithHashes) {
    const ScopedSettings us(test::unitedStates());
    const CharacterWidth width(5);
    EXPECT_EQ(u8(formatValue(model::CellValue::number(1234.5), builtIn(2), &width).text),
              "#######");
    EXPECT_EQ(
        u8(formatValue(model::CellValue::dateTime(45000), builtIn(kGeneralFormat), &width).text),
        "#######");
    const CharacterWidth wide(1000);
    // Formatted at the narrow width of 5, so the whole 203-character text is replaced by hashes.
    const std::u16string huge =
        formatValue(model::CellValue::number(1e200), builtIn(2), &width).text;
    EXPECT_EQ(huge, std::u16string(100, u'#'));
    // The double nearest 1e200 is a little below it: 200 integer digits and two decimals.
    EXPECT_EQ(formatValue(model::CellValue::number(1e200), builtIn(2), &wide).text.size(), 203u);
}

// A boolean and an error keep their full plain text at width 2 even though neither fits; only the
// fits flag reports the overflow.
TEST(NarrowColumns, NeverShortenTextsBooleansAndErrors) {
    const ScopedSettings us(test::unitedStates());
    const CharacterWidth width(2);
    const model::CellValue values[] = {model::CellValue::boolean(false),
                                       model::CellValue::error(model::ErrorValue::Div0)};
    for (const model::CellValue& value : values) {
        const FormattedText shown = formatValue(value, builtIn(kGeneralFormat), &width);
        EXPECT_EQ(shown.text, valueToText(value));
        EXPECT_FALSE(shown.fits);
    }
}

struct FixedCase {
    double number;
    int decimals;
    bool trim;
    const char* text;
};

// Rounding here differs from the formats: -0.125, exact in binary, gives -0.12, and 1234.5 with no
// decimals gives 1234. trim drops trailing zeros and then the point, so 2 with three decimals
// prints as 2. A negative decimal count prints no decimals.
TEST(FixedText, PrintsExactlyTheDecimalsAskedFor) {
    const ScopedSettings us(test::unitedStates());
    const FixedCase cases[] = {
        {1.5, 2, false, "1.50"},     {1.5, 2, true, "1.5"},      {2, 3, true, "2"},
        {-0.125, 2, false, "-0.12"}, {1234.5, 0, false, "1234"}, {0.1, 5, true, "0.1"},
        {7, -1, false, "7"},
    };
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(u8(fixedText(c.number, c.decimals, c.trim)), c.text);
    }
}

// With five significant digits, a number needing more than five integer digits switches to an
// exponent with a sign and two digits, unlike the General form. 12345 still fits and stays plain,
// as do 0.5 and 0.0001, while 0.00001234 switches to an exponent.
TEST(SignificantText, KeepsTheDigitsAskedForAndSwitchesToExponents) {
    const ScopedSettings us(test::unitedStates());
    const struct {
        double number;
        const char* text;
    } cases[] = {
        {123456789, "1.2346e+08"},
        {0.5, "0.5"},
        {12345, "12345"},
        {123456, "1.2346e+05"},
        {0.0001, "0.0001"},
        {0.00001234, "1.234e-05"},
        {-2.5, "-2.5"},
        {0, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(u8(significantText(c.number, 5)), c.text);
    }
}

struct ValueTextCase {
    model::CellValue value;
    const char* text;
};

// An error code outside the named ones prints as Err followed by its number. A date-time cell
// prints its time of day, so 0.5 gives 12:00:00. A text cell without a pooled handle prints as
// empty.
TEST(ValueToText, GivesEveryKindItsPlainText) {
    const ScopedSettings us(test::unitedStates());
    const ValueTextCase cases[] = {
        {model::CellValue::empty(), ""},
        {model::CellValue::boolean(true), "true"},
        {model::CellValue::boolean(false), "false"},
        {model::CellValue::error(model::ErrorValue::Null), "!!Null"},
        {model::CellValue::error(model::ErrorValue::Div0), "!!Div0"},
        {model::CellValue::error(model::ErrorValue::Val), "!!Val"},
        {model::CellValue::error(model::ErrorValue::Ref), "!!Ref"},
        {model::CellValue::error(model::ErrorValue::Name), "!!Name"},
        {model::CellValue::error(model::ErrorValue::Num), "!!Num"},
        {model::CellValue::error(model::ErrorValue::NA), "!!NA"},
        {model::CellValue::error(static_cast<model::ErrorValue>(99)), "Err99"},
        {model::CellValue::number(0.5), "0.5"},
        {model::CellValue::dateTime(0.5), "12:00:00"},
        {model::CellValue::text(model::kNoHandle), ""},
    };
    for (const ValueTextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(u8(valueToText(c.value)), c.text);
    }
}

// The pooled handle is released once it has been checked. The formula printer is a global callback
// that is reset to nullptr at the end, after which formula links print as empty text and no
// callback is left behind for later tests.
TEST(ValueToText, ShowsPooledTextsAndFormulaTextsFromThePrinter) {
    const std::int32_t handle = model::stringPool().addText(u"Hello");
    EXPECT_EQ(u8(valueToText(model::CellValue::text(handle))), "Hello");
    model::stringPool().release(handle);

    // The callback maps a formula record number to its text; only record 7 has one here.
    setFormulaTextFunction([](std::int32_t record) {
        return record == 7 ? std::u16string(u"=A1+1") : std::u16string();
    });
    EXPECT_EQ(u8(valueToText(model::CellValue::formulaLink(7))), "=A1+1");
    setFormulaTextFunction(nullptr);
    EXPECT_EQ(u8(valueToText(model::CellValue::formulaLink(7))), "");
}

struct CodeCase {
    int format;
    const char* code;
};

// Index 0 is General and 15 is Text. The date and time codes in between use tt where the format
// shows a day-period word.
TEST(NumberFormatCode, NamesEachBuiltInFormatAsTheFormatListShowsIt) {
    const ScopedSettings us(test::unitedStates());
    const CodeCase cases[] = {
        {0, "General"},
        {1, "0"},
        {2, "0.00"},
        {3, "$#,##0;($#,##0)"},
        {4, "$#,##0.00;($#,##0.00)"},
        {5, "0.00%"},
        {6, "M/d/yy"},
        {7, "d-MMM-yy"},
        {8, "d-MMM"},
        {9, "MMM-yy"},
        {10, "h:mm tt"},
        {11, "H:mm"},
        {12, "h:mm:ss tt"},
        {13, "H:mm:ss"},
        {14, "M/d/yy H:mm"},
        {15, "Text"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(u8(numberFormatCode(builtIn(c.format))), c.code);
    }
}

// The German currency code puts the euro after the number, and the date-time code uses dots in
// day-first order.
TEST(NumberFormatCode, UsesTheRegionalSeparators) {
    const ScopedSettings german(test::germany());
    EXPECT_EQ(u8(numberFormatCode(builtIn(4, test::germany()))), "#.##0,00 \u20ac");
    EXPECT_EQ(u8(numberFormatCode(builtIn(14, test::germany()))), "d.M.yy H:mm");
}

} // namespace
} // namespace vexa::display
