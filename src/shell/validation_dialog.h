#pragma once
// The Data Validation property sheet over the selection, with the pages "Validation Criteria",
// "Error Alert" and "Input Help". It opens with the rule of the entry holding the whole
// selection (or a new rule) on the page shown when it was last closed. OK compiles the fields
// into a rule and gives the selection that rule as the step "Validation"; a field that does
// not compile, or a list source that gives no list, is reported and the sheet stays open on
// the criteria page with everything typed.

#include "editing/validation.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace vexa::shell {

class ValidationDialog final : public QDialog {
public:
    explicit ValidationDialog(model::Workbook& book, QWidget* parent = nullptr);
    void accept() override;
    void done(int result) override;

private:
    QWidget* criteriaPage(const editing::ValidationFields& opening);
    QWidget* alertPage(const editing::ValidationFields& opening);
    QWidget* inputPage(const editing::ValidationFields& opening);
    void showCriteriaControls();
    void enableAlertFields();
    void enableInputFields();
    editing::ValidationFields fields() const;

    model::Workbook& book_;
    const model::ValidationRule start_;
    QTabWidget* pages_;
    // Validation Criteria
    QComboBox* type_ = nullptr;
    QLabel* operatorLabel_ = nullptr;
    QComboBox* operator_ = nullptr;
    QLabel* firstLabel_ = nullptr;
    QLineEdit* first_ = nullptr;
    QLabel* secondLabel_ = nullptr;
    QLineEdit* second_ = nullptr;
    QCheckBox* ignoreBlank_ = nullptr;
    QCheckBox* dropDown_ = nullptr;
    QCheckBox* applyToAll_ = nullptr;
    // Error Alert
    QCheckBox* showError_ = nullptr;
    QLineEdit* errorTitle_ = nullptr;
    QLineEdit* errorMessage_ = nullptr;
    QComboBox* style_ = nullptr;
    // Input Help
    QCheckBox* showInput_ = nullptr;
    QLineEdit* inputTitle_ = nullptr;
    QLineEdit* inputMessage_ = nullptr;
};

} // namespace vexa::shell
