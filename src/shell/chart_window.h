#pragma once
// The chart window over the sheet: a resizable dialog that draws the chart to its size.

#include "platform/platform.h"

#include <QDialog>

namespace vexa::shell {

class ChartWindow final : public QDialog {
public:
    // The chart stays the caller's and must outlive the window.
    ChartWindow(platform::ChartPicture& chart, const QString& title, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    platform::ChartPicture& chart_;
};

} // namespace vexa::shell
