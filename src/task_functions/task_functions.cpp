#include "task_functions.h"

#include "tasks/task_runner.h"

#include "task_support.h"

namespace vexa::task_functions {

void installTaskFunctions() {
    installDialogFunctions();
    installSheetFunctions();
    installEditingFunctions();
    installViewFunctions();
    installFileFunctions();
    installGoalSeek();
    installDocumentFunctions();
    installNetworkFunctions();
    installChartFunction();
    // What a task wrote to its text file is on disk once the run has ended.
    tasks::setRunEndHook(&flushTaskTextFile);
}

} // namespace vexa::task_functions
