#pragma once
// The question that Insert Cells, Delete Cells, Group and Ungroup ask of a selection that is
// neither whole rows nor whole columns: "Rows" (preselected) or "Columns". OK runs the command
// on the lines chosen, as one undo step.

#include "model/model.h"

#include <QDialog>

class QRadioButton;

namespace vexa::shell {

// A command that acts on the selection's rows, or on its columns when told so.
using LinesChange = bool (*)(model::Workbook& book, bool columns);

class RowsOrColumnsDialog final : public QDialog {
public:
    RowsOrColumnsDialog(model::Workbook& book, const QString& caption, LinesChange change,
                        QWidget* parent = nullptr);
    void accept() override;

private:
    model::Workbook& book_;
    LinesChange change_;
    QRadioButton* rows_;
    QRadioButton* columns_;
};

} // namespace vexa::shell
