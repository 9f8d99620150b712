#pragma once
// What makes tasks run: the engine calls that both the shell's gestures and `vexa run` use.
// Each answers whether a task ran (compile errors and a run's problems stay pending, and a
// stop shows in the session).

#include "task_runner.h"

namespace vexa::tasks {

// The cell a gesture lands on.
struct CellPlace {
    int sheet = 0;
    int column = 0;
    int row = 0;
};

// Where in a cell a tap lands: a cell task with an icon runs only from a tap on its icon.
enum class TapPart : std::uint8_t { Icon, Text };

// The task of that name (letter case ignored); false when there is none.
bool runTaskNamed(TaskSession& session, std::u16string_view name);
// The task whose menu command has that label (its menu text, or its name without one).
bool runMenuItem(TaskSession& session, std::u16string_view label);
// The first task bound to the event whose cells hold the place.
bool runEventTask(TaskSession& session, model::TaskEvent event, const CellPlace& place);
// A tap: the first tap task of the cell, else the cell's own cell task (only from its icon
// when it shows one), run as "temp" with the cell recorded as the calling cell.
bool tapCell(TaskSession& session, const CellPlace& place, TapPart part);
// Tap and hold; when a task ran, the shell shows no context menu.
bool holdCell(TaskSession& session, const CellPlace& place);
// A new value was typed into the cell or picked for it.
bool newValueIn(TaskSession& session, const CellPlace& place);
// The document was opened (after its first painting) or is about to close.
bool documentOpened(TaskSession& session);
bool documentClosing(TaskSession& session);

} // namespace vexa::tasks
