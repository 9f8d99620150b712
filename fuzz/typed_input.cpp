// Any typed text gives a value or a text, never a crash. The first byte chooses how the rest
// becomes text: odd, one character per byte (typed input is mostly ASCII); even, UTF-16 units
// (any character at all). The text is parsed in a month-first dot-decimal locale and a day-first
// comma-decimal one, in both input modes; whatever value comes out is shown again through every
// built-in format.

#include "display/display.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using vexa::display::LocaleSettings;

LocaleSettings commaDecimals() {
    LocaleSettings settings;
    settings.decimalSeparator = u',';
    settings.thousandsSeparator = u".";
    settings.dateSeparator = u'.';
    settings.dateOrder = vexa::display::DateOrder::DayMonthYear;
    settings.amText.clear();
    settings.pmText.clear();
    return settings;
}

void showEverywhere(const vexa::model::CellValue& value, const LocaleSettings& settings) {
    const vexa::display::CharacterWidth narrow(6);
    for (const vexa::model::NumberFormat& format : vexa::display::builtInFormats(settings)) {
        vexa::display::formatValue(value, format);
        vexa::display::formatValue(value, format, &narrow);
    }
}

void parseEverywhere(std::u16string_view text, const LocaleSettings& settings) {
    vexa::display::setLocaleSettings(settings);
    for (auto mode : {vexa::display::InputMode::CellEntry, vexa::display::InputMode::NumbersOnly}) {
        const vexa::display::ParsedInput input = vexa::display::parseInput(text, mode);
        showEverywhere(input.value, settings);
    }
}

std::u16string textOf(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return {};
    if (data[0] & 1)
        return std::u16string(data + 1, data + size);
    std::u16string text((size - 1) / 2, u'\0');
    std::memcpy(text.data(), data + 1, text.size() * 2);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = textOf(data, size);
    static const LocaleSettings unitedStates;
    static const LocaleSettings comma = commaDecimals();
    parseEverywhere(text, unitedStates);
    parseEverywhere(text, comma);
    return 0;
}
