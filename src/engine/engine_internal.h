#pragma once
// The pieces of the engine's start-up that live in files of their own. No other folder
// includes this header.

namespace vexa::engine {

// Installs the lookup of linked workbooks' values into the evaluator.
void installLinkedValues();
// Installs the save dispatcher, under the document lock, for the task function Save.
void installTaskSave();

} // namespace vexa::engine
