/*
 * Asks whether Insert Cells or Delete Cells acts on rows or on columns, then on OK runs the
 * matching editing command on the workbook with that choice before closing.
 */
#include "shell/cells_dialog.h"

#include "shell/command_dialogs.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace vexa::shell {

CellsDialog::CellsDialog(model::Workbook& book, CellsChange change, QWidget* parent)
    : QDialog(parent), book_(book), change_(change),
      rows_(new QRadioButton(QStringLiteral("Rows"), this)),
      columns_(new QRadioButton(QStringLiteral("Columns"), this)) {
    setWindowTitle(change == CellsChange::Insert ? QStringLiteral("Insert Cells")
                                                 : QStringLiteral("Delete Cells"));
    rows_->setObjectName(QStringLiteral("rows"));
    columns_->setObjectName(QStringLiteral("columns"));
    rows_->setChecked(true);
    auto* column = new QVBoxLayout(this);
    column->addWidget(rows_);
    column->addWidget(columns_);
    column->addWidget(okCancelButtons(*this));
}

// The command runs before QDialog::accept, so exec answers Accepted only after the change has been
// tried. The dialog closes whatever the command does, and nothing the command refuses is reported
// here.
void CellsDialog::accept() {
    const bool columns = columns_->isChecked();
    if (change_ == CellsChange::Insert)
        editing::insertCellsCommand(book_, columns);
    else
        editing::deleteCellsCommand(book_, columns);
    QDialog::accept();
}

} // namespace vexa::shell
