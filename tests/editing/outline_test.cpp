/*
 * Exercises the outline commands on one workbook: grouping, ungrouping and clearing row and column
 * levels, building an outline from summary formulas, showing levels and detail, the outline bar's
 * buttons, and reading levels back from a native file. The commands act on the active sheet's
 * view, so the fixture's helpers set the selection and active cell before each call. Levels and
 * hidden states are read back as one character per line, so one expectation covers a whole stretch
 * of rows or columns. Most commands record a named history step, which is checked through lastStep
 * and undone or redone through the fixture's history.
 */
#include "editing/outline.h"
#include "editing_fixture.h"

#include "formula/recalc.h"
#include "io/io.h"
#include "native/native.h"

#include <string>
#include <vector>

namespace vexa::editing {
namespace {

class Outline : public EditingTest {
protected:
    // The commands take the whole book and work on its active sheet, so the checks read that same
    // sheet.
    model::Sheet& sheet() { return *book->activeSheet(); }

    // Cells entered without undo steps, recalculated once.
    void enter(const std::vector<std::pair<const char*, const char*>>& cells) {
        // The recalculation waits until `once` leaves scope after the loop, so the cells are
        // recalculated once rather than after every entry.
        formula::DeferredRecalculation once(*book);
        for (const auto& [cell, text] : cells) {
            const formula::CellPosition p = at(cell);
            // ASSERT_TRUE in a void helper returns only from the helper. The streamed cell name
            // shows which entry failed.
            ASSERT_TRUE(formula::enterCell(*book, 0, p.column, p.row, u16(text)).ok) << cell;
        }
    }
    void selectCell(const char* cell) {
        select(cell, cell);
        const formula::CellPosition p = at(cell);
        // Commands that take the data region around a single cell read the active cell, so the
        // active cell is moved together with the one-cell selection.
        sheet().view().activeColumn = static_cast<std::int16_t>(p.column);
        sheet().view().activeRow = static_cast<std::uint16_t>(p.row);
    }
    void selectRows(int first, int last) {
        // RangeRef holds first row, first column, last row, last column; the rows first..last are
        // taken across every column.
        sheet().view().selection =
            model::RangeRef{static_cast<std::uint16_t>(first), 0, static_cast<std::uint16_t>(last),
                            model::kLastColumn};
    }
    // Each row is selected alone and grouped levels[row] times, so {0, 7, 2} gives rows 0–2 levels
    // 0, 7 and 2 and records one "Group" step per grouping.
    void setRowLevels(const std::vector<int>& levels) {
        for (std::size_t row = 0; row < levels.size(); ++row) {
            selectRows(static_cast<int>(row), static_cast<int>(row));
            for (int i = 0; i < levels[row]; ++i)
                ASSERT_TRUE(groupOutline(*book, false));
        }
    }
    // The levels of the first `count` rows (columns), one digit each.
    std::string levels(int count, bool columns = false) {
        std::string out;
        for (int line = 0; line < count; ++line)
            out += std::to_string(columns ? sheet().columnOutlineLevel(line)
                                          : sheet().rowOutlineLevel(line));
        return out;
    }
    // The hidden states of the first `count` rows (columns): h hidden, . shown.
    std::string hidden(int count, bool columns = false) {
        std::string out;
        for (int line = 0; line < count; ++line)
            out += (columns ? sheet().isColumnHidden(line) : sheet().isRowHidden(line)) ? 'h' : '.';
        return out;
    }
    // top() counts the recorded steps, so top() - 1 names the most recent one.
    std::string lastStep() { return u8(history().stepName(history().top() - 1)); }

