#pragma once
// The top of the engine: one start-up that fills every hook the lower layers leave open. Front
// ends (the vexa tool, later the Qt shell) call it once before anything else; eval_session.h
// beside it is how the tool and the function tests drive a workbook.

#include "display/display.h"
#include "platform/platform.h"

namespace vexa::engine {

// Makes the regional settings and the clock current, and installs what each layer leaves to
// the one above it: the display text of cells and the built-in formats into the model, the
// formula printer into the display layer, the byte-code hooks of the pools and workbooks, the
// handler of every implemented function, task functions included, the lookup of the values of
// linked workbooks, and the FTP and HTTP client of the transfers. The clock must outlive the
// engine's use of it. The host that dialogs reach is installed apart (platform::setHost).
void start(const display::LocaleSettings& settings,
           const platform::Clock& clock = platform::systemClock());

} // namespace vexa::engine
