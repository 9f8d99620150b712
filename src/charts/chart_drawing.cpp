/*
 * Lays chart data out on a canvas, draws it, and records where each part was drawn so later taps
 * can be answered. drawChart builds a Painter whose draw() fills the background and takes the
 * title strip and then the legend strip off the free area. It then works out the value scales and
 * the plot rectangle, and draws gridlines, axes, series, axis labels and axis titles in that
 * order, or pies instead of all of these. Each step writes into the ChartDrawing it returns:
 * rectangles, scales, labels, per-series colours, and one hit region per category and series.
 * tapLabel and drawTapLabel later read that record, together with the same ChartData, to name what
 * lies under a point and to show that name in a box.
 */
#include "chart_drawing.h"

#include "display/display.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vexa::charts {

using platform::Canvas;
using platform::Colour;
using platform::Point;
using platform::Rect;
using platform::TextAlign;

namespace {

constexpr Colour kWindowColour = platform::kWhite;
constexpr Colour kPen = platform::kBlack;
constexpr Colour kGridColour{192, 192, 192};
// The background of the box that drawTapLabel draws.
constexpr Colour kTapLabelColour{255, 255, 0};

// The 0..240 scale of hue, luminance and saturation, and the colour of every series on it.
constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;
constexpr int kSeriesLuminance = 120;
constexpr int kSeriesSaturation = 240;

constexpr int kTitleFont = 16;
constexpr int kTitleGap = 4; // under the title line
constexpr int kYTitleSpace = 10;
constexpr int kAxisTitleFont = 10;
constexpr int kXTitleSpace = 12;
constexpr int kLegendFont = 11;
constexpr int kLegendLine = 14;
constexpr int kLegendSquare = 8;
constexpr int kLegendExtraWidth = 20; // the square and the gaps beside the widest name
constexpr int kLabelFont = 11;
constexpr int kValueLabelGap = 7; // value labels end this far left of the plot
constexpr int kTickMarkHalf = 4;  // marks are 8 units long, centred on the axis
constexpr int kMargin = 8;
constexpr int kCategoryLabelSpace = 18;
constexpr int kCategoryLabelGap = 3;
constexpr double kBarShare = 0.9; // of its share of the group a bar fills with several groups
constexpr int kLineMarkerHalf = 3;
constexpr int kXYMarkerBefore = 2;
constexpr int kXYMarkerAfter = 4;
// The pie layout constants. A pie's size is its cell width, but at most the area's height less
// kPieHeightLess. kPieShrink comes off when a label is wider than a pie and the height less
// kPieLabelRoom is under the cell width; in that case kPieLabelStagger lowers every second label.
constexpr int kPieHeightLess = 19;
constexpr int kPieLabelRoom = 30;
constexpr int kPieShrink = 22;
constexpr int kPieLabelStagger = 11;
constexpr double kPieRadiusShare = 0.45;
// Rim vertices of a slice are placed this many degrees apart along its arc.
constexpr int kSliceVertexDegrees = 3;
constexpr int kTapLabelPadding = 2;
// Pixel coordinates stay within this, whatever the values: a canvas needs whole numbers.
constexpr double kFarthestPixel = 1e7;

// Rounds to the nearest whole pixel after clamping to ±kFarthestPixel, so an infinite or huge
// value still yields a drawable int. NaN cannot be ordered by clamp, so it becomes 0 first.
int pixel(double value) {
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::lround(std::clamp(value, -kFarthestPixel, kFarthestPixel)));
}

