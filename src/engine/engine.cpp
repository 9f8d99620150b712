#include "engine.h"

#include "formula/parser.h"
#include "functions/functions.h"
#include "tasks/task_handlers.h"

namespace vexa::engine {

void start(const display::LocaleSettings& settings, const platform::Clock& clock) {
    platform::setClock(&clock);
    display::install(settings);
    formula::installModelHooks();
    functions::installFunctions();
    tasks::installTaskHandlers();
}

} // namespace vexa::engine
