/*
 * Tests how regional settings shape the built-in number formats and how they are read from a
 * system locale. builtInFormats turns a LocaleSettings into the built-in format table, whose date,
 * time and currency parts must follow the settings. Internal helpers turn strftime-style date and
 * time formats and the currency sign fields into a date order, separators and a negative currency
 * mode. install puts settings in effect for new workbooks and cell display. Each test that changes
 * settings or the C locale puts them back before it ends.
 */
#include "display/display.h"

#include "display/display_internal.h"
#include "display_test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace vexa::display {
namespace {

using test::u8;

// With the default settings, the display table must equal the model's own table, first in size and
// then entry by entry.
TEST(BuiltInFormats, InTheUnitedStatesMatchTheModelsOwnDefaults) {
    const std::vector<model::NumberFormat> ours = builtInFormats(test::unitedStates());
    const std::vector<model::NumberFormat> models = model::unitedStatesBuiltInFormats();
    ASSERT_EQ(ours.size(), static_cast<std::size_t>(model::kBuiltInFormatCount));
    ASSERT_EQ(models.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(model::sameFormat(ours[i], models[i]));
    }
}

// German settings with '.' as the time separator. The numeric dates 6 and 14 take day-first order
// and '.'. Formats 7 to 9, which spell the month, keep '-'. Times take '.', and 14 carries both a
// date picture and a time picture. longYearDatePicture keeps the locale order with a four-digit
// year.
TEST(BuiltInFormats, TakeTheLocalePicturesAndSeparators) {
    LocaleSettings settings = test::germany();
    settings.timeSeparator = u'.';
    const std::vector<model::NumberFormat> formats = builtInFormats(settings);
    const std::pair<int, const char*> datePictures[] = {
        {6, "d.M.yy"}, {7, "d-MMM-yy"}, {8, "d-MMM"}, {9, "MMM-yy"}, {14, "d.M.yy"}};
    for (const auto& [index, picture] : datePictures)
        EXPECT_EQ(u8(formats[static_cast<std::size_t>(index)].datePicture), picture) << index;
    const std::pair<int, const char*> timePictures[] = {
        {10, "h.mm tt"}, {11, "H.mm"}, {12, "h.mm.ss tt"}, {13, "H.mm.ss"}, {14, "H.mm"}};
    for (const auto& [index, picture] : timePictures)
        EXPECT_EQ(u8(formats[static_cast<std::size_t>(index)].timePicture), picture) << index;
    EXPECT_EQ(formats[15].kind, model::FormatKind::Text);
    EXPECT_TRUE(formats[0].general);
    EXPECT_EQ(u8(longYearDatePicture(settings)), "d.M.yyyy");
    EXPECT_EQ(u8(longYearDatePicture(test::sweden())), "yyyy-M-d");
}

struct CurrencyCase {
    CurrencyPosition position;
    std::uint8_t negativeMode;
    const char* positivePrefix;
    const char* positiveSuffix;
    const char* negativePrefix;
    const char* negativeSuffix;
};

// The symbol "S" is placed by position and negative mode. Modes 0, 14, 4 and 15 wrap negatives in
// parentheses, and modes 1, 9, 5 and 8 put a minus sign first. Formats 3 and 4 get the same
// affixes and thousands grouping and differ only in decimals, 0 against 2.
TEST(BuiltInFormats, PlaceTheCurrencySymbolAsTheLocaleDoes) {
    const CurrencyCase cases[] = {
        {CurrencyPosition::Prefix, 0, "S", "", "(S", ")"},
        {CurrencyPosition::Prefix, 1, "S", "", "-S", ""},
        {CurrencyPosition::PrefixWithSpace, 14, "S ", "", "(S ", ")"},
        {CurrencyPosition::PrefixWithSpace, 9, "S ", "", "-S ", ""},
        {CurrencyPosition::Suffix, 4, "", "S", "(", "S)"},
        {CurrencyPosition::Suffix, 5, "", "S", "-", "S"},
        {CurrencyPosition::SuffixWithSpace, 15, "", " S", "(", " S)"},
        {CurrencyPosition::SuffixWithSpace, 8, "", " S", "-", " S"},
    };
    for (const CurrencyCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.position) << " mode "
                                          << static_cast<int>(c.negativeMode));
        LocaleSettings settings;
        settings.currencySymbol = u"S";
        settings.currencyPosition = c.position;
        settings.negativeCurrencyMode = c.negativeMode;
        for (int index : {3, 4}) {
            const model::NumberFormat format =
                builtInFormats(settings)[static_cast<std::size_t>(index)];
            EXPECT_EQ(u8(format.positivePrefix), c.positivePrefix);
            EXPECT_EQ(u8(format.positiveSuffix), c.positiveSuffix);
            EXPECT_EQ(u8(format.negativePrefix), c.negativePrefix);
            EXPECT_EQ(u8(format.negativeSuffix), c.negativeSuffix);
            EXPECT_TRUE(format.thousands);
            EXPECT_EQ(format.decimals, index == 3 ? 0 : 2);
        }
    }
}

