#pragma once
// A block of cells as chart data: which row and column hold headers, the series with their
// names and the categories with their labels and one value per series.

#include "chart_options.h"

#include "model/model.h"

#include <optional>
#include <string>
#include <vector>

namespace vexa::charts {

struct ChartCategory {
    std::u16string label;
    double x = 0;               // the X value of the XY types
    std::vector<double> values; // one per drawn series
};

struct ChartData {
    model::RangeRef block;     // as drawn: a whole-row or whole-column selection is trimmed
    model::RangeRef dataBlock; // without the header row and header column
    bool empty = true;         // no cells are left to draw from
    bool seriesInRows = true;
    bool xy = false;
    std::vector<std::u16string> seriesNames; // of the drawn series
    std::vector<ChartCategory> categories;
    // The number format of the last X cell when it holds a date: the X labels show dates.
    std::optional<model::NumberFormat> xDateFormat;
};

// Reads the block of the sheet with the options' type and series orientation. Values are the
// cells' values (a formula's result); anything but a number or date, and a value that is not
// finite, counts as 0.
ChartData readChartData(const model::Sheet& sheet, model::RangeRef block,
                        const ChartOptions& options);

} // namespace vexa::charts
