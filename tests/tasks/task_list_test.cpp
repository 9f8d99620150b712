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

} // namespace
} // namespace vexa::tasks
