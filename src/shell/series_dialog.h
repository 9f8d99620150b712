#pragma once
// The Series dialog: the direction, the type, the date unit and the step and stop values of a
// series over the selection. The unit is offered only for dates, the values not for Autofill.
// OK keeps the settings for the next series and records the step "Fill Series".

#include "editing/fill.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace vexa::shell {

class SeriesDialog final : public QDialog {
public:
    SeriesDialog(model::Workbook& book, QWidget* parent = nullptr);
    void accept() override;

private:
    void enableForType();
    editing::SeriesFields fields() const;

    model::Workbook& book_;
    QComboBox* direction_;
    QComboBox* type_;
    QComboBox* unit_;
    QLineEdit* step_;
    QLineEdit* stop_;
};

} // namespace vexa::shell
