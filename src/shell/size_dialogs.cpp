/*
 * Asks for the active column's width or the active row's height, prefilled with the current value
 * as editing formats it. On OK the number is applied to the selection's columns or rows. A field
 * that does not read as a number brings a message and keeps the dialog open with the focus on the
 * field.
 */
#include "shell/size_dialogs.h"

#include "shell/command_dialogs.h"

#include <QFormLayout>
#include <QLineEdit>

namespace vexa::shell {
namespace {

QString shownSize(const model::Sheet& sheet, LineKind kind) {
    const model::SheetView& view = sheet.view();
    // Only the active cell's line gives the prefilled value, even when the selection spans lines
    // of other sizes.
    const std::u16string text = kind == LineKind::Column
                                    ? editing::columnWidthText(sheet.columnWidth(view.activeColumn))
                                    : editing::rowHeightText(sheet.rowHeight(view.activeRow));
    return QString::fromStdU16String(text);
}

} // namespace

SizeDialog::SizeDialog(model::Workbook& book, LineKind kind, QWidget* parent)
    : QDialog(parent), book_(book), kind_(kind), size_(new QLineEdit(this)) {
    const bool column = kind == LineKind::Column;
    setWindowTitle(column ? QStringLiteral("Column width") : QStringLiteral("Row height"));
    size_->setObjectName(QStringLiteral("size"));
    size_->setText(shownSize(*book.activeSheet(), kind));
    // The whole text is selected, so typing replaces the current size.
    size_->selectAll();
    auto* form = new QFormLayout(this);
    form->addRow(column ? QStringLiteral("Column width:") : QStringLiteral("Row height:"), size_);
    form->addRow(okCancelButtons(*this));
}

void SizeDialog::accept() {
    const std::optional<double> size = fieldNumber(*size_);
    // Returning without QDialog::accept keeps the dialog open for a corrected entry.
    if (!size) {
        showNotANumber(this);
        size_->setFocus();
        return;
    }
    if (kind_ == LineKind::Column)
        editing::setSelectionColumnWidth(book_, *size);
    else
        editing::setSelectionRowHeight(book_, *size);
    QDialog::accept();
}

} // namespace vexa::shell
