/*
 * Tests find, find next, replace and go to. The Find fixture resets the shared search settings
 * before and after each test and installs a headless platform host for the test's duration. Its
 * helpers move the active cell, read it back as a cell name, collect the cells a search visits,
 * and read and clear the pending error code. Table-driven cases cover cell matching and
 * replacement. Other tests check what text a cell is compared by, the row and column walk with its
 * single wrap, searching inside a multi-cell selection, and how go to parses a reference.
 */
#include "editing_fixture.h"

#include "editing/find.h"
#include "editing/validation.h"
#include "platform/platform.h"

#include <vector>

namespace vexa::editing {
namespace {

class Find : public EditingTest {
protected:
    // searchSettings() is shared state that tests assign into, so it is reset here and again in
    // TearDown; otherwise one test's find text or look-in would carry into the next. TearDown
    // undoes the steps in reverse order: it clears the host, resets the settings, then runs the
    // base teardown.
    void SetUp() override {
        EditingTest::SetUp();
        searchSettings() = SearchSettings{};
        platform::setHost(&host);
    }
    void TearDown() override {
        platform::setHost(nullptr);
        searchSettings() = SearchSettings{};
        EditingTest::TearDown();
    }

    // Makes the cell both the whole selection and the active cell, as a click would; the view
    // stores the row as uint16 and the column as int16, hence the casts.
    void activate(const char* cell) {
        const formula::CellPosition p = at(cell);
        model::SheetView& view = book->activeSheet()->view();
        view.selection = range(cell, cell);
        view.activeRow = static_cast<std::uint16_t>(p.row);
        view.activeColumn = static_cast<std::int16_t>(p.column);
    }
    // The row is stored from zero, so activeColumn 1 and activeRow 1 read back as "B2".
    std::string active() const {
        const model::SheetView& view = book->activeSheet()->view();
        return u8(formula::columnLetters(view.activeColumn)) + std::to_string(view.activeRow + 1);
    }
    // The cells a Find and then Find next visit, until one fails.
    std::vector<std::string> visits(int most) {
        std::vector<std::string> cells;
        // The condition tests found before decrementing, so a failed search ends the list at once;
        // since the walk wraps forever while matches exist, most is what ends it, e.g. visits(10)
        // gives at most ten names.
        for (bool found = findCommand(*book); found && most-- > 0; found = findAgain(*book))
            cells.push_back(active());
        return cells;
    }
    // Clearing the error here means the next expectation does not see a code left by an earlier
    // call.
    model::ErrorCode takeError() {
        const model::ErrorCode code = model::currentError();
        model::clearError();
        return code;
    }

