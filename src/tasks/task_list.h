#pragma once
// Operations on the workbook's task list (the data is model::Task, held by the workbook).

#include "model/model.h"

#include <string_view>

namespace vexa::tasks {

// The names of the three tasks every new workbook starts with, in their order.
inline constexpr std::u16string_view kOnFileOpen = u"OnFileOpen";
inline constexpr std::u16string_view kOnFileClose = u"OnFileClose";
inline constexpr std::u16string_view kOnSaveData = u"OnSaveData";

// The position of the task of that name, letter case ignored; -1 when there is none.
int findTask(const model::Workbook& book, std::u16string_view name);

// Appends the three default tasks, without code.
void addDefaultTasks(model::Workbook& book);

// Makes the current workbook a new one as the user gets it: its sheets and the three default
// tasks. Every new workbook comes from here; a workbook read from a file is made by its reader
// and holds exactly the file's tasks.
model::Workbook& createNewWorkbook(int sheetCount = 1);

} // namespace vexa::tasks
