#pragma once
// The Custom Zoom dialog: one percent for every sheet of the workbook, 25 to 200.

#include "editing/navigation.h"

#include <QDialog>

class QLineEdit;

namespace vexa::shell {

class ZoomDialog final : public QDialog {
public:
    ZoomDialog(model::Workbook& book, QWidget* parent = nullptr);
    void accept() override;

private:
    model::Workbook& book_;
    QLineEdit* percent_;
};

} // namespace vexa::shell
