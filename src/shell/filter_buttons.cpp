/*
 * Draws the auto filter header buttons over the grid and converts between Qt rectangles and the
 * engine's button rectangles, so the engine decides where each button sits, whether a tap hits it
 * and whether it is marked. The painter's state is saved before drawing and restored after it.
 */
#include "shell/filter_buttons.h"

#include "editing/filter.h"

#include <QPainter>
#include <QPoint>
#include <QPolygon>

#include <algorithm>

namespace vexa::shell {
namespace {

constexpr QColor kMarkedColour{0, 0, 255};
constexpr QColor kFaceColour{0xE4, 0xE4, 0xE4};
constexpr QColor kEdgeColour{0x80, 0x80, 0x80};

editing::FilterButtonRect engineRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}

QRect qtRect(const editing::FilterButtonRect& rect) {
    return QRect(rect.left, rect.top, rect.width, rect.height);
}

// The small downward triangle: corners 3,4; 9,4 and 6,7 from the button's top left, none beyond
// its right edge less one, so that a narrow column's button still shows a whole one.
QPolygon triangle(const QRect& button) {
    // For a button 8 pixels wide, rightmost is 7, so the corner at x 9 is drawn at x 7 and the
    // triangle is narrowed rather than cut off.
    const int rightmost = button.width() - 1;
    const auto corner = [&](int x, int y) {
        return button.topLeft() + QPoint(std::min(x, rightmost), y);
    };
    QPolygon corners;
    corners << corner(3, 4) << corner(9, 4) << corner(6, 7);
    return corners;
}

void paintButton(QPainter& painter, const QRect& button, bool marked) {
    painter.fillRect(button, kFaceColour);
    painter.setPen(kEdgeColour);
    painter.setBrush(Qt::NoBrush);
    // Shrinking by one pixel keeps the outline inside the button, because a pen-drawn rectangle
    // covers one pixel more to the right and down.
    painter.drawRect(button.adjusted(0, 0, -1, -1));
    const QColor ink = marked ? kMarkedColour : QColor(Qt::black);
    painter.setPen(ink);
    painter.setBrush(ink);
    painter.drawPolygon(triangle(button));
}

} // namespace

void paintFilterButtons(QPainter& painter, const model::Sheet& sheet, const CellRectOf& cellRect) {
    const model::AutoFilter& filter = sheet.autoFilter();
    if (!filter.active)
        return;
    painter.save();
    // With antialiasing off, the small outline and triangle fall on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Only the first row of the filter range gets buttons, one for each column from first to last.
    for (int column = filter.range.firstColumn; column <= filter.range.lastColumn; ++column) {
        const QRect cell = cellRect(column, filter.range.firstRow);
        // Cells the grid has not laid out give an empty rectangle and get no button.
        if (cell.isEmpty())
            continue;
        paintButton(painter, qtRect(editing::filterButton(engineRect(cell))),
                    editing::filterButtonMarked(sheet, column));
    }
    painter.restore();
}

std::optional<int> filterButtonAt(const model::Sheet& sheet, formula::CellPosition cell,
                                  const QRect& cellRect, const QPoint& position) {
    return editing::filterButtonHit(sheet, cell.column, cell.row, engineRect(cellRect),
                                    position.x(), position.y());
}

} // namespace vexa::shell
