#include "task_handlers.h"

#include "task_list.h"
#include "task_runner.h"

#include "formula/evaluator.h"

namespace vexa::tasks {
namespace {

using formula::Evaluator;
using formula::FunctionId;
using formula::install;

void returnFromTask(Evaluator& e) {
    e.endTask();
    e.pushValue(model::CellValue::empty());
}

// A name that no task has does nothing.
void runTaskByName(Evaluator& e) {
    const std::u16string name = e.takeTextCopy();
    TaskSession* session = runningSession();
    if (session) {
        if (const int index = findTask(session->workbook(), name); index >= 0)
            session->runTask(index);
        // A stop ends the caller too, at once rather than at its next break check.
        if (session->stopReason() != StopReason::None)
            e.endTask();
    }
    e.pushValue(model::CellValue::empty());
}

} // namespace

void installTaskHandlers() {
    install(FunctionId::Return, &returnFromTask);
    install(FunctionId::RunTask, &runTaskByName);
}

} // namespace vexa::tasks
