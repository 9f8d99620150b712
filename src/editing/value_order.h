#pragma once
// The one order in which the editing commands arrange cell values: sorting, the auto filter's
// Top picks and its lists of distinct values, and the lists offered while typing. Values
// compare as everywhere else in the program; empty and missing cells go last whichever the
// direction, missing after empty.

#include "model/model.h"

namespace vexa::editing {

// Negative when a belongs before b in the given direction, positive when after, 0 when the
// two tie. A null cell is a missing one.
int compareForOrder(const model::CellValue* a, const model::CellValue* b, bool ascending,
                    bool caseSensitive);

} // namespace vexa::editing
