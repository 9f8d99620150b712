/*
 * Tests that turn the cells of a workbook's data sheet into tasks and back. A decoder is fed
 * (column, row, text) cells one at a time and builds tasks in the workbook it was given. From row
 * 4 on, a name in column 0 starts a task; columns 1 and 2 on that row give the event and its
 * argument; column 5 holds code that may continue on the rows below. The writing tests run
 * dataSheetCells over one workbook and feed the resulting cells to a decoder over a second
 * workbook with the same sheets, so each check of the encoder passes through the decoder.
 */
#include "excel/data_sheet.h"

#include "model/model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::excel {
namespace {

using model::Task;
using model::TaskCells;
using model::TaskEvent;

// A cell as the decoder takes it: zero-based column and row, and the cell's text.
struct DataCell {
    int column;
    int row;
    std::u16string text;
};

class DataSheet : public ::testing::Test {
protected:
    // Each test starts with no pending error. Data and My data follow the workbook's first sheet,
    // so references read Data as sheet 1 and My data as sheet 2.
    void SetUp() override {
        model::clearError();
        book.addSheet(u"Data");
        book.addSheet(u"My data");
    }
    // Clears the error again, so one left pending by a test cannot reach the next.
    void TearDown() override { model::clearError(); }

    // Each call uses a fresh decoder over the shared workbook and feeds the cells in the order
    // given; the tasks it reads accumulate in book.
    void decode(const std::vector<DataCell>& cells) {
        DataSheetDecoder decoder(book);
        for (const DataCell& cell : cells)
            decoder.decodeCell(cell.column, cell.row, cell.text);
    }
    // One task row: name, event text, argument.
    const Task& decodeTask(std::u16string event, std::u16string argument) {
        // Row 4 is the first task row and T is the name. The result refers into the task vector,
        // so tests clear the tasks before the next call and never keep the reference across one.
        decode({{0, 4, u"T"}, {1, 4, std::move(event)}, {2, 4, std::move(argument)}});
        return book.tasks().at(0);
    }

