#pragma once
// Values as people see them and type them: the regional settings, the built-in number
// formats, the display text of every value kind, the serial-date conversions and the reading
// of typed input. Every layer above the model includes this header only.

#include "model/model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::display {

// ---- Regional settings: one copy for the application, read once at start-up -------------

enum class DateOrder : std::uint8_t { MonthDayYear = 0, DayMonthYear = 1, YearMonthDay = 2 };

// Where the currency symbol stands beside a positive amount.
enum class CurrencyPosition : std::uint8_t {
    Prefix = 0,
    Suffix = 1,
    PrefixWithSpace = 2,
    SuffixWithSpace = 3,
};

// The defaults are the conventions of a United States English handheld, which also stand in
// for the C and POSIX locales.
struct LocaleSettings {
    char16_t decimalSeparator = u'.';
    char16_t listSeparator = u',';
    std::u16string thousandsSeparator = u",";
    char16_t dateSeparator = u'/';
    char16_t timeSeparator = u':';
    DateOrder dateOrder = DateOrder::MonthDayYear;
    std::u16string currencySymbol = u"$"; // at most 5 characters
    CurrencyPosition currencyPosition = CurrencyPosition::Prefix;
    // The negative currency modes of the handheld's regional settings, 0..15; 0, 4, 14 and
    // 15 put negative amounts in parentheses.
    std::uint8_t negativeCurrencyMode = 0;
    std::u16string amText = u"AM"; // at most 15 characters each
    std::u16string pmText = u"PM";
    std::array<std::u16string, 12> monthNames = {
        u"January", u"February", u"March",     u"April",   u"May",      u"June",
        u"July",    u"August",   u"September", u"October", u"November", u"December"};
    std::array<std::u16string, 12> monthAbbreviations = {u"Jan", u"Feb", u"Mar", u"Apr",
                                                         u"May", u"Jun", u"Jul", u"Aug",
                                                         u"Sep", u"Oct", u"Nov", u"Dec"};
    std::array<std::u16string, 7> dayNames = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                              u"Thursday", u"Friday", u"Saturday"};
    std::array<std::u16string, 7> dayAbbreviations = {u"Sun", u"Mon", u"Tue", u"Wed",
                                                      u"Thu", u"Fri", u"Sat"};
};

// The settings of the process's locale (LC_NUMERIC, LC_TIME, LC_MONETARY as set with
// setlocale); a category in the C or POSIX locale keeps the defaults of LocaleSettings.
LocaleSettings systemLocaleSettings();
// The application's settings; the defaults until set.
const LocaleSettings& localeSettings();
void setLocaleSettings(const LocaleSettings& settings);

// The date and time pictures the settings imply. A picture written with "/" and ":" gets the
// date and time separators in their place ("M/d/yy" becomes "d.M.yy" in a German locale).
std::u16string shortDatePicture(const LocaleSettings& settings);    // "M/d/yy" by date order
std::u16string longYearDatePicture(const LocaleSettings& settings); // "M/d/yyyy" by date order
std::u16string localPicture(std::u16string_view picture, const LocaleSettings& settings);

// ---- Built-in number formats ---------------------------------------------------------------

inline constexpr int kNoFormatHint = -1;
inline constexpr int kGeneralFormat = 0;
inline constexpr int kPercentFormat = 5;
inline constexpr int kShortDateFormat = 6;
inline constexpr int kHourMinuteDesignatorFormat = 10; // "h:mm tt"
inline constexpr int kHourMinuteFormat = 11;           // "H:mm"
inline constexpr int kHourSecondDesignatorFormat = 12; // "h:mm:ss tt"
inline constexpr int kHourSecondFormat = 13;           // "H:mm:ss"
inline constexpr int kDateTimeFormat = 14;             // short date and "H:mm"
inline constexpr int kTextFormat = 15;

// The 16 formats every workbook starts with, in the settings' conventions.
std::vector<model::NumberFormat> builtInFormats(const LocaleSettings& settings);

// ---- Serial dates: day 0 is 30 December 1899, the time of day is the fraction ------------

inline constexpr double kFirstSerial = -657434; // 1 January 100
inline constexpr double kLastSerial = 2958465;  // 31 December 9999

struct DateFields {
    std::uint16_t year = 0;
    std::uint16_t month = 1;   // 1..12
    std::uint16_t weekday = 0; // 0 Sunday .. 6 Saturday; ignored by serialFromFields
    std::uint16_t day = 1;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t millisecond = 0; // always 0 from fieldsFromSerial
    friend bool operator==(const DateFields&, const DateFields&) = default;
};

// Without strict validation the month carries into the year and a day past the month's end
// counts on into the next months; with it, any field out of its calendar range fails.
std::optional<double> serialFromFields(const DateFields& fields, bool strict);
// Fails outside kFirstSerial..kLastSerial; the serial is rounded to the nearest millisecond
// first, away from day 0.
std::optional<DateFields> fieldsFromSerial(double serial);
// The fraction of a day that a time of day makes, in a single division of whole milliseconds:
// splitting it into hours/24 + minutes/1440 rounds twice and can miss the serial a time
// typed, computed by Time or read by Timevalue must share (12:30 must be exactly 12.5/24).
double dayFraction(double hour, double minute, double second, double millisecond = 0);

// ---- Display text --------------------------------------------------------------------------

// Decides whether a text fits the space it is meant for: the grid measures pixels, the cell
// source characters.
class Measure {
public:
    virtual ~Measure() = default;
    virtual bool fits(std::u16string_view text) const = 0;
};

