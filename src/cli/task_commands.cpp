// `vexa run` and `vexa check`: a workbook's tasks run headless, triggers in command-line order,
// with one output line per host call.

#include "cli.h"
#include "workbook_files.h"

#include "editing/editing.h"
#include "engine/eval_session.h"
#include "formula/cell_entry.h"
#include "formula/recalc.h"
#include "formula/reference.h"
#include "platform/settings_store.h"
#include "tasks/events.h"
#include "tasks/global_tasks.h"
#include "tasks/task_list.h"
#include "tasks/task_runner.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::cli {
namespace {

using model::utf16FromUtf8;
using model::utf8FromUtf16;

// Written only by noteInterrupt and read through host.interruptFlag in runRun; volatile
// sig_atomic_t is the type a signal handler may store to.
volatile std::sig_atomic_t interrupted = 0;

// Only stores 1, so the running task notices the interrupt at its next break check instead of the
// process ending.
extern "C" void noteInterrupt(int) {
    interrupted = 1;
}

// SIGINT asks the running task to stop (at its next break check) instead of ending vexa.
class InterruptGuard {
public:
    // Installs noteInterrupt with an empty mask and no flags, keeping the previous SIGINT action
    // in saved_ for the destructor.
    InterruptGuard() {
        struct sigaction action {};
        action.sa_handler = &noteInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &saved_);
    }
    // Copying is deleted because each guard restores the action it saved, and a copy would restore
    // it a second time.
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
    // Puts back the SIGINT action that was in place before this guard, once the run is over.
    ~InterruptGuard() { sigaction(SIGINT, &saved_, nullptr); }

private:
    struct sigaction saved_ {};
};

// Each kind comes from one option in kTriggerOptions; Run also covers a bare argument given after
// the workbook.
enum class TriggerKind { Run, Open, Close, Menu, Tap, TapText, Hold, Enter };

// One step of a run, kept in command-line order; for Open and Close the argument stays empty.
struct Trigger {
    TriggerKind kind = TriggerKind::Run;
    std::string argument; // the task name, menu label, REF or REF=TEXT
};

// The options that trigger a run, and whether each takes a value.
struct TriggerOption {
    std::string_view option;
    TriggerKind kind;
    bool takesValue;
};
// Options marked false consume no argument; every other one takes the next command-line argument
// as its value.
constexpr TriggerOption kTriggerOptions[] = {
    {"--run", TriggerKind::Run, true},      {"--open", TriggerKind::Open, false},
    {"--close", TriggerKind::Close, false}, {"--menu", TriggerKind::Menu, true},
    {"--tap", TriggerKind::Tap, true},      {"--tap-text", TriggerKind::TapText, true},
    {"--hold", TriggerKind::Hold, true},    {"--enter", TriggerKind::Enter, true},
};

// Exact text match only; null sends the argument on to the unknown-option or bare-argument cases
// of parseArguments.
const TriggerOption* triggerOption(std::string_view argument) {
    for (const TriggerOption& entry : kTriggerOptions) {
        if (entry.option == argument)
            return &entry;
    }
    return nullptr;
}

// Filled by parseArguments; applySetUp reads the set-up fields, runTriggers the triggers, runRun
// the rest.
struct RunArguments {
    std::optional<std::string> file; // none for --new
    std::optional<std::string> password;
    std::optional<std::string> save;
    std::vector<std::pair<std::string, std::string>> tasks;  // NAME, SRCFILE
    std::vector<std::pair<std::string, std::string>> events; // NAME, EVENT
    std::vector<std::string> globals;
    std::vector<std::pair<std::string, std::string>> cells; // REF, TEXT
    std::vector<std::string> answers;
    // Copied to host.allowRun before any trigger.
    bool allowRun = false;
    std::string chartFolder; // where the charts shown are written; none when empty
    // When set, the global tasks are written to the settings store after the triggers have run.
    bool saveGlobals = false;
    std::vector<Trigger> triggers;
    std::vector<std::string> checked; // the tasks `vexa check` compiles
    // Passed to the TaskSession; --max-steps and --timeout change it.
    tasks::RunLimits limits;
    // When present, runRun pins the platform clock to this time for the whole run.
    std::optional<platform::LocalTime> clock;
};