    model::Workbook book{1};
};

// The 600-character code comes in three pieces: one on the task's row and two on the rows below
// that have no name. They are joined in row order. The notice in row 0 is skipped, and the name in
// row 7 starts a second task.
TEST_F(DataSheet, CodeInPiecesIsJoinedInOrder) {
    const std::u16string code =
        std::u16string(250, u'a') + std::u16string(250, u'b') + std::u16string(100, u'c');
    decode({{0, 0, u"Vexa import/export internal data - do not modify this sheet!"},
            {0, 4, u"Long"},
            {5, 4, code.substr(0, 250)},
            {5, 5, code.substr(250, 250)},
            {5, 6, code.substr(500)},
            {0, 7, u"Next"}});
    ASSERT_EQ(book.tasks().size(), 2u) << "the notice in row 0 is no task";
    const Task& task = book.tasks()[0];
    EXPECT_EQ(task.name, u"Long");
    EXPECT_EQ(task.code, code);
    EXPECT_EQ(task.event, TaskEvent::None);
    EXPECT_FALSE(task.global);
    // Next has no code cell, so its code is absent rather than an empty string.
    EXPECT_FALSE(book.tasks()[1].code.has_value());
}

// B2:C4 on Data becomes sheet 1 to 1, zero-based rows 1 to 3 and columns 1 to 2. The unary plus
// promotes the range fields to int, so a failure prints them as numbers.
TEST_F(DataSheet, TapOnCellsOfANamedSheet) {
    const Task& task = decodeTask(u"tt", u"Data!$B$2:$C$4");
    EXPECT_EQ(task.event, TaskEvent::Tap);
    EXPECT_EQ(task.cells.firstSheet, 1);
    EXPECT_EQ(task.cells.lastSheet, 1);
    EXPECT_EQ(+task.cells.range.firstRow, 1);
    EXPECT_EQ(+task.cells.range.firstColumn, 1);
    EXPECT_EQ(+task.cells.range.lastRow, 3);
    EXPECT_EQ(+task.cells.range.lastColumn, 2);
    EXPECT_FALSE(task.global);
}

// A reference without a sheet name covers every sheet, and $D$9 gives row 8, column 3. A quoted
// sheet name may contain a space, and 'My data' resolves to sheet 2.
TEST_F(DataSheet, CellsWithoutSheetAreOnEverySheetAndQuotedNamesRead) {
    const Task& every = decodeTask(u"h.", u"$D$9");
    EXPECT_EQ(every.event, TaskEvent::Hold);
    EXPECT_TRUE(every.cells.everySheet());
    EXPECT_EQ(+every.cells.range.firstRow, 8);
    EXPECT_EQ(+every.cells.range.lastRow, 8);
    EXPECT_EQ(+every.cells.range.firstColumn, 3);
    EXPECT_EQ(+every.cells.range.lastColumn, 3);

    // Empties the task list, so the next decoded task lands at index 0 again.
    book.tasks().clear();
    const Task& quoted = decodeTask(u"e.", u"'My data'!$A$1");
    EXPECT_EQ(quoted.event, TaskEvent::NewValue);
    EXPECT_EQ(quoted.cells.firstSheet, 2);
}

// A menu item takes its argument as the menu text and sets no cells.
TEST_F(DataSheet, MenuItemTakesItsText) {
    const Task& task = decodeTask(u"m.", u"Export data");
    EXPECT_EQ(task.event, TaskEvent::MenuItem);
    EXPECT_EQ(task.menuText, u"Export data");
    EXPECT_FALSE(task.cells.set());
}

// Event letters are case-sensitive, so M. is no menu item, while both tt and et read as Tap. The
// second check ties the encoder's text to the decoder: only None has an empty event text.
TEST_F(DataSheet, EventLetters) {
    const std::pair<std::u16string, TaskEvent> cases[] = {
        {u"m.", TaskEvent::MenuItem}, {u"tt", TaskEvent::Tap},  {u"e.", TaskEvent::NewValue},
        {u"h.", TaskEvent::Hold},     {u"et", TaskEvent::Tap},  {u"", TaskEvent::None},
        {u"x.", TaskEvent::None},     {u"M.", TaskEvent::None},
    };
    for (const auto& [text, event] : cases) {
        book.tasks().clear();
        // Only the name and event cells are given. With no argument cell the event stands, whereas
        // an empty argument cell leaves it None, as the next test shows.
        decode({{0, 4, u"T"}, {1, 4, text}});
        EXPECT_EQ(book.tasks().at(0).event, event) << model::utf8FromUtf16(text);
        EXPECT_EQ(dataSheetEventText(event).empty(), event == TaskEvent::None);
    }
}

// The texts name an unknown sheet, stop short, carry trailing text, are empty, or point into
// another book. Each one leaves the event None, sets no cells and raises no error.
TEST_F(DataSheet, TextsThatDoNotFitLeaveTheTaskWithoutEvent) {
    const std::u16string unreadable[] = {u"Nowhere!$A$1", u"$A$", u"A1 junk", u"",
                                         u"[Other.xls]Data!$A$1"};
    for (const std::u16string& text : unreadable) {
        book.tasks().clear();
        const Task& task = decodeTask(u"tt", text);
        EXPECT_EQ(task.event, TaskEvent::None) << model::utf8FromUtf16(text);
        EXPECT_FALSE(task.cells.set());
        EXPECT_FALSE(model::errorPending()) << "an unreadable reference is no failure of the file";
    }
    // The reference into another book must not register a book, so the count stays at 1.
    EXPECT_EQ(book.externalBookCount(), 1) << "no linked book was added";

    book.tasks().clear();
    EXPECT_EQ(decodeTask(u"m.", u"").event, TaskEvent::None) << "a menu item without text";
    book.tasks().clear();
    // With an unknown event letter the argument is not read, even when it is a valid reference.
    EXPECT_FALSE(decodeTask(u"x.", u"Data!$A$1").cells.set()) << "unknown event: argument unused";
}

// The event and code in row 4 arrive before any task name, and the text in row 1 lies in the
// notice rows; neither belongs to a task. In row 5, columns 3, 4 and 6 are ignored, and the code
// on row 6 continues task T.
TEST_F(DataSheet, CellsBeforeTheFirstTaskAndInOtherColumnsAreIgnored) {
    decode({{1, 4, u"tt"},
            {5, 4, u"orphan"},
            {0, 1, u"In the notice rows"},
            {0, 5, u"T"},
            {3, 5, u"x"},
            {4, 5, u"y"},
            {6, 5, u"z"},
            {5, 6, u"Beep()"}});
    ASSERT_EQ(book.tasks().size(), 1u);
    EXPECT_EQ(book.tasks()[0].code, u"Beep()");
    EXPECT_EQ(book.tasks()[0].event, TaskEvent::None);
}

// Names match regardless of case, so EXPORT replaces Export at index 0 instead of being appended.
// It keeps none of the old menu text or code, and the list still holds two tasks.
TEST_F(DataSheet, ARepeatedNameReplacesTheEarlierDefinitionInItsPlace) {
    decode({{0, 4, u"Export"},
            {1, 4, u"m."},
            {2, 4, u"Old"},
            {5, 4, u"Old()"},
            {0, 5, u"Other"},
            {0, 6, u"EXPORT"},
            {1, 6, u"tt"},
            {2, 6, u"$A$1"},
            {5, 6, u"New()"}});
    ASSERT_EQ(book.tasks().size(), 2u);
    const Task& task = book.tasks()[0];
    EXPECT_EQ(task.name, u"EXPORT");
    EXPECT_EQ(task.event, TaskEvent::Tap);
    EXPECT_FALSE(task.menuText.has_value());
    EXPECT_EQ(task.code, u"New()");
    EXPECT_EQ(book.tasks()[1].name, u"Other");
}

// ---- The encoder, checked through the decoder ----------------------------------------------

class DataSheetWriting : public DataSheet {
protected:
    // A task with the given name, code and event; cells, menu text and global keep their defaults.
    static Task task(std::u16string name, std::optional<std::u16string> code,
                     TaskEvent event = TaskEvent::None) {
        Task made;
        made.name = std::move(name);
        made.code = std::move(code);
        made.event = event;
        return made;
    }
    // Encodes the tasks of `book`, then decodes the cells into `copy`.
    std::vector<DataSheetCell> roundTrip() {
        const std::vector<DataSheetCell> cells = dataSheetCells(book);
        DataSheetDecoder decoder(copy);
        for (const DataSheetCell& cell : cells)
            decoder.decodeCell(cell.column, cell.row, cell.text);
        return cells;
    }
    model::Workbook copy{1};

