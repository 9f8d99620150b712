#include "task_functions.h"

#include "task_support.h"

namespace vexa::task_functions {

void installTaskFunctions() {
    installDialogFunctions();
    installSheetFunctions();
    installViewFunctions();
    installFileFunctions();
    installGoalSeek();
}

} // namespace vexa::task_functions