    // Answers prompts from `answers` and logs each prompt into `transcript`, as the Auto Outline
    // tests check.
    platform::HeadlessHost host;
};

// ---- Group, Ungroup, Clear Outline -------------------------------------------------------------

TEST_F(Outline, GroupAndUngroupStayBetweenZeroAndSeven) {
    struct Case {
        int groups;
        int ungroups;
        int level;
    };
    // Each case is groups, ungroups and the expected level. {9, 2, 5}: nine groups stop at 7 and
    // two ungroups leave 5. {0, 1, 0} and {2, 3, 0}: ungrouping at zero stays at zero.
    const Case cases[] = {{1, 0, 1}, {3, 1, 2}, {7, 0, 7}, {8, 0, 7},
                          {9, 2, 5}, {0, 1, 0}, {2, 3, 0}};
    for (const bool columns : {false, true}) {
        for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
            // Case i on row (column) i + 1.
            const auto line = static_cast<std::uint16_t>(i + 1);
            // For columns the selection is the whole column, from row 0 to kLastRow.
            sheet().view().selection =
                columns ? model::RangeRef{0, static_cast<std::int16_t>(line), model::kLastRow,
                                          static_cast<std::int16_t>(line)}
                        : model::RangeRef{line, 0, line, model::kLastColumn};
            for (int g = 0; g < cases[i].groups; ++g)
                ASSERT_TRUE(groupOutline(*book, columns));
            for (int u = 0; u < cases[i].ungroups; ++u)
                ASSERT_TRUE(ungroupOutline(*book, columns));
            const int level =
                columns ? sheet().columnOutlineLevel(line) : sheet().rowOutlineLevel(line);
            EXPECT_EQ(level, cases[i].level) << (columns ? "column " : "row ") << line;
            // A step is recorded even when ungrouping leaves the level unchanged.
            EXPECT_EQ(lastStep(), cases[i].ungroups > 0 ? "Ungroup" : "Group");
        }
    }
    EXPECT_EQ(levels(9), "012775000");
    EXPECT_EQ(levels(9, true), "012775000");
    // The depth is the deepest level present: the 7 reached in cases 3 and 4.
    EXPECT_EQ(sheet().rowOutlineDepth(), 7);
    EXPECT_EQ(sheet().columnOutlineDepth(), 7);
}

TEST_F(Outline, GroupingEveryRowOfTheSelectionIsUndoneAsOneStep) {
    setRowLevels({0, 7, 2});
    selectRows(0, 3);
    // Rows 0–3 each gain one level, so 0,7,2,0 becomes 1,7,3,1, with 7 capped. Row 4 lies outside
    // the selection and stays 0.
    ASSERT_TRUE(groupOutline(*book, false));
    EXPECT_EQ(levels(5), "17310");
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(levels(5), "07200");
    // After the undo, row 1 still holds 7, so the depth stays 7.
    EXPECT_EQ(sheet().rowOutlineDepth(), 7);
    ASSERT_TRUE(history().redo(*book));
    EXPECT_EQ(levels(5), "17310");
}

TEST_F(Outline, ClearOutlineTakesTheSelectionOrTheWholeSheet) {
    setRowLevels({1, 2, 3, 4});
    sheet().view().selection = model::RangeRef{0, 0, model::kLastRow, 3};
    // Columns 0–3 across all rows, grouped once.
    ASSERT_TRUE(groupOutline(*book, true));
    EXPECT_EQ(levels(4, true), "1111");

    // B2:C3 spans rows 1–2 and columns 1–2, so only those lose their levels: rows 1,2,3,4 become
    // 1,0,0,4 and columns 1,1,1,1 become 1,0,0,1.
    select("B2", "C3");
    ASSERT_TRUE(clearOutline(*book));
    EXPECT_EQ(lastStep(), "Clear Outline");
    EXPECT_EQ(levels(4), "1004");
    EXPECT_EQ(levels(4, true), "1001");

    // H9 lies outside every level. A one-cell selection clears the whole sheet in both directions.
    selectCell("H9");
    ASSERT_TRUE(clearOutline(*book));
    EXPECT_EQ(levels(4), "0000");
    EXPECT_EQ(levels(4, true), "0000");
    EXPECT_EQ(sheet().rowOutlineDepth(), 0);
    EXPECT_EQ(sheet().columnOutlineDepth(), 0);

    // Each clear was its own step, so two undos are needed to return to the state before the first
    // clear.
    ASSERT_TRUE(history().undo(*book));
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(levels(4), "1234");
    EXPECT_EQ(levels(4, true), "1111");
    // The restored row levels reach 4, so the depth is 4 again.
    EXPECT_EQ(sheet().rowOutlineDepth(), 4);
}

// ---- Auto Outline ------------------------------------------------------------------------------

struct AutoCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> cells;
    const char* first; // the selection; one cell takes the data region around it
    const char* last;
    bool columns;
    const char* levels; // of the first ten rows (columns)
};

