/*
 * Holds the application's one LocaleSettings, derives the date pictures and the 16 built-in number
 * formats from it, and reads the process locale into a fresh LocaleSettings. systemLocaleSettings
 * reads LC_NUMERIC, LC_TIME and LC_MONETARY only when each is not in the C or POSIX locale, so the
 * others keep the struct defaults. Date order and separators come from parsing the POSIX date and
 * time formats: composite conversions are expanded, the date or time conversions are picked out,
 * and the literal gaps between them give the separator. Reading the locale changes nothing until
 * the result is passed to setLocaleSettings or install.
 */
#include "display.h"

#include "display_internal.h"

#include <climits>
#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace vexa::display {
namespace {

// A function-local static created on first use; every caller reads and writes the same object.
LocaleSettings& current() {
    static LocaleSettings settings;
    return settings;
}

// ---- pictures and formats -------------------------------------------------------------------

struct OrderPictures {
    std::u16string_view shortDate;
    std::u16string_view longYearDate;
};
// Indexed by DateOrder.
constexpr OrderPictures kOrderPictures[] = {
    {u"M/d/yy", u"M/d/yyyy"},
    {u"d/M/yy", u"d/M/yyyy"},
    {u"yy/M/d", u"yyyy/M/d"},
};

// Relies on DateOrder's values 0..2 matching the rows of kOrderPictures.
const OrderPictures& orderPictures(const LocaleSettings& settings) {
    return kOrderPictures[static_cast<int>(settings.dateOrder)];
}

model::NumberFormat numberFormat(int decimals) {
    model::NumberFormat format;
    format.decimals = static_cast<std::uint8_t>(decimals);
    // Plain numbers show negatives with a leading minus and no suffix.
    format.negativePrefix = u"-";
    return format;
}

bool parenthesisedNegativeCurrency(std::uint8_t mode) {
    return mode == 0 || mode == 4 || mode == 14 || mode == 15;
}

// Places the symbol by currencyPosition and builds the negative affixes from the positive ones;
// with the default "$" as prefix and mode 0, a negative amount is written between "($" and ")".
model::NumberFormat currencyFormat(const LocaleSettings& settings, int decimals) {
    model::NumberFormat format;
    format.decimals = static_cast<std::uint8_t>(decimals);
    format.thousands = true;
    const std::u16string& symbol = settings.currencySymbol;
    switch (settings.currencyPosition) {
    case CurrencyPosition::Prefix:
        format.positivePrefix = symbol;
        break;
    case CurrencyPosition::PrefixWithSpace:
        format.positivePrefix = symbol + u" ";
        break;
    case CurrencyPosition::Suffix:
        format.positiveSuffix = symbol;
        break;
    case CurrencyPosition::SuffixWithSpace:
        format.positiveSuffix = u" " + symbol;
        break;
    }
    if (parenthesisedNegativeCurrency(settings.negativeCurrencyMode)) {
        format.negativePrefix = u"(" + format.positivePrefix;
        format.negativeSuffix = format.positiveSuffix + u")";
    } else {
        format.negativePrefix = u"-" + format.positivePrefix;
        format.negativeSuffix = format.positiveSuffix;
    }
    return format;
}

// Two decimals with the percent flag and a "%" after both positive and negative amounts.
model::NumberFormat percentFormat() {
    model::NumberFormat format = numberFormat(2);
    format.percent = true;
    format.positiveSuffix = u"%";
    format.negativeSuffix = u"%";
    return format;
}

// Either picture may be empty; pictureDateText then shows only the other part without a joining
// space.
model::NumberFormat dateTimeFormat(std::u16string datePicture, std::u16string timePicture) {
    model::NumberFormat format;
    format.kind = model::FormatKind::DateTime;
    format.datePicture = std::move(datePicture);
    format.timePicture = std::move(timePicture);
    return format;
}

// ---- reading the process locale -------------------------------------------------------------

// Locale texts are taken as UTF-8, the encoding of every locale Debian generates.
std::u16string localeText(const char* text, std::size_t maxLength) {
    // A null text becomes empty; the result is cut to maxLength UTF-16 units, so a six-unit
    // currency symbol keeps its first five.
    std::u16string converted = model::utf16FromUtf8(text ? text : "");
    if (converted.size() > maxLength)
        converted.resize(maxLength);
    return converted;
}

std::u16string langinfoText(nl_item item, std::size_t maxLength = 64) {
    return localeText(nl_langinfo(item), maxLength);
}

// True when the category's locale name is unavailable, "C", "POSIX" or starts with "C.", as
// "C.UTF-8" does.
bool usesPlainConventions(int category) {
    const char* name = std::setlocale(category, nullptr);
    if (!name)
        return true;
    return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
           std::strncmp(name, "C.", 2) == 0;
}

void readNumeric(LocaleSettings& settings) {
    const std::lconv* conventions = std::localeconv();
    // Only the first unit of the decimal point is kept; an empty one leaves the default '.'.
    const std::u16string decimal = localeText(conventions->decimal_point, 1);
    if (!decimal.empty())
        settings.decimalSeparator = decimal[0];
    // Stored as the locale gives it, up to four units; an empty separator stays empty.
    settings.thousandsSeparator = localeText(conventions->thousands_sep, 4);
    // POSIX locales have no list separator; where the comma is the decimal separator,
    // lists are separated by semicolons.
    settings.listSeparator = settings.decimalSeparator == u',' ? u';' : u',';
}

void readNames(LocaleSettings& settings) {
    for (int i = 0; i < 12; ++i) {
        // Adding i to MON_1, ABMON_1, DAY_1 and ABDAY_1 relies on their items being consecutive;
        // DAY_1 is Sunday, matching weekday 0.
        settings.monthNames[i] = langinfoText(static_cast<nl_item>(MON_1 + i));
        settings.monthAbbreviations[i] = langinfoText(static_cast<nl_item>(ABMON_1 + i));
    }
    for (int i = 0; i < 7; ++i) {
        settings.dayNames[i] = langinfoText(static_cast<nl_item>(DAY_1 + i));
        settings.dayAbbreviations[i] = langinfoText(static_cast<nl_item>(ABDAY_1 + i));
    }
}

void readTime(LocaleSettings& settings) {
    // Date order and both separators come from the locale's D_FMT and T_FMT strings.
    internal::takeDateAndTimeFormats(settings, langinfoText(D_FMT), langinfoText(T_FMT));
    settings.amText = langinfoText(AM_STR, 15);
    settings.pmText = langinfoText(PM_STR, 15);
    readNames(settings);
}

// localeconv marks a field the locale leaves unspecified with CHAR_MAX.
bool specified(char field) {
    return field != CHAR_MAX;
}

void readMonetary(LocaleSettings& settings) {
    const std::lconv* conventions = std::localeconv();
    settings.currencySymbol = localeText(conventions->currency_symbol, 5);
    // The position changes only when both fields are given; otherwise the Prefix default stays.
    if (specified(conventions->p_cs_precedes) && specified(conventions->p_sep_by_space)) {
        const bool space = conventions->p_sep_by_space != 0;
        if (conventions->p_cs_precedes)
            settings.currencyPosition =
                space ? CurrencyPosition::PrefixWithSpace : CurrencyPosition::Prefix;
        else
            settings.currencyPosition =
                space ? CurrencyPosition::SuffixWithSpace : CurrencyPosition::Suffix;
    }
    // The negative mode needs all three fields; with any of them unspecified, mode 0 stays.
    if (specified(conventions->n_cs_precedes) && specified(conventions->n_sep_by_space) &&
        specified(conventions->n_sign_posn))
        settings.negativeCurrencyMode = internal::negativeCurrencyMode(
            conventions->n_cs_precedes != 0, conventions->n_sep_by_space != 0,
            conventions->n_sign_posn);
}

} // namespace

