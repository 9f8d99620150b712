#pragma once
// The Chart dialog: the chart of the selection drawn through the chart canvas, its type, the
// Chart Options dialog, and Copy, which puts a zoomed picture of the chart on the clipboard.
// A save cell chosen in the options receives the chart's cell task when the dialog closes.

#include "charts/chart_data.h"
#include "charts/chart_drawing.h"
#include "charts/chart_options.h"
#include "charts/chart_task.h"
#include "model/model.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace vexa::shell {

// Where the chart is drawn; a tap on a point, the legend or the title shows its label there
// until the next tap.
class ChartArea final : public QWidget {
public:
    ChartArea(const charts::ChartData& data, const charts::ChartOptions& options, QWidget* parent);
    // Draws the chart again, without the label of an earlier tap.
    void redraw();
    // The facts of the last painting, where taps are looked up.
    const charts::ChartDrawing& drawing() const { return drawing_; }
    // The label of the last tap; none when it hit nothing.
    std::optional<QString> shownLabel() const;
    // The chart drawn at the area's size times the percent, as the clipboard receives it.
    QImage picture(int percent) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const charts::ChartData& data_;
    const charts::ChartOptions& options_;
    charts::ChartDrawing drawing_;
    std::optional<std::u16string> label_;
    QPoint labelAt_;
};

// What the Chart Options dialog edits besides the options: the cell to save the chart in.
struct SaveChoice {
    bool ticked = false;
    QString text; // as typed; kept when unticked
    std::optional<charts::SaveCell> cell;
};

class ChartOptionsDialog final : public QDialog {
public:
    ChartOptionsDialog(model::Workbook& book, charts::ChartOptions& options, SaveChoice& save,
                       QWidget* parent);
    // Applies the fields, unless the save cell does not read as one cell: then the message is
    // shown and the dialog stays open with what was typed.
    void accept() override;

private:
    model::Workbook& book_;
    charts::ChartOptions& options_;
    SaveChoice& save_;
    QCheckBox* saveTicked_;
    QLineEdit* saveCell_;
    QLineEdit* title_;
    QLineEdit* xTitle_;
    QLineEdit* yTitle_;
    QRadioButton* inRows_;
    QRadioButton* inColumns_;
    QCheckBox* legend_;
    QCheckBox* autoScale_;
    QCheckBox* xAxis_;
    QCheckBox* yAxis_;
    QCheckBox* xGrid_;
    QCheckBox* yGrid_;
};

// "Zoom Chart Picture": the size of the copied picture in percent of the drawing, 25 to 200.
class ChartZoomDialog final : public QDialog {
public:
    explicit ChartZoomDialog(QWidget* parent);
    void accept() override;
    int percent() const { return percent_; }

private:
    QLineEdit* field_;
    int percent_ = 100;
};

class ChartDialog final : public QDialog {
public:
    // Opens on the active sheet's selection with the application's chart options.
    ChartDialog(model::Workbook& book, QWidget* parent = nullptr);
    // Closing saves the chart into the chosen cell, or reports why it cannot.
    void done(int result) override;

private:
    void changeType(int index);
    void editOptions();
    void copyPicture();
    void readData();

    model::Workbook& book_;
    int sheet_;
    model::RangeRef selection_;
    charts::ChartOptions& options_;
    charts::ChartData data_;
    SaveChoice save_;
    QComboBox* type_;
    ChartArea* area_;
};

} // namespace vexa::shell
