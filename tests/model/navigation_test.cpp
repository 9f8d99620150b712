/*
 * Checks the sheet's searches and layout records: next and previous non-blank or used columns and
 * rows, the tracked last row and column, edge jumps across runs of filled cells, the data region
 * around a cell, row heights, column widths, and merged ranges as rows and columns shift. A search
 * that finds nothing answers the first position past the grid on its side: -1, 256 for columns, or
 * 65536 for rows.
 */
#include "model_fixture.h"

namespace vexa::model {
namespace {

class Navigation : public ModelTest {
protected:
    // Writes the number 1, a non-blank cell, at the given column and row.
    void put(int column, int row) { sheet->writeCell(column, row, numberCell(1)); }
};

// The column searches take the row first. After column 3 on row 2 nothing is found, giving 256,
// while before 256 column 3 is found. nextRow from -1 finds row 2.
TEST_F(Navigation, SearchesAnswerTheGridEdgesWhenNothingIsFound) {
    put(3, 2);
    EXPECT_EQ(sheet->nextNonBlank(2, 3), 256);
    EXPECT_EQ(sheet->nextNonBlank(9, 0), 256) << "absent row";
    EXPECT_EQ(sheet->previousNonBlank(2, 0), -1);
    EXPECT_EQ(sheet->previousNonBlank(2, 256), 3);
    EXPECT_EQ(sheet->nextRow(2), 65536);
    EXPECT_EQ(sheet->previousRow(2), -1);
    EXPECT_EQ(sheet->nextRow(-1), 2);
    EXPECT_EQ(sheet->lastNonBlankColumn(2), 3);
    EXPECT_EQ(sheet->lastNonBlankColumn(5), -1);
    EXPECT_EQ(sheet->firstColumn(5), -1);
}

// The styled empty slot at column 7 counts for the used searches but not for the non-blank ones.
TEST_F(Navigation, UsedSearchesCountStyledEmptySlots) {
    sheet->writeCell(7, 0, styledEmpty(2));
    put(2, 0);
    EXPECT_EQ(sheet->nextUsed(0, 2), 7);
    EXPECT_EQ(sheet->nextNonBlank(0, 2), 256);
    EXPECT_EQ(sheet->lastUsedColumn(0), 7);
    EXPECT_EQ(sheet->lastNonBlankColumn(0), 2);
}

// lastRow counts only non-blank cells, optionally within one column. lastRowIndex reports the
// highest existing row, here row 40, created by a styled empty cell.
TEST_F(Navigation, LastRowIgnoresRowsWithOnlyStyledEmptySlots) {
    sheet->writeCell(0, 40, styledEmpty(3));
    EXPECT_EQ(sheet->lastRow(kAnyColumn), -1);
    put(5, 10);
    put(1, 12);
    EXPECT_EQ(sheet->lastRow(kAnyColumn), 12);
    EXPECT_EQ(sheet->lastRow(5), 10);
    EXPECT_EQ(sheet->lastRow(6), -1);
    EXPECT_EQ(sheet->lastRowIndex(), 40);
    EXPECT_EQ(sheet->lastNonBlankColumnInSheet(), 5);
}

// The sheet keeps its last row and column as cells are written and cleared.
TEST_F(Navigation, TheLastRowAndColumnFollowWritesAndClears) {
    // Each step fills or clears one cell and then checks the expected last row and column. Filling
    // (2,20) a second time changes nothing, and clearing it drops the last row back to 9, the
    // highest row still filled.
    const struct {
        int column, row;
        bool fill;
        int lastRow, lastColumn;
    } steps[] = {
        {4, 9, true, 9, 4},    {2, 20, true, 20, 4},           {2, 20, true, 20, 4},
        {7, 3, true, 20, 7},   {2, 20, false, 9, 7},           {7, 3, false, 9, 4},
        {4, 9, false, -1, -1}, {255, 65535, true, 65535, 255},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message()
                     << s.column << "," << s.row << (s.fill ? " fill" : " clear"));
        sheet->writeCell(s.column, s.row, s.fill ? numberCell(1) : Cell{});
        EXPECT_EQ(sheet->lastRow(kAnyColumn), s.lastRow);
        EXPECT_EQ(sheet->lastNonBlankColumnInSheet(), s.lastColumn);
    }
}

// Column 0 holds runs at rows 0-2 and 10-11. From inside a run, an edge stops at the run's end;
// from a run's end or from a gap, it jumps to the next run. For example, from row 5 down gives 10
// and up gives 2, and with nothing further down the edge is row 65535.
TEST_F(Navigation, EdgesFollowRunsAndJumpGaps) {
    for (int row : {0, 1, 2, 10, 11})
        put(0, row);
    struct Case {
        int from, down, up;
    };
    for (const Case& c : {Case{0, 2, 0}, Case{2, 10, 0}, Case{1, 2, 0}, Case{5, 10, 2},
                          Case{10, 11, 2}, Case{11, 65535, 10}, Case{65535, 65535, 11}}) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(sheet->edgeDown(0, c.from), c.down);
        EXPECT_EQ(sheet->edgeUp(0, c.from), c.up);
    }
    // In an empty column, the edges are the grid's first and last rows.
    EXPECT_EQ(sheet->edgeDown(1, 0), 65535) << "empty column";
    EXPECT_EQ(sheet->edgeUp(1, 0), 0);
}

