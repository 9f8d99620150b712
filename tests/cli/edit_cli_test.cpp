// Editing scripts through `vexa edit`, checked with `vexa cells --formulas` as a user would.

#include "edit_script_test.h"
#include "engine/engine.h"
#include "engine/eval_session.h"
#include "native/native.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vexa::test::Outcome;
using vexa::test::withLines;

// Adds nothing to EditScriptTest; the tests below use its edit, cells and path helpers.
class EditCli : public vexa::test::EditScriptTest {};

// The undo history keeps at most ten steps, so after eleven typed cells "undo 10" empties it and
// the next "undo" fails with "nothing to undo", which makes the exit status 1.
TEST_F(EditCli, ElevenTypedStepsLeaveTenToUndo) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 11; ++i)
        lines.push_back("type A" + std::to_string(i) + " " + std::to_string(i));
    lines.push_back("undo 10");
    lines.push_back("undo");
    lines.push_back("print history");
    const Outcome outcome = edit("--new", lines, "--save '" + path("a.tvf") + "'");
    EXPECT_EQ(outcome.status, 1);
    // The error line comes before the first "history" word, so everything after that point must be
    // the redo list.
    const std::string history = outcome.output.substr(0, outcome.output.find("history"));
    EXPECT_EQ(history, "error\t0\tnothing to undo\n");
    std::string redo;
    for (int i = 2; i <= 11; ++i)
        redo += "history\tredo\tTyping in A" + std::to_string(i) + "\n";
    // The redo list runs from A2 to A11, the order in which the steps would be redone.
    EXPECT_EQ(outcome.output.substr(history.size()), redo);
    // A1 keeps 1 because its typing step fell out of the ten-step history and could not be undone.
    EXPECT_EQ(cells("a.tvf"), "# sheet Sheet1\nA1\tnumber\t1\n");
}

