/*
 * Turns a cell value into the text a cell shows, optionally checked against a Measure of the space
 * available. formatValue sends numbers and integers to numberDisplay, date-times to dateDisplay,
 * and every other kind to valueToText. valueToText sends the numeric kinds back through
 * formatValue with the general format and only two arguments. Formula links get their text through
 * a function pointer that gives empty text until setFormulaTextFunction installs a function.
 */
#include "display.h"

#include "display_internal.h"

#include <algorithm>
#include <cmath>

namespace vexa::display {
namespace {

// A number or date too wide for its space shows this many "#" at most.
constexpr std::size_t kMaxHashes = 100;

// Default for formulaText: every handle gives empty text, so a formula link shows nothing until a
// function is installed.
std::u16string noFormulaText(std::int32_t) {
    return {};
}

FormulaTextFunction formulaText = &noFormulaText;

// A null measure means no space limit, so every text fits.
bool fitsIn(const Measure* measure, std::u16string_view text) {
    return !measure || measure->fits(text);
}

// A text that is never shortened.
FormattedText whole(std::u16string text, const Measure* measure) {
    const bool fits = fitsIn(measure, text);
    return {std::move(text), fits};
}

// The number of hashes follows the text's length, capped at kMaxHashes: a 7-unit text gives
// "#######", a 150-unit text gives 100 hashes. The flag reports whether even the hashes fit.
FormattedText hashesFor(std::size_t length, const Measure& measure) {
    std::u16string hashes(std::min(length, kMaxHashes), u'#');
    const bool fits = measure.fits(hashes);
    return {std::move(hashes), fits};
}

// Any kind other than Number, or a Number format with general set, uses general number text.
bool showsGeneral(const model::NumberFormat& format) {
    return format.kind != model::FormatKind::Number || format.general;
}

FormattedText numberDisplay(double number, const model::NumberFormat& format,
                            const Measure* measure) {
    // Infinities and NaN cannot be computed by a formula; should one arrive, it shows as the
    // error the evaluator gives for numbers out of range.
    if (!std::isfinite(number))
        return whole(model::errorValueText(static_cast<std::int32_t>(model::ErrorValue::Num)),
                     measure);
    const bool general = showsGeneral(format);
    std::u16string text = general ? internal::generalNumberText(number)
                                  : internal::formattedNumberText(number, format);
    if (fitsIn(measure, text))
        return {std::move(text), true};
    // Only general text has a narrower form; formatted text goes straight to hashes. Here measure
    // is non-null, because fitsIn is true for a null measure and the function would already have
    // returned.
    if (general)
        if (std::optional<std::u16string> narrow = internal::narrowGeneralText(number, *measure))
            return {std::move(*narrow), true};
    return hashesFor(text.size(), *measure);
}

FormattedText dateDisplay(double serial, const model::NumberFormat& format,
                          const Measure* measure) {
    std::u16string text = format.kind == model::FormatKind::DateTime
                              ? internal::pictureDateText(serial, format)
                              : dateToText(serial);
    if (fitsIn(measure, text))
        return {std::move(text), true};
    return hashesFor(text.size(), *measure);
}

} // namespace

const model::NumberFormat& internal::generalFormat() {
    // Built once, on the first call; only general is set, and every other field keeps its default.
    static const model::NumberFormat general = [] {
        model::NumberFormat format;
        format.general = true;
        return format;
    }();
    return general;
}

// Compares UTF-16 code units with width_: a width of 5 fits "12345" but not "123456".
bool CharacterWidth::fits(std::u16string_view text) const {
    return static_cast<std::ptrdiff_t>(text.size()) <= width_;
}

FormattedText formatValue(const model::CellValue& value, const model::NumberFormat& format,
                          const Measure* measure) {
    switch (value.kind) {
    case model::ValueKind::Number:
        return numberDisplay(value.asDouble(), format, measure);
    case model::ValueKind::Integer:
        // The integer is passed as a double, so it follows the same path as Number.
        return numberDisplay(value.asInteger(), format, measure);
    case model::ValueKind::DateTime:
        return dateDisplay(value.asDouble(), format, measure);
    default:
        return whole(valueToText(value), measure);
    }
}

std::u16string valueToText(const model::CellValue& value) {
    using model::ValueKind;
    switch (value.kind) {
    case ValueKind::Boolean:
        return value.asInteger() != 0 ? u"true" : u"false";
    case ValueKind::Error:
        return model::errorValueText(value.asInteger());
    case ValueKind::Text:
        return std::u16string(model::stringPool().text(value.asInteger()));
    case ValueKind::Number:
    case ValueKind::Integer:
    case ValueKind::DateTime:
        return formatValue(value, internal::generalFormat()).text;
    case ValueKind::FormulaLink:
        return formulaText(value.asInteger());
    default:
        return {};
    }
}

void setFormulaTextFunction(FormulaTextFunction function) {
    // A null function puts the default back, so formulaText is never null when valueToText calls
    // it.
    formulaText = function ? function : &noFormulaText;
}

// True only while a function other than the default is installed.
bool hasFormulaTextFunction() {
    return formulaText != &noFormulaText;
}

} // namespace vexa::display
