#include "chart_window.h"

#include "qt_canvas.h"

#include <QPainter>

namespace vexa::shell {

ChartWindow::ChartWindow(platform::ChartPicture& chart, const QString& title, QWidget* parent)
    : QDialog(parent), chart_(chart) {
    setWindowTitle(title.isEmpty() ? QStringLiteral("Chart") : title);
    setSizeGripEnabled(true);
    // It opens at the size the command line draws charts at.
    resize(platform::HeadlessHost::kChartWidth, platform::HeadlessHost::kChartHeight);
}

void ChartWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPainterCanvas canvas(painter);
    chart_.draw(canvas, platform::Rect{0, 0, width(), height()});
}

} // namespace vexa::shell
