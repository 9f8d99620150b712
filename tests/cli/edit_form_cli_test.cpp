// What forms are built and filled with: `vexa edit`'s rename, format, width and print format,
// and `vexa run --enter` typing as the user types, under the cells' validation rules.

#include "edit_script_test.h"

#include <fstream>

namespace vexa::test {
namespace {

// Adds nothing to EditScriptTest; the tests use its edit, cells, path and vexa helpers.
class EditFormCli : public EditScriptTest {};

// The printed format of a cell no command has touched: A2 is printed as this baseline next to the
// formatted B2 and C2.
constexpr const char* kPlain =
    "locked\tnumber=general\tbold=off\talign=general\tfill=none\tborder=none\n";

// In each case the later of two words for the same group wins ("unlocked locked" ends locked),
// number=2 prints as fixed, border sides print in the order left, right, top, bottom whatever
// order they were given in, and border=all gives all four.
TEST_F(EditFormCli, EachWordSetsItsPartOfTheFormat) {
    const struct {
        const char* words;
        const char* printed;
    } cases[] = {
        {"unlocked", "unlocked\tnumber=general\tbold=off\talign=general\tfill=none\tborder=none"},
        {"unlocked locked",
         "locked\tnumber=general\tbold=off\talign=general\tfill=none\tborder=none"},
        {"number=currency",
         "locked\tnumber=currency\tbold=off\talign=general\tfill=none\tborder=none"},
        {"number=2", "locked\tnumber=fixed\tbold=off\talign=general\tfill=none\tborder=none"},
        {"bold align=right",
         "locked\tnumber=general\tbold=on\talign=right\tfill=none\tborder=none"},
        {"fill=\"Light Gray\"",
         "locked\tnumber=general\tbold=off\talign=general\tfill=Light Gray\tborder=none"},
        {"fill=Red fill=White",
         "locked\tnumber=general\tbold=off\talign=general\tfill=none\tborder=none"},
        {"border=bottom,top",
         "locked\tnumber=general\tbold=off\talign=general\tfill=none\tborder=top,bottom"},
        {"border=all", "locked\tnumber=general\tbold=off\talign=general\tfill=none\tborder=left,"
                       "right,top,bottom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const Outcome outcome = edit("--new", {"select B2:C2", std::string("format ") + c.words,
                                               "select A2:C2", "print format"});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.output, std::string("format\tA2\t") + kPlain + "format\tB2\t" +
                                      c.printed + "\nformat\tC2\t" + c.printed + "\n");
    }
}

TEST_F(EditFormCli, AFormatIsOneUndoStepAndKeepsTheGroupsItDidNotName) {
    // The second format names only the lock and number groups, so bold stays on; its one undo step
    // brings back locked and general while keeping bold, and it then becomes the single redo step.
    const Outcome outcome =
        edit("--new", {"format bold", "format unlocked number=fixed", "print format", "undo",
                       "print format", "print history"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output,
              "format\tA1\tunlocked\tnumber=fixed\tbold=on\talign=general\tfill=none\tborder=none\n"
              "format\tA1\tlocked\tnumber=general\tbold=on\talign=general\tfill=none\tborder=none\n"
              "history\tundo\tFormat Cells\n"
              "history\tredo\tFormat Cells\n");
}

TEST_F(EditFormCli, WordsItDoesNotKnowStopTheScript) {
    // Each line, whether an unknown word, a value out of range, a missing argument, a width with a
    // number as the column or a print with an unknown name, gives status 2.
    for (const char* line : {"format", "format italic", "format number=99", "format fill=Pink",
                             "format border=diagonal", "format align=justify", "width B",
                             "width B -1", "width 3 10", "print formats"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(edit("--new", {line}).status, 2);
    }
}

// ColWidth gives a task the width the dialog stored.
TEST_F(EditFormCli, WidthSetsTheColumnsInCharacters) {
    // B and C are set to 10 characters and E to half a character; the task reads back 2742 for B
    // and C, 218 for E, and 2300 for A and D, which were not set.
    EXPECT_EQ(
        edit("--new", {"width B:C 10", "width E 0.5"}, "--save '" + path("w.tvf") + "'").status, 0);
    // For columns 1 to 5 the task selects the cell in row 1 and shows that column's width in a
    // message, which the run logs as a msg line.
    std::ofstream(path("ask.txt")) << "for c=1 to 5 Sel(CellRef(c,1)) MsgBox(ColWidth()) end";
    EXPECT_EQ(vexa("run '" + path("w.tvf") + "' --task 'T=" + path("ask.txt") + "' T").output,
              "msg\t2300\nmsg\t2742\nmsg\t2742\nmsg\t2300\nmsg\t218\n");
}

TEST_F(EditFormCli, RenameNamesTheActiveSheet) {
    // Prices names the sheet that is active when the first rename runs; sheet 1 then becomes
    // Count, and its formula reads Prices!A1, so 2*3 gives 6.
    EXPECT_EQ(edit("--new",
                   {"cmd 40133", "rename Prices", "type A1 2", "sheet 1", "rename Count",
                    "type A1 =Prices!A1*3"},
                   "--save '" + path("r.tvf") + "'")
                  .status,
              0);
    EXPECT_EQ(cells("r.tvf"),
              "# sheet Count\nA1\tnumber\t6\t=Prices!A1*3\n# sheet Prices\nA1\tnumber\t2\n");
    // Renaming to the name of another sheet fails with error 30, and the selection stays on
    // Sheet2!A1.
    const Outcome taken = edit("--new", {"cmd 40133", "rename Sheet1", "print selection"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(taken.output, "error\t30\tA sheet with this name already exists.\nselection\tSheet2!A1\tA1\n");
    EXPECT_EQ(edit("--new", {"rename"}).status, 2);
}

// A refused value is not entered and starts no new-value task; an accepted one does.
TEST_F(EditFormCli, EnteredTextIsCheckedByTheCellsRule) {
    // The rule on B1:B3 refuses values below 0 with a stop alert; edit writes it to v.tvf so that
    // run reads it from the file.
    ASSERT_EQ(edit("--new",
                   {"select B1:B3", "validate whole op=ge f1=0 style=stop title=Count "
                                    "message=\"Not below 0\""},
                   "--save '" + path("v.tvf") + "'")
                  .status,
              0);
    std::ofstream(path("echo.txt")) << "MsgBox(\"entered \" & ActiveCell())";
    // The event runs Echo when a value changes in B1:B3; the entry -2 in B1 fails the rule and
    // shows the stop alert, and the entry 5 in B2 passes and shows the message.
    const Outcome outcome = vexa("run '" + path("v.tvf") + "' --task 'Echo=" + path("echo.txt") +
                                 "' --event Echo=value:B1:B3 --enter B1=-2 --enter B2=5 --save '" +
                                 path("out.tvf") + "'");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "alert\tstop\tCount\tNot below 0\tok\nmsg\tentered 5\n");
    // Only B2 is kept in the saved file, since B1's -2 was never entered.
    EXPECT_EQ(cells("out.tvf"), "# sheet Sheet1\nB2\tnumber\t5\n");
}

} // namespace
} // namespace vexa::test
