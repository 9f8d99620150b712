#pragma once
// Operations on the workbook's task list (the data is model::Task, held by the workbook).

#include "model/model.h"

#include <array>
#include <string>
#include <string_view>

namespace vexa::tasks {

// The names of the three tasks every new workbook starts with, in their order.
inline constexpr std::u16string_view kOnFileOpen = u"OnFileOpen";
inline constexpr std::u16string_view kOnFileClose = u"OnFileClose";
inline constexpr std::u16string_view kOnSaveData = u"OnSaveData";

// The position of the task of that name, letter case ignored; -1 when there is none.
int findTask(const model::Workbook& book, std::u16string_view name);

// The events by the words the vexa tool reads and prints for them, in the order of their numbers.
inline constexpr std::array<std::string_view, 5> kEventNames = {"none", "menu", "tap", "value",
                                                                "hold"};
std::string_view eventName(model::TaskEvent event);

// The label of a menu-item task's command: its menu text, or its name when it has none.
std::u16string_view menuLabel(const model::Task& task);

// The cells of an event as reference text ("Sheet1!A1", "'My data'!B2:C3", "Sheet1:Sheet3!A1"),
// with no sheet prefix when they apply on every sheet; empty when no cells are set.
std::u16string taskCellsText(const model::Workbook& book, const model::TaskCells& cells);

// Appends the three default tasks, without code.
void addDefaultTasks(model::Workbook& book);

// Makes the current workbook a new one as the user gets it: its sheets and the three default
// tasks. Every new workbook comes from here; a workbook read from a file is made by its reader
// and holds exactly the file's tasks.
model::Workbook& createNewWorkbook(int sheetCount = 1);

} // namespace vexa::tasks
