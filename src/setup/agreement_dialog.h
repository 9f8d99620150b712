#pragma once
// The licence agreement dialog: "I agree" (the default button) ends it with 1; "I don't
// agree", Esc and the close box end it with 0.

#include <QDialog>
#include <QString>

namespace vexa::setup {

class AgreementDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AgreementDialog(const QString& agreement, QWidget* parent = nullptr);
};

// Shows the dialog modally; true when the user agreed.
bool askAgreement(const QString& agreement);

} // namespace vexa::setup