    // Owned by the fixture; its address is handed to the platform in SetUp and withdrawn in
    // TearDown.
    platform::HeadlessHost host;
};

// ---- matching a cell ---------------------------------------------------------------------------

struct MatchCase {
    const char* name;
    const char* find;
    const char* text;
    bool entire, caseSensitive, wildcards;
    bool matches;
};

// Without wildcards, ? and * are literal, so "a?c" is not found in "abc". With entire cells on, a
// wildcard pattern must cover the whole text, so "a?c" fails on "Xabc Y" but matches it when
// entire is off. Case is ignored unless caseSensitive is set.
const MatchCase kMatchCases[] = {
    {"contains", "ab", "Cab", false, false, false, true},
    {"contains ignores case", "AB", "cab", false, false, false, true},
    {"contains with case", "AB", "cab", false, true, false, false},
    {"entire refuses a part", "ab", "Cab", true, false, false, false},
    {"entire ignores case", "CAB", "cab", true, false, false, true},
    {"entire with case", "CAB", "cab", true, true, false, false},
    {"wildcard within", "a?c", "abc", false, false, true, true},
    {"wildcard inside a longer text", "a?c", "Xabc Y", false, false, true, true},
    {"entire wildcard refuses a longer text", "a?c", "Xabc Y", true, false, true, false},
    {"entire wildcard", "a?c", "abc", true, false, true, true},
    {"wildcard star", "x*z", "a xyyz b", false, false, true, true},
    {"wildcard marks are plain without wildcards", "a?c", "abc", false, false, false, false},
    {"wildcard ignores case", "A?C", "abc", false, false, true, true},
    {"wildcard with case", "A?C", "abc", false, true, true, false},
};

// Each case uses its own SearchSettings, passed explicitly, so the shared settings play no part;
// the name is streamed to label a failing case.
TEST_F(Find, MatchesCellTexts) {
    for (const MatchCase& c : kMatchCases) {
        SearchSettings settings;
        settings.findText = u16(c.find);
        settings.entireCells = c.entire;
        settings.caseSensitive = c.caseSensitive;
        settings.wildcards = c.wildcards;
        EXPECT_EQ(cellTextMatches(u16(c.text), settings), c.matches) << c.name;
    }
}

// The pattern needs two b's: 4000 a's plus one b has only one and must fail, while "...bab" has
// two and must match. The 120 stars must still settle within the test's run.
TEST_F(Find, ManyStarsStayBounded) {
    SearchSettings settings;
    settings.findText = u16(std::string(60, '*') + "b" + std::string(60, '*') + "b");
    settings.wildcards = true;
    EXPECT_FALSE(cellTextMatches(std::u16string(4000, u'a') + u"b", settings));
    EXPECT_TRUE(cellTextMatches(std::u16string(4000, u'a') + u"bab", settings));
}

// ---- what a cell is compared by ---------------------------------------------------------------

TEST_F(Find, ValuesCompareTheShownTextFormulasTheContents) {
    // A3 shows 3 from its formula, and B1 stores 0.25 but shows "25.00%": Values compares the
    // shown text and Formulas the cell contents.
    type("A1", "1");
    type("A2", "2");
    type("A3", "=A1+A2");
    type("B1", "25%");
    const model::Sheet& sheet = *book->activeSheet();
    const formula::CellPosition a3 = at("A3");
    const formula::CellPosition b1 = at("B1");
    EXPECT_EQ(u8(searchedText(sheet, a3.column, a3.row, LookIn::Values)), "3");
    EXPECT_EQ(u8(searchedText(sheet, a3.column, a3.row, LookIn::Formulas)), "=A1+A2");
    EXPECT_EQ(u8(searchedText(sheet, b1.column, b1.row, LookIn::Values)), "25.00%");
    EXPECT_EQ(u8(searchedText(sheet, b1.column, b1.row, LookIn::Formulas)), "0.25");

    // Under the default look-in, "a1+" is not in the shown "3", so the find fails with
    // NoMatchingData and leaves A1 active. With Formulas it matches "=A1+A2" because case is
    // ignored.
    activate("A1");
    searchSettings().findText = u"a1+";
    EXPECT_FALSE(findCommand(*book));
    EXPECT_EQ(takeError(), model::ErrorCode::NoMatchingData);
    EXPECT_EQ(active(), "A1");
    searchSettings().lookIn = LookIn::Formulas;
    EXPECT_TRUE(findCommand(*book));
    EXPECT_EQ(active(), "A3");
}

// ---- the walk ----------------------------------------------------------------------------------

TEST_F(Find, WalksByLinesAndByColumns) {
    // Filled cells: A1 and C1 in row 1, B2 and C2 in row 2, A3 and B3 in row 3. By rows from B2,
    // the walk gives B2, C2, A3, B3, then wraps to A1, C1 and starts over.
    for (const char* cell : {"A1", "C1", "B2", "C2", "A3", "B3"})
        type(cell, "x");
    activate("B2");
    searchSettings().findText = u"x";
    // The active cell first, then on along the row, wrapping once back to it.
    EXPECT_EQ(visits(10), (std::vector<std::string>{"B2", "C2", "A3", "B3", "A1", "C1", "B2", "C2",
                                                    "A3", "B3"}));
    activate("B2");
    searchSettings().order = SearchOrder::Columns;
    // By columns, from B2 it goes down column B (B2, B3), then to column C from the top (C1, C2),
    // then wraps to column A (A1, A3).
    EXPECT_EQ(visits(6), (std::vector<std::string>{"B2", "B3", "C1", "C2", "A1", "A3"}));
}

TEST_F(Find, WrapsOnceAndStopsAtTheActiveCell) {
    type("A1", "x");
    // D9 holds a different text, so from D9 the search wraps to A1, the only "x".
    type("D9", "y");
    searchSettings().findText = u"x";
    activate("D9");
    EXPECT_TRUE(findCommand(*book));
    EXPECT_EQ(active(), "A1");
    // Find next from the only match comes back to it without examining it.
    EXPECT_FALSE(findAgain(*book));
    EXPECT_EQ(takeError(), model::ErrorCode::NoMatchingData);
    EXPECT_EQ(active(), "A1");
    // A blank active cell is not examined first.
    activate("B5");
    searchSettings().findText = u"";
    EXPECT_TRUE(findCommand(*book));
    EXPECT_EQ(active(), "D9");
}

// Only A1 lies outside B1:C3, and it is never visited. takeSearchArea must run before activate,
// because activate replaces the selection with a single cell; the search stays within the area
// already taken.
TEST_F(Find, SearchesTheSelectionWhenItHoldsMoreThanOneCell) {
    for (const char* cell : {"A1", "B2", "C3"})
        type(cell, "x");
    select("B1", "C3");
    takeSearchArea(*book);
    activate("B1");
    searchSettings().findText = u"x";
    EXPECT_EQ(visits(5), (std::vector<std::string>{"B2", "C3", "B2", "C3", "B2"}));
}

// ---- replacing -------------------------------------------------------------------------------

struct ReplaceCase {
    const char* name;
    const char* typed;
    const char* find;
    const char* replacement;
    ReplaceMode mode;
    bool entire;
    const char* shownAfter;
};

// "banana" becomes "baanaanaa": the scan goes on after each inserted "aa", so new a's are not
// replaced again. FindNext then ReplaceOne changes only the first occurrence, so "11" becomes
// "21".
const ReplaceCase kReplaceCases[] = {
    {"replace takes the first occurrence", "11", "1", "2", ReplaceMode::FindNext, false, "21"},
    {"replace all takes every occurrence", "11", "1", "2", ReplaceMode::ReplaceAll, false, "22"},
    {"a formula's references", "=A1+1", "A1", "B1", ReplaceMode::ReplaceAll, false, "=B1+1"},
    {"a longer text goes on after it", "banana", "a", "aa", ReplaceMode::ReplaceAll, false,
     "baanaanaa"},
    {"case folded", "Abc abc", "ABC", "x", ReplaceMode::ReplaceAll, false, "x x"},
    {"entire cells replace the whole text", "cab", "CAB", "new", ReplaceMode::ReplaceAll, true,
     "new"},
    {"entire cells keep a part", "cab", "ab", "new", ReplaceMode::ReplaceAll, true, "cab"},
};

// Each case retypes B2 and retakes the search area from a single active cell. FindNext first finds
// a cell, then ReplaceOne replaces in it. A finished walk may leave an error, hence clearError.
// The "=A1+1" case needs a Formulas look-in, and the last check shows replacing leaves lookIn set
// to Formulas.
TEST_F(Find, ReplacesInFoundCells) {
    for (const ReplaceCase& c : kReplaceCases) {
        type("B2", c.typed);
        activate("A1");
        takeSearchArea(*book);
        searchSettings().findText = u16(c.find);
        searchSettings().replaceText = u16(c.replacement);
        searchSettings().entireCells = c.entire;
        if (c.mode == ReplaceMode::ReplaceAll) {
            replaceCommand(*book, ReplaceMode::ReplaceAll);
        } else if (replaceCommand(*book, ReplaceMode::FindNext)) {
            replaceStep(*book, ReplaceMode::ReplaceOne);
        }
        model::clearError();
        EXPECT_EQ(shown("B2"), c.shownAfter) << c.name;
    }
    EXPECT_EQ(searchSettings().lookIn, LookIn::Formulas);
}

// A3's "11" becomes 22 and stays a number, so B3's "=A3*2" now computes 44. B3 holds no "1" and is
// unchanged. Each replaced cell is its own typing step: the last one, C5, names the undo label; a
// first undo restores C5 and a second restores A3, giving 11 and 22.
TEST_F(Find, ReplacedNumbersAreTypedAndEachCellIsOneTypingStep) {
    type("A3", "11");
    type("B3", "=A3*2");
    type("C5", "x1");
    activate("A1");
    searchSettings().findText = u"1";
    searchSettings().replaceText = u"2";
    EXPECT_FALSE(replaceCommand(*book, ReplaceMode::ReplaceAll));
    EXPECT_EQ(book->activeSheet()->kindAt(0, 2), model::ValueKind::Number);
    EXPECT_EQ(computed("B3"), "44");
    EXPECT_EQ(shown("C5"), "x2");
    EXPECT_EQ(u8(history().undoLabel()), "Undo Typing in C5");
    ASSERT_TRUE(history().undo(*book));
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(shown("A3"), "11");
    EXPECT_EQ(computed("B3"), "22");
}

// The empty find text refuses the replace with NoMatchingData and leaves A1 unchanged.
TEST_F(Find, ReplaceRefusesAnEmptyFindText) {
    type("A1", "abc");
    searchSettings().replaceText = u"x";
    EXPECT_FALSE(replaceCommand(*book, ReplaceMode::ReplaceAll));
    EXPECT_EQ(takeError(), model::ErrorCode::NoMatchingData);
    EXPECT_EQ(shown("A1"), "abc");
}

// Each "a" becomes "aa", which still contains "a". Replace All stops once the walk returns to its
// start, so each cell is replaced exactly once; it returns false without leaving an error pending.
TEST_F(Find, ReplaceAllEndsWhenTheWalkComesRound) {
    for (const char* cell : {"A1", "B1", "A2"})
        type(cell, "a");
    activate("B1");
    searchSettings().findText = u"a";
    searchSettings().replaceText = u"aa";
    EXPECT_FALSE(replaceCommand(*book, ReplaceMode::ReplaceAll));
    EXPECT_FALSE(model::errorPending());
    for (const char* cell : {"A1", "B1", "A2"})
        EXPECT_EQ(shown(cell), "aa") << cell;
}

// The active cell is found first (A2). A FindNext step skips it to A3; ReplaceOne changes A3 and
// moves on to A1. The next FindNext would reach A2, the first found cell, so it returns false
// without error. Only A3 becomes "r".
TEST_F(Find, ReplaceStepsGoOnUntilTheFirstFoundCell) {
    for (const char* cell : {"A1", "A2", "A3"})
        type(cell, "q");
    activate("A2");
    searchSettings().findText = u"q";
    searchSettings().replaceText = u"r";
    ASSERT_TRUE(replaceCommand(*book, ReplaceMode::FindNext));
    EXPECT_EQ(active(), "A2");
    EXPECT_TRUE(replaceStep(*book, ReplaceMode::FindNext));
    EXPECT_EQ(active(), "A3");
    EXPECT_TRUE(replaceStep(*book, ReplaceMode::ReplaceOne));
    EXPECT_EQ(active(), "A1");
    EXPECT_FALSE(replaceStep(*book, ReplaceMode::FindNext));
    EXPECT_FALSE(model::errorPending());
    EXPECT_EQ(shown("A2"), "q");
    EXPECT_EQ(shown("A3"), "r");
    EXPECT_EQ(shown("A1"), "q");
}

// The rule allows whole numbers from 1 to 20 and is applied while A1:A2 is selected. Replacing 1
// with 9 would turn A1's 11 into 99, which the rule refuses, so A1 keeps 11; A2's 1 becomes 9,
// which passes.
TEST_F(Find, AReplacementTheRuleRefusesLeavesTheCell) {
    type("A1", "11");
    type("A2", "1");
    select("A1", "A2");
    ValidationFields fields;
    fields.type = model::ValidationType::Integer;
    fields.op = model::ValidationOperator::Between;
    fields.field1 = u"1";
    fields.field2 = u"20";
    const std::optional<model::ValidationRule> rule =
        ruleFromFields(*book, startingRule(*book), fields);
    ASSERT_TRUE(rule.has_value());
    ASSERT_TRUE(applyValidation(*book, *rule, false));
    activate("A1");
    searchSettings().findText = u"1";
    searchSettings().replaceText = u"9";
    replaceCommand(*book, ReplaceMode::ReplaceAll);
    model::clearError();
    EXPECT_EQ(shown("A1"), "11"); // 99 lies outside the rule
    EXPECT_EQ(shown("A2"), "9");
}

// The text has kReplacedTextLimit-5 x's and three a's; replacing all three with "bb" would give
// limit-5+6 = limit+1 units. The result instead holds exactly kReplacedTextLimit. A text of
// kReplacedTextLimit a's with false as the last argument gives no result at all.
TEST_F(Find, ReplacedTextsStayWithinTheLimit) {
    SearchSettings settings;
    settings.findText = u"a";
    settings.replaceText = u"bb";
    const std::u16string nearLimit = std::u16string(kReplacedTextLimit - 5, u'x') + u"aaa";
    const std::optional<std::u16string> text = replacedText(nearLimit, settings, true);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), kReplacedTextLimit);
    EXPECT_FALSE(replacedText(std::u16string(kReplacedTextLimit, u'a'), settings, false));
}

