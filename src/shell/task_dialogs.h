#pragma once
// The task dialogs: Workbook Task (the workbook's task list, each task's event with its menu
// text or cells, and its Global mark), the Define Task editor, and Cell Task (a task kept in
// the active cell's text). What they store and check is the tasks library's; they show it.

#include "model/model.h"
#include "platform/settings_store.h"

#include <QDialog>

#include <optional>
#include <string>
#include <string_view>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace vexa::shell {

// The active cell's text as an edit of it starts, except that a text is taken whole with any
// cell task it carries: a formula keeps its formula text, so that giving the cell a task
// cannot silently turn a formula into its result.
std::u16string activeCellText(const model::Workbook& book);
// Enters the text into the active cell as typed input, one undo step; false when it was
// refused (a code pending, or the cell's rule told the user).
bool enterIntoActiveCell(model::Workbook& book, std::u16string_view text);

// The task editor: a name and the code, with buttons that insert a function, "if", "while"
// and parentheses. OK stores the task, then compiles it as a check: a compile error is shown,
// the caret goes to where it was found and the editor stays open.
class DefineTaskDialog final : public QDialog {
public:
    // The task at the position, or for -1 a new one named "TaskName".
    DefineTaskDialog(model::Workbook& book, int position, QWidget* parent = nullptr);
    void accept() override;
    // The position the task was stored at; -1 while nothing was stored.
    int storedPosition() const { return stored_; }

private:
    model::Workbook& book_;
    int stored_;
    QLineEdit* name_;
    QPlainTextEdit* code_;
};

// The workbook's tasks. Leaving a task (choosing another, a button, closing) stores its
// fields; a menu text or reference that is refused keeps the dialog on the field.
class WorkbookTaskDialog final : public QDialog {
public:
    explicit WorkbookTaskDialog(model::Workbook& book, QWidget* parent = nullptr);
    // The task that Run chose, to be run once the dialog has closed.
    std::optional<int> taskToRun() const { return toRun_; }
    void done(int result) override;

private:
    void showList(int selected);
    void showTask(int row);
    void chooseTask(int row);
    void chooseEvent(int index);
    bool storeEdits();
    void newTask();
    void editTask();
    void deleteSelected();
    void moveSelected(int step);
    void runSelected();
    void openEditor(int position);

    model::Workbook& book_;
    QListWidget* list_;
    QComboBox* event_;
    QLineEdit* eventText_;
    QCheckBox* global_;
    int shown_ = -1; // the task whose fields are shown
    std::optional<int> toRun_;
};

// Shows the Workbook Task dialog; when it has closed the global tasks are written to the
// store. The task that Run chose, which the caller runs after rebuilding its task commands.
std::optional<int> editWorkbookTasks(QWidget* parent, model::Workbook& book,
                                     platform::SettingsStore& store);

// The active cell's task: its visible text, icon and code. OK refuses a task too long for
// the cell and code that does not compile, keeping what was typed, and otherwise enters the
// composed text into the cell as typed input.
class CellTaskDialog final : public QDialog {
public:
    explicit CellTaskDialog(model::Workbook& book, QWidget* parent = nullptr);
    void accept() override;

private:
    model::Workbook& book_;
    QLineEdit* cellText_;
    QComboBox* icon_;
    QPlainTextEdit* code_;
};

} // namespace vexa::shell
