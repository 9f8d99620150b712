#pragma once
// What the engine needs from the system it runs on: a host for the few dialogs the engine
// itself raises, and plain files with the document lock and safe replacement. Every failure
// becomes the current ErrorCode; where the system refused, its errno goes with the code
// (model::currentSystemError), EISDIR for a folder opened as a file.

#include "model/model.h"
#include "platform/canvas.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::platform {

// ---- The host: dialogs and devices the engine asks for -------------------------------------

enum class MessageKind : std::uint8_t { Information, Question, Warning };

// The icon and buttons of an alert box: Stop has an OK button, Warning asks Yes or No,
// Information offers OK and Cancel.
enum class AlertStyle : std::uint8_t { Stop, Warning, Information };

// A chart as a host shows it: it draws itself into a rectangle of any size.
class ChartPicture {
public:
    virtual ~ChartPicture() = default;
    virtual void draw(Canvas& canvas, const Rect& bounds) = 0;
};

// How an attempt to start another program ended.
enum class StartResult : std::uint8_t { Started, NotStarted, Failed };

class Host {
public:
    virtual ~Host() = default;
    // A message box titled "Tovi".
    virtual void showMessage(MessageKind kind, std::u16string_view text) = 0;
    // The password dialog: a title line, a prompt and one edit field of at most
    // model::kMaxPasswordLength characters. None when the user cancels.
    virtual std::optional<std::u16string> askPassword(std::u16string_view title,
                                                      std::u16string_view prompt) = 0;
    // A question box with Yes and No; true for Yes.
    virtual bool askYesNo(std::u16string_view text) = 0;
    // An alert box with its own caption; true for Yes or OK (a Stop box answers false).
    virtual bool showAlert(AlertStyle style, std::u16string_view caption,
                           std::u16string_view text) = 0;
    // An input dialog with a title and an edit field starting with the initial text; none
    // when cancelled.
    virtual std::optional<std::u16string> askText(std::u16string_view title,
                                                  std::u16string_view initial) = 0;
    // A list dialog of the items with one preselected (0-based); the chosen item's 0-based
    // index, none when cancelled or nothing was chosen.
    virtual std::optional<int> chooseFromList(std::u16string_view title,
                                              const std::vector<std::u16string>& items,
                                              int preselected) = 0;
    // The same dialog without a preselection, for items given one by one.
    virtual std::optional<int> chooseItem(std::u16string_view title,
                                          const std::vector<std::u16string>& items) = 0;
    // A pop-up menu at the active cell; the chosen item's 0-based index, none when dismissed.
    virtual std::optional<int> popupMenu(const std::vector<std::u16string>& items) = 0;
    // The open-file dialog; the filter is description|pattern pairs. The chosen path, none
    // when cancelled.
    virtual std::optional<std::u16string> chooseFile(std::u16string_view title,
                                                     std::u16string_view filter,
                                                     std::u16string_view folder) = 0;
    // The Find dialog of the editing commands over the active sheet; the dialog runs the
    // searches the user asks for.
    virtual void showFindDialog() = 0;
    // Shows a picture file for a time; false when the file cannot be read as a picture.
    virtual bool showPicture(const std::string& path, int milliseconds) = 0;
    // Plays a sound file without waiting for it; stopSound ends what is playing.
    virtual void playSound(const std::string& path) = 0;
    virtual void stopSound() = 0;
    virtual void beep(int soundType) = 0;
    // Starts a program with an argument vector: no shell reads it.
    virtual StartResult runProgram(const std::string& program,
                                   const std::vector<std::string>& arguments) = 0;
    // Opens a web page in the browser, the page being one argument.
    virtual StartResult openWebPage(const std::string& page) = 0;
    virtual bool fullScreen() const = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual void setWindowTitle(std::u16string_view text) = 0;
    // The wait cursor, shown while a long operation (a file import) keeps the window busy.
    virtual void setWaitCursor(bool on) = 0;
    // The main window's title as last set, so that whoever shows progress there can put it back.
    virtual std::u16string windowTitle() const = 0;
    // The poll that lets a long task be interrupted, called about every 100 ms while a task
    // runs. When the user has asked to interrupt (a tap on the window; SIGINT for the command
    // line) the host puts the question ("Break task NAME?") and answers whether to stop;
    // otherwise it answers false at once.
    virtual bool confirmBreak(std::u16string_view question) = 0;
    // The chart window over the sheet: the block as "SHEET!RANGE" and the chart's options
    // text name what is shown.
    virtual void showChart(std::u16string_view block, std::u16string_view options,
                           ChartPicture& chart) = 0;

