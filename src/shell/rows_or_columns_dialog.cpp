/*
 * Offers Rows, checked from the start, or Columns, and on OK passes the workbook and whether
 * Columns is checked to the LinesChange given at construction.
 */
#include "shell/rows_or_columns_dialog.h"

#include "shell/command_dialogs.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace vexa::shell {

RowsOrColumnsDialog::RowsOrColumnsDialog(model::Workbook& book, const QString& caption,
                                         LinesChange change, QWidget* parent)
    : QDialog(parent), book_(book), change_(change),
      rows_(new QRadioButton(QStringLiteral("Rows"), this)),
      columns_(new QRadioButton(QStringLiteral("Columns"), this)) {
    setWindowTitle(caption);
    rows_->setObjectName(QStringLiteral("rows"));
    columns_->setObjectName(QStringLiteral("columns"));
    rows_->setChecked(true);
    auto* column = new QVBoxLayout(this);
    column->addWidget(rows_);
    column->addWidget(columns_);
    column->addWidget(okCancelButtons(*this));
}

void RowsOrColumnsDialog::accept() {
    // The command runs before the dialog closes, and the dialog closes whatever the command
    // returns.
    change_(book_, columns_->isChecked());
    QDialog::accept();
}

} // namespace vexa::shell