// For "grand total of two sums", A5 and A9 are summaries at level 1 over rows at level 2, and A10
// adds both sums, giving 0,2,2,2,1,2,2,2,1,0. Qualified references to the same sheet count as
// detail; another sheet's cells and cells outside the selection do not. The mutual cycle stops
// both rows at 7.
const AutoCase kAutoCases[] = {
    {"sum of the rows above",
     {{"A2", "1"}, {"A3", "2"}, {"A4", "3"}, {"A5", "=SUM(A2:A4)"}},
     "A3",
     "A3",
     false,
     "0111000000"},
    {"grand total of two sums",
     {{"A2", "1"},
      {"A3", "2"},
      {"A4", "3"},
      {"A5", "=SUM(A2:A4)"},
      {"A6", "4"},
      {"A7", "5"},
      {"A8", "6"},
      {"A9", "=SUM(A6:A8)"},
      {"A10", "=A5+A9"}},
     "A2",
     "A2",
     false,
     "0222122210"},
    {"a reference qualified to its own sheet",
     {{"A2", "1"}, {"A3", "2"}, {"A4", "=Sheet1!A2+Sheet1!A3:A3"}},
     "A2",
     "A4",
     false,
     "0110000000"},
    {"another sheet's cells are no detail",
     {{"A2", "1"}, {"A3", "2"}, {"A4", "=Sheet2!A2+A3"}},
     "A2",
     "A4",
     false,
     "0010000000"},
    {"cells outside the selection are no detail",
     {{"A1", "1"}, {"A2", "2"}, {"A3", "=A1+A2"}},
     "A2",
     "A3",
     false,
     "0100000000"},
    {"a cycle ends at seven", {{"A1", "=A2+1"}, {"A2", "=A1+1"}}, "A1", "A2", false, "7700000000"},
    {"one row high: by columns",
     {{"A1", "1"}, {"B1", "2"}, {"C1", "=A1+B1"}, {"D1", "=C1*2"}},
     "B1",
     "B1",
     true,
     "2210000000"},
};

TEST_F(Outline, AutoOutlineFollowsTheReferencesOfTheSummaryFormulas) {
    for (const AutoCase& c : kAutoCases) {
        SCOPED_TRACE(c.name);
        // TearDown and SetUp give each case a fresh workbook and history, so levels and steps from
        // one case do not carry into the next.
        TearDown();
        SetUp();
        enter(c.cells);
        select(c.first, c.last);
        sheet().view().activeColumn = static_cast<std::int16_t>(at(c.first).column);
        sheet().view().activeRow = static_cast<std::uint16_t>(at(c.first).row);
        EXPECT_TRUE(autoOutline(*book, host));
        EXPECT_FALSE(model::errorPending());
        EXPECT_EQ(levels(10, c.columns), c.levels);
        // Only one direction is outlined; the other stays at zero throughout.
        EXPECT_EQ(levels(10, !c.columns), "0000000000");
        EXPECT_EQ(lastStep(), "Auto Outline");
        // No outline existed beforehand, so the host is never asked whether to modify one.
        EXPECT_TRUE(host.transcript.empty()) << "no outline to modify";
    }
}