    // The clipboard. The program puts its own block format ("CF_VEXA") together with a plain
    // text that is rendered only when another program asks for it; reading answers the block
    // when the clipboard holds one, else the plain text, else nothing. Every change of the
    // clipboard's content, by this program or another, advances its serial, so that the
    // editing layer can tell that its own copy was replaced. False when the clipboard cannot
    // be opened or filled.
    using TextRenderer = std::function<std::u16string()>;
    virtual bool putClipboard(std::vector<std::uint8_t> block, TextRenderer text) = 0;
    virtual std::optional<std::vector<std::uint8_t>> clipboardBlock() = 0;
    virtual std::optional<std::u16string> clipboardText() = 0;
    virtual std::uint64_t clipboardSerial() const = 0;
};

// The host of the command line and the tests: answers come from one scripted list used in
// order, and every call is recorded in order, as a call and as one transcript line.
// Answers: yes/no as "yes"/"no", list and menu answers as 1-based numbers, "@cancel"
// cancels; a message box takes none. A dialog met when the answers have run out is
// cancelled, and answersRanOut tells so.
class HeadlessHost final : public Host {
public:
    struct Call {
        std::string operation; // "message", "password", "alert" or "wait"
        std::u16string text;                         // the message, or the prompt
        MessageKind kind = MessageKind::Information; // of a message
        AlertStyle style = AlertStyle::Stop;         // of an alert
        std::u16string caption{};                    // of an alert
    };

    void showMessage(MessageKind kind, std::u16string_view text) override;
    // The next scripted password; cancels when the list is used up.
    std::optional<std::u16string> askPassword(std::u16string_view title,
                                              std::u16string_view prompt) override;
    bool askYesNo(std::u16string_view text) override;
    // A Stop box takes no answer; Warning accepts "yes", Information "ok" or "yes".
    bool showAlert(AlertStyle style, std::u16string_view caption,
                   std::u16string_view text) override;
    std::optional<std::u16string> askText(std::u16string_view title,
                                          std::u16string_view initial) override;
    std::optional<int> chooseFromList(std::u16string_view title,
                                      const std::vector<std::u16string>& items,
                                      int preselected) override;
    std::optional<int> chooseItem(std::u16string_view title,
                                  const std::vector<std::u16string>& items) override;
    std::optional<int> popupMenu(const std::vector<std::u16string>& items) override;
    std::optional<std::u16string> chooseFile(std::u16string_view title, std::u16string_view filter,
                                             std::u16string_view folder) override;
    // Headless there is no one to type a search: the dialog is only recorded.
    void showFindDialog() override;
    // Reports the picture unreadable when the file cannot be opened for reading.
    bool showPicture(const std::string& path, int milliseconds) override;
    void playSound(const std::string& path) override;
    void stopSound() override;
    void beep(int soundType) override;
    // Start nothing unless allowRun; then the program runs to its end, so that what it does
    // comes before the next transcript line and leaves no zombie behind.
    StartResult runProgram(const std::string& program,
                           const std::vector<std::string>& arguments) override;
    // With allowRun, xdg-open opens the page.
    StartResult openWebPage(const std::string& page) override;
    bool fullScreen() const override { return fullScreen_; }
    void setFullScreen(bool on) override;
    void setWindowTitle(std::u16string_view text) override;
    void setWaitCursor(bool on) override;
    // "Tovi" until a title is set; reading it is no call of the transcript.
    std::u16string windowTitle() const override { return windowTitle_; }

    std::deque<std::u16string> passwordAnswers;
    std::deque<std::u16string> answers;
    bool answersRanOut = false;
    bool allowRun = false;
    // A raised interrupt flag is the user's yes: the command line has no one to ask.
    bool confirmBreak(std::u16string_view question) override;
    // With a chart folder, each chart shown is written there as chart1.svg, chart2.svg, ...
    // at the command line's default size.
    void showChart(std::u16string_view block, std::u16string_view options,
                   ChartPicture& chart) override;
    std::string chartFolder;
    static constexpr int kChartWidth = 480;
    static constexpr int kChartHeight = 320;

    // The clipboard lives in memory and is not part of the transcript.
    bool putClipboard(std::vector<std::uint8_t> block, TextRenderer text) override;
    std::optional<std::vector<std::uint8_t>> clipboardBlock() override;
    std::optional<std::u16string> clipboardText() override;
    std::uint64_t clipboardSerial() const override { return clipboardSerial_; }
    // Puts plain text on the clipboard as another application would.
    void putForeignText(std::u16string text);

    // Set by a signal handler; null when nothing can interrupt.
    const volatile std::sig_atomic_t* interruptFlag = nullptr;
    std::vector<Call> calls;
    // One line per dialog or device call, texts escaped as one field each.
    std::vector<std::string> transcript;

private:
    // The next scripted answer; none, noted in answersRanOut, when there is none left.
    std::optional<std::u16string> nextAnswer();
    std::optional<int> chosenIndex(std::size_t itemCount, std::string& answerText);
    void record(std::string line);

