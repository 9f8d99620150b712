#pragma once
// Recalculation: every formula of the workbook's chain is evaluated once, in an order that is
// re-sorted when the chain changed, so that a formula comes after the formulas it reads
// directly. Cycles are computed once per recalculation from the values of the moment.
//
// After cells were only written (no formula added or removed, no sheet or name changed), the
// change-driven recalculation evaluates just the formulas those writes reach, plus the ones a
// full pass would compute differently anyway (volatile calls, references known only at run
// time or into other workbooks, formulas reading a formula that stands after them), in chain
// order; its results are those of a full recalculation. Otherwise it recalculates fully.

#include "model/model.h"

#include <cstddef>
#include <cstdint>

namespace vexa::formula {

// Sorts the chain when it changed, then evaluates every formula. Errors met on the way stay
// in the cells as error values; the current error is left as it was, except that running out
// of memory is reported (Out of memory pending): results computed without it are not to be
// trusted.
void recalculate(model::Workbook& book);

struct RecalcReport {
    bool full = false;          // the whole chain was evaluated
    std::int64_t evaluated = 0; // formulas evaluated
};

// Brings the workbook up to date after the cell writes made since the last recalculation.
RecalcReport recalculateChanges(model::Workbook& book);

// What a change to cells calls: the change-driven recalculation now, or at the end of the
// outermost DeferredRecalculation scope.
void recalculateAfterChange(model::Workbook& book);

// While one of these lives, cell changes do not recalculate; the outermost one recalculates
// once when it ends, if anything asked for it. Scopes nest. Every bulk change of cells uses
// it: entering cells from `vexa eval --sets`, and the file readers, paste, fill, Replace All,
// undo and redo runs and task runs.
class DeferredRecalculation {
public:
    explicit DeferredRecalculation(model::Workbook& book);
    DeferredRecalculation(const DeferredRecalculation&) = delete;
    DeferredRecalculation& operator=(const DeferredRecalculation&) = delete;
    ~DeferredRecalculation();

private:
    model::Workbook& book_;
};

// Puts every formula after the formulas its own code reads directly.
void sortChain(model::Workbook& book);

// Bytes held by the dependency index of the change-driven recalculation, building it when
// the workbook allows; 0 when it does not (the next recalculation will be a full one).
std::size_t dependencyIndexBytes(model::Workbook& book);

// Whether any formula of the chain calls a function that changes without its inputs
// changing (Rand, Now, Today); files are recalculated after loading only then.
bool chainCallsVolatileFunction(model::Workbook& book);

} // namespace vexa::formula