TEST_F(Outline, ARunningTotalOverManyRowsStaysAtSevenLevels) {
    constexpr int kRows = 3000;
    // `names` and `texts` own the strings while `cells` only borrows their c_str pointers. Both
    // vectors are filled before any pointer is taken, so the pointers stay valid through enter.
    std::vector<std::string> texts;
    std::vector<std::string> names;
    for (int row = 2; row <= kRows; ++row) {
        names.push_back("A" + std::to_string(row));
        texts.push_back("=A" + std::to_string(row - 1) + "+1");
    }
    std::vector<std::pair<const char*, const char*>> cells = {{"A1", "1"}};
    for (std::size_t i = 0; i < names.size(); ++i)
        cells.emplace_back(names[i].c_str(), texts[i].c_str());
    enter(cells);
    // The single cell A5 makes the command take the whole data region, A1:A3000.
    selectCell("A5");
    ASSERT_TRUE(autoOutline(*book, host));
    EXPECT_EQ(sheet().rowOutlineDepth(), 7);
    // Each row is detail of the row below it, and the levels stop at 7 far from the end.
    EXPECT_EQ(levels(3), "777");
    EXPECT_EQ(sheet().rowOutlineLevel(kRows - 8), 7);
    // Counting back from the last formula: row index 2999 gets level 0, 2998 gets 1, and so on to
    // 2993 with 6. Row 2992 is the first to reach the cap of 7.
    for (int fromEnd = 1; fromEnd <= 7; ++fromEnd)
        EXPECT_EQ(sheet().rowOutlineLevel(kRows - fromEnd), fromEnd - 1);
}

TEST_F(Outline, AutoOutlineWithoutRangeOrFormulaReportsItCannot) {
    selectCell("C3");
    // On an empty sheet there is no region around C3, so the command fails before any step is
    // recorded.
    EXPECT_FALSE(autoOutline(*book, host));
    EXPECT_EQ(model::currentError(), model::ErrorCode::CannotCreateOutline);
    EXPECT_EQ(history().top(), 0) << "nothing recorded without a range";

    // The pending error is cleared so that the next check sees the error from the second call.
    model::clearError();
    enter({{"A1", "1"}, {"A2", "2"}, {"A3", "3"}});
    selectCell("A2");
    // The region A1:A3 holds constants only, so no summary formula can give levels.
    EXPECT_FALSE(autoOutline(*book, host));
    EXPECT_EQ(model::currentError(), model::ErrorCode::CannotCreateOutline);
    EXPECT_EQ(lastStep(), "Auto Outline") << "the step is recorded all the same";
}

TEST_F(Outline, AnExistingOutlineIsModifiedOnlyWhenTheHostSaysYes) {
    enter({{"A2", "1"}, {"A3", "2"}, {"A4", "=A2+A3"}});
    // Row 5 at level 3 is an existing outline, which triggers the prompt.
    setRowLevels({0, 0, 0, 0, 0, 3});
    select("A2", "A4");
    host.answers = {u"no"};
    // The "no" answer makes the command fail. It leaves the levels and records no step, so "Group"
    // from setRowLevels is still the last step.
    EXPECT_FALSE(autoOutline(*book, host));
    EXPECT_EQ(host.transcript, std::vector<std::string>{"yesno\tModify existing outline?\tno"});
    EXPECT_EQ(levels(6), "000003");
    EXPECT_EQ(lastStep(), "Group");

    host.answers = {u"yes"};
    EXPECT_TRUE(autoOutline(*book, host));
    // A4 sums A2 and A3, so rows 1–2 get level 1. Row 5 lies outside A2:A4 and keeps its 3.
    EXPECT_EQ(levels(6), "011003") << "rows outside the range keep their levels";
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(levels(6), "000003");
}

// ---- Show Levels, Show Detail, Hide Detail -----------------------------------------------------

