#pragma once
// The task functions that belong to the driver: Return and RunTask (and the information box
// that the task tests show their results with).

namespace vexa::tasks {

void installTaskHandlers();

} // namespace vexa::tasks
