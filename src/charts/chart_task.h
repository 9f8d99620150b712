#pragma once
// A chart kept in a cell: a cell task with the chart icon that selects the block again and
// shows the chart with the same options.

#include "chart_options.h"

#include "model/model.h"

#include <optional>
#include <string>
#include <string_view>

namespace vexa::charts {

// The icon of a chart's cell task.
inline constexpr int kChartIcon = 5;

// "A1:C3" (one cell as "A1"), without a sheet.
std::u16string blockText(const model::RangeRef& block);

// The text that a cell receives when the chart of the block on blockSheet is saved into it: the
// cell's visible text (the chart's title when it has none), the chart icon and the code
// "Sel(BLOCK)" CR LF "Chart(OPTIONS)", the block with its sheet when the cell is on another.
std::u16string chartCellText(const model::Workbook& book, int blockSheet,
                             const model::RangeRef& block, int cellSheet,
                             std::u16string_view visibleText, const ChartOptions& options);

// The cell a chart is saved into.
struct SaveCell {
    int sheet = 0;
    int column = 0;
    int row = 0;
};

// "B3" on the active sheet, or with a sheet prefix ("Sheet2!B3", "'My data'!B3"); none with
// code 41 pending when the text names no single cell of this workbook.
std::optional<SaveCell> readSaveCell(model::Workbook& book, int activeSheet,
                                     std::u16string_view text);

// Enters the chart's cell task into the cell as typed input, keeping the cell's visible text
// (the chart's title when it has none). A task too long for the cell is refused with code 44
// pending and the cell unchanged, rather than cut.
bool saveChartToCell(model::Workbook& book, int blockSheet, const model::RangeRef& block,
                     const SaveCell& cell, const ChartOptions& options);

} // namespace vexa::charts
