#pragma once
// Running tasks: compiling a task's code, running it with its own variable table, nested task
// calls, and the limits that stop a run (a step count, a time-out, the nesting depth, the
// user's break). Every trigger (a run by name, a menu item, a tap, an event, a task call)
// goes through one TaskSession.

#include "model/model.h"
#include "platform/platform.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::tasks {

// Why a run was stopped before it ended by itself.
enum class StopReason : std::uint8_t { None, MaxSteps, Timeout, Nesting, Interrupted };
// "max-steps", "timeout", "nesting" or "interrupted"; "" for None.
const char* stopReasonName(StopReason reason);

struct RunLimits {
    std::uint64_t maxSteps = 0; // instructions over the whole trigger; 0 for no limit
    std::optional<std::chrono::milliseconds> timeout;
};

// The cell whose cell task runs, for the task functions that report the calling cell.
struct CallingCell {
    int sheet = 0;
    int column = 0;
    int row = 0;
};

// A task compiled to check it: the compile error's code and offset, or code None.
struct CheckResult {
    model::ErrorCode error = model::ErrorCode::None;
    int offset = -1;
};

class TaskRun;
struct CompiledTask;

class TaskSession {
public:
    // Task calls nest at most this deep; a deeper call ends the run like a stack overflow.
    static constexpr int kMaxNesting = 100;

    TaskSession(model::Workbook& book, platform::Host& host, RunLimits limits = {});
    TaskSession(const TaskSession&) = delete;
    TaskSession& operator=(const TaskSession&) = delete;
    ~TaskSession();

    model::Workbook& workbook() { return book_; }
    platform::Host& host() { return host_; }

    // Runs the task at that position of the list with a fresh variable table: nothing when it
    // has no code. False when it did not compile (its error pending), failed (code 22
    // pending: a stack overflow or an invalid instruction) or was stopped.
    bool runTask(int index);
    // Runs code under a name that is no task of the list (a cell task runs as "temp").
    bool runCode(std::u16string_view name, std::u16string_view code);

    // The limit or break that stopped a run of this session; None while none did.
    StopReason stopReason() const { return stop_; }
    // The task that was running when the session stopped.
    const std::u16string& stoppedTask() const { return stoppedTask_; }
    // Lets later triggers run again after a stop.
    void clearStop();

    // The cell of the running cell task; none while another task runs.
    void setCallingCell(const std::optional<CallingCell>& cell) { callingCell_ = cell; }
    const std::optional<CallingCell>& callingCell() const { return callingCell_; }

    // The innermost running task's name; empty outside a run.
    std::u16string_view runningTask() const;
    bool running() const { return !runs_.empty(); }

    // Called by the evaluator between counted stretches of instructions.
    std::uint32_t checkpoint();
    // The same time-out and break check for a task function that waits long inside one call
    // (a network transfer), without counting steps: true when the run is to stop, which it
    // then does at its next checkpoint.
    bool breakRequested();

private:
    void stop(StopReason reason);
    // Stops the run when its time is up or the user asked to break; true when so.
    bool timeOrBreakStops();
    // The task's code compiled, from the cache while its text and the workbook's names are
    // those it was compiled with; null (its error pending) when it does not compile.
    std::shared_ptr<const CompiledTask> compiledCode(std::u16string_view name,
                                                     std::u16string_view source);

    model::Workbook& book_;
    platform::Host& host_;
    RunLimits limits_;
    platform::Host* outerHost_;
    std::vector<TaskRun*> runs_; // innermost last
    std::uint64_t steps_ = 0;
    std::uint32_t granted_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastPoll_;
    StopReason stop_ = StopReason::None;
    std::u16string stoppedTask_;
    std::optional<CallingCell> callingCell_;
    std::vector<std::shared_ptr<CompiledTask>> cache_; // one entry per task name
};

// The session whose task is running; null outside a run. Task functions reach their
// workbook, host and calling cell through it.
TaskSession* runningSession();

// What the layers above want done when a trigger's run has ended, nested runs included (the
// task functions write out the task's text file there). Null for nothing.
using RunEndHook = void (*)();
void setRunEndHook(RunEndHook hook);

// The index of the active sheet; task code compiles and runs with its row 0, column 0 as the
// origin, so that relative references in task code behave as absolute ones.
int activeSheetIndex(const model::Workbook& book);

// Compiles task code as a run would, without running it.
CheckResult checkTaskCode(model::Workbook& book, std::u16string_view code);

} // namespace vexa::tasks