    // Both workbooks get the same sheets in the same order, with It's as sheet 3, so sheet numbers
    // survive the round trip.
    void SetUp() override {
        DataSheet::SetUp();
        copy.addSheet(u"Data");
        copy.addSheet(u"My data");
        copy.addSheet(u"It's");
        book.addSheet(u"It's");
    }
};

// The 600 characters split as 250, 250 and 100 on rows 4, 5 and 6. Next then starts on row 7, and
// its own code shares that row, which gives code rows 4 to 7.
TEST_F(DataSheetWriting, LongCodeGoesInPiecesOf250OnRowsOfItsOwn) {
    const std::u16string code =
        std::u16string(250, u'a') + std::u16string(250, u'b') + std::u16string(100, u'c');
    book.tasks() = {task(u"Long", code), task(u"Next", u"x=1")};
    const std::vector<DataSheetCell> cells = roundTrip();
    ASSERT_FALSE(cells.empty());
    // The encoder's first cell is the notice that the decoder skips.
    EXPECT_EQ(cells[0].text, u"Vexa import/export internal data - do not modify this sheet!");
    std::vector<int> codeRows;
    for (const DataSheetCell& cell : cells) {
        if (cell.column == 5)
            codeRows.push_back(cell.row);
        if (cell.column == 0 && cell.text == u"Next") {
            EXPECT_EQ(cell.row, 7) << "the next task starts after the last piece";
        }
    }
    EXPECT_EQ(codeRows, (std::vector<int>{4, 5, 6, 7}));
    ASSERT_EQ(copy.tasks().size(), 2u);
    EXPECT_EQ(copy.tasks()[0].code, code);
    EXPECT_EQ(copy.tasks()[1].code, u"x=1");
}

// A task without code still takes a row, so that no two tasks share one.
TEST_F(DataSheetWriting, TasksWithoutCodeKeepRowsOfTheirOwn) {
    // A task with no code, one with empty code and one with code take rows 4, 5 and 6, and the
    // first decodes back without code.
    book.tasks() = {task(u"Empty", std::nullopt), task(u"Blank", u""), task(u"Full", u"x=1")};
    std::vector<int> nameRows;
    for (const DataSheetCell& cell : roundTrip()) {
        if (cell.column == 0 && cell.row >= 4)
            nameRows.push_back(cell.row);
    }
    EXPECT_EQ(nameRows, (std::vector<int>{4, 5, 6}));
    ASSERT_EQ(copy.tasks().size(), 3u);
    EXPECT_FALSE(copy.tasks()[0].code.has_value());
    EXPECT_EQ(copy.tasks()[2].code, u"x=1");
}

// One event, the cells it watches, and the argument text the encoder must write for them.
struct EventCase {
    TaskEvent event;
    int firstSheet;
    int lastSheet;
    model::RangeRef range;
    std::u16string_view text;
};

TEST_F(DataSheetWriting, EventCellsAsTextAndBack) {
    // kEverySheetFirst and kEverySheetLast mark cells on every sheet, and such cells are written
    // without a sheet name.
    constexpr int kEvery = TaskCells::kEverySheetFirst;
    // Sheet 3 is It's, whose quote is doubled inside the quotes, and row 9, column 26 prints as
    // $AA$10. Every written reference is absolute.
    const EventCase cases[] = {
        {TaskEvent::Tap, 1, 1, {1, 1, 3, 2}, u"Data!$B$2:$C$4"},
        {TaskEvent::Hold, 2, 2, {0, 0, 0, 0}, u"'My data'!$A$1"},
        {TaskEvent::NewValue, 3, 3, {9, 26, 9, 26}, u"'It''s'!$AA$10"},
        {TaskEvent::Tap, kEvery, TaskCells::kEverySheetLast, {4, 3, 4, 3}, u"$D$5"},
    };
    for (const EventCase& test : cases) {
        SCOPED_TRACE(model::utf8FromUtf16(test.text));
        Task tap = task(u"T", u"x=1", test.event);
        tap.cells.firstSheet = static_cast<std::uint8_t>(test.firstSheet);
        tap.cells.lastSheet = static_cast<std::uint8_t>(test.lastSheet);
        tap.cells.range = test.range;
        book.tasks() = {tap};
        copy.tasks().clear();
        const std::vector<DataSheetCell> cells = roundTrip();
        // Cells come out as notice, name, event and argument, so the event text is at index 2 and
        // the argument at index 3.
        ASSERT_GE(cells.size(), 4u);
        EXPECT_EQ(cells[2].text, dataSheetEventText(test.event));
        EXPECT_EQ(cells[3].text, test.text);
        ASSERT_EQ(copy.tasks().size(), 1u);
        const Task& back = copy.tasks()[0];
        EXPECT_EQ(back.event, test.event);
        EXPECT_EQ(back.cells.firstSheet, test.firstSheet);
        EXPECT_EQ(back.cells.lastSheet, test.lastSheet);
        EXPECT_EQ(back.cells.range, test.range);
    }
}

// The menu text must come back unchanged.
TEST_F(DataSheetWriting, MenuItemsKeepTheirText) {
    Task menu = task(u"M", u"x=1", TaskEvent::MenuItem);
    menu.menuText = u"Save data";
    book.tasks() = {menu};
    roundTrip();
    ASSERT_EQ(copy.tasks().size(), 1u);
    EXPECT_EQ(copy.tasks()[0].event, TaskEvent::MenuItem);
    EXPECT_EQ(copy.tasks()[0].menuText, u"Save data");
}

// A global task is never written. When no other task has code, the encoder gives no cells at all;
// once a task with code is present, the task without code is written as well.
TEST_F(DataSheetWriting, GlobalTasksAndTasksWithoutCodeGiveNoSheet) {
    Task global = task(u"G", u"x=1");
    global.global = true;
    book.tasks() = {global, task(u"Empty", std::nullopt)};
    EXPECT_TRUE(dataSheetCells(book).empty());
    book.tasks().push_back(task(u"Real", u"x=2"));
    const std::vector<DataSheetCell> cells = roundTrip();
    ASSERT_EQ(copy.tasks().size(), 2u) << "the global task stays out";
    EXPECT_EQ(copy.tasks()[0].name, u"Empty");
    EXPECT_EQ(copy.tasks()[1].name, u"Real");
}

} // namespace
} // namespace vexa::excel
