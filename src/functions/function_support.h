#pragma once
// Helpers shared by the function families: installing handlers by name, and the walks that
// aggregates make over their arguments.

#include "formula/evaluator.h"

namespace vexa::functions {

using formula::Evaluator;
using formula::FunctionId;
using formula::RangeCursor;
using model::CellValue;
using model::ErrorValue;
using model::ValueKind;

using formula::install;

// The top argument reduced to one value and owned by the caller: an Integer becomes a Number
// and an Error value becomes pending.
inline CellValue takeReducedValue(Evaluator& e) {
    e.topKind(true);
    CellValue value = e.takeValue();
    if (value.kind == ValueKind::Integer)
        value = CellValue::number(value.asInteger());
    if (value.kind == ValueKind::Error)
        e.setPendingErrorCode(value.asInteger());
    return value;
}

// Takes the arguments last first: a reference argument gives each non-empty cell to
// `cell`, any other argument is left on the stack for `value` to take. The first error met
// (the leftmost argument, the last cell of a range) becomes pending.
template <class Cell, class Value> void forEachArgument(Evaluator& e, Cell&& cell, Value&& value) {
    for (int k = e.argumentCount(); k > 0; --k) {
        RangeCursor cursor;
        if (!e.takeRange(cursor)) {
            value();
            continue;
        }
        CellValue v;
        while (cursor.next(v))
            cell(v);
    }
}

} // namespace vexa::functions
