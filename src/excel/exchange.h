#pragma once
// What the Excel and Pocket Excel readers and writers share beyond the records themselves:
// the placeholder code of formulas the program cannot take, and which rows a sheet writes.

#include "model/model.h"

#include <cstdint>

namespace vexa::excel {

// A new FormulaPool handle (one reference, the caller's) of the code that stands for a
// formula the program cannot take: the error NA. Cells keep their cached result beside it.
// model::kNoHandle when memory ran out.
std::int32_t newPlaceholderCode();

// The last row of the sheet that holds a cell; -1 for a sheet without cells.
int lastCellRow(const model::Sheet& sheet);

// A row existing in the sheet goes into a file when it holds cells, or when it differs from
// the default (height, style, flags) and lies at most 300 rows below the last row with cells.
bool rowWanted(const model::Sheet& sheet, int row, int lastCellRow);

} // namespace vexa::excel