// Splits at the first separator only, so "A1=x=y" gives ("A1", "x=y") and "A1=" gives ("A1", "");
// an empty left side such as "=x" fails.
bool split(const std::string& text, char separator, std::pair<std::string, std::string>& out) {
    const std::size_t at = text.find(separator);
    if (at == std::string::npos || at == 0)
        return false;
    out = {text.substr(0, at), text.substr(at + 1)};
    return true;
}

// Succeeds only when the whole text is a number: "12x" fails because parsing ends before the x,
// and an empty text fails too.
template <class Number> bool readNumber(std::string_view text, Number& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// "YYYY-MM-DDTHH:MM[:SS]" (a blank instead of the T, or a date alone, also reads).
std::optional<platform::LocalTime> readClock(std::string_view text) {
    // Fields the text does not reach keep LocalTime's defaults.
    platform::LocalTime time;
    // Reads a fixed number of digits at a fixed offset and fails when the text is too short; the
    // characters between fields are never looked at, which is why a blank reads like the T.
    const auto field = [&](std::size_t at, std::size_t length, int& out) {
        return at + length <= text.size() && readNumber(text.substr(at, length), out);
    };
    if (!field(0, 4, time.year) || !field(5, 2, time.month) || !field(8, 2, time.day))
        return std::nullopt;
    // Past the ten date characters the hour is taken from offsets 11-12 and the minute from 14-15,
    // so a text of 11 to 15 characters fails.
    if (text.size() > 10 && (!field(11, 2, time.hour) || !field(14, 2, time.minute)))
        return std::nullopt;
    // More than 16 characters asks for seconds at offsets 17-18; a 17-character text fails.
    if (text.size() > 16 && !field(17, 2, time.second))
        return std::nullopt;
    return time;
}

// Every call gets the same local time and a tick count of 0, so anything a task reads from the
// clock is the same on every run.
class PinnedClock final : public platform::Clock {
public:
    explicit PinnedClock(platform::LocalTime time) : time_(time) {}
    platform::LocalTime localTime() const override { return time_; }
    std::uint32_t tickCount() const override { return 0; }

private:
    platform::LocalTime time_;
};

// Reads the arguments of both commands; 0 or the exit status of the usage error.
int parseArguments(int argc, char** argv, bool checking, RunArguments& out) {
    // Set by --new or by the first bare argument; a second --new is treated as an unknown option.
    bool haveWorkbook = false;
    // Starts at 2, past argv[0] and argv[1].
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string value;
        // Moves i onto the following argument and stores it in value; false when none is left.
        const auto next = [&] {
            if (i + 1 >= argc)
                return false;
            value = argv[++i];
            return true;
        };
        // Takes the next argument as NAME=VALUE (or REF=TEXT) and appends it; fails when it is
        // missing or split refuses it.
        const auto pairOf = [&](auto& list) {
            std::pair<std::string, std::string> pair;
            if (!next() || !split(value, '=', pair))
                return false;
            list.push_back(pair);
            return true;
        };
        // For an option without a value, value stays empty, so the trigger's argument is empty.
        const auto trigger = [&](TriggerKind kind, bool takesValue) {
            if (takesValue && !next())
                return false;
            out.triggers.push_back(Trigger{kind, value});
            return true;
        };
        // Checked first, so both commands accept the password option; a nonzero status ends
        // parsing, and otherwise the argument was consumed.
        if (const std::optional<int> status = passwordOption(argc, argv, i, out.password)) {
            if (*status != 0)
                return *status;
            continue;
        }
        bool ok = true;
        // --new only counts before a workbook is named; after that it falls through to the
        // unknown-option error.
        if (argument == "--new" && !haveWorkbook) {
            haveWorkbook = true;
        } else if (argument == "--task") {
            ok = pairOf(out.tasks);
        } else if (checking) {
            if (!argument.starts_with("--") && !haveWorkbook) {
                out.file = argument;
                haveWorkbook = true;
            } else if (!argument.starts_with("--")) {
                out.checked.push_back(argument);
            } else {
                return usageError("unknown option " + argument);
            }
        } else if (argument == "--event") {
            ok = pairOf(out.events);
        } else if (argument == "--set") {
            ok = pairOf(out.cells);
        } else if (argument == "--global") {
            ok = next();
            out.globals.push_back(value);
        } else if (argument == "--answer") {
            ok = next();
            out.answers.push_back(value);
        } else if (argument == "--answers") {
            std::string bytes;
            std::string problem;
            if (!next())
                return usageError("--answers needs a file");
            if (!readInputFile(value, bytes, problem))
                return failure(problem);
            for (std::string& line : splitLines(bytes))
                out.answers.push_back(std::move(line));
        } else if (argument == "--max-steps") {
            // Zero steps is refused along with text that is not a number.
            ok = next() && readNumber(value, out.limits.maxSteps) && out.limits.maxSteps > 0;
        } else if (argument == "--timeout") {
            // Fractional seconds are allowed: 1.5 gives 1500 ms and 0.0004 truncates to 0 ms.
            double seconds = 0;
            ok = next() && readNumber(value, seconds) && seconds >= 0;
            out.limits.timeout = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
        } else if (argument == "--clock") {
            ok = next() && (out.clock = readClock(value)).has_value();
        } else if (argument == "--save") {
            ok = next();
            out.save = value;
        } else if (argument == "--charts") {
            ok = next();
            out.chartFolder = value;
        } else if (argument == "--save-globals") {
            out.saveGlobals = true;
        } else if (argument == "--allow-run") {
            out.allowRun = true;
        } else if (const TriggerOption* entry = triggerOption(argument)) {
            // For --enter the value must also contain '=', since runTrigger splits it into REF and
            // TEXT.
            ok = trigger(entry->kind, entry->takesValue) &&
                 (entry->kind != TriggerKind::Enter || value.find('=') != std::string::npos);
        } else if (argument.starts_with("--")) {
            return usageError("unknown option " + argument);
        } else if (!haveWorkbook) {
            out.file = argument;
            haveWorkbook = true;
        } else {
            out.triggers.push_back(Trigger{TriggerKind::Run, argument});
        }
        if (!ok)
            return usageError("option " + argument + " needs a valid value");
    }
    // Options alone are not enough; a run needs a file or a new workbook.
    if (!haveWorkbook)
        return usageError("a FILE or --new is needed");
    return 0;
}

