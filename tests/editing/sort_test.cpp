/*
 * Checks sorting of rows and columns through sortCommand and sortRange: the order across value
 * kinds, undo, recalculation after formulas move, key handling, merged-cell refusal, stable
 * results on equal keys, key lists, the dialog's key mapping and re-filtering under an active
 * filter. The fixture installs the worksheet functions so formulas such as NA() evaluate, and its
 * helpers enter text, select, and read computed values down a column. byKey builds settings with
 * just a first key.
 */
#include "editing_fixture.h"

#include "editing/filter.h"
#include "editing/sort.h"
#include "formula/recalc.h"
#include "functions/functions.h"

#include <vector>

namespace vexa::editing {
namespace {

class Sort : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        functions::installFunctions();
    }
    model::Sheet& sheet() { return book->sheet(0); }
    void enter(const char* cell, const char* text) {
        const formula::CellPosition p = at(cell);
        formula::enterCell(*book, 0, p.column, p.row, u16(text));
    }
    void selectOnly(const char* cell) {
        select(cell, cell);
        const formula::CellPosition p = at(cell);
        sheet().view().activeColumn = static_cast<std::int16_t>(p.column);
        sheet().view().activeRow = static_cast<std::uint16_t>(p.row);
    }
    // Collects the computed values of rows first..last in one column, numbered as on the sheet
    // (1-based).
    std::vector<std::string> column(char letter, int first, int last) {
        std::vector<std::string> shownValues;
        for (int row = first; row <= last; ++row) {
            const std::string cell = letter + std::to_string(row);
            shownValues.push_back(computed(cell.c_str()));
        }
        return shownValues;
    }
    static SortSettings byKey(int key, bool ascending = true) {
        SortSettings settings;
        // Only the first key is set; the other keys keep whatever SortSettings starts with.
        settings.keys[0] = key;
        settings.ascending[0] = ascending;
        return settings;
    }
    void enterMixedKinds() {
        enter("A1", "3");
        enter("A2", "b");
        enter("A3", "TRUE");
        // writeCell takes column then row, so this leaves A4 empty amid the data.
        sheet().writeCell(0, 3, model::Cell{});
        enter("A5", "1");
        enter("A6", "A");
        enter("A7", "=Na()");
        select("A1", "A7");
    }
};

TEST_F(Sort, MixedKindsTakeTheOneOrderAndEmptyCellsGoLast) {
    struct Case {
        bool ascending;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true, {"1", "3", "A", "b", "true", "!!NA", ""}},
        {false, {"!!NA", "true", "b", "A", "3", "1", ""}},
    };
    for (const Case& c : cases) {
        // The data is entered again for each case, since the previous sort reordered it.
        enterMixedKinds();
        ASSERT_TRUE(sortCommand(*book, byKey(0, c.ascending)));
        EXPECT_EQ(column('A', 1, 7), c.expected) << c.ascending;
    }
}

