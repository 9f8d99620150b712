#pragma once
// The Insert Function dialog of the edit bar and the task editor: a category, the functions
// it lists and the selected one's description.

#include "formula/function_picker.h"

#include <QDialog>

#include <optional>
#include <string_view>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;

namespace vexa::shell {

class InsertFunctionDialog final : public QDialog {
public:
    InsertFunctionDialog(formula::PickerOrigin origin, QWidget* parent);
    // The selected function; none when the list is empty.
    std::optional<formula::FunctionChoice> choice() const;
    // The help page of the category shown.
    std::string_view helpTopic() const;

    // OK remembers the function among the recent ones.
    void accept() override;

private:
    void showCategory(int row);
    void showDescription();
    formula::FunctionCategory shownCategory() const;

    formula::PickerOrigin origin_;
    QComboBox* categories_;
    QListWidget* functions_;
    QLabel* description_;
    std::vector<int> listed_;
};

// Shows the dialog; the function chosen with OK or a double tap, none when cancelled. The
// caller puts it into the edit with formula::insertFunctionCall.
std::optional<formula::FunctionChoice>
chooseFunction(QWidget* parent, formula::PickerOrigin origin = formula::PickerOrigin::Sheet);

} // namespace vexa::shell
