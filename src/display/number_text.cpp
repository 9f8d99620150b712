/*
 * Turns doubles into display text and builds the format code of a number format. Most paths print
 * C-notation ASCII with std::to_chars, then localNumber swaps the point for the locale's decimal
 * separator. formattedNumberText instead assembles its text from the format's sign prefixes and
 * suffixes, grouped integer digits and the locale separators. narrowGeneralText asks a
 * caller-supplied Measure which decimal count fits.
 */
#include "display.h"

#include "display_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace vexa::display {
namespace {

// Room for the longest fixed-notation double: 309 integer digits, sign, point and decimals.
constexpr std::size_t kNumberBuffer = 400;
constexpr int kMaxFixedDecimals = 20;
// This is also the last index of kRoundingSteps, so capping decimals here keeps roundWithBias
// inside that table.
constexpr int kMaxFormatDecimals = 9;

// General shows numbers beyond these magnitudes in exponent form.
constexpr double kExponentAbove = 1e10;
constexpr double kExponentBelow = 1e-4;
constexpr int kExponentDecimals = 14;
// General prints 17 decimals below the first limit and one fewer below each next one, 4 at
// and above the last: at most 14 significant digits.
constexpr double kDecimalLimits[] = {1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3,
                                     1e4,  1e5,  1e6,  1e7, 1e8, 1e9};
constexpr int kMostGeneralDecimals = 17;
constexpr int kFewestGeneralDecimals = 4;

// 10^-d for the decimals of a number format.
constexpr double kRoundingSteps[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9};
// Rounds half away from zero, slightly generously, so that 1.005 with 2 decimals (stored a
// hair below 1.005) still becomes 1.01.
constexpr double kRoundingBias = 0.50000000025;

// A fitted General number starts with 2 decimals and tries more while they fit, up to 8.
constexpr int kFirstNarrowDecimals = 2;
constexpr int kLastRaisedDecimals = 7;
constexpr int kNarrowDecimalsStep = 2;

std::string fixedAscii(double number, int decimals) {
    char buffer[kNumberBuffer];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// Only text with a point is trimmed, so "100" stays while "1.500" becomes "1.5" and "2.000"
// becomes "2".
void dropTrailingZeros(std::string& text) {
    if (text.find('.') == std::string::npos)
        return;
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
}

// The C-notation text with the locale's decimal separator.
std::u16string localNumber(std::string_view ascii) {
    const char16_t separator = localeSettings().decimalSeparator;
    std::u16string text;
    text.reserve(ascii.size());
    for (char c : ascii)
        text += c == '.' ? separator : static_cast<char16_t>(c);
    return text;
}

// Each limit the magnitude reaches removes one decimal. For 123.4, the limits 1e-3 through 1e2 are
// passed (six of them), giving 11 decimals: 3 integer digits plus 11 makes 14 significant.
int generalDecimals(double magnitude) {
    int decimals = kMostGeneralDecimals;
    for (double limit : kDecimalLimits) {
        if (magnitude < limit)
            return decimals;
        --decimals;
    }
    return kFewestGeneralDecimals;
}

// "1.23450000000000e+11" becomes "1.2345e11", "1.00000000000000e-05" becomes "1e-5".
std::string exponentAscii(double number) {
    char buffer[kNumberBuffer];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number,
                                      std::chars_format::scientific, kExponentDecimals);
    const std::string_view printed(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // to_chars in scientific form always writes 'e', a sign and at least two exponent digits, so
    // find succeeds and the sign can be dropped unconditionally. The zero-stripping loop keeps the
    // last digit, turning "+11" into "11" and "-05" into "5".
    const std::size_t e = printed.find('e');
    std::string mantissa(printed.substr(0, e));
    dropTrailingZeros(mantissa);
    std::string_view exponent = printed.substr(e + 1);
    const bool negative = exponent.front() == '-';
    exponent.remove_prefix(1);
    while (exponent.size() > 1 && exponent.front() == '0')
        exponent.remove_prefix(1);
    return mantissa + (negative ? "e-" : "e") + std::string(exponent);
}

double roundWithBias(double value, int decimals) {
    // Expects decimals in 0..9. For 1.005 with 2 decimals, adding 0.0050000000025 gives
    // 101.00000000024 steps, which floors to 101, so the result is 1.01. A negative value is
    // rounded as its magnitude and negated, so -2.5 with 0 decimals becomes -3.
    const double step = kRoundingSteps[decimals];
    const double rounded = value >= 0 ? std::floor((step * kRoundingBias + value) / step) * step
                                      : -std::floor((step * kRoundingBias - value) / step) * step;
    // Dividing a huge value by a small step can reach infinity; the value is then returned
    // unrounded.
    return std::isfinite(rounded) ? rounded : value;
}

// The integer digits with a separator after each digit that has a multiple of three digits
// after it.
std::u16string groupedDigits(std::string_view digits, std::u16string_view separator) {
    // "1234567" with "," gives "1,234,567": separators follow the digits that have 6 and 3 digits
    // after them.
    std::u16string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        grouped += static_cast<char16_t>(digits[i]);
        const std::size_t after = digits.size() - 1 - i;
        if (after > 0 && after % 3 == 0)
            grouped += separator;
    }
    return grouped;
}

// "0", "0.00" or "#,##0.00", as the format's decimals and grouping ask.
std::u16string digitPicture(const model::NumberFormat& format) {
    const LocaleSettings& settings = localeSettings();
    std::u16string picture = format.thousands ? u"#" + settings.thousandsSeparator + u"##0" : u"0";
    // Capped the same way as in formattedNumberText, so the code and the shown text agree on
    // decimals.
    const int decimals = std::min<int>(format.decimals, kMaxFormatDecimals);
    if (decimals > 0)
        picture +=
            settings.decimalSeparator + std::u16string(static_cast<std::size_t>(decimals), u'0');
    return picture;
}

std::u16string numberCode(const model::NumberFormat& format) {
    const std::u16string digits = digitPicture(format);
    std::u16string code = format.positivePrefix + digits + format.positiveSuffix;
    // The negative section is left out when it is only a minus before the positive prefix, with
    // the same suffix. Prefix "$" with "-$" gives one section, while "(" and ")" around a
    // 2-decimal number gives "0.00;(0.00)".
    const bool plainMinus = format.negativePrefix == u"-" + format.positivePrefix &&
                            format.negativeSuffix == format.positiveSuffix;
    if (!plainMinus)
        code += u';' + format.negativePrefix + digits + format.negativeSuffix;
    return code;
}

std::u16string dateTimeCode(const model::NumberFormat& format) {
    if (format.datePicture.empty() || format.timePicture.empty())
        return format.datePicture + format.timePicture;
    return format.datePicture + u' ' + format.timePicture;
}

} // namespace