struct DateFormatCase {
    const char16_t* posixFormat;
    DateOrder order;
    char16_t separator;
};

// The order is taken from which of day, month and year comes first. %D and %F count as their
// month-day-year and year-month-day forms, and %e and %Oy count as day and year. A single
// punctuation mark or space between fields becomes the separator. Letters or CJK words between
// fields keep '/'. An empty format or a lone % gives the defaults.
TEST(SystemLocale, DateOrderAndSeparatorComeFromTheDateFormat) {
    const DateFormatCase cases[] = {
        {u"%m/%d/%y", DateOrder::MonthDayYear, u'/'},
        {u"%D", DateOrder::MonthDayYear, u'/'},
        {u"%d/%m/%Y", DateOrder::DayMonthYear, u'/'},
        {u"%d.%m.%Y", DateOrder::DayMonthYear, u'.'},
        {u"%Y-%m-%d", DateOrder::YearMonthDay, u'-'},
        {u"%F", DateOrder::YearMonthDay, u'-'},
        {u"%e/%m/%Y", DateOrder::DayMonthYear, u'/'},
        // Fields spelt out with words have no separator character: the plain one stands.
        {u"%Oy\u5e74%m\u6708%d\u65e5", DateOrder::YearMonthDay, u'/'},
        {u"%Y\u5e74%m\u6708%d\u65e5", DateOrder::YearMonthDay, u'/'},
        {u"%Y\ub144 %m\uc6d4 %d\uc77c", DateOrder::YearMonthDay, u'/'},
        {u"%Y. %m. %d.", DateOrder::YearMonthDay, u'.'},
        {u"%dx%mx%Y", DateOrder::DayMonthYear, u'/'},
        {u"%d %b %Y", DateOrder::DayMonthYear, u' '},
        // Orders the handheld does not know: day first after a dot, else month first.
        {u"%y.%d.%m", DateOrder::DayMonthYear, u'.'},
        {u"%y/%d/%m", DateOrder::MonthDayYear, u'/'},
        {u"", DateOrder::MonthDayYear, u'/'},
        {u"%", DateOrder::MonthDayYear, u'/'},
    };
    for (const DateFormatCase& c : cases) {
        SCOPED_TRACE(u8(c.posixFormat));
        const internal::DateConventions conventions =
            internal::dateConventionsFromFormat(c.posixFormat);
        EXPECT_EQ(conventions.order, c.order);
        EXPECT_EQ(conventions.separator, c.separator);
    }
}

// The separator is the character right after the hour field when it is punctuation, as in "%H.%M
// Uhr". Letters, CJK words or no separator at all fall back to ':'. %r and %T count as colon
// forms.
TEST(SystemLocale, TimeSeparatorFollowsTheHour) {
    const std::pair<const char16_t*, char16_t> cases[] = {
        {u"%H:%M:%S", u':'},  {u"%r", u':'},    {u"%T", u':'},
        {u"%H.%M.%S", u'.'},  {u"%k.%M", u'.'}, {u"%p %I:%M", u':'},
        {u"%H%M", u':'},      {u"", u':'},      {u"%H\u6642%M\u5206%S\u79d2", u':'},
        {u"%H.%M Uhr", u'.'}, {u"%Hh%M", u':'},
    };
    for (const auto& [format, separator] : cases) {
        SCOPED_TRACE(u8(format));
        EXPECT_EQ(internal::timeSeparatorFromFormat(format), separator);
    }
}

struct NegativeCurrencyCase {
    bool precedes;
    bool space;
    int signPosition;
    int mode;
};

// Sign position 0 gives the parenthesised modes, and positions 1 and 4 give the minus-sign modes.
// The numbers are the same pairs PlaceTheCurrencySymbolAsTheLocaleDoes uses; for example, a symbol
// after the amount with a space at position 4 gives mode 8.
TEST(SystemLocale, NegativeCurrencyModeFollowsTheSignPosition) {
    const NegativeCurrencyCase cases[] = {
        {true, false, 0, 0}, {true, true, 0, 14}, {false, false, 0, 4}, {false, true, 0, 15},
        {true, false, 1, 1}, {true, true, 1, 9},  {false, false, 1, 5}, {false, true, 4, 8},
    };
    for (const NegativeCurrencyCase& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(internal::negativeCurrencyMode(c.precedes, c.space, c.signPosition), c.mode);
    }
}

