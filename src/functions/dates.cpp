// Date and time functions. Dates are serial day numbers with the time of day as the fraction;
// the display layer converts between serials and calendar fields.

#include "platform/platform.h"
#include "families.h"
#include "function_support.h"

#include <cmath>
#include <optional>

namespace vexa::functions {
namespace {

using display::DateFields;

// Years written below this get it added, so that 99 means 1999.
constexpr double kTwoDigitYearBase = 1900;
constexpr double kSecondsPerDay = 86400;
// Beyond this a date or time argument cannot give a serial in the calendar.
constexpr double kLargestField = 1e9;

// ---- fieldsOfArgument ----------------------------------------------------------------------
// The calendar fields of a date argument; none (error Val pending) for a serial below 0 or
// outside the calendar.
std::optional<DateFields> fieldsOfArgument(Evaluator& e) {
    const double serial = e.takeDateNumber();
    const std::optional<DateFields> fields =
        serial < 0 ? std::nullopt : display::fieldsFromSerial(serial);
    if (!fields && !e.errorPending())
        e.setPendingError(ErrorValue::Val);
    return fields;
}

// ---- pushField -----------------------------------------------------------------------------
// The shared shape of Day, Month, Year, Hour, Minute and Second.
template <class Field> void pushField(Evaluator& e, Field field) {
    const std::optional<DateFields> fields = fieldsOfArgument(e);
    if (!e.takePendingError())
        return;
    e.pushNumber(field(*fields));
}

// ---- Day, Month, Year, Hour, Minute, Second ------------------------------------------------
void day(Evaluator& e) {
    pushField(e, [](const DateFields& f) { return f.day; });
}
void month(Evaluator& e) {
    pushField(e, [](const DateFields& f) { return f.month; });
}
void year(Evaluator& e) {
    pushField(e, [](const DateFields& f) { return f.year; });
}
void hour(Evaluator& e) {
    pushField(e, [](const DateFields& f) { return f.hour; });
}
void minute(Evaluator& e) {
    pushField(e, [](const DateFields& f) { return f.minute; });
}
void second(Evaluator& e) {
    pushField(e, [](const DateFields& f) { return f.second; });
}

// ---- serialOfDate --------------------------------------------------------------------------
// Months outside 1..12 carry into the year in either direction and the day counts on from
// the first of the month, so no field ever wraps; none outside the calendar's serials.
std::optional<double> serialOfDate(double year, double month, double day) {
    if (year < 0 || std::fabs(month) > kLargestField || std::fabs(day) > kLargestField)
        return std::nullopt;
    if (year < kTwoDigitYearBase)
        year += kTwoDigitYearBase;
    const double monthIndex = month - 1;
    year += std::floor(monthIndex / 12);
    if (year < 0 || year > 9999)
        return std::nullopt;
    DateFields first;
    first.year = static_cast<std::uint16_t>(year);
    first.month = static_cast<std::uint16_t>(monthIndex - std::floor(monthIndex / 12) * 12 + 1);
    const std::optional<double> start = display::serialFromFields(first, false);
    const double serial = *start + day - 1;
    if (serial < display::kFirstSerial || serial > display::kLastSerial)
        return std::nullopt;
    return serial;
}

// ---- Date ----------------------------------------------------------------------------------
void date(Evaluator& e) {
    const double day = std::trunc(e.takeNumber());
    const double month = std::trunc(e.takeNumber());
    const double year = std::trunc(e.takeNumber());
    if (!e.takePendingError())
        return;
    const std::optional<double> serial = serialOfDate(year, month, day);
    if (!serial) {
        e.pushError(ErrorValue::Val);
        return;
    }
    e.pushDateNumber(*serial);
}

// ---- Time ----------------------------------------------------------------------------------
// Whole days drop out: only the time of day remains. A negative total has no time of day.
void time(Evaluator& e) {
    const double second = std::trunc(e.takeNumber());
    const double minute = std::trunc(e.takeNumber());
    const double hour = std::trunc(e.takeNumber());
    if (!e.takePendingError())
        return;
    const double seconds = hour * 3600 + minute * 60 + second;
    if (!(seconds >= 0 && seconds <= kLargestField * 3600)) {
        e.pushError(ErrorValue::Val);
        return;
    }
    e.pushDateNumber(display::dayFraction(0, 0, std::fmod(seconds, kSecondsPerDay)));
}

// ---- Weekday -------------------------------------------------------------------------------
// Type 2 counts from Monday as 1, type 3 from Monday as 0; every other type from Sunday as 1.
void weekday(Evaluator& e) {
    const int type = e.argumentCount() >= 2 ? e.takeInteger() : 1;
    const double serial = e.takeNumber();
    if (!e.takePendingError())
        return;
    const std::optional<DateFields> fields = display::fieldsFromSerial(serial);
    if (!fields) {
        e.pushError(ErrorValue::Val);
        return;
    }
    const int fromSunday = fields->weekday;
    const int fromMonday = (fromSunday + 6) % 7;
    switch (type) {
    case 2:
        e.pushNumber(fromMonday + 1);
        return;
    case 3:
        e.pushNumber(fromMonday);
        return;
    default:
        e.pushNumber(fromSunday + 1);
        return;
    }
}

// ---- pushClockSerial -----------------------------------------------------------------------
// The clock's reading, strictly validated: a clock that reads an impossible time gives Val.
void pushClockSerial(Evaluator& e, const DateFields& fields) {
    const std::optional<double> serial = display::serialFromFields(fields, true);
    if (!serial) {
        e.pushError(ErrorValue::Val);
        return;
    }
    e.pushDateNumber(*serial);
}

// ---- clockFields ---------------------------------------------------------------------------
// The local clock's reading as date fields; out-of-range readings fail validation later.
DateFields clockFields() {
    const platform::LocalTime time = platform::clock().localTime();
    auto field = [](int value) { return static_cast<std::uint16_t>(value < 0 ? 0xFFFF : value); };
    DateFields fields;
    fields.year = field(time.year);
    fields.month = field(time.month);
    fields.day = field(time.day);
    fields.hour = field(time.hour);
    fields.minute = field(time.minute);
    fields.second = field(time.second);
    fields.millisecond = field(time.millisecond);
    return fields;
}

// ---- Now -----------------------------------------------------------------------------------
void now(Evaluator& e) {
    pushClockSerial(e, clockFields());
}

// ---- Today ---------------------------------------------------------------------------------
void today(Evaluator& e) {
    DateFields fields = clockFields();
    fields.hour = fields.minute = fields.second = fields.millisecond = 0;
    pushClockSerial(e, fields);
}

// ---- pushDatePart --------------------------------------------------------------------------
// The shared shape of Datevalue and Timevalue: a text that reads as a date or time gives a
// part of its serial as a plain number.
template <class Part> void pushDatePart(Evaluator& e, Part part) {
    const std::u16string text = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    const std::optional<double> serial = display::parseDateNumber(text);
    if (!serial) {
        e.pushError(ErrorValue::Val);
        return;
    }
    e.pushNumber(part(*serial));
}

// ---- Datevalue, Timevalue ------------------------------------------------------------------
void datevalue(Evaluator& e) {
    pushDatePart(e, [](double serial) { return std::trunc(serial); });
}
// The time of day comes from the fields rather than from serial minus its days, so that it is
// the very serial of the same time typed alone (a date before it would cost the fraction bits).
void timevalue(Evaluator& e) {
    pushDatePart(e, [](double serial) {
        const std::optional<DateFields> fields = display::fieldsFromSerial(serial);
        if (!fields)
            return serial - std::trunc(serial);
        const double fraction = display::dayFraction(fields->hour, fields->minute, fields->second);
        return serial < 0 ? -fraction : fraction;
    });
}

} // namespace

void installDateFunctions() {
    install(FunctionId::Date, &date);
    install(FunctionId::Time, &time);
    install(FunctionId::Day, &day);
    install(FunctionId::Month, &month);
    install(FunctionId::Year, &year);
    install(FunctionId::Weekday, &weekday);
    install(FunctionId::Hour, &hour);
    install(FunctionId::Minute, &minute);
    install(FunctionId::Second, &second);
    install(FunctionId::Now, &now);
    install(FunctionId::Today, &today);
    install(FunctionId::Datevalue, &datevalue);
    install(FunctionId::Timevalue, &timevalue);
}

} // namespace vexa::functions
