/*
 * Checks the conversions between stored column widths and row heights and the numbers a user sees
 * and types, then the undoable steps that apply a typed width or height to the selected columns or
 * rows. Widths are read and written in characters and heights in points, stored as twips; a value
 * below one hides the column or row, and large values clamp.
 */
#include "editing/line_sizes.h"
#include "editing_fixture.h"

namespace vexa::editing {
namespace {

struct WidthCase {
    int width;
    const char* text;
};

TEST(LineSizes, ColumnWidthShowsCharactersWithTwoDecimals) {
    const WidthCase cases[] = {
        {2300, "8.27"}, // the default width
        {438, "1.00"},  // the first width that leaves room for the margins
        {437, "1.00"},  // the widest narrow one
        {219, "0.50"},  {0, "0.00"}, {65462, "255.00"},
    };
    for (const WidthCase& c : cases)
        EXPECT_EQ(u8(columnWidthText(c.width)), c.text) << c.width;
}

struct CharactersCase {
    double characters;
    int width; // 0: the column is hidden
};

TEST(LineSizes, CharactersBecomeTruncatedWidthsClampedAndHiddenBelowOne) {
    // From one character up the cases fit 438 plus 256 per character, truncated: 8.43 gives 438 +
    // 1902.08 = 2340, and 255 gives 65462, which is also where 300 clamps.
    const CharactersCase cases[] = {
        {8.43, 2340}, {1, 438}, {0.5, 218},   {0.999, 437}, {0.002, 0},
        {0, 0},       {-3, 0},  {255, 65462}, {300, 65462}, {2, 694},
    };
    for (const CharactersCase& c : cases)
        EXPECT_EQ(columnWidthFromCharacters(c.characters), c.width) << c.characters;
}

struct PointsCase {
    double points;
    int twips; // 0: the row is hidden
};

TEST(LineSizes, PointsBecomeTruncatedTwipsClampedAndHiddenBelowOne) {
    // Points times 20, truncated: 12.75 gives 255 and 10.04 gives 200.8, so 200; 409 points, 8180
    // twips, is the cap.
    const PointsCase cases[] = {
        {12.75, 255}, {1, 20},       {0.99, 0},    {0, 0},
        {409, 8180},  {409.5, 8180}, {1000, 8180}, {10.04, 200},
    };
    for (const PointsCase& c : cases)
        EXPECT_EQ(rowHeightFromPoints(c.points), c.twips) << c.points;
}

TEST(LineSizes, RowHeightShowsPoints) {
    EXPECT_EQ(u8(rowHeightText(255)), "12.75");
    // A whole number of points is shown without decimals.
    EXPECT_EQ(u8(rowHeightText(240)), "12");
    EXPECT_EQ(u8(rowHeightText(8180)), "409");
}

class LineSizeSteps : public EditingTest {
protected:
    model::Sheet& sheet() { return *book->activeSheet(); }
    // Only sets the view's selection; the active cell is left as it was.
    void select(const model::RangeRef& range) { sheet().view().selection = range; }
};

TEST_F(LineSizeSteps, ColumnWidthIsOneUndoableStepOverTheSelectedColumns) {
    select(model::RangeRef{0, 1, model::kLastRow, 2});
    // Ten characters give 438 + 9 × 256 = 2742 on columns B and C, while column D keeps the
    // default.
    ASSERT_TRUE(setSelectionColumnWidth(*book, 10));
    EXPECT_EQ(sheet().columnWidth(1), 2742);
    EXPECT_EQ(sheet().columnWidth(2), 2742);
    EXPECT_EQ(sheet().columnWidth(3), model::kInitialDefaultColumnWidth);
    EXPECT_EQ(u8(history().undoLabel()), "Undo Column Width");
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(sheet().columnWidth(1), model::kInitialDefaultColumnWidth);
}

TEST_F(LineSizeSteps, ColumnWidthBelowOneHidesAndKeepsTheWidth) {
    select(model::RangeRef{0, 1, model::kLastRow, 1});
    // Below one character the column is hidden and its stored width stays, so undoing the hide
    // brings back the default width.
    ASSERT_TRUE(setSelectionColumnWidth(*book, 0.001));
    EXPECT_TRUE(sheet().isColumnHidden(1));
    EXPECT_EQ(sheet().columnWidth(1), model::kInitialDefaultColumnWidth);
    ASSERT_TRUE(history().undo(*book));
    EXPECT_FALSE(sheet().isColumnHidden(1));
}

TEST_F(LineSizeSteps, RowHeightClampsAndHidesBelowOnePoint) {
    select(model::RangeRef{4, 0, 5, model::kLastColumn});
    ASSERT_TRUE(setSelectionRowHeight(*book, 500));
    EXPECT_EQ(sheet().rowHeight(4), 8180);
    EXPECT_EQ(sheet().rowHeight(5), 8180);
    EXPECT_TRUE(sheet().isCustomHeight(5));
    ASSERT_TRUE(setSelectionRowHeight(*book, 0.5));
    EXPECT_TRUE(sheet().isRowHidden(4));
    EXPECT_EQ(u8(history().undoLabel()), "Undo Row Height");
    // Undo takes back only the hiding step; the clamped height from the earlier step remains.
    ASSERT_TRUE(history().undo(*book));
    EXPECT_FALSE(sheet().isRowHidden(4));
    EXPECT_EQ(sheet().rowHeight(4), 8180);
}

} // namespace
} // namespace vexa::editing
