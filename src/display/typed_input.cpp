#include "display.h"

#include "platform/platform.h"

#include <charconv>
#include <cmath>
#include <string>

namespace vexa::display {
namespace {

// A run of digits saturates here: no date or time field is that large, so a longer run is
// simply invalid.
constexpr int kDigitRunLimit = 65535;
// Two-digit years: 0..29 are 2000..2029, 30..99 are 1930..1999.
constexpr int kCenturyPivot = 30;
constexpr int kShortYearLimit = 100;
// Day 0 of the serial dates, the date of a time typed alone.
constexpr DateFields kDayZero = {1899, 12, 0, 30, 0, 0, 0, 0};
constexpr double kPercent = 0.01;

using model::isAsciiLetter;
using model::isDigit;
using model::isSpace;

// Letters of other scripts count as letters of a word.
bool isWordStart(char16_t c) {
    return isAsciiLetter(c) || c == u'_' || c >= 0x80;
}
bool isWordPart(char16_t c) {
    return isWordStart(c) || isDigit(c);
}

bool at(std::u16string_view text, std::size_t i, char16_t c) {
    return i < text.size() && text[i] == c;
}

std::size_t skipSpaces(std::u16string_view text, std::size_t i) {
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

struct DigitRun {
    int value = 0;
    std::size_t end = 0;
    bool present = false;
};

DigitRun readDigits(std::u16string_view text, std::size_t i) {
    DigitRun run;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        run.value = std::min(run.value * 10 + (text[i] - u'0'), kDigitRunLimit);
        run.present = true;
    }
    run.end = i;
    return run;
}

int fullYear(int year) {
    if (year >= kShortYearLimit)
        return year;
    return year < kCenturyPivot ? 2000 + year : 1900 + year;
}

// ---- date/time literals ---------------------------------------------------------------------

// The fields read so far; hours may exceed a day until they are validated.
struct Reading {
    int year = kDayZero.year;
    int month = kDayZero.month;
    int day = kDayZero.day;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

DateTimeLiteral invalidLiteral(std::size_t start) {
    DateTimeLiteral literal;
    literal.status = LiteralStatus::Invalid;
    literal.end = start;
    return literal;
}

// Validates the fields and turns them into the serial.
DateTimeLiteral finish(const Reading& r, DateTimeLiteral literal, std::size_t start) {
    const auto fits16 = [](int field) { return field >= 0 && field <= kDigitRunLimit; };
    if (!fits16(r.year) || !fits16(r.month) || !fits16(r.day) || !fits16(r.hour))
        return invalidLiteral(start);
    DateFields fields;
    fields.year = static_cast<std::uint16_t>(r.year);
    fields.month = static_cast<std::uint16_t>(r.month);
    fields.day = static_cast<std::uint16_t>(r.day);
    fields.hour = static_cast<std::uint16_t>(r.hour);
    fields.minute = static_cast<std::uint16_t>(r.minute);
    fields.second = static_cast<std::uint16_t>(r.second);
    const std::optional<double> serial = serialFromFields(fields, true);
    if (!serial)
        return invalidLiteral(start);
    literal.status = LiteralStatus::Read;
    literal.serial = *serial;
    return literal;
}

// After the minutes (and seconds): an optional AM or PM text, which turns the hour into a
// 24-hour one. Anything else is left for the next token.
std::size_t readDesignator(std::u16string_view text, std::size_t i, Reading& r,
                           DateTimeLiteral& literal) {
    const std::size_t wordStart = skipSpaces(text, i);
    std::size_t wordEnd = wordStart;
    while (wordEnd < text.size() && (isAsciiLetter(text[wordEnd]) || text[wordEnd] == u'.'))
        ++wordEnd;
    const std::u16string_view word = text.substr(wordStart, wordEnd - wordStart);
    // An empty word never matches: locales without day periods have empty AM and PM texts.
    if (word.empty())
        return i;
    const LocaleSettings& settings = localeSettings();
    if (model::equalsIgnoringCase(word, settings.amText)) {
        if (r.hour == 12)
            r.hour = 0;
    } else if (model::equalsIgnoringCase(word, settings.pmText)) {
        if (r.hour != 12)
            r.hour += 12;
    } else {
        return i;
    }
    literal.hasDesignator = true;
    return wordEnd;
}

// At the time separator after the hour.
DateTimeLiteral readTimePart(std::u16string_view text, std::size_t i, Reading r,
                             DateTimeLiteral literal, std::size_t start) {
    const char16_t separator = localeSettings().timeSeparator;
    const DigitRun minutes = readDigits(text, i + 1);
    if (!minutes.present)
        return invalidLiteral(start);
    r.minute = minutes.value;
    i = minutes.end;
    if (at(text, i, separator)) {
        const DigitRun seconds = readDigits(text, i + 1);
        if (!seconds.present)
            return invalidLiteral(start);
        r.second = seconds.value;
        literal.hasSeconds = true;
        i = seconds.end;
    }
    literal.hasTime = true;
    literal.end = readDesignator(text, i, r, literal);
    return finish(r, literal, start);
}

// A date typed without a year ("3/4/") takes the current year of the platform clock, so a
// fixed clock fixes it too.
void assignDate(Reading& r, const DigitRun& a, const DigitRun& b, const DigitRun& c) {
    const DateOrder order = localeSettings().dateOrder;
    if (!c.present) {
        r.year = platform::clock().localTime().year;
        r.month = order == DateOrder::DayMonthYear ? b.value : a.value;
        r.day = order == DateOrder::DayMonthYear ? a.value : b.value;
        return;
    }
    switch (order) {
    case DateOrder::MonthDayYear:
        r.month = a.value;
        r.day = b.value;
        r.year = fullYear(c.value);
        return;
    case DateOrder::DayMonthYear:
        r.day = a.value;
        r.month = b.value;
        r.year = fullYear(c.value);
        return;
    case DateOrder::YearMonthDay:
        r.year = fullYear(a.value);
        r.month = b.value;
        r.day = c.value;
        return;
    }
}

// After the first digits: "b<sep>" and an optional year, then an optional time.
DateTimeLiteral readDatePart(std::u16string_view text, const DigitRun& a, std::size_t start) {
    const LocaleSettings& settings = localeSettings();
    const DigitRun b = readDigits(text, a.end + 1);
    // "3/4" is a division, not a date: the second separator is what makes a date.
    if (!at(text, b.end, settings.dateSeparator))
        return {};
    const DigitRun c = readDigits(text, b.end + 1);
    Reading r;
    assignDate(r, a, b, c);
    DateTimeLiteral literal;
    literal.hasDate = true;
    const std::size_t afterSpaces = skipSpaces(text, c.end);
    const DigitRun hour = readDigits(text, afterSpaces);
    if (hour.present && at(text, hour.end, settings.timeSeparator)) {
        r.hour = hour.value;
        return readTimePart(text, hour.end, r, literal, start);
    }
    literal.end = afterSpaces;
    return finish(r, literal, start);
}

// ---- tokens of typed input ------------------------------------------------------------------

enum class TokenKind : std::uint8_t { End, Number, Boolean, DateTime, Plus, Minus, Percent, Other };

struct Token {
    TokenKind kind = TokenKind::End;
    double number = 0;
    bool boolean = false;
    DateTimeLiteral date;
    std::size_t end = 0;
};

Token numberOrDateToken(std::u16string_view text, std::size_t i) {
    Token token;
    token.kind = TokenKind::Other;
    const char16_t decimalSeparator = localeSettings().decimalSeparator;
    token.date = readDateTimeLiteral(text, i, decimalSeparator);
    if (token.date.status != LiteralStatus::Absent) {
        if (token.date.status == LiteralStatus::Read)
            token.kind = TokenKind::DateTime;
        token.end = token.date.end;
        return token;
    }
    const NumberLiteral number = readNumberLiteral(text, i, decimalSeparator);
    if (number.status == LiteralStatus::Read)
        token.kind = TokenKind::Number;
    token.number = number.value;
    token.end = number.end;
    return token;
}

Token wordToken(std::u16string_view text, std::size_t i) {
    std::size_t end = i;
    while (end < text.size() && isWordPart(text[end]))
        ++end;
    const std::u16string_view word = text.substr(i, end - i);
    Token token;
    token.end = end;
    token.kind = TokenKind::Boolean;
    if (model::equalsIgnoringCase(word, u"true"))
        token.boolean = true;
    else if (!model::equalsIgnoringCase(word, u"false"))
        token.kind = TokenKind::Other;
    return token;
}

Token symbolToken(char16_t c, std::size_t i) {
    Token token;
    token.end = i + 1;
    switch (c) {
    case u'+':
        token.kind = TokenKind::Plus;
        break;
    case u'-':
        token.kind = TokenKind::Minus;
        break;
    case u'%':
        token.kind = TokenKind::Percent;
        break;
    default:
        token.kind = TokenKind::Other;
        break;
    }
    return token;
}

// Only the tokens that can make up a typed value are told apart; whatever else comes makes
// the input a text, so it needs no reading of its own.
Token readToken(std::u16string_view text, std::size_t i) {
    i = skipSpaces(text, i);
    if (i >= text.size()) {
        Token end;
        end.end = i;
        return end;
    }
    const char16_t c = text[i];
    if (isDigit(c) || c == localeSettings().decimalSeparator)
        return numberOrDateToken(text, i);
    if (isWordStart(c))
        return wordToken(text, i);
    return symbolToken(c, i);
}

// ---- typed input ----------------------------------------------------------------------------

ParsedInput valueInput(model::CellValue value, int formatHint = kNoFormatHint) {
    ParsedInput input;
    input.value = value;
    input.formatHint = formatHint;
    return input;
}

ParsedInput textInput(std::u16string_view text, InputMode mode) {
    if (mode == InputMode::NumbersOnly)
        return valueInput(model::CellValue::empty());
    ParsedInput input;
    input.kind = InputKind::Text;
    input.text = text;
    return input;
}

int dateTimeHint(const DateTimeLiteral& date) {
    if (date.hasDate)
        return date.hasTime ? kDateTimeFormat : kShortDateFormat;
    if (date.hasSeconds)
        return date.hasDesignator ? kHourSecondDesignatorFormat : kHourSecondFormat;
    return date.hasDesignator ? kHourMinuteDesignatorFormat : kHourMinuteFormat;
}

// A sign is allowed before a number only; a percent sign after a number only.
ParsedInput tokenizedInput(std::u16string_view text, InputMode mode) {
    Token first = readToken(text, 0);
    double sign = 1;
    if (first.kind == TokenKind::Plus || first.kind == TokenKind::Minus) {
        sign = first.kind == TokenKind::Minus ? -1 : 1;
        first = readToken(text, first.end);
        if (first.kind != TokenKind::Number)
            return textInput(text, mode);
    }
    Token next = readToken(text, first.end);
    const bool percent = first.kind == TokenKind::Number && next.kind == TokenKind::Percent;
    if (percent)
        next = readToken(text, next.end);
    if (next.kind != TokenKind::End)
        return textInput(text, mode);
    switch (first.kind) {
    case TokenKind::Number:
        if (percent)
            return valueInput(model::CellValue::number(sign * first.number * kPercent),
                              kPercentFormat);
        return valueInput(model::CellValue::number(sign * first.number));
    case TokenKind::Boolean:
        return valueInput(model::CellValue::boolean(first.boolean));
    case TokenKind::DateTime:
        return valueInput(model::CellValue::dateTime(first.date.serial), dateTimeHint(first.date));
    default:
        return textInput(text, mode);
    }
}

// ---- number literals ------------------------------------------------------------------------

struct NumberSpelling {
    std::string ascii;           // the literal in C notation, for from_chars
    int significantPosition = 0; // power of ten of the first significant digit, plus one
    bool anyDigit = false;
    bool nonZero = false;
};

// The decimal exponent of a literal that from_chars found out of range tells overflow from
// underflow: an underflow is 0, as the standard conversion gives it.
bool overflows(const NumberSpelling& spelling, long exponent) {
    return spelling.nonZero && spelling.significantPosition + exponent > 0;
}

void readMantissaDigits(std::u16string_view text, std::size_t& i, NumberSpelling& spelling,
                        bool fraction) {
    for (; i < text.size() && isDigit(text[i]); ++i) {
        spelling.ascii += static_cast<char>(text[i]);
        spelling.anyDigit = true;
        if (text[i] != u'0')
            spelling.nonZero = true;
        if (!fraction && spelling.nonZero)
            ++spelling.significantPosition;
        if (fraction && !spelling.nonZero)
            --spelling.significantPosition;
    }
}

// Reads "e", an optional sign and digits; leaves i where it was when no digits follow.
long readExponent(std::u16string_view text, std::size_t& i, std::string& ascii) {
    if (!(at(text, i, u'e') || at(text, i, u'E')))
        return 0;
    std::size_t j = i + 1;
    const bool negative = at(text, j, u'-');
    if (negative || at(text, j, u'+'))
        ++j;
    if (j >= text.size() || !isDigit(text[j]))
        return 0;
    ascii += negative ? "e-" : "e";
    long exponent = 0;
    for (; j < text.size() && isDigit(text[j]); ++j) {
        ascii += static_cast<char>(text[j]);
        exponent = std::min(exponent * 10 + (text[j] - u'0'), 1000000L);
    }
    i = j;
    return negative ? -exponent : exponent;
}

} // namespace

NumberLiteral readNumberLiteral(std::u16string_view text, std::size_t start,
                                char16_t decimalSeparator) {
    NumberLiteral literal;
    literal.end = start;
    NumberSpelling spelling;
    std::size_t i = start;
    readMantissaDigits(text, i, spelling, false);
    if (at(text, i, decimalSeparator)) {
        spelling.ascii += '.';
        ++i;
        readMantissaDigits(text, i, spelling, true);
    }
    if (!spelling.anyDigit)
        return literal;
    const long exponent = readExponent(text, i, spelling.ascii);
    literal.end = i;
    const char* first = spelling.ascii.data();
    const auto result = std::from_chars(first, first + spelling.ascii.size(), literal.value);
    if (result.ec == std::errc::result_out_of_range) {
        if (overflows(spelling, exponent)) {
            literal.status = LiteralStatus::Invalid;
            return literal;
        }
        literal.value = 0;
    }
    literal.status = LiteralStatus::Read;
    return literal;
}

DateTimeLiteral readDateTimeLiteral(std::u16string_view text, std::size_t start,
                                    char16_t decimalSeparator) {
    const LocaleSettings& settings = localeSettings();
    if (start >= text.size() || !(isDigit(text[start]) || text[start] == decimalSeparator))
        return {};
    const DigitRun a = readDigits(text, start);
    if (at(text, a.end, settings.timeSeparator)) {
        Reading r;
        r.hour = a.value;
        return readTimePart(text, a.end, r, DateTimeLiteral{}, start);
    }
    if (at(text, a.end, settings.dateSeparator) && a.end + 1 < text.size() &&
        isDigit(text[a.end + 1]))
        return readDatePart(text, a, start);
    return {};
}

ParsedInput parseInput(std::u16string_view text, InputMode mode) {
    if (text.empty())
        return valueInput(model::CellValue::empty());
    if (mode == InputMode::CellEntry && text.front() == u'=') {
        ParsedInput formula;
        formula.kind = InputKind::Formula;
        formula.text = text;
        return formula;
    }
    // The apostrophe keeps what follows a text, whatever it looks like.
    if (text.front() == u'\'')
        return textInput(text.substr(1), mode);
    return tokenizedInput(text, mode);
}

std::optional<double> parseNumber(std::u16string_view text) {
    const ParsedInput input = parseInput(text, InputMode::NumbersOnly);
    if (input.value.kind != model::ValueKind::Number)
        return std::nullopt;
    return input.value.asDouble();
}

std::optional<double> parseDateNumber(std::u16string_view text) {
    const ParsedInput input = parseInput(text, InputMode::NumbersOnly);
    if (input.value.kind != model::ValueKind::DateTime)
        return std::nullopt;
    return input.value.asDouble();
}

std::optional<double> parseWholeDate(std::u16string_view text) {
    const ParsedInput input = parseInput(text, InputMode::NumbersOnly);
    if (input.value.kind != model::ValueKind::DateTime || input.formatHint != kShortDateFormat)
        return std::nullopt;
    return input.value.asDouble();
}

} // namespace vexa::display
