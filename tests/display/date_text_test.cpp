/*
 * Tests how date-time serials become text: the General display of a DateTime value, the built-in
 * date and time formats, and the picture engine that fills in each date element. Serials count
 * days, and the fraction is the time of day; for example, 45000.25 shows as 3/15/23 at 6:00. Tests
 * that depend on regional settings install them with ScopedSettings, which puts the earlier
 * settings back when it ends. Their output is therefore the same on any machine.
 */
#include "display/display.h"

#include "display/display_internal.h"
#include "display_test_support.h"

#include <gtest/gtest.h>

namespace vexa::display {
namespace {

using test::ScopedSettings;
using test::u8;

struct DateCase {
    double serial;
    const char* text;
};

TEST(GeneralDateDisplay, ShowsTheShortDateAndTheTimeWhereThereIsOne) {
    const ScopedSettings us(test::unitedStates());
    const DateCase cases[] = {
        {0, "0:00:00"},
        {0.5, "12:00:00"},
        {0.75, "18:00:00"},
        {45000, "3/15/23"},
        {45000.25, "3/15/23 6:00:00"},
        {45000.999999999, "3/16/23 0:00:00"},
        {2, "1/1/00"},
        {-1, "12/29/99"},
        {-1.25, "12/29/99 6:00:00"},
        {kLastSerial, "12/31/99"},
        {3000000, "!!ErrDateTime"},
        {kFirstSerial - 1, "!!ErrDateTime"},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(u8(dateToText(c.serial)), c.text);
        EXPECT_EQ(u8(valueToText(model::CellValue::dateTime(c.serial))), c.text);
    }
}

struct LocaleDateCase {
    LocaleSettings settings;
    double serial;
    const char* text;
};

// Date fields follow the locale order with no zero padding. The dotTime case changes only the time
// separator, and its serial 0.25 has no date part, so only "6.00.00" shows.
TEST(GeneralDateDisplay, FollowsTheDateOrderAndSeparators) {
    LocaleSettings dotTime = test::britain();
    dotTime.timeSeparator = u'.';
    const LocaleDateCase cases[] = {
        {test::unitedStates(), 45000.5, "3/15/23 12:00:00"},
        {test::britain(), 45000.5, "15/3/23 12:00:00"},
        {test::germany(), 45000.5, "15.3.23 12:00:00"},
        {test::sweden(), 45000.5, "23-3-15 12:00:00"},
        {dotTime, 0.25, "6.00.00"},
    };
    for (const LocaleDateCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ScopedSettings settings(c.settings);
        EXPECT_EQ(u8(dateToText(c.serial)), c.text);
    }
}

struct BuiltInDateCase {
    int format;
    const char* text;
};

// The table is indexed by built-in format number. 10 and 12 use a 12-hour clock with PM, and 11
// and 13 a 24-hour clock. 14 joins the short date to H:mm. A DateTime shown with General or with
// format 2 gets the General date display.
TEST(DateFormats, ShowTheBuiltInPictures) {
    const ScopedSettings us(test::unitedStates());
    const std::vector<model::NumberFormat> formats = builtInFormats(LocaleSettings{});
    const double evening = 45000.75; // 15 March 2023, 18:00
    const BuiltInDateCase cases[] = {
        {6, "3/15/23"},          {7, "15-Mar-23"},
        {8, "15-Mar"},           {9, "Mar-23"},
        {10, "6:00 PM"},         {11, "18:00"},
        {12, "6:00:00 PM"},      {13, "18:00:00"},
        {14, "3/15/23 18:00"},   {kGeneralFormat, "3/15/23 18:00:00"},
        {2, "3/15/23 18:00:00"},
    };
    for (const BuiltInDateCase& c : cases) {
        SCOPED_TRACE(c.text);
        const model::NumberFormat& format = formats[static_cast<std::size_t>(c.format)];
        EXPECT_EQ(u8(formatValue(model::CellValue::dateTime(evening), format).text), c.text);
    }
    EXPECT_EQ(u8(formatValue(model::CellValue::dateTime(3000000), formats[7]).text),
              "!!ErrDateTime");
    // A number shown with a date format keeps the General number display.
    EXPECT_EQ(u8(formatValue(model::CellValue::number(45000.75), formats[7]).text), "45000.75");
}

struct PictureCase {
    const char16_t* picture;
    const char* text;
};

// hour is left unset and shows as 12 AM under h and 00 under HH, so it starts at zero. Text in
// single quotes is copied as is, with '' giving one quote. An unclosed quote runs to the end, and
// brackets have no meaning.
TEST(DatePictures, FillInEveryElement) {
    const LocaleSettings settings;
    DateFields fields; // Sunday 5 March 2023, 0:05:07
    fields.year = 2023;
    fields.month = 3;
    fields.day = 5;
    fields.weekday = 0;
    fields.minute = 5;
    fields.second = 7;
    const PictureCase cases[] = {
        {u"d/M/y", "5/3/23"},
        {u"dd/MM/yy", "05/03/23"},
        {u"yyyy-MM-dd", "2023-03-05"},
        {u"ddd d MMM", "Sun 5 Mar"},
        {u"dddd, MMMM d", "Sunday, March 5"},
        {u"h:mm:ss tt", "12:05:07 AM"},
        {u"hh:m:s t", "12:5:7 A"},
        {u"HH:mm", "00:05"},
        {u"'at' H 'o''clock'", "at 0 o'clock"},
        {u"'unterminated", "unterminated"},
        {u"[d]", "[5]"},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(u8(internal::pictureText(c.picture, fields, settings)), c.text);
    }
}

// The 150 x's are not date elements, so they are copied, and the result stops at 100 characters.
TEST(DatePictures, CutEachPartAtOneHundredCharacters) {
    const std::u16string longPicture(150, u'x');
    EXPECT_EQ(internal::pictureText(longPicture, DateFields{}, LocaleSettings{}).size(), 100u);
}

} // namespace
} // namespace vexa::display
