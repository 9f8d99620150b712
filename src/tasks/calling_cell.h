#pragma once
// The cell a running task was started from: the tapped cell of a cell task, or the cell whose
// event ran the task. Task functions that work relative to "the current cell" start from it;
// without one they start from the active cell.

#include <optional>

namespace vexa::tasks {

struct CallingCell {
    int sheet = 0;
    int column = 0;
    int row = 0;
};

// The calling cell of the task that runs now; none for a task started by name or menu.
const std::optional<CallingCell>& callingCell();
// The driver sets it when a run starts and clears it (none) when the run ends.
void setCallingCell(std::optional<CallingCell> cell);

} // namespace vexa::tasks