// A place given as REF or SHEET!REF: the sheet named, else the active sheet.
std::optional<tasks::CellPlace> placeOf(model::Workbook& book, std::string_view text) {
    // Uses the last '!' so a sheet name containing '!' still parses: "Data!B3" looks up sheet Data
    // and gives B3's column and row, and an unknown sheet gives none.
    tasks::CellPlace place;
    place.sheet = tasks::activeSheetIndex(book);
    if (const std::size_t bang = text.rfind('!'); bang != std::string_view::npos) {
        place.sheet = book.findSheet(utf16FromUtf8(text.substr(0, bang)));
        if (place.sheet < 0)
            return std::nullopt;
        text.remove_prefix(bang + 1);
    }
    const std::optional<formula::CellPosition> cell = formula::parseCellName(utf16FromUtf8(text));
    if (!cell)
        return std::nullopt;
    place.column = cell->column;
    place.row = cell->row;
    return place;
}

// "[SHEET!]REF[:REF]" as event cells; without a sheet, every sheet.
std::optional<model::TaskCells> eventCells(model::Workbook& book, std::string_view text) {
    // Starts as every sheet; a SHEET! prefix narrows both ends to that one sheet.
    model::TaskCells cells;
    cells.firstSheet = model::TaskCells::kEverySheetFirst;
    cells.lastSheet = model::TaskCells::kEverySheetLast;
    if (const std::size_t bang = text.rfind('!'); bang != std::string_view::npos) {
        const int sheet = book.findSheet(utf16FromUtf8(text.substr(0, bang)));
        if (sheet < 0)
            return std::nullopt;
        cells.firstSheet = cells.lastSheet = static_cast<std::uint8_t>(sheet);
        text.remove_prefix(bang + 1);
    }
    // With no colon, substr(0, npos) is the whole text and last repeats first, giving a one-cell
    // range.
    const std::size_t colon = text.find(':');
    const auto first = formula::parseCellName(utf16FromUtf8(text.substr(0, colon)));
    const auto last = colon == std::string_view::npos
                          ? first
                          : formula::parseCellName(utf16FromUtf8(text.substr(colon + 1)));
    if (!first || !last)
        return std::nullopt;
    // Ends are sorted with min and max, so "C5:A1" gives the same range as "A1:C5".
    cells.range.firstRow = static_cast<std::uint16_t>(std::min(first->row, last->row));
    cells.range.lastRow = static_cast<std::uint16_t>(std::max(first->row, last->row));
    cells.range.firstColumn = static_cast<std::int16_t>(std::min(first->column, last->column));
    cells.range.lastColumn = static_cast<std::int16_t>(std::max(first->column, last->column));
    return cells;
}

