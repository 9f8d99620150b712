// Find, Replace and Go to through `vexa edit`, checked with `print selection` and
// `vexa cells --formulas`.

#include "edit_script_test.h"
#include "engine/engine.h"
#include "engine/eval_session.h"
#include "native/native.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vexa::test::Outcome;

// Adds two helpers to EditScriptTest that save every script to out.tvf and read that file back.
class EditFindCli : public vexa::test::EditScriptTest {
protected:
    // Runs the lines as one script on the workbook, saved as out.tvf.
    Outcome editOut(const std::vector<std::string>& lines, const std::string& workbook = "--new") {
        return edit(workbook, lines, "--save '" + path("out.tvf") + "'");
    }
    std::string outCells() { return cells("out.tvf"); }
};

// The message every failed Find or Replace prints; the script still goes on after it.
const std::string kNotFound = "error\t51\tNo matching data found.\n";

// "ab" is found as part of "Cab", but "entire" needs the whole cell to match, so the second find
// fails and the selection stays on A1.
TEST_F(EditFindCli, APartFindsACellButNotAsAWholeCell) {
    const Outcome outcome = editOut({"type B3 Cab", "select A1", "find ab", "print selection",
                                     "select A1", "find ab entire", "print selection"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output,
              "selection\tSheet1!B3\tB3\n" + kNotFound + "selection\tSheet1!A1\tA1\n");
}

// From B2, the search by rows goes on along row 2 to C2 and then to the start of row 3 (A3); by
// columns it goes down column B to B3 and then to the top of column C (C1).
TEST_F(EditFindCli, ByRowsAndByColumns) {
    const std::vector<std::string> cells = {"type C1 x", "type C2 x", "type A3 x", "type B3 x"};
    std::vector<std::string> lines = cells;
    for (const char* line :
         {"select B2", "find x", "print selection", "findnext", "print selection", "select B2",
          "find x by=cols", "print selection", "findnext", "print selection"})
        lines.push_back(line);
    const Outcome outcome = editOut(lines);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "selection\tSheet1!C2\tC2\n"
                              "selection\tSheet1!A3\tA3\n"
                              "selection\tSheet1!B3\tB3\n"
                              "selection\tSheet1!C1\tC1\n");
}

// Replacing once changes only the first 1 in A1 (11 becomes 21) and then moves the selection to
// the next match, A2, without changing it.
TEST_F(EditFindCli, ReplaceOnceGoesOnToTheNextCell) {
    const Outcome outcome =
        editOut({"type A1 11", "type A2 11", "select A1", "replace 1 2", "print selection"});
    EXPECT_EQ(outcome.output, "selection\tSheet1!A2\tA2\n");
    EXPECT_EQ(outCells(), "# sheet Sheet1\nA1\tnumber\t21\nA2\tnumber\t11\n");
}

// Each occurrence replaced in A1 is kept as its own typing step, so the two replacements leave two
// history entries and turn 11 into 22.
TEST_F(EditFindCli, ReplaceAllTakesEveryOccurrence) {
    EXPECT_EQ(editOut({"type A1 11", "replace 1 2 all", "print history"}).output,
              "history\tundo\tTyping in A1\nhistory\tundo\tTyping in A1\n");
    EXPECT_EQ(outCells(), "# sheet Sheet1\nA1\tnumber\t22\n");
}

TEST_F(EditFindCli, ReplaceRewritesAFormula) {
    // Replace works on the formula text, so =A1+1 becomes =B1+1 and now computes 4+1=5.
    EXPECT_EQ(editOut({"type B1 4", "type A2 =A1+1", "replace A1 B1 all"}).status, 0);
    EXPECT_EQ(outCells(), "# sheet Sheet1\nB1\tnumber\t4\nA2\tnumber\t5\t=B1+1\n");
}

TEST_F(EditFindCli, ReplaceRefusesAnEmptyFindText) {
    // An empty find text is handled as no match: the not-found error gives status 1 and A1 is left
    // unchanged.
    const Outcome outcome = editOut({"type A1 abc", "replace \"\" x all"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, kNotFound);
    EXPECT_EQ(outCells(), "# sheet Sheet1\nA1\ttext\tabc\n");
}

TEST_F(EditFindCli, ReplacingWithALongerTextEnds) {
    // The inserted text is not searched again, so the replacement ends: "aba" becomes "aabaa"
    // rather than growing without end.
    EXPECT_EQ(editOut({"type A1 a", "type B2 aba", "replace a aa all"}).status, 0);
    EXPECT_EQ(outCells(), "# sheet Sheet1\nA1\ttext\taa\nB2\ttext\taabaa\n");
}

TEST_F(EditFindCli, GoToActivatesTheSheetItNames) {
    {
        // The block builds a workbook with sheets Sheet1 and Sheet2 and saves it before the script
        // opens it.
        vexa::engine::start(vexa::display::LocaleSettings{});
        vexa::engine::EvalSession session;
        ASSERT_EQ(session.workbook().addSheet(u"Sheet2"), 1);
        vexa::platform::DocumentLock lock;
        ASSERT_TRUE(vexa::native::saveWorkbook(session.workbook(), path("two.tvf"), lock));
    }
    const Outcome outcome = editOut({"goto Sheet2!C5", "print selection", "goto B2:D3",
                                     "print selection", "goto \"1+1\"", "print selection"},
                                    "'" + path("two.tvf") + "'");
    EXPECT_EQ(outcome.status, 1);
    // Going to Sheet2!C5 makes Sheet2 active; a range selects B2:D3 with B2 as the active cell;
    // "1+1" is no reference, so it fails with error 4 and the selection stays where it was.
    EXPECT_EQ(outcome.output, "selection\tSheet2!C5\tC5\n"
                              "selection\tSheet2!B2:D3\tB2\n"
                              "error\t4\tUnexpected token\n"
                              "selection\tSheet2!B2:D3\tB2\n");
}

TEST_F(EditFindCli, ManyStarsStayBounded) {
    // 150 wildcard stars followed by a "b" are tried against 200 a's; the test expects the search
    // to end with no match and the selection to stay on A1.
    const std::string stars(150, '*');
    const Outcome outcome = editOut(
        {"type A1 " + std::string(200, 'a'), "find " + stars + "b" + " wild", "print selection"});
    EXPECT_EQ(outcome.output, kNotFound + "selection\tSheet1!A1\tA1\n");
}

} // namespace
