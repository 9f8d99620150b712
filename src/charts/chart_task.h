#pragma once
// A chart kept in a cell: a cell task with the chart icon that selects the block again and
// shows the chart with the same options.

#include "chart_options.h"

#include "model/model.h"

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

} // namespace vexa::charts
