#pragma once
// Recalculation: every formula of the workbook's chain is evaluated once, in an order that is
// re-sorted when the chain changed, so that a formula comes after the formulas it reads
// directly. Cycles are computed once per recalculation from the values of the moment.

#include "model/model.h"

namespace vexa::formula {

// Sorts the chain when it changed, then evaluates every formula. Errors met on the way stay
// in the cells as error values; the current error is left as it was, except that running out
// of memory is reported (Out of memory pending): results computed without it are not to be
// trusted.
void recalculate(model::Workbook& book);

// Puts every formula after the formulas its own code reads directly.
void sortChain(model::Workbook& book);

// Whether any formula of the chain calls a function that changes without its inputs
// changing (Rand, Now, Today); files are recalculated after loading only then.
bool chainCallsVolatileFunction(model::Workbook& book);

} // namespace vexa::formula
