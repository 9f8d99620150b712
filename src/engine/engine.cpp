/*
 * Runs the engine's start-up in a fixed sequence: the clock and regional settings first, then each
 * layer's install hook, and last a network client that lives in a function-local static.
 */
#include "engine.h"

#include "engine_internal.h"

#include "editing/editing.h"
#include "formula/parser.h"
#include "functions/functions.h"
#include "network/network.h"
#include "task_functions/task_functions.h"
#include "tasks/task_handlers.h"

namespace vexa::engine {

void start(const display::LocaleSettings& settings, const platform::Clock& clock) {
    platform::setClock(&clock);
    display::install(settings);
    formula::installModelHooks();
    functions::installFunctions();
    editing::installUndoOperations();
    task_functions::installTaskFunctions();
    tasks::installTaskHandlers();
    installLinkedValues();
    installTaskSave();
    // Built only on the first call, so a repeated start reuses the same client.
    static network::CurlNetClient netClient(network::timeoutsFromEnvironment());
    platform::setNetClient(&netClient);
}

} // namespace vexa::engine
