#pragma once
// The Column width and Row height dialogs: the active column's width in characters, or the
// active row's height in points; OK gives the number to every selected column or row as one
// undo step, hiding them below 1.

#include "editing/line_sizes.h"

#include <QDialog>

class QLineEdit;

namespace vexa::shell {

enum class LineKind { Column, Row };

class SizeDialog final : public QDialog {
public:
    SizeDialog(model::Workbook& book, LineKind kind, QWidget* parent = nullptr);
    void accept() override;

private:
    model::Workbook& book_;
    LineKind kind_;
    QLineEdit* size_;
};

} // namespace vexa::shell
