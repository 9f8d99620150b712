#pragma once
// Helpers shared by the display sources and reached by the display tests; no other folder
// includes this header.

#include "display.h"

#include <string_view>

namespace vexa::display::internal {

// What a POSIX date format (nl_langinfo(D_FMT), "%m/%d/%y") says about short dates.
struct DateConventions {
    DateOrder order = DateOrder::MonthDayYear;
    char16_t separator = u'/';
};
DateConventions dateConventionsFromFormat(std::u16string_view posixFormat);
// The one separator between the hour, minutes and seconds of a POSIX time format
// (nl_langinfo(T_FMT)); ':' when there is none.
char16_t timeSeparatorFromFormat(std::u16string_view posixFormat);
// The date order and both separators from the POSIX date and time formats.
void takeDateAndTimeFormats(LocaleSettings& settings, std::u16string_view dateFormat,
                            std::u16string_view timeFormat);

// The negative currency mode (0..15) that the localeconv fields of negative amounts describe.
std::uint8_t negativeCurrencyMode(bool symbolPrecedes, bool separatedBySpace, int signPosition);

// A picture ("d-MMM-yy", "h:mm tt") filled in with the fields of a date.
std::u16string pictureText(std::u16string_view picture, const DateFields& fields,
                           const LocaleSettings& settings);

// The General format, for values shown without a format of their own.
const model::NumberFormat& generalFormat();

// Numbers: the General display, the display through a number format, and the General
// display shortened to fit (none when even no decimals fit).
std::u16string generalNumberText(double number);
std::u16string formattedNumberText(double number, const model::NumberFormat& format);
std::optional<std::u16string> narrowGeneralText(double number, const Measure& measure);

// A serial through the pictures of a date/time format.
std::u16string pictureDateText(double serial, const model::NumberFormat& format);

} // namespace vexa::display::internal