// Row edges work the same way across the run at columns 3-5 and the lone cell at column 20,
// stopping at columns 0 and 255.
TEST_F(Navigation, RowEdgesStopAtTheFirstAndLastColumn) {
    for (int column : {3, 4, 5, 20})
        put(column, 0);
    EXPECT_EQ(sheet->edgeRight(3, 0), 5);
    EXPECT_EQ(sheet->edgeRight(5, 0), 20);
    EXPECT_EQ(sheet->edgeRight(20, 0), 255);
    EXPECT_EQ(sheet->edgeRight(255, 0), 255);
    EXPECT_EQ(sheet->edgeLeft(5, 0), 3);
    EXPECT_EQ(sheet->edgeLeft(20, 0), 5);
    EXPECT_EQ(sheet->edgeLeft(3, 0), 0);
    EXPECT_EQ(sheet->edgeLeft(0, 0), 0);
}

// The region spans the connected rows with data around the cell, rows 3 to 5, and the columns from
// the lowest to the highest filled in those rows, 1 to 4. RangeRef lists the first row, first
// column, last row and last column.
TEST_F(Navigation, DataRegionCoversTheRunOfRowsWithData) {
    put(2, 3);
    put(4, 4);
    put(1, 5);
    put(9, 7); // separated by the empty row 6
    const auto region = sheet->dataRegion(3, 4);
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(*region, (RangeRef{3, 1, 5, 4}));
    EXPECT_EQ(sheet->dataRegion(8, 7), (RangeRef{7, 8, 7, 9})) << "the given column widens it";
    // Row 6 is empty and row 70000 is off the grid, so neither has a region.
    EXPECT_FALSE(sheet->dataRegion(0, 6).has_value());
    EXPECT_FALSE(sheet->dataRegion(0, 70000).has_value());
}

// Setting the default height 255 stores nothing, while a custom height creates the row and flags
// it. Bit 15 of the stored height is ignored when reading, and hiding sets only the visible height
// to 0.
TEST_F(Navigation, RowHeightsAndHiddenRows) {
    sheet->setRowHeight(3, 255, true);
    EXPECT_FALSE(sheet->rowExists(3)) << "the default height creates no row";
    sheet->setRowHeight(3, 400, true);
    EXPECT_EQ(sheet->rowHeight(3), 400);
    EXPECT_TRUE(sheet->isCustomHeight(3));
    sheet->ensureRow(3)->height |= 0x8000;
    EXPECT_EQ(sheet->rowHeight(3), 400) << "bit 15 is ignored";
    sheet->setRowHidden(3, true);
    EXPECT_EQ(sheet->visibleRowHeight(3), 0);
    EXPECT_EQ(sheet->rowHeight(9), 255);
    EXPECT_EQ(rowHeightPixels(255), 17);
}