// Finds the task by name or appends a new one holding only the name, so --event and --global can
// name a task no file supplied.
model::Task& taskNamed(model::Workbook& book, const std::string& name) {
    const int index = tasks::findTask(book, utf16FromUtf8(name));
    if (index >= 0)
        return book.tasks()[static_cast<std::size_t>(index)];
    model::Task task;
    task.name = utf16FromUtf8(name);
    return book.tasks().emplace_back(std::move(task));
}

// The task's code from a UTF-8 file: one trailing newline dropped, lines ended by CR LF as the
// task editor stores them.
int addTaskFromFile(model::Workbook& book, const std::string& name, const std::string& path) {
    std::string bytes;
    if (std::string problem; !readInputFile(path, bytes, problem))
        return failure(problem);
    // Only one trailing newline is dropped, so a file ending in two keeps one line break.
    if (bytes.ends_with('\n'))
        bytes.pop_back();
    std::string code;
    // Each LF gets a CR in front unless it already has one: "a\nb\r\nc" becomes "a\r\nb\r\nc", and
    // a lone CR is kept as it is.
    for (const char c : bytes) {
        if (c == '\n' && (code.empty() || code.back() != '\r'))
            code += '\r';
        code += c;
    }
    taskNamed(book, name).code = utf16FromUtf8(code);
    return 0;
}

// Accepts none, menu:TEXT, or tap, value or hold followed by the cells of eventCells; anything
// else is a usage error.
int applyEvent(model::Workbook& book, const std::string& name, const std::string& event) {
    model::Task& task = taskNamed(book, name);
    // none also resets the cells, while menu below leaves them as they were.
    if (event == "none") {
        task.event = model::TaskEvent::None;
        task.cells = model::TaskCells{};
        return 0;
    }
    std::pair<std::string, std::string> kindAndValue;
    // Splits at the first colon, so "menu:Go: now" keeps "Go: now" as the menu text.
    if (!split(event, ':', kindAndValue))
        return usageError("--event " + name +
                          ": expected none|menu:TEXT|tap:REF|value:REF|hold:REF");
    const auto& [kind, value] = kindAndValue;
    if (kind == "menu") {
        task.event = model::TaskEvent::MenuItem;
        task.menuText = utf16FromUtf8(value);
        return 0;
    }
    // The cells are read before the kind is checked, so an unknown kind with bad cells is reported
    // as missing cells.
    const std::optional<model::TaskCells> cells = eventCells(book, value);
    if (!cells)
        return usageError("--event " + name + ": no cells " + value);
    if (kind == "tap")
        task.event = model::TaskEvent::Tap;
    else if (kind == "value")
        task.event = model::TaskEvent::NewValue;
    else if (kind == "hold")
        task.event = model::TaskEvent::Hold;
    else
        return usageError("--event " + name + ": unknown event " + kind);
    task.cells = *cells;
    return 0;
}

// enterCell reports failure only through the error state, hence clearError before the entry and
// errorPending after it.
int setCell(model::Workbook& book, const std::string& reference, const std::string& text) {
    const std::optional<tasks::CellPlace> place = placeOf(book, reference);
    if (!place)
        return usageError("no cell " + reference);
    model::clearError();
    formula::enterCell(book, place->sheet, place->column, place->row, utf16FromUtf8(text));
    if (model::errorPending())
        return failure();
    return 0;
}

// The set-up options, before any trigger.
int applySetUp(model::Workbook& book, const RunArguments& arguments) {
    // Task code loads first, then events, globals and cells, and the first nonzero status stops
    // the set-up.
    for (const auto& [name, path] : arguments.tasks)
        if (const int status = addTaskFromFile(book, name, path))
            return status;
    for (const auto& [name, event] : arguments.events)
        if (const int status = applyEvent(book, name, event))
            return status;
    for (const std::string& name : arguments.globals)
        taskNamed(book, name).global = true;
    for (const auto& [reference, text] : arguments.cells)
        if (const int status = setCell(book, reference, text))
            return status;
    // One recalculation after all --set cells, and none when there were none.
    if (!arguments.cells.empty())
        formula::recalculate(book);
    return 0;
}

