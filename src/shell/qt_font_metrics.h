#pragma once
// The fonts the grid draws with and the metrics the engine fits rows and columns with, both
// from the same Qt fonts, so that a fitted column holds exactly what the grid draws. The
// handheld's faces map to the DejaVu faces that fontconfig always has here.

#include "display/display.h"

#include <QFont>

namespace vexa::shell {

// The font record at the zoom: its size in points by the grid's rounding, as pixels at the
// handheld's 96 dots per inch, so the grid looks the same on every screen.
QFont gridFont(const model::FontRecord& font, int zoom);

class QtFontMetrics final : public display::FontMetrics {
public:
    int textWidth(const model::FontRecord& font, std::u16string_view text) const override;
    int lineHeight(const model::FontRecord& font) const override;
};

// Makes the engine measure with the Qt fonts; once per process, any further call does nothing.
void installQtFontMetrics();

// The pixel width of the digit "0" in the workbook's default font, which column widths count.
double zeroDigitPixels(const model::Workbook& book);

} // namespace vexa::shell