// Computes one RGB channel of the HLS conversion. The hue, shifted per channel by the caller, is
// wrapped once into 0..240. The channel then rises from low to high over the first sixth, holds
// high until the half, falls back over the next sixth and stays low after that. The + kHlsMax / 12
// rounds the integer division.
int hueComponent(int low, int high, int hue) {
    if (hue < 0)
        hue += kHlsMax;
    if (hue > kHlsMax)
        hue -= kHlsMax;
    if (hue < kHlsMax / 6)
        return low + ((high - low) * hue + kHlsMax / 12) / (kHlsMax / 6);
    if (hue < kHlsMax / 2)
        return high;
    if (hue < kHlsMax * 2 / 3)
        return low + ((high - low) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
    return low;
}

// Rescales 0..240 to 0..255 with rounding: 240 gives (240×255 + 120) / 240 = 255.
std::uint8_t rgbComponent(int hlsValue) {
    return static_cast<std::uint8_t>((hlsValue * kRgbMax + kHlsMax / 2) / kHlsMax);
}

// Converts HLS to RGB on the 0..240 scale. high and low bound the channels, and red, green and
// blue read the hue a third ahead, at it, and a third behind. With luminance 120 and saturation
// 240, high is 240 and low is 0, so hue 0 gives pure red, 80 pure green and 160 pure blue.
Colour colourFromHls(int hue, int luminance, int saturation) {
    const int high =
        luminance <= kHlsMax / 2
            ? (luminance * (kHlsMax + saturation) + kHlsMax / 2) / kHlsMax
            : luminance + saturation - (luminance * saturation + kHlsMax / 2) / kHlsMax;
    const int low = 2 * luminance - high;
    return Colour{rgbComponent(hueComponent(low, high, hue + kHlsMax / 3)),
                  rgbComponent(hueComponent(low, high, hue)),
                  rgbComponent(hueComponent(low, high, hue - kHlsMax / 3))};
}

int seriesCount(const ChartData& data) {
    return static_cast<int>(data.seriesNames.size());
}

int categoryCount(const ChartData& data) {
    return static_cast<int>(data.categories.size());
}

// Indexes without bounds checks: callers keep category within categories and series within values,
// which hold one entry per drawn series.
const ChartCategory& categoryAt(const ChartData& data, int category) {
    return data.categories[static_cast<std::size_t>(category)];
}

double valueAt(const ChartData& data, int series, int category) {
    return categoryAt(data, category).values[static_cast<std::size_t>(series)];
}

// Pies and percentages use the sum of absolute values, so a negative value counts by its size:
// values 2 and −2 sum to 4.
double absoluteSum(const ChartCategory& category) {
    double sum = 0;
    for (double value : category.values)
        sum += std::fabs(value);
    return sum;
}

// A value's position along an axis of ticks: the first tick at `start`, `pixelsPerTick`
// further (up for the value axis) for each step.
struct AxisMap {
    double first = 0;
    double step = 1;
    double start = 0;
    double pixelsPerTick = 0;
    int direction = 1;

    // Example: with first 0, step 10, start 200, pixelsPerTick 20 and direction −1, the value 25
    // lands at 200 − 2.5×20 = 150.
    int at(double value) const {
        return pixel(start + direction * (value - first) / step * pixelsPerTick);
    }
    // Gives the pixel of the k-th tick counted from the first, so atTick(0) and
    // atTick(tickCount()) are the two ends of the axis.
    int atTick(int k) const { return pixel(start + direction * k * pixelsPerTick); }
};

// The first mapped tick is the scale's lowest, tick(−ticksBelow), and the length is shared evenly
// among tickCount() intervals. Direction −1 with start at the plot's bottom makes larger values
// sit higher.
AxisMap axisMap(const ValueScale& scale, int start, int length, int direction) {
    return AxisMap{scale.tick(-scale.ticksBelow), scale.step(), static_cast<double>(start),
                   static_cast<double>(length) / scale.tickCount(), direction};
}

// Makes one label per tick from −ticksBelow to ticksAbove inclusive, so label index k belongs to
// tick −ticksBelow + k, which atTick(k) places.
std::vector<std::u16string> scaleLabels(const ValueScale& scale) {
    std::vector<std::u16string> labels;
    for (int k = -scale.ticksBelow; k <= scale.ticksAbove; ++k)
        labels.push_back(scaleLabel(scale, scale.tick(k)));
    return labels;
}

// The X labels of dates show the tick values through the number format of the last X cell.
std::vector<std::u16string> dateLabels(const ValueScale& scale, const model::NumberFormat& format) {
    std::vector<std::u16string> labels;
    // Each tick value is read as a date-time and formatted as a cell with that format would show
    // it.
    for (int k = -scale.ticksBelow; k <= scale.ticksAbove; ++k)
        labels.push_back(
            display::formatValue(model::CellValue::dateTime(scale.tick(k)), format).text);
    return labels;
}

// Starts inverted at ∓HUGE_VAL so the first widen sets both ends; with no values it stays
// inverted.
struct Extremes {
    double largest = -HUGE_VAL;
    double smallest = HUGE_VAL;
    void widen(double value) {
        largest = std::max(largest, value);
        smallest = std::min(smallest, value);
    }
};

// Over every drawn value, or over the X values of the XY types.
Extremes valueExtremes(const ChartData& data) {
    Extremes extremes;
    for (const ChartCategory& category : data.categories) {
        for (double value : category.values)
            extremes.widen(value);
    }
    return extremes;
}

Extremes xExtremes(const ChartData& data) {
    Extremes extremes;
    for (const ChartCategory& category : data.categories)
        extremes.widen(category.x);
    return extremes;
}

// Returns the width of the widest text at the given font height, or 0 when there are no texts.
int widest(const Canvas& canvas, const std::vector<std::u16string>& texts, int height) {
    int width = 0;
    for (const std::u16string& text : texts)
        width = std::max(width, canvas.textWidth(text, height));
    return width;
}

// The box reaches before units left of and above the point, and after units right of and below it,
// with the point's own pixel included; hence the +1 on the exclusive right and bottom. With 3 and
// 3 it is 7 units wide and centred; with 2 and 4 it is also 7 wide but sits below and right of the
// point.
Rect markerBox(Point at, int before, int after) {
    return Rect{at.x - before, at.y - before, at.x + after + 1, at.y + after + 1};
}

HitRegion boxRegion(const Rect& box) {
    HitRegion region;
    region.kind = HitRegion::Kind::Box;
    region.box = box;
    return region;
}

// Returns an angle in [0, 360) counter-clockwise from three o'clock. dy is negated because screen
// y grows downward, so a point straight above the centre (dx 0, dy −5) gives 90.
double degreesFromThreeOClock(int dx, int dy) {
    const double degrees = std::atan2(-dy, dx) * 180 / std::numbers::pi;
    return degrees < 0 ? degrees + 360 : degrees;
}

// The drawing in progress: what it draws from, what it has learnt, the area still free.
class Painter {
public:
    // Holds references to the canvas, data and options, which must outlive the painter. area_
    // starts as the whole bounds.
    Painter(Canvas& canvas, const Rect& bounds, const ChartData& data, const ChartOptions& options)
        : canvas_(canvas), data_(data), options_(options), area_(bounds) {}

    ChartDrawing draw();

private:
    void drawTitle();
    void placeLegend();
    void drawLegend();
    bool layOutScales();
    void drawGridlines();
    void drawAxes();
    void drawBars();
    template <typename PointOf>
    void drawConnected(PointOf pointOf, int before, int after, bool lines, bool markers);
    void drawLines(bool markers);
    void drawPoints(bool lines, bool markers);
    void drawPies();
    void drawAxisLabels();
    void drawAxisTitles();
    void drawSeries();

    // Each category gets an equal share of the plot width as a double, so positions are rounded
    // per category rather than accumulating truncation.
    double categoryWidth() const {
        return static_cast<double>(drawing_.plot.width()) / categoryCount(data_);
    }
    int categoryCentre(int category) const {
        return pixel(drawing_.plot.left + (category + 0.5) * categoryWidth());
    }
    // The horizontal axis and every bar's base sit on tick number ticksBelow counted from the
    // lowest tick; that is the plot bottom only when ticksBelow is 0.
    int originLine() const { return yMap_.atTick(yScale().ticksBelow); }
    const ValueScale& yScale() const { return *drawing_.yScale; }
    // Hits are stored per category, then per series; draw() sizes the grid before any series
    // drawing reaches this.
    HitRegion& hit(int series, int category) {
        return drawing_.hits[static_cast<std::size_t>(category)][static_cast<std::size_t>(series)];
    }

    Canvas& canvas_;
    const ChartData& data_;
    const ChartOptions& options_;
    // Holds the space still free; it shrinks as the title and legend take their strips.
    Rect area_;
    ChartDrawing drawing_;
    AxisMap yMap_;
    // Set only for the XY types; the other types never read it.
    AxisMap xMap_;
};

// The title rectangle always starts as a zero-height strip at the top. A title takes kTitleFont +
// kTitleGap off the free area, and the strip grows to cover that space.
void Painter::drawTitle() {
    drawing_.title = Rect{area_.left, area_.top, area_.right, area_.top};
    if (options_.title.empty())
        return;
    canvas_.text(Point{(area_.left + area_.right) / 2, area_.top}, options_.title, kTitleFont,
                 TextAlign::Centre, kPen);
    area_.top += kTitleFont + kTitleGap;
    drawing_.title.bottom = area_.top;
}

// The legend's box at the right edge, vertically centred; the plot keeps the rest.
void Painter::placeLegend() {
    if (!options_.legend)
        return;
    // The width is the widest series name plus room for the square and gaps. The height is one
    // kLegendLine per series plus half a square: 3 series give 3×14 + 4 = 46.
    const int width = widest(canvas_, data_.seriesNames, kLegendFont) + kLegendExtraWidth;
    const int height = seriesCount(data_) * kLegendLine + kLegendSquare / 2;
    // Centred vertically, but never above the free area's top, so a legend taller than the area
    // starts at that top.
    const int top = std::max(area_.top, (area_.top + area_.bottom - height) / 2);
    drawing_.legend =
        Rect{area_.right - kMargin / 2 - width, top, area_.right - kMargin / 2, top + height};
    // The plot keeps only what lies left of the legend, with half a margin between them.
    area_.right = drawing_.legend.left - kMargin / 2;
}

// Uses the box placeLegend reserved and the colours that draw() fills in before calling this.
void Painter::drawLegend() {
    if (!options_.legend)
        return;
    const Rect& box = drawing_.legend;
    canvas_.fillRect(box, kWindowColour);
    canvas_.strokeRect(box, kPen);
    for (int series = 0; series < seriesCount(data_); ++series) {
        // Line i starts a quarter square below the box top. The 8-unit square is centred within
        // the 14-unit line, 4 units in from the box's left edge, and the name starts 4 units right
        // of the square.
        const int lineTop = box.top + kLegendSquare / 4 + series * kLegendLine;
        const int squareTop = lineTop + (kLegendLine - kLegendSquare) / 2;
        canvas_.fillRect(
            Rect{box.left + 4, squareTop, box.left + 4 + kLegendSquare, squareTop + kLegendSquare},
            drawing_.colours[static_cast<std::size_t>(series)]);
        canvas_.text(Point{box.left + 4 + kLegendSquare + 4, lineTop},
                     data_.seriesNames[static_cast<std::size_t>(series)], kLegendFont,
                     TextAlign::Left, kPen);
    }
}

// The value scale (and the X scale of the XY types) and the plot rectangle; false when there
// is nothing to plot: no ticks (all values the same) or no room.
bool Painter::layOutScales() {
    const Extremes values = valueExtremes(data_);
    drawing_.yScale = computeScale(values.largest, values.smallest, options_.autoScale,
                                   options_.type == ChartType::Bar);
    // A scale with no intervals cannot be mapped, because axisMap divides by the tick count.
    if (yScale().tickCount() == 0)
        return false;
    drawing_.yLabels = scaleLabels(yScale());
    if (data_.xy) {
        const Extremes xs = xExtremes(data_);
        drawing_.xScale = computeScale(xs.largest, xs.smallest, options_.autoScale, false);
        if (drawing_.xScale->tickCount() == 0)
            return false;
        // X labels show the tick values as dates when the last X cell held a date, and as plain
        // scale numbers otherwise.
        drawing_.xLabels = data_.xDateFormat ? dateLabels(*drawing_.xScale, *data_.xDateFormat)
                                             : scaleLabels(*drawing_.xScale);
    }
    Rect& plot = drawing_.plot;
    // The top leaves the Y-title band and a margin. The bottom leaves the category-label band and
    // the X-title band. The left leaves the widest value label plus its gap, but only when the
    // value axis is shown.
    plot.top = area_.top + (options_.yTitle.empty() ? 0 : kYTitleSpace) + kMargin;
    plot.bottom = area_.bottom - kCategoryLabelSpace - (options_.xTitle.empty() ? 0 : kXTitleSpace);
    plot.left =
        area_.left + kMargin / 2 +
        (options_.yAxis ? widest(canvas_, drawing_.yLabels, kLabelFont) + kValueLabelGap : 0);
    plot.right = area_.right - kMargin;
    // A plot of zero or negative size, for example when the bounds are too small after the title
    // and legend, leaves nothing to draw.
    if (plot.width() <= 0 || plot.height() <= 0)
        return false;
    // Y runs upward from the plot's bottom; X, only for the XY types, runs rightward from its
    // left.
    yMap_ = axisMap(yScale(), plot.bottom, plot.height(), -1);
    if (data_.xy)
        xMap_ = axisMap(*drawing_.xScale, plot.left, plot.width(), 1);
    return true;
}

void Painter::drawGridlines() {
    const Rect& plot = drawing_.plot;
    const auto horizontal = [&](int y) {
        canvas_.line(Point{plot.left, y}, Point{plot.right, y}, kGridColour);
    };
    const auto vertical = [&](int x) {
        canvas_.line(Point{x, plot.top}, Point{x, plot.bottom}, kGridColour);
    };
    // Y gridlines put one horizontal line at each tick. With X gridlines alone, only the top and
    // bottom edges are drawn, to frame the plot.
    if (options_.yGrid) {
        for (int k = 0; k <= yScale().tickCount(); ++k)
            horizontal(yMap_.atTick(k));
    } else if (options_.xGrid) {
        horizontal(plot.top);
        horizontal(plot.bottom);
    }
    if (options_.xGrid) {
        if (data_.xy) {
            for (int k = 0; k <= drawing_.xScale->tickCount(); ++k)
                vertical(xMap_.atTick(k));
        } else {
            // Lines go at category boundaries, not centres. The left edge is skipped, and so is
            // any boundary that rounds onto the previous one, as happens when categories are
            // narrower than a pixel.
            int last = plot.left;
            for (int category = 1; category < categoryCount(data_); ++category) {
                const int x = pixel(plot.left + category * categoryWidth());
                if (x != last)
                    vertical(x);
                last = x;
            }
        }
    }
    // Any gridline option also closes the right side: at the plot's right edge, or, for XY without
    // X gridlines, at the first and last X ticks.
    if (!options_.xGrid && !options_.yGrid)
        return;
    if (data_.xy && !options_.xGrid) {
        vertical(xMap_.atTick(0));
        vertical(xMap_.atTick(drawing_.xScale->tickCount()));
    } else {
        vertical(plot.right);
    }
}

void Painter::drawAxes() {
    const Rect& plot = drawing_.plot;
    const int origin = originLine();
    canvas_.line(Point{plot.left, plot.top}, Point{plot.left, plot.bottom}, kPen);
    // The horizontal axis runs along the origin line rather than the plot's bottom edge, so the
    // two differ whenever ticksBelow is not 0.
    canvas_.line(Point{plot.left, origin}, Point{plot.right, origin}, kPen);
    if (options_.yAxis) {
        for (int k = 0; k <= yScale().tickCount(); ++k) {
            const int y = yMap_.atTick(k);
            canvas_.line(Point{plot.left - kTickMarkHalf, y}, Point{plot.left + kTickMarkHalf, y},
                         kPen);
        }
    }
    if (!options_.xAxis)
        return;
    const auto mark = [&](int x) {
        canvas_.line(Point{x, origin - kTickMarkHalf}, Point{x, origin + kTickMarkHalf}, kPen);
    };
    if (data_.xy) {
        for (int k = 0; k <= drawing_.xScale->tickCount(); ++k)
            mark(xMap_.atTick(k));
    } else {
        // Tick marks go at category centres. last starts empty so the first mark is always drawn;
        // a later mark is skipped when it rounds onto the same pixel as the one before.
        std::optional<int> last;
        for (int category = 0; category < categoryCount(data_); ++category) {
            const int x = categoryCentre(category);
            if (x != last)
                mark(x);
            last = x;
        }
    }
}

// Needs at least one series and one category, which draw() ensures. Example: a 300-wide plot with
// 3 categories and 2 series gives groups of 100 and bars of 50 cut to 45. The 10 units left over
// go before each group's bars. With a single category the bars keep their full share.
void Painter::drawBars() {
    const int series = seriesCount(data_);
    const int categories = categoryCount(data_);
    const int groupWidth = drawing_.plot.width() / categories;
    int barWidth = groupWidth / series;
    if (categories > 1)
        barWidth = static_cast<int>(barWidth * kBarShare);
    const int gap = groupWidth - series * barWidth;
    const int origin = originLine();
    for (int category = 0; category < categories; ++category) {
        const int groupLeft = drawing_.plot.left + category * groupWidth + gap;
        for (int s = 0; s < series; ++s) {
            const int top = yMap_.at(valueAt(data_, s, category));
            const int left = groupLeft + s * barWidth;
            // A bar spans from the origin line to its value, upward or downward. A zero-height bar
            // is not filled, but its box is still recorded as the hit region.
            const Rect bar{left, std::min(top, origin), left + barWidth, std::max(top, origin)};
            if (bar.width() > 0 && bar.height() > 0)
                canvas_.fillRect(bar, drawing_.colours[static_cast<std::size_t>(s)]);
            hit(s, category) = boxRegion(bar);
        }
    }
}

// Each series joined through its points and marked at each, in its colour; every point's box
// is its hit region. Repeated points (thousands of categories share a pixel) are drawn once.
template <typename PointOf>
void Painter::drawConnected(PointOf pointOf, int before, int after, bool lines, bool markers) {
    for (int s = 0; s < seriesCount(data_); ++s) {
        const Colour colour = drawing_.colours[static_cast<std::size_t>(s)];
        std::vector<Point> points;
        std::optional<Rect> lastMarker;
        for (int category = 0; category < categoryCount(data_); ++category) {
            const Point point = pointOf(s, category);
            // Only consecutive duplicates are dropped, which shortens the polyline without
            // changing its shape.
            if (points.empty() || !(points.back() == point))
                points.push_back(point);
            const Rect box = markerBox(point, before, after);
            // A marker is skipped when its box equals the previous one; comparing against the
            // empty optional always draws the first marker.
            if (markers && box != lastMarker)
                canvas_.ellipse(box, colour, kPen);
            lastMarker = box;
            hit(s, category) = boxRegion(box);
        }
        if (lines)
            canvas_.polyline(points, colour);
    }
}

// Line types place each category at its centre, with markers as 7-unit circles centred on the
// point.
void Painter::drawLines(bool markers) {
    const auto pointOf = [&](int series, int category) {
        return Point{categoryCentre(category), yMap_.at(valueAt(data_, series, category))};
    };
    drawConnected(pointOf, kLineMarkerHalf, kLineMarkerHalf, true, markers);
}

void Painter::drawPoints(bool lines, bool markers) {
    const auto pointOf = [&](int series, int category) {
        return Point{xMap_.at(categoryAt(data_, category).x),
                     yMap_.at(valueAt(data_, series, category))};
    };
    drawConnected(pointOf, kXYMarkerBefore, kXYMarkerAfter, lines, markers);
}

// Builds a fan: the centre, then rim points every kSliceVertexDegrees from start, then the exact
// end angle. It runs counter-clockwise because sin is subtracted from y. A 10° sweep from 0 gives
// the centre plus rim points at 0, 3, 6, 9 and 10 degrees.
std::vector<Point> slicePolygon(Point centre, int radius, double start, double sweep) {
    std::vector<Point> points{centre};
    const auto rim = [&](double degrees) {
        const double radians = degrees * std::numbers::pi / 180;
        points.push_back(Point{pixel(centre.x + radius * std::cos(radians)),
                               pixel(centre.y - radius * std::sin(radians))});
    };
    for (double step = 0; step < sweep; step += kSliceVertexDegrees)
        rim(start + step);
    rim(start + sweep);
    return points;
}

// A pie chart needs at least one category whose values are not all zero; without one, draw()
// returns the bare drawing.
bool anyPie(const ChartData& data) {
    return std::any_of(data.categories.begin(), data.categories.end(),
                       [](const ChartCategory& category) { return absoluteSum(category) > 0; });
}

// One pie per category with a non-zero value, side by side in cells of equal size.
void Painter::drawPies() {
    std::vector<int> pies;
    for (int category = 0; category < categoryCount(data_); ++category) {
        if (absoluteSum(categoryAt(data_, category)) > 0)
            pies.push_back(category);
    }
    // Pies use the free area less half a margin on each side, with no scales. The plot rectangle
    // records this area even when nothing is drawn.
    const Rect area{area_.left + kMargin / 2, area_.top + kMargin / 2, area_.right - kMargin / 2,
                    area_.bottom - kMargin / 2};
    drawing_.plot = area;
    if (pies.empty() || area.width() <= 0)
        return;
    const int count = static_cast<int>(pies.size());
    const int cellWidth = area.width() / count;
    // Example: an area of 400×200 with 2 pies gives cells of 200 and a size of min(200, 181) =
    // 181. The row is centred with (400 − 362) / 2 = 19 units on its left, and the radius 0.45×181
    // rounds to 81.
    int size = std::min(cellWidth, area.height() - kPieHeightLess);
    bool wideLabel = false;
    for (int category : pies)
        wideLabel =
            wideLabel || canvas_.textWidth(categoryAt(data_, category).label, kLabelFont) > size;
    if (wideLabel && area.height() - kPieLabelRoom < cellWidth)
        size -= kPieShrink;
    if (size <= 0)
        return;
    // plotted is set only once a positive pie size is known.
    drawing_.plotted = true;
    const int left = area.left + std::max(0, (area.width() - count * size) / 2);
    const int radius = pixel(kPieRadiusShare * size);
    for (int i = 0; i < count; ++i) {
        const int category = pies[static_cast<std::size_t>(i)];
        const ChartCategory& entry = categoryAt(data_, category);
        const Point centre{left + i * size + size / 2, area.top + size / 2};
        const double sum = absoluteSum(entry);
        // Slices start at three o'clock and follow each other counter-clockwise. Each sweep is the
        // value's share of the absolute sum, so the sweeps add up to 360.
        double start = 0;
        for (int s = 0; s < seriesCount(data_); ++s) {
            const double sweep = std::fabs(valueAt(data_, s, category)) / sum * 360;
            // Every series gets a slice record, including zero-degree ones. Only drawn slices get
            // a hit region; the others stay Kind::None and never match a tap.
            drawing_.slices.push_back(PieSlice{category, s, sweep});
            if (sweep == 0)
                continue;
            canvas_.polygon(slicePolygon(centre, radius, start, sweep),
                            drawing_.colours[static_cast<std::size_t>(s)]);
            HitRegion& region = hit(s, category);
            region.kind = HitRegion::Kind::Slice;
            region.centre = centre;
            region.radius = radius;
            region.startDegrees = start;
            region.sweepDegrees = sweep;
            start += sweep;
        }
        // When labels are wide, every second pie's label drops by kPieLabelStagger.
        const int stagger = wideLabel && i % 2 == 1 ? kPieLabelStagger : 0;
        canvas_.text(Point{centre.x, centre.y + radius + kCategoryLabelGap + stagger}, entry.label,
                     kLabelFont, TextAlign::Centre, kPen);
    }
}

void Painter::drawAxisLabels() {
    const Rect& plot = drawing_.plot;
    if (options_.yAxis) {
        // Value labels end kValueLabelGap left of the plot and are raised by half the font height
        // so they sit on their tick.
        for (int k = 0; k <= yScale().tickCount(); ++k)
            canvas_.text(Point{plot.left - kValueLabelGap, yMap_.atTick(k) - kLabelFont / 2},
                         drawing_.yLabels[static_cast<std::size_t>(k)], kLabelFont,
                         TextAlign::Right, kPen);
    }
    if (!options_.xAxis)
        return;
    const int top = plot.bottom + kCategoryLabelGap;
    if (data_.xy) {
        for (int k = 0; k <= drawing_.xScale->tickCount(); ++k)
            canvas_.text(Point{xMap_.atTick(k), top}, drawing_.xLabels[static_cast<std::size_t>(k)],
                         kLabelFont, TextAlign::Centre, kPen);
        return;
    }
    // A label that would overlap the one before it is left out.
    std::optional<int> lastRight;
    for (int category = 0; category < categoryCount(data_); ++category) {
        const std::u16string& label = categoryAt(data_, category).label;
        const int width = canvas_.textWidth(label, kLabelFont);
        const int centre = categoryCentre(category);
        if (lastRight && centre - width / 2 <= *lastRight)
            continue;
        canvas_.text(Point{centre, top}, label, kLabelFont, TextAlign::Centre, kPen);
        // The right edge uses width − width / 2 so an odd width is not lost. A 9-unit label
        // centred at 50 spans 46 to 55, and the next label is drawn only if its left edge is past
        // 55.
        lastRight = centre + width - width / 2;
    }
}

// The Y title goes at the free area's top-left, in the band layOutScales left above the plot. The
// X title goes below the category labels, centred on the plot.
void Painter::drawAxisTitles() {
    const Rect& plot = drawing_.plot;
    if (!options_.yTitle.empty())
        canvas_.text(Point{area_.left + kMargin / 2, area_.top}, options_.yTitle, kAxisTitleFont,
                     TextAlign::Left, kPen);
    if (!options_.xTitle.empty())
        canvas_.text(Point{(plot.left + plot.right) / 2, plot.bottom + kCategoryLabelSpace},
                     options_.xTitle, kAxisTitleFont, TextAlign::Centre, kPen);
}

void Painter::drawSeries() {
    switch (options_.type) {
    case ChartType::Bar:
        drawBars();
        break;
    case ChartType::Line:
        drawLines(false);
        break;
    case ChartType::LineMarkers:
        drawLines(true);
        break;
    case ChartType::Pie:
        drawPies();
        break;
    // XY draws markers only, XYLines draws lines only, and XYLinesMarkers draws both.
    case ChartType::XY:
        drawPoints(false, true);
        break;
    case ChartType::XYLines:
        drawPoints(true, false);
        break;
    case ChartType::XYLinesMarkers:
        drawPoints(true, true);
        break;
    }
}

ChartDrawing Painter::draw() {
    // Empty data returns a default drawing without touching the canvas.
    if (data_.empty)
        return std::move(drawing_);
    canvas_.fillRect(area_, kWindowColour);
    drawTitle();
    // No series (an XY block of X values alone), or values that give no scale or no pie, draw
    // the background and the title only.
    if (data_.categories.empty() || data_.seriesNames.empty())
        return std::move(drawing_);
    const bool pie = options_.type == ChartType::Pie;
    // The legend is placed before the scales so the plot is laid out in what the legend leaves.
    // Its box is drawn only later, once colours exist.
    placeLegend();
    // When no pie or no scale results, a fresh drawing keeps only the title rectangle, dropping
    // the legend box and any scales already computed.
    if (pie ? !anyPie(data_) : !layOutScales()) {
        ChartDrawing bare;
        bare.title = drawing_.title;
        return bare;
    }
    // Colours and the hit grid are set up before the legend and the series, since both index into
    // them.
    for (int s = 0; s < seriesCount(data_); ++s)
        drawing_.colours.push_back(seriesColour(s, seriesCount(data_)));
    drawing_.hits.assign(data_.categories.size(), std::vector<HitRegion>(data_.seriesNames.size()));
    drawLegend();
    if (pie) {
        drawPies();
        return std::move(drawing_);
    }
    drawing_.plotted = true;
    // Gridlines come first so the axes, series and labels paint over them.
    drawGridlines();
    drawAxes();
    drawSeries();
    drawAxisLabels();
    drawAxisTitles();
    return std::move(drawing_);
}

// Adding 0.0 turns a negative zero into positive zero before formatting with two decimals.
std::u16string twoDecimals(double value) {
    return display::fixedText(value + 0.0, 2, false);
}

} // namespace

