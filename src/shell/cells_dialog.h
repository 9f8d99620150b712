#pragma once
// The Insert Cells and Delete Cells question, for a selection that is neither whole rows nor
// whole columns: "Rows" (preselected) or "Columns". OK widens the selection to the lines
// chosen and inserts or deletes them as one undo step.

#include "editing/structure.h"

#include <QDialog>

class QRadioButton;

namespace vexa::shell {

enum class CellsChange { Insert, Delete };

class CellsDialog final : public QDialog {
public:
    CellsDialog(model::Workbook& book, CellsChange change, QWidget* parent = nullptr);
    void accept() override;

private:
    model::Workbook& book_;
    CellsChange change_;
    QRadioButton* rows_;
    QRadioButton* columns_;
};

} // namespace vexa::shell
