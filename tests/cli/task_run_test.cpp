// `vexa run` and `vexa check` as other tools see them: tasks written to files, triggers in
// command-line order, one transcript line per host call and the exit status.

#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vexa::test::Outcome;

class VexaRun : public ::testing::Test {
protected:
    // Writes the code as the task file NAME.task and answers "--task NAME=PATH".
    std::string task(const std::string& name, const std::string& code) {
        const std::string path = scratch.pathOf(name + ".task");
        vexa::test::putFile(path, code + "\n");
        return "--task " + name + "='" + path + "' ";
    }

    // Runs a command line (already quoted for the shell); standard error goes with the output.
    static Outcome shell(const std::string& command) {
        return vexa::test::runShell(command + " 2>&1");
    }
    // vexa with a settings folder of its own, so that no stored global task of the user's
    // joins the run.
    Outcome vexa(const std::string& arguments) {
        return shell("XDG_CONFIG_HOME='" + scratch.pathOf("config") + "' " + VEXA_BINARY + " " +
                     arguments);
    }

    // The output of running the code as the task Job of a new workbook.
    Outcome runCode(const std::string& code, const std::string& options = "") {
        return vexa("run --new " + task("Job", code) + options + " Job");
    }

    vexa::test::ScratchFolder scratch;
};

// Each case compares the transcript, one "msg\t<text>" line per MsgBox call. The cases show that
// two statements can share a line, and that a for loop leaves its variable one past the end (4
// after 1 to 3). A loop whose start is past its end and has no negative step runs zero times.
// Setting i=10 in the body ends the loop after that pass. Keywords match in any case. A tab inside
// a message is written as backslash-t, so the transcript's tab-separated fields stay intact.
TEST_F(VexaRun, StatementsRunInOrder) {
    const struct {
        const char* code;
        const char* output;
    } cases[] = {
        {"x=1 y=x+1 ' two statements\nMsgBox(\"it's \" & y)", "msg\tit's 2\n"},
        {"for i=1 to 3\n MsgBox(i)\nend\nMsgBox(i)", "msg\t1\nmsg\t2\nmsg\t3\nmsg\t4\n"},
        {"for i=1 to 7 step 3 MsgBox(i) end", "msg\t1\nmsg\t4\nmsg\t7\n"},
        {"for i=3 to 1 step -1 MsgBox(i) end", "msg\t3\nmsg\t2\nmsg\t1\n"},
        {"for i=3 to 1 MsgBox(i) end", ""},
        {"for i=1 to 10 MsgBox(i) i=10 end", "msg\t1\n"},
        {"a=2 IF a=1 THEN MsgBox(\"one\") ElsIf a=2 MsgBox(\"two\") else MsgBox(\"other\") End",
         "msg\ttwo\n"},
        {"a=3 if a=1 MsgBox(\"one\") elsif a=2 MsgBox(\"two\") else MsgBox(\"other\") end",
         "msg\tother\n"},
        {"k=0 while k<2 do k=k+1 MsgBox(k) end", "msg\t1\nmsg\t2\n"},
        {"MsgBox(\"a\tb\")", "msg\ta\\tb\n"},
    };
    // SCOPED_TRACE labels a failure with the case's code, since all cases share one test body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const Outcome run = runCode(c.code);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, 0);
    }
}

// Each named task gets one line, in the order named: its name, then "ok" or an error code, the
// offset and a message. Offset 2 in "z=q+1" is where q stands and offset 4 in "x=1 end" is where
// end stands, both counted from zero. One failing task makes the status 1, and the tasks after it
// are still checked.
TEST_F(VexaRun, CheckReportsCompileErrorsWithCodeAndOffset) {
    const Outcome run = vexa("check --new " + task("Good", "x=1") + task("Unknown", "z=q+1") +
                             task("Stray", "x=1 end") + "Good Unknown Stray");
    EXPECT_EQ(run.output,
              "Good\tok\nUnknown\t29\t2\tUnknown name\nStray\t4\t4\tUnexpected token\n");
    EXPECT_EQ(run.status, 1);
}

// The callee starts from an empty x each time it is called, by bare name or through RunTask with
// the lowercase "callee". So both of its lines say "callee 1", while the caller's x is still 5
// after the call.
TEST_F(VexaRun, TaskCallsGetAFreshVariableTable) {
    const Outcome run = vexa("run --new " + task("Callee", "x=x+1 MsgBox(\"callee \" & x)") +
                             task("Caller", "x=5 Callee MsgBox(x) RunTask(\"callee\")") + "Caller");
    EXPECT_EQ(run.output, "msg\tcallee 1\nmsg\t5\nmsg\tcallee 1\n");
    EXPECT_EQ(run.status, 0);
}

