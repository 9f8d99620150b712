// Task code compiled and run through a session: statements, variables, task calls, the limits
// that stop a run, and the events that pick a task. Results show through MsgBox, which the
// headless host records.

#include "tasks/cell_task.h"
#include "tasks/events.h"
#include "tasks/task_fields.h"
#include "tasks/task_list.h"
#include "tasks/task_runner.h"

#include "display/display.h"
#include "engine/engine.h"
#include "formula/evaluator.h"
#include "formula/parser.h"
#include "platform/platform.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::tasks {
namespace {

using model::ErrorCode;
using test::u16;
using test::u8;

// Each test starts the engine with default locale settings and a current two-sheet workbook, which
// TearDown destroys. The headless host records what MsgBox shows.
class Tasks : public ::testing::Test {
protected:
    void SetUp() override {
        model::clearError();
        engine::start(display::LocaleSettings{});
        book = &model::createWorkbook(2);
    }
    void TearDown() override {
        model::destroyCurrentWorkbook();
        model::clearError();
    }

    void addTask(std::string_view name, std::string_view code) {
        model::Task task;
        task.name = u16(name);
        task.code = u16(code);
        book->tasks().push_back(std::move(task));
    }

    // The messages a run showed, one string joined with "|".
    std::string run(std::string_view code, RunLimits limits = {}) {
        // Each run gets a fresh session with the given limits, and its stop reason is kept for the
        // test to check.
        TaskSession session(*book, host, limits);
        session.runCode(u"test", u16(code));
        stop = session.stopReason();
        return messages();
    }

    std::string messages() {
        std::string shown;
        for (const auto& call : host.calls)
            shown += (shown.empty() ? "" : "|") + u8(call.text);
        // Clearing the recorded calls lets each run's result start empty.
        host.calls.clear();
        return shown;
    }

    // The code of the error pending after the code compiled (0 when it compiled), and its
    // offset.
    std::pair<int, int> check(std::string_view code) {
        const CheckResult result = checkTaskCode(*book, u16(code));
        // The error is cleared so the next case does not start with it pending.
        model::clearError();
        return {static_cast<int>(result.error), result.offset};
    }