// A width of 0 hides the column but keeps its last width, and any nonzero width shows the column
// again.
TEST_F(Navigation, ColumnWidthZeroHidesAndKeepsTheWidth) {
    sheet->setColumnWidth(2, 2, 3000);
    sheet->setColumnWidth(2, 2, 0);
    EXPECT_TRUE(sheet->isColumnHidden(2));
    EXPECT_EQ(sheet->visibleColumnWidth(2), 0);
    EXPECT_EQ(sheet->columnWidth(2), 3000);
    sheet->setColumnWidth(2, 2, 3500);
    EXPECT_FALSE(sheet->isColumnHidden(2));
    EXPECT_EQ(sheet->columnWidth(2), 3500);
}

// Setting 2300 on columns 1-3 resets the records of the plain columns to -1 and reads back as
// 2300. Column 3 has a style, so it keeps 2300 as its own width.
TEST_F(Navigation, DefaultWidthOnAPlainColumnResetsItsRecord) {
    sheet->setColumnWidth(1, 3, 4000);
    sheet->setColumnStyle(3, 3, 2);
    sheet->setColumnWidth(1, 3, 2300);
    EXPECT_EQ(+sheet->columnRecord(1).width, -1);
    EXPECT_EQ(+sheet->columnRecord(2).width, -1);
    EXPECT_EQ(+sheet->columnRecord(3).width, 2300) << "a styled column keeps its own width";
    EXPECT_EQ(sheet->columnWidth(1), 2300);
    EXPECT_EQ(+sheet->columnRecord(200).width, -1) << "absent record";
    // A range running past column 255 is cut at 255, after which the records cover all 256
    // columns.
    sheet->setColumnWidth(250, 400, 1000);
    EXPECT_EQ(sheet->columnWidth(255), 1000);
    EXPECT_EQ(sheet->columnRecordCount(), 256);
}

// A default width below 438 is raised to 438. With 7.0 as the second argument, a width of 2300
// converts to 64 pixels and 0 converts to 0.
TEST_F(Navigation, DefaultColumnWidthHasAFloor) {
    sheet->setDefaultColumnWidth(100);
    EXPECT_EQ(sheet->defaultColumnWidth(), 438);
    sheet->setDefaultColumnWidth(439);
    EXPECT_EQ(sheet->defaultColumnWidth(), 439);
    EXPECT_EQ(columnWidthPixels(2300, 7.0), 64);
    EXPECT_EQ(columnWidthPixels(0, 7.0), 0);
}

// There are two merged ranges: rows 2-4 by columns 0-1, and row 10 by columns 0-3. A range
// overlapping either is refused. expandToMerged widens a range until it covers every merged range
// it touches.
TEST_F(Navigation, MergedRangesShiftShrinkAndDisappear) {
    ASSERT_TRUE(sheet->addMerged(RangeRef{2, 0, 4, 1}));
    ASSERT_TRUE(sheet->addMerged(RangeRef{10, 0, 10, 3}));
    EXPECT_FALSE(sheet->addMerged(RangeRef{4, 1, 5, 5})) << "ranges never overlap";
    EXPECT_EQ(sheet->mergedRangeAt(1, 3), 0);
    EXPECT_EQ(sheet->mergedRangeAt(5, 3), -1);
    EXPECT_EQ(sheet->expandToMerged(RangeRef{4, 1, 10, 1}), (RangeRef{2, 0, 10, 3}));

    sheet->shiftMergedRows(3, 2); // insert two rows inside the first range
    EXPECT_EQ(sheet->mergedRanges()[0], (RangeRef{2, 0, 6, 1}));
    EXPECT_EQ(sheet->mergedRanges()[1], (RangeRef{12, 0, 12, 3}));
    sheet->shiftMergedRows(12, -1); // delete the second range's only row
    EXPECT_EQ(sheet->mergedRanges().size(), 1);
    // Removing column 0 shrinks the first range from columns 0-1 to column 0 alone.
    sheet->shiftMergedColumns(0, -1);
    EXPECT_EQ(sheet->mergedRanges()[0], (RangeRef{2, 0, 6, 0}));
    // removeMergedWithin drops every range lying inside the given area.
    sheet->removeMergedWithin(RangeRef{0, 0, 100, 5});
    EXPECT_TRUE(sheet->mergedRanges().empty());
}

} // namespace
} // namespace vexa::model