// ---- go to
// ---------------------------------------------------------------------------------------

TEST_F(Find, GoesToAReferenceOnAnySheet) {
    // A sheet-qualified reference switches to sheet index 1 and puts C5 there. The reversed range
    // D4:B2 is ordered as B2:D4, and its top-left B2 becomes active on the same sheet.
    activate("A1");
    ASSERT_TRUE(goTo(*book, u"Sheet2!C5"));
    EXPECT_EQ(book->activeSheet()->index(), 1);
    EXPECT_EQ(active(), "C5");
    ASSERT_TRUE(goTo(*book, u"D4:B2"));
    EXPECT_EQ(book->activeSheet()->index(), 1);
    EXPECT_EQ(book->activeSheet()->view().selection, range("B2", "D4"));
    EXPECT_EQ(active(), "B2");
}

TEST_F(Find, GoToRefusesWhatIsNoReference) {
    activate("B2");
    // An expression, an unknown name, an unfinished range, a quoted string and an empty text are
    // each refused with UnexpectedToken, and the active cell stays at B2.
    for (const char* text : {"1+1", "nosuchname", "A1:", "\"A1\"", ""}) {
        EXPECT_FALSE(goTo(*book, u16(text))) << text;
        EXPECT_EQ(takeError(), model::ErrorCode::UnexpectedToken) << text;
        EXPECT_EQ(active(), "B2") << text;
    }
}

} // namespace
} // namespace vexa::editing
