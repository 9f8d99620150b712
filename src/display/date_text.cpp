/*
 * Turns a date serial into display text by filling date and time pictures with calendar fields.
 * pictureText walks a picture, copies quoted runs literally and hands each run of one repeated
 * character to appendElement, which reads the fields and the regional names and AM/PM texts; the
 * result is cut to kMaxPartLength. pictureDateText fills the format's date and time pictures
 * separately and joins them with one space, falling back to dateToText when a format has neither
 * picture. Both paths return the error text when fieldsFromSerial rejects the serial.
 */
#include "display.h"

#include "display_internal.h"

#include <cmath>

namespace vexa::display {
namespace {

constexpr std::u16string_view kErrDateTime = u"!!ErrDateTime";
constexpr std::u16string_view kGeneralTimePicture = u"H:mm:ss";
// Each part of a date/time display is cut to this length.
constexpr std::size_t kMaxPartLength = 100;
constexpr char16_t kQuote = u'\'';

// Builds the decimal digits right to left, then pads with leading zeros up to minimumDigits; 7
// with two digits gives "07", while 2024 with two gives "2024" because nothing is cut.
void appendNumber(std::u16string& out, int number, int minimumDigits) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + number % 10));
        number /= 10;
    } while (number > 0);
    if (static_cast<int>(digits.size()) < minimumDigits)
        out.append(static_cast<std::size_t>(minimumDigits) - digits.size(), u'0');
    out += digits;
}

// Hours 0 and 12 both show as 12, and 13..23 become 1..11; 15 gives 3.
int twelveHour(int hour) {
    return hour % 12 == 0 ? 12 : hour % 12;
}

// One run of a picture letter: 'd', "dd", "ddd", "dddd", 'M' ... 'tt'.
void appendElement(std::u16string& out, char16_t letter, int count, const DateFields& f,
                   const LocaleSettings& settings) {
    // A run of two or more letters pads numbers to two digits; a single letter shows the number
    // without padding.
    const int two = count >= 2 ? 2 : 1;
    switch (letter) {
    case u'd':
        // Up to two 'd's print the day of the month; three take the weekday's abbreviation and
        // four or more its full name, indexed by weekday 0..6.
        if (count <= 2)
            appendNumber(out, f.day, two);
        else
            out += count == 3 ? settings.dayAbbreviations[f.weekday] : settings.dayNames[f.weekday];
        return;
    case u'M':
        // The name tables start at index 0, hence month - 1 for months numbered 1..12.
        if (count <= 2)
            appendNumber(out, f.month, two);
        else
            out += count == 3 ? settings.monthAbbreviations[f.month - 1]
                              : settings.monthNames[f.month - 1];
        return;
    case u'y':
        // 'y' and 'yy' print the last two digits (2024 gives "24"); three or more print the whole
        // year padded to four digits.
        if (count <= 2)
            appendNumber(out, f.year % 100, two);
        else
            appendNumber(out, f.year, 4);
        return;
    case u'h':
        appendNumber(out, twelveHour(f.hour), two);
        return;
    case u'H':
        appendNumber(out, f.hour, two);
        return;
    case u'm':
        appendNumber(out, f.minute, two);
        return;
    case u's':
        appendNumber(out, f.second, two);
        return;
    case u't': {
        const std::u16string& designator = f.hour < 12 ? settings.amText : settings.pmText;
        // A single 't' keeps only the first character of the AM or PM text; hour 12 and later
        // count as PM.
        out += count == 1 ? designator.substr(0, 1) : designator;
        return;
    }
    default:
        // Any other character, such as a separator, is repeated as often as it ran.
        out.append(static_cast<std::size_t>(count), letter);
    }
}

// Text between quotes is copied as it stands; two quotes inside stand for one.
std::size_t appendQuoted(std::u16string& out, std::u16string_view picture, std::size_t open) {
    // Returns the position after the closing quote, or the picture's end when no quote closes the
    // run; the picture 'o''clock' copies o'clock.
    std::size_t i = open + 1;
    while (i < picture.size()) {
        if (picture[i] != kQuote) {
            out += picture[i++];
        } else if (i + 1 < picture.size() && picture[i + 1] == kQuote) {
            out += kQuote;
            i += 2;
        } else {
            return i + 1;
        }
    }
    return i;
}

// An empty part leaves no separating space.
std::u16string joinParts(std::u16string date, std::u16string time) {
    if (date.empty())
        return time;
    if (time.empty())
        return date;
    return date + u" " + time;
}

} // namespace

namespace internal {

std::u16string pictureText(std::u16string_view picture, const DateFields& fields,
                           const LocaleSettings& settings) {
    std::u16string out;
    std::size_t i = 0;
    while (i < picture.size()) {
        if (picture[i] == kQuote) {
            i = appendQuoted(out, picture, i);
            continue;
        }
        // A run is every consecutive copy of the same character, so "dddd" is one element and
        // "dd/" two.
        std::size_t end = i;
        while (end < picture.size() && picture[end] == picture[i])
            ++end;
        appendElement(out, picture[i], static_cast<int>(end - i), fields, settings);
        i = end;
    }
    // The cut applies to the filled text, after long names have been substituted.
    if (out.size() > kMaxPartLength)
        out.resize(kMaxPartLength);
    return out;
}

std::u16string pictureDateText(double serial, const model::NumberFormat& format) {
    // A date/time format with neither picture shows the General date text instead.
    if (format.datePicture.empty() && format.timePicture.empty())
        return dateToText(serial);
    const std::optional<DateFields> fields = fieldsFromSerial(serial);
    if (!fields)
        return std::u16string(kErrDateTime);
    const LocaleSettings& settings = localeSettings();
    return joinParts(pictureText(format.datePicture, *fields, settings),
                     pictureText(format.timePicture, *fields, settings));
}

} // namespace internal

std::u16string dateToText(double serial) {
    const std::optional<DateFields> fields = fieldsFromSerial(serial);
    if (!fields)
        return std::u16string(kErrDateTime);
    const LocaleSettings& settings = localeSettings();
    // Whole days before day 0 show their date too, not only days from 1 on.
    const bool showDate = std::fabs(serial) >= 1;
    // A time appears for serial 0, which would otherwise show nothing, and for any serial with a
    // fraction; 2.5 shows the date and "12:00:00", 0.25 only the time.
    const bool showTime = serial == 0 || serial != std::trunc(serial);
    std::u16string date, time;
    if (showDate)
        date = internal::pictureText(shortDatePicture(settings), *fields, settings);
    if (showTime)
        time =
            internal::pictureText(localPicture(kGeneralTimePicture, settings), *fields, settings);
    return joinParts(std::move(date), std::move(time));
}

} // namespace vexa::display
