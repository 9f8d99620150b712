/*
 * The Chart dialog draws the chart of the active sheet's selection in a ChartArea, and opens the
 * Chart Options and Zoom Chart Picture dialogs. ChartDialog holds the options, the chart data and
 * the save choice. The area only keeps references to the data and options, so each change of type
 * or options reads the data again and asks the area to redraw. The area keeps the drawing from its
 * last paint so that a mouse press can look up what lies under it, and for Copy it draws the same
 * chart into an image. A save cell chosen in the options is written only when the dialog closes,
 * in done.
 */
#include "shell/chart_dialogs.h"

#include "editing/editing.h"
#include "platform/platform.h"
#include "shell/command_dialogs.h"
#include "shell/qt_canvas.h"
#include "shell/zoom_dialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vexa::shell {
namespace {

// Title fields cap what can be typed at this many characters.
constexpr int kMaxTitleLength = 50;
// The copied picture's resolution, as a 96-dots-per-inch screen has it.
constexpr int kPictureDotsPerMetre = 3780;

// The QString is built from the view's pointer and length, so a view without a terminating zero
// reads correctly.
QString qtText(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QLineEdit* titleField(const std::u16string& text, const char* name, QWidget* parent) {
    auto* field = new QLineEdit(qtText(text), parent);
    field->setObjectName(QLatin1String(name));
    field->setMaxLength(kMaxTitleLength);
    return field;
}

QCheckBox* switchBox(const QString& label, bool on, const char* name, QWidget* parent) {
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(on);
    return box;
}

// With autoDefault off, Enter does not press these buttons and goes to the dialog's default button
// instead.
QPushButton* button(const QString& label, const char* name, QWidget* parent) {
    auto* pushButton = new QPushButton(label, parent);
    pushButton->setObjectName(QLatin1String(name));
    pushButton->setAutoDefault(false);
    return pushButton;
}

} // namespace

// ---- the drawing ------------------------------------------------------------------------------

ChartArea::ChartArea(const charts::ChartData& data, const charts::ChartOptions& options,
                     QWidget* parent)
    : QWidget(parent), data_(data), options_(options) {
    setObjectName(QStringLiteral("chartArea"));
    // It opens at the size the command line draws charts at.
    setMinimumSize(platform::HeadlessHost::kChartWidth, platform::HeadlessHost::kChartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Clearing the label before update makes the next paint draw the chart without it; that paint also
// refreshes the stored drawing.
void ChartArea::redraw() {
    label_.reset();
    update();
}

std::optional<QString> ChartArea::shownLabel() const {
    if (!label_)
        return std::nullopt;
    return qtText(*label_);
}

// The chart is drawn afresh at the picture's size rather than scaled from the screen. Sizes use
// integer division: a 600 by 400 area at 150 percent gives 600 × 150 / 100 = 900 by 600 pixels.
QImage ChartArea::picture(int percent) const {
    const int pictureWidth = width() * percent / 100;
    const int pictureHeight = height() * percent / 100;
    QImage image(pictureWidth, pictureHeight, QImage::Format_RGB888);
    // 3780 dots per metre equals 96 dots per inch (96 / 0.0254 ≈ 3779.5), so the picture's stated
    // resolution matches a 96-dots-per-inch screen.
    image.setDotsPerMeterX(kPictureDotsPerMetre);
    image.setDotsPerMeterY(kPictureDotsPerMetre);
    // The RGB888 format has no alpha, so the white fill is the background the chart is drawn over.
    image.fill(Qt::white);
    QPainter painter(&image);
    QPainterCanvas canvas(painter);
    charts::drawChart(canvas, platform::Rect{0, 0, pictureWidth, pictureHeight}, data_, options_);
    return image;
}

// Each paint stores the drawing it produced, so taps are looked up against the layout at the
// current size. The label is drawn after the chart so that it lies on top.
void ChartArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPainterCanvas canvas(painter);
    drawing_ = charts::drawChart(canvas, platform::Rect{0, 0, width(), height()}, data_, options_);
    if (label_)
        charts::drawTapLabel(canvas, drawing_, *label_, labelAt_.x(), labelAt_.y());
}

// The press position is kept so the label can be drawn there. When tapLabel finds nothing, label_
// becomes empty, so a press on empty space clears an earlier label.
void ChartArea::mousePressEvent(QMouseEvent* event) {
    labelAt_ = event->position().toPoint();
    label_ = charts::tapLabel(drawing_, data_, labelAt_.x(), labelAt_.y());
    update();
}

// ---- Chart Options ----------------------------------------------------------------------------

ChartOptionsDialog::ChartOptionsDialog(model::Workbook& book, charts::ChartOptions& options,
                                       SaveChoice& save, QWidget* parent)
    : QDialog(parent), book_(book), options_(options), save_(save),
      saveTicked_(
          switchBox(QStringLiteral("Save chart to cell:"), save.ticked, "saveTicked", this)),
      saveCell_(new QLineEdit(save.text, this)), title_(titleField(options.title, "title", this)),
      xTitle_(titleField(options.xTitle, "xTitle", this)),
      yTitle_(titleField(options.yTitle, "yTitle", this)),
      inRows_(new QRadioButton(QStringLiteral("Rows"), this)),
      inColumns_(new QRadioButton(QStringLiteral("Columns"), this)),
      legend_(switchBox(QStringLiteral("Show Legend"), options.legend, "legend", this)),
      autoScale_(switchBox(QStringLiteral("Auto Scale"), options.autoScale, "autoScale", this)),
      xAxis_(switchBox(QStringLiteral("Show X axis"), options.xAxis, "xAxis", this)),
      yAxis_(switchBox(QStringLiteral("Show Y axis"), options.yAxis, "yAxis", this)),
      xGrid_(switchBox(QStringLiteral("X axis gridlines"), options.xGrid, "xGrid", this)),
      yGrid_(switchBox(QStringLiteral("Y axis gridlines"), options.yGrid, "yGrid", this)) {
    // The fields start from the caller's options and save choice. Neither is written until accept
    // succeeds, so Cancel leaves both unchanged.
    setWindowTitle(QStringLiteral("Chart Options"));
    saveCell_->setObjectName(QStringLiteral("saveCell"));
    inRows_->setObjectName(QStringLiteral("seriesInRows"));
    inColumns_->setObjectName(QStringLiteral("seriesInColumns"));
    (options.seriesInRows ? inRows_ : inColumns_)->setChecked(true);

    auto* form = new QFormLayout;
    // The save checkbox stands as the label of the save cell field's row.
    form->addRow(saveTicked_, saveCell_);
    form->addRow(QStringLiteral("Chart title:"), title_);
    form->addRow(QStringLiteral("X axis title:"), xTitle_);
    form->addRow(QStringLiteral("Y axis title:"), yTitle_);
    auto* series = new QHBoxLayout;
    series->addWidget(inRows_);
    series->addWidget(inColumns_);
    series->addStretch();
    form->addRow(QStringLiteral("Series in:"), series);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    for (QCheckBox* box : {legend_, autoScale_, xAxis_, yAxis_, xGrid_, yGrid_})
        layout->addWidget(box);
    layout->addWidget(okCancelButtons(*this));
}

// The save cell is read on the active sheet only when the box is ticked. If it does not read as a
// cell, the pending error is shown, focus returns to the field and the method returns without
// QDialog::accept. The dialog then stays open with what was typed, and the options are untouched.
// When the box is unticked, the typed text is kept but the cell stays empty, so ChartDialog::done
// saves nothing.
void ChartOptionsDialog::accept() {
    std::optional<charts::SaveCell> cell;
    if (saveTicked_->isChecked()) {
        cell = charts::readSaveCell(book_, book_.activeSheet()->index(),
                                    saveCell_->text().trimmed().toStdU16String());
        if (!cell) {
            reportPendingError(this);
            saveCell_->setFocus();
            return;
        }
    }
    // Every write to the save choice and the options happens only after the save cell has passed
    // its check.
    save_ = SaveChoice{saveTicked_->isChecked(), saveCell_->text(), cell};
    options_.title = title_->text().toStdU16String();
    options_.xTitle = xTitle_->text().toStdU16String();
    options_.yTitle = yTitle_->text().toStdU16String();
    options_.seriesInRows = inRows_->isChecked();
    options_.legend = legend_->isChecked();
    options_.autoScale = autoScale_->isChecked();
    options_.xAxis = xAxis_->isChecked();
    options_.yAxis = yAxis_->isChecked();
    options_.xGrid = xGrid_->isChecked();
    options_.yGrid = yGrid_->isChecked();
    QDialog::accept();
}

// ---- Zoom Chart Picture -----------------------------------------------------------------------

ChartZoomDialog::ChartZoomDialog(QWidget* parent) : QDialog(parent), field_(new QLineEdit(this)) {
    // percent_ starts at 100, and the field shows it selected so that typing replaces it.
    setWindowTitle(QStringLiteral("Zoom Chart Picture"));
    field_->setObjectName(QStringLiteral("percent"));
    field_->setText(QString::number(percent_));
    field_->selectAll();
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Zoom (%):"), field_);
    form->addRow(okCancelButtons(*this));
}

// When readZoomPercent gives no value, the method returns without QDialog::accept and the dialog
// stays open; percent_ keeps its earlier value.
void ChartZoomDialog::accept() {
    const std::optional<int> percent = readZoomPercent(*this, *field_);
    if (!percent)
        return;
    percent_ = *percent;
    QDialog::accept();
}

// ---- Chart ------------------------------------------------------------------------------------

ChartDialog::ChartDialog(model::Workbook& book, QWidget* parent)
    : QDialog(parent), book_(book), sheet_(book.activeSheet()->index()),
      selection_(book.activeSheet()->view().selection), options_(charts::currentOptions()),
      type_(new QComboBox(this)), area_(new ChartArea(data_, options_, this)) {
    // The sheet index and the selection are taken once, at opening, so the chart stays on that
    // block. data_ is declared before area_, so the area's reference points to an existing object,
    // which readData then fills before the first paint.
    setWindowTitle(QStringLiteral("Chart"));
    setSizeGripEnabled(true);
    readData();

    type_->setObjectName(QStringLiteral("type"));
    for (std::u16string_view name : charts::kChartTypeNames)
        type_->addItem(qtText(name));
    // The combo's index is taken as the ChartType value both here and in changeType, so the names
    // list must follow the enum's order.
    type_->setCurrentIndex(static_cast<int>(options_.type));
    // The signal is connected after setCurrentIndex, so the initial choice does not call
    // changeType.
    connect(type_, &QComboBox::currentIndexChanged, this, &ChartDialog::changeType);

    auto* options = button(QStringLiteral("Options"), "options", this);
    connect(options, &QPushButton::clicked, this, &ChartDialog::editOptions);
    auto* copy = button(QStringLiteral("Copy"), "copy", this);
    connect(copy, &QPushButton::clicked, this, &ChartDialog::copyPicture);
    // Close calls reject, which still goes through done, so a chosen save cell is written then as
    // well.
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Type:"), this));
    controls->addWidget(type_);
    controls->addWidget(options);
    controls->addWidget(copy);
    controls->addStretch();
    controls->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    // The stretch factor 1 gives the chart area all the extra height when the dialog grows.
    layout->addWidget(area_, 1);
    layout->addLayout(controls);
}

// The type and the series orientation decide which cells are series, so every change of
// options reads the block again.
void ChartDialog::readData() {
    // options_ is bound to the object charts::currentOptions returned, so type and option changes
    // made here are made on that object itself.
    data_ = charts::readChartData(book_.sheet(sheet_), selection_, options_);
}

void ChartDialog::changeType(int index) {
    options_.type = static_cast<charts::ChartType>(index);
    readData();
    area_->redraw();
}

// The options dialog writes into options_ and save_ only on accept, so after Cancel there is
// nothing to read again.
void ChartDialog::editOptions() {
    if (ChartOptionsDialog(book_, options_, save_, this).exec() != QDialog::Accepted)
        return;
    readData();
    area_->redraw();
}

// A missing clipboard sets the Clipboard error and reports it at once over this dialog; the
// picture is only built when a clipboard exists.
void ChartDialog::copyPicture() {
    ChartZoomDialog zoom(this);
    if (zoom.exec() != QDialog::Accepted)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        model::setError(model::ErrorCode::Clipboard);
        reportPendingError(this);
        return;
    }
    clipboard->setImage(area_->picture(zoom.percent()));
}

// done runs for every way of closing, so the chart is saved whenever a save cell was read,
// whichever button closed the dialog. A failed save is reported over the dialog, and a redraw is
// requested so the sheet shows the cell.
void ChartDialog::done(int result) {
    if (save_.cell) {
        if (!charts::saveChartToCell(book_, sheet_, data_.block, *save_.cell, options_))
            reportPendingError(this);
        editing::requestRedraw();
    }
    QDialog::done(result);
}

} // namespace vexa::shell