    bool fullScreen_ = false;
    std::u16string windowTitle_ = u"Tovi";
    std::optional<std::vector<std::uint8_t>> clipboardBlock_;
    TextRenderer clipboardRenderer_;
    std::optional<std::u16string> clipboardText_;
    std::uint64_t clipboardSerial_ = 0;
    int chartsWritten_ = 0;
};

// The host in use: a quiet headless host (it cancels every dialog and starts nothing) unless
// a front end installed its own, which it keeps alive; null brings the quiet one back.
Host& host();
void setHost(Host* replacement);

// ---- Clock --------------------------------------------------------------------------------

// A reading of the local clock, to the millisecond.
struct LocalTime {
    int year = 1900;
    int month = 1; // 1..12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The local date and time and a tick count. The system clock answers by default; tests
// install a fixed one so that results do not depend on when they run.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime localTime() const = 0;
    // Milliseconds since an arbitrary start, wrapping at 2^32.
    virtual std::uint32_t tickCount() const = 0;
};

// The local time zone of the process, as the C library knows it.
const Clock& systemClock();
// The clock in use: the system clock unless another was installed.
const Clock& clock();
// Installs a clock the caller keeps alive; null brings the system clock back.
void setClock(const Clock* replacement);

// ---- Files ------------------------------------------------------------------------------

// An open file descriptor, closed with its owner.
class File {
public:
    File() = default;
    explicit File(int descriptor) : descriptor_(descriptor) {}
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool isOpen() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    void close();

    // Each sets code 13, 14 or 48 on failure: a short read sets 13, a short write 14, a full
    // disk 48.
    std::size_t read(void* bytes, std::size_t count);
    bool write(const void* bytes, std::size_t count);
    bool seek(std::uint64_t position);
    // Flushes the file's data to the disk (code 14 on failure).
    bool sync();

private:
    int descriptor_ = -1;
};

// Opens an existing regular file for reading; code 11 when it cannot be opened or is something
// else (a folder, a device, a FIFO). Never blocks in the open.
File openForReading(const std::string& path);

// How a document lock shares its file: readers share it, a writer holds it alone.
enum class LockMode : std::uint8_t { Shared, Exclusive };

// The document lock: the open document's file, held open with an advisory lock so that another
// program cannot write it while this one reads it, nor open it while this one writes it.
class DocumentLock {
public:
    // Takes the lock on the file at the path (releasing any lock held before). Code 47 when
    // another program holds a lock that conflicts with it, 11 when the file cannot be opened.
    bool acquire(const std::string& path, LockMode mode = LockMode::Exclusive);
    void release();
    bool held() const { return file_.isOpen(); }
    const std::string& path() const { return path_; }
    LockMode mode() const { return mode_; }

private:
    File file_;
    std::string path_;
    LockMode mode_ = LockMode::Exclusive;
};

// Whether another program holds a lock on the file that conflicts with taking one of the given
// mode (false when there is no regular file there). Never blocks.
bool lockedByAnother(const std::string& path, LockMode mode = LockMode::Exclusive);

// A new file that replaces its target only when it is complete: written under a short temporary
// name in the target's folder, flushed to the disk and then renamed over the target. Until
// commit succeeds the target stays as it was; a replacement that is not committed removes
// only its temporary file and the folders it created.
//
// A symbolic link is followed: the file it ends at is replaced and the link stays. The new file
// keeps the old one's permission bits, and its owner and group where the process may set them.
// While the replacement is pending, SIGXFSZ is ignored (a file size limit becomes a write error)
// and SIGINT, SIGTERM and SIGHUP, where they have their default action, remove the temporary
// file before they end the process.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    // Creates the temporary file, creating the target's folder when it is missing. Code 59 when
    // the target is not a regular file (a folder, a device, a FIFO, a socket, a path ending in
    // "/"), 60 when it is read-only, 10 when the temporary file cannot be created.
    bool create(const std::string& target);
    File& file() { return file_; }
    // Syncs the data, renames it over the target and syncs the folder; code 14 or 48 on
    // failure, and the temporary file is removed.
    bool commit();
    // Removes the temporary file and the folders create made; the target is untouched.
    void abandon();
    const std::string& temporaryPath() const { return temporary_; }

private:
    File file_;
    std::string target_;
    std::string temporary_;
    std::vector<std::string> createdFolders_; // outermost first
    bool guarded_ = false;                    // the signal handlers know the temporary path
};

} // namespace vexa::platform
