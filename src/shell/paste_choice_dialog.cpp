/*
 * Builds five checkboxes seeded from a default-constructed model::PasteOptions, reads them back
 * into a fresh PasteOptions when OK is pressed, and hands that to editing::pasteSpecial on the
 * workbook before closing. The dialog keeps no option state of its own: the checkboxes are the
 * only store between opening and accept, so a change to PasteOptions needs a box here and a line
 * in options().
 */
#include "shell/paste_choice_dialog.h"

#include "shell/command_dialogs.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace vexa::shell {
namespace {

// Each box is parented to the dialog, which deletes it, and gets an object name so it can be found
// with findChild.
QCheckBox* partBox(const char* name, const QString& text, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

} // namespace

PasteSpecialDialog::PasteSpecialDialog(model::Workbook& book, QWidget* parent)
    : QDialog(parent), book_(book) {
    setWindowTitle(QStringLiteral("Paste Special"));
    // Every paste starts from the plain paste's parts, whatever the last one chose.
    const model::PasteOptions opening;
    contents_ = partBox("contents", QStringLiteral("Contents"), opening.contents, this);
    formats_ = partBox("formats", QStringLiteral("Formats"), opening.formats, this);
    validation_ = partBox("validation", QStringLiteral("Validation"), opening.validation, this);
    onlyResults_ = partBox("onlyResults", QStringLiteral("Only results of formulas"),
                           opening.onlyResults, this);
    skipEmpty_ = partBox("skipEmpty", QStringLiteral("Skip empty cells"), opening.skipEmpty, this);
    auto* column = new QVBoxLayout(this);
    // This list's order is the boxes' order from top to bottom; the buttons go last.
    for (QCheckBox* box : {contents_, formats_, validation_, onlyResults_, skipEmpty_})
        column->addWidget(box);
    column->addWidget(okCancelButtons(*this));
}

model::PasteOptions PasteSpecialDialog::options() const {
    model::PasteOptions options;
    options.contents = contents_->isChecked();
    options.formats = formats_->isChecked();
    options.validation = validation_->isChecked();
    options.onlyResults = onlyResults_->isChecked();
    options.skipEmpty = skipEmpty_->isChecked();
    return options;
}

// The paste runs first; the dialog then closes whatever pasteSpecial did.
void PasteSpecialDialog::accept() {
    editing::pasteSpecial(book_, options());
    QDialog::accept();
}

} // namespace vexa::shell