// Every UTF-16 unit counts one.
class CharacterWidth final : public Measure {
public:
    explicit CharacterWidth(int width) : width_(width) {}
    bool fits(std::u16string_view text) const override;

private:
    int width_;
};

struct FormattedText {
    std::u16string text;
    bool fits = true;
};

// A value through a number format. Without a measure nothing is shortened; with one, a
// General number that does not fit loses decimals and any other number or date that does not
// fit becomes "#" characters. Texts, booleans and errors are never shortened.
FormattedText formatValue(const model::CellValue& value, const model::NumberFormat& format,
                          const Measure* measure = nullptr);
// The number format a cell of that style shows its value with; General for a style or
// format index the workbook does not hold.
const model::NumberFormat& formatOfStyle(const model::Workbook& book, int style);
// The text a cell of that style shows for the value, for a width in characters: the value
// through the style's number format (General when the workbook holds no such style or format).
std::u16string cellDisplayText(const model::Workbook& book, const model::CellValue& value,
                               int style, int width);
// A format as the format lists show it: "General", "Text", a digit picture between the
// format's affixes ("0.00%"; negative amounts after a ";" when they are not just a leading
// minus: "$#,##0;($#,##0)"), or the date and time pictures ("M/d/yy H:mm"). Separators are
// the regional ones.
std::u16string numberFormatCode(const model::NumberFormat& format);
// The plain text of a value: numbers in General, "true"/"false", error texts, a formula as
// its formula text.
std::u16string valueToText(const model::CellValue& value);
// The number with exactly `decimals` decimals, trailing zeros dropped when trim is set.
std::u16string fixedText(double number, int decimals, bool trim);
// The number to at most that many significant digits, trailing zeros dropped, in exponent form
// ("1.2346e+10") when its exponent is below -4 or not below the digits; used by charts.
std::u16string significantText(double number, int digits);
// The General display of a date serial: short date and/or "H:mm:ss".
std::u16string dateToText(double serial);

// The formula printer lives in the formula layer, above this one; it installs itself here so
// that a FormulaLink value shows its formula text (with the leading "=").
using FormulaTextFunction = std::u16string (*)(std::int32_t formulaRecord);
void setFormulaTextFunction(FormulaTextFunction function);
bool hasFormulaTextFunction(); // false while formulas show no text

// ---- Typed input ---------------------------------------------------------------------------

enum class InputMode : std::uint8_t {
    CellEntry,   // what a user types into a cell
    NumbersOnly, // a value that must become a number, boolean or date: no formulas, no texts
};

enum class InputKind : std::uint8_t {
    Value,   // Empty, Boolean, Number or DateTime in `value`
    Text,    // the text to store in `text`
    Formula, // `text` is the whole input, "=" included: the caller compiles it
};

struct ParsedInput {
    InputKind kind = InputKind::Value;
    model::CellValue value;
    std::u16string text;
    int formatHint = kNoFormatHint; // the built-in format a new value of this kind deserves
};

// Decides what a typed text is. Formulas are not compiled here: the formula layer sits above
// this one, so cell entry compiles `text` itself when the kind is Formula.
ParsedInput parseInput(std::u16string_view text, InputMode mode);
// The number a text reads as (percentages included); none for anything else.
std::optional<double> parseNumber(std::u16string_view text);
// The serial of a text that reads as a date or time (the date conversion of arguments).
std::optional<double> parseDateNumber(std::u16string_view text);
// The serial of a text that reads as a date without a time of day.
std::optional<double> parseWholeDate(std::u16string_view text);

// The literal readers, shared with the formula tokenizer so that a number or a date reads
// the same typed into a cell and written inside a formula.
enum class LiteralStatus : std::uint8_t {
    Absent,  // no literal of this kind starts here
    Invalid, // a malformed literal: "Number out of bounds" or "Invalid date/time"
    Read,
};

struct NumberLiteral {
    LiteralStatus status = LiteralStatus::Absent;
    double value = 0;
    std::size_t end = 0; // where reading stopped
};
// Digits, an optional fraction after the decimal separator, an optional exponent. The
// separator is the caller's: typed input uses the regional one, task code always ".".
NumberLiteral readNumberLiteral(std::u16string_view text, std::size_t start,
                                char16_t decimalSeparator);

struct DateTimeLiteral {
    LiteralStatus status = LiteralStatus::Absent;
    double serial = 0;
    std::size_t end = 0;
    bool hasDate = false;
    bool hasTime = false;
    bool hasSeconds = false;
    bool hasDesignator = false; // AM or PM text
};
// Absent unless the text starts with a digit or the decimal separator.
DateTimeLiteral readDateTimeLiteral(std::u16string_view text, std::size_t start,
                                    char16_t decimalSeparator);

// ---- Text metrics --------------------------------------------------------------------------

// What fitting row heights and column widths needs to know of a font, in twips. The engine
// has no window system: the built-in metrics give every character of a font size one fixed
// width, so fitting answers the same on every machine; the shell sets metrics measured with
// the fonts it draws with.
class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    virtual int textWidth(const model::FontRecord& font, std::u16string_view text) const = 0;
    virtual int lineHeight(const model::FontRecord& font) const = 0;
};

// The metrics in use: the built-in ones until others are set.
const FontMetrics& fontMetrics();
// Null brings back the built-in metrics; the caller keeps the object alive while it is set.
void setFontMetrics(const FontMetrics* metrics);

// ---- Start-up ------------------------------------------------------------------------------

// Makes the settings current and installs the display text of cells and the built-in formats
// into the model.
void install(const LocaleSettings& settings);

} // namespace vexa::display
