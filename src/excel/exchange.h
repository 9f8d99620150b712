#pragma once
// What the Excel and Pocket Excel readers and writers share beyond the records themselves:
// the placeholder code of formulas the program cannot take, the sheets a file announces,
// which rows a sheet writes and how cell values are taken apart for writing.

#include "model/model.h"

#include <cstdint>
#include <string_view>
#include <vector>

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

// A run of columns with equal settings that are not the default ones; a column without a
// width of its own has the sheet's default width.
struct ColumnRun {
    int first = 0;
    int last = 0;
    int width = 0;
    model::ColumnRecord record{};
};

// The column runs a sheet writes, left to right.
std::vector<ColumnRun> columnRuns(const model::Sheet& sheet);

// Adds the sheet a file announces; a name the file repeats gets a default name instead.
// The sheet's index, or -1 when it could not be added (the code is then pending).
int addAnnouncedSheet(model::Workbook& book, std::u16string_view name);

// The kinds a file writes as a number, and the number; the text of a text value (empty for
// any other kind).
bool isNumber(model::ValueKind kind);
double numberOf(const model::CellValue& value);
std::u16string_view textOf(const model::CellValue& value);

} // namespace vexa::excel
