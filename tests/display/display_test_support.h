#pragma once
// Shared by the display tests: regional settings of three kinds of locale, set for the span
// of one test so that no test depends on the machine's locale.

#include "display/display.h"
#include "support/text.h"

namespace vexa::display::test {

inline LocaleSettings unitedStates() {
    return LocaleSettings{};
}

inline LocaleSettings britain() {
    LocaleSettings settings;
    settings.dateOrder = DateOrder::DayMonthYear;
    settings.currencySymbol = u"\u00a3";
    settings.negativeCurrencyMode = 1;
    return settings;
}

inline LocaleSettings germany() {
    LocaleSettings settings;
    settings.decimalSeparator = u',';
    settings.listSeparator = u';';
    settings.thousandsSeparator = u".";
    settings.dateSeparator = u'.';
    settings.dateOrder = DateOrder::DayMonthYear;
    settings.currencySymbol = u"\u20ac";
    settings.currencyPosition = CurrencyPosition::SuffixWithSpace;
    settings.negativeCurrencyMode = 8;
    return settings;
}

inline LocaleSettings sweden() {
    LocaleSettings settings;
    settings.decimalSeparator = u',';
    settings.thousandsSeparator = u" ";
    settings.dateSeparator = u'-';
    settings.dateOrder = DateOrder::YearMonthDay;
    return settings;
}

class ScopedSettings {
public:
    explicit ScopedSettings(const LocaleSettings& settings) : saved_(localeSettings()) {
        setLocaleSettings(settings);
    }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;
    ~ScopedSettings() { setLocaleSettings(saved_); }

private:
    LocaleSettings saved_;
};

using vexa::test::u16;
using vexa::test::u8;

} // namespace vexa::display::test
