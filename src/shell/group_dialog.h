#pragma once
// The "Group" question of Group and Ungroup, for a selection that is neither whole rows nor
// whole columns: "Rows" (preselected) or "Columns". OK raises (Group) or lowers (Ungroup) the
// outline level of every row or column of the selection as one undo step.

#include "editing/outline.h"

#include <QDialog>

class QRadioButton;

namespace vexa::shell {

enum class OutlineChange { Group, Ungroup };

class GroupDialog final : public QDialog {
public:
    GroupDialog(model::Workbook& book, OutlineChange change, QWidget* parent = nullptr);
    void accept() override;

private:
    model::Workbook& book_;
    OutlineChange change_;
    QRadioButton* rows_;
    QRadioButton* columns_;
};

} // namespace vexa::shell
