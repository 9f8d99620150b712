#pragma once
// The Password dialog: the password twice; OK stores it when both agree, otherwise the
// mismatch is reported and the dialog stays open. An empty password removes the protection
// on the next save.

#include "model/model.h"

#include <QDialog>

class QLineEdit;

namespace vexa::shell {

class PasswordDialog final : public QDialog {
public:
    PasswordDialog(model::Workbook& book, QWidget* parent = nullptr);
    void accept() override;

private:
    model::Workbook& book_;
    QLineEdit* password_;
    QLineEdit* verify_;
};

} // namespace vexa::shell