// A slice hit needs the point within the radius (compared squared, edge included) and its angle
// within [start, start + sweep). A region of kind None never contains a point.
bool HitRegion::contains(int x, int y) const {
    switch (kind) {
    case Kind::Box:
        return box.contains(x, y);
    case Kind::Slice: {
        const int dx = x - centre.x;
        const int dy = y - centre.y;
        if (dx * dx + dy * dy > radius * radius)
            return false;
        const double angle = degreesFromThreeOClock(dx, dy);
        return angle >= startDegrees && angle < startDegrees + sweepDegrees;
    }
    default:
        return false;
    }
}

// For a box this is the middle pixel, using right − 1 and bottom − 1 because those edges are
// exclusive. For a slice it is halfway out along the slice's bisector: start 0 and sweep 90 give
// 45°, at radius / 2 from the centre.
Point HitRegion::inside() const {
    if (kind == Kind::Box)
        return Point{(box.left + box.right - 1) / 2, (box.top + box.bottom - 1) / 2};
    const double radians = (startDegrees + sweepDegrees / 2) * std::numbers::pi / 180;
    return Point{pixel(centre.x + radius / 2.0 * std::cos(radians)),
                 pixel(centre.y - radius / 2.0 * std::sin(radians))};
}

// Hues are spaced by integer division, so 3 series get hues 0, 80 and 160: red, green and blue.
// The max guards against a count of 0.
Colour seriesColour(int series, int seriesCount) {
    return colourFromHls(series * (kHlsMax / std::max(seriesCount, 1)), kSeriesLuminance,
                         kSeriesSaturation);
}