    model::Workbook* book = nullptr;
    platform::HeadlessHost host;
    StopReason stop = StopReason::None;
};

// Each case expects the pending error as a number and its offset, or 0 and -1 when the code
// compiles. A task name alone ("Job") compiles as a statement but fails as a value ("y=Job"), and
// a function whose result goes unused fails unless it is assigned.
TEST_F(Tasks, StatementsCompileOrReportWhere) {
    addTask("Job", "");
    // A third sheet named "My data" lets the quoted sheet references resolve.
    book->addSheet(u"My data");
    const struct {
        const char* code;
        int error;
        int offset;
    } cases[] = {
        {"x=1 y=x+1 ' two statements", 0, -1},
        {"q=q+1", 0, -1},
        {"z=q+1", 29, 2},
        {"MsgBox(\"a\")", 0, -1},
        {"Sum(1,2)", 4, 0},
        {"y=Sum(1,2)", 0, -1},
        {"x=1 end", 4, 4},
        {"IF 1 THEN x=1 ELSIF 2 x=2 ELSE x=3 END", 0, -1},
        {"While 0 Do x=1 End", 0, -1},
        {"for i=1 to 3 step -1 end", 0, -1},
        {"for 1=1 to 3 end", 4, 4},
        {"for i=1 3 end", 4, 8},
        {"if 1 x=1", 4, 8},
        {"nothing", 29, 0},
        {"MsgBox(\"a\",1)", 18, 12},
        {"x=\"it's\" ' a comment", 0, -1},
        {"Job", 0, -1},
        // where a value starts, a quote begins a sheet name; elsewhere a comment
        {"x='My data'!A1 MsgBox('My data'!B2) ' a comment", 0, -1},
        {"if 'My data'!A1=1 x=1 elsif 'My data'!A2 x=2 end", 0, -1},
        {"for i='My data'!A1 to 'My data'!A2 step 'My data'!A3 end", 0, -1},
        {"x=1 'My data'!A1", 0, -1},
        {"x=1+'My data'!A1", 1, 16},
        {"y=Job", 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(check(c.code), std::make_pair(c.error, c.offset));
    }
}

// The jump of the while loop has to span its whole body: 3000 statements make it too long, while
// 2000 compile.
TEST_F(Tasks, AJumpThatDoesNotFitItsOffsetIsCode22) {
    std::string body;
    for (int i = 0; i < 3000; ++i)
        body += "x=1 "; // twelve bytes of code each
    EXPECT_EQ(check("while 0 " + body + "end").first, 22);
    EXPECT_EQ(check("while 0 " + body.substr(0, 2000) + "end").first, 0);
}

// The for variable ends one step past its limit, as "1|2|3|4" shows. A start already past the
// limit runs no pass and leaves the variable at its start. Setting the variable inside the body
// ends the loop after that pass, and only the first true branch of an if runs.
TEST_F(Tasks, LoopsAndBranches) {
    const struct {
        const char* code;
        const char* shown;
    } cases[] = {
        {"for i=1 to 3 MsgBox(i) end MsgBox(i)", "1|2|3|4"},
        {"for i=3 to 1 MsgBox(i) end MsgBox(i)", "3"},
        {"for i=3 to 1 step -1 MsgBox(i) end", "3|2|1"},
        {"for i=1 to 10 MsgBox(i) i=10 end", "1"},
        {"for i=1 to 2 for j=1 to 2 MsgBox(i&j) end end", "11|12|21|22"},
        {"a=2 if a=1 MsgBox(1) elsif a=2 then MsgBox(2) else MsgBox(3) end", "2"},
        {"a=5 if a=1 MsgBox(1) elsif a=2 MsgBox(2) else MsgBox(3) end", "3"},
        {"a=1 if a=1 MsgBox(1) elsif a=1 MsgBox(2) end", "1"},
        {"k=0 while k<3 do k=k+1 MsgBox(k) end", "1|2|3"},
        // a conversion error ends with its statement
        {"for i=0 to \"x\" MsgBox(1+1) end MsgBox(2+2)", "2|4"},
        {"x=1/0 MsgBox(1+1)", "2"},
        {"x=1 y=x+1 MsgBox(\"it's \" & y) ' two statements", "it's 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(run(c.code), c.shown);
        // No error stays pending after any run, including the one dividing by zero.
        EXPECT_FALSE(model::errorPending());
    }
}

// The callee starts without the caller's x, so x+1 gives 1, and the caller's x stays 5. RunTask
// finds the callee regardless of case, and an unknown name shows nothing and does not end the run.
TEST_F(Tasks, TaskCallsGetAFreshVariableTable) {
    addTask("Callee", "x=x+1 MsgBox(\"callee \" & x)");
    EXPECT_EQ(run("x=5 Callee MsgBox(x) RunTask(\"callee\") RunTask(\"nobody\")"),
              "callee 1|5|callee 1");
}

// Inserting a task at the front moves Job to index 1 and Helper to 2. The session still reaches
// Helper from Job, and it runs Helper's changed code on the next call.
TEST_F(Tasks, CompiledCodeFollowsChangesOfTheTaskList) {
    addTask("Job", "Helper");
    addTask("Helper", "MsgBox(\"helper\")");
    TaskSession session(*book, host);
    session.runTask(0);
    model::Task other;
    other.name = u"Other";
    other.code = u"MsgBox(\"other\")";
    book->tasks().insert(book->tasks().begin(), other); // Helper moves to index 2
    session.runTask(1);
    book->tasks()[2].code = u"MsgBox(\"changed\")";
    session.runTask(1);
    EXPECT_EQ(messages(), "helper|helper|changed");
}

// Return leaves both nested loops and Inner itself while the caller's loop goes on. The unchanged
// stack depth shows that the loop state Return left behind was released.
TEST_F(Tasks, ReturnEndsOnlyTheCallingTaskAndReleasesItsLoop) {
    addTask("Inner", "for i=1 to 5 for j=1 to 5 Return() end end MsgBox(\"never\")");
    const std::size_t depth = formula::evaluator().stackDepth();
    EXPECT_EQ(run("for k=1 to 2 Inner MsgBox(k) end"), "1|2");
    EXPECT_EQ(formula::evaluator().stackDepth(), depth);
}

// A task calling itself stops at the nesting limit. runTask returns false and stoppedTask names
// the task; the stop leaves no error pending and an empty evaluator stack.
TEST_F(Tasks, SelfCallsStopAtTheNestingLimit) {
    addTask("Again", "a=1 Again");
    TaskSession session(*book, host);
    EXPECT_FALSE(session.runTask(findTask(*book, u"again")));
    EXPECT_EQ(session.stopReason(), StopReason::Nesting);
    EXPECT_EQ(u8(session.stoppedTask()), "Again");
    EXPECT_FALSE(model::errorPending()) << "a stop is shown as a stop";
    EXPECT_EQ(formula::evaluator().stackDepth(), 0u);
}

// Once the limit is hit, every nested RunTask level ends without reaching its MsgBox, so nothing
// is shown.
TEST_F(Tasks, AStopEndsTheCallersOfRunTaskAtOnce) {
    addTask("Again", "RunTask(\"again\") MsgBox(\"after\")");
    TaskSession session(*book, host);
    EXPECT_FALSE(session.runTask(0));
    EXPECT_EQ(session.stopReason(), StopReason::Nesting);
    EXPECT_EQ(messages(), "");
}

// A step limit of 5000 stops the endless loop before anything is shown. With the step limit set to
// 0 and a zero timeout, the stop is reported as Timeout.
TEST_F(Tasks, EndlessLoopsStopAtTheStepLimit) {
    RunLimits limits;
    limits.maxSteps = 5000;
    EXPECT_EQ(run("a=0 while 1 a=a+1 end", limits), "");
    EXPECT_EQ(stop, StopReason::MaxSteps);
    limits.maxSteps = 0;
    limits.timeout = std::chrono::milliseconds(0);
    run("while 1 end", limits);
    EXPECT_EQ(stop, StopReason::Timeout);
}

// The flag is set before the run starts, so the run stops as Interrupted. It is a volatile
// sig_atomic_t, the type a signal handler can write.
TEST_F(Tasks, TheHostCanBreakARun) {
    volatile std::sig_atomic_t interrupted = 1;
    host.interruptFlag = &interrupted;
    run("while 1 end");
    EXPECT_EQ(stop, StopReason::Interrupted);
}

TEST_F(Tasks, AStackOverflowIsReportedAsCode22) {
    // Each pass of the inner loop leaves nothing, but a deep expression needs more than the
    // 380 stack slots a run may use.
    std::string deep = "x=";
    for (int i = 0; i < 390; ++i)
        deep += "1+(";
    deep += "1" + std::string(390, ')');
    TaskSession session(*book, host);
    EXPECT_FALSE(session.runCode(u"deep", u16(deep)));
    // Unlike a stop, the overflow leaves its error pending, which TearDown clears.
    EXPECT_EQ(model::currentError(), ErrorCode::FormulaTooComplex);
}

// The tasks share the range A1:B2 of the first sheet, and their order decides which one runs. A
// tap inside it runs First but not Second. No task handles a hold, and the every-sheet NewValue
// task matches column A on the second sheet but not column C.
TEST_F(Tasks, TheFirstMatchingEventTaskRuns) {
    model::Task first;
    first.name = u"First";
    first.code = u"MsgBox(\"first\")";
    first.event = model::TaskEvent::Tap;
    first.cells.range = model::RangeRef{0, 0, 1, 1}; // A1:B2 of the first sheet
    model::Task second = first;
    second.name = u"Second";
    second.code = u"MsgBox(\"second\")";
    model::Task everywhere = first;
    everywhere.name = u"Everywhere";
    everywhere.code = u"MsgBox(\"value\")";
    everywhere.event = model::TaskEvent::NewValue;
    everywhere.cells.firstSheet = model::TaskCells::kEverySheetFirst;
    everywhere.cells.lastSheet = model::TaskCells::kEverySheetLast;
    book->tasks() = {first, second, everywhere};

    TaskSession session(*book, host);
    EXPECT_TRUE(tapCell(session, CellPlace{0, 1, 1}, TapPart::Text));
    EXPECT_FALSE(tapCell(session, CellPlace{1, 1, 1}, TapPart::Text)) << "another sheet";
    EXPECT_FALSE(holdCell(session, CellPlace{0, 1, 1}));
    EXPECT_TRUE(newValueIn(session, CellPlace{1, 0, 0}));
    EXPECT_FALSE(newValueIn(session, CellPlace{1, 2, 0}));
    EXPECT_EQ(messages(), "first|value");
}

// A cell that shows an icon runs its task only when the icon is tapped, while one without an icon
// runs its task from its text.
TEST_F(Tasks, CellTasksRunFromTheirIconWhenTheyShowOne) {
    const auto put = [&](int row, std::u16string_view text) {
        model::Cell cell;
        cell.value = model::CellValue::text(model::stringPool().addText(text));
        book->sheet(0).writeCellRaw(0, row, cell);
    };
    put(0, u"Go#Icon:6#Task:MsgBox(\"icon\")");
    put(1, u"Go#Task:MsgBox(\"text\")");
    TaskSession session(*book, host);
    EXPECT_FALSE(tapCell(session, CellPlace{0, 0, 0}, TapPart::Text));
    EXPECT_TRUE(tapCell(session, CellPlace{0, 0, 0}, TapPart::Icon));
    EXPECT_TRUE(tapCell(session, CellPlace{0, 0, 1}, TapPart::Text));
    EXPECT_EQ(messages(), "icon|text");
    // The calling cell is set only during the cell task and is gone once the tap returns.
    EXPECT_FALSE(session.callingCell().has_value()) << "only while the cell task runs";
}

// A task function's view of the run: the calling cell while a cell task runs.
std::optional<CallingCell> seenCallingCell;
// Takes the place of Beep's handler. It records the running session's calling cell and pushes an
// empty value as the function's result.
void noteCallingCell(formula::Evaluator& e) {
    seenCallingCell = runningSession()->callingCell();
    e.pushValue(model::CellValue::empty());
}

TEST_F(Tasks, TaskFunctionsSeeTheCallingCellOfACellTask) {
    // The handler is restored to nullptr at the end so later tests get Beep back.
    formula::setFunctionHandler(static_cast<int>(formula::FunctionId::Beep), &noteCallingCell);
    model::Cell cell;
    cell.value = model::CellValue::text(model::stringPool().addText(u"Go#Task:Beep()"));
    book->sheet(1).writeCellRaw(2, 4, cell);
    TaskSession session(*book, host);
    EXPECT_TRUE(tapCell(session, CellPlace{1, 2, 4}, TapPart::Text));
    ASSERT_TRUE(seenCallingCell.has_value());
    // CellPlace lists sheet, column and row, so the cell written at column 2, row 4 of sheet 1 is
    // the one reported.
    EXPECT_EQ(seenCallingCell->sheet, 1);
    EXPECT_EQ(seenCallingCell->column, 2);
    EXPECT_EQ(seenCallingCell->row, 4);
    formula::setFunctionHandler(static_cast<int>(formula::FunctionId::Beep), nullptr);
}

// The code offered for OnSaveData compiles as it is.
TEST_F(Tasks, TheDefaultSaveDataCodeCompiles) {
    model::Task task;
    // A task with no code and any name still receives the OnSaveData code, which is checked with
    // its CRLF line ends as given.
    giveDefaultCode(task);
    EXPECT_EQ(check(u8(*task.code)), std::make_pair(0, -1));
}

// A quote in a chosen file's name stays part of the name: the cell task plays that file and
// runs nothing else.
TEST_F(Tasks, AQuoteInAChosenFileStaysInsideTheCellTasksText) {
    // The path holds quotes and text that would call Beep if a quote ended the string. The
    // transcript shows only the sound call with the whole path.
    const std::u16string path = u"/tmp/say \"hi\")+Beep(1)+(\".wav";
    const std::optional<std::u16string> text = fileCellText(kSoundCellTask, path);
    ASSERT_TRUE(text.has_value());
    TaskSession session(*book, host);
    ASSERT_TRUE(session.runCode(u"temp", *cellTaskCode(*text)));
    EXPECT_EQ(host.transcript, std::vector<std::string>{"sound\t" + u8(path)});
}

TEST_F(Tasks, OpenAndCloseRunTheirTasksWhenTheyHaveCode) {
    // The default tasks have no code, so opening runs nothing and returns false. Giving
    // OnFileClose (index 1) code makes closing run it.
    addDefaultTasks(*book);
    TaskSession session(*book, host);
    EXPECT_FALSE(documentOpened(session));
    book->tasks()[1].code = u"MsgBox(\"bye\")";
    EXPECT_TRUE(documentClosing(session));
    EXPECT_EQ(messages(), "bye");
}

} // namespace
} // namespace vexa::tasks