// Checks every field against a default LocaleSettings, which holds the United States conventions.
void expectUnitedStates(const LocaleSettings& settings) {
    const LocaleSettings us;
    EXPECT_EQ(settings.decimalSeparator, us.decimalSeparator);
    EXPECT_EQ(settings.listSeparator, us.listSeparator);
    EXPECT_EQ(settings.thousandsSeparator, us.thousandsSeparator);
    EXPECT_EQ(settings.dateSeparator, us.dateSeparator);
    EXPECT_EQ(settings.timeSeparator, us.timeSeparator);
    EXPECT_EQ(settings.dateOrder, us.dateOrder);
    EXPECT_EQ(settings.currencySymbol, us.currencySymbol);
    EXPECT_EQ(settings.currencyPosition, us.currencyPosition);
    EXPECT_EQ(settings.negativeCurrencyMode, us.negativeCurrencyMode);
    EXPECT_EQ(settings.amText, us.amText);
    EXPECT_EQ(settings.pmText, us.pmText);
    EXPECT_EQ(settings.monthAbbreviations, us.monthAbbreviations);
}

// Settings as a Japanese locale gives them: dates typed and shown with '/', times with ':'.
TEST(SystemLocale, WordSeparatedFormatsStillReadAndShowDates) {
    // Word-separated formats still set year-first order, and their separators stay '/' and ':'. So
    // "2005/1/2" parses as serial 38354, and "12:30" as 45000 seconds over the 86400 in a day. A
    // date shows year first: "05/1/2".
    LocaleSettings japan;
    internal::takeDateAndTimeFormats(japan, u"%Y\u5e74%m\u6708%d\u65e5",
                                     u"%H\u6642%M\u5206%S\u79d2");
    const test::ScopedSettings scoped(japan);
    const ParsedInput date = parseInput(u"2005/1/2", InputMode::CellEntry);
    ASSERT_EQ(date.value.kind, model::ValueKind::DateTime);
    EXPECT_EQ(date.value.asDouble(), 38354);
    const ParsedInput time = parseInput(u"12:30", InputMode::CellEntry);
    ASSERT_EQ(time.value.kind, model::ValueKind::DateTime);
    EXPECT_EQ(time.value.asDouble(), 45000.0 / 86400);
    EXPECT_EQ(u8(dateToText(38354.5)), "05/1/2 12:00:00");
}

TEST(SystemLocale, PlainLocalesUseTheUnitedStatesConventions) {
    // The name is copied because a later setlocale call may overwrite the string it returned.
    // Locales the system cannot set are skipped.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* plain : {"C", "POSIX", "C.UTF-8"}) {
        SCOPED_TRACE(plain);
        if (!std::setlocale(LC_ALL, plain))
            continue;
        expectUnitedStates(systemLocaleSettings());
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Install, GivesCellsTheirDisplayTextAndWorkbooksTheLocaleFormats) {
    // Whatever install sets below, the settings from before the test are put back at the end of
    // the test.
    const test::ScopedSettings restore(localeSettings());
    install(test::britain());
    {
        // This workbook is made after install, so it takes the British short date picture.
        model::Workbook book(1);
        EXPECT_EQ(u8(book.format(kShortDateFormat).datePicture), "d/M/yy");
        model::StyleRecord style = model::defaultStyle();
        // Built-in format 4 is the two-decimal currency format. With British mode 1, -1234.5 shows
        // with the minus sign before the symbol and with grouped thousands.
        style.numberFormat = 4;
        const int currency = book.findOrAddStyle(style);
        model::Sheet& sheet = book.sheet(0);
        // Style index -1 means no style, so the number shows in General form and the DateTime in
        // the short date.
        sheet.writeCell(0, 0, model::Cell{model::CellValue::number(-1234.5), -1});
        sheet.writeCell(
            1, 0,
            model::Cell{model::CellValue::number(-1234.5), static_cast<std::int16_t>(currency)});
        sheet.writeCell(2, 0, model::Cell{model::CellValue::dateTime(45000), -1});
        sheet.writeCell(3, 0, model::Cell{model::CellValue::boolean(true), -1});
        sheet.writeCell(4, 0, model::Cell{model::CellValue::number(1e120), -1});
        const std::pair<int, const char*> shown[] = {
            {0, "-1234.5"}, {1, "-\u00a31,234.50"}, {2, "15/3/23"}, {3, "true"}, {4, "1e120"}};
        for (const auto& [column, text] : shown) {
            std::u16string out;
            sheet.textAt(column, 0, out);
            EXPECT_EQ(u8(out), text) << column;
        }
    }
    // Installing the defaults again gives the next new workbook the month-first picture.
    install(test::unitedStates());
    model::Workbook book(1);
    EXPECT_EQ(u8(book.format(kShortDateFormat).datePicture), "M/d/yy");
}

} // namespace
} // namespace vexa::display
