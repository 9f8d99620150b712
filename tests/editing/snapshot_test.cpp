/*
 * Checks that a snapshot program recorded from the selection restores the cells, merged ranges,
 * row heights, column widths and selection inside that rectangle when run, and leaves everything
 * outside it alone. snapshotOfSelection records the program before the sheet is changed, and run
 * hands its code to the formula evaluator afterwards.
 */
#include "editing_fixture.h"

#include "formula/evaluator.h"

namespace vexa::editing {
namespace {

class Snapshot : public EditingTest {
protected:
    Program snapshotOfSelection() {
        ProgramBuilder builder;
        // Records the state of the current selection into the builder.
        recordSnapshot(builder, *book);
        return builder.finish();
    }
    bool run(const Program& program) {
        return formula::evaluator().runProgram(*book, program.code());
    }
    model::Sheet& sheet() { return book->sheet(0); }
};

TEST_F(Snapshot, RestoresCellsMergedRangesAndRowRecordsOfTheRectangle) {
    // enterCell takes sheet, column, row; (1, 1) is B2.
    formula::enterCell(*book, 0, 1, 1, u"5");       // B2
    formula::enterCell(*book, 0, 2, 2, u"=B2+1");   // C3
    formula::enterCell(*book, 0, 4, 4, u"outside"); // E5
    sheet().addMerged(range("C3", "D4"));
    sheet().addMerged(range("F1", "G1"));
    // Row index 2 is row 3, given height 600 marked custom.
    sheet().setRowHeight(2, 600, true);
    select("B2", "D4");
    const Program restore = snapshotOfSelection();
    ASSERT_FALSE(restore.empty());

    formula::enterCell(*book, 0, 1, 1, u"9");
    formula::enterCell(*book, 0, 3, 3, u"new"); // D4
    sheet().removeMergedWithin(range("C3", "D4"));
    sheet().addMerged(range("B2", "B3"));
    sheet().setRowHeight(2, 300, false);
    select("A1", "A1");

    ASSERT_TRUE(run(restore));
    EXPECT_EQ(shown("B2"), "5");
    EXPECT_EQ(shown("C3"), "=B2+1");
    EXPECT_EQ(computed("C3"), "6");
    // D4 was empty when the snapshot was taken, so the later "new" is removed.
    EXPECT_EQ(shown("D4"), "");
    EXPECT_EQ(shown("E5"), "outside");
    // C3 and D4 fall in the same merged range again. mergedRangeAt takes column then row and gives
    // a negative value where no range covers the cell.
    EXPECT_EQ(sheet().mergedRangeAt(2, 2), sheet().mergedRangeAt(3, 3));
    EXPECT_LT(sheet().mergedRangeAt(1, 2), 0); // B3 is no longer merged
    EXPECT_GE(sheet().mergedRangeAt(5, 0), 0); // F1:G1 lay outside and stays
    EXPECT_EQ(sheet().rowHeight(2), 600);
    EXPECT_TRUE(sheet().isCustomHeight(2));
    // The selection returns to the snapshot's rectangle, replacing A1.
    EXPECT_EQ(sheet().view().selection, range("B2", "D4"));
}

TEST_F(Snapshot, OfWholeColumnsRestoresTheirWidths) {
    sheet().setColumnWidth(1, 1, 4000);
    formula::enterCell(*book, 0, 2, 9, u"x"); // C10
    // B1:C65536 selects whole columns B and C, which brings their widths into the snapshot.
    select("B1", "C65536");
    const Program restore = snapshotOfSelection();
    ASSERT_FALSE(restore.empty());

    sheet().setColumnWidth(1, 2, 1000);
    formula::enterCell(*book, 0, 2, 9, u"y");
    ASSERT_TRUE(run(restore));
    EXPECT_EQ(sheet().columnWidth(1), 4000);
    // Column C had the default width at snapshot time, so its 1000 is undone.
    EXPECT_EQ(sheet().columnWidth(2), sheet().defaultColumnWidth());
    EXPECT_EQ(shown("C10"), "x");
}

} // namespace
} // namespace vexa::editing
