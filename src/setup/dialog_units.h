#pragma once
// Dialog units: a layout in quarters of the font's average character width and eighths of
// its height, so that a dialog grows with its font.

#include <QFontMetrics>
#include <QRect>
#include <QSize>

namespace vexa::setup {

struct DialogRect {
    int x;
    int y;
    int width;
    int height;
};

// The font's average character width (that of the Latin letters, rounded) and its height.
QSize dialogBaseUnits(const QFontMetrics& metrics);

// The rectangle in pixels, for the base units of the dialog's font.
QRect pixelRect(DialogRect units, QSize base);

} // namespace vexa::setup