TEST_F(Outline, ShowLevelsHidesTheRowsAtOrBelowTheLevel) {
    // Showing level n hides the lines whose level is n or more. Level 2 hides rows 1, 2 and 4.
    // Level 8 hides nothing, and level 0 acts like level 1.
    setRowLevels({0, 2, 2, 1, 3, 1, 0});
    struct Case {
        int level;
        const char* hidden;
    };
    for (const Case c : {Case{1, ".hhhhh."}, Case{2, ".hh.h.."}, Case{3, "....h.."},
                         Case{8, "......."}, Case{0, ".hhhhh."}}) {
        ASSERT_TRUE(showOutlineLevels(*book, false, c.level));
        EXPECT_EQ(hidden(7), c.hidden) << "level " << c.level;
        EXPECT_EQ(lastStep(), "Show Levels");
    }
    // Only the last Show Levels (level 0) is undone, which returns the state after level 8, with
    // nothing hidden.
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(hidden(7), ".......");
}

TEST_F(Outline, ShowLevelsOfColumns) {
    // Columns 1–2 across all rows get level 1. Showing level 1 hides them and leaves the rows
    // shown.
    sheet().view().selection = model::RangeRef{0, 1, model::kLastRow, 2};
    ASSERT_TRUE(groupOutline(*book, true));
    ASSERT_TRUE(showOutlineLevels(*book, true, 1));
    EXPECT_EQ(hidden(4, true), ".hh.");
    EXPECT_EQ(hidden(4), "....");
}

TEST_F(Outline, DetailOfASummaryRowIsTheDeeperRowsAboveIt) {
    setRowLevels({0, 2, 2, 1, 2, 1, 0, 1});
    struct Case {
        bool hide;
        int summary;
        const char* hidden;
        const char* step;
    };
    const Case cases[] = {
        {true, 3, ".hh.....", "Hide Detail"},     {true, 6, ".hhhhh..", "Hide Detail"},
        {false, 5, ".hhh.h..", "Show Detail"},    {false, 6, "........", "Show Detail"},
        {true, 0, "........", "Hide Detail"},     {true, 7, "........", "Hide Detail"},
        {true, 65535, "........", "Hide Detail"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.hide ? hideDetail(*book, false, c.summary)
                           : showDetail(*book, false, c.summary));
        EXPECT_EQ(hidden(8), c.hidden) << c.summary;
        EXPECT_EQ(lastStep(), c.step);
    }
    ASSERT_TRUE(hideDetail(*book, false, 6));
    // The undo reverts only the repeated hide at row 6, which returns the state where everything
    // was shown.
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(hidden(8), "........");
}

TEST_F(Outline, DetailOfASummaryColumn) {
    enter({{"A1", "1"}, {"B1", "2"}, {"C1", "=A1+B1"}});
    select("A1", "C1");
    // A1 and B1 become the detail of the summary column C, so hiding the detail at column index 2
    // hides columns 0–1.
    ASSERT_TRUE(autoOutline(*book, host));
    ASSERT_TRUE(hideDetail(*book, true, 2));
    EXPECT_EQ(hidden(4, true), "hh..");
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(hidden(4, true), "....");
}

TEST_F(Outline, UndoingAutoOutlineBringsBackLevelsAndHiddenRows) {
    enter({{"A2", "1"}, {"A3", "2"}, {"A4", "3"}, {"A5", "=SUM(A2:A4)"}});
    // Row 4 (A5) starts at level 5, and showing level 4 hides it.
    setRowLevels({0, 3, 0, 0, 5});
    ASSERT_TRUE(showOutlineLevels(*book, false, 4));
    EXPECT_EQ(hidden(6), "....h.");
    select("A2", "A5");
    host.answers = {u"yes"};
    // Auto Outline replaces the levels inside A2:A5, so row 4's 5 becomes 0. Row 4 stays hidden,
    // and hiding the detail at row 4 hides rows 1–3 as well.
    ASSERT_TRUE(autoOutline(*book, host));
    ASSERT_TRUE(hideDetail(*book, false, 4));
    EXPECT_EQ(levels(6), "011100");
    EXPECT_EQ(hidden(6), ".hhhh.");
    // One undo for the hide and one for Auto Outline bring back both the old levels and the old
    // hidden row.
    ASSERT_TRUE(history().undo(*book));
    ASSERT_TRUE(history().undo(*book));
    EXPECT_EQ(levels(6), "030050");
    EXPECT_EQ(hidden(6), "....h.");
    EXPECT_EQ(sheet().rowOutlineDepth(), 5);
}