// Three different stops share status 4, each reported as "stopped\t<task>\t<reason>". They are a
// step budget, a wall-clock limit given in seconds (0.1 here), and a task that calls itself (Job
// runs Job) until the nesting limit is hit.
TEST_F(VexaRun, EndlessRunsAreStoppedWithStatusFour) {
    const Outcome steps = runCode("while 1 end", "--max-steps 10000");
    EXPECT_EQ(steps.output, "stopped\tJob\tmax-steps\n");
    EXPECT_EQ(steps.status, 4);
    const Outcome timeout = runCode("x=0 while 1 x=x+1 end", "--timeout 0.1");
    EXPECT_EQ(timeout.output, "stopped\tJob\ttimeout\n");
    EXPECT_EQ(timeout.status, 4);
    const Outcome nesting = runCode("Job");
    EXPECT_EQ(nesting.output, "stopped\tJob\tnesting\n");
    EXPECT_EQ(nesting.status, 4);
}

// timeout sends SIGINT after one second, and --preserve-status passes on vexa's own exit status,
// so the 4 comes from vexa and not from timeout. The command is built by hand, so this run has no
// XDG_CONFIG_HOME override.
TEST_F(VexaRun, SigintStopsTheRunningTask) {
    const Outcome run = shell("timeout --preserve-status -s INT 1 " + std::string(VEXA_BINARY) +
                              " run --new " + task("Endless", "while 1 end") + "Endless");
    EXPECT_EQ(run.output, "stopped\tEndless\tinterrupted\n");
    EXPECT_EQ(run.status, 4);
}

// The loop builds x=1+(1+(...1...)) with 390 levels of nesting. The run must end with one error
// line and status 1, and the MsgBox after the formula never runs.
TEST_F(VexaRun, AStackOverflowIsAnErrorLine) {
    std::string deep = "x=";
    for (int i = 0; i < 390; ++i)
        deep += "1+(";
    deep += "1" + std::string(390, ')');
    const Outcome run = runCode(deep + " MsgBox(\"never\")");
    EXPECT_EQ(run.output, "error\t22\tFormula is too complex\n");
    EXPECT_EQ(run.status, 1);
}

// Triggers fire in command-line order. --tap B2 runs only First, although Second's event also
// names B2. The two gestures on D1 give a single line between them. A hold on C4 has no event, so
// a context-menu line naming Sheet1!C4 appears instead. The plain C3 matches the event written as
// Sheet1!C3, and the value event sees the A1 just entered.
TEST_F(VexaRun, CellTasksAndEventsRunFromTheirGestures) {
    const std::string options =
        "--set 'D1=Go#Icon:6#Task:MsgBox(\"icon\")' --set 'D2=Go#Task:MsgBox(\"text\")' " +
        task("First", "MsgBox(\"first\")") + "--event First=tap:A1:B2 " +
        task("Second", "MsgBox(\"second\")") + "--event Second=tap:B2 " +
        task("Held", "MsgBox(\"held\")") + "--event Held=hold:Sheet1!C3 " +
        task("Typed", "MsgBox(\"typed \" & A1)") + "--event Typed=value:A1 " +
        task("Menu", "MsgBox(\"menu\")") + "--event 'Menu=menu:Save Data' ";
    const Outcome run = vexa("run --new " + options +
                             "--tap B2 --tap-text D1 --tap D1 --tap-text D2 --hold C3 "
                             "--hold C4 --enter A1=5 --menu 'Save Data'");
    EXPECT_EQ(run.output, "msg\tfirst\nmsg\ticon\nmsg\ttext\nmsg\theld\n"
                          "context-menu\tSheet1!C4\nmsg\ttyped 5\nmsg\tmenu\n");
    EXPECT_EQ(run.status, 0);
}

// --close is given before --open, and the output follows that order, not the order of a file's
// life.
TEST_F(VexaRun, OpenAndCloseRunTheirTasks) {
    const Outcome run = vexa("run --new " + task("OnFileOpen", "MsgBox(\"hello\")") +
                             task("OnFileClose", "MsgBox(\"bye\")") + "--close --open");
    EXPECT_EQ(run.output, "msg\tbye\nmsg\thello\n");
}

