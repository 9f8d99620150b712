/*
 * Implements the headless host, which answers the engine's dialogs from scripts instead of a user.
 * Every dialog except the password box takes its answers in order from one shared queue through
 * nextAnswer, and the list dialogs parse theirs through chosenIndex. Most calls append one
 * tab-separated line of escaped fields to the transcript, and some also append a Call. Device
 * calls only record, except runProgram and openWebPage, which with allowRun spawn a program
 * through runToEnd and wait for it, and showChart, which may write an SVG file. The clipboard
 * lives in memory with a change serial, and host() picks either the installed host or a static
 * quiet one.
 */
#include "platform.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vexa::platform {

namespace {

// The scripted answer that cancels. It is also what the transcript shows for any cancelled dialog,
// whatever the answer was.
constexpr std::u16string_view kCancel = u"@cancel";

// Turns a UTF-16 text into UTF-8 escaped by model::escapedText, giving one transcript field.
std::string field(std::u16string_view text) {
    return model::escapedText(model::utf8FromUtf16(text));
}

// Each item becomes its own field, preceded by a tab, so an empty list adds nothing and the items
// always end the line.
std::string itemFields(const std::vector<std::u16string>& items) {
    std::string fields;
    for (const std::u16string& item : items)
        fields += '\t' + field(item);
    return fields;
}

// Runs a program found on PATH with the arguments, never through a shell, to its end; false
// when it could not be started. The program reads nothing and writes to standard error, so
// that the transcript on standard output stays whole.
bool runToEnd(const std::string& program, const std::vector<std::string>& arguments) {
    if (program.empty())
        return false;
    // argv[0] is the program as given, then the arguments, then the terminating null. The pointers
    // borrow from program and arguments, which outlive the spawn.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t child = 0;
    const int spawned =
        ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    // A failed spawn leaves no child to wait for.
    if (spawned != 0)
        return false;
    int status = 0;
    // The wait is retried when a signal interrupts it, so the child is always reaped before the
    // status is read.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // posix_spawnp may report a program that could not be executed only through the child's
    // exit status 127.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

// Gives the transcript word for a start result; any value other than Started or Failed reads
// not-started.
const char* startResultText(StartResult result) {
    switch (result) {
    case StartResult::Started:
        return "started";
    case StartResult::Failed:
        return "failed";
    default:
        return "not-started";
    }
}

} // namespace

void HeadlessHost::record(std::string line) {
    transcript.push_back(std::move(line));
}

std::optional<std::u16string> HeadlessHost::nextAnswer() {
    if (answers.empty()) {
        // Once raised, the flag stays set; nothing here clears it.
        answersRanOut = true;
        return std::nullopt;
    }
    std::u16string answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

// A 1-based number among the items, given back 0-based; anything else cancels.
std::optional<int> HeadlessHost::chosenIndex(std::size_t itemCount, std::string& answerText) {
    const std::optional<std::u16string> answer = nextAnswer();
    // The transcript shows the raw answer even when it parses, and @cancel when there is no answer
    // or it cancels; a bad number replaces it below.
    answerText = answer && *answer != kCancel ? field(*answer) : "@cancel";
    if (!answer)
        return std::nullopt;
    const std::string digits = model::utf8FromUtf16(*answer);
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // With three items, "2" gives index 1, while "0", "4", " 2", "2x" and "@cancel" all cancel
    // here.
    if (error != std::errc() || end != digits.data() + digits.size() || number < 1 ||
        static_cast<std::size_t>(number) > itemCount) {
        answerText = "@cancel";
        return std::nullopt;
    }
    return number - 1;
}

void HeadlessHost::showMessage(MessageKind kind, std::u16string_view text) {
    // A message box consumes no scripted answer.
    calls.push_back(Call{"message", std::u16string(text), kind});
    record("msg\t" + field(text));
}

std::optional<std::u16string> HeadlessHost::askPassword(std::u16string_view,
                                                        std::u16string_view prompt) {
    // The password never enters the transcript; only the prompt is kept among the calls. Its list
    // is separate from answers, so using it up does not set answersRanOut.
    calls.push_back(Call{"password", std::u16string(prompt)});
    if (passwordAnswers.empty())
        return std::nullopt;
    std::u16string answer = std::move(passwordAnswers.front());
    passwordAnswers.pop_front();
    return answer;
}

// Anything but "yes" answers No, as closing the box does.
bool HeadlessHost::askYesNo(std::u16string_view text) {
    // A missing answer compares unequal to "yes", so running out of answers means No.
    const bool yes = nextAnswer() == u"yes";
    record("yesno\t" + field(text) + (yes ? "\tyes" : "\tno"));
    return yes;
}

// One line: alert, the style, caption, text and the button chosen.
bool HeadlessHost::showAlert(AlertStyle style, std::u16string_view caption,
                             std::u16string_view text) {
    calls.push_back(
        Call{"alert", std::u16string(text), MessageKind::Warning, style, std::u16string(caption)});
    bool accepted = false;
    // These values are for Stop and any other style: no answer is taken, the result is false and
    // the button recorded is ok.
    std::string line = "alert\tstop";
    const char* button = "ok";
    if (style == AlertStyle::Warning) {
        accepted = nextAnswer() == u"yes";
        line = "alert\twarning";
        button = accepted ? "yes" : "no";
    } else if (style == AlertStyle::Information) {
        const std::optional<std::u16string> answer = nextAnswer();
        // With no answer both comparisons fail, so Information records cancel.
        accepted = answer == u"ok" || answer == u"yes";
        line = "alert\tinfo";
        button = accepted ? "ok" : "cancel";
    }
    record(line + '\t' + field(caption) + '\t' + field(text) + '\t' + button);
    return accepted;
}

std::optional<std::u16string> HeadlessHost::askText(std::u16string_view title,
                                                    std::u16string_view initial) {
    std::optional<std::u16string> answer = nextAnswer();
    // Only @cancel cancels; any other answer is taken as the entered text.
    if (answer == kCancel)
        answer.reset();
    record("input\t" + field(title) + '\t' + field(initial) + '\t' +
           (answer ? field(*answer) : "@cancel"));
    return answer;
}

std::optional<int> HeadlessHost::chooseFromList(std::u16string_view title,
                                                const std::vector<std::u16string>& items,
                                                int preselected) {
    std::string answerText;
    const std::optional<int> chosen = chosenIndex(items.size(), answerText);
    // The preselection is written 1-based like the answers, so preselected 0 appears as 1.
    record("list\t" + field(title) + '\t' + std::to_string(preselected + 1) + '\t' + answerText +
           itemFields(items));
    return chosen;
}

std::optional<int> HeadlessHost::chooseItem(std::u16string_view title,
                                            const std::vector<std::u16string>& items) {
    std::string answerText;
    const std::optional<int> chosen = chosenIndex(items.size(), answerText);
    // This line has no preselection field, so it carries its own tag to tell it from a list line.
    record("list2\t" + field(title) + '\t' + answerText + itemFields(items));
    return chosen;
}

std::optional<int> HeadlessHost::popupMenu(const std::vector<std::u16string>& items) {
    std::string answerText;
    const std::optional<int> chosen = chosenIndex(items.size(), answerText);
    record("popup\t" + answerText + itemFields(items));
    return chosen;
}

std::optional<std::u16string> HeadlessHost::chooseFile(std::u16string_view title,
                                                       std::u16string_view filter,
                                                       std::u16string_view folder) {
    std::optional<std::u16string> answer = nextAnswer();
    // Cancelling works as in askText: only @cancel gives none.
    if (answer == kCancel)
        answer.reset();
    record("file\t" + field(title) + '\t' + field(filter) + '\t' + field(folder) + '\t' +
           (answer ? field(*answer) : "@cancel"));
    return answer;
}

void HeadlessHost::showFindDialog() {
    record("find");
}

bool HeadlessHost::showPicture(const std::string& path, int milliseconds) {
    // Only whether the path opens for reading is tested. O_NONBLOCK keeps a FIFO from stalling the
    // open, and nothing is read or shown.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const bool readable = descriptor >= 0;
    if (readable)
        ::close(descriptor);
    record("picture\t" + model::escapedText(path) + '\t' + std::to_string(milliseconds) +
           (readable ? "\tok" : "\tunreadable"));
    return readable;
}

void HeadlessHost::playSound(const std::string& path) {
    record("sound\t" + model::escapedText(path));
}

void HeadlessHost::stopSound() {
    record("sound-stop");
}

void HeadlessHost::beep(int soundType) {
    record("beep\t" + std::to_string(soundType));
}

StartResult HeadlessHost::runProgram(const std::string& program,
                                     const std::vector<std::string>& arguments) {
    StartResult result = StartResult::NotStarted;
    // Without allowRun nothing is spawned, but the call is still recorded as not-started.
    if (allowRun)
        result = runToEnd(program, arguments) ? StartResult::Started : StartResult::Failed;
    std::string line = "run\t" + model::escapedText(program);
    for (const std::string& argument : arguments)
        line += '\t' + model::escapedText(argument);
    record(line + '\t' + startResultText(result));
    return result;
}

StartResult HeadlessHost::openWebPage(const std::string& page) {
    // A refused or failed open both report NotStarted, never Failed.
    const bool started = allowRun && runToEnd("xdg-open", {page});
    record("browse\t" + model::escapedText(page) + (started ? "\tstarted" : "\tnot-started"));
    return started ? StartResult::Started : StartResult::NotStarted;
}

void HeadlessHost::setFullScreen(bool on) {
    // Kept for fullScreen() to report back.
    fullScreen_ = on;
    record(on ? "fullscreen\ton" : "fullscreen\toff");
}

void HeadlessHost::setWindowTitle(std::u16string_view text) {
    windowTitle_ = text;
    record("title\t" + field(text));
}

// The cursor is no dialog: it is kept among the calls, not in the transcript.
void HeadlessHost::setWaitCursor(bool on) {
    calls.push_back(Call{"wait", on ? u"on" : u"off"});
}

bool HeadlessHost::confirmBreak(std::u16string_view) {
    // The question is ignored. Without an installed flag nothing can interrupt, so the answer is
    // always false.
    return interruptFlag && *interruptFlag != 0;
}

void HeadlessHost::showChart(std::u16string_view block, std::u16string_view options,
                             ChartPicture& chart) {
    std::string line = "chart\t" + field(block) + '\t' + field(options);
    if (!chartFolder.empty()) {
        SvgCanvas canvas(kChartWidth, kChartHeight);
        chart.draw(canvas, Rect{0, 0, kChartWidth, kChartHeight});
        // The number is taken before writing, so a failed write still uses it up: if chart2.svg
        // cannot be written, the next chart is chart3.svg.
        const std::string path = chartFolder + "/chart" + std::to_string(++chartsWritten_) + ".svg";
        const std::string document = canvas.document();
        ReplacementFile file;
        // The path joins the line only when create, write and commit all succeed. Otherwise the
        // line ends after the options and the target is left as it was.
        if (file.create(path) && file.file().write(document.data(), document.size()) &&
            file.commit())
            line += '\t' + model::escapedText(path);
    }
    record(std::move(line));
}

bool HeadlessHost::putClipboard(std::vector<std::uint8_t> block, TextRenderer text) {
    clipboardBlock_ = std::move(block);
    clipboardRenderer_ = std::move(text);
    // The program's own copy drops any foreign text, so a null renderer leaves no text at all.
    clipboardText_.reset();
    ++clipboardSerial_;
    // This always succeeds, because memory is the whole clipboard.
    return true;
}

std::optional<std::vector<std::uint8_t>> HeadlessHost::clipboardBlock() {
    return clipboardBlock_;
}

std::optional<std::u16string> HeadlessHost::clipboardText() {
    // The renderer is called anew on each read rather than cached.
    if (clipboardRenderer_)
        return clipboardRenderer_();
    return clipboardText_;
}

void HeadlessHost::putForeignText(std::u16string text) {
    // A foreign text drops the block and the renderer, so clipboardBlock answers none and reads
    // return this text.
    clipboardBlock_.reset();
    clipboardRenderer_ = nullptr;
    clipboardText_ = std::move(text);
    ++clipboardSerial_;
}

// ---- the host in use ------------------------------------------------------------------------

namespace {

HeadlessHost& quietHost() {
    // Built on first use and reachable only as a Host. Its answer lists are empty and allowRun is
    // false, so its dialogs cancel or answer No and nothing starts.
    static HeadlessHost quiet;
    return quiet;
}

// Not owned here: whoever installs a host keeps it alive until it is replaced or reset to null.
Host* installedHost = nullptr;

} // namespace

Host& host() {
    return installedHost ? *installedHost : quietHost();
}

void setHost(Host* replacement) {
    installedHost = replacement;
}

} // namespace vexa::platform
