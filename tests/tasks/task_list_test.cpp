/*
 * Tests the task list helpers: the default tasks and their lookup regardless of case, the
 * reference text of event cells, a menu item's label and an event's name, and a new current
 * workbook seeded with the three default tasks in their order. Each test builds its own workbook,
 * and the last one destroys the current workbook it made.
 */
#include "tasks/task_list.h"

#include <gtest/gtest.h>

namespace vexa::tasks {
namespace {

TEST(TaskList, DefaultTasksAreFoundWithoutRegardToCase) {
    model::Workbook book(1);
    addDefaultTasks(book);
    EXPECT_EQ(findTask(book, u"onfileopen"), 0);
    EXPECT_EQ(findTask(book, u"ONFILECLOSE"), 1);
    EXPECT_EQ(findTask(book, u"OnSaveData"), 2);
    // A prefix of a name does not match, so lookup compares whole names.
    EXPECT_EQ(findTask(book, u"OnSave"), -1);
    // Default tasks start with no code.
    EXPECT_FALSE(book.tasks()[0].code.has_value());
}

TEST(TaskList, EventCellsReadAsReferenceText) {
    model::Workbook book(3);
    book.renameSheet(1, u"My data");
    struct Case {
        std::uint8_t firstSheet;
        std::uint8_t lastSheet;
        model::RangeRef range;
        std::u16string_view text;
    };
    // The range fields go first row, first column, last row, last column, all from 0: {4,1,4,1}
    // prints B5 and {2,3,4,5} prints D3:F5. The every-sheet pair prints no sheet prefix, and
    // kNoCells in the second field prints empty text.
    const Case cases[] = {
        {0, 0, {4, 1, 4, 1}, u"Sheet1!B5"},
        {1, 1, {0, 0, 65535, 255}, u"'My data'!A1:IV65536"},
        {0, 2, {2, 3, 4, 5}, u"Sheet1:Sheet3!D3:F5"},
        {model::TaskCells::kEverySheetFirst,
         model::TaskCells::kEverySheetLast,
         {0, 0, 0, 0},
         u"A1"},
        {0, 0, {0, model::TaskCells::kNoCells, 0, 0}, u""},
    };
    for (const Case& c : cases) {
        model::TaskCells cells;
        cells.firstSheet = c.firstSheet;
        cells.lastSheet = c.lastSheet;
        cells.range = c.range;
        EXPECT_EQ(taskCellsText(book, cells), c.text);
    }
}

TEST(TaskList, AMenuItemIsLabelledByItsMenuTextOrItsName) {
    model::Task task;
    task.name = u"Export";
    EXPECT_EQ(menuLabel(task), u"Export");
    // An empty menu text falls back to the name just as an absent one does.
    task.menuText = u"";
    EXPECT_EQ(menuLabel(task), u"Export");
    task.menuText = u"Save Data";
    EXPECT_EQ(menuLabel(task), u"Save Data");
    EXPECT_EQ(eventName(model::TaskEvent::NewValue), "value");
}

TEST(TaskList, ANewWorkbookStartsWithTheDefaultTasksInTheirOrder) {
    const model::Workbook& book = createNewWorkbook(2);
    EXPECT_EQ(&book, model::currentWorkbook());
    EXPECT_EQ(book.sheetCount(), 2);
    ASSERT_EQ(book.tasks().size(), 3U);
    EXPECT_EQ(book.tasks()[0].name, kOnFileOpen);
    EXPECT_EQ(book.tasks()[1].name, kOnFileClose);
    EXPECT_EQ(book.tasks()[2].name, kOnSaveData);
    model::destroyCurrentWorkbook();
}

} // namespace
} // namespace vexa::tasks
