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
    EXPECT_EQ(findTask(book, u"OnSave"), -1);
    EXPECT_FALSE(book.tasks()[0].code.has_value());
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
