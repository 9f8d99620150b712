#pragma once
// The dialog "Filter - Show Rows" of one column of the active sheet's auto filter, opened by a
// tap on the column's header button. The radio buttons choose the kind of criterion; "Top:"
// has its count and order, "Where cells in this column:" its two conditions joined by And or
// Or, whose text fields offer the column's distinct values. Each group of fields is enabled
// only while its kind is chosen. OK stores the criterion and filters the sheet again; Cancel
// changes nothing.

#include "editing/filter.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace vexa::shell {

class FilterDialog final : public QDialog {
public:
    FilterDialog(model::Workbook& book, int column, QWidget* parent = nullptr);
    void accept() override;

private:
    void enableFields();
    editing::FilterFields fields() const;

    model::Workbook& book_;
    int column_;
    QButtonGroup* kinds_;
    QLineEdit* count_;
    QComboBox* order_;
    QComboBox* firstOperator_;
    QComboBox* firstText_;
    QRadioButton* both_;
    QRadioButton* either_;
    QComboBox* secondOperator_;
    QComboBox* secondText_;
};

// Runs the dialog for the column over the parent; an error its OK leaves pending (out of
// memory) is shown at once.
void runFilterDialog(QWidget* parent, model::Workbook& book, int column);

} // namespace vexa::shell
