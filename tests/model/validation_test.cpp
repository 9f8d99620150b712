/*
 * Tests for a sheet's validation list. The tests cover sharing of equal rules, lookup by cell and
 * by range, cutting holes, joining touching pieces and shifting rows or columns. The helpers build
 * ranges (rows first, then columns) and rules, and the fixture reads back the entries' ranges in
 * list order. Join is also checked against a pair-by-pair reference model over random lists.
 */
#include "model_fixture.h"

#include "model/validation.h"

#include <optional>
#include <random>
#include <vector>

namespace vexa::model {
namespace {

// Rows are stored unsigned and columns signed, both 16 bits wide, so 65535 is still a valid row in
// the shift cases below.
RangeRef cells(int firstRow, int firstColumn, int lastRow, int lastColumn) {
    return RangeRef{static_cast<std::uint16_t>(firstRow), static_cast<std::int16_t>(firstColumn),
                    static_cast<std::uint16_t>(lastRow), static_cast<std::int16_t>(lastColumn)};
}

// An error message makes a rule differ from an otherwise equal one, which keeps it from being
// shared.
ValidationRule ruleOfType(ValidationType type, const char16_t* message = nullptr) {
    ValidationRule rule;
    rule.setType(type);
    if (message)
        rule.errorMessage = message;
    return rule;
}

class ValidationListTest : public ModelTest {
protected:
    ValidationList& list() { return sheet->validations(); }
    // Ranges come back in list order, so expected vectors also check where pieces were placed.
    std::vector<RangeRef> ranges() {
        std::vector<RangeRef> all;
        for (const ValidationEntry& entry : list().entries())
            all.push_back(entry.range);
        return all;
    }
};

// The third argument of add is the position of the new entry. The third rule differs only by its
// message, so it gets its own shared count of 1.
TEST_F(ValidationListTest, EqualRulesAreSharedAndDifferentOnesAreNot) {
    list().add(ruleOfType(ValidationType::Integer), cells(0, 0, 1, 1), 0);
    list().add(ruleOfType(ValidationType::Integer), cells(5, 5, 6, 6), 1);
    list().add(ruleOfType(ValidationType::Integer, u"other"), cells(9, 0, 9, 0), 2);
    ASSERT_EQ(list().size(), 3);
    EXPECT_EQ(list()[0].rule, list()[1].rule);
    EXPECT_EQ(list().shareCount(0), 2);
    EXPECT_EQ(list().shareCount(2), 1);

    // Replacing the rule of entry 1 changes the rule object it shares with entry 0, so entry 0
    // reads Decimal too.
    list().replaceRule(1, ruleOfType(ValidationType::Decimal));
    EXPECT_EQ(list()[0].rule->type(), ValidationType::Decimal);
    // After removing entry 0, the former entry 1 moves to index 0 and is the only holder of its
    // rule.
    list().remove(0);
    EXPECT_EQ(list().shareCount(0), 1);
}

// Equality compares the bytes behind formula handles, not the handles. Two separate adds of
// {1,2,0} are equal, a changed byte is not, and no formula differs from any formula.
TEST_F(ValidationListTest, RulesWithEqualFormulaBytesAreEqual) {
    ValidationRule a = ruleOfType(ValidationType::Custom);
    ValidationRule b = ruleOfType(ValidationType::Custom);
    a.setFormula1(formulaPool().addCode(std::vector<std::uint8_t>{1, 2, 0}));
    b.setFormula1(formulaPool().addCode(std::vector<std::uint8_t>{1, 2, 0}));
    EXPECT_EQ(a, b);
    b.setFormula1(formulaPool().addCode(std::vector<std::uint8_t>{1, 3, 0}));
    EXPECT_FALSE(a == b);
    b.setFormula1(kNoHandle);
    EXPECT_FALSE(a == b);
}

// The single-cell lookup at (2,2) returns the later entry. The range (2,2)-(4,4) spills past entry
// 1's corner at (3,3), so only entry 0 holds it whole. The range (9,9)-(10,10) crosses the last
// row and column, so no entry holds it and the result is -1.
TEST_F(ValidationListTest, LookupFindsTheLastEntryHoldingTheWholeRange) {
    list().add(ruleOfType(ValidationType::Integer), cells(0, 0, 9, 9), 0);
    list().add(ruleOfType(ValidationType::Decimal), cells(2, 2, 3, 3), 1);
    EXPECT_EQ(list().ruleAt(2, 2), 1);
    EXPECT_EQ(list().ruleAt(5, 5), 0);
    EXPECT_EQ(list().ruleAt(cells(2, 2, 4, 4)), 0);
    EXPECT_EQ(list().ruleAt(cells(9, 9, 10, 10)), -1);
}

TEST_F(ValidationListTest, CuttingAHoleLeavesFourPiecesAtTheEntrysPlace) {
    list().add(ruleOfType(ValidationType::Integer), cells(0, 0, 9, 9), 0); // under everything
    list().add(ruleOfType(ValidationType::Decimal), cells(1, 1, 5, 5), 1); // the 5x5
    list().add(ruleOfType(ValidationType::Date), cells(4, 4, 4, 4), 2);    // wins over it
    // The hole splits each entry into rows above, rows below, and left and right strips beside the
    // hole. Entry 2 lies wholly inside the hole and disappears.
    list().cut(cells(2, 2, 4, 4));

    // The first entry met the hole too, so it is in pieces as well.
    const std::vector<RangeRef> expected = {
        cells(0, 0, 1, 9), cells(5, 0, 9, 9), cells(2, 0, 4, 1), cells(2, 5, 4, 9),
        cells(1, 1, 1, 5), cells(5, 1, 5, 5), cells(2, 1, 4, 1), cells(2, 5, 4, 5),
    };
    EXPECT_EQ(ranges(), expected);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(list()[i].rule->type(), ValidationType::Decimal) << i;
    // The four Decimal pieces still share the one rule they were cut from.
    EXPECT_EQ(list().shareCount(4), 4);
    // The later rule still wins where the pieces overlap the earlier one's.
    EXPECT_EQ(list()[list().ruleAt(5, 1)].rule->type(), ValidationType::Decimal);
    // The cell is inside the hole, so nothing validates it any more.
    EXPECT_EQ(list().ruleAt(3, 3), -1);
}

TEST_F(ValidationListTest, JoinMergesTouchingPiecesOfOneRuleBackIntoOne) {
    list().add(ruleOfType(ValidationType::Integer), cells(0, 0, 4, 4), 0);
    // The cut leaves four pieces around (2,2), and the equal rule added at the end fills the gap,
    // so join can merge all five.
    list().cut(cells(2, 2, 2, 2));
    list().add(ruleOfType(ValidationType::Integer), cells(2, 2, 2, 2), list().size());
    list().join();
    EXPECT_EQ(ranges(), std::vector<RangeRef>{cells(0, 0, 4, 4)});
    // Equal rules are shared, so the rebuilt entry has a single holder.
    EXPECT_EQ(list().shareCount(0), 1);
}

TEST_F(ValidationListTest, JoinKeepsAPairApartWhenAnEntryBetweenMeetsTheLaterOne) {
    list().add(ruleOfType(ValidationType::Integer), cells(0, 0, 0, 1), 0);
    list().add(ruleOfType(ValidationType::Decimal), cells(0, 2, 0, 2), 1);
    list().add(ruleOfType(ValidationType::Integer), cells(0, 2, 0, 3), 2);
    list().add(ruleOfType(ValidationType::Integer), cells(1, 0, 1, 1), 3);
    // The first entry and the third touch side by side, but the Decimal entry between them
    // overlaps the third, so they are not merged. Moving the third's cells up to the first's place
    // would put them under the Decimal rule.
    list().join();
    // The first and last join (nothing between meets row 1); the third stays behind the
    // Decimal entry it wins over.
    EXPECT_EQ(ranges(),
              (std::vector<RangeRef>{cells(0, 0, 1, 1), cells(0, 2, 0, 2), cells(0, 2, 0, 3)}));
    // The lookup at column 2, row 0 meets both the Decimal entry and the later Integer entry, and
    // the later one wins.
    EXPECT_EQ(list()[list().ruleAt(2, 0)].rule->type(), ValidationType::Integer);
}

// Joining pair by pair as the rule reads: the first pair (by earlier entry, then later entry)
// that may join is joined, and the scan starts over.
std::vector<RangeRef> joinedOneByOne(std::vector<ValidationEntry> entries) {
    // Two ranges touch only when they share both row bounds and sit side by side in columns, or
    // share both column bounds and are stacked. Overlap does not count. For example, (0,0,0,1) and
    // (0,2,0,3) give (0,0,0,3).
    const auto touch = [](const RangeRef& a, const RangeRef& b) -> std::optional<RangeRef> {
        const bool sameRows = a.firstRow == b.firstRow && a.lastRow == b.lastRow;
        const bool sameColumns = a.firstColumn == b.firstColumn && a.lastColumn == b.lastColumn;
        if (!(sameRows &&
              (a.lastColumn + 1 == b.firstColumn || b.lastColumn + 1 == a.firstColumn)) &&
            !(sameColumns && (a.lastRow + 1 == b.firstRow || b.lastRow + 1 == a.firstRow)))
            return std::nullopt;
        return cells(std::min(a.firstRow, b.firstRow), std::min(a.firstColumn, b.firstColumn),
                     std::max(a.lastRow, b.lastRow), std::max(a.lastColumn, b.lastColumn));
    };
    // The scan restarts after each join, because the grown range may now touch entries it did not
    // touch before.
    for (bool joinedOne = true; joinedOne;) {
        joinedOne = false;
        for (std::size_t i = 0; i < entries.size() && !joinedOne; ++i) {
            for (std::size_t j = i + 1; j < entries.size() && !joinedOne; ++j) {
                const auto both = touch(entries[i].range, entries[j].range);
                // Rules are compared as the handles the list shares, so equal rules compare equal
                // here.
                if (entries[i].rule != entries[j].rule || !both)
                    continue;
                bool blocked = false;
                // Any entry between the pair that meets the later range blocks the pair. The merge
                // keeps the earlier position, and the later range would then lose to that entry.
                for (std::size_t k = i + 1; k < j; ++k)
                    blocked |= entries[k].range.intersects(entries[j].range);
                if (blocked)
                    continue;
                // The merged range stays at the earlier entry's position and the later entry is
                // dropped.
                entries[i].range = *both;
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(j));
                joinedOne = true;
            }
        }
    }
    std::vector<RangeRef> all;
    for (const ValidationEntry& entry : entries)
        all.push_back(entry.range);
    return all;
}

TEST_F(ValidationListTest, JoinGivesWhatJoiningPairByPairGives) {
    // The fixed seed makes a failing round reproducible by its number.
    std::mt19937 random(7);
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 300; ++round) {
        list().clear();
        // Ranges of one or two rows and columns in a six-by-four corner make touching pairs
        // common, and about a third of the rules are Decimal to create blocking entries.
        const int entries = 2 + below(40);
        for (int i = 0; i < entries; ++i) {
            const int row = below(6);
            const int column = below(4);
            list().add(
                ruleOfType(below(3) == 0 ? ValidationType::Decimal : ValidationType::Integer),
                cells(row, column, row + below(2), column + below(2)), list().size());
        }
        const std::vector<RangeRef> expected = joinedOneByOne(list().entries());
        list().join();
        ASSERT_EQ(ranges(), expected) << "round " << round;
    }
}

