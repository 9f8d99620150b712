/*
 * Provides the Custom Zoom dialog and the shared reader for its percent field. The field opens
 * with the active sheet's zoom, selected. accept applies a valid percent to every sheet and marks
 * the workbook modified. An invalid entry leaves the dialog open for correction.
 */
#include "shell/zoom_dialog.h"

#include "shell/command_dialogs.h"

#include <QFormLayout>
#include <QLineEdit>

#include <cmath>

namespace vexa::shell {
namespace {

// The dialogs offer a narrower range than the task function Zoom.
constexpr int kLeastZoom = 25;
constexpr int kMostZoom = 200;

} // namespace

// A non-number or a fraction is refused, as are values outside the inclusive bounds: 150.5 and 201
// fail, while 25, 150 and 200 pass.
std::optional<int> readZoomPercent(QDialog& dialog, QLineEdit& field) {
    const std::optional<double> number = fieldNumber(field);
    if (number && *number == std::floor(*number) && *number >= kLeastZoom && *number <= kMostZoom)
        return static_cast<int>(*number);
    showNumberOutOfRange(&dialog, kLeastZoom, kMostZoom);
    field.setFocus();
    return std::nullopt;
}

ZoomDialog::ZoomDialog(model::Workbook& book, QWidget* parent)
    : QDialog(parent), book_(book), percent_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Custom Zoom"));
    percent_->setObjectName(QStringLiteral("percent"));
    // The text is selected so that typing replaces it.
    percent_->setText(QString::number(book.activeSheet()->zoom()));
    percent_->selectAll();
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Zoom (%):"), percent_);
    form->addRow(okCancelButtons(*this));
}

void ZoomDialog::accept() {
    const std::optional<int> percent = readZoomPercent(*this, *percent_);
    if (!percent)
        return;
    // This is reached only with a checked percent; a refusal has already returned without closing
    // the dialog.
    editing::zoomEverySheet(book_, *percent);
    book_.setModified(true);
    QDialog::accept();
}

} // namespace vexa::shell
