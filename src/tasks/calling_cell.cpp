/*
 * Holds the calling cell of the running task in one file-level variable, which setCallingCell
 * replaces.
 */
#include "calling_cell.h"

namespace vexa::tasks {

namespace {
std::optional<CallingCell> current;
} // namespace

const std::optional<CallingCell>& callingCell() {
    return current;
}

void setCallingCell(std::optional<CallingCell> cell) {
    current = cell;
}

} // namespace vexa::tasks
