#pragma once
// The built-in functions: one file per family, each installing its handlers into the
// evaluator's function table.

namespace vexa::functions {

// Installs the handler of every implemented function.
void installFunctions();

} // namespace vexa::functions
