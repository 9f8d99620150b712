// The task dialogs and the Insert in Cell commands driven as a user drives them: the task
// editor's caret on a compile error, the Cell Task length rule, the Workbook Task list's
// buttons and refusals, and the cell texts that Picture, Sound and Hyperlink make. With
// VEXA_DIALOG_SHOTS naming a folder, each dialog is saved there as task-NAME.png.
#include "dialog_driving.h"
#include "shell/insert_in_cell_dialogs.h"
#include "shell/task_dialogs.h"

#include "editing/editing.h"
#include "engine/commands.h"
#include "model/model.h"
#include "platform/platform.h"
#include "shell/command_dialogs.h"
#include "shell/main_window.h"
#include "shell_fixture.h"
#include "tasks/global_tasks.h"
#include "tasks/task_fields.h"
#include "tasks/task_list.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace vexa::shell {
namespace {

using namespace test;
using engine::Command;

// Finds the push button by its object name and clicks it with the left mouse button.
void click(QWidget& parent, const char* name) {
    QTest::mouseClick(child<QPushButton>(parent, name), Qt::LeftButton);
}

void writeCode(QDialog& dialog, const QString& code) {
    child<QPlainTextEdit>(dialog, "code")->setPlainText(code);
}

// Answers the next modal dialog of that title whenever it comes, for a dialog that opens
// only after another one has closed.
void answerDialogTitled(const QString& title, Answer answer) {
    // The timer has no parent, so it outlives this call. It deletes itself with deleteLater once
    // it has answered, and it polls every 10 ms.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, title, answer = std::move(answer)] {
        // qobject_cast yields null when the modal widget is not a QDialog. Such widgets are
        // skipped, just like a dialog with the wrong title.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->windowTitle() != title)
            return;
        // The poll stops before answer runs. A nested event loop started by the answer then cannot
        // fire this timer again and answer twice.
        poll->stop();
        poll->deleteLater();
        answer(*dialog);
    });
    poll->start(10);
}

// The position counts characters of the box, where a line end is one character. The stored code
// uses CR LF, where it is two.
int caretOf(QDialog& dialog) {
    return child<QPlainTextEdit>(dialog, "code")->textCursor().position();
}

// Unlike ShellTest, this fixture makes no temporary folders. Its HeadlessHost answers file
// choosers from host.answers and records each request in host.transcript.
class TaskDialogs : public testing::Test {
protected:
    void SetUp() override {
        model::clearError();
        // A new workbook has two sheets and the three default tasks OnFileOpen, OnFileClose and
        // OnSaveData at positions 0 to 2. A new task therefore lands at position 3.
        book = &tasks::createNewWorkbook(2);
        // Clearing the history after creating the workbook means canUndo later reflects only the
        // command under test.
        editing::clearHistory();
        platform::setHost(&host);
    }
    void TearDown() override {
        // The host pointer is reset before the member host is destroyed with the fixture.
        platform::setHost(nullptr);
        editing::clearHistory();
        model::destroyCurrentWorkbook();
        model::clearError();
    }

    // Builds the dialog on the fixture's workbook with any extra constructor arguments, shows it,
    // and waits until it is exposed, so that clicks and typed text reach it.
    template <class Dialog, class... Arguments> std::unique_ptr<Dialog> open(Arguments... args) {
        auto dialog = std::make_unique<Dialog>(*book, args...);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }
    std::u16string activeText() { return activeCellText(*book); }
    // Makes the cell both the active cell and a one-cell selection. RangeRef takes row, column,
    // row, column; rows are unsigned 16-bit and columns signed 16-bit.
    void selectCell(int column, int row) {
        model::SheetView& view = book->activeSheet()->view();
        view.activeColumn = column;
        view.activeRow = row;
        view.selection =
            model::RangeRef{static_cast<std::uint16_t>(row), static_cast<std::int16_t>(column),
                            static_cast<std::uint16_t>(row), static_cast<std::int16_t>(column)};
    }
    // Returns the task names in list order, top to bottom.
    QStringList listed(QDialog& dialog) {
        QStringList names;
        auto* list = child<QListWidget>(dialog, "tasks");
        for (int row = 0; row < list->count(); ++row)
            names << list->item(row)->text();
        return names;
    }
    // Runs the command as the main window would, but with no parent widget. It returns whatever
    // showCommandDialog reports.
    bool show(Command command) { return showCommandDialog(nullptr, *book, int(command)); }

