// `vexa edit` with the main window's commands: freeze, cmd and enabled.

#include "edit_script_test.h"

#include <fstream>

namespace vexa::test {
namespace {

class EditViewCli : public EditScriptTest {};

// A task that freezes the titles tells whether they were frozen already.
TEST_F(EditViewCli, FreezeTogglesTheTitlesAtTheActiveCell) {
    std::ofstream(path("ask.txt")) << "MsgBox(FreezeTitles(TRUE))";
    // Each call builds and saves a new workbook with D5 selected, then the given lines. It then
    // runs the task on the saved file, so the answer reflects the freeze state that was saved.
    const auto frozenIn = [&](const std::vector<std::string>& lines) {
        EXPECT_EQ(
            edit("--new", withLines({"select D5"}, lines), "--save '" + path("f.tvf") + "'").output,
            "");
        return vexa("run '" + path("f.tvf") + "' --task 'T=" + path("ask.txt") + "' T").output;
    };
    EXPECT_EQ(frozenIn({"freeze"}), "msg\ttrue\n");
    // A second freeze turns the titles off again.
    EXPECT_EQ(frozenIn({"freeze", "freeze"}), "msg\tfalse\n");
    EXPECT_EQ(frozenIn({"freeze", "cmd 40043", "freeze"}), "msg\ttrue\n");
    // At A1 there are no rows above or columns to the left to freeze.
    EXPECT_EQ(frozenIn({"select A1", "freeze"}), "msg\tfalse\n") << "nothing to freeze at A1";
    // A freeze with an extra word is refused with status 2.
    EXPECT_EQ(edit("--new", {"freeze extra"}).status, 2);
}

// The cells prove that B1:B2 received copies of A1:A2. History lists the undo entries newest
// first, then the redo entries.
TEST_F(EditViewCli, CommandsRunAsTheMenuSendsThem) {
    const Outcome outcome =
        edit("--new",
             {"type A1 1", "type A2 2", "select A1:B2", "cmd 40028", "select A1", "cmd 40036",
              "cmd 40006", "cmd 40045", "cmd 40062", "print history"},
             "--save '" + path("out.tvf") + "'");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "history\tundo\tFill Right\n"
                              "history\tundo\tTyping in A2\n"
                              "history\tundo\tTyping in A1\n"
                              "history\tredo\tClear\n");
    EXPECT_EQ(cells("out.tvf"), "# sheet Sheet1\nA1\tnumber\t1\nB1\tnumber\t1\n"
                                "A2\tnumber\t2\nB2\tnumber\t2\n");
}

// Commands that need a dialog each print an error and the script goes on: the selection is still
// printed, and the status is 1. An unknown id or a missing id gives status 2.
TEST_F(EditViewCli, ACommandThatNeedsADialogSaysSoAndTheScriptGoesOn) {
    const Outcome outcome = edit("--new", {"cmd 40022", "cmd 40044", "print selection"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "error\t0\tcmd 40022 (Sort): needs the shell\n"
                              "error\t0\tcmd 40044 (InsertCells): needs the shell\n"
                              "selection\tSheet1!A1\tA1\n");
    EXPECT_EQ(edit("--new", {"cmd 12345"}).status, 2);
    EXPECT_EQ(edit("--new", {"cmd"}).status, 2);
}

// The same id, 40006, answers no on the empty workbook and yes once A1 holds a value.
TEST_F(EditViewCli, EnabledShowsTheFormModeMenu) {
    const Outcome outcome = edit("--new", {"enabled 40009", "enabled 40008", "enabled 40006",
                                           "type A1 1", "enabled 40006", "enabled 41000"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "enabled\t40009\tyes\nenabled\t40008\tno\nenabled\t40006\tno\n"
                              "enabled\t40006\tyes\nenabled\t41000\tyes\n");
    EXPECT_EQ(edit("--new", {"enabled 7"}).status, 2);
}

} // namespace
} // namespace vexa::test