// Typing in A3 after undoing A2 drops the redo step for A2, so "redo" fails, and the history lists
// the undo steps newest first.
TEST_F(EditCli, AnEditAfterUndoDropsTheRedoSteps) {
    const Outcome outcome =
        edit("--new", {"type A1 1", "type A2 2", "undo", "type A3 3", "redo", "print history"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "error\t0\tnothing to redo\n"
                              "history\tundo\tTyping in A3\n"
                              "history\tundo\tTyping in A1\n");
}

// The block builds a workbook with sheets Sheet1 and Second, saves it to two.tvf, and ends the
// session and lock before the script opens the file.
TEST_F(EditCli, UndoingAStepOfAnotherSheetMakesThatSheetActive) {
    {
        vexa::engine::start(vexa::display::LocaleSettings{});
        vexa::engine::EvalSession session;
        ASSERT_EQ(session.workbook().addSheet(u"Second"), 1);
        vexa::platform::DocumentLock lock;
        ASSERT_TRUE(vexa::native::saveWorkbook(session.workbook(), path("two.tvf"), lock));
    }
    const Outcome outcome = edit("'" + path("two.tvf") + "'",
                                 {"sheet Second", "type B2 7", "sheet 1", "select C3",
                                  "print selection", "undo", "print selection"},
                                 "--save '" + path("out.tvf") + "'");
    // Undoing the typing in B2 makes sheet Second active again and selects B2; the saved file has
    // both sheets empty, which shows the value was removed.
    EXPECT_EQ(outcome.output, "selection\tSheet1!C3\tC3\n"
                              "selection\tSecond!B2\tB2\n");
    EXPECT_EQ(cells("out.tvf"), "# sheet Sheet1\n# sheet Second\n");
}

// Two quote marks inside a quoted word stand for one quote mark, so the word yields a "b" c.
TEST_F(EditCli, QuotedWordsAndBadLines) {
    EXPECT_EQ(edit("--new", {"type A1 \"a \"\"b\"\" c\""}, "--save '" + path("q.tvf") + "'").status,
              0);
    EXPECT_EQ(cells("q.tvf"), "# sheet Sheet1\nA1\ttext\ta \"b\" c\n");
    // Lines the script cannot read (an unknown command, an open quote, a select with two words)
    // give status 2, while a command that runs and fails gives 1 and the script goes on to the
    // next line.
    EXPECT_EQ(edit("--new", {"type A1 1", "frobnicate"}).status, 2);
    EXPECT_EQ(edit("--new", {"type A1 \"open"}).status, 2);
    EXPECT_EQ(edit("--new", {"select A1 B5"}).status, 2);
    const Outcome later = edit("--new", {"undo", "print selection"});
    EXPECT_EQ(later.status, 1);
    EXPECT_EQ(later.output, "error\t0\tnothing to undo\nselection\tSheet1!A1\tA1\n");
}

// ---- inserting, deleting and moving --------------------------------------------------------

const std::vector<std::string> kFormulaCells = {"type C10 =A5+$A$5+A4", "type C11 =SUM(A1:A10)",
                                                "type C12 =A3"};

// Inserting a row at row 5 moves every formula cell down one row and moves references at or below
// row 5, relative or absolute, down with them: A5 and $A$5 become A6 and $A$6, A4 and A3 stay, and
// A1:A10 grows to A1:A11.
TEST_F(EditCli, InsertingARowMovesFormulasAndTheirReferences) {
    ASSERT_EQ(edit("--new", withLines(kFormulaCells, {"select A5", "insert rows"}),
                   "--save '" + path("in.tvf") + "'")
                  .status,
              0);
    EXPECT_EQ(cells("in.tvf"), "# sheet Sheet1\n"
                               "C11\tnumber\t0\t=A6+$A$6+A4\n"
                               "C12\tnumber\t0\t=Sum(A1:A11)\n"
                               "C13\tempty\t\t=A3\n");
}

// Deleting rows 3 and 4 turns references into them into !!Ref, moves those below up two rows (A5
// to A3, C10 to C8), and shrinks A1:A10 to A1:A8.
TEST_F(EditCli, DeletingRowsInvalidatesWhatTheyHeldAndTwoUndosGiveTheOriginalTexts) {
    ASSERT_EQ(edit("--new", withLines(kFormulaCells, {"select A3:A4", "delete rows"}),
                   "--save '" + path("del.tvf") + "'")
                  .status,
              0);
    EXPECT_EQ(cells("del.tvf"), "# sheet Sheet1\n"
                                "C8\terror\t!!Ref\t=A3+$A$3+!!Ref\n"
                                "C9\tnumber\t0\t=Sum(A1:A8)\n"
                                "C10\terror\t!!Ref\t=!!Ref\n");
    // "undo 2" reverses the delete and then the insert, so the history shows the three typing
    // steps newest first, followed by Insert and Delete as redo steps in the order they would be
    // redone.
    ASSERT_EQ(edit("--new",
                   withLines(kFormulaCells, {"select A5", "insert rows", "select A3:A4",
                                             "delete rows", "undo 2", "print history"}),
                   "--save '" + path("back.tvf") + "'")
                  .output,
              "history\tundo\tTyping in C12\nhistory\tundo\tTyping in C11\n"
              "history\tundo\tTyping in C10\nhistory\tredo\tInsert\nhistory\tredo\tDelete\n");
    EXPECT_EQ(cells("back.tvf"), "# sheet Sheet1\n"
                                 "C10\tnumber\t0\t=A5+$A$5+A4\n"
                                 "C11\tnumber\t0\t=Sum(A1:A10)\n"
                                 "C12\tempty\t\t=A3\n");
}

// A1:IV65536 covers every row and every column, so both "delete rows" and "insert cols" fail with
// error 64, and the second one still runs after the first has failed.
TEST_F(EditCli, InsertingOrDeletingTheWholeSheetIsRefused) {
    const Outcome outcome =
        edit("--new", {"type A1 1", "select A1:IV65536", "delete rows", "insert cols"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output,
              "error\t64\tCannot insert or delete all rows or all columns of a sheet.\n"
              "error\t64\tCannot insert or delete all rows or all columns of a sheet.\n");
}

// Cutting A1:B2 and pasting at D5 moves both the cells and the references that point into them: A1
// becomes D5 in F1 and in the moved B2 (now E6), while the moved A2 keeps =Z9.
TEST_F(EditCli, PastingACutMovesTheReferencesIntoIt) {
    ASSERT_EQ(edit("--new",
                   {"type A1 5", "type B2 =A1*2", "type A2 =Z9", "type F1 =A1+C3", "type G1 =D5",
                    "select A1:B2", "cut", "select D5", "paste"},
                   "--save '" + path("cut.tvf") + "'")
                  .status,
              0);
    // C3 lies outside the cut, so F1 keeps it; G1's reference to the old D5 became !!Ref because
    // the paste overwrote that cell.
    EXPECT_EQ(cells("cut.tvf"), "# sheet Sheet1\n"
                                "F1\tnumber\t5\t=D5+C3\n"
                                "G1\terror\t!!Ref\t=!!Ref\n"
                                "D5\tnumber\t5\n"
                                "D6\tempty\t\t=Z9\n"
                                "E6\tnumber\t10\t=D5*2\n");
}

// In the clipboard text a tab starts the next column and CR LF the next row, and each piece is
// read as if typed: 1 becomes a number, =A1*2 a formula (0, because A1 is empty) and word becomes
// text.
TEST_F(EditCli, ClipboardTextPastesAsTypedInput) {
    ASSERT_EQ(edit("--new", {"cliptext \"1\\t=A1*2\\r\\nword\\r\\n\"", "select B2", "paste"},
                   "--save '" + path("text.tvf") + "'")
                  .status,
              0);
    EXPECT_EQ(cells("text.tvf"), "# sheet Sheet1\n"
                                 "B2\tnumber\t1\n"
                                 "C2\tnumber\t0\t=A1*2\n"
                                 "B3\ttext\tword\n");
}

// ---- validation ------------------------------------------------------------------------------

TEST_F(EditCli, AWholeNumberRuleAcceptsAndRefusesWithItsStopAlert) {
    // 3 passes the rule between 1 and 5, but 2.5 is not a whole number, so the logged stop alert
    // shows the rule's title and message, answered ok, and A2 stays empty; a refused entry still
    // leaves status 0.
    const Outcome outcome =
        edit("--new",
             {"select A1:A5",
              "validate whole op=between f1=1 f2=5 title=Numbers \"message=One to five\"",
              "type A1 3", "type A2 2.5"},
             "--log --save '" + path("whole.tvf") + "'");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "host\talert\tstop\tNumbers\tOne to five\tok\n");
    EXPECT_EQ(cells("whole.tvf"), "# sheet Sheet1\nA1\tnumber\t3\n");
}

TEST_F(EditCli, AWarningAcceptsWhenTheUserSaysYes) {
    // A warning-style rule with no title or message uses the default title and text, and the
    // answer yes keeps 9 even though it is out of range.
    const Outcome outcome =
        edit("--new", {"select A1", "validate whole f1=1 f2=5 style=warning", "type A1 9"},
             "--log --answer yes --save '" + path("warn.tvf") + "'");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "host\talert\twarning\tOstrel Vexa Spreadsheet\t"
                              "The value you entered is not valid. Continue?\tyes\n");
    EXPECT_EQ(cells("warn.tvf"), "# sheet Sheet1\nA1\tnumber\t9\n");
}