    model::Workbook* book = nullptr;
    platform::HeadlessHost host;
};

// ---- Define Task --------------------------------------------------------------------------------

TEST_F(TaskDialogs, DefineTaskPutsTheCaretWhereTheCodeFailsToCompile) {
    // The caret is checked in box characters. In "x=1\ny=2\nend" the failing "end" is character 8
    // of the box but character 10 of the stored code with CR LF. In the "for" case, caret 8 is the
    // "1" after "for", which is 9 in the stored code.
    const struct {
        const char* code;
        const char* message;
        int caret;
    } cases[] = {
        {"z=q+1", "Tovi: Unknown name", 2},
        {"Sum(1,2)", "Tovi: Unexpected token", 0},
        {"MsgBox(\"a\",1)", "Tovi: Too many arguments", 12},
        {"if 1 x=1", "Tovi: Unexpected token", 8},
        // A line end is two characters of the stored code and one of the box.
        {"x=1\nfor 1=1 to 3 end", "Tovi: Unexpected token", 8},
        {"x=1\ny=2\nend", "Tovi: Unexpected token", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto dialog = open<DefineTaskDialog>(-1);
        fill(*dialog, "name", QStringLiteral("Job"));
        writeCode(*dialog, QString::fromUtf8(c.code));
        EXPECT_EQ(pressRefusedOk(*dialog), c.message);
        EXPECT_EQ(caretOf(*dialog), c.caret);
        // A refusal leaves the text exactly as typed, including its line ends.
        EXPECT_EQ(child<QPlainTextEdit>(*dialog, "code")->toPlainText(), QString::fromUtf8(c.code));
        // The task is stored before the check, so that nothing typed is lost.
        const int position = tasks::findTask(*book, u"Job");
        // ASSERT stops the whole test, not just this case, if no task named Job was stored.
        ASSERT_GE(position, 0);
        // The stored code is codeFromEditor's form of the box text, which is the box text with its
        // line ends converted.
        EXPECT_EQ(book->tasks()[std::size_t(position)].code,
                  tasks::codeFromEditor(QString::fromUtf8(c.code).toStdU16String()));
        dialog->reject();
    }
}

TEST_F(TaskDialogs, DefineTaskStoresCodeThatCompilesWithCrLfLineEnds) {
    auto dialog = open<DefineTaskDialog>(-1);
    // A new task starts with the name TaskName.
    EXPECT_EQ(child<QLineEdit>(*dialog, "name")->text(), QStringLiteral("TaskName"));
    fill(*dialog, "name", QStringLiteral("Greet"));
    writeCode(*dialog, QStringLiteral("x=1\nMsgBox(x)"));
    saveShot(*dialog, "task-define");
    press(*dialog, QDialogButtonBox::Ok);
    EXPECT_FALSE(dialog->isVisible());
    // Positions 0 to 2 hold the default tasks, so the new task is the fourth.
    EXPECT_EQ(dialog->storedPosition(), 3);
    EXPECT_EQ(book->tasks()[3].name, u"Greet");
    // The single \n typed in the box is stored as \r\n.
    EXPECT_EQ(book->tasks()[3].code, u"x=1\r\nMsgBox(x)");
}

// Each button inserts at the caret and leaves the caret at a fixed place in the inserted text.
// "insertif" at caret 7 inserts "if else end" between ")" and " end", and moves the caret 2 places
// to 9, just after "if".
TEST_F(TaskDialogs, DefineTaskButtonsInsertAtTheCaret) {
    auto dialog = open<DefineTaskDialog>(-1);
    const struct {
        const char* button;
        const char* text;
        int caret;
    } steps[] = {
        {"insertwhile", "while end", 5},
        {"insert(", "while( end", 6},
        {"insert)", "while() end", 7},
        {"insertif", "while()if else end end", 9},
    };
    for (const auto& step : steps) {
        click(*dialog, step.button);
        EXPECT_EQ(child<QPlainTextEdit>(*dialog, "code")->toPlainText(),
                  QString::fromUtf8(step.text))
            << step.button;
        EXPECT_EQ(caretOf(*dialog), step.caret) << step.button;
    }
    // The answer is arranged before the click, because the picker is modal and the click only
    // returns once the picker has closed.
    answerNextDialog([](QDialog& picker) {
        auto* functions = child<QListWidget>(picker, "function");
        // Every function is listed under "All".
        child<QComboBox>(picker, "category")->setCurrentIndex(0);
        const QList<QListWidgetItem*> beep =
            functions->findItems(QStringLiteral("Beep"), Qt::MatchStartsWith);
        ASSERT_FALSE(beep.isEmpty());
        functions->setCurrentItem(beep.constFirst());
        press(picker, QDialogButtonBox::Ok);
    });
    click(*dialog, "function");
    // "Beep()" goes in at caret 9, and the caret ends at 9 + 5 = 14, between the parentheses.
    EXPECT_EQ(child<QPlainTextEdit>(*dialog, "code")->toPlainText(),
              QStringLiteral("while()ifBeep() else end end"));
    EXPECT_EQ(caretOf(*dialog), 14);
}

// ---- Cell Task ---------------------------------------------------------------------------------

// The visible text, the code and 20 for the markers must stay under 255.
TEST_F(TaskDialogs, CellTaskRefusesATaskTooLongOrThatDoesNotCompileAndKeepsWhatWasTyped) {
    const std::string literal30(30, 'a');
    const char* kTooLong =
        "Tovi: Task is too long (max. length of cell task + cell text is 255 characters).";
    // x="+30a+" is 34 characters, and 200 + 34 + 20 = 254 is accepted. One more "a" makes 255,
    // which is refused. Choosing icon 6 in the third case does not enter into the count. In the
    // last case, caret 8 is the "S" of "Sum".
    const struct {
        int visibleLength;
        std::string code;
        int icon;
        const char* message; // null: accepted
        int caret;           // -1: not checked
    } cases[] = {
        {200, "x=\"" + literal30 + "\"", 0, nullptr, -1},    // 254
        {200, "x=\"" + literal30 + "a\"", 0, kTooLong, -1},  // 255
        {200, "x=\"" + literal30 + "aa\"", 6, kTooLong, -1}, // 256
        {2, "Sel(B5)", 6, nullptr, -1},
        {2, "Sel(B5) Sum(1,2)", 6, "Tovi: Unexpected token", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const QString visible(c.visibleLength, QLatin1Char('v'));
        // The text from before is kept so that a refusal can be shown to leave the cell unchanged.
        const std::u16string before = activeText();
        auto dialog = open<CellTaskDialog>();
        fill(*dialog, "cellText", visible);
        child<QComboBox>(*dialog, "icon")->setCurrentIndex(c.icon);
        writeCode(*dialog, QString::fromStdString(c.code));
        if (c.message) {
            EXPECT_EQ(pressRefusedOk(*dialog), c.message);
            EXPECT_EQ(child<QLineEdit>(*dialog, "cellText")->text(), visible);
            EXPECT_EQ(child<QPlainTextEdit>(*dialog, "code")->toPlainText(),
                      QString::fromStdString(c.code));
            if (c.caret >= 0) {
                EXPECT_EQ(caretOf(*dialog), c.caret);
            }
            EXPECT_EQ(activeText(), before);
            dialog->reject();
            continue;
        }
        // An accepted task writes composeCellTask's text for the visible text, icon index and code
        // into the active cell.
        press(*dialog, QDialogButtonBox::Ok);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(activeText(),
                  tasks::composeCellTask(visible.toStdU16String(), c.icon,
                                         QString::fromStdString(c.code).toStdU16String()));
    }
}

TEST_F(TaskDialogs, CellTaskOpensOnTheCellsTaskAndTheCommandEntersItAsOneUndoStep) {
    // The selected cell, column 1 and row 2, is the same cell that the next line writes.
    selectCell(1, 2);
    // The cell text, an icon marker and a task with CR LF line ends are stored together. The
    // dialog splits them back into its three fields, with icon 6 shown as "Goto" and the line end
    // as \n.
    ASSERT_TRUE(editing::typeIntoCell(*book, 0, 1, 2, u"Go#Icon:6#Task:Sel(D4)\r\nBeep(1)"));
    editing::clearHistory();
    answerNextDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Cell Task"));
        EXPECT_EQ(child<QLineEdit>(dialog, "cellText")->text(), QStringLiteral("Go"));
        EXPECT_EQ(child<QComboBox>(dialog, "icon")->currentText(), QStringLiteral("Goto"));
        EXPECT_EQ(child<QPlainTextEdit>(dialog, "code")->toPlainText(),
                  QStringLiteral("Sel(D4)\nBeep(1)"));
        child<QComboBox>(dialog, "icon")->setCurrentIndex(0);
        fill(dialog, "cellText", QStringLiteral("Back"));
        saveShot(dialog, "task-cell");
        press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(show(Command::CellTask));
    EXPECT_EQ(activeText(), u"Back#Task:Sel(D4)\r\nBeep(1)");
    // The history was cleared after typing, so anything undoable now comes from the command.
    EXPECT_TRUE(editing::history().canUndo());
}

// A formula shows as its formula text, so that a task cannot turn it into its result unseen.
TEST_F(TaskDialogs, CellTaskOnAFormulaCellKeepsTheFormula) {
    ASSERT_TRUE(editing::typeIntoCell(*book, 0, 0, 0, u"=1+2"));
    auto dialog = open<CellTaskDialog>();
    EXPECT_EQ(child<QLineEdit>(*dialog, "cellText")->text(), QStringLiteral("=1+2"));
    writeCode(*dialog, QStringLiteral("Beep(1)"));
    // Any refusal message will do here. What matters is that the cell still holds a formula
    // afterwards.
    EXPECT_FALSE(pressRefusedOk(*dialog).empty());
    EXPECT_EQ(book->sheet(0).cellAt(0, 0)->value.kind, model::ValueKind::FormulaLink);
    dialog->reject();
}

// ---- Workbook Task ------------------------------------------------------------------------------

TEST_F(TaskDialogs, WorkbookTaskButtonsChangeTheList) {
    auto dialog = open<WorkbookTaskDialog>();
    const QStringList defaults{QStringLiteral("OnFileOpen"), QStringLiteral("OnFileClose"),
                               QStringLiteral("OnSaveData")};
    EXPECT_EQ(listed(*dialog), defaults);

    answerNextDialog([](QDialog& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Define Task"));
        fill(editor, "name", QStringLiteral("Job"));
        writeCode(editor, QStringLiteral("Beep(1)"));
        press(editor, QDialogButtonBox::Ok);
    });
    // "new" opens Define Task, appends the task and selects it, at row 3.
    click(*dialog, "new");
    EXPECT_EQ(listed(*dialog), defaults + QStringList{QStringLiteral("Job")});
    EXPECT_EQ(child<QListWidget>(*dialog, "tasks")->currentRow(), 3);

    // "edit" opens the editor on the current task with its code. Renaming it there renames it in
    // the list.
    answerNextDialog([](QDialog& editor) {
        EXPECT_EQ(child<QPlainTextEdit>(editor, "code")->toPlainText(), QStringLiteral("Beep(1)"));
        fill(editor, "name", QStringLiteral("Work"));
        press(editor, QDialogButtonBox::Ok);
    });
    click(*dialog, "edit");
    EXPECT_EQ(listed(*dialog).last(), QStringLiteral("Work"));

    // Work moves from row 3 to 2, then to 1, then back to 2. Deleting it leaves the selection on
    // row 2, which is now OnSaveData.
    const struct {
        const char* button;
        QStringList order;
        int current;
    } steps[] = {
        {"up",
         {QStringLiteral("OnFileOpen"), QStringLiteral("OnFileClose"), QStringLiteral("Work"),
          QStringLiteral("OnSaveData")},
         2},
        {"up",
         {QStringLiteral("OnFileOpen"), QStringLiteral("Work"), QStringLiteral("OnFileClose"),
          QStringLiteral("OnSaveData")},
         1},
        {"down",
         {QStringLiteral("OnFileOpen"), QStringLiteral("OnFileClose"), QStringLiteral("Work"),
          QStringLiteral("OnSaveData")},
         2},
        {"delete", defaults, 2},
    };
    for (const auto& step : steps) {
        click(*dialog, step.button);
        EXPECT_EQ(listed(*dialog), step.order) << step.button;
        EXPECT_EQ(child<QListWidget>(*dialog, "tasks")->currentRow(), step.current) << step.button;
    }
    saveShot(*dialog, "task-workbook");
    click(*dialog, "close");
    EXPECT_FALSE(dialog->isVisible());
    // The list's changes go straight into the workbook, so the deleted task can no longer be
    // found.
    EXPECT_EQ(tasks::findTask(*book, u"Work"), -1);
}

// Event index 1 needs a menu text, and 2 to 4 need a reference. "Sales" is not a reference, and
// the workbook has only two sheets, so Sheet9!A1 is refused too. Each way of leaving the current
// task is tried: down, up, close and run.
TEST_F(TaskDialogs, WorkbookTaskKeepsTheDialogOnARefusedMenuTextOrReference) {
    const struct {
        int event;
        const char* text;
        const char* leaveBy;
        const char* message;
    } cases[] = {
        {1, "", "down", "Tovi: Text to display on menu expected"},
        {1, "", "close", "Tovi: Text to display on menu expected"},
        {2, "", "up", "Tovi: Reference expected"},
        {3, "Sales", "close", "Tovi: Reference expected"},
        {4, "Sheet9!A1", "run", "Tovi: Reference expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto dialog = open<WorkbookTaskDialog>();
        child<QListWidget>(*dialog, "tasks")->setCurrentRow(1);
        child<QComboBox>(*dialog, "event")->setCurrentIndex(c.event);
        fill(*dialog, "eventText", QString::fromUtf8(c.text));
        std::string message;
        // The message is captured from here on, because the refusal is raised during the click
        // that follows.
        readNextMessage(message);
        click(*dialog, c.leaveBy);
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(child<QListWidget>(*dialog, "tasks")->currentRow(), 1);
        EXPECT_EQ(listed(*dialog)[1], QStringLiteral("OnFileClose"));
        EXPECT_EQ(child<QLineEdit>(*dialog, "eventText")->text(), QString::fromUtf8(c.text));
        // A refused event is not stored; the task keeps no event.
        EXPECT_EQ(book->tasks()[1].event, model::TaskEvent::None);
        // Choosing no event lets the dialog close.
        child<QComboBox>(*dialog, "event")->setCurrentIndex(0);
        click(*dialog, "close");
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(dialog->taskToRun().has_value());
    }
}

TEST_F(TaskDialogs, WorkbookTaskStoresTheEventWhenTheSelectionMoves) {
    auto dialog = open<WorkbookTaskDialog>();
    auto* list = child<QListWidget>(*dialog, "tasks");
    list->setCurrentRow(0);
    child<QComboBox>(*dialog, "event")->setCurrentIndex(2);
    fill(*dialog, "eventText", QStringLiteral("Sheet2!A1:B2"));
    child<QCheckBox>(*dialog, "global")->setChecked(true);
    // Moving the selection stores the fields of row 0 in its task.
    list->setCurrentRow(1);
    const model::Task& task = book->tasks()[0];
    EXPECT_EQ(task.event, model::TaskEvent::Tap);
    EXPECT_TRUE(task.global);
    EXPECT_EQ(tasks::taskCellsText(*book, task.cells), u"Sheet2!A1:B2");
    // Coming back to row 0 fills the fields again from the stored task.
    list->setCurrentRow(0);
    EXPECT_EQ(child<QComboBox>(*dialog, "event")->currentIndex(), 2);
    EXPECT_EQ(child<QLineEdit>(*dialog, "eventText")->text(), QStringLiteral("Sheet2!A1:B2"));
    click(*dialog, "run");
    EXPECT_FALSE(dialog->isVisible());
    // "run" closes the dialog and reports the index of the selected task.
    EXPECT_EQ(dialog->taskToRun().value_or(-1), 0);
}

TEST_F(TaskDialogs, EditingOnSaveDataWithoutCodeOffersTheDefaultCode) {
    auto dialog = open<WorkbookTaskDialog>();
    // Row 2 is OnSaveData, which has no code in a new workbook.
    child<QListWidget>(*dialog, "tasks")->setCurrentRow(2);
    answerNextDialog([](QDialog& question) {
        EXPECT_EQ(question.windowTitle(), QStringLiteral("OnSaveData"));
        auto* box = qobject_cast<QMessageBox*>(&question);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Create default code?"));
        // The editor opens only after this question box has closed. It is therefore answered by
        // title, and the answer is set up before Yes is clicked.
        answerDialogTitled(QStringLiteral("Define Task"), [](QDialog& editor) {
            EXPECT_TRUE(child<QPlainTextEdit>(editor, "code")
                            ->toPlainText()
                            .startsWith(QStringLiteral("fname=InputBox(")));
            press(editor, QDialogButtonBox::Ok);
        });
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    click(*dialog, "edit");
    // Accepting the default code also sets event index 1 with the menu text "Save Data".
    EXPECT_EQ(child<QComboBox>(*dialog, "event")->currentIndex(), 1);
    EXPECT_EQ(child<QLineEdit>(*dialog, "eventText")->text(), QStringLiteral("Save Data"));
    dialog->reject();
}

// ---- Picture, Sound, Hyperlink ------------------------------------------------------------------

TEST_F(TaskDialogs, PictureAndSoundAskForAFileAndStoreItsCellTask) {
    // Each chooser request is recorded as one tab-separated line: kind, title, filter, an empty
    // field and the answered path. The path goes inside the task as a quoted string.
    const struct {
        Command command;
        const char16_t* path;
        const char* chooser;
        const char16_t* text;
    } cases[] = {
        {Command::Picture, u"/home/ann/cat.jpg",
         "file\tChoose Picture\tPictures|*.jpg;*.gif;*.bmp;*.2bp;*.xbm\t\t/home/ann/cat.jpg",
         u"Picture#Icon:3#Task:ShowPicture(\"/home/ann/cat.jpg\")"},
        // A quote in the name is doubled: it cannot end the string and run as code.
        {Command::Sound, u"/home/ann/say \")+Beep(1)+(\".wav",
         "file\tChoose Sound\tSounds|*.wav\t\t/home/ann/say \")+Beep(1)+(\".wav",
         u"Sound#Icon:4#Task:PlaySound(\"/home/ann/say \"\")+Beep(1)+(\"\".wav\")"},
    };
    // All cases write into the same active cell, so each one replaces the text of the one before.
    for (const auto& c : cases) {
        host.transcript.clear();
        host.answers = {c.path};
        EXPECT_TRUE(show(c.command));
        EXPECT_EQ(host.transcript, std::vector<std::string>{c.chooser});
        EXPECT_EQ(activeText(), c.text);
    }
    // Answering "@cancel" leaves the cell with the Sound case's text and sets no error, while the
    // command still returns true.
    host.answers = {u"@cancel"};
    EXPECT_TRUE(show(Command::Picture));
    EXPECT_EQ(activeText(), cases[1].text);
    EXPECT_EQ(model::currentError(), model::ErrorCode::None);
}

TEST_F(TaskDialogs, AFilePathTooLongForACellTaskIsRefusedWithTheCellUnchanged) {
    // "ShowPicture(\"" is 13 characters, the path is 241 and the closing quote and parenthesis are
    // 2, so the code alone is 256. With "Picture" and the 20 for markers, that is far past 254.
    host.answers = {u"/" + std::u16string(240, u'p')};
    EXPECT_TRUE(show(Command::Picture));
    EXPECT_EQ(model::currentError(), model::ErrorCode::TaskTooLong);
    EXPECT_EQ(activeText(), u"");
}

// A reference that would close Sel( early and add code, such as "B5)+Beep(1", is refused, and so
// is an empty one. Web quotes are doubled, and an address gets "mailto:" put in front.
TEST_F(TaskDialogs, HyperlinkStoresTheLinkOrRefusesABadReference) {
    const struct {
        const char* kind;
        const char* shown;
        const char* target;
        const char16_t* text; // null: refused
        const char* message;
    } cases[] = {
        {"cellReference", "Totals", "Sheet2!B5", u"Totals#Icon:6#Task:Sel(Sheet2!B5)", nullptr},
        {"cellReference", "Totals", "B5)+Beep(1", nullptr, "Tovi: Reference expected"},
        {"cellReference", "Totals", "", nullptr, "Tovi: Reference expected"},
        {"webPage", "Site", "http://example.org/?q=\"x\"",
         u"Site#Icon:7#Task:IBrowser(\"http://example.org/?q=\"\"x\"\"\")", nullptr},
        {"emailAddress", "Mail", "ann@example.org",
         u"Mail#Icon:8#Task:IBrowser(\"mailto:ann@example.org\")", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const std::u16string before = activeText();
        auto dialog = open<HyperlinkDialog>();
        fill(*dialog, "displayText", QString::fromUtf8(c.shown));
        child<QRadioButton>(*dialog, c.kind)->setChecked(true);
        fill(*dialog, "target", QString::fromUtf8(c.target));
        if (!c.text) {
            EXPECT_EQ(pressRefusedOk(*dialog), c.message);
            EXPECT_EQ(child<QLineEdit>(*dialog, "target")->text(), QString::fromUtf8(c.target));
            EXPECT_EQ(activeText(), before);
            dialog->reject();
            continue;
        }
        // Only the web page case saves a picture, so each file name is written once.
        if (c.kind == std::string("webPage"))
            saveShot(*dialog, "task-hyperlink");
        press(*dialog, QDialogButtonBox::Ok);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(activeText(), c.text);
    }
}

// ---- the main window ---------------------------------------------------------------------------

// Closing the dialog rebuilds the task commands and keeps the global tasks in the settings.
class WorkbookTaskWindow : public ShellTest {};

// Lists the menu's entries in order, with "-" for each separator.
QStringList optionItems(QMenu& menu) {
    QStringList items;
    for (const QAction* action : menu.actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

TEST_F(WorkbookTaskWindow, ClosingRebuildsTheTaskCommandsAndSavesTheGlobalTasks) {
    tasks::createNewWorkbook(1);
    platform::HeadlessHost host;
    MainWindow window(host);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    answerNextDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Workbook Task"));
        child<QListWidget>(dialog, "tasks")->setCurrentRow(0);
        child<QComboBox>(dialog, "event")->setCurrentIndex(1);
        fill(dialog, "eventText", QStringLiteral("Export"));
        child<QCheckBox>(dialog, "global")->setChecked(true);
        click(dialog, "close");
    });
    // The dialog is modal and answered by the answer set up above. When it closes, the options
    // menu is rebuilt before this call returns.
    window.runCommand(int(Command::WorkbookTasks));
    // The global task's menu text now heads the options menu, ahead of the separator and About.
    EXPECT_EQ(
        optionItems(window.optionsMenu()),
        (QStringList{QStringLiteral("Export"), QStringLiteral("-"), QStringLiteral("About...")}));
    const platform::SettingsStore stored;
    const platform::SettingValue* blob =
        stored.find(tasks::kGlobalTasksKey, tasks::kGlobalTasksBlob);
    ASSERT_NE(blob, nullptr);
    // std::get throws std::bad_variant_access if the stored value is not bytes.
    const auto& bytes = std::get<std::vector<std::uint8_t>>(*blob);
    // Each pair of bytes is read as one UTF-16 unit in the machine's byte order. An odd trailing
    // byte is dropped by the division.
    const std::u16string units(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    const std::optional<std::vector<model::Task>> globals = tasks::tasksFromBlob(units);
    ASSERT_TRUE(globals.has_value());
    // Only the task marked global, OnFileOpen, is kept in the blob.
    ASSERT_EQ(globals->size(), 1u);
    EXPECT_EQ(globals->front().name, u"OnFileOpen");
    EXPECT_EQ(globals->front().menuText, u"Export");
}

} // namespace
} // namespace vexa::shell
