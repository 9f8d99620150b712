#pragma once
// The built-in functions: one file per family, each installing its handlers into the
// evaluator's function table; and the start-up of the engine that puts every layer in place.

#include "display/display.h"

namespace vexa::functions {

// Installs the handler of every implemented function.
void installFunctions();

// Makes the regional settings current and installs the display, formula and function hooks.
void startEngine(const display::LocaleSettings& settings);

} // namespace vexa::functions
