// A block of cells as chart data: headers, series names, category labels and values.

#include "chart_fixture.h"

#include <cmath>

namespace vexa::charts {
namespace {

// The series names joined with spaces, for example "North South".
std::string names(const ChartData& data) {
    return joined(data.seriesNames);
}

// An empty first label leaves text empty, so the next label gets no leading space.
std::string labels(const ChartData& data) {
    std::string text;
    for (const ChartCategory& category : data.categories)
        text += (text.empty() ? "" : " ") + u8(category.label);
    return text;
}

// Each category's values, joined with spaces and ended by ";". For example, "10 30;20 40;" means
// the Jan category holds North's 10 and South's 30. A category without values still adds ";".
std::string values(const ChartData& data) {
    std::string text;
    for (const ChartCategory& category : data.categories) {
        std::string values;
        for (double value : category.values)
            values += (values.empty() ? "" : " ") +
                      u8(display::valueToText(model::CellValue::number(value)));
        text += values + ";";
    }
    return text;
}

TEST_F(ChartTest, HeadersNameSeriesAndCategories) {
    type({{"B1", "Jan"},
          {"C1", "Feb"},
          {"A2", "North:"},
          {"B2", "10"},
          {"C2", "20"},
          {"A3", "South"},
          {"B3", "30"},
          {"C3", "40"},
          {"E1", "1"},
          {"E2", "2"},
          {"F1", "3"},
          {"F2", "4"},
          {"H1", "Name"},
          {"I1", "Q1"},
          {"H2", "x"},
          {"I2", "5"}});
    // Each case gives a block, its option texts, and the expected series names, category labels
    // and per-category values. By default rows are series, so A1:C3 gives the names North and
    // South from column A and the labels Jan and Feb from row 1. Series:Columns swaps them. Blocks
    // without header cells name their series Ser1, Ser2 and number their categories 1, 2.
    const struct {
        const char* range;
        std::vector<const char*> options;
        const char* names;
        const char* labels;
        const char* values;
    } cases[] = {
        {"A1:C3", {}, "North South", "Jan Feb", "10 30;20 40;"},
        {"A1:C3", {"Series:Columns"}, "Jan Feb", "North South", "10 20;30 40;"},
        {"B2:C3", {}, "Ser1 Ser2", "1 2", "10 30;20 40;"},
        {"E1:F2", {}, "Ser1 Ser2", "1 2", "1 2;3 4;"},
        {"E1:F2", {"Series:Columns"}, "Ser1 Ser2", "1 2", "1 3;2 4;"},
        {"B2:B3", {}, "Ser1 Ser2", "1", "10 30;"},
        // A text in the top-left corner: the top-right and bottom-left cells decide.
        {"H1:I2", {}, "x", "Q1", "5;"},
        {"A2:C3", {}, "North South", "1 2", "10 30;20 40;"},
    };
    // SCOPED_TRACE adds the range to any failure message, since all cases share one test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        const ChartOptions options = withOptions(c.options);
        const ChartData data = read(c.range, options);
        EXPECT_EQ(names(data), c.names);
        EXPECT_EQ(labels(data), c.labels);
        EXPECT_EQ(values(data), c.values);
    }
}

// Formula cells give their results, to labels and values alike; a cell task in the corner
// marks both headers; texts and errors count as 0.
TEST_F(ChartTest, FormulaResultsAndOtherCells) {
    // A1 holds a cell task. The expectations show that both B1's formula ("Jan") and A2's formula
    // ("North") act as headers. Empty A3 leaves the second series named Ser2. The text in C2, the
    // division error in B3 and TRUE in C3 all read as 0.
    type({{"A1", "Go#Icon:5#Task:Chart()"},
          {"B1", "=\"Ja\"&\"n\""},
          {"C1", "Feb"},
          {"A2", "=\"No\"&\"rth\""},
          {"B2", "=5*2"},
          {"C2", "text"},
          {"A3", ""},
          {"B3", "=1/0"},
          {"C3", "TRUE"}});
    const ChartData data = read("A1:C3");
    EXPECT_EQ(names(data), "North Ser2");
    EXPECT_EQ(labels(data), "Jan Feb");
    EXPECT_EQ(values(data), "10 0;0 0;");
}

TEST_F(ChartTest, NonFiniteValuesCountAsZero) {
    // Cells are written directly rather than typed, because typed input could not produce infinity
    // or NaN. The first argument is the column, so the three cells are A1:C1.
    model::Sheet& sheet = book->sheet(0);
    sheet.writeCell(0, 0, model::Cell{model::CellValue::number(HUGE_VAL)});
    sheet.writeCell(1, 0, model::Cell{model::CellValue::number(std::nan(""))});
    sheet.writeCell(2, 0, model::Cell{model::CellValue::number(2)});
    // One row gives one series of three categories, so each category holds one value.
    EXPECT_EQ(values(read("A1:C1")), "0;0;2;");
}

// The first row (or column) of an XY block holds the X values and is not drawn itself.
TEST_F(ChartTest, XYTakesTheFirstSeriesAsXValues) {
    type({{"A1", "1"},
          {"B1", "2"},
          {"C1", "3"},
          {"A2", "2"},
          {"B2", "4"},
          {"C2", "6"},
          {"A3", "-1"},
          {"B3", "-2"},
          {"C3", "-3"}});
    // With XY, row 1 (1, 2, 3) supplies the X values. Rows 2 and 3 become Ser1 and Ser2, so
    // category 1 has x 2 and the values 4 and -2.
    const ChartData data = read("A1:C3", withOptions({"XY"}));
    EXPECT_TRUE(data.xy);
    EXPECT_EQ(names(data), "Ser1 Ser2");
    ASSERT_EQ(data.categories.size(), 3u);
    EXPECT_EQ(data.categories[1].x, 2);
    EXPECT_EQ(values(data), "2 -1;4 -2;6 -3;");
    EXPECT_FALSE(data.xDateFormat.has_value());

    // With Series:Columns, column A (1, 2, -1) supplies the X values, so category 2 has x -1.
    const ChartData columns = read("A1:C3", withOptions({"XY", "Series:Columns"}));
    EXPECT_EQ(names(columns), "Ser1 Ser2");
    EXPECT_EQ(columns.categories[2].x, -1);

    // A single X row leaves no Y series, yet the data still counts as not empty.
    const ChartData alone = read("A1:C1", withOptions({"XY"}));
    EXPECT_FALSE(alone.empty);
    EXPECT_TRUE(alone.seriesNames.empty());
}

TEST_F(ChartTest, DatesOnTheXAxisTakeTheLastXCellsFormat) {
    type({{"A1", "1/5/2024"},
          {"B1", "1/6/2024"},
          {"A2", "1"},
          {"B2", "2"},
          {"D1", "1/5/2024"},
          {"E1", "7"},
          {"D2", "1"},
          {"E2", "2"}});
    // B1, the last X cell, holds a date, so its format is kept. Applied to the first X value, that
    // format shows 1/5/24.
    const ChartData dates = read("A1:B2", withOptions({"XY"}));
    ASSERT_TRUE(dates.xDateFormat.has_value());
    EXPECT_EQ(u8(display::formatValue(model::CellValue::dateTime(dates.categories[0].x),
                                      *dates.xDateFormat)
                     .text),
              "1/5/24");
    // Here the last X cell, E1, is the number 7, so no date format is kept even though D1 holds a
    // date.
    EXPECT_FALSE(read("D1:E2", withOptions({"XY"})).xDateFormat.has_value());
}

// A whole-column selection is trimmed to the rows the sheet uses.
TEST_F(ChartTest, WholeColumnsAreTrimmedToTheUsedArea) {
    type({{"A1", "Name"}, {"B1", "Value"}, {"A2", "a"}, {"B2", "1"}, {"A3", "b"}, {"B3", "2"}});
    // model::kLastRow makes this a whole-column A:B range. With Series:Columns, B1 names the one
    // series and column A gives the labels.
    const ChartData data = readChartData(book->sheet(0), model::RangeRef{0, 0, model::kLastRow, 1},
                                         withOptions({"Series:Columns"}));
    EXPECT_EQ(data.block, block("A1:B3"));
    EXPECT_EQ(names(data), "Value");
    EXPECT_EQ(labels(data), "a b");
    // Sheet 1 holds nothing, so a whole-column block of it reads as empty.
    EXPECT_TRUE(readChartData(book->sheet(1), model::RangeRef{0, 0, model::kLastRow, 1}, {}).empty);
}

} // namespace
} // namespace vexa::charts
