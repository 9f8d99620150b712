/*
 * Checks Freeze Titles and keyboard navigation on the active sheet. Navigation's helpers enter
 * values under one formula::DeferredRecalculation, move the active cell with a one-cell selection,
 * scroll the view, and print the selection with the active cell. The target helper asks keyTarget
 * where a key would go from a cell, using Viewport{12, 5}. Table cases pair a start cell and a key
 * with modifiers with the expected cell, and the freeze cases also check the frozen bands and the
 * scroll position after freezing.
 */
#include "editing/navigation.h"
#include "editing_fixture.h"

#include "formula/recalc.h"

#include <string>
#include <vector>

namespace vexa::editing {
namespace {

class Navigation : public EditingTest {
protected:
    model::Sheet& sheet() { return *book->activeSheet(); }
    model::SheetView& view() { return sheet().view(); }

    void enter(const std::vector<const char*>& cells) {
        // One DeferredRecalculation object spans every entry made in the loop.
        formula::DeferredRecalculation once(*book);
        for (const char* cell : cells) {
            const formula::CellPosition p = at(cell);
            ASSERT_TRUE(formula::enterCell(*book, 0, p.column, p.row, u"1").ok) << cell;
        }
    }
    void activate(const char* cell) {
        const formula::CellPosition p = at(cell);
        view().activeColumn = static_cast<std::int16_t>(p.column);
        view().activeRow = static_cast<std::uint16_t>(p.row);
        view().selection = range(cell, cell);
    }
    void showFrom(const char* cell) {
        const formula::CellPosition p = at(cell);
        view().leftColumn = static_cast<std::int16_t>(p.column);
        view().topRow = static_cast<std::uint16_t>(p.row);
    }
    // The key's target from the cell as a name, "-" when the key does nothing.
    std::string target(const char* from, NavigationKey key, KeyModifiers modifiers) {
        // Every target uses the same Viewport{12, 5}, which the page keys move by.
        const auto cell = keyTarget(sheet(), at(from), key, modifiers, Viewport{12, 5});
        return cell ? u8(formula::columnLetters(cell->column)) + std::to_string(cell->row + 1)
                    : "-";
    }
    std::string selection() {
        const model::RangeRef& s = view().selection;
        const auto name = [](int column, int row) {
            return u8(formula::columnLetters(column)) + std::to_string(row + 1);
        };
        // Prints first:last and then the active cell, such as "B2:C3 B2".
        return name(s.firstColumn, s.firstRow) + ":" + name(s.lastColumn, s.lastRow) + " " +
               name(view().activeColumn, view().activeRow);
    }
};

// ---- Freeze Titles -----------------------------------------------------------------------------

struct FreezeCase {
    const char* firstShown;
    const char* active;
    // Frozen columns and rows as first-last (1-based, "" when not frozen), then the first
    // column and row shown afterwards.
    const char* columns;
    const char* rows;
    int leftColumn;
    int topRow;
};

TEST_F(Navigation, FreezingKeepsWhatLiesAboveAndLeftOfTheActiveCell) {
    const FreezeCase cases[] = {
        {"A1", "D5", "1-3", "1-4", 3, 4}, {"A1", "A1", "", "", 0, 0},
        {"A1", "D1", "1-3", "", 3, 0},    {"A1", "A7", "", "1-6", 0, 6},
        {"B3", "D5", "2-3", "3-4", 3, 4}, {"B3", "B3", "", "", 1, 2},
    };
    for (const FreezeCase& c : cases) {
        SCOPED_TRACE(std::string(c.firstShown) + " " + c.active);
        // Each case starts from a default view, so no earlier freeze carries over.
        view() = model::SheetView{};
        showFrom(c.firstShown);
        activate(c.active);
        book->setModified(false);
        // A fresh freeze returns false and still sets the modified flag.
        EXPECT_FALSE(freezeTitles(sheet()));
        const model::SheetView& v = view();
        const auto band = [](bool on, int first, int last) {
            // Bands are printed 1-based: an active D5 freezes columns 1-3 and rows 1-4 and scrolls
            // to 0-based column 3, row 4, right after them.
            return on ? std::to_string(first + 1) + "-" + std::to_string(last + 1) : "";
        };
        EXPECT_EQ(band(v.columnsFrozen, v.firstFrozenColumn, v.lastFrozenColumn), c.columns);
        EXPECT_EQ(band(v.rowsFrozen, v.firstFrozenRow, v.lastFrozenRow), c.rows);
        EXPECT_EQ(v.leftColumn, c.leftColumn);
        EXPECT_EQ(v.topRow, c.topRow);
        EXPECT_TRUE(book->modified());
    }
}

TEST_F(Navigation, UnfreezingScrollsBackToTheFirstFrozenCell) {
    showFrom("B3");
    activate("D5");
    freezeTitles(sheet());
    // The second call unfreezes, returns true and scrolls back to B3, the first frozen cell:
    // column 1, row 2.
    EXPECT_TRUE(freezeTitles(sheet()));
    EXPECT_EQ(view().leftColumn, 1);
    EXPECT_EQ(view().topRow, 2);
    EXPECT_FALSE(titlesFrozen(view()));
    EXPECT_EQ(view().lastFrozenColumn, 0);
    EXPECT_EQ(view().lastFrozenRow, 0);
    // With an explicit on, the first call freezes, and a second call leaves the titles frozen.
    EXPECT_FALSE(freezeTitles(sheet(), true));
    EXPECT_TRUE(freezeTitles(sheet(), true));
    EXPECT_TRUE(titlesFrozen(view())) << "an explicit on keeps the titles frozen";
}

// ---- keyboard moves ----------------------------------------------------------------------------

struct KeyCase {
    const char* from;
    NavigationKey key;
    KeyModifiers modifiers;
    const char* to; // "-" for no move
};

constexpr KeyModifiers kPlain{};
constexpr KeyModifiers kCtrl{false, true, false};
constexpr KeyModifiers kAlt{false, false, true};

// Data in B2:D2, F2 and G6; column E and row 8 hidden; B10:C11 merged; 12 rows and 5
// columns fit in the window.
TEST_F(Navigation, KeysLeadToTheirCells) {
    enter({"B2", "C2", "D2", "F2", "G6"});
    sheet().setColumnHidden(4, 4, true);
    sheet().setRowHidden(7, true);
    ASSERT_TRUE(sheet().addMerged(range("B10", "C11")));
    using enum NavigationKey;
    // Plain moves skip hidden column E and row 8 and step over the whole merged B10:C11; Ctrl
    // moves stop at the ends of data blocks; End goes to the row's last data cell or to column A
    // in an empty row; page keys move 11 or more rows and clamp at row 65536, and with Alt move by
    // columns and clamp at A and IV.
    const KeyCase cases[] = {
        {"A1", Down, kPlain, "A2"},
        {"A1", Up, kPlain, "-"},
        {"A1", Left, kPlain, "-"},
        {"A1", Right, kPlain, "B1"},
        {"D1", Right, kPlain, "F1"},
        {"F1", Left, kPlain, "D1"},
        {"A7", Down, kPlain, "A9"},
        {"A9", Up, kPlain, "A7"},
        {"B10", Right, kPlain, "D10"},
        {"B10", Down, kPlain, "B12"},
        {"C11", Up, kPlain, "C9"},
        {"IV1", Right, kPlain, "-"},
        {"A65536", Down, kPlain, "-"},
        {"A2", Right, kCtrl, "B2"},
        {"B2", Right, kCtrl, "D2"},
        {"D2", Left, kCtrl, "B2"},
        {"G1", Down, kCtrl, "G6"},
        {"D5", Home, kPlain, "A5"},
        {"A5", Home, kPlain, "-"},
        {"D5", Home, kCtrl, "A1"},
        {"A2", End, kPlain, "F2"},
        {"C4", End, kPlain, "A4"},
        {"A1", End, kCtrl, "G6"},
        {"A1", PageDown, kPlain, "A12"},
        {"A30", PageUp, kPlain, "A17"},
        {"A30", PageUp, kCtrl, "A17"},
        {"A5", PageUp, kPlain, "A1"},
        {"A1", PageDown, kCtrl, "-"},
        {"A65530", PageDown, kPlain, "A65536"},
        {"A1", PageDown, kAlt, "F1"},
        {"F1", PageUp, kAlt, "B1"},
        {"IU1", PageDown, kAlt, "IV1"},
        {"B1", PageUp, kAlt, "A1"},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(target(c.from, c.key, c.modifiers), c.to)
            << c.from << " key " << static_cast<int>(c.key);
}

TEST_F(Navigation, FrozenTitlesBoundTheMoves) {
    showFrom("B3");
    activate("C4");
    // With B3 shown and C4 active, freezing fixes column B and row 3; no move goes above or left
    // of them, and Home and Ctrl+Home stop at them.
    freezeTitles(sheet());
    using enum NavigationKey;
    const KeyCase cases[] = {
        {"C3", Up, kPlain, "-"},    {"B5", Left, kPlain, "-"},    {"E7", Home, kCtrl, "B3"},
        {"E7", Home, kPlain, "B7"}, {"C5", PageUp, kPlain, "C3"}, {"E3", Left, kCtrl, "B3"},
        {"C9", Up, kCtrl, "C3"},    {"C4", Up, kPlain, "C3"},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(target(c.from, c.key, c.modifiers), c.to)
            << c.from << " key " << static_cast<int>(c.key);
}

TEST_F(Navigation, PressingMovesOrStretchesTheSelection) {
    ASSERT_TRUE(sheet().addMerged(range("D2", "E3")));
    activate("B2");
    const KeyModifiers shift{true, false, false};
    const std::vector<std::pair<NavigationKey, KeyModifiers>> keys = {
        {NavigationKey::Down, shift},  {NavigationKey::Right, shift},
        {NavigationKey::Up, shift},    {NavigationKey::Right, shift},
        {NavigationKey::Left, kPlain}, {NavigationKey::Right, kPlain},
    };
    // Shift stretches from the anchor B2, and a stretch into the merged D2:E3 takes it whole;
    // plain moves collapse the selection to one cell.
    const char* expected[] = {"B2:B3 B2", "B2:C3 B2", "B2:C2 B2",
                              "B2:E3 B2", "A2:A2 A2", "B2:B2 B2"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(pressKey(sheet(), keys[i].first, keys[i].second, Viewport{12, 5}));
        EXPECT_EQ(selection(), expected[i]) << "key " << i;
    }
    EXPECT_TRUE(pressKey(sheet(), NavigationKey::Right, kPlain, Viewport{12, 5}));
    EXPECT_EQ(selection(), "C2:C2 C2");
    EXPECT_TRUE(pressKey(sheet(), NavigationKey::Right, kPlain, Viewport{12, 5}));
    EXPECT_EQ(selection(), "D2:E3 D2") << "a merged area is selected whole";
    // Ctrl+PageDown moves nothing, and pressKey reports false.
    EXPECT_FALSE(pressKey(sheet(), NavigationKey::PageDown, kCtrl, Viewport{12, 5}));
}

} // namespace
} // namespace vexa::editing