LocaleSettings systemLocaleSettings() {
    LocaleSettings settings;
    if (!usesPlainConventions(LC_NUMERIC))
        readNumeric(settings);
    if (!usesPlainConventions(LC_TIME))
        readTime(settings);
    if (!usesPlainConventions(LC_MONETARY))
        readMonetary(settings);
    return settings;
}

const LocaleSettings& localeSettings() {
    return current();
}

void setLocaleSettings(const LocaleSettings& settings) {
    current() = settings;
}

std::u16string localPicture(std::u16string_view picture, const LocaleSettings& settings) {
    std::u16string local(picture);
    for (char16_t& c : local) {
        if (c == u'/')
            c = settings.dateSeparator;
        else if (c == u':')
            c = settings.timeSeparator;
    }
    return local;
}

std::u16string shortDatePicture(const LocaleSettings& settings) {
    return localPicture(orderPictures(settings).shortDate, settings);
}

std::u16string longYearDatePicture(const LocaleSettings& settings) {
    return localPicture(orderPictures(settings).longYearDate, settings);
}

std::vector<model::NumberFormat> builtInFormats(const LocaleSettings& settings) {
    model::NumberFormat general;
    general.general = true;
    model::NumberFormat text;
    text.kind = model::FormatKind::Text;
    const std::u16string shortDate = shortDatePicture(settings);
    // The position in this list is the format index: General 0, then 0 and 2 decimals, currency
    // with 0 and 2, percent 5, dates 6..9, times 10..13, date with time 14 and Text 15, matching
    // the k...Format constants.
    return {general,
            numberFormat(0),
            numberFormat(2),
            currencyFormat(settings, 0),
            currencyFormat(settings, 2),
            percentFormat(),
            dateTimeFormat(shortDate, u""),
            dateTimeFormat(u"d-MMM-yy", u""),
            dateTimeFormat(u"d-MMM", u""),
            dateTimeFormat(u"MMM-yy", u""),
            dateTimeFormat(u"", localPicture(u"h:mm tt", settings)),
            dateTimeFormat(u"", localPicture(u"H:mm", settings)),
            dateTimeFormat(u"", localPicture(u"h:mm:ss tt", settings)),
            dateTimeFormat(u"", localPicture(u"H:mm:ss", settings)),
            dateTimeFormat(shortDate, localPicture(u"H:mm", settings)),
            text};
}