TEST_F(Sort, UndoRestoresTheRowsWithStylesAndFormulas) {
    enter("A1", "2");
    enter("A2", "1");
    enter("B1", "=A1*10");
    enter("B2", "x");
    // Style 3 goes on A2 (column 0, row 1), which holds the smallest key and therefore moves to
    // A1.
    sheet().setCellStyle(0, 1, 3);
    select("A1", "B2");
    ASSERT_TRUE(sortCommand(*book, byKey(0)));
    EXPECT_EQ(column('A', 1, 2), (std::vector<std::string>{"1", "2"}));
    // B1's formula moves with its row, and its reference follows the row to become A2*10.
    EXPECT_EQ(shown("B2"), "=A2*10");
    EXPECT_EQ(computed("B2"), "20");
    EXPECT_EQ(styleOf("A1"), 3);
    EXPECT_EQ(history().undoLabel(), u"Undo Sort");
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(column('A', 1, 2), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(shown("B1"), "=A1*10");
    EXPECT_EQ(computed("B1"), "20");
    EXPECT_EQ(shown("B2"), "x");
    EXPECT_EQ(styleOf("A2"), 3);
    ASSERT_TRUE(history().redo(*book));
    EXPECT_EQ(shown("B2"), "=A2*10");
}

// The formulas in B read the running total in C; sorting moves them to rows whose total
// stands later in the recalculation order than they do, so that order must be sorted again.
TEST_F(Sort, FormulasThatMovedAreRecalculatedInTheirNewOrder) {
    const char* keys[] = {"5", "1", "4", "2", "3"};
    for (int row = 1; row <= 5; ++row) {
        const std::string r = std::to_string(row);
        enter(("A" + r).c_str(), keys[row - 1]);
        enter(("B" + r).c_str(), ("=C" + r).c_str());
    }
    enter("C1", "=A1");
    for (int row = 2; row <= 5; ++row) {
        const std::string r = std::to_string(row);
        const std::string above = std::to_string(row - 1);
        enter(("C" + r).c_str(), ("=C" + above + "+A" + r).c_str());
    }
    formula::recalculate(*book);
    select("A1", "B5");
    ASSERT_TRUE(sortCommand(*book, byKey(0)));
    EXPECT_EQ(column('C', 1, 5), (std::vector<std::string>{"1", "3", "6", "10", "15"}));
    EXPECT_EQ(column('B', 1, 5), (std::vector<std::string>{"1", "3", "6", "10", "15"}));
}

TEST_F(Sort, SecondKeyBreaksTiesAndHeaderStays) {
    enter("A1", "name");
    enter("B1", "n");
    const char* rows[][2] = {{"b", "2"}, {"a", "9"}, {"b", "1"}, {"a", "3"}};
    for (int i = 0; i < 4; ++i) {
        const std::string r = std::to_string(i + 2);
        enter(("A" + r).c_str(), rows[i][0]);
        enter(("B" + r).c_str(), rows[i][1]);
    }
    select("A1", "B5");
    SortSettings settings = byKey(0);
    settings.header = true;
    // Ties in column A are broken by column B, descending. Row 1 stays in place as the header.
    settings.keys[1] = 1;
    settings.ascending[1] = false;
    ASSERT_TRUE(sortCommand(*book, settings));
    EXPECT_EQ(column('A', 1, 5), (std::vector<std::string>{"name", "a", "a", "b", "b"}));
    EXPECT_EQ(column('B', 1, 5), (std::vector<std::string>{"n", "9", "3", "2", "1"}));
}

TEST_F(Sort, ColumnsSortByAKeyRow) {
    enter("A1", "c");
    enter("B1", "a");
    enter("C1", "b");
    enter("A2", "3");
    enter("B2", "1");
    enter("C2", "2");
    SortSettings settings = byKey(1);
    // With byColumns false, whole columns are reordered by the values in the range's second row,
    // which hold 3, 1, 2. That moves B, C, A into place, giving "abc".
    settings.byColumns = false;
    ASSERT_TRUE(sortRange(sheet(), range("A1", "C2"), settings));
    EXPECT_EQ(computed("A1") + computed("B1") + computed("C1"), "abc");
}

TEST_F(Sort, RepeatedOrMissingKeysSortNothing) {
    const auto keys = [](int first, int second, int third) {
        SortSettings settings;
        settings.keys = {first, second, third};
        return settings;
    };
    // The first three repeat a key, the fourth names none, and the fifth names column 2, outside
    // the two-column range. Each call still returns true but leaves A at 2, 1.
    const SortSettings cases[] = {keys(0, 0, -1), keys(0, 1, 1), keys(0, -1, 0), keys(-1, -1, -1),
                                  keys(2, -1, -1)};
    for (const SortSettings& settings : cases) {
        enter("A1", "2");
        enter("A2", "1");
        enter("B1", "1");
        enter("B2", "2");
        ASSERT_TRUE(sortRange(sheet(), range("A1", "B2"), settings));
        EXPECT_EQ(column('A', 1, 2), (std::vector<std::string>{"2", "1"}));
    }
}

TEST_F(Sort, SingleCellSortsItsDataRegionAndMergedCellsAreRefused) {
    enter("A1", "2");
    enter("A2", "1");
    enter("A3", "3");
    selectOnly("A2");
    // A2 alone is selected, so the data region A1:A3 is sorted.
    ASSERT_TRUE(sortCommand(*book, byKey(0)));
    EXPECT_EQ(column('A', 1, 3), (std::vector<std::string>{"1", "2", "3"}));
    ASSERT_TRUE(sheet().addMerged(range("B1", "B2")));
    select("A1", "B3");
    // The merged B1:B2 inside the selection refuses the sort, leaving the data and history as they
    // were; only the first sort was recorded.
    EXPECT_FALSE(sortCommand(*book, byKey(0, false)));
    EXPECT_EQ(model::currentError(), model::ErrorCode::CannotSortMerged);
    EXPECT_EQ(column('A', 1, 3), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(history().stepCount(), 1);
}

// The shell sort swaps equal keys too; the index sort must end with the same order.
TEST_F(Sort, EqualKeysEndAsSwappingRowsWouldLeaveThem) {
    const char* keys[] = {"1", "0", "1", "0", "1", "0", "1"};
    for (int row = 1; row <= 7; ++row) {
        const std::string r = std::to_string(row);
        enter(("A" + r).c_str(), keys[row - 1]);
        enter(("B" + r).c_str(), r.c_str());
    }
    // Gap 3 swaps rows 1 and 4, then rows 3 and 6. Gap 1 then finds no pair out of order, so the
    // labels end 4,2,6,1,5,3,7.
    ASSERT_TRUE(sortRange(sheet(), range("A1", "B7"), byKey(0)));
    // Gaps 3 then 1 over 1,0,1,0,1,0,1, swapping only pairs out of order.
    EXPECT_EQ(column('B', 1, 7), (std::vector<std::string>{"4", "2", "6", "1", "5", "3", "7"}));
}

TEST_F(Sort, KeyListsShowHeadersColumnLettersAndRows) {
    enter("B1", "Name");
    const std::vector<std::u16string> columns =
        sortKeyEntries(sheet(), range("A1", "C3"), true, true, true);
    EXPECT_EQ(columns, (std::vector<std::u16string>{u"(none)", u"Column A", u"Name", u"Column C"}));
    EXPECT_EQ(sortKeyEntries(sheet(), range("A1", "C3"), true, false, false)[1], u"Column B");
    const std::vector<std::u16string> rows =
        sortKeyEntries(sheet(), range("A2", "B1000"), false, false, false);
    // A999-row range is cut to kMaxRowKeyEntries entries, and the first entry names the range's
    // first row.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kMaxRowKeyEntries));
    EXPECT_EQ(rows.front(), u"Row 2");
}

TEST_F(Sort, DialogPositionsBecomeKeys) {
    SortDialogFields fields;
    fields.positions = {2, 0, 3};
    fields.ascending = {false, true, true};
    fields.sortRows = true;
    SortSettings settings;
    // A position p becomes key p - 1, so 0 means no key: {2, 0, 3} gives {1, -1, 2}… read back as
    // shown, with sortRows turning byColumns off.
    acceptSortDialog(fields, settings);
    EXPECT_EQ(settings.keys, (std::array<int, 3>{2, -1, 2}));
    EXPECT_FALSE(settings.byColumns);
    EXPECT_FALSE(settings.ascending[0]);
    const SortDialogFields back = sortDialogFields(settings);
    EXPECT_EQ(back.positions, (std::array<int, 3>{0, 0, 0}));
    EXPECT_FALSE(back.ascending[0]);
    EXPECT_TRUE(back.sortRows);
}

TEST_F(Sort, RowsMovedUnderAnActiveFilterAreFilteredAgain) {
    enter("A1", "Head");
    for (const auto& [cell, text] : {std::pair{"A2", "5"}, {"A3", "9"}, {"A4", "1"}, {"A5", "7"}})
        enter(cell, text);
    // The filter covers A1:A5 with A1 as its header. Top 2 keeps 9 and 7 and hides rows with 5 and
    // 1.
    ASSERT_TRUE(startFilter(sheet(), model::RangeRef{0, 0, 4, 0}));
    model::FilterCriteria& top = sheet().autoFilter().criteria[0];
    top.kind = model::FilterKind::Top;
    top.topCount = 2;
    applyFilter(sheet());
    ASSERT_TRUE(sheet().isRowHidden(1) && sheet().isRowHidden(3));

    // Only A2:A5 is sorted, so the header stays in row 1.
    ASSERT_TRUE(sortRange(sheet(), model::RangeRef{1, 0, 4, 0}, byKey(0)));
    EXPECT_EQ(column('A', 2, 5), (std::vector<std::string>{"1", "5", "7", "9"}));
    // The two smallest now stand in rows 2 and 3.
    EXPECT_TRUE(sheet().isRowHidden(1));
    EXPECT_TRUE(sheet().isRowHidden(2));
    EXPECT_FALSE(sheet().isRowHidden(3));
    EXPECT_FALSE(sheet().isRowHidden(4));
}

} // namespace
} // namespace vexa::editing
