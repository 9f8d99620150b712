#include "display.h"

#include "display_internal.h"

namespace vexa::display {
namespace {

std::vector<model::NumberFormat> installedBuiltInFormats() {
    return builtInFormats(localeSettings());
}

// The number format a cell of that style shows its value with; General for a style or
// format index the workbook does not hold.
const model::NumberFormat& formatOfStyle(const model::Workbook& book, int style) {
    if (style < 0 || style >= book.styleCount())
        return internal::generalFormat();
    const int index = book.style(style).numberFormat;
    return index < book.formatCount() ? book.format(index) : internal::generalFormat();
}

} // namespace

std::u16string cellDisplayText(const model::Workbook& book, const model::CellValue& value,
                               int style, int width) {
    const CharacterWidth measure(width);
    return formatValue(value, formatOfStyle(book, style), &measure).text;
}

void install(const LocaleSettings& settings) {
    setLocaleSettings(settings);
    model::setBuiltInFormatSource(&installedBuiltInFormats);
    model::setDisplayTextFunction(&cellDisplayText);
}

} // namespace vexa::display
