// The command table and its dispatch: what form mode enables, with and without an open edit,
// and what each kind of command does to the workbook or hands to the shell.

#include "engine/commands.h"
#include "engine/engine.h"

#include "editing/editing.h"
#include "formula/cell_entry.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::engine {
namespace {

using test::u8;

// Each test gets a fresh two-sheet workbook, an empty undo history and a headless host as the
// platform host. TearDown undoes all of this and also resets the shared full-screen zoom state
// that some tests change.
class CommandsTest : public ::testing::Test {
protected:
    // The engine is started once for the whole suite, with default locale settings.
    static void SetUpTestSuite() { start(display::LocaleSettings{}); }
    void SetUp() override {
        model::clearError();
        book_ = &model::createWorkbook(2);
        editing::clearHistory();
        // host_ records every shell call in its transcript, and tests compare against that record.
        platform::setHost(&host_);
    }
    void TearDown() override {
        platform::setHost(nullptr);
        editing::clearHistory();
        fullScreenZoom() = FullScreenZoom{};
        model::destroyCurrentWorkbook();
        model::clearError();
    }
    model::SheetView& view() { return book_->activeSheet()->view(); }
    // The active cell is moved to the range's first row and column as well. FreezeTitles and
    // SelectAll read the active cell, not only the selection.
    void select(model::RangeRef range) {
        view().selection = range;
        view().activeRow = range.firstRow;
        view().activeColumn = range.firstColumn;
    }
    // Commands are dispatched by plain int numbers. The enum is cast here, and numbers outside the
    // enum go to runCommand directly.
    CommandResult run(Command command) { return runCommand(*book_, static_cast<int>(command)); }
    // A default CellEdit means no edit is open.
    bool enabled(Command command, CellEdit edit = {}) {
        return commandEnabled(*book_, static_cast<int>(command), edit);
    }
    std::string label(Command command) {
        return u8(commandLabel(*book_, static_cast<int>(command)));
    }

