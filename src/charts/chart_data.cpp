/*
 * Turns a selected sheet block into chart data. readChartData first trims a whole-row or
 * whole-column selection to the used area. It then decides whether the block's first row and first
 * column are headers and shifts `dataBlock` past them. Orientation maps each (series, category)
 * pair to a cell, and the readers fill series names, then categories, each holding one value per
 * drawn series. For XY types, the first series supplies the X values and can set a date format for
 * them.
 */
#include "chart_data.h"

#include "display/display.h"

#include <cmath>

namespace vexa::charts {
namespace {

constexpr std::u16string_view kSeriesPrefix = u"Ser";

// A whole-column selection (or a whole-row one) would make every empty row a category: it is
// trimmed to the rows and columns the sheet uses. Empty when the sheet holds nothing there.
bool trimToUsedArea(const model::Sheet& sheet, model::RangeRef& block) {
    // A selection counts as whole-column only when it spans row 0 through kLastRow. Its last row
    // then becomes the sheet's last used row in any column.
    if (block.firstRow == 0 && block.lastRow == model::kLastRow) {
        const int lastRow = sheet.lastRow(model::kAnyColumn);
        if (lastRow < 0)
            return false;
        block.lastRow = static_cast<std::uint16_t>(lastRow);
    }
    if (block.firstColumn == 0 && block.lastColumn == model::kLastColumn) {
        const int lastColumn = sheet.lastNonBlankColumnInSheet();
        if (lastColumn < 0)
            return false;
        block.lastColumn = static_cast<std::int16_t>(lastColumn);
    }
    return true;
}

// Reads into a fresh CellValue, so a cell the sheet reports nothing for comes back with whatever a
// default CellValue holds.
model::CellValue valueAt(const model::Sheet& sheet, int column, int row) {
    model::CellValue value;
    sheet.valueAt(column, row, value);
    return value;
}

bool holdsCellTask(const model::CellValue& value) {
    return value.kind == model::ValueKind::Text &&
           model::stringPool().text(value.asInteger()).find(model::kCellTaskMarker) !=
               std::u16string_view::npos;
}

// Any non-numeric value becomes 0, and so do infinities and NaN. This means every category always
// gets one number per drawn series.
double chartValue(const model::CellValue& value) {
    if (!value.isNumeric())
        return 0;
    const double number = value.asDouble();
    return std::isfinite(number) ? number : 0;
}

// A label cell's text without a trailing colon ("North:" is shown as "North").
std::u16string labelText(const model::Sheet& sheet, int column, int row) {
    std::u16string text;
    sheet.textAt(column, row, text);
    if (!text.empty() && text.back() == u':')
        text.pop_back();
    return text;
}

// Numbers from one: an index of 0 gives "Ser1".
std::u16string numbered(std::u16string_view prefix, std::size_t index) {
    return std::u16string(prefix) + model::decimalText(static_cast<long long>(index) + 1);
}

struct Headers {
    bool row = false;
    bool column = false;
};

// An empty corner, or one holding a cell task, means any block with several rows has a header row
// and any block with several columns has a header column. Otherwise the top-right cell must be
// text for a header row, and the bottom-left cell for a header column. For example, in A1:C4 with
// C1 "West" and A4 a number, there is a header row but no header column.
Headers findHeaders(const model::Sheet& sheet, const model::RangeRef& block) {
    const bool severalRows = block.lastRow > block.firstRow;
    const bool severalColumns = block.lastColumn > block.firstColumn;
    const model::CellValue corner = valueAt(sheet, block.firstColumn, block.firstRow);
    if (corner.kind == model::ValueKind::Empty || holdsCellTask(corner))
        return {severalRows, severalColumns};
    const auto isText = [&](int column, int row) {
        return valueAt(sheet, column, row).kind == model::ValueKind::Text;
    };
    return {severalRows && isText(block.lastColumn, block.firstRow),
            severalColumns && isText(block.firstColumn, block.lastRow)};
}

// The block in series/category terms: series run along one axis, categories along the other.
struct Orientation {
    // Holds a reference to the ChartData's `dataBlock`, so an Orientation must not outlive that
    // ChartData.
    const model::RangeRef& data;
    bool seriesInRows;
    int seriesCount() const {
        return seriesInRows ? data.lastRow - data.firstRow + 1
                            : data.lastColumn - data.firstColumn + 1;
    }
    int categoryCount() const {
        return seriesInRows ? data.lastColumn - data.firstColumn + 1
                            : data.lastRow - data.firstRow + 1;
    }
    int column(int series, int category) const {
        return data.firstColumn + (seriesInRows ? category : series);
    }
    int row(int series, int category) const {
        return data.firstRow + (seriesInRows ? series : category);
    }
};

void readSeriesNames(const model::Sheet& sheet, const Orientation& at, const Headers& headers,
                     int firstSeries, ChartData& data) {
    // With series in rows, the names sit in the header column; otherwise they sit in the header
    // row. They are read from `block`, not `dataBlock`, because the header lies outside the data.
    const bool hasHeader = at.seriesInRows ? headers.column : headers.row;
    for (int series = firstSeries; series < at.seriesCount(); ++series) {
        // Counts the names already pushed, so with XY's skipped first series the first unnamed
        // series is still "Ser1".
        const std::size_t number = data.seriesNames.size();
        std::u16string name;
        if (hasHeader) {
            name = at.seriesInRows ? labelText(sheet, data.block.firstColumn, at.row(series, 0))
                                   : labelText(sheet, at.column(series, 0), data.block.firstRow);
        }
        data.seriesNames.push_back(name.empty() ? numbered(kSeriesPrefix, number) : name);
    }
}

void readCategories(const model::Sheet& sheet, const Orientation& at, const Headers& headers,
                    int firstSeries, ChartData& data) {
    // Categories take their labels from the header the series names did not use. Without that
    // header they are numbered "1", "2" and so on.
    const bool hasHeader = at.seriesInRows ? headers.row : headers.column;
    data.categories.resize(static_cast<std::size_t>(at.categoryCount()));
    for (int category = 0; category < at.categoryCount(); ++category) {
        ChartCategory& entry = data.categories[static_cast<std::size_t>(category)];
        if (!hasHeader)
            entry.label = model::decimalText(category + 1);
        else if (at.seriesInRows)
            entry.label = labelText(sheet, at.column(0, category), data.block.firstRow);
        else
            entry.label = labelText(sheet, data.block.firstColumn, at.row(0, category));
        if (data.xy)
            entry.x = chartValue(valueAt(sheet, at.column(0, category), at.row(0, category)));
        entry.values.reserve(static_cast<std::size_t>(at.seriesCount() - firstSeries));
        for (int series = firstSeries; series < at.seriesCount(); ++series)
            entry.values.push_back(
                chartValue(valueAt(sheet, at.column(series, category), at.row(series, category))));
    }
}

// The X values are dates when their last cell holds one; its format then shows the X labels.
void readXDates(const model::Sheet& sheet, const Orientation& at, ChartData& data) {
    // Only the last category's X cell is checked, so earlier date cells without a date in the last
    // one give no date format.
    const int last = at.categoryCount() - 1;
    const int column = at.column(0, last);
    const int row = at.row(0, last);
    if (valueAt(sheet, column, row).kind == model::ValueKind::DateTime)
        data.xDateFormat =
            display::formatOfStyle(sheet.workbook(), sheet.displayStyle(column, row));
}

} // namespace

ChartData readChartData(const model::Sheet& sheet, model::RangeRef block,
                        const ChartOptions& options) {
    ChartData data;
    data.seriesInRows = options.seriesInRows;
    data.xy = isXYType(options.type);
    if (!trimToUsedArea(sheet, block))
        return data;
    data.block = block;
    const Headers headers = findHeaders(sheet, block);
    data.dataBlock = block;
    // A header row is only found when the block has several rows, so this shift always leaves at
    // least one data row. The same holds for columns.
    if (headers.row)
        ++data.dataBlock.firstRow;
    if (headers.column)
        ++data.dataBlock.firstColumn;
    // For example, `dataBlock` B2:D5 with series in columns gives 3 series and 4 categories.
    const Orientation at{data.dataBlock, data.seriesInRows};
    // The XY types draw every series but the first, which gives the X values.
    const int firstSeries = data.xy ? 1 : 0;
    // Set before the series check, so an XY block with a single series comes back non-empty but
    // with no names or categories.
    data.empty = false;
    if (at.seriesCount() <= firstSeries)
        return data;
    readSeriesNames(sheet, at, headers, firstSeries, data);
    readCategories(sheet, at, headers, firstSeries, data);
    if (data.xy)
        readXDates(sheet, at, data);
    return data;
}

} // namespace vexa::charts
