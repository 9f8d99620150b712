/*
 * Tests how a chart is stored as a task in a single cell. readSaveCell parses a one-cell
 * reference, with an optional sheet name, relative to a given sheet, and records ReferenceExpected
 * when the text is anything else. saveChartToCell writes the cell's visible text or the chart
 * title, an icon, a Sel of the block and the Chart call, and refuses the whole task when it is too
 * long.
 */
#include "charts/chart_task.h"

#include "chart_fixture.h"

namespace vexa::charts {
namespace {

std::u16string cellText(const model::Workbook& book, const SaveCell& cell) {
    model::CellValue value;
    book.sheet(cell.sheet).valueAt(cell.column, cell.row, value);
    return display::valueToText(value);
}

// Sheet 1 is renamed so the quoted, differently cased 'my data' can match it; columns and rows
// come back zero-based, so B3 is column 1, row 2.
TEST_F(ChartTest, SaveCellReadsOneCellWithAnOptionalSheet) {
    book->sheet(1).setName(u"My data");
    struct Case {
        const char* text;
        int sheet, column, row;
    };
    for (const Case& c : {Case{"B3", 1, 1, 2}, Case{"$D$7", 1, 3, 6}, Case{"Sheet1!A2", 0, 0, 1},
                          Case{"'my data'!C1", 1, 2, 0}}) {
        const std::optional<SaveCell> cell = readSaveCell(*book, 1, u16(c.text));
        ASSERT_TRUE(cell.has_value()) << c.text;
        EXPECT_EQ(cell->sheet, c.sheet) << c.text;
        EXPECT_EQ(cell->column, c.column) << c.text;
        EXPECT_EQ(cell->row, c.row) << c.text;
    }
    for (const char* text : {"", "B3:C4", "Nowhere!B3", "total", "B3 x"}) {
        EXPECT_FALSE(readSaveCell(*book, 0, u16(text)).has_value()) << text;
        // Each failure leaves ReferenceExpected set; clearError resets it so the next case starts
        // clean.
        EXPECT_EQ(model::currentError(), model::ErrorCode::ReferenceExpected) << text;
        model::clearError();
    }
}

TEST_F(ChartTest, SavedChartKeepsTheVisibleTextOrTakesTheTitle) {
    type({{"E1", "Total"}});
    const ChartOptions options = withOptions({"Title:Q1", "Pie"});
    // E1, column 4 row 0, already holds Total, which stays as the visible text; A1 of sheet 1
    // takes the title Q1 instead, and there the block gains its sheet name because it lies on
    // another sheet.
    ASSERT_TRUE(saveChartToCell(*book, 0, block("A1:C3"), SaveCell{0, 4, 0}, options));
    EXPECT_EQ(u8(cellText(*book, SaveCell{0, 4, 0})),
              "Total#Icon:5#Task:Sel(A1:C3)\r\nChart(\"Title:Q1\",\"Pie\")");
    ASSERT_TRUE(saveChartToCell(*book, 0, block("A1:C3"), SaveCell{1, 0, 0}, options));
    EXPECT_EQ(u8(cellText(*book, SaveCell{1, 0, 0})),
              "Q1#Icon:5#Task:Sel(Sheet1!A1:C3)\r\nChart(\"Title:Q1\",\"Pie\")");
}

// The task is refused whole rather than cut to what a cell holds.
TEST_F(ChartTest, ChartTaskTooLongForTheCellIsRefused) {
    const std::string visible(200, 'v');
    type({{"E1", visible.c_str()}});
    const ChartOptions options = withOptions({"Title:Sales of the northern region"});
    EXPECT_FALSE(saveChartToCell(*book, 0, block("A1:C3"), SaveCell{0, 4, 0}, options));
    EXPECT_EQ(model::currentError(), model::ErrorCode::TaskTooLong);
    // The refused save leaves the cell's text as it was.
    EXPECT_EQ(u8(cellText(*book, SaveCell{0, 4, 0})), visible);
}

} // namespace
} // namespace vexa::charts
