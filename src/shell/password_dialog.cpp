/*
 * Builds a two-field password form and hands both texts to native::setPassword when OK is pressed;
 * only a true result closes the dialog, otherwise reportPendingError shows the message and focus
 * goes back to the verification field with its text selected.
 */
#include "shell/password_dialog.h"

#include "native/native.h"
#include "shell/command_dialogs.h"

#include <QFormLayout>
#include <QLineEdit>

namespace vexa::shell {
namespace {

// The longest password a workbook keeps.
constexpr int kPasswordLength = 19;

// Both fields share this setup, masked echo and the 19-character cap, so neither can hold more
// than the workbook keeps.
QLineEdit* passwordField(const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setEchoMode(QLineEdit::Password);
    field->setMaxLength(kPasswordLength);
    return field;
}

} // namespace

PasswordDialog::PasswordDialog(model::Workbook& book, QWidget* parent)
    : QDialog(parent), book_(book), password_(passwordField("password", this)),
      verify_(passwordField("verify", this)) {
    setWindowTitle(QStringLiteral("Password"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Password:"), password_);
    form->addRow(QStringLiteral("Verify password:"), verify_);
    form->addRow(okCancelButtons(*this));
}

void PasswordDialog::accept() {
    // Both texts go on as UTF-16 strings; whether they agree is left to setPassword.
    if (native::setPassword(book_, password_->text().toStdU16String(),
                            verify_->text().toStdU16String())) {
        QDialog::accept();
        return;
    }
    // The user retypes the verification, so the message is shown here and the dialog stays.
    reportPendingError(this);
    verify_->setFocus();
    verify_->selectAll();
}

} // namespace vexa::shell
