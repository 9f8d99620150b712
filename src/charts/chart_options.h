#pragma once
// The chart options: one set for the application, shared by the chart dialog and the Chart
// task function, with their text form (the arguments of a Chart call).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::charts {

// The numbers are the type numbers used inside the program.
enum class ChartType : std::uint8_t {
    Bar = 0,
    Line = 1,
    LineMarkers = 2,
    Pie = 3,
    XY = 4,
    XYLines = 5,
    XYLinesMarkers = 6,
};

// The type names, as options and the dialog spell them, in type-number order.
inline constexpr std::array<std::u16string_view, 7> kChartTypeNames = {
    u"Bar", u"Line", u"LineMarkers", u"Pie", u"XY", u"XYLines", u"XYLinesMarkers"};
static_assert(static_cast<std::size_t>(ChartType::XYLinesMarkers) + 1 == kChartTypeNames.size());

inline std::u16string_view typeName(ChartType type) {
    return kChartTypeNames[static_cast<std::size_t>(type)];
}
// The XY types take their first series as the X values of every point.
inline bool isXYType(ChartType type) {
    return type >= ChartType::XY;
}

struct ChartOptions {
    ChartType type = ChartType::Bar;
    bool seriesInRows = true;
    bool legend = false;
    std::u16string title;
    std::u16string xTitle;
    std::u16string yTitle;
    bool xAxis = true;
    bool yAxis = true;
    bool xGrid = false;
    bool yGrid = true;
    bool autoScale = true;
};

// Applies one option text ("Pie", "Type:XY", "Legend:No", "Title:Sales", ...), keywords
// compared case-insensitively; a text that is no option changes nothing.
void parseOption(ChartOptions& options, std::u16string_view text);

// The options that differ from the defaults as the arguments of a Chart call: each in double
// quotes (a quote inside doubled), separated by commas; empty for the defaults.
std::u16string optionsText(const ChartOptions& options);

// The options of the application, which the Chart function resets before it applies its
// arguments.
ChartOptions& currentOptions();

} // namespace vexa::charts