namespace internal {
namespace {

// Replaces the conversions that stand for others ("%D" is "%m/%d/%y").
std::u16string expandComposites(std::u16string_view format) {
    struct Composite {
        char16_t conversion;
        std::u16string_view expansion;
    };
    // Only these five are expanded, each once, and an expansion is not scanned again; "%T" gives
    // "%H:%M:%S".
    static constexpr Composite kComposites[] = {
        {u'D', u"%m/%d/%y"}, {u'F', u"%Y-%m-%d"},    {u'T', u"%H:%M:%S"},
        {u'R', u"%H:%M"},    {u'r', u"%I:%M:%S %p"},
    };
    std::u16string expanded;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const Composite* found = nullptr;
        // A '%' at the very end, or before a letter not listed, is copied unchanged with the
        // character after it.
        if (format[i] == u'%' && i + 1 < format.size())
            for (const Composite& composite : kComposites)
                if (composite.conversion == format[i + 1])
                    found = &composite;
        if (found) {
            expanded += found->expansion;
            ++i;
        } else {
            expanded += format[i];
        }
    }
    return expanded;
}

// The E and O modifiers and the padding and case flags that may stand between '%' and the
// conversion letter.
bool isConversionFlag(char16_t c) {
    return c == u'E' || c == u'O' || c == u'-' || c == u'_' || c == u'0' || c == u'^' || c == u'#';
}

// 'd', 'm' or 'y' for a conversion that prints a day, month or year; 0 for the others.
char dateField(char16_t conversion) {
    switch (conversion) {
    case u'd':
    case u'e':
        return 'd';
    case u'm':
    case u'b':
    case u'B':
    case u'h':
        return 'm';
    case u'y':
    case u'Y':
    // The century and both week-based years count as a year field too.
    case u'C':
    case u'g':
    case u'G':
        return 'y';
    default:
        return 0;
    }
}

struct Conversion {
    char16_t letter = 0;
    std::size_t end = 0; // the position after it
};

// Skips any flags after the '%', so "%-d" reads as 'd'; a '%' with no letter left after it gives
// letter 0 and ends at the format's end.
Conversion conversionAt(std::u16string_view format, std::size_t percent) {
    std::size_t i = percent + 1;
    while (i < format.size() && isConversionFlag(format[i]))
        ++i;
    if (i >= format.size())
        return {0, i};
    return {format[i], i + 1};
}

DateOrder orderOfFields(std::string_view fields, char16_t separator) {
    // Only the first three distinct fields decide; "%d.%m.%Y" gives "dmy". With fewer than three,
    // a '.' separator means day-month-year and any other month-day-year.
    if (fields.substr(0, 3) == "mdy")
        return DateOrder::MonthDayYear;
    if (fields.substr(0, 3) == "dmy")
        return DateOrder::DayMonthYear;
    if (fields.substr(0, 3) == "ymd")
        return DateOrder::YearMonthDay;
    // The handheld's rule for orders it does not know.
    return separator == u'.' ? DateOrder::DayMonthYear : DateOrder::MonthDayYear;
}

// The literal texts between consecutive conversions that the predicate picks, in order, and
// the letters of those conversions.
struct PickedConversions {
    std::u16string letters;
    std::vector<std::u16string> gaps;
};

// Text around unpicked conversions stays in the current gap; the text before the first picked
// conversion and after the last is never stored, so gaps has one entry fewer than letters.
// "%d.%m.%Y" gives letters "dmY" and gaps "." and ".".
template <class Picks> PickedConversions pickConversions(std::u16string_view format, Picks picks) {
    PickedConversions picked;
    std::u16string gap;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != u'%') {
            gap += format[i++];
            continue;
        }
        const Conversion conversion = conversionAt(format, i);
        i = conversion.end;
        if (!picks(conversion.letter))
            continue;
        if (!picked.letters.empty())
            picked.gaps.push_back(gap);
        picked.letters += conversion.letter;
        gap.clear();
    }
    return picked;
}

