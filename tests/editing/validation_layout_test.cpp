/*
 * Checks the pixel geometry around data validation: where the drop-down button and its item list
 * go, which list item starts selected, the text and position of the input tip, and how a dragged
 * tip is kept for its sheet. The fixture builds a GridLayout from the active sheet with fixed
 * header sizes and gives ranges rules through the dialog's path, startingRule then ruleFromFields
 * then applyValidation. cellPixels turns a cell into its rectangle in the grid, and the expected
 * rectangles are derived from it rather than written as fixed numbers.
 */
#include "editing/validation_layout.h"
#include "editing_fixture.h"

#include "editing/validation.h"

#include <optional>
#include <string>
#include <vector>

namespace vexa::editing {
namespace {

using model::ValidationType;

// Header sizes in pixels that every layout in these tests is built with.
constexpr int kTitleWidth = 30;
constexpr int kTitleHeight = 20;

class ValidationLayout : public EditingTest {
protected:
    model::Sheet& sheet() { return *book->activeSheet(); }
    // Built anew on each call, so a later change to the view such as topRow only shows in a layout
    // made after it.
    GridLayout layout() {
        GridLayout grid;
        grid.rebuild(sheet(), GridMetrics{kTitleWidth, kTitleHeight});
        return grid;
    }
    // Gives the range a rule through the Data Validation command.
    void validate(const char* first, const char* last, const ValidationFields& fields) {
        choose(first, last);
        const std::optional<model::ValidationRule> rule =
            ruleFromFields(*book, startingRule(*book), fields);
        ASSERT_TRUE(rule.has_value());
        ASSERT_TRUE(applyValidation(*book, *rule, false));
    }
    // Selects the range with its first cell active.
    void choose(const char* first, const char* last) {
        select(first, last);
        // The casts match the view's field types, an unsigned 16-bit row and a signed 16-bit
        // column.
        sheet().view().activeRow = static_cast<std::uint16_t>(at(first).row);
        sheet().view().activeColumn = static_cast<std::int16_t>(at(first).column);
    }
    // The pixels of a cell as the layout places it.
    PixelRect cellPixels(const GridLayout& grid, const char* cell) {
        const formula::CellPosition p = at(cell);
        // An edge that is not on the grid becomes -1.
        const int left = grid.columnX(p.column).value_or(-1);
        const int top = grid.rowY(p.row).value_or(-1);
        return PixelRect{left, top, left + grid.columnWidth(p.column), top + grid.rowHeight(p.row)};
    }
};

// A list rule from its typed source, with the drop-down on unless asked otherwise.
ValidationFields listOf(const char* source, bool dropDown = true) {
    ValidationFields fields;
    fields.type = ValidationType::List;
    fields.field1 = u16(source);
    fields.dropDown = dropDown;
    return fields;
}

// ---- the drop-down button ----------------------------------------------------------------------

TEST_F(ValidationLayout, TheButtonSitsThirteenPixelsRightOfTheSelection) {
    // B2:B9 gets a list with a drop-down, D2 a list without one, F2 a whole-number rule, and the
    // merged area B5:C6 a list, so each case below tests one condition of the button.
    validate("B2", "B9", listOf("a,b,c"));
    validate("D2", "D2", listOf("a,b,c", false));
    ValidationFields whole;
    whole.type = ValidationType::Integer;
    whole.field1 = u"1";
    whole.field2 = u"5";
    validate("F2", "F2", whole);
    // The area is merged before its rule is applied, so the selection B5:C6 counts as one merged
    // cell.
    ASSERT_TRUE(sheet().addMerged(range("B5", "C6")));
    validate("B5", "C6", listOf("a,b,c"));
    const struct {
        const char* name;
        const char* first;
        const char* last;
        const char* right; // the last cell of the selection's first row; none: no button
    } cases[] = {
        {"a single cell", "B3", "B3", "B3"},
        {"a merged area", "B5", "C6", "C5"},
        {"a selection of several cells", "B3", "B4", nullptr},
        {"a list without its drop-down", "D2", "D2", nullptr},
        {"a rule of another type", "F2", "F2", nullptr},
        {"a cell without a rule", "H2", "H2", nullptr},
    };
    const GridLayout grid = layout();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        choose(c.first, c.last);
        const std::optional<DropDownPlace> place = dropDownPlace(*book, grid);
        ASSERT_EQ(place.has_value(), c.right != nullptr);
        if (!place)
            continue;
        const PixelRect edge = cellPixels(grid, c.right);
        // The button is 13 pixels wide, starts at the right edge of the last cell in the
        // selection's first row and spans that cell's height.
        EXPECT_EQ(place->button, (PixelRect{edge.right, edge.top, edge.right + 13, edge.bottom}));
        // The cell rectangle starts at the first cell, so for the merged area it covers both
        // columns.
        EXPECT_EQ(place->cell.left, cellPixels(grid, c.first).left);
    }
}

TEST_F(ValidationLayout, NoButtonForACellScrolledOutOfTheGrid) {
    validate("B3", "B3", listOf("a,b"));
    choose("B3", "B3");
    // Scrolling the top of the view to row index 10 leaves row 3 off the grid, and the layout made
    // after it has no button.
    sheet().view().topRow = 10;
    EXPECT_FALSE(dropDownPlace(*book, layout()).has_value());
}

// ---- the list ----------------------------------------------------------------------------------

TEST_F(ValidationLayout, TheListShowsAtMostSevenRowsBelowTheCell) {
    // Each pair is an item count and the rows shown: never more than seven, and one even for an
    // empty list.
    const struct {
        int items;
        int rows;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}, {7, 7}, {8, 7}, {60, 7}};
    const PixelRect cell{40, 20, 104, 37};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        EXPECT_EQ(dropDownListRows(c.items), c.rows);
        // The list starts at the cell's left and bottom, is two pixels wider than the cell and
        // rows times 15 plus 2 high: eight items give seven rows, a bottom of 37 + 105 + 2 = 144.
        EXPECT_EQ(dropDownListRect(cell, c.items, 15, 1),
                  (PixelRect{40, 37, 106, 37 + c.rows * 15 + 2}));
    }
}

