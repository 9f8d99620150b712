// Editing scripts through `vexa edit`, checked with `vexa cells --formulas` as a user would.

#include "engine/engine.h"
#include "engine/eval_session.h"
#include "native/native.h"
#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vexa::test::Outcome;

class EditCli : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return scratch.pathOf(name); }
    // vexa with its standard output only, unless redirections say otherwise.
    Outcome vexa(const std::string& arguments, const char* redirections = "2>/dev/null") {
        return vexa::test::runShell("XDG_CONFIG_HOME='" + scratch.pathOf("config") + "' " +
                                    VEXA_BINARY + " " + arguments + " " + redirections);
    }
    // Runs the lines as one script (each an -e argument, single-quoted for the shell).
    Outcome edit(const std::string& workbook, const std::vector<std::string>& lines,
                 const std::string& options = "") {
        std::string arguments = "edit " + workbook + " " + options;
        for (const std::string& line : lines)
            arguments += " -e '" + line + "'";
        return vexa(arguments);
    }
    std::string cells(const std::string& file) {
        return vexa("cells '" + path(file) + "' --formulas").output;
    }

    vexa::test::ScratchFolder scratch;
};

TEST_F(EditCli, ElevenTypedStepsLeaveTenToUndo) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 11; ++i)
        lines.push_back("type A" + std::to_string(i) + " " + std::to_string(i));
    lines.push_back("undo 10");
    lines.push_back("undo");
    lines.push_back("print history");
    const Outcome outcome = edit("--new", lines, "--save '" + path("a.tvf") + "'");
    EXPECT_EQ(outcome.status, 1);
    const std::string history = outcome.output.substr(0, outcome.output.find("history"));
    EXPECT_EQ(history, "error\t0\tnothing to undo\n");
    std::string redo;
    for (int i = 2; i <= 11; ++i)
        redo += "history\tredo\tTyping in A" + std::to_string(i) + "\n";
    EXPECT_EQ(outcome.output.substr(history.size()), redo);
    EXPECT_EQ(cells("a.tvf"), "# sheet Sheet1\nA1\tnumber\t1\n");
}

TEST_F(EditCli, AnEditAfterUndoDropsTheRedoSteps) {
    const Outcome outcome =
        edit("--new", {"type A1 1", "type A2 2", "undo", "type A3 3", "redo", "print history"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "error\t0\tnothing to redo\n"
                              "history\tundo\tTyping in A3\n"
                              "history\tundo\tTyping in A1\n");
}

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
    EXPECT_EQ(outcome.output, "selection\tSheet1!C3\tC3\n"
                              "selection\tSecond!B2\tB2\n");
    EXPECT_EQ(cells("out.tvf"), "# sheet Sheet1\n# sheet Second\n");
}

TEST_F(EditCli, QuotedWordsAndBadLines) {
    EXPECT_EQ(edit("--new", {"type A1 \"a \"\"b\"\" c\""}, "--save '" + path("q.tvf") + "'").status,
              0);
    EXPECT_EQ(cells("q.tvf"), "# sheet Sheet1\nA1\ttext\ta \"b\" c\n");
    EXPECT_EQ(edit("--new", {"type A1 1", "frobnicate"}).status, 2);
    EXPECT_EQ(edit("--new", {"type A1 \"open"}).status, 2);
    EXPECT_EQ(edit("--new", {"select A1 B5"}).status, 2);
    const Outcome later = edit("--new", {"sort A", "print selection"});
    EXPECT_EQ(later.status, 1);
    EXPECT_EQ(later.output, "error\t0\tsort: not supported yet\nselection\tSheet1!A1\tA1\n");
}

} // namespace