bool isAsciiLetterOrDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The one character that opens every gap between the fields, or none (0). Formats that spell
// the fields out ("%Y年%m月%d日") have no such character, and typed input cannot use a word.
char16_t commonSeparator(const std::vector<std::u16string>& gaps) {
    // Only the first character of each gap counts, so "%d. %m. %Y" yields '.'; fewer than two
    // picked fields, an empty gap or differing first characters give 0.
    if (gaps.empty() || gaps.front().empty())
        return 0;
    const char16_t separator = gaps.front().front();
    for (const std::u16string& gap : gaps)
        if (gap.empty() || gap.front() != separator)
            return 0;
    return isAsciiLetterOrDigit(separator) ? 0 : separator;
}

} // namespace

DateConventions dateConventionsFromFormat(std::u16string_view posixFormat) {
    // Each field counts at its first appearance; "%Y-%m-%d" gives fields "ymd" and separator '-'.
    const std::u16string format = expandComposites(posixFormat);
    const PickedConversions picked =
        pickConversions(format, [](char16_t letter) { return dateField(letter) != 0; });
    std::string fields;
    for (char16_t letter : picked.letters)
        if (fields.find(dateField(letter)) == std::string::npos)
            fields += dateField(letter);
    DateConventions conventions;
    // Without a common separator the default '/' stays, and it also feeds the order fallback.
    if (const char16_t separator = commonSeparator(picked.gaps))
        conventions.separator = separator;
    conventions.order = orderOfFields(fields, conventions.separator);
    return conventions;
}

char16_t timeSeparatorFromFormat(std::u16string_view posixFormat) {
    const std::u16string format = expandComposites(posixFormat);
    // Hours, minutes and seconds in either clock; "%r" expands to "%I:%M:%S %p" and so gives ':'.
    const PickedConversions picked = pickConversions(format, [](char16_t letter) {
        return letter == u'H' || letter == u'I' || letter == u'k' || letter == u'l' ||
               letter == u'M' || letter == u'S';
    });
    const char16_t separator = commonSeparator(picked.gaps);
    return separator ? separator : u':';
}

void takeDateAndTimeFormats(LocaleSettings& settings, std::u16string_view dateFormat,
                            std::u16string_view timeFormat) {
    const DateConventions date = dateConventionsFromFormat(dateFormat);
    settings.dateOrder = date.order;
    settings.dateSeparator = date.separator;
    settings.timeSeparator = timeSeparatorFromFormat(timeFormat);
}

std::uint8_t negativeCurrencyMode(bool symbolPrecedes, bool separatedBySpace, int signPosition) {
    // Sign position 0 puts the amount in parentheses: modes 0 "($1)", 14 "($ 1)", 4 "(1$)"
    // and 15 "(1 $)"; otherwise a leading minus: 1 "-$1", 9 "-$ 1", 5 "-1$", 8 "-1 $".
    if (signPosition == 0) {
        if (symbolPrecedes)
            return separatedBySpace ? 14 : 0;
        return separatedBySpace ? 15 : 4;
    }
    // Any nonzero sign position counts as a leading minus here.
    if (symbolPrecedes)
        return separatedBySpace ? 9 : 1;
    return separatedBySpace ? 8 : 5;
}

} // namespace internal
} // namespace vexa::display
