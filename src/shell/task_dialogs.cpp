/*
 * Builds the task dialogs over the tasks library, converting between Qt strings and the engine's
 * UTF-16 text, and between the editor's text and stored code with CR LF line ends. Define Task
 * stores the name and code first and only then compiles as a check, so a task can be stored while
 * the editor stays open. Workbook Task keeps shown_, the task whose fields are on screen. Choosing
 * another row, New, Edit, Up, Down, Run and closing all call storeEdits first and stay put when it
 * is refused. Cell Task composes visible text, icon and code into one cell text and enters it as
 * typed input.
 */
#include "shell/task_dialogs.h"

#include "display/display.h"
#include "editing/editing.h"
#include "editing/navigation.h"
#include "formula/function_picker.h"
#include "shell/command_dialogs.h"
#include "shell/insert_function_dialog.h"
#include "tasks/cell_task.h"
#include "tasks/global_tasks.h"
#include "tasks/task_fields.h"
#include "tasks/task_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace vexa::shell {
namespace {

using model::TaskEvent;

// The length is passed explicitly, so the view need not end in a null.
QString qtText(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QPushButton* button(const QString& label, const QString& name, QWidget* parent) {
    auto* pushButton = new QPushButton(label, parent);
    pushButton->setObjectName(name);
    // Keeps these buttons from becoming the dialog's default on focus, so Enter still goes to OK.
    pushButton->setAutoDefault(false);
    return pushButton;
}

QPlainTextEdit* codeBox(std::u16string_view storedCode, const char* name, QWidget* parent) {
    // codeForEditor converts the stored form for display; storedCode converts back with
    // codeFromEditor.
    auto* box = new QPlainTextEdit(qtText(tasks::codeForEditor(storedCode)), parent);
    box->setObjectName(QLatin1String(name));
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    return box;
}

// The code as the task keeps it, lines ended by CR LF.
std::u16string storedCode(const QPlainTextEdit& box) {
    return tasks::codeFromEditor(box.toPlainText().toStdU16String());
}

formula::EditState editState(const QPlainTextEdit& box) {
    // The caret is a position in the text as shown, the same text that insertFunctionCall and
    // insertSnippet edit.
    return {box.toPlainText().toStdU16String(), box.textCursor().position()};
}

void showEditState(QPlainTextEdit& box, const formula::EditState& edit) {
    // Replacing the whole text moves the caret, so it is put back at edit.caret afterwards.
    box.setPlainText(qtText(edit.text));
    QTextCursor cursor = box.textCursor();
    cursor.setPosition(edit.caret);
    box.setTextCursor(cursor);
    box.setFocus();
}

// "fn()": the picker's task categories, the call going in at the caret without an "=".
QPushButton* functionButton(QPlainTextEdit& box, QWidget* parent) {
    QPushButton* fn = button(QStringLiteral("fn()"), QStringLiteral("function"), parent);
    // box is captured by reference: the box and the button belong to the same dialog, and parent
    // is that dialog, so the connection ends with it.
    QObject::connect(fn, &QPushButton::clicked, parent, [&box, parent] {
        const std::optional<formula::FunctionChoice> choice =
            chooseFunction(parent, formula::PickerOrigin::TaskEditor);
        // A cancelled picker leaves the code untouched.
        if (choice)
            showEditState(box, formula::insertFunctionCall(editState(box), *choice,
                                                           formula::PickerOrigin::TaskEditor));
    });
    return fn;
}

// Compiles the code as a run would; on an error shows its message and puts the caret where
// the error was found. True when the code compiled.
bool codeCompiles(model::Workbook& book, QPlainTextEdit& box, QWidget* dialog) {
    const std::u16string code = storedCode(box);
    // check.offset counts in the stored code; editorPosition maps it into the editor's text before
    // the caret moves there.
    const tasks::CheckResult check = tasks::checkTaskCode(book, code);
    if (check.error == model::ErrorCode::None)
        return true;
    // Shows the message of the error the check left pending.
    reportPendingError(dialog);
    QTextCursor cursor = box.textCursor();
    cursor.setPosition(tasks::editorPosition(code, check.offset));
    box.setTextCursor(cursor);
    box.setFocus();
    return false;
}

} // namespace

std::u16string activeCellText(const model::Workbook& book) {
    const model::Sheet& sheet = *book.activeSheet();
    const int column = sheet.view().activeColumn;
    const int row = sheet.view().activeRow;
    const model::Cell* cell = sheet.cellAt(column, row);
    // A missing cell, or a cell holding anything but text, takes editStartText, so a formula keeps
    // its formula text.
    if (cell && cell->value.kind == model::ValueKind::Text)
        return display::valueToText(cell->value);
    return editing::editStartText(sheet, column, row);
}

// typeIntoCell receives the sheet index and the active cell, so the input passes the same checks
// as typing into that cell.
bool enterIntoActiveCell(model::Workbook& book, std::u16string_view text) {
    const model::Sheet& sheet = *book.activeSheet();
    return editing::typeIntoCell(book, sheet.index(), sheet.view().activeColumn,
                                 sheet.view().activeRow, text);
}

// ---- Define Task -------------------------------------------------------------------------------

DefineTaskDialog::DefineTaskDialog(model::Workbook& book, int position, QWidget* parent)
    : QDialog(parent), book_(book), stored_(position), name_(new QLineEdit(this)), code_(nullptr) {
    setWindowTitle(QStringLiteral("Define Task"));
    // Any position out of range, -1 included, opens a new task. stored_ is reset so that
    // storedPosition reports nothing stored; for example, position 5 with 3 tasks gives a new
    // task.
    const bool known = position >= 0 && position < static_cast<int>(book.tasks().size());
    const model::Task* task = known ? &book.tasks()[static_cast<std::size_t>(position)] : nullptr;
    if (!known)
        stored_ = -1;
    name_->setObjectName(QStringLiteral("name"));
    name_->setMaxLength(tasks::kMostTaskNameLength);
    name_->setText(qtText(task ? std::u16string_view(task->name) : tasks::kNewTaskName));
    // A task with no code opens with an empty box.
    code_ = codeBox(task && task->code ? std::u16string_view(*task->code) : u"", "code", this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(functionButton(*code_, this));
    for (const tasks::CodeSnippet& snippet : tasks::kCodeSnippets) {
        QPushButton* insert =
            button(qtText(snippet.label), QStringLiteral("insert") + qtText(snippet.label), this);
        // snippet refers to an element of tasks::kCodeSnippets, a namespace-scope object that
        // outlives the dialog.
        connect(insert, &QPushButton::clicked, this, [this, &snippet] {
            showEditState(*code_, tasks::insertSnippet(editState(*code_), snippet));
        });
        buttons->addWidget(insert);
    }
    buttons->addStretch();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), name_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Code:"), this));
    layout->addWidget(code_, 1);
    layout->addLayout(buttons);
    layout->addWidget(okCancelButtons(*this));
    resize(420, 320);
}

// stored_ is -1 for a new task. A negative result means the library refused, and the dialog stays
// open unchanged.
void DefineTaskDialog::accept() {
    const int stored = tasks::storeTaskDefinition(book_, stored_, name_->text().toStdU16String(),
                                                  storedCode(*code_));
    if (stored < 0)
        return;
    // Updating stored_ before compiling makes a second OK rewrite the same task instead of adding
    // another. It also lets the caller find the task after a cancel.
    stored_ = stored;
    if (codeCompiles(book_, *code_, this))
        QDialog::accept();
}

// ---- Workbook Task ------------------------------------------------------------------------------

WorkbookTaskDialog::WorkbookTaskDialog(model::Workbook& book, QWidget* parent)
    : QDialog(parent), book_(book), list_(new QListWidget(this)), event_(new QComboBox(this)),
      eventText_(new QLineEdit(this)), global_(new QCheckBox(QStringLiteral("Global"), this)) {
    setWindowTitle(QStringLiteral("Workbook Task"));
    list_->setObjectName(QStringLiteral("tasks"));
    event_->setObjectName(QStringLiteral("event"));
    eventText_->setObjectName(QStringLiteral("eventText"));
    global_->setObjectName(QStringLiteral("global"));
    // Entries go in TaskEvent order, because indexes are cast straight to TaskEvent.
    for (std::u16string_view label : tasks::kEventLabels)
        event_->addItem(qtText(label));

    struct Action {
        const char* label;
        const char* name;
        std::function<void()> run;
    };
    // std::function lets each lambda capturing this fit one field type.
    const Action actions[] = {
        {"New...", "new", [this] { newTask(); }},
        {"Edit...", "edit", [this] { editTask(); }},
        {"Delete", "delete", [this] { deleteSelected(); }},
        {"Up", "up", [this] { moveSelected(-1); }},
        {"Down", "down", [this] { moveSelected(+1); }},
    };
    auto* side = new QVBoxLayout;
    for (const Action& action : actions) {
        QPushButton* pushButton =
            button(QString::fromLatin1(action.label), QLatin1String(action.name), this);
        // connect copies run, so the local table may end with the constructor.
        connect(pushButton, &QPushButton::clicked, this, action.run);
        side->addWidget(pushButton);
    }
    side->addStretch();

    QPushButton* run = button(QStringLiteral("Run"), QStringLiteral("run"), this);
    connect(run, &QPushButton::clicked, this, &WorkbookTaskDialog::runSelected);
    QPushButton* close = button(QStringLiteral("Close"), QStringLiteral("close"), this);
    // Close goes through reject and so through done, where the shown fields are stored.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(run);
    bottom->addWidget(close);

    auto* top = new QHBoxLayout;
    top->addWidget(list_, 1);
    top->addLayout(side);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Run on"), event_);
    form->addRow(QString(), eventText_);
    form->addRow(QString(), global_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(form);
    layout->addLayout(bottom);

    // These connections come after the combo box was filled. Adding the first entry changes its
    // index, and that change must not reach chooseEvent.
    connect(list_, &QListWidget::currentRowChanged, this, &WorkbookTaskDialog::chooseTask);
    connect(event_, &QComboBox::currentIndexChanged, this, &WorkbookTaskDialog::chooseEvent);
    showList(0);
}

void WorkbookTaskDialog::showList(int selected) {
    // After a change to the list the old row may name another task or none, so shown_ is cleared
    // until showTask sets it.
    shown_ = -1;
    {
        // Blocked so that clearing and refilling does not call chooseTask, which would store edits
        // into a task that may have moved or been deleted.
        const QSignalBlocker quiet(list_);
        list_->clear();
        for (const model::Task& task : book_.tasks())
            list_->addItem(qtText(task.name));
        // The selection is clamped to the new count. For example, deleting row 2 of 3 gives count
        // 2, so row 1 is selected. An empty list gives -1 and no row.
        selected = std::min(selected, list_->count() - 1);
        list_->setCurrentRow(selected);
    }
    showTask(selected);
}

void WorkbookTaskDialog::showTask(int row) {
    // An out-of-range row, -1 included, shows the default TaskFields with every field control
    // disabled.
    shown_ = row;
    const bool known = row >= 0 && row < static_cast<int>(book_.tasks().size());
    const tasks::TaskFields fields =
        known ? tasks::taskFields(book_, book_.tasks()[static_cast<std::size_t>(row)])
              : tasks::TaskFields{};
    {
        // Blocked so that chooseEvent does not clear the text set on the next line.
        const QSignalBlocker quiet(event_);
        event_->setCurrentIndex(static_cast<int>(fields.event));
    }
    eventText_->setText(qtText(fields.text));
    eventText_->setMaxLength(fields.event == TaskEvent::MenuItem ? tasks::kMostMenuTextLength
                                                                 : tasks::kMostReferenceTextLength);
    eventText_->setEnabled(known && fields.event != TaskEvent::None);
    global_->setChecked(fields.global);
    event_->setEnabled(known);
    global_->setEnabled(known);
}

void WorkbookTaskDialog::chooseTask(int row) {
    // Repeats are recognised by comparing with shown_, since showList's and the revert's row
    // changes are blocked.
    if (row == shown_)
        return;
    // On refusal the list snaps back to the shown task without a signal, leaving its fields for
    // correction.
    if (!storeEdits()) {
        const QSignalBlocker quiet(list_);
        list_->setCurrentRow(shown_);
        return;
    }
    showTask(row);
}

// A new event starts without menu text and cells.
void WorkbookTaskDialog::chooseEvent(int index) {
    // The index stands for the event only because the list was filled in TaskEvent order.
    const auto event = static_cast<TaskEvent>(index);
    eventText_->clear();
    eventText_->setMaxLength(event == TaskEvent::MenuItem ? tasks::kMostMenuTextLength
                                                          : tasks::kMostReferenceTextLength);
    eventText_->setEnabled(event != TaskEvent::None);
    eventText_->setFocus();
}

bool WorkbookTaskDialog::storeEdits() {
    // With nothing shown, or a stale row, there is nothing to store, and that counts as success.
    if (shown_ < 0 || shown_ >= static_cast<int>(book_.tasks().size()))
        return true;
    const tasks::TaskFields fields{static_cast<TaskEvent>(event_->currentIndex()),
                                   eventText_->text().toStdU16String(), global_->isChecked()};
    // When the library refuses, its error is pending; it is reported here and focus goes to the
    // text field.
    if (tasks::storeTaskFields(book_, book_.tasks()[static_cast<std::size_t>(shown_)], fields))
        return true;
    reportPendingError(this);
    eventText_->setFocus();
    return false;
}

void WorkbookTaskDialog::openEditor(int position) {
    // The editor is modal; it may have stored the task even when it was cancelled.
    DefineTaskDialog editor(book_, position, this);
    editor.exec();
    // A task stored before a compile error was shown is kept even when the editor is cancelled.
    showList(editor.storedPosition() >= 0 ? editor.storedPosition() : list_->currentRow());
}

void WorkbookTaskDialog::newTask() {
    // A refused field blocks opening the editor.
    if (storeEdits())
        openEditor(-1);
}

void WorkbookTaskDialog::editTask() {
    const int row = list_->currentRow();
    if (row < 0 || !storeEdits())
        return;
    model::Task& task = book_.tasks()[static_cast<std::size_t>(row)];
    // The question is asked only when offersDefaultCode is true. giveDefaultCode changes the task,
    // so the workbook is marked modified before the editor opens.
    if (tasks::offersDefaultCode(task) &&
        QMessageBox::question(this, QStringLiteral("OnSaveData"),
                              QStringLiteral("Create default code?")) == QMessageBox::Yes) {
        tasks::giveDefaultCode(task);
        book_.setModified(true);
    }
    openEditor(row);
}

// The task goes with its fields: they are not stored first.
void WorkbookTaskDialog::deleteSelected() {
    const int row = list_->currentRow();
    if (row < 0)
        return;
    // No storeEdits here, as the fields go with the task. showList clamps the row to the shortened
    // list.
    tasks::deleteTask(book_, row);
    showList(std::max(row, 0));
}

void WorkbookTaskDialog::moveSelected(int step) {
    const int row = list_->currentRow();
    if (row < 0 || !storeEdits())
        return;
    // moveTask's result is the position that gets selected.
    showList(tasks::moveTask(book_, row, step));
}

void WorkbookTaskDialog::runSelected() {
    const int row = list_->currentRow();
    if (row < 0 || !storeEdits())
        return;
    // Only the row is recorded here; the caller runs it after the dialog has closed.
    toRun_ = row;
    accept();
}

void WorkbookTaskDialog::done(int result) {
    // Every close passes here. On a refused store the dialog stays open and the Run choice is
    // dropped, so a later Close cannot run it.
    if (!storeEdits()) {
        toRun_.reset();
        return;
    }
    QDialog::done(result);
}

std::optional<int> editWorkbookTasks(QWidget* parent, model::Workbook& book,
                                     platform::SettingsStore& store) {
    WorkbookTaskDialog dialog(book, parent);
    dialog.exec();
    // Saved however the dialog closed, since tasks may have changed either way.
    tasks::saveGlobalTasks(book, store);
    return dialog.taskToRun();
}

// ---- Cell Task ---------------------------------------------------------------------------------

CellTaskDialog::CellTaskDialog(model::Workbook& book, QWidget* parent)
    : QDialog(parent), book_(book), cellText_(new QLineEdit(this)), icon_(new QComboBox(this)),
      code_(nullptr) {
    setWindowTitle(QStringLiteral("Cell Task"));
    // Taken through activeCellText, so a formula cell keeps its formula text.
    const std::u16string text = activeCellText(book);
    cellText_->setObjectName(QStringLiteral("cellText"));
    cellText_->setText(qtText(model::visibleCellText(text)));
    icon_->setObjectName(QStringLiteral("icon"));
    for (std::u16string_view name : tasks::kIconNames)
        icon_->addItem(qtText(name));
    // iconOf gives an index into kIconNames, in the list's order.
    icon_->setCurrentIndex(tasks::iconOf(text));
    code_ = codeBox(tasks::cellTaskCode(text).value_or(u""), "code", this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Cell text:"), cellText_);
    form->addRow(QStringLiteral("Task icon:"), icon_);
    auto* definition = new QHBoxLayout;
    definition->addWidget(new QLabel(QStringLiteral("Task definition:"), this));
    definition->addStretch();
    definition->addWidget(functionButton(*code_, this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(definition);
    layout->addWidget(code_, 1);
    layout->addWidget(okCancelButtons(*this));
    resize(400, 280);
}

void CellTaskDialog::accept() {
    const std::u16string visible = cellText_->text().toStdU16String();
    const std::u16string code = storedCode(*code_);
    // The length check on visible text and code comes before compiling. TaskTooLong is set as the
    // pending error and then reported.
    if (!tasks::cellTaskFits(visible, code)) {
        model::setError(model::ErrorCode::TaskTooLong);
        reportPendingError(this);
        code_->setFocus();
        return;
    }
    // Empty code skips compiling, so a cell text with no task code passes.
    if (!code.empty() && !codeCompiles(book_, *code_, this))
        return;
    const std::u16string text = tasks::composeCellTask(visible, icon_->currentIndex(), code);
    // The refusal has left its error pending; the dialog stays open with what was typed.
    if (!enterIntoActiveCell(book_, text)) {
        reportPendingError(this);
        return;
    }
    QDialog::accept();
}

} // namespace vexa::shell