    model::Workbook* book_ = nullptr;
    platform::HeadlessHost host_;
};

// One row of an enabling table: a command and whether it should be enabled.
struct Enabling {
    Command command;
    bool enabled;
};

// The workbook is fresh, nothing is typed and no edit is open. Undo and Redo are therefore off
// because the history is empty, along with every other command marked false.
TEST_F(CommandsTest, FormModeEnablesItsFewCommands) {
    using enum Command;
    const Enabling cases[] = {
        {SaveAs, true},
        {Password, true},
        {Close, true},
        {Exit, true},
        {Zoom80, true},
        {CustomZoom, true},
        {About, true},
        {Copy, true},
        {ClearContents, true},
        {FullScreen, true},
        {FreezeTitles, true},
        {GoTo, true},
        {Find, true},
        {Chart, true},
        {ProtectSheet, true},
        {ProtectWorkbook, true},
        {Reserved40003, true},
        {InsertSheet, true},
        {SelectAll, true},
        {AlignLeft, true},
        {Undo, false},
        {Redo, false},
        {Cut, false},
        {Paste, false},
        {ClearAll, false},
        {Sort, false},
        {InsertCells, false},
        {FormatCells, false},
        {Bold, false},
        {AutoSum, false},
        {Filter, false},
        {Replace, false},
        {InsertFunction, false},
        {DataValidation, false},
        {ColumnWidth, false},
    };
    // The command number is streamed on failure so the failing row can be identified.
    for (const Enabling& c : cases)
        EXPECT_EQ(enabled(c.command), c.enabled) << static_cast<int>(c.command);
    // A task command number is reported enabled even though this test adds no task.
    EXPECT_TRUE(commandEnabled(*book_, kFirstTaskCommand + 3));
}

TEST_F(CommandsTest, AnOpenEditEnablesOnlyWhatActsOnTheEditText) {
    using enum Command;
    // The first flag alone opens an edit. The final check shows that setting the second flag as
    // well is what lets Undo through during an edit.
    const CellEdit edit{true, false};
    const Enabling cases[] = {
        {Cut, true},        {Copy, true},           {Paste, true},     {InsertFunction, true},
        {InsertName, true}, {DefineName, true},     {Undo, false},     {Zoom100, false},
        {Save, false},      {ClearContents, false}, {SelectAll, true}, {AcceptEdit, true},
    };
    for (const Enabling& c : cases)
        EXPECT_EQ(enabled(c.command, edit), c.enabled) << static_cast<int>(c.command);
    EXPECT_TRUE(enabled(Undo, CellEdit{true, true}));
}

// Typing records one history step. The Undo label carries that step's name, and the Redo label
// stays bare while there is nothing to redo.
TEST_F(CommandsTest, UndoAndRedoFollowTheHistory) {
    ASSERT_TRUE(editing::typeIntoCell(*book_, 0, 0, 0, u"7"));
    EXPECT_TRUE(enabled(Command::Undo));
    EXPECT_FALSE(enabled(Command::Redo));
    EXPECT_EQ(label(Command::Undo), "Undo " + u8(editing::history().stepName(0)));
    EXPECT_EQ(label(Command::Redo), "Redo");
    EXPECT_EQ(run(Command::Undo), CommandResult::Done);
    EXPECT_TRUE(enabled(Command::Redo));
    // The history holds only one step, so a second Undo finds nothing and reports NoAction.
    EXPECT_EQ(run(Command::Undo), CommandResult::NoAction);
    EXPECT_EQ(run(Command::Redo), CommandResult::Done);
    EXPECT_EQ(book_->sheet(0).readCell(0, 0).value.asDouble(), 7);
}

// ProtectWorkbook toggles, so the first run protects the structure and the second run removes the
// protection.
TEST_F(CommandsTest, InsertSheetWaitsForAnUnprotectedStructure) {
    EXPECT_EQ(run(Command::ProtectWorkbook), CommandResult::Done);
    EXPECT_FALSE(enabled(Command::InsertSheet));
    EXPECT_EQ(run(Command::InsertSheet), CommandResult::NoAction);
    EXPECT_EQ(book_->sheetCount(), 2);
    run(Command::ProtectWorkbook);
    EXPECT_EQ(run(Command::InsertSheet), CommandResult::Done);
    EXPECT_EQ(book_->sheetCount(), 3);
    // The new sheet takes index 2 and becomes the active sheet.
    EXPECT_EQ(book_->activeSheet()->index(), 2);
}

TEST_F(CommandsTest, ZoomStepsSetEverySheetAndMarkTheWorkbookModified) {
    // The flag is cleared first so the check proves the zoom step itself marks the workbook
    // modified.
    book_->setModified(false);
    EXPECT_EQ(run(Command::Zoom80), CommandResult::Done);
    EXPECT_EQ(book_->sheet(0).zoom(), 80);
    EXPECT_EQ(book_->sheet(1).zoom(), 80);
    EXPECT_TRUE(book_->modified());
}

TEST_F(CommandsTest, FullScreenLowersTheZoomAndGivesItBack) {
    // With the setting on at 50, entering full screen lowers every sheet whose zoom is above 50 to
    // 50. Sheet 1, at 40, is left alone.
    fullScreenZoom() = FullScreenZoom{true, 50};
    book_->sheet(1).setZoom(40);
    EXPECT_EQ(run(Command::FullScreen), CommandResult::Done);
    EXPECT_TRUE(host_.fullScreen());
    EXPECT_EQ(book_->sheet(0).zoom(), 50);
    EXPECT_EQ(book_->sheet(1).zoom(), 40) << "a smaller zoom stays";
    EXPECT_EQ(run(Command::FullScreen), CommandResult::Done);
    EXPECT_FALSE(host_.fullScreen());
    // Leaving full screen gives sheet 0 back its 100 and keeps sheet 1 at 40.
    EXPECT_EQ(book_->sheet(0).zoom(), 100);
    EXPECT_EQ(book_->sheet(1).zoom(), 40);
    EXPECT_EQ(host_.transcript, (std::vector<std::string>{"fullscreen\ton", "fullscreen\toff"}));
}

TEST_F(CommandsTest, DialogsGoToTheShellAndOtherNumbersArePassedOn) {
    using enum Command;
    // Commands that need a dialog return NeedsShell and change nothing themselves.
    for (const Command command : {Sort, CustomZoom, Series, PasteSpecial, FormatCells, SaveAs})
        EXPECT_EQ(run(command), CommandResult::NeedsShell) << static_cast<int>(command);
    EXPECT_EQ(run(Filter), CommandResult::NoAction);
    EXPECT_EQ(run(NoAction), CommandResult::NoAction);
    // A number that is neither a command nor in the task range is NotACommand, which differs from
    // a known command doing nothing.
    EXPECT_EQ(runCommand(*book_, 12345), CommandResult::NotACommand);
    EXPECT_FALSE(isCommand(12345));
    EXPECT_TRUE(isCommand(kFirstTaskCommand));
}

TEST_F(CommandsTest, InsertCellsAsksOnlyWhenTheSelectionIsNotWholeLines) {
    // Column 0, row 1: the value 5 sits in A2.
    ASSERT_TRUE(formula::enterCell(*book_, 0, 0, 1, u"5").ok);
    select(model::RangeRef{1, 0, 1, 0});
    // A single cell is not whole rows or columns, so the shell must ask the user.
    EXPECT_EQ(run(Command::InsertCells), CommandResult::NeedsShell);
    select(model::RangeRef{0, 0, 0, model::kLastColumn});
    // With the whole of row 0 selected, inserting shifts A2's value down to row 2. Deleting the
    // same row below moves it back.
    EXPECT_EQ(run(Command::InsertCells), CommandResult::Done);
    EXPECT_EQ(book_->sheet(0).readCell(0, 2).value.asDouble(), 5);
    EXPECT_EQ(run(Command::DeleteCells), CommandResult::Done);
    EXPECT_EQ(book_->sheet(0).readCell(0, 1).value.asDouble(), 5);
}

TEST_F(CommandsTest, GroupAsksOnlyWhenTheSelectionIsNotWholeLines) {
    const model::Sheet& sheet = book_->sheet(0);
    // Rows 1 to 2 of columns 1 to 2 are not whole lines, so both commands defer to the shell and
    // no outline appears.
    select(model::RangeRef{1, 1, 2, 2});
    EXPECT_EQ(run(Command::Group), CommandResult::NeedsShell);
    EXPECT_EQ(run(Command::Ungroup), CommandResult::NeedsShell);
    EXPECT_EQ(sheet.rowOutlineDepth(), 0);

    // Whole rows 1 to 2 group as rows and leave the column outline untouched.
    select(model::RangeRef{1, 0, 2, model::kLastColumn});
    EXPECT_EQ(run(Command::Group), CommandResult::Done);
    EXPECT_EQ(sheet.rowOutlineLevel(2), 1);
    EXPECT_EQ(sheet.columnOutlineDepth(), 0);

    // The whole of column 3 groups as a column. Ungrouping it afterwards leaves the earlier row
    // outline in place.
    select(model::RangeRef{0, 3, model::kLastRow, 3});
    EXPECT_EQ(run(Command::Group), CommandResult::Done);
    EXPECT_EQ(sheet.columnOutlineLevel(3), 1);
    EXPECT_EQ(run(Command::Ungroup), CommandResult::Done);
    EXPECT_EQ(sheet.columnOutlineLevel(3), 0);
    EXPECT_EQ(sheet.rowOutlineLevel(2), 1);
}

TEST_F(CommandsTest, ClearContentsIsAnUndoStep) {
    ASSERT_TRUE(formula::enterCell(*book_, 0, 0, 0, u"5").ok);
    // Clearing goes through the history, so the following Undo restores the 5.
    EXPECT_EQ(run(Command::ClearContents), CommandResult::Done);
    EXPECT_EQ(book_->sheet(0).kindAt(0, 0), model::ValueKind::Empty);
    EXPECT_EQ(run(Command::Undo), CommandResult::Done);
    EXPECT_EQ(book_->sheet(0).readCell(0, 0).value.asDouble(), 5);
}

TEST_F(CommandsTest, FreezeTitlesAndSelectAllChangeTheView) {
    // With the active cell at row 4, column 3, freezing keeps rows 0 to 3 and columns 0 to 2. A
    // second run unfreezes both.
    select(model::RangeRef{4, 3, 4, 3});
    EXPECT_EQ(run(Command::FreezeTitles), CommandResult::Done);
    EXPECT_TRUE(view().columnsFrozen && view().rowsFrozen);
    EXPECT_EQ(view().lastFrozenColumn, 2);
    EXPECT_EQ(view().lastFrozenRow, 3);
    run(Command::FreezeTitles);
    EXPECT_FALSE(view().columnsFrozen || view().rowsFrozen);
    // SelectAll stretches the selection to the last row and column but leaves the active cell
    // where it was.
    EXPECT_EQ(run(Command::SelectAll), CommandResult::Done);
    EXPECT_EQ(view().selection.lastRow, model::kLastRow);
    EXPECT_EQ(view().selection.lastColumn, model::kLastColumn);
    EXPECT_EQ(view().activeColumn, 3);
}

// Task commands count from kFirstTaskCommand by index in the workbook's task list. So +1 is the
// second task, labelled by its menu text, and +2 lies past the end and returns NoAction.
TEST_F(CommandsTest, TaskCommandsRunTheTaskAtTheirIndex) {
    model::Task task;
    task.name = u"Greet";
    task.code = u"MsgBox(\"hi\")";
    task.menuText = u"Say hello";
    book_->tasks().push_back(model::Task{u"First", u"", false, {}, {}, {}});
    book_->tasks().push_back(task);
    EXPECT_EQ(u8(commandLabel(*book_, kFirstTaskCommand + 1)), "Say hello");
    EXPECT_EQ(runCommand(*book_, kFirstTaskCommand + 1), CommandResult::Done);
    // Running the task executes its code, and the host records the message box.
    EXPECT_EQ(host_.transcript, std::vector<std::string>{"msg\thi"});
    EXPECT_EQ(runCommand(*book_, kFirstTaskCommand + 2), CommandResult::NoAction);
}

TEST_F(CommandsTest, MenuItemsCarryTheirLabels) {
    EXPECT_EQ(label(Command::Zoom150), "150%");
    EXPECT_EQ(label(Command::ClearContents), "Clear Contents");
    const std::optional<CommandInfo> info = commandInfo(static_cast<int>(Command::Copy));
    ASSERT_TRUE(info);
    // menus is a bit mask of the places an item appears. Task numbers have no table entry.
    EXPECT_TRUE(info->menus & kCellMenu && info->menus & kRowMenu && info->menus & kToolbar);
    EXPECT_FALSE(commandInfo(kFirstTaskCommand));
}

} // namespace
} // namespace vexa::engine