// The host calls of the transcript, each as its line.
void printCalls(platform::HeadlessHost& host) {
    // Clearing calls as well as transcript means each trigger prints only its own host calls.
    for (const std::string& line : host.transcript)
        std::cout << line << '\n';
    host.transcript.clear();
    host.calls.clear();
}

// The row is shown one-based, so an internal row 0 reads as row 1 after the sheet name and column
// letters.
std::string placeName(model::Workbook& book, const tasks::CellPlace& place) {
    return utf8FromUtf16(book.sheet(place.sheet).name() + u"!" +
                         formula::columnLetters(place.column) + model::decimalText(place.row + 1));
}

// Runs one trigger; false for a usage problem (already reported).
bool runTrigger(tasks::TaskSession& session, const Trigger& trigger) {
    model::Workbook& book = session.workbook();
    const std::u16string argument = utf16FromUtf8(trigger.argument);
    // Reports the usage error itself, so callers only return false.
    const auto place = [&](std::string_view reference) {
        std::optional<tasks::CellPlace> found = placeOf(book, reference);
        if (!found)
            usageError("no cell " + std::string(reference));
        return found;
    };
    switch (trigger.kind) {
    case TriggerKind::Run:
        // runTaskNamed returning false is reported as no task of that name.
        if (!tasks::runTaskNamed(session, argument)) {
            usageError("no task named " + trigger.argument);
            return false;
        }
        return true;
    case TriggerKind::Open:
        tasks::documentOpened(session);
        return true;
    case TriggerKind::Close:
        tasks::documentClosing(session);
        return true;
    case TriggerKind::Menu:
        if (!tasks::runMenuItem(session, argument)) {
            usageError("no task menu item " + trigger.argument);
            return false;
        }
        return true;
    case TriggerKind::Tap:
    case TriggerKind::TapText:
    case TriggerKind::Hold: {
        const auto cell = place(trigger.argument);
        if (!cell)
            return false;
        if (trigger.kind == TriggerKind::Hold) {
            // When holdCell returns false, a context-menu line naming the cell is printed instead.
            if (!tasks::holdCell(session, *cell))
                std::cout << "context-menu\t" << model::escapedText(placeName(book, *cell)) << '\n';
            return true;
        }
        // Tap hits the cell's icon part, TapText its text part.
        tasks::tapCell(session, *cell,
                       trigger.kind == TriggerKind::Tap ? tasks::TapPart::Icon
                                                        : tasks::TapPart::Text);
        return true;
    }
    case TriggerKind::Enter: {
        std::pair<std::string, std::string> entry;
        // parseArguments already required '=' in the value, so entry holds the REF and the text
        // after the first '='.
        split(trigger.argument, '=', entry);
        const auto cell = place(entry.first);
        if (!cell)
            return false;
        // Typed as the user types: the cell becomes active, and its validation rule may refuse
        // the text, which then was never entered and starts no new-value task.
        if (editing::typeIntoCell(book, cell->sheet, cell->column, cell->row,
                                  utf16FromUtf8(entry.second)))
            tasks::newValueIn(session, *cell);
        return true;
    }
    }
    return true;
}

// Exit status beyond 0-3.
constexpr int kStoppedStatus = 4;

// Returns 2 at the first usage problem and 4 at the first stop, skipping the later triggers; a
// task error prints an error line, sets 1 and lets the run go on.
int runTriggers(tasks::TaskSession& session, platform::HeadlessHost& host,
                const RunArguments& arguments) {
    int status = 0;
    for (const Trigger& trigger : arguments.triggers) {
        // Cleared before each trigger so an error line belongs to that trigger alone.
        model::clearError();
        const bool usable = runTrigger(session, trigger);
        // Printed before the checks, so a trigger's host calls appear even when it ends the run.
        printCalls(host);
        if (!usable)
            return 2;
        if (model::errorPending()) {
            const model::ErrorCode code = model::currentError();
            std::cout << "error\t" << static_cast<int>(code) << '\t'
                      << model::escapedText(model::errorText(code)) << '\n';
            model::clearError();
            status = 1;
        }
        if (session.stopReason() != tasks::StopReason::None) {
            std::cout << "stopped\t" << model::escapedText(utf8FromUtf16(session.stoppedTask()))
                      << '\t' << tasks::stopReasonName(session.stopReason()) << '\n';
            return kStoppedStatus;
        }
    }
    return status;
}

} // namespace

