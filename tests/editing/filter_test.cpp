// The auto filter: which data rows each kind of criterion hides, the Top picks against their
// pick-by-pick definition, the Filter command, the dialog's fields, the header buttons, and
// the filter range following inserted and deleted rows and columns.

#include "editing_fixture.h"

#include "editing/filter.h"
#include "editing/value_order.h"

#include <climits>
#include <vector>

namespace vexa::editing {
namespace {

using model::FilterCriteria;
using model::FilterKind;
using model::FilterOperator;

class FilterTest : public EditingTest {
protected:
    model::Sheet& sheet() { return book->sheet(0); }

    // A1 is the header "Head"; the texts go to A2 downwards; the filter covers them.
    void column(const std::vector<const char*>& texts) {
        type("A1", "Head");
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // An empty text is not typed, so that cell stays blank inside the filter range.
            if (*texts[i])
                type(("A" + std::to_string(i + 2)).c_str(), texts[i]);
        }
        // The range runs from header row 0 down to row n in column A: one header and n data rows.
        ASSERT_TRUE(startFilter(
            sheet(), model::RangeRef{0, 0, static_cast<std::uint16_t>(texts.size()), 0}));
    }
    // Filters by the criterion and gives the 1-based rows hidden, as "2,4".
    std::string hiddenWith(const FilterCriteria& criteria) {
        *sheet().autoFilter().criteriaOf(0) = criteria;
        // Each call replaces column 0's criterion and refilters from scratch, so one test can try
        // criteria in turn.
        applyFilter(sheet());
        return hiddenRows();
    }
    std::string hiddenRows() {
        std::string rows;
        // Scans every row up to the last one used and reports them 1-based.
        for (int row = 0; row <= sheet().lastRowIndex(); ++row) {
            if (sheet().isRowHidden(row))
                rows += (rows.empty() ? "" : ",") + std::to_string(row + 1);
        }
        return rows;
    }
    static FilterCriteria top(int count, bool largest) {
        FilterCriteria criteria;
        criteria.kind = FilterKind::Top;
        criteria.topCount = count;
        // largest, like both below, is stored as 1 or 0.
        criteria.largest = largest ? 1 : 0;
        return criteria;
    }
    static FilterCriteria custom(FilterOperator first, const char* firstText,
                                 FilterOperator second = FilterOperator::None,
                                 const char* secondText = nullptr, bool both = true) {
        FilterCriteria criteria;
        criteria.kind = FilterKind::Custom;
        criteria.firstOperator = first;
        criteria.secondOperator = second;
        criteria.both = both ? 1 : 0;
        // A null text leaves the optional empty; both set to 1 joins the two conditions with and,
        // 0 with or, as the cases in CustomConditions show.
        if (firstText)
            criteria.firstText = u16(firstText);
        if (secondText)
            criteria.secondText = u16(secondText);
        return criteria;
    }
};

TEST_F(FilterTest, TopThreeLargestOfFiveKeepsBothNinesAndTheSeven) {
    column({"5", "9", "9", "1", "7"});
    // Rows 2 to 6 hold 5, 9, 9, 1, 7: the three largest are 9, 9 and 7, hiding 5 and 1; the two
    // smallest are 1 and 5, hiding the rest.
    EXPECT_EQ(hiddenWith(top(3, true)), "2,5");
    EXPECT_EQ(hiddenWith(top(2, false)), "3,4,6");
    EXPECT_EQ(hiddenWith(top(6, true)), "") << "more picks than rows keep every row";
}

// The definition: pick after pick, the largest (smallest) value among the rows left, empty
// cells below (above) every value, the later row winning among equals.
std::vector<bool> pickOneByOne(const model::Sheet& sheet, int rows, int count, bool largest) {
    // One flag per data row; each pick scans every row not yet chosen, so the cost is count times
    // rows.
    std::vector<bool> chosen(static_cast<std::size_t>(rows));
    for (int pick = 0; pick < count; ++pick) {
        int best = -1;
        model::CellValue bestValue;
        for (int i = 0; i < rows; ++i) {
            if (chosen[static_cast<std::size_t>(i)])
                continue;
            model::CellValue value;
            // Data row i sits at sheet row i + 1, below the header.
            sheet.valueAt(0, i + 1, value);
            // Ascending order for smallest and descending for largest, so the best value sorts
            // first; <= 0 lets a later equal value replace the current best.
            if (best < 0 || compareForOrder(&value, &bestValue, !largest, false) <= 0) {
                best = i;
                bestValue = value;
            }
        }
        // Every row is chosen: a count above the rows keeps them all.
        if (best < 0)
            break;
        chosen[static_cast<std::size_t>(best)] = true;
    }
    return chosen;
}

TEST_F(FilterTest, TopPicksAreThoseOfPickingOneByOneWhateverTheTies) {
    // Numbers, blanks, texts that differ only in case, and a boolean, so ties and mixed kinds both
    // occur.
    const std::vector<const char*> values = {"3", "",  "1", "3", "b",    "3", "",
                                             "2", "B", "1", "3", "TRUE", "2", "a"};
    column(values);
    const int rows = static_cast<int>(values.size());
    for (const bool largest : {true, false}) {
        // Counts from 0 to one past the rows, in both directions.
        for (int count = 0; count <= rows + 1; ++count) {
            const std::vector<bool> chosen = pickOneByOne(sheet(), rows, count, largest);
            std::string expected;
            // Rows not chosen are hidden; i + 2 skips the header and turns the index 1-based.
            for (int i = 0; i < rows; ++i) {
                if (!chosen[static_cast<std::size_t>(i)])
                    expected += (expected.empty() ? "" : ",") + std::to_string(i + 2);
            }
            EXPECT_EQ(hiddenWith(top(count, largest)), expected)
                << (largest ? "largest " : "smallest ") << count;
        }
    }
}

TEST_F(FilterTest, AmongEqualValuesTheLaterRowWins) {
    column({"9", "9", "9", "1"});
    // Of the three 9s the later two, rows 3 and 4, are kept.
    EXPECT_EQ(hiddenWith(top(2, true)), "2,5");
    EXPECT_EQ(hiddenWith(top(1, false)), "2,3,4");
}

// A count from a file may be anything: it is clamped to the rows present.
TEST_F(FilterTest, ACountFromAFileIsClampedToTheRows) {
    column({"5", "9", "1"});
    // INT_MAX keeps every row; a negative count picks nothing, so every data row is hidden.
    EXPECT_EQ(hiddenWith(top(INT_MAX, true)), "");
    EXPECT_EQ(hiddenWith(top(-5, true)), "2,3,4");
    EXPECT_EQ(hiddenWith(top(INT_MIN, false)), "2,3,4");
}

TEST_F(FilterTest, BlanksAndNonBlanks) {
    // Row 4's formula yields an empty text; Blanks keeps only the truly empty row 3.
    column({"1", "", "=\"\"", "x"});
    FilterCriteria blanks;
    blanks.kind = FilterKind::Blanks;
    EXPECT_EQ(hiddenWith(blanks), "2,4,5") << "an empty text is not empty";
    FilterCriteria nonBlanks;
    nonBlanks.kind = FilterKind::NonBlanks;
    EXPECT_EQ(hiddenWith(nonBlanks), "3");
}

TEST_F(FilterTest, CustomConditions) {
    // Rows 2-9: the number 5, the text 5, 7, Abc, ABX, xab, TRUE, empty.
    column({"5", "'5", "7", "Abc", "ABX", "xab", "TRUE", ""});
    using enum FilterOperator;
    // Equal matches only the number 5, not the text 5; Less abd keeps the numbers and the texts
    // that sort below it; the text operators ignore case and match the number 5 as text; None or a
    // code outside the named ones hides every row as a first operator and adds nothing as an
    // or-joined second; a null text with Equal keeps only the empty row 9.
    const struct {
        FilterCriteria criteria;
        const char* hidden;
    } cases[] = {
        {custom(Equal, "5"), "3,4,5,6,7,8,9"},
        {custom(Equal, "=5"), "3,4,5,6,7,8,9"},
        {custom(NotEqual, "5"), "2"},
        {custom(Greater, "5"), "2"},
        {custom(Less, "abd"), "6,7,8,9"},
        {custom(GreaterOrEqual, "TRUE"), "2,3,4,5,6,7"},
        {custom(BeginsWith, "ab"), "2,3,4,7,8,9"},
        {custom(NotBeginsWith, "ab"), "5,6"},
        {custom(EndsWith, "B"), "2,3,4,5,6,8,9"},
        {custom(NotEndsWith, "b"), "7"},
        {custom(Contains, "b"), "2,3,4,8,9"},
        {custom(NotContains, "B"), "5,6,7"},
        {custom(Contains, "5"), "4,5,6,7,8,9"},
        {custom(Equal, "5", Equal, "7", false), "3,5,6,7,8,9"},
        {custom(Greater, "4", LessOrEqual, "7", true), "3,5,6,7,8,9"},
        {custom(BeginsWith, "a", EndsWith, "x", true), "2,3,4,5,7,8,9"},
        {custom(None, "5"), "2,3,4,5,6,7,8,9"},
        {custom(static_cast<FilterOperator>(13), "5"), "2,3,4,5,6,7,8,9"},
        {custom(Equal, "5", static_cast<FilterOperator>(-1), "5", false), "3,4,5,6,7,8,9"},
        {custom(Equal, nullptr), "2,3,4,5,6,7,8"},
    };
    // Both the operator and the text are traced, since several cases share one of them.
    for (const auto& [criteria, hidden] : cases) {
        SCOPED_TRACE(static_cast<int>(criteria.firstOperator));
        SCOPED_TRACE(u8(criteria.firstText.value_or(u"-")));
        EXPECT_EQ(hiddenWith(criteria), hidden);
    }
}

TEST_F(FilterTest, EveryColumnFiltersAndRefilteringShowsRowsHiddenByHand) {
    type("A1", "A");
    type("B1", "B");
    for (int row = 2; row <= 5; ++row) {
        type(("A" + std::to_string(row)).c_str(), std::to_string(row).c_str());
        type(("B" + std::to_string(row)).c_str(), row % 2 ? "odd" : "even");
    }
    ASSERT_TRUE(startFilter(sheet(), range("A1", "B5")));
    // Row 3 inside the range and row 8 below it are hidden by hand; refiltering shows row 3 again.
    sheet().setRowHidden(2, true);
    sheet().setRowHidden(7, true);
    applyFilter(sheet());
    EXPECT_EQ(hiddenRows(), "8") << "a row below the range keeps its flag";
    *sheet().autoFilter().criteriaOf(0) = custom(FilterOperator::Greater, "2");
    *sheet().autoFilter().criteriaOf(1) = custom(FilterOperator::Equal, "even");
    // A over 2 hides row 2, B equal to even hides rows 3 and 5, and row 8 keeps its flag.
    applyFilter(sheet());
    EXPECT_EQ(hiddenRows(), "2,3,5,8");
    // Stopping shows the filtered rows but not row 8, and drops the criteria.
    stopFilter(sheet());
    EXPECT_EQ(hiddenRows(), "8");
    EXPECT_FALSE(sheet().autoFilter().active);
    EXPECT_TRUE(sheet().autoFilter().criteria.empty());
}

TEST_F(FilterTest, TheCommandTakesTheSelectionOrTheDataRegionAndTurnsOff) {
    type("B2", "h");
    type("B3", "1");
    type("C3", "2");
    book->setModified(false);
    select("B3", "B3");
    book->activeSheet()->view().activeColumn = 1;
    book->activeSheet()->view().activeRow = 2;
    // With a single cell selected the command takes the data region around the active cell, B2:C3,
    // with one criterion per column; a second call turns the filter off.
    ASSERT_TRUE(filterCommand(*book));
    EXPECT_TRUE(sheet().autoFilter().active);
    EXPECT_EQ(sheet().autoFilter().range, range("B2", "C3"));
    EXPECT_EQ(sheet().autoFilter().criteria.size(), 2u);
    EXPECT_TRUE(book->modified());
    ASSERT_TRUE(filterCommand(*book));
    EXPECT_FALSE(sheet().autoFilter().active);

    select("D1", "E9");
    // A selection of more than one cell is taken as it stands, even with no data in it.
    ASSERT_TRUE(filterCommand(*book));
    EXPECT_EQ(sheet().autoFilter().range, range("D1", "E9"));
    ASSERT_TRUE(filterCommand(*book));

    select("H9", "H9");
    book->activeSheet()->view().activeColumn = 7;
    book->activeSheet()->view().activeRow = 8;
    // A single cell with no data around it gives NoDataFound.
    EXPECT_FALSE(filterCommand(*book));
    EXPECT_EQ(model::currentError(), model::ErrorCode::NoDataFound);
    EXPECT_FALSE(sheet().autoFilter().active);
}

TEST_F(FilterTest, FieldsGiveTheCriterion) {
    const struct {
        const char* count;
        int topCount;
    } counts[] = {{"", 10}, {"x", 10},    {"0", 1},     {"-4", 1},
                  {"7", 7}, {"100", 100}, {"101", 100}, {"1e9", 100}};
    // An empty or unreadable count gives 10, counts below 1 give 1, and counts above 100, 1e9
    // among them, give 100.
    for (const auto& [count, topCount] : counts) {
        FilterFields fields;
        fields.count = u16(count);
        EXPECT_EQ(criteriaFromFields(fields).topCount, topCount) << count;
    }
    FilterFields fields;
    fields.kind = FilterKind::Custom;
    fields.largest = false;
    fields.firstOperator = 6;
    fields.both = false;
    fields.secondOperator = 0;
    fields.firstText = std::u16string(250, u'x');
    // List position 6 maps to BeginsWith and 0 to None; a first text of 250 characters is cut to
    // 200.
    const FilterCriteria criteria = criteriaFromFields(fields);
    EXPECT_EQ(criteria.kind, FilterKind::Custom);
    EXPECT_EQ(criteria.largest, 0);
    EXPECT_EQ(criteria.firstOperator, FilterOperator::BeginsWith);
    EXPECT_EQ(criteria.both, 0);
    EXPECT_EQ(criteria.secondOperator, FilterOperator::None);
    EXPECT_EQ(criteria.firstText, std::u16string(200, u'x'));
    EXPECT_FALSE(criteria.secondText.has_value()) << "an empty field is no text";
}

TEST_F(FilterTest, TheDialogOpensOnTheColumnsCriterion) {
    FilterCriteria stored;
    stored.kind = FilterKind::Custom;
    stored.topCount = 42;
    stored.largest = 0;
    stored.firstOperator = FilterOperator::EndsWith;
    stored.both = 0;
    stored.secondOperator = FilterOperator::NotContains;
    stored.firstText = u"ab";
    stored.secondText = u"=5";
    // EndsWith shows at list position 8 and NotContains at 12; reading the fields back gives the
    // stored criterion field for field.
    const FilterFields fields = filterFieldsOf(stored);
    EXPECT_EQ(fields.count, u"42");
    EXPECT_EQ(fields.firstOperator, 8);
    EXPECT_EQ(fields.secondOperator, 12);
    const FilterCriteria again = criteriaFromFields(fields);
    EXPECT_EQ(again.kind, stored.kind);
    EXPECT_EQ(again.topCount, stored.topCount);
    EXPECT_EQ(again.largest, stored.largest);
    EXPECT_EQ(again.firstOperator, stored.firstOperator);
    EXPECT_EQ(again.both, stored.both);
    EXPECT_EQ(again.secondOperator, stored.secondOperator);
    EXPECT_EQ(again.firstText, stored.firstText);
    EXPECT_EQ(again.secondText, stored.secondText);

    // Codes a file may carry that the lists do not offer.
    stored.firstOperator = static_cast<FilterOperator>(0);
    stored.secondOperator = static_cast<FilterOperator>(13);
    stored.firstText.reset();
    // Codes the lists do not offer open at position 0, and a missing text opens as an empty field.
    EXPECT_EQ(filterFieldsOf(stored).firstOperator, 0);
    EXPECT_EQ(filterFieldsOf(stored).secondOperator, 0);
    EXPECT_EQ(filterFieldsOf(stored).firstText, u"");
}

TEST_F(FilterTest, ConfirmingTheFieldsFiltersAndMarksTheWorkbookModified) {
    column({"5", "9", "9", "1", "7"});
    book->setModified(false);
    FilterFields fields;
    fields.kind = FilterKind::Top;
    fields.count = u16("3");
    // Top 3 on column 0 hides 5 and 1 as in the first test, marks the workbook modified and marks
    // the header button.
    ASSERT_TRUE(confirmFilterFields(*book, sheet(), 0, fields));
    EXPECT_EQ(hiddenRows(), "2,5");
    EXPECT_TRUE(book->modified());
    EXPECT_TRUE(filterButtonMarked(sheet(), 0));
    EXPECT_FALSE(confirmFilterFields(*book, sheet(), 1, fields)) << "outside the range";
}

TEST_F(FilterTest, TheListsOfferEachValueOnceInOrder) {
    column({"b", "3", "", "B", "1.5", "TRUE", "3", "a"});
    // Numbers come first in value order, then texts, then the boolean; the empty cell is skipped,
    // 3 appears once, and b and B give one entry.
    EXPECT_EQ(distinctFilterValues(sheet(), 0),
              (std::vector<std::u16string>{u"1.5", u"3", u"a", u"b", u"true"}));
}

TEST_F(FilterTest, CollectingDistinctValuesStopsAtFiftyOne) {
    std::vector<std::string> texts;
    for (int i = 60; i > 0; --i)
        texts.push_back(std::to_string(i));
    std::vector<const char*> values;
    for (const std::string& text : texts)
        values.push_back(text.c_str());
    // Rows hold 60 down to 1; collection stops after the first 51 distinct values, 60 down to 10,
    // which are then offered in ascending order.
    column(values);
    const std::vector<std::u16string> offered = distinctFilterValues(sheet(), 0);
    ASSERT_EQ(offered.size(), 51u);
    EXPECT_EQ(offered.front(), u"10") << "the first 51 rows met";
    EXPECT_EQ(offered.back(), u"60");
}

TEST_F(FilterTest, HeaderButtonsSitAgainstTheRightEdge) {
    // For the cell {100, 20, 64, 18} the button is 13 wide with its right edge on the cell's, so
    // its left is 100 + 64 - 13 = 151; a cell only 8 by 10 gives a button of the cell's own size.
    EXPECT_EQ(filterButton({100, 20, 64, 18}).left, 151);
    EXPECT_EQ(filterButton({100, 20, 64, 18}).width, 13);
    EXPECT_EQ(filterButton({100, 20, 64, 18}).height, 13);
    EXPECT_EQ(filterButton({100, 20, 8, 10}).left, 100);
    EXPECT_EQ(filterButton({100, 20, 8, 10}).width, 8);
    EXPECT_EQ(filterButton({100, 20, 8, 10}).height, 10);

    column({"1", "2"});
    const FilterButtonRect cell{100, 20, 64, 18};
    // The arguments are column then row: x 160 falls in the button on column 0's header, while x
    // 150 lies left of its edge at 151.
    EXPECT_EQ(filterButtonHit(sheet(), 0, 0, cell, 160, 25), 0);
    EXPECT_EQ(filterButtonHit(sheet(), 0, 0, cell, 150, 25), std::nullopt) << "left of it";
    EXPECT_EQ(filterButtonHit(sheet(), 0, 0, cell, 160, 34), std::nullopt) << "below it";
    EXPECT_EQ(filterButtonHit(sheet(), 0, 1, cell, 160, 25), std::nullopt) << "a data row";
    EXPECT_EQ(filterButtonHit(sheet(), 1, 0, cell, 160, 25), std::nullopt) << "outside";
    EXPECT_FALSE(filterButtonMarked(sheet(), 0));
}

// ---- the range follows the structure ---------------------------------------------------------

class FilterShiftTest : public FilterTest {
protected:
    // B2:D6 with a criterion of its own kind on each column: Top, Blanks, NonBlanks.
    void SetUp() override {
        FilterTest::SetUp();
        // Starts the filter directly on the model so the shifts below see three columns with
        // distinct kinds.
        filter().start(range("B2", "D6"));
        filter().criteria[0].kind = FilterKind::Top;
        filter().criteria[1].kind = FilterKind::Blanks;
        filter().criteria[2].kind = FilterKind::NonBlanks;
    }
    model::AutoFilter& filter() { return sheet().autoFilter(); }
    std::vector<FilterKind> kinds() {
        std::vector<FilterKind> kinds;
        for (const FilterCriteria& criteria : filter().criteria)
            kinds.push_back(criteria.kind);
        return kinds;
    }
};

TEST_F(FilterShiftTest, RowsMoveAndStretchTheRange) {
    // insertRows takes a first row and a count: two rows above move B2:D6 to B4:D8, and three
    // inserted inside stretch it.
    sheet().insertRows(0, 2);
    EXPECT_EQ(filter().range, range("B4", "D8"));
    sheet().insertRows(5, 3);
    EXPECT_EQ(filter().range, range("B4", "D11"));
    // deleteRows takes a first and a last row, both included: rows 5 to 7 go, three rows, so D11
    // comes back to D8; deleting row 1 moves the range up one.
    sheet().deleteRows(4, 6);
    EXPECT_EQ(filter().range, range("B4", "D8"));
    sheet().deleteRows(0, 0);
    EXPECT_EQ(filter().range, range("B3", "D7"));
    EXPECT_TRUE(filter().active);
}

TEST_F(FilterShiftTest, DeletingTheHeaderRowEndsTheFilter) {
    // Rows 2 and 3 go, taking the header row with them.
    sheet().deleteRows(1, 2);
    EXPECT_FALSE(filter().active);
    EXPECT_TRUE(filter().criteria.empty());
}

TEST_F(FilterShiftTest, CriteriaStayWithTheirColumns) {
    using enum FilterKind;
    // The inserted column gets the All kind between its neighbours' criteria.
    sheet().insertColumns(2, 1); // before C
    EXPECT_EQ(filter().range, range("B2", "E6"));
    EXPECT_EQ(kinds(), (std::vector<FilterKind>{Top, All, Blanks, NonBlanks}));
    // deleteColumns also takes first and last: A and B go, taking B's Top criterion with them.
    sheet().deleteColumns(0, 1); // A:B
    EXPECT_EQ(filter().range, range("A2", "C6"));
    EXPECT_EQ(kinds(), (std::vector<FilterKind>{All, Blanks, NonBlanks}));
    // 255 columns push A to IV, the last; the columns beyond are cut, and their criteria with
    // them.
    sheet().insertColumns(0, 255);
    EXPECT_EQ(filter().range, range("IV2", "IV6")) << "cut at the grid";
    EXPECT_EQ(kinds(), (std::vector<FilterKind>{All}));
}

TEST_F(FilterShiftTest, DeletingEveryColumnEndsTheFilter) {
    // B to D are all of the range's columns.
    sheet().deleteColumns(1, 3);
    EXPECT_FALSE(filter().active);
}

} // namespace
} // namespace vexa::editing