// The returned drawing is what tapLabel and drawTapLabel later read, together with the same data.
ChartDrawing drawChart(Canvas& canvas, const Rect& bounds, const ChartData& data,
                       const ChartOptions& options) {
    return Painter(canvas, bounds, data, options).draw();
}

// The percent is the value over the category's absolute sum, so values 2 and −2 give 50.00% and
// −50.00%; an all-zero category gives 0%.
std::u16string pointLabel(const ChartData& data, int series, int category) {
    const ChartCategory& entry = categoryAt(data, category);
    const double value = entry.values[static_cast<std::size_t>(series)];
    std::u16string label = data.seriesNames[static_cast<std::size_t>(series)];
    if (data.xy)
        return label + u": x=" + twoDecimals(entry.x) + u" y=" + twoDecimals(value);
    const double sum = absoluteSum(entry);
    const double percent = sum > 0 ? value / sum * 100 : 0;
    return label + u": " + twoDecimals(value) + u" (" + twoDecimals(percent) + u"%)";
}

// Points are searched category by category, then series by series. The first region containing the
// tap wins, and only after no point matches are the legend and then the title tried.
std::optional<std::u16string> tapLabel(const ChartDrawing& drawing, const ChartData& data, int x,
                                       int y) {
    for (std::size_t category = 0; category < drawing.hits.size(); ++category) {
        const std::vector<HitRegion>& points = drawing.hits[category];
        for (std::size_t series = 0; series < points.size(); ++series) {
            if (points[series].contains(x, y))
                return pointLabel(data, static_cast<int>(series), static_cast<int>(category));
        }
    }
    if (drawing.legend.contains(x, y))
        return u"Legend";
    if (drawing.title.contains(x, y))
        return u"Title";
    return std::nullopt;
}

void drawTapLabel(Canvas& canvas, const ChartDrawing& drawing, std::u16string_view label, int x,
                  int y) {
    const Rect& plot = drawing.plot;
    const int width = canvas.textWidth(label, kLegendFont) + 2 * kTapLabelPadding;
    const int height = kLegendFont + 2 * kTapLabelPadding;
    // The box's bottom-right corner starts at the tap point, then the box is pulled left and up to
    // stay inside the plot. If the box is wider than the plot, the left edge wins.
    const int left = std::max(plot.left, std::min(x - width, plot.right - width));
    const int top = std::max(plot.top, std::min(y - height, plot.bottom - height));
    const Rect box{left, top, left + width, top + height};
    canvas.fillRect(box, kTapLabelColour);
    canvas.strokeRect(box, kPen);
    canvas.text(Point{left + kTapLabelPadding, top + kTapLabelPadding}, label, kLegendFont,
                TextAlign::Left, kPen);
}

} // namespace vexa::charts
