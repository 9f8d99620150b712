#include "task_runner.h"

#include "task_list.h"

#include "formula/evaluator.h"
#include "formula/parser.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <span>

namespace vexa::tasks {

using model::CellValue;
using model::ErrorCode;

namespace {

// Instructions between two looks at the clock: small enough that a break or a time-out is
// noticed within a millisecond or so, large enough that the look costs nothing.
constexpr std::uint32_t kStretch = 1000;
// How often the host is asked whether the user wants the task stopped.
constexpr std::chrono::milliseconds kBreakPollInterval{100};
// Variable indices are 16-bit operands of the code.
constexpr std::size_t kMaxVariables = std::numeric_limits<std::uint16_t>::max();

TaskSession* currentSession = nullptr;
RunEndHook runEndHook = nullptr;

constexpr std::array<const char*, 5> kStopReasonNames = {"", "max-steps", "timeout", "nesting",
                                                         "interrupted"};

} // namespace

const char* stopReasonName(StopReason reason) {
    return kStopReasonNames[static_cast<std::size_t>(reason)];
}

TaskSession* runningSession() {
    return currentSession;
}

void setRunEndHook(RunEndHook hook) {
    runEndHook = hook;
}

int activeSheetIndex(const model::Workbook& book) {
    for (int i = 0; i < book.sheetCount(); ++i) {
        if (&book.sheet(i) == book.activeSheet())
            return i;
    }
    return 0;
}

namespace {

// What the compiler meets while it reads task code: the variables as their first assignments
// create them, and the tasks of the workbook.
class VariableNames final : public formula::TaskScope {
public:
    explicit VariableNames(const model::Workbook& book) : book_(book) {}

    int findVariable(std::u16string_view name) const override {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (model::equalsIgnoringCase(names_[i], name))
                return static_cast<int>(i);
        }
        return -1;
    }
    int findTask(std::u16string_view name) const override { return tasks::findTask(book_, name); }
    int addVariable(std::u16string_view name) override {
        if (names_.size() >= kMaxVariables) {
            model::setError(ErrorCode::FormulaTooComplex);
            return -1;
        }
        names_.emplace_back(name);
        return static_cast<int>(names_.size() - 1);
    }
    std::size_t count() const { return names_.size(); }

private:
    const model::Workbook& book_;
    std::vector<std::u16string> names_;
};

// Everything a task's compiled code depends on besides its text: the names of the sheets
// (sheet prefixes), of the defined names that have code, of the tasks (task calls by
// index), and the active sheet (the origin).
std::u16string compileContext(const model::Workbook& book) {
    std::u16string context;
    for (int i = 0; i < book.sheetCount(); ++i)
        context.append(book.sheet(i).name()).push_back(u'\0');
    context.push_back(u'\1');
    for (int i = 0; i < book.nameCount(); ++i) {
        if (book.name(i).code != model::kNoHandle)
            context.append(book.name(i).name).push_back(u'\0');
    }
    context.push_back(u'\1');
    for (const model::Task& task : book.tasks())
        context.append(task.name).push_back(u'\0');
    context.push_back(static_cast<char16_t>(u'\2' + activeSheetIndex(book)));
    return context;
}

} // namespace

// Compiled task code with the size of its variable table, kept for later runs of the task
// while its text and what it was compiled against stay the same. Runs share it: a run that
// recompiles the task leaves the code that an outer run still executes alone.
struct CompiledTask {
    CompiledTask() = default;
    CompiledTask(const CompiledTask&) = delete;
    CompiledTask& operator=(const CompiledTask&) = delete;
    ~CompiledTask() { formula::releaseCodeContents(code); }

    std::u16string name;
    std::u16string source;
    std::u16string context;
    model::FormulaOrigin origin;
    std::vector<std::uint8_t> code;
    std::size_t variableCount = 0;
};

namespace {

// Task code compiles with row 0, column 0 of the active sheet as its origin, so that its
// relative references behave as absolute ones.
std::shared_ptr<CompiledTask> compileTaskCode(model::Workbook& book, std::u16string_view name,
                                              std::u16string_view source, CheckResult& check) {
    auto compiled = std::make_shared<CompiledTask>();
    compiled->name = name;
    compiled->source = source;
    compiled->context = compileContext(book);
    compiled->origin = model::FormulaOrigin{0, 0, activeSheetIndex(book)};
    // A problem a task function reported earlier in the run stays the one shown (the first
    // wins), but must not keep a called task from compiling.
    const ErrorCode earlier = model::currentError();
    model::clearError();
    VariableNames variables(book);
    formula::CompileResult result = formula::compileTask(source, book, compiled->origin, variables);
    if (!result.ok()) {
        check.error = model::currentError();
        check.offset = result.errorOffset;
    }
    if (earlier != ErrorCode::None) {
        model::clearError();
        model::setError(earlier);
    }
    compiled->code = std::move(result.code);
    compiled->variableCount = variables.count();
    return compiled;
}

} // namespace

