#pragma once
// The pieces of the engine's start-up that live in files of their own. No other folder
// includes this header.

namespace vexa::engine {

// Installs the lookup of linked workbooks' values into the evaluator.
void installLinkedValues();

} // namespace vexa::engine