TEST_F(EditCli, ListCustomAndBadSourceRules) {
    // The list "a, b ,c" is stored trimmed as a,b,c, and "B" does not replace "b" in B1; C1 keeps
    // nothing of the typed 1.
    const Outcome outcome =
        edit("--new",
             {"select B1", "validate list \"list=a, b ,c\" alert=off", "type B1 b", "type B1 B",
              "select C1", "validate custom f1==1 alert=off", "type C1 1", "select D1",
              "validate list list==A1:B2", "validate whole f1==1+", "print validation"},
             "--save '" + path("list.tvf") + "'");
    // A two-dimensional range as a list source fails with error 56 and the incomplete formula
    // "=1+" fails with error 1; neither rule is stored, so print validation shows only B1 and C1,
    // each with the default settings.
    EXPECT_EQ(outcome.status, 1);
    // Splits the output at the first validation line, with the error lines before it and the
    // printed rules after it.
    const std::string rules = outcome.output.substr(outcome.output.find("validation\t"));
    EXPECT_EQ(outcome.output.substr(0, outcome.output.size() - rules.size()),
              "error\t56\tYou must enter a delimited list or reference to single row or column.\n"
              "error\t1\tUnexpected end of formula\n");
    EXPECT_EQ(rules, "validation\tB1\tlist\top=between\tlist=a,b,c\tstyle=stop\talert=off\t"
                     "blank=on\tdropdown=on\n"
                     "validation\tC1\tcustom\top=between\tf1==1\tstyle=stop\talert=off\t"
                     "blank=on\tdropdown=on\n");
    EXPECT_EQ(cells("list.tvf"), "# sheet Sheet1\nB1\ttext\tb\n");
}

} // namespace
