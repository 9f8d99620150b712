#pragma once
// The workbook's tasks as the Workbook Task dialog and the task editor change them: a task's
// event, its menu text or cells and its Global mark read from and stored back from the fields,
// new and edited definitions, deleting and moving, the default code of "OnSaveData", and the
// editor's inserted snippets. The dialogs only show these.

#include "formula/function_picker.h"
#include "model/model.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::tasks {

// Field lengths of the dialogs.
inline constexpr int kMostTaskNameLength = 100;
inline constexpr int kMostMenuTextLength = 50;
inline constexpr int kMostReferenceTextLength = 80;

// The name a new task starts with in the editor.
inline constexpr std::u16string_view kNewTaskName = u"TaskName";

// The "Run on" box's entries, by event number.
inline constexpr std::array<std::u16string_view, 5> kEventLabels = {
    u"(no event)", u"Menu item:", u"Tap on cell:", u"New value in:", u"Tap and hold:"};

// A cell or range reference with an optional sheet prefix ("B2", "Sheet2!A1:C3",
// "'My data'!B2", "Sheet1:Sheet3!A1") as event cells; without a prefix the cells apply on
// every sheet. None with code 41 pending when the text does not read as one.
std::optional<model::TaskCells> readTaskCells(model::Workbook& book, std::u16string_view text);

// What the Workbook Task dialog shows of a task and lets the user change.
struct TaskFields {
    model::TaskEvent event = model::TaskEvent::None;
    // The menu text (or the name when there is none) for a menu item, the cells as reference
    // text for the cell events, empty without an event.
    std::u16string text;
    bool global = false;
};
TaskFields taskFields(const model::Workbook& book, const model::Task& task);

// Stores the fields into the task. A changed event drops the old menu text and cells first.
// False, the task unchanged, with code 42 pending for an empty menu text or 41 for a
// reference that does not read; texts longer than their field are cut as the field would.
bool storeTaskFields(model::Workbook& book, model::Task& task, const TaskFields& fields);

// The editor's OK: the task at the position (or, for -1, the task of that name, else a new
// one at the end) takes the name and code. The position of the task stored; -1 when the name
// or the code is empty, nothing then stored.
int storeTaskDefinition(model::Workbook& book, int position, std::u16string_view name,
                        std::u16string_view code);

void deleteTask(model::Workbook& book, int position);
// Swaps the task with its neighbour one place up (-1) or down (+1); the task's new position,
// its old one when it is already at that end.
int moveTask(model::Workbook& book, int position, int step);

// "OnSaveData" (letter case ignored) without code: the editor offers the default code.
bool offersDefaultCode(const model::Task& task);
// The default code, bound to the menu command "Save Data".
void giveDefaultCode(model::Task& task);

// Task code keeps its lines ended by CR LF; a multi-line edit box ends them with LF alone.
std::u16string codeForEditor(std::u16string_view code);
std::u16string codeFromEditor(std::u16string_view text);
// Where an offset into stored code lies in the editor's text.
int editorPosition(std::u16string_view code, int offset);

// The task editor's buttons that insert text: the text and where the caret goes in it.
struct CodeSnippet {
    std::u16string_view label;
    std::u16string_view text;
    int caret;
};
inline constexpr std::array<CodeSnippet, 4> kCodeSnippets = {{
    {u"if", u"if else end", 2},
    {u"while", u"while end", 5},
    {u"(", u"(", 1},
    {u")", u")", 1},
}};
formula::EditState insertSnippet(const formula::EditState& edit, const CodeSnippet& snippet);

} // namespace vexa::tasks