std::u16string numberFormatCode(const model::NumberFormat& format) {
    switch (format.kind) {
    case model::FormatKind::Text:
        return u"Text";
    case model::FormatKind::DateTime:
        return dateTimeCode(format);
    case model::FormatKind::Number:
        break;
    }
    return format.general ? u"General" : numberCode(format);
}

std::u16string fixedText(double number, int decimals, bool trim) {
    std::string ascii = fixedAscii(number, std::clamp(decimals, 0, kMaxFixedDecimals));
    if (trim)
        dropTrailingZeros(ascii);
    return localNumber(ascii);
}

std::u16string significantText(double number, int digits) {
    char buffer[kNumberBuffer];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number,
                                      std::chars_format::general, std::clamp(digits, 1, 17));
    return localNumber(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

namespace internal {

std::u16string generalNumberText(double number) {
    // Zero, including -0, prints "0" and stays out of the exponent branch, which would otherwise
    // take it since 0 is below kExponentBelow.
    if (number == 0)
        return u"0";
    const double magnitude = std::fabs(number);
    if (magnitude > kExponentAbove || magnitude < kExponentBelow)
        return localNumber(exponentAscii(number));
    std::string ascii = fixedAscii(number, generalDecimals(magnitude));
    dropTrailingZeros(ascii);
    return localNumber(ascii);
}

std::u16string formattedNumberText(double number, const model::NumberFormat& format) {
    const int decimals = std::min<int>(format.decimals, kMaxFormatDecimals);
    // Scaling comes before rounding, so 0.12345 as a percent with 1 decimal rounds 12.345 down to
    // 12.3.
    const double scaled = format.percent ? number * 100 : number;
    // A percent can overflow where the number itself did not.
    if (!std::isfinite(scaled))
        return model::errorValueText(static_cast<std::int32_t>(model::ErrorValue::Num));
    double rounded = roundWithBias(scaled, decimals);
    // A negative number that rounds to zero loses its sign, as General shows it.
    if (rounded == 0)
        rounded = 0;
    const std::string printed = fixedAscii(rounded, decimals);
    // The sign is read from the printed text, so the prefix choice follows the rounded value;
    // digits holds the number without its minus.
    const bool negative = printed.front() == '-';
    const std::string_view digits = std::string_view(printed).substr(negative ? 1 : 0);
    const std::size_t point = digits.find('.');
    const std::string_view integer = digits.substr(0, point);
    const LocaleSettings& settings = localeSettings();

    std::u16string text = negative ? format.negativePrefix : format.positivePrefix;
    if (format.thousands)
        text += groupedDigits(integer, settings.thousandsSeparator);
    else
        text.append(integer.begin(), integer.end());
    if (point != std::string_view::npos) {
        text += settings.decimalSeparator;
        text.append(digits.begin() + static_cast<std::ptrdiff_t>(point) + 1, digits.end());
    }
    text += negative ? format.negativeSuffix : format.positiveSuffix;
    return text;
}

std::optional<std::u16string> narrowGeneralText(double number, const Measure& measure) {
    std::optional<std::string> fitted;
    int decimals = kFirstNarrowDecimals;
    // Decimals go up by 2 while the first try fits, then down by 1 to the first fit. If 2, 4 and 6
    // fit but 8 does not, 7 is tried and kept. If nothing down to 0 fits, the result is nullopt.
    for (;;) {
        bool firstTry = true;
        for (; decimals >= 0; --decimals, firstTry = false) {
            std::string attempt = fixedAscii(number, decimals);
            if (measure.fits(localNumber(attempt))) {
                fitted = std::move(attempt);
                break;
            }
        }
        if (decimals < 0 || !firstTry || decimals > kLastRaisedDecimals)
            break;
        decimals += kNarrowDecimalsStep;
    }
    if (!fitted)
        return std::nullopt;
    dropTrailingZeros(*fitted);
    // Trimming a small negative such as -0.001 at 2 decimals leaves "-0", which is shown as "0".
    if (*fitted == "-0")
        *fitted = "0";
    return localNumber(*fitted);
}

} // namespace internal
} // namespace vexa::display