// In shift, the flag picks rows or columns, and a negative count deletes that many. Ranges at or
// beyond the start move, ranges spanning it grow or shrink, and ranges wholly deleted or pushed
// past row 65535 are dropped.
TEST_F(ValidationListTest, ShiftMovesGrowsShrinksAndDropsRanges) {
    struct Case {
        bool rows;
        int at;
        int count;
        RangeRef before;
        // An empty value means the entry is expected to be removed.
        std::optional<RangeRef> after;
    };
    const Case cases[] = {
        {true, 0, 2, cells(3, 1, 5, 2), cells(5, 1, 7, 2)},    // rows inserted above
        {true, 4, 2, cells(3, 1, 5, 2), cells(3, 1, 7, 2)},    // inserted inside: grows
        {true, 6, 2, cells(3, 1, 5, 2), cells(3, 1, 5, 2)},    // inserted below: stays
        {true, 4, -1, cells(3, 1, 5, 2), cells(3, 1, 4, 2)},   // deleted inside: shrinks
        {true, 3, -3, cells(3, 1, 5, 2), std::nullopt},        // deleted whole: goes
        {false, 0, -1, cells(3, 1, 5, 2), cells(3, 0, 5, 1)},  // a column deleted before
        {true, 0, 4, cells(65534, 0, 65535, 0), std::nullopt}, // pushed past the grid
        {true, 0, 1, cells(65530, 0, 65535, 0), cells(65531, 0, 65535, 0)},
    };
    for (const Case& c : cases) {
        list().clear();
        list().add(ruleOfType(ValidationType::Integer), c.before, 0);
        list().shift(c.rows, c.at, c.count);
        if (c.after)
            EXPECT_EQ(ranges(), std::vector<RangeRef>{*c.after}) << c.at << " " << c.count;
        else
            EXPECT_TRUE(list().empty()) << c.at << " " << c.count;
    }
}

} // namespace
} // namespace vexa::model
