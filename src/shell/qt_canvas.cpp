#include "qt_canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QString>

#include <algorithm>

namespace vexa::shell {
namespace {

// The baseline sits four fifths of the font height below the top of the line, as in the SVG
// drawing, so both canvases place a text alike.
constexpr int kBaselineNumerator = 4;
constexpr int kBaselineDenominator = 5;

QColor qtColour(platform::Colour colour) {
    return {colour.red, colour.green, colour.blue};
}

QString qtText(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QPolygon qtPolygon(const std::vector<platform::Point>& points) {
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const platform::Point& point : points)
        polygon << QPoint(point.x, point.y);
    return polygon;
}

// A one-pixel pen, as the SVG strokes are.
QPen thinPen(platform::Colour colour) {
    QPen pen(qtColour(colour));
    pen.setWidth(1);
    return pen;
}

// DejaVu Sans at a height in pixels: the face every chart text is drawn and measured in.
QFont chartFont(int height) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(height, 1));
    return font;
}

} // namespace

QPainterCanvas::QPainterCanvas(QPainter& painter) : painter_(painter) {}

void QPainterCanvas::fillRect(const platform::Rect& rect, platform::Colour fill) {
    painter_.fillRect(QRect(rect.left, rect.top, rect.width(), rect.height()), qtColour(fill));
}

// The outline runs along the rectangle's own outermost pixels: right and bottom are exclusive.
void QPainterCanvas::strokeRect(const platform::Rect& rect, platform::Colour pen) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(thinPen(pen));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRect(rect.left, rect.top, rect.width() - 1, rect.height() - 1));
}

void QPainterCanvas::line(platform::Point from, platform::Point to, platform::Colour pen) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(thinPen(pen));
    painter_.drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
}

void QPainterCanvas::polyline(const std::vector<platform::Point>& points, platform::Colour pen) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(thinPen(pen));
    painter_.drawPolyline(qtPolygon(points));
}

// Pie slices and markers are curved or slanted: smoothing their edges matches the SVG view.
void QPainterCanvas::polygon(const std::vector<platform::Point>& points, platform::Colour fill) {
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setPen(thinPen(fill));
    painter_.setBrush(qtColour(fill));
    painter_.drawPolygon(qtPolygon(points));
}

void QPainterCanvas::ellipse(const platform::Rect& bounds, platform::Colour fill,
                             platform::Colour pen) {
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setPen(thinPen(pen));
    painter_.setBrush(qtColour(fill));
    painter_.drawEllipse(QRectF(bounds.left, bounds.top, bounds.width(), bounds.height()));
}

void QPainterCanvas::text(platform::Point anchor, std::u16string_view text, int height,
                          platform::TextAlign align, platform::Colour colour) {
    const QString shown = qtText(text);
    const QFont font = chartFont(height);
    const int width = QFontMetrics(font).horizontalAdvance(shown);
    int left = anchor.x;
    if (align == platform::TextAlign::Centre)
        left -= width / 2;
    else if (align == platform::TextAlign::Right)
        left -= width;
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    painter_.setFont(font);
    painter_.setPen(qtColour(colour));
    painter_.drawText(QPoint(left, anchor.y + height * kBaselineNumerator / kBaselineDenominator),
                      shown);
}

int QPainterCanvas::textWidth(std::u16string_view text, int height) const {
    return QFontMetrics(chartFont(height)).horizontalAdvance(qtText(text));
}

} // namespace vexa::shell