// ---- the outline bar ---------------------------------------------------------------------------

TEST_F(Outline, TheBarHasALevelButtonMoreThanTheDepth) {
    EXPECT_EQ(outlineLevelButtons(sheet(), false), 0) << "no outline, no bar";
    setRowLevels({0, 1, 2});
    // Levels 0, 1, 2 give depth 2, and the bar has one button more than the depth. The column bar
    // stays at 0.
    EXPECT_EQ(outlineLevelButtons(sheet(), false), 3);
    EXPECT_EQ(outlineLevelButtons(sheet(), true), 0);
}

TEST_F(Outline, DetailButtonsStandAtTheSummariesAndShowWhetherTheDetailIsHidden) {
    setRowLevels({0, 1, 1, 0, 2, 2, 1, 0});
    using Buttons = std::vector<DetailButton>;
    // Row 3 closes rows 1–2, row 6 closes rows 4–5, and row 7 closes rows 4–6, matching the first
    // and last numbers of each expected entry. The second number is each summary row's own level.
    EXPECT_EQ(detailButtons(sheet(), false, 0, 20),
              (Buttons{{3, 0, false, 1}, {6, 1, false, 4}, {7, 0, false, 4}}));
    // Asking for rows 4–6 returns only the entry whose summary lies in that span; row 7's entry is
    // left out even though its detail starts at row 4.
    EXPECT_EQ(detailButtons(sheet(), false, 4, 6), (Buttons{{6, 1, false, 4}}))
        << "only the lines asked for";
    // Hiding row 6's detail flips only that entry's flag to true.
    ASSERT_TRUE(hideDetail(*book, false, 6));
    EXPECT_EQ(detailButtons(sheet(), false, 0, 7),
              (Buttons{{3, 0, false, 1}, {6, 1, true, 4}, {7, 0, false, 4}}));
    EXPECT_TRUE(detailButtons(sheet(), true, 0, 255).empty());
}

// ---- files -------------------------------------------------------------------------------------

TEST_F(Outline, TheDepthsAreRightAfterANativeFileIsRead) {
    setRowLevels({0, 3, 1});
    // Column 4 across all rows is grouped twice, giving level 2.
    sheet().view().selection = model::RangeRef{0, 4, model::kLastRow, 4};
    ASSERT_TRUE(groupOutline(*book, true));
    ASSERT_TRUE(groupOutline(*book, true));
    io::MemoryStream stream;
    ASSERT_TRUE(native::writeWorkbook(*book, stream));
    // The written bytes are copied out so that a new stream can be built over them for reading.
    const std::vector<std::uint8_t> bytes(stream.bytes().begin(), stream.bytes().end());
    clearHistory();
    // The history is cleared and the workbook replaced, so the levels and depths checked next come
    // only from the file.
    model::destroyCurrentWorkbook();
    book = &model::createWorkbook(0);
    io::MemoryStream written(bytes);
    ASSERT_TRUE(native::readStream(*book, written, host).ok);
    EXPECT_EQ(levels(4), "0310");
    EXPECT_EQ(levels(6, true), "000020");
    // The depths come back as the deepest levels read: 3 for rows and 2 for columns.
    EXPECT_EQ(sheet().rowOutlineDepth(), 3);
    EXPECT_EQ(sheet().columnOutlineDepth(), 2);
}

} // namespace
} // namespace vexa::editing