// Scripted answers are used one per dialog. A yes to YesNoBox becomes true, and "@cancel" cancels
// an InputBox. A dialog with no answer left is logged as cancelled and the run ends with status 3.
// An answer that is left over also ends the run with status 3.
TEST_F(VexaRun, DialogsTakeTheScriptedAnswers) {
    const struct {
        const char* code;
        const char* answers;
        const char* output;
        int status;
    } cases[] = {
        {"a=YesNoBox(\"Go?\") MsgBox(a)", "--answer yes", "yesno\tGo?\tyes\nmsg\ttrue\n", 0},
        {"reply=InputBox(\"Name\",\"x\") MsgBox(reply)", "--answer Ann",
         "input\tName\tx\tAnn\nmsg\tAnn\n", 0},
        {"reply=InputBox(\"Name\",\"x\")", "--answer @cancel", "input\tName\tx\t@cancel\n", 0},
        {"reply=InputBox(\"Name\",\"x\")", "", "input\tName\tx\t@cancel\n", 3},
        {"MsgBox(1)", "--answer spare", "msg\t1\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const Outcome run = runCode(c.code, std::string(c.answers) + " ");
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, c.status);
    }
}

// A task saved as global is there in the next new workbook of the same user.
TEST_F(VexaRun, GlobalTasksAreKeptForTheNextWorkbook) {
    // --save-globals stores Hello under the XDG_CONFIG_HOME that vexa() sets for this fixture. The
    // second run names Hello without defining it, so it can only come from that stored copy.
    const Outcome saved =
        vexa("run --new " + task("Hello", "MsgBox(\"hello\")") + "--global Hello --save-globals");
    EXPECT_EQ(saved.status, 0) << saved.output;
    const Outcome later = vexa("run --new Hello");
    EXPECT_EQ(later.output, "msg\thello\n");
    EXPECT_EQ(later.status, 0);
}

// Tasks stored in a native file come back with their events and run from their triggers.
TEST_F(VexaRun, TasksStoredInAFileRunAfterReadingItBack) {
    const std::string file = "'" + scratch.pathOf("form.tvf") + "'";
    const Outcome saved = vexa("run --new " + task("OnFileOpen", "MsgBox(\"opened\")") +
                               task("Export", "MsgBox(\"exported\")") +
                               "--event Export=menu:Save\\ it --save " + file);
    ASSERT_EQ(saved.status, 0) << saved.output;
    // The listing has one line per task: name, trigger kind, trigger text, a "-" column and the
    // code. OnFileOpen, OnFileClose and OnSaveData are listed even when their code is empty.
    EXPECT_EQ(vexa("tasks " + file).output,
              "OnFileOpen\tnone\t\t-\tMsgBox(\"opened\")\nOnFileClose\tnone\t\t-\t\n"
              "OnSaveData\tnone\t\t-\t\nExport\tmenu\tSave it\t-\tMsgBox(\"exported\")\n");
    EXPECT_EQ(vexa("cells " + file).output.find("msg"), std::string::npos)
        << "reading a file runs none of its tasks";
    // Without --new the saved file is read. --menu 'Save it' matches the stored event text, and
    // --close prints nothing because OnFileClose was saved empty.
    const Outcome run = vexa("run " + file + " --open --menu 'Save it' --close");
    EXPECT_EQ(run.output, "msg\topened\nmsg\texported\n");
    EXPECT_EQ(run.status, 0);
}

// Unqualified references of a running task mean the active sheet, also after it changed.
TEST_F(VexaRun, ReferencesFollowTheActiveSheet) {
    // After ActiveSheet("Two"), CellRef(1,1) and the bare A1 both mean sheet Two's A1.
    // ActiveSheet(1) switches back, so A1 again shows the "one" that --set put on the first sheet.
    const Outcome run = runCode("InsertSheet(\"Two\") ActiveSheet(\"Two\")\n"
                                "Set(CellRef(1,1),\"two\") MsgBox(A1)\n"
                                "ActiveSheet(1) MsgBox(A1)",
                                "--set A1=one ");
    EXPECT_EQ(run.output, "msg\ttwo\nmsg\tone\n");
    EXPECT_EQ(run.status, 0);
}

// Each bad command line must give status 2 and output beginning "vexa: ". rfind from position 0 is
// a prefix test. The bad lines are a missing or unknown task, a non-numeric value, an unknown
// option, an unknown cell, and check with nothing to check.
TEST_F(VexaRun, UsageErrors) {
    for (const char* arguments : {"run", "run --new Nobody", "run --new --max-steps x",
                                  "run --new --bogus", "run --new --tap nowhere", "check --new"}) {
        SCOPED_TRACE(arguments);
        const Outcome run = vexa(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output.rfind("vexa: ", 0), 0u) << run.output;
    }
}

} // namespace
