#pragma once
// Global tasks: the tasks marked global are kept in the settings store, so that every workbook
// made or opened later gets them. They are kept as one blob of UTF-16 units: a u16 count, then
// per task an entry of L units: L itself, the event, the 12 bytes of event cells as 6 units,
// the name, the code and, only when the task has one, the menu text, each zero-terminated.

#include "model/model.h"
#include "platform/settings_store.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexa::tasks {

// Where the settings store keeps the blob: its length in units, and its units as bytes.
inline constexpr const char* kGlobalTasksKey = "Software\\Ostrel\\Vexa";
inline constexpr const char* kGlobalTasksLength = "TasksLen";
inline constexpr const char* kGlobalTasksBlob = "TasksGlobal";

// The blob of the book's global tasks (count 0 when it has none). A task too long for the
// 16-bit entry length cannot be kept in the store and is left out.
std::u16string globalTaskBlob(const model::Workbook& book);

// The tasks of a blob, global and in order; none for a blob whose count or lengths run past
// its end or whose entries do not read (a bad event, cells outside the grid), nothing of it
// taken.
std::optional<std::vector<model::Task>> tasksFromBlob(std::u16string_view blob);

// Appends the stored global tasks to the book's list; a missing or unreadable value adds none.
void loadGlobalTasks(model::Workbook& book, const platform::SettingsStore& store);

// Rewrites the stored set from the book's global tasks. A failing write is ignored: the
// workbook's own tasks are unharmed and no error stays pending.
void saveGlobalTasks(const model::Workbook& book, platform::SettingsStore& store);

} // namespace vexa::tasks
