/*
 * Checks the pixel layout of a sheet's grid and the rules of in-place cell editing against the
 * workbook that EditingTest provides. GridLayoutTest rebuilds a GridLayout from the active sheet
 * with given title band sizes. It then compares the layout's row and column positions, hit tests
 * and viewport row counts with rowPixels and columnPixels at a 7.0 digit width. Further cases
 * cover font size, the text rectangle, alignment and text overflow. CellEditRules adds helpers
 * that unlock cells, move the active cell and name the Tab target, and checks which cells may
 * start an edit, the start text, commit outcomes, AutoSum and pointing.
 */
#include "editing/grid_layout.h"
#include "editing_fixture.h"

#include "editing/format_commands.h"
#include "editing/navigation.h"
#include "editing/validation.h"

#include <string>
#include <vector>

namespace vexa::editing {
namespace {

class GridLayoutTest : public EditingTest {
protected:
    model::Sheet& sheet() { return *book->activeSheet(); }
    // Builds a fresh layout from the sheet's current view, so scroll, freeze and size changes must
    // be made before calling it; the defaults put the scrolling area 30 pixels right and 20 pixels
    // down, as the positions below show.
    GridLayout layout(int titleWidth = 30, int titleHeight = 20) {
        GridLayout grid;
        grid.rebuild(sheet(), GridMetrics{titleWidth, titleHeight});
        return grid;
    }
    int column(const char* cell) { return at(cell).column; }
    int row(const char* cell) { return at(cell).row; }
};

TEST_F(GridLayoutTest, SizesFollowTheZoomInWholePixels) {
    // 300 twips gives 20 pixels at zoom 100, and the expected sizes truncate: 14 at 70 % and 30 at
    // 150 %.
    sheet().setRowHeight(2, 300, true); // 20 pixels at 100 %
    sheet().setColumnHidden(1, 1, true);
    // Column 0 keeps the default width and is expected at 64 pixels scaled the same way, so 44 at
    // 70 % and 96 at 150 %, while the hidden column 1 takes none at any zoom.
    for (const int zoom : {100, 70, 150}) {
        sheet().setZoom(zoom);
        EXPECT_EQ(rowPixels(sheet(), 2), 20 * zoom / 100) << zoom;
        EXPECT_EQ(columnPixels(sheet(), 0, 7.0), 64 * zoom / 100) << zoom; // 2300 / 256 digits
        EXPECT_EQ(columnPixels(sheet(), 1, 7.0), 0) << zoom;
    }
}

TEST_F(GridLayoutTest, PositionsAndHitsRoundTripThroughTheScrollingArea) {
    sheet().view().topRow = 100;
    sheet().view().leftColumn = 2;
    // The scrolling area starts at row 100 and column 2, drawn right after the 30 by 20 title
    // bands.
    const GridLayout grid = layout();
    const int height = rowPixels(sheet(), 0);
    EXPECT_EQ(grid.rowY(100), 20);
    EXPECT_EQ(grid.rowY(103), 20 + 3 * height);
    // Rows and columns scrolled out above or to the left have no position at all.
    EXPECT_EQ(grid.rowY(99), std::nullopt);
    EXPECT_EQ(grid.columnX(2), 30);
    EXPECT_EQ(grid.columnX(1), std::nullopt);
    // A point inside a title band hits no row or column and gives -1.
    EXPECT_EQ(grid.rowAt(19), -1);
    EXPECT_EQ(grid.columnAt(29), -1);
    EXPECT_EQ(grid.rowAt(20 + 3 * height), 103);
    // The last pixel of row 103 still belongs to it; one more pixel would hit row 104.
    EXPECT_EQ(grid.rowAt(20 + 4 * height - 1), 103);
    EXPECT_EQ(grid.columnAt(30 + columnPixels(sheet(), 2, 7.0)), 3);
    // A point far past the sheet's end clamps to the last row and column.
    EXPECT_EQ(grid.rowAt(100'000'000), model::kLastRow);
    EXPECT_EQ(grid.columnAt(100'000'000), model::kLastColumn);
}

TEST_F(GridLayoutTest, AHiddenRowIsNeverHitAndPatchingMovesTheRowsBelow) {
    // With no title bands, pixel 0 is the top of row 0 and positions are plain sums of row
    // heights.
    GridLayout grid = layout(0, 0);
    const int height = rowPixels(sheet(), 0);
    sheet().setRowHidden(1, true);
    // patchRows recomputes positions from row 1 on, so the hidden row takes no pixels and every
    // later row moves up by one height.
    grid.patchRows(sheet(), 1);
    // Pixel height, formerly the top of row 1, now lands in row 2.
    EXPECT_EQ(grid.rowAt(height), 2);
    // With row 1 hidden, row 60 000 starts 59 999 heights down, and its top pixel hits it.
    EXPECT_EQ(grid.rowY(60'000), 59'999 * height);
    EXPECT_EQ(grid.rowAt(59'999 * height), 60'000);
}

TEST_F(GridLayoutTest, FrozenBandsStayWhileTheScrollingAreaMoves) {
    sheet().view().activeColumn = static_cast<std::int16_t>(column("D5"));
    sheet().view().activeRow = static_cast<std::uint16_t>(row("D5"));
    // With D5 active, freezing keeps columns A to C and rows 1 to 4 as fixed bands.
    freezeTitles(sheet(), true);
    const int height = rowPixels(sheet(), 0);
    const int width = columnPixels(sheet(), 0, 7.0);
    for (const int scroll : {0, 500}) {
        // The scrolling area starts right after the bands: row 4 and column 3 for scroll 0, row
        // 504 and column 53 for scroll 500.
        sheet().view().topRow = static_cast<std::uint16_t>(4 + scroll);
        sheet().view().leftColumn = static_cast<std::int16_t>(3 + scroll / 10);
        const GridLayout grid = layout();
        // Frozen cells keep one position at every scroll: column C at 30 plus two widths, row 4 at
        // 20 plus three heights.
        EXPECT_EQ(grid.columnX(column("C1")), 30 + 2 * width) << scroll;
        EXPECT_EQ(grid.rowY(row("A4")), 20 + 3 * height) << scroll;
        EXPECT_EQ(grid.rowAt(20 + height), 1) << scroll;
        EXPECT_EQ(grid.columnAt(30 + width), 1) << scroll;
        // The first pixel past the frozen rows or columns hits the top row or left column of the
        // scrolling area, whatever the scroll.
        EXPECT_EQ(grid.rowAt(20 + 4 * height), 4 + scroll) << scroll;
        EXPECT_EQ(grid.columnAt(30 + 3 * width), 3 + scroll / 10) << scroll;
        EXPECT_EQ(grid.rowY(0), 20) << scroll;
    }
}

TEST_F(GridLayoutTest, ThePageDownViewportCountsAPartlyShownRow) {
    const int height = rowPixels(sheet(), 0);
    const GridLayout grid = layout(30, 20);
    // Twelve whole rows below the 20-pixel title band count as 12.
    EXPECT_EQ(grid.viewport(400, 20 + 12 * height).rows, 12);
    // Eleven whole rows and one pixel of the twelfth also give 12, since a partly shown row
    // counts.
    EXPECT_EQ(grid.viewport(400, 20 + 11 * height + 1).rows, 12);
    // A height that does not even clear the title band still gives 1 row.
    EXPECT_EQ(grid.viewport(400, 5).rows, 1);
    ASSERT_TRUE(
        pressKey(sheet(), NavigationKey::PageDown, {}, grid.viewport(400, 20 + 12 * height)));
    // PageDown from row 0 with that 12-row viewport lands on row 11.
    EXPECT_EQ(sheet().view().activeRow, 11);
}

TEST_F(GridLayoutTest, FontSizeAndTextRectangle) {
    // Traced with the rounding in the comment below: (200 × 100 + 1000) / 2000 = 10, (14000 +
    // 1000) / 2000 = 7 at 70 and (30000 + 1000) / 2000 = 15 at 150.
    EXPECT_EQ(fontPoints(200, 100), 10);
    EXPECT_EQ(fontPoints(200, 70), 7);
    EXPECT_EQ(fontPoints(200, 150), 15);
    EXPECT_EQ(fontPoints(210, 100), 11); // (21000 + 1000) / 2000
    const PixelRect cell{10, 20, 74, 37};
    // At zoom 100 the text area is the cell inset by 3 pixels left and right and 1 pixel off the
    // bottom; at 90 the bottom stays at 37.
    EXPECT_EQ(textRectangle(cell, 100), (PixelRect{13, 20, 71, 36}));
    EXPECT_EQ(textRectangle(cell, 90), (PixelRect{13, 20, 71, 37}));
}

TEST_F(GridLayoutTest, GeneralAlignmentFollowsTheKindAndTheTextFormatStaysLeft) {
    struct Case {
        const char* typed;
        TextPlacement placement;
    };
    // Numbers and dates go right, booleans and errors centre, and texts left, including a text a
    // formula returns.
    const std::vector<Case> cases = {
        {"12", TextPlacement::Right},    {"1/2/2020", TextPlacement::Right},
        {"true", TextPlacement::Centre}, {"=1/0", TextPlacement::Centre},
        {"abc", TextPlacement::Left},    {"=\"x\"", TextPlacement::Left},
    };
    for (const Case& c : cases) {
        // Each case retypes A1, so the kind and display style read back come from that case alone.
        type("A1", c.typed);
        model::CellValue value;
        sheet().valueAt(0, 0, value);
        EXPECT_EQ(textPlacement(*book, sheet().displayStyle(0, 0), value.kind), c.placement)
            << c.typed;
    }
    model::StyleRecord text = book->style(0);
    // A style with the text number format keeps even a number on the left.
    text.numberFormat = static_cast<std::uint16_t>(display::kTextFormat);
    const int textStyle = book->findOrAddStyle(text);
    EXPECT_EQ(textPlacement(*book, textStyle, model::ValueKind::Number), TextPlacement::Left);
    model::StyleRecord fill = book->style(0);
    // Horizontal alignment 4 is expected to give Fill regardless of the value's kind.
    model::setHorizontalAlignment(fill, 4);
    EXPECT_EQ(textPlacement(*book, book->findOrAddStyle(fill), model::ValueKind::Number),
              TextPlacement::Fill);
}

TEST_F(GridLayoutTest, AWideTextFlowsIntoEmptyNeighboursOnly) {
    const GridLayout grid = layout();
    const int width = columnPixels(sheet(), 0, 7.0);
    const int wide = 2 * width; // overhangs its cell by a column and six pixels
    type("C1", "long text");
    type("C2", "long text");
    type("E2", "x");
    type("C3", "12345678901234567890");
    type("A4", "long text");
    struct Case {
        const char* cell;
        TextPlacement placement;
        int textWidth;
        ColumnSpan span;
    };
    // Spans are first and last column: a short left text stays in C, a wide one reaches E over the
    // empty D and E, a right one spreads left to A and a centred one covers B to D.
    const std::vector<Case> cases = {
        {"C1", TextPlacement::Left, 10, {2, 2}},    {"C1", TextPlacement::Left, wide, {2, 4}},
        {"C2", TextPlacement::Left, wide, {2, 3}}, // stops at E2
        {"C1", TextPlacement::Right, wide, {0, 2}}, {"C1", TextPlacement::Centre, wide, {1, 3}},
        {"A4", TextPlacement::Right, wide, {0, 0}}, // the sheet's edge
        {"C3", TextPlacement::Right, wide, {2, 2}}, // a number never flows
        {"C1", TextPlacement::Fill, wide, {2, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textFlow(sheet(), grid, column(c.cell), row(c.cell), c.placement, c.textWidth),
                  c.span)
            << c.cell << " " << static_cast<int>(c.placement);
    }
}

TEST_F(GridLayoutTest, CentreAcrossSelectionSpansTheEmptyCellsAlignedAlike) {
    model::StyleRecord across = book->style(0);
    // Alignment 6 on B1 to F1 marks those cells for centring across the selection.
    model::setHorizontalAlignment(across, 6);
    const int style = book->findOrAddStyle(across);
    for (int c = 1; c <= 5; ++c)
        sheet().setCellStyle(c, 0, style);
    type("B1", "title");
    type("F1", "x");
    // The span starts at B1 and runs over the empty C1 to E1; F1 holds a value, so it ends at
    // column E.
    EXPECT_EQ(centreAcrossSpan(sheet(), 1, 0), (ColumnSpan{1, 4}));
}

// ---- the in-place edit -------------------------------------------------------------------------

class CellEditRules : public GridLayoutTest {
protected:
    // Selects the range and clears its locked flag through formatCells; the Protection group bit
    // is set so that this part of the style is the part applied.
    void unlock(const char* first, const char* last) {
        select(first, last);
        CellFormat format = cellFormatOf(*book, 0);
        model::setLocked(format.style, false);
        format.groups.set(static_cast<std::size_t>(FormatGroup::Protection));
        ASSERT_TRUE(formatCells(*book, format));
    }
    // Moves the active cell and a one-cell selection together, since the Tab search starts from
    // the view.
    void activate(const char* cell) {
        sheet().view().activeColumn = static_cast<std::int16_t>(column(cell));
        sheet().view().activeRow = static_cast<std::uint16_t>(row(cell));
        sheet().view().selection = range(cell, cell);
    }
    // Names the cell formTabTarget picks after activating the given cell, or "-" when it picks
    // none.
    std::string tabFrom(const char* cell, bool backwards) {
        activate(cell);
        const auto target = formTabTarget(sheet(), backwards);
        return target ? u8(pointedReference(
                            model::RangeRef{static_cast<std::uint16_t>(target->row),
                                            static_cast<std::int16_t>(target->column),
                                            static_cast<std::uint16_t>(target->row),
                                            static_cast<std::int16_t>(target->column)}))
                      : "-";
    }
};

TEST_F(CellEditRules, TabWalksTheUnlockedCellsAndWrapsForwardOnly) {
    unlock("B2", "B5");
    type("A3", "locked");
    // Only B2 to B5 are unlocked, so A3 and all other cells are passed over; forward from B5 wraps
    // back to B2, but backwards from B2 finds nothing.
    EXPECT_EQ(tabFrom("A1", false), "B2");
    EXPECT_EQ(tabFrom("B2", false), "B3");
    EXPECT_EQ(tabFrom("B4", false), "B5");
    EXPECT_EQ(tabFrom("B5", false), "B2");
    EXPECT_EQ(tabFrom("B3", true), "B2");
    EXPECT_EQ(tabFrom("B2", true), "-");
}

TEST_F(CellEditRules, TabSkipsTheActiveMergedAreaAndTakesAMergedCellInItsFirstRowOnly) {
    unlock("B2", "C5");
    // Tab from B2 leaves the whole merged B2:C3 behind and goes to B4.
    sheet().addMerged(range("B2", "C3"));
    EXPECT_EQ(tabFrom("B2", false), "B4");
    sheet().addMerged(range("B4", "B5"));
    // The walk goes row by row: B4 is the first row of the merged B4:B5 and is taken, while B5, in
    // its second row, is skipped on the way from C4 to C5.
    EXPECT_EQ(tabFrom("C3", false), "B4");
    EXPECT_EQ(tabFrom("B4", false), "C4");
    EXPECT_EQ(tabFrom("C4", false), "C5");
}

TEST_F(CellEditRules, LockedCellsRefuseAndF2RefusesACellTask) {
    unlock("B2", "B3");
    // B3 holds a text that counts as a cell task.
    type("B3", "Go#Icon:6#Task:Sel(D4)");
    // Arguments are column then row: A1 is locked, so no way of starting an edit is allowed.
    for (const EditStart how : {EditStart::Tap, EditStart::F2, EditStart::Typing})
        EXPECT_FALSE(mayStartEdit(sheet(), 0, 0, how));
    EXPECT_TRUE(mayStartEdit(sheet(), 1, 1, EditStart::F2));
    EXPECT_TRUE(mayStartEdit(sheet(), 1, 2, EditStart::Tap));
    // B3 with its task may be tapped, but F2 is refused there.
    EXPECT_FALSE(mayStartEdit(sheet(), 1, 2, EditStart::F2));
}

TEST_F(CellEditRules, TheStartTextIsTheFormulaOrTheShownTextAndEmptyWhenHidden) {
    type("A1", "=1+2");
    type("A2", "12.5%");
    // A formula starts as its source text, and a typed percentage as its shown text with two
    // decimals.
    EXPECT_EQ(u8(editStartText(sheet(), 0, 0)), "=1+2");
    EXPECT_EQ(u8(editStartText(sheet(), 0, 1)), "12.50%");
    select("A1", "A1");
    CellFormat format = cellFormatOf(*book, 0);
    // With the formula hidden the start text is empty, though the cell still holds the formula.
    model::setFormulaHidden(format.style, true);
    format.groups.set(static_cast<std::size_t>(FormatGroup::Protection));
    ASSERT_TRUE(formatCells(*book, format));
    EXPECT_EQ(u8(editStartText(sheet(), 0, 0)), "");
}

TEST_F(CellEditRules, AnUnchangedCommitStoresNothingUnlessARuleCoversTheCell) {
    type("B2", "7");
    book->setModified(false);
    const int steps = history().stepCount();
    // Equal old and new text is Unchanged both for B2's value and for the empty B3, so the step
    // count and the modified flag stay as they were.
    EXPECT_EQ(commitCellEdit(*book, 0, 1, 1, u"7", u"7"), CommitOutcome::Unchanged);
    EXPECT_EQ(commitCellEdit(*book, 0, 1, 2, u"", u""), CommitOutcome::Unchanged);
    EXPECT_EQ(history().stepCount(), steps);
    EXPECT_FALSE(book->modified());
    EXPECT_EQ(commitCellEdit(*book, 0, 1, 1, u"7", u"8"), CommitOutcome::Stored);
    EXPECT_EQ(shown("B2"), "8");
    EXPECT_EQ(u8(history().undoLabel()), "Undo Typing in B2");
    // An incomplete formula is Refused; clearError then resets the error state before further
    // calls.
    EXPECT_EQ(commitCellEdit(*book, 0, 1, 1, u"8", u"=1+"), CommitOutcome::Refused);
    model::clearError();
    select("B2", "B2");
    // Once a validation rule covers B2, committing the same unchanged text is Stored.
    ASSERT_TRUE(applyValidation(*book, startingRule(*book), false));
    EXPECT_EQ(commitCellEdit(*book, 0, 1, 1, u"8", u"8"), CommitOutcome::Stored);
}

// A commit evaluates the formulas its cell reaches, not the whole workbook: a formula that
// does not read the cell keeps even a cached result that a full pass would change.
TEST_F(CellEditRules, ACommitEvaluatesOnlyTheFormulasItsCellReaches) {
    type("A1", "1");
    type("B1", "=A1+1");
    type("C1", "=5");
    type("A1", "2");
    // formulaAt takes column then row, so this overwrites C1's cached result.
    sheet().formulaAt(2, 0)->result = model::CellValue::number(99);
    EXPECT_EQ(commitCellEdit(*book, 0, 0, 0, u"2", u"3"), CommitOutcome::Stored);
    EXPECT_EQ(computed("B1"), "4");
    EXPECT_EQ(computed("C1"), "99");
}

TEST_F(CellEditRules, AutoSumStartsOrInsertsWithTheCaretInsideTheParentheses) {
    // Without an edit line AutoSum starts a new one with the caret between the parentheses, at 5.
    EXPECT_EQ(autoSumLine(std::nullopt), (EditLine{u"=SUM()", 5}));
    EXPECT_EQ(autoSumLine(EditLine{u"=1+", 3}), (EditLine{u"=1+SUM()", 7}));
    // The insert goes at the caret even mid-text, and the caret moves past "SUM(": 1 + 4 = 5 here,
    // 3 + 4 = 7 in the case above.
    EXPECT_EQ(autoSumLine(EditLine{u"=1+2", 1}), (EditLine{u"=SUM()1+2", 5}));
}

TEST_F(CellEditRules, PointingNeedsAFormulaAndAnOperatorBeforeTheCaret) {
    struct Case {
        const char16_t* text;
        int caret;
        bool pointing;
    };
    // Pointing needs a leading "=" and, right before the caret, that "=" or an operator, comma or
    // opening parenthesis; a reference or digit before the caret, a text without "=" or an empty
    // line turns it off.
    const std::vector<Case> cases = {
        {u"=", 1, true},    {u"=1+", 3, true}, {u"=SUM(", 5, true}, {u"=A1,", 4, true},
        {u"=A1", 3, false}, {u"1+", 2, false}, {u"=1+", 2, false},  {u"", 0, false},
        {u"=A1&", 4, true}, {u"=1<", 3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointingAllowed(EditLine{c.text, c.caret}), c.pointing) << u8(c.text);
    EXPECT_EQ(u8(pointedReference(range("C7", "C7"))), "C7");
    // A one-cell range is named alone, a larger one as first:last.
    EXPECT_EQ(u8(pointedReference(range("B3", "AA5"))), "B3:AA5");
}

} // namespace
} // namespace vexa::editing