// The match is exact and case-sensitive; the duplicate b gives the first index, the empty text
// finds the empty item, and no match gives -1.
TEST_F(ValidationLayout, TheListOpensOnTheFirstItemEqualToTheCellsText) {
    const std::vector<std::u16string> items{u"a", u"b", u"", u"b"};
    EXPECT_EQ(dropDownCurrentItem(items, u"b"), 1);
    EXPECT_EQ(dropDownCurrentItem(items, u""), 2);
    EXPECT_EQ(dropDownCurrentItem(items, u"B"), -1);
}

// ---- the input tip -----------------------------------------------------------------------------

TEST_F(ValidationLayout, TheTipShowsTheTitleAnEmptyLineAndTheMessage) {
    // Three cells: a title and a message, only a message, and the message with the tip switched
    // off; a fourth cell has no rule.
    ValidationFields titled = listOf("a");
    titled.inputTitle = u"Size";
    titled.inputMessage = u"Pick one";
    ValidationFields plain = listOf("a");
    plain.inputMessage = u"Pick one";
    ValidationFields off = plain;
    off.showInput = false;
    validate("A1", "A1", titled);
    validate("A2", "A2", plain);
    validate("A3", "A3", off);
    const struct {
        const char* cell;
        std::optional<std::u16string> text;
    } cases[] = {
        {"A1", u"Size\n\nPick one"},
        {"A2", u"Pick one"},
        {"A3", std::nullopt},
        {"A4", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        choose(c.cell, c.cell);
        EXPECT_EQ(inputTipText(*book), c.text);
    }
}

// The tip, 50 by 30, goes five pixels right of and below the active cell, within a grid bounded by
// the fourth and fifth arguments.
TEST_F(ValidationLayout, TheTipGoesBelowRightOfTheCellInsideTheGrid) {
    const GridLayout grid = layout();
    choose("B2", "B2");
    const PixelRect b2 = cellPixels(grid, "B2");
    EXPECT_EQ(inputTipRect(*book, grid, 50, 30, 400, 300),
              (PixelRect{b2.right + 5, b2.bottom + 5, b2.right + 55, b2.bottom + 35}));
    // A narrow grid keeps the tip inside, and a tip wider than the grid at its left edge.
    EXPECT_EQ(inputTipRect(*book, grid, 50, 30, b2.right + 20, 300),
              (PixelRect{b2.right - 30, b2.bottom + 5, b2.right + 20, b2.bottom + 35}));
    // A tip bigger than the grid starts at its top-left corner.
    EXPECT_EQ(inputTipRect(*book, grid, 500, 400, 300, 200), (PixelRect{0, 0, 500, 400}));
    sheet().view().topRow = 10;
    // With the active cell scrolled off the grid there is no tip.
    EXPECT_FALSE(inputTipRect(*book, layout(), 50, 30, 400, 300).has_value());
}

TEST_F(ValidationLayout, ADraggedTipIsKeptForTheSheet) {
    // Moves of 3 pixels across and 3 up do not count as dragging; 4 pixels in either direction
    // does.
    EXPECT_FALSE(dragsTip({10, 10}, {13, 7}));
    EXPECT_TRUE(dragsTip({10, 10}, {14, 10}));
    EXPECT_TRUE(dragsTip({10, 10}, {10, 6}));
    const PixelRect tip{20, 30, 120, 60};
    // A tip may be moved exactly to the grid's top-left corner; one pixel further left or up gives
    // no place.
    EXPECT_EQ(movedTip(tip, -20, -30), (PixelRect{0, 0, 100, 30}));
    EXPECT_FALSE(movedTip(tip, -21, 5).has_value());
    EXPECT_FALSE(movedTip(tip, 5, -31).has_value());

    // The kept place sets where later tips of this sheet start; their size still comes from the
    // call, so 40 by 20 from 200,150.
    keepTipPosition(sheet(), PixelRect{200, 150, 300, 180});
    choose("A1", "A1");
    EXPECT_EQ(inputTipRect(*book, layout(), 40, 20, 400, 300), (PixelRect{200, 150, 240, 170}));
    sheet().view().topRow = 10; // the dragged place holds wherever the cell is
    EXPECT_EQ(inputTipRect(*book, layout(), 40, 20, 400, 300), (PixelRect{200, 150, 240, 170}));
    // A smaller grid pulls the kept place back inside: right 150 and bottom 100 put the corner at
    // 110,80.
    EXPECT_EQ(inputTipRect(*book, layout(), 40, 20, 150, 100), (PixelRect{110, 80, 150, 100}));
    // The kept place belongs to the first sheet only.
    EXPECT_FALSE(book->sheet(1).view().inputTip.placed);
}

} // namespace
} // namespace vexa::editing