// One run of compiled task code: its own variable table, and its place in the session's
// chain of nested runs.
class TaskRun final : public formula::TaskFrame {
public:
    TaskRun(TaskSession& session, std::shared_ptr<const CompiledTask> compiled,
            std::vector<TaskRun*>& runs)
        : session_(session), compiled_(std::move(compiled)), runs_(runs),
          values_(compiled_->variableCount, CellValue::empty()), outerSession_(currentSession) {
        runs_.push_back(this);
        currentSession = &session;
    }
    TaskRun(const TaskRun&) = delete;
    TaskRun& operator=(const TaskRun&) = delete;
    ~TaskRun() override {
        for (CellValue& value : values_)
            model::releaseValue(value, nullptr);
        runs_.pop_back();
        currentSession = outerSession_;
    }

    const std::u16string& name() const { return compiled_->name; }

    bool execute() {
        return formula::evaluator().evaluateTask(session_.workbook(), compiled_->code,
                                                 compiled_->origin, *this);
    }

    CellValue* variable(int index) override {
        if (index < 0 || static_cast<std::size_t>(index) >= values_.size())
            return nullptr;
        return &values_[static_cast<std::size_t>(index)];
    }
    bool runTask(int index) override { return session_.runTask(index); }
    std::uint32_t checkpoint() override { return session_.checkpoint(); }

private:
    TaskSession& session_;
    std::shared_ptr<const CompiledTask> compiled_;
    std::vector<TaskRun*>& runs_;
    std::vector<CellValue> values_;
    TaskSession* outerSession_;
};

// The task functions reach the host through the platform's installed one: while the session
// lives, that is the session's host.
TaskSession::TaskSession(model::Workbook& book, platform::Host& host, RunLimits limits)
    : book_(book), host_(host), limits_(limits), outerHost_(&platform::host()) {
    platform::setHost(&host_);
}

TaskSession::~TaskSession() {
    platform::setHost(outerHost_);
}

bool TaskSession::runTask(int index) {
    const std::vector<model::Task>& list = book_.tasks();
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return false;
    const model::Task& task = list[static_cast<std::size_t>(index)];
    if (!task.code)
        return true;
    // Copies: a running task may change the task list.
    const std::u16string name = task.name;
    const std::u16string code = *task.code;
    return runCode(name, code);
}

bool TaskSession::runCode(std::u16string_view name, std::u16string_view code) {
    if (stop_ != StopReason::None)
        return false;
    if (runs_.size() >= static_cast<std::size_t>(kMaxNesting)) {
        stop(StopReason::Nesting);
        return false;
    }
    if (runs_.empty()) {
        steps_ = 0;
        granted_ = 0;
        started_ = lastPoll_ = std::chrono::steady_clock::now();
    }
    const std::shared_ptr<const CompiledTask> compiled = compiledCode(name, code);
    if (!compiled)
        return false;
    bool finished = false;
    {
        TaskRun run(*this, compiled, runs_);
        finished = run.execute();
    }
    if (runs_.empty() && runEndHook)
        runEndHook();
    if (stop_ != StopReason::None)
        return false;
    // A stack overflow or an invalid instruction is no silent end: the user is told.
    if (!finished)
        model::setError(ErrorCode::FormulaTooComplex);
    return finished;
}

std::shared_ptr<const CompiledTask> TaskSession::compiledCode(std::u16string_view name,
                                                              std::u16string_view source) {
    auto cached = std::find_if(cache_.begin(), cache_.end(),
                               [&](const auto& entry) { return entry->name == name; });
    if (cached != cache_.end() && (*cached)->source == source &&
        (*cached)->context == compileContext(book_))
        return *cached;
    CheckResult check;
    std::shared_ptr<CompiledTask> compiled = compileTaskCode(book_, name, source, check);
    if (check.error != ErrorCode::None)
        return nullptr;
    if (cached != cache_.end())
        *cached = compiled;
    else
        cache_.push_back(compiled);
    return compiled;
}

void TaskSession::clearStop() {
    stop_ = StopReason::None;
    stoppedTask_.clear();
}

std::u16string_view TaskSession::runningTask() const {
    return runs_.empty() ? std::u16string_view() : std::u16string_view(runs_.back()->name());
}

void TaskSession::stop(StopReason reason) {
    stop_ = reason;
    stoppedTask_ = std::u16string(runningTask());
}

std::uint32_t TaskSession::checkpoint() {
    if (stop_ != StopReason::None)
        return 0;
    steps_ += granted_;
    if (limits_.maxSteps != 0 && steps_ >= limits_.maxSteps) {
        stop(StopReason::MaxSteps);
        return 0;
    }
    if (timeOrBreakStops())
        return 0;
    granted_ = kStretch;
    if (limits_.maxSteps != 0)
        granted_ = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(kStretch, limits_.maxSteps - steps_));
    return granted_;
}

bool TaskSession::breakRequested() {
    return stop_ != StopReason::None || timeOrBreakStops();
}

bool TaskSession::timeOrBreakStops() {
    const auto now = std::chrono::steady_clock::now();
    if (limits_.timeout && now - started_ >= *limits_.timeout) {
        stop(StopReason::Timeout);
        return true;
    }
    if (now - lastPoll_ >= kBreakPollInterval) {
        lastPoll_ = now;
        const std::u16string question = u"Break task " + std::u16string(runningTask()) + u"?";
        if (host_.confirmBreak(question)) {
            stop(StopReason::Interrupted);
            return true;
        }
    }
    return false;
}

CheckResult checkTaskCode(model::Workbook& book, std::u16string_view code) {
    CheckResult check;
    compileTaskCode(book, u"", code, check);
    return check;
}

} // namespace vexa::tasks
