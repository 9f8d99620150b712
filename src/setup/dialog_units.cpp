/*
 * Scales dialog-unit rectangles to pixels: horizontal values by the font's average letter width
 * over 4, vertical values by its height over 8.
 */
#include "setup/dialog_units.h"

#include <QString>

namespace vexa::setup {

namespace {

// Rounds halves up for non-negative values: 10 units at width 7 give (70 + 2) / 4 = 18 pixels.
int scaled(int units, int base, int divisor) {
    return (units * base + divisor / 2) / divisor;
}

} // namespace

QSize dialogBaseUnits(const QFontMetrics& metrics) {
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int count = static_cast<int>(letters.size());
    return {(metrics.horizontalAdvance(letters) + count / 2) / count, metrics.height()};
}

QRect pixelRect(DialogRect units, QSize base) {
    return {scaled(units.x, base.width(), 4), scaled(units.y, base.height(), 8),
            scaled(units.width, base.width(), 4), scaled(units.height, base.height(), 8)};
}

} // namespace vexa::setup
