/*
 * Connects the display layer to the model: install stores the settings and registers two
 * callbacks, so the model's built-in formats and cell display text come from here. formatOfStyle
 * falls back to the General format for a style the workbook does not hold.
 */
#include "display.h"

#include "display_internal.h"

namespace vexa::display {
namespace {

// Reads the settings current when it is called, not a copy of those passed to install.
std::vector<model::NumberFormat> installedBuiltInFormats() {
    return builtInFormats(localeSettings());
}

} // namespace

const model::NumberFormat& formatOfStyle(const model::Workbook& book, int style) {
    if (style < 0 || style >= book.styleCount())
        return internal::generalFormat();
    const int index = book.style(style).numberFormat;
    return index < book.formatCount() ? book.format(index) : internal::generalFormat();
}

std::u16string cellDisplayText(const model::Workbook& book, const model::CellValue& value,
                               int style, int width) {
    // The width counts characters, so formatValue shortens against a character count.
    const CharacterWidth measure(width);
    return formatValue(value, formatOfStyle(book, style), &measure).text;
}

void install(const LocaleSettings& settings) {
    setLocaleSettings(settings);
    model::setBuiltInFormatSource(&installedBuiltInFormats);
    model::setDisplayTextFunction(&cellDisplayText);
}

} // namespace vexa::display
