#pragma once
// The Custom Zoom dialog: one percent for every sheet of the workbook, 25 to 200.

#include "editing/navigation.h"

#include <QDialog>

#include <optional>

class QLineEdit;

namespace vexa::shell {

// The percent a zoom field holds: a whole number from 25 to 200. Anything else is refused with
// the range's message over the dialog, the field taking the focus again.
std::optional<int> readZoomPercent(QDialog& dialog, QLineEdit& field);

class ZoomDialog final : public QDialog {
public:
    ZoomDialog(model::Workbook& book, QWidget* parent = nullptr);
    void accept() override;

private:
    model::Workbook& book_;
    QLineEdit* percent_;
};

} // namespace vexa::shell
