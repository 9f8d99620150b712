// Drawing charts: the facts of each drawing (scale, labels, colours, pies), what a tap shows,
// the drawings that must stop at the background and title, and saving a chart to a cell.

#include "chart_fixture.h"

#include "charts/chart_task.h"
#include "tasks/task_runner.h"

#include "support/scratch_folder.h"
#include "support/xml_check.h"

#include <fstream>

namespace vexa::charts {
namespace {

// What a tap in the middle of a point's hit region shows; "none" for nothing.
std::string tapOn(const DrawnChart& chart, int series, int category) {
    // hits is indexed by category first, then series. .at throws on a bad index, and gtest reports
    // the exception as a failure.
    const HitRegion& region = chart.drawing.hits.at(static_cast<std::size_t>(category))
                                  .at(static_cast<std::size_t>(series));
    const platform::Point at = region.inside();
    const auto label = tapLabel(chart.drawing, chart.data, at.x, at.y);
    return label ? u8(*label) : "none";
}

// Writes the SVG to a scratch file and asks the XML checker about it. When the checker gives no
// answer, nothing is asserted.
void expectWellFormed(const std::string& svg) {
    test::ScratchFolder scratch;
    const std::string path = scratch.pathOf("chart.svg");
    // The temporary stream is flushed and closed at the end of this statement, before the checker
    // reads the file.
    std::ofstream(path) << svg;
    const std::optional<bool> wellFormed = test::wellFormedXml(path);
    if (wellFormed) {
        EXPECT_TRUE(*wellFormed);
    }
}

TEST_F(ChartTest, EachTypeDrawsItsFacts) {
    type({{"B1", "Jan"}, {"C1", "Feb"},   {"A2", "North"}, {"B2", "10"},
          {"C2", "20"},  {"A3", "South"}, {"B3", "30"},    {"C3", "40"}, // bars
          {"E1", "-5"},  {"F1", "-10"},   {"G1", "-20"},                 // a negative line
          {"E3", "1"},   {"F3", "2"},     {"G3", "3"},     {"E4", "2"},
          {"F4", "4"},   {"G4", "6"},                    // XY
          {"I1", "1"},   {"I2", "1"},     {"I3", "2"}}); // a pie
    // Each case gives the series colours, the axis labels, one point to tap with the label
    // expected there, and the pie slice angles. The pie I1:I3 has three one-value series, 1, 1 and
    // 2, out of a total of 4, so its slices are 90, 90 and 180 degrees and Ser3's 2 is 50%. In the
    // bar case, South's Feb value 40 out of the Feb total 60 gives 66.67%.
    const struct {
        const char* range;
        std::vector<const char*> options;
        const char* colours; // of the series, in order
        const char* yLabels;
        const char* xLabels;
        int series;
        int category;
        const char* tap;
        const char* pie; // degrees of the slices
    } cases[] = {
        {"A1:C3", {}, "#ff0000 #00ffff", "0 10 20 30 40", "", 1, 1, "South: 40.00 (66.67%)", ""},
        {"E1:G1", {"Line"}, "#ff0000", "-20 -15 -10 -5", "", 0, 2, "Ser1: -20.00 (-100.00%)", ""},
        {"E1:G1",
         {"LineMarkers"},
         "#ff0000",
         "-20 -15 -10 -5",
         "",
         0,
         0,
         "Ser1: -5.00 (-100.00%)",
         ""},
        {"E3:G4",
         {"XY"},
         "#ff0000",
         "2 3 4 5 6",
         "1.0 1.5 2.0 2.5 3.0",
         0,
         1,
         "Ser1: x=2.00 y=4.00",
         ""},
        {"E3:G4",
         {"XYLinesMarkers", "Legend"},
         "#ff0000",
         "2 3 4 5 6",
         "1.0 1.5 2.0 2.5 3.0",
         0,
         2,
         "Ser1: x=3.00 y=6.00",
         ""},
        {"I1:I3",
         {"Pie"},
         "#ff0000 #00ff00 #0000ff",
         "",
         "",
         2,
         0,
         "Ser3: 2.00 (50.00%)",
         "90 90 180"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range + std::string(" ") + (c.options.empty() ? "" : c.options[0]));
        const DrawnChart chart =
            drawOnSvg(read(c.range, withOptions(c.options)), withOptions(c.options));
        EXPECT_TRUE(chart.drawing.plotted);
        std::string colours;
        for (const platform::Colour& colour : chart.drawing.colours) {
            colours += (colours.empty() ? "" : " ") + platform::colourText(colour);
            // Each series colour must also appear as a quoted attribute value in the SVG text.
            EXPECT_GT(occurrences(chart.svg, "=\"" + platform::colourText(colour) + "\""), 0u);
        }
        EXPECT_EQ(colours, c.colours);
        EXPECT_EQ(joined(chart.drawing.yLabels), c.yLabels);
        EXPECT_EQ(joined(chart.drawing.xLabels), c.xLabels);
        EXPECT_EQ(tapOn(chart, c.series, c.category), c.tap);
        std::string degrees;
        for (const PieSlice& slice : chart.drawing.slices)
            degrees += (degrees.empty() ? "" : " ") +
                       u8(display::valueToText(model::CellValue::number(slice.degrees)));
        EXPECT_EQ(degrees, c.pie);
        expectWellFormed(chart.svg);
    }
}

TEST_F(ChartTest, BarsAreOneRectanglePerPointInTheirSeriesColour) {
    type({{"B1", "Jan"},
          {"C1", "Feb"},
          {"A2", "North"},
          {"B2", "10"},
          {"C2", "20"},
          {"A3", "South"},
          {"B3", "30"},
          {"C3", "40"}});
    const DrawnChart chart = drawOnSvg(read("A1:C3"), {});
    // One background rectangle plus 2 series × 2 categories of bars makes 5.
    EXPECT_EQ(occurrences(chart.svg, "<rect"), 5u); // the background and four bars
    EXPECT_EQ(occurrences(chart.svg, "fill=\"#ff0000\""), 2u);
    EXPECT_EQ(occurrences(chart.svg, "fill=\"#00ffff\""), 2u);
    // Both regions lie in category 0 (Jan): North is 10 and South is 30. The heights should
    // therefore differ threefold, within one pixel of rounding, and the two bars should touch.
    const HitRegion& south = chart.drawing.hits[0][1];
    const HitRegion& north = chart.drawing.hits[0][0];
    EXPECT_EQ(south.box.bottom, north.box.bottom); // both stand on the origin line
    EXPECT_NEAR(south.box.height(), 3 * north.box.height(), 1);
    EXPECT_EQ(north.box.right, south.box.left);
}

TEST_F(ChartTest, TapsOnTheTitleTheLegendAndNothing) {
    type({{"A1", "1"}, {"B1", "2"}});
    const DrawnChart chart = drawOnSvg(read("A1:B1"), withOptions({"Title:T", "Legend"}));
    const auto at = [&](platform::Point point) {
        const auto label = tapLabel(chart.drawing, chart.data, point.x, point.y);
        return label ? u8(*label) : "none";
    };
    // (240, 5) is the top middle of the 480-wide canvas, where the title stands. (1, 319) is the
    // bottom-left corner, where nothing is drawn.
    EXPECT_EQ(at({240, 5}), "Title");
    const platform::Rect& legend = chart.drawing.legend;
    EXPECT_EQ(at({legend.left + 2, legend.top + 2}), "Legend");
    EXPECT_EQ(at({1, 319}), "none");
}

// The label box stands left of and above the tap, but never outside the plot.
TEST_F(ChartTest, TapLabelsStayInsideThePlot) {
    type({{"A1", "1"}, {"B1", "2"}});
    const DrawnChart chart = drawOnSvg(read("A1:B1"), {});
    const platform::Rect& plot = chart.drawing.plot;
    // The taps sit one pixel inside the plot's top-left and bottom-right corners, where a label
    // box placed up and left of the tap would otherwise run outside.
    for (const platform::Point tap : {platform::Point{plot.left + 1, plot.top + 1},
                                      platform::Point{plot.right - 1, plot.bottom - 1}}) {
        platform::SvgCanvas canvas(480, 320);
        drawTapLabel(canvas, chart.drawing, u"Ser1: 1.00 (33.33%)", tap.x, tap.y);
        const std::string svg = canvas.document();
        const std::size_t box = svg.find("<rect x=\"");
        ASSERT_NE(box, std::string::npos);
        EXPECT_NE(svg.find("fill=\"#ffff00\""), std::string::npos);
        // Offset 9 skips the characters <rect x=" so that stoi reads the box's x digits. The y
        // attribute is then searched for after that same rectangle.
        const int left = std::stoi(svg.substr(box + 9));
        const int top = std::stoi(svg.substr(svg.find("y=\"", box) + 3));
        EXPECT_GE(left, plot.left);
        EXPECT_GE(top, plot.top);
        EXPECT_LE(left, tap.x);
        EXPECT_LE(top, tap.y);
    }
}

// Constant values, an all-zero pie and an XY block without a Y series (or with one X value)
// draw the background and the title, and nothing more; an empty block draws nothing at all.
TEST_F(ChartTest, DataWithoutAScaleDrawsBackgroundAndTitleOnly) {
    type({{"A1", "5"},
          {"B1", "5"},
          {"C1", "5"},
          {"A2", "0"},
          {"B2", "0"},
          {"A3", "1"},
          {"B3", "2"}});
    // The cases cover constant values, an all-zero pie, an XY row with only X values and an XY
    // block of one X value. Each must draw only the background rectangle and the one title text.
    const struct {
        const char* range;
        const char* type;
    } cases[] = {{"A1:C1", "Line"},
                 {"A1:C1", "XY"},
                 {"A2:B2", "Pie"},
                 {"A3:B3", "XY"},
                 {"A3:A3", "XYLines"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range + std::string(" ") + c.type);
        const ChartOptions options = withOptions({c.type, "Title:Only", "Legend"});
        const DrawnChart chart = drawOnSvg(read(c.range, options), options);
        EXPECT_FALSE(chart.drawing.plotted);
        EXPECT_FALSE(chart.drawing.yScale.has_value());
        EXPECT_EQ(occurrences(chart.svg, "<rect"), 1u);
        EXPECT_EQ(occurrences(chart.svg, "<text"), 1u);
        EXPECT_EQ(occurrences(chart.svg, ">Only</text>"), 1u);
        expectWellFormed(chart.svg);
    }
    // One empty cell is one point of value 0, on the axis 0..1.
    EXPECT_TRUE(drawOnSvg(read("E5:E5"), {}).drawing.plotted);
    // A whole-column block of the empty sheet 1 draws no background rectangle at all.
    const DrawnChart empty =
        drawOnSvg(readChartData(book->sheet(1), model::RangeRef{0, 0, model::kLastRow, 0}, {}), {});
    EXPECT_EQ(occurrences(empty.svg, "<rect"), 0u);
}

TEST_F(ChartTest, AnAllZeroCategoryShowsZeroPercent) {
    type({{"A1", "0"}, {"A2", "0"}});
    // Both values in category 0 are 0, so the category total is 0 and Ser2's share shows 0.00%
    // rather than a division by zero.
    EXPECT_EQ(u8(pointLabel(read("A1:A2"), 1, 0)), "Ser2: 0.00 (0.00%)");
}

// 65,536 categories draw; the test only asks that it finishes.
TEST_F(ChartTest, AWholeColumnOfCategoriesDraws) {
    model::Sheet& sheet = book->sheet(0);
    // Column A holds each row's index and column B cycles through 0..6, filling all
    // model::kRowCount rows.
    for (int row = 0; row < model::kRowCount; ++row) {
        sheet.writeCell(0, row, model::Cell{model::CellValue::number(row)});
        sheet.writeCell(1, row, model::Cell{model::CellValue::number(row % 7)});
    }
    for (const char* type : {"Bar", "LineMarkers", "XYLines", "Pie"}) {
        const ChartOptions options = withOptions({type, "Series:Columns"});
        const DrawnChart chart = drawOnSvg(
            readChartData(sheet, model::RangeRef{0, 0, model::kLastRow, 1}, options), options);
        // Every row becomes a category, so row 1 is not taken as a header row.
        EXPECT_EQ(chart.data.categories.size(), static_cast<std::size_t>(model::kRowCount));
        EXPECT_FALSE(chart.svg.empty());
    }
}

// The saved cell task selects the block and calls Chart with the options text, which
// compiles again whatever the title holds.
TEST_F(ChartTest, SavedCellTaskCompilesAgain) {
    // The title holds quotes and a comma, which must be doubled or kept inside quotes so that the
    // Chart call still compiles.
    const ChartOptions options = withOptions({"Title:Say \"hi\", \"\"", "Pie", "Legend"});
    // With an empty label, the cell text starts with the title. The task selects the block and
    // then calls Chart, with a CR LF between the two calls.
    const std::u16string sameSheet = chartCellText(*book, 0, block("A1:C3"), 0, u"", options);
    EXPECT_EQ(u8(sameSheet),
              "Say \"hi\", \"\"#Icon:5#Task:Sel(A1:C3)\r\nChart(\"Title:Say \"\"hi\"\", "
              "\"\"\"\"\",\"Pie\",\"Legend\")");
    book->sheet(1).setName(u"My data");
    // A block on another sheet is selected with the sheet name in single quotes before "!"; the
    // label "Total" leads the text.
    const std::u16string otherSheet =
        chartCellText(*book, 1, block("B2"), 0, u"Total", ChartOptions{});
    EXPECT_EQ(u8(otherSheet), "Total#Icon:5#Task:Sel('My data'!B2)\r\nChart()");
    for (const std::u16string& text : {sameSheet, otherSheet}) {
        // Adding 6 skips "#Task:", which leaves only the task code for the compile check.
        const std::u16string code = text.substr(text.find(u"#Task:") + 6);
        EXPECT_EQ(tasks::checkTaskCode(*book, code).error, model::ErrorCode::None) << u8(code);
    }
}

} // namespace
} // namespace vexa::charts
