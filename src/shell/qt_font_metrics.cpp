/*
 * Turns a workbook font record into a QFont and measures text with it for the engine. gridFont
 * picks a DejaVu family by face name and converts the record's height at a zoom to points, then to
 * pixels at 96 per inch; both metrics methods measure at zoom 100 and convert pixels to twips,
 * rounding up. installQtFontMetrics hands the engine one static instance, so the pointer it keeps
 * stays valid for the whole process.
 */
#include "shell/qt_font_metrics.h"

#include "editing/grid_layout.h"

#include <QFontMetricsF>
#include <QString>

#include <array>
#include <cmath>
#include <string_view>

namespace vexa::shell {
namespace {

constexpr int kPixelsPerInch = 96;
constexpr int kTwipsPerPixel = 15;

struct FaceMapping {
    std::u16string_view face;
    const char* family;
};
// Faces the forms name that have a look of their own; every other face is drawn sans-serif.
constexpr std::array<FaceMapping, 3> kFaces = {{
    {u"Courier New", "DejaVu Sans Mono"},
    {u"Courier", "DejaVu Sans Mono"},
    {u"Times New Roman", "DejaVu Serif"},
}};
constexpr const char* kSansFamily = "DejaVu Sans";

const char* familyOf(const model::FontRecord& font) {
    const std::u16string face = model::faceName(font);
    for (const FaceMapping& mapping : kFaces) {
        if (face == mapping.face)
            return mapping.family;
    }
    return kSansFamily;
}

QString qtText(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QFont gridFont(const model::FontRecord& font, int zoom) {
    QFont qt(QString::fromLatin1(familyOf(font)));
    const int points = editing::fontPoints(font.height, zoom);
    // Integer points to pixels: 10 points give 960 / 72 = 13 pixels, truncated; the floor of 1
    // keeps the pixel size positive for a tiny font.
    qt.setPixelSize(std::max(points * kPixelsPerInch / 72, 1));
    qt.setWeight(font.weight >= model::kBold ? QFont::Bold : QFont::Normal);
    qt.setItalic((font.attributes & model::kItalic) != 0);
    qt.setStrikeOut((font.attributes & model::kStrikeout) != 0);
    qt.setUnderline(font.underline != 0);
    return qt;
}

int QtFontMetrics::textWidth(const model::FontRecord& font, std::u16string_view text) const {
    const QFontMetricsF metrics(gridFont(font, 100));
    // At 15 twips per pixel a text 40.5 pixels wide gives 607.5, rounded up to 608, so a fitted
    // column is never narrower than the drawn text.
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(qtText(text)) * kTwipsPerPixel));
}

int QtFontMetrics::lineHeight(const model::FontRecord& font) const {
    const QFontMetricsF metrics(gridFont(font, 100));
    return static_cast<int>(std::ceil(metrics.height() * kTwipsPerPixel));
}

void installQtFontMetrics() {
    static const QtFontMetrics metrics;
    display::setFontMetrics(&metrics);
}

double zeroDigitPixels(const model::Workbook& book) {
    return QFontMetricsF(gridFont(book.font(0), 100)).horizontalAdvance(QLatin1Char('0'));
}

} // namespace vexa::shell