int runRun(int argc, char** argv) {
    // From the start, so that an interrupt while the file loads stops the first task too.
    InterruptGuard guard;
    RunArguments arguments;
    if (const int status = parseArguments(argc, argv, false, arguments))
        return status;
    // Declared outside the if so the pinned clock outlives the session; setClock(nullptr) at the
    // end unhooks it.
    std::optional<PinnedClock> pinned;
    if (arguments.clock) {
        pinned.emplace(*arguments.clock);
        platform::setClock(&*pinned);
    }
    CommandWorkbook workbook(arguments.file, arguments.password);
    if (!workbook.ok())
        return failure(workbook.problem());
    model::Workbook& book = workbook.workbook();
    // Set-up runs before the global tasks are loaded, on the workbook as it was read or created.
    if (const int status = applySetUp(book, arguments))
        return status;
    // Every workbook gets the stored global tasks, as it would when a user opens it.
    platform::SettingsStore settings;
    tasks::loadGlobalTasks(book, settings);
    platform::HeadlessHost host;
    int status = 0;
    // The host sees the same flag that SIGINT sets.
    host.interruptFlag = &interrupted;
    host.allowRun = arguments.allowRun;
    host.chartFolder = arguments.chartFolder;
    for (const std::string& answer : arguments.answers)
        host.answers.push_back(model::utf16FromUtf8(answer));
    {
        // The braces end the session before globals are saved and the workbook is written.
        tasks::TaskSession session(book, host, arguments.limits);
        status = runTriggers(session, host, arguments);
    }
    if (arguments.saveGlobals)
        tasks::saveGlobalTasks(book, settings);
    // Answers that ran out or were left over mean the script and the tasks disagree.
    if (status != kStoppedStatus && (host.answersRanOut || !host.answers.empty()))
        status = std::max(status, kAnswersMismatchStatus);
    // A usage problem (status 2) skips the save, but a task error or a stop still saves.
    if (arguments.save && status != 2) {
        // With no --to, outputType always gives the type from the extension, so *type holds a
        // value.
        const std::optional<model::FileType> type = outputType(*arguments.save, std::nullopt);
        if (const int saved = saveWorkbookFile(book, *arguments.save, *type, arguments.password))
            status = std::max(status, saved);
    }
    platform::setClock(nullptr);
    return status;
}

// Loads and sets up the workbook like run, then compiles each named task without running it, one
// line per task.
int runCheck(int argc, char** argv) {
    RunArguments arguments;
    if (const int status = parseArguments(argc, argv, true, arguments))
        return status;
    if (arguments.checked.empty())
        return usageError("name the tasks to check");
    CommandWorkbook workbook(arguments.file, arguments.password);
    if (!workbook.ok())
        return failure(workbook.problem());
    model::Workbook& book = workbook.workbook();
    if (const int status = applySetUp(book, arguments))
        return status;
    int status = 0;
    // An unknown task name ends the command at once; tasks already checked have printed their
    // lines.
    for (const std::string& name : arguments.checked) {
        const int index = tasks::findTask(book, utf16FromUtf8(name));
        if (index < 0)
            return failure("no task named " + name);
        const model::Task& task = book.tasks()[static_cast<std::size_t>(index)];
        model::clearError();
        // A task with no code is checked as empty text; the error state is cleared on both sides,
        // since the result carries the error.
        const tasks::CheckResult result = tasks::checkTaskCode(book, task.code.value_or(u""));
        model::clearError();
        std::cout << name;
        if (result.error == model::ErrorCode::None) {
            std::cout << "\tok\n";
            continue;
        }
        // Fields are the task name, the error code as a number, the offset from the result and the
        // escaped error text, tab-separated.
        std::cout << '\t' << static_cast<int>(result.error) << '\t' << result.offset << '\t'
                  << model::escapedText(model::errorText(result.error)) << '\n';
        status = 1;
    }
    return status;
}

} // namespace vexa::cli
