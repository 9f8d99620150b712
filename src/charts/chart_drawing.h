#pragma once
// Drawing chart data onto a canvas: the layout (title, legend, plot), the scales, gridlines,
// axes, the series in every style, pies, the labels; and what a tap on the drawing shows.

#include "chart_data.h"
#include "chart_options.h"
#include "chart_scale.h"

#include "platform/canvas.h"

#include <optional>
#include <string>
#include <vector>

namespace vexa::charts {

// What a tap on a drawn point hits: a bar's or a marker's box, or a pie slice.
struct HitRegion {
    enum class Kind : std::uint8_t { None, Box, Slice };
    Kind kind = Kind::None;
    platform::Rect box;
    platform::Point centre; // of a slice's pie
    int radius = 0;
    double startDegrees = 0; // counter-clockwise from three o'clock
    double sweepDegrees = 0;

    bool contains(int x, int y) const;
    // A point inside the region, where a tap certainly hits it.
    platform::Point inside() const;
};

struct PieSlice {
    int category = 0;
    int series = 0;
    double degrees = 0;
};

// The facts of one drawing, kept for describing it and for answering taps.
struct ChartDrawing {
    bool plotted = false; // false: only the background and the title were drawn
    platform::Rect title;
    platform::Rect legend;
    platform::Rect plot;
    std::optional<ValueScale> yScale;
    std::optional<ValueScale> xScale; // XY types
    std::vector<std::u16string> yLabels;
    std::vector<std::u16string> xLabels;
    std::vector<platform::Colour> colours; // per series
    std::vector<PieSlice> slices;
    std::vector<std::vector<HitRegion>> hits; // per category, per series
};

// Series i of n: hue i × (240 div n) at full saturation and middle luminance.
platform::Colour seriesColour(int series, int seriesCount);

// Draws the chart into the bounds; nothing at all when the data holds no cells.
ChartDrawing drawChart(platform::Canvas& canvas, const platform::Rect& bounds,
                       const ChartData& data, const ChartOptions& options);

// What a tap at (x, y) shows: a point's value, "Legend" or "Title"; none elsewhere.
std::optional<std::u16string> tapLabel(const ChartDrawing& drawing, const ChartData& data, int x,
                                       int y);
// The label of one point: "Ser1: 2.00 (50.00%)", for the XY types "Ser1: x=2.00 y=4.00".
std::u16string pointLabel(const ChartData& data, int series, int category);
// The label on its yellow box to the left of and above the tap point, kept inside the plot.
void drawTapLabel(platform::Canvas& canvas, const ChartDrawing& drawing, std::u16string_view label,
                  int x, int y);

} // namespace vexa::charts
