#pragma once
// What the engine needs from the system it runs on: a host for the few dialogs the engine
// itself raises, and plain files with the document lock and safe replacement. Every failure
// becomes the current ErrorCode; where the system refused, its errno goes with the code
// (model::currentSystemError), EISDIR for a folder opened as a file.

#include "model/model.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::platform {

// ---- The host: dialogs the engine asks for -------------------------------------------------

enum class MessageKind : std::uint8_t { Information, Question, Warning };

class Host {
public:
    virtual ~Host() = default;
    // A message box titled "Tovi".
    virtual void showMessage(MessageKind kind, std::u16string_view text) = 0;
    // The password dialog: a title line, a prompt and one edit field of at most
    // model::kMaxPasswordLength characters. None when the user cancels.
    virtual std::optional<std::u16string> askPassword(std::u16string_view title,
                                                      std::u16string_view prompt) = 0;
    // The poll that lets a long task be interrupted, called about every 100 ms while a task
    // runs. When the user has asked to interrupt (a tap on the window; SIGINT for the command
    // line) the host puts the question ("Break task NAME?") and answers whether to stop;
    // otherwise it answers false at once.
    virtual bool confirmBreak(std::u16string_view question) = 0;
};

// The host of the command line and the tests: answers come from scripted lists, and every
// call is recorded in order.
class HeadlessHost final : public Host {
public:
    struct Call {
        std::string operation;                       // "message" or "password"
        std::u16string text;                         // the message, or the prompt
        MessageKind kind = MessageKind::Information; // of a message
    };

    void showMessage(MessageKind kind, std::u16string_view text) override;
    // The next scripted password; cancels when the list is used up.
    std::optional<std::u16string> askPassword(std::u16string_view title,
                                              std::u16string_view prompt) override;
    // A raised interrupt flag is the user's yes: the command line has no one to ask.
    bool confirmBreak(std::u16string_view question) override;

    std::deque<std::u16string> passwordAnswers;
    // Set by a signal handler; null when nothing can interrupt.
    const volatile std::sig_atomic_t* interruptFlag = nullptr;
    std::vector<Call> calls;
};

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
