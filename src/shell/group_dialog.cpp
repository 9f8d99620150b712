/*
 * Asks whether Group or Ungroup applies to the selection's rows or to its columns, and on OK
 * passes that choice and the workbook to the outline editing functions before closing. The
 * constructor only builds the controls.
 */
#include "shell/group_dialog.h"

#include "shell/command_dialogs.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace vexa::shell {

// Ungroup asks through the same dialog, under the same caption.
GroupDialog::GroupDialog(model::Workbook& book, OutlineChange change, QWidget* parent)
    : QDialog(parent), book_(book), change_(change),
      rows_(new QRadioButton(QStringLiteral("Rows"), this)),
      columns_(new QRadioButton(QStringLiteral("Columns"), this)) {
    setWindowTitle(QStringLiteral("Group"));
    rows_->setObjectName(QStringLiteral("rows"));
    columns_->setObjectName(QStringLiteral("columns"));
    rows_->setChecked(true);
    auto* column = new QVBoxLayout(this);
    column->addWidget(rows_);
    column->addWidget(columns_);
    column->addWidget(okCancelButtons(*this));
}

void GroupDialog::accept() {
    // Both radio buttons share this dialog as their parent, so they exclude each other; an
    // unchecked Columns means Rows.
    const bool columns = columns_->isChecked();
    if (change_ == OutlineChange::Group)
        editing::groupOutline(book_, columns);
    else
        editing::ungroupOutline(book_, columns);
    QDialog::accept();
}

} // namespace vexa::shell
