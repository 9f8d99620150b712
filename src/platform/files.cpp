#include "platform.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa::platform {
namespace {

using model::ErrorCode;

bool diskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

void failWrite(int error) {
    model::setSystemError(diskFull(error) ? ErrorCode::DiskFull : ErrorCode::FileWrite, error);
}

// Everything before the last "/", or "." when the path has none.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the folder and the folders above it that are missing, listing those it made
// (outermost first) so that a failed save can take them away again.
void createFolders(const std::string& folder, std::vector<std::string>& created) {
    if (folder.empty() || folder == "." || folder == "/")
        return;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0)
        return;
    createFolders(folderOf(folder), created);
    if (::mkdir(folder.c_str(), 0777) == 0)
        created.push_back(folder);
}

// rmdir removes only empty folders, so nothing another program put there is lost.
void removeFolders(std::vector<std::string>& created) {
    for (auto folder = created.rbegin(); folder != created.rend(); ++folder)
        ::rmdir(folder->c_str());
    created.clear();
}

bool syncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

bool tryLock(int descriptor, LockMode mode) {
    const int operation = mode == LockMode::Shared ? LOCK_SH : LOCK_EX;
    return ::flock(descriptor, operation | LOCK_NB) == 0;
}

// ---- What a save replaces -------------------------------------------------------------------

constexpr int kMaxLinkHops = 40; // as the kernel allows

// The path a save replaces: the path itself, or the end of its chain of symbolic links, so
// that the link stays a link and the file it names is replaced next to itself.
std::string followLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length <= 0)
            return path;
        link.resize(static_cast<std::size_t>(length));
        path = link.front() == '/' ? link : folderOf(path) + '/' + link;
    }
    return path;
}

bool readOnly(const std::string& path, const struct stat& info) {
    // The mode bits count even for root, who may write anything: a file its owner made
    // read-only is refused as editors refuse it.
    return (info.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// Checks what is at the target. Answers false with the code set when the save must be
// refused; `existing` tells whether a regular file is there, with its attributes in `info`.
bool checkTarget(const std::string& target, struct stat& info, bool& existing) {
    existing = false;
    if (target.empty() || target.back() == '/') {
        model::setError(ErrorCode::NotAFile);
        return false;
    }
    if (::lstat(target.c_str(), &info) != 0)
        return true; // missing, or unreachable: creating the temporary file tells which
    if (!S_ISREG(info.st_mode)) {
        model::setError(ErrorCode::NotAFile);
        return false;
    }
    if (readOnly(target, info)) {
        model::setError(ErrorCode::ReadOnlyFile);
        return false;
    }
    existing = true;
    return true;
}

// A short hidden name of our own (mkstemp would append to the target's name, which may
// already be near the 255-byte limit), created exclusively with the given mode under the
// umask. Answers the descriptor, or -1 with errno set.
int createTemporary(const std::string& folder, mode_t mode, std::string& path) {
    static unsigned counter = 0;
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        std::array<char, 40> name{};
        std::snprintf(name.data(), name.size(), "/.vexa-%x-%x-%x.tmp",
                      static_cast<unsigned>(::getpid()), ++counter,
                      static_cast<unsigned>(ticks & 0xFFFFFF));
        path = folder + name.data();
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

// The replacement takes the old file's owner, group and permission bits where the process may
// set them. A group it cannot keep gets no more access than others have, so that a file kept
// from a group is not opened to ours.
void keepOwnerAndMode(int descriptor, const struct stat& old) {
    mode_t mode = old.st_mode & 07777;
    if (::fchown(descriptor, old.st_uid, old.st_gid) != 0 &&
        ::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0)
        mode = (mode & ~mode_t{070}) | ((mode & 07) << 3);
    ::fchmod(descriptor, mode);
}

// ---- Signals while a replacement is pending ------------------------------------------------

// The one pending temporary file, for the handler of the stopping signals to remove. Only
// async-signal-safe calls happen in the handler.
char pendingTemporary[PATH_MAX];
volatile std::sig_atomic_t temporaryPending = 0;

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};
std::array<bool, kStopSignals.size()> handlerInstalled{};
struct sigaction fileSizeAction {};

// Installed with SA_RESETHAND: the default action is back when this runs, and the raised
// signal is delivered with it as soon as the handler returns.
void removeTemporaryAndStop(int signal) {
    if (temporaryPending != 0)
        ::unlink(pendingTemporary);
    ::raise(signal);
}

// A program that set its own action for a stopping signal keeps it; only the default action
// (ending the process on the spot) would leave the temporary file behind.
void installStopHandlers() {
    struct sigaction handler {};
    handler.sa_handler = removeTemporaryAndStop;
    handler.sa_flags = SA_RESETHAND;
    sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        struct sigaction current {};
        ::sigaction(kStopSignals[i], nullptr, &current);
        handlerInstalled[i] = current.sa_handler == SIG_DFL;
        if (handlerInstalled[i])
            ::sigaction(kStopSignals[i], &handler, nullptr);
    }
}

void restoreStopHandlers() {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        if (handlerInstalled[i])
            ::sigaction(kStopSignals[i], &standard, nullptr);
        handlerInstalled[i] = false;
    }
}

// Holds the stopping signals back while it lives: one that arrives after the temporary file
// exists but before its path is registered is delivered once the handler can remove it.
class StopSignalsHeld {
public:
    StopSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : kStopSignals)
            sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
    ~StopSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_{};
};

// Registers the temporary path; false when another replacement already holds the one slot
// (that one stays guarded, this one is removed only on the ordinary paths).
bool guardTemporary(const std::string& path) {
    if (temporaryPending != 0 || path.size() >= sizeof pendingTemporary)
        return false;
    std::memcpy(pendingTemporary, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst); // the path is whole before the flag
    temporaryPending = 1;
    installStopHandlers();
    // Past a file size limit, writes fail with EFBIG instead of the signal ending the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &fileSizeAction);
    return true;
}

// Called once the temporary file is renamed or removed: a signal that comes in between only
// unlinks a name that no longer exists.
void unguardTemporary() {
    ::sigaction(SIGXFSZ, &fileSizeAction, nullptr);
    restoreStopHandlers();
    temporaryPending = 0;
}

} // namespace

// ---- File -----------------------------------------------------------------------------------

File::File(File&& other) noexcept : descriptor_(other.descriptor_) {
    other.descriptor_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = other.descriptor_;
        other.descriptor_ = -1;
    }
    return *this;
}

File::~File() {
    close();
}

void File::close() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
}

std::size_t File::read(void* bytes, std::size_t count) {
    auto* at = static_cast<std::uint8_t*>(bytes);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(descriptor_, at + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool File::write(const void* bytes, std::size_t count) {
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(descriptor_, at + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            failWrite(put < 0 ? errno : 0);
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool File::seek(std::uint64_t position) {
    return ::lseek(descriptor_, static_cast<off_t>(position), SEEK_SET) >= 0;
}

bool File::sync() {
    if (::fsync(descriptor_) == 0)
        return true;
    failWrite(errno);
    return false;
}

File openForReading(const std::string& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; for a regular file it changes nothing.
    File file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen()) {
        model::setSystemError(ErrorCode::FileOpen, errno);
        return file;
    }
    struct stat info {};
    if (::fstat(file.descriptor(), &info) != 0 || !S_ISREG(info.st_mode)) {
        // A folder has a reason of its own; other special files are told by the code's text.
        model::setSystemError(ErrorCode::FileOpen, S_ISDIR(info.st_mode) ? EISDIR : 0);
        file.close();
    }
    return file;
}

// ---- Document lock --------------------------------------------------------------------------

bool DocumentLock::acquire(const std::string& path, LockMode mode) {
    release();
    // Read and write access, as the lock is meant to keep the file for this program.
    constexpr int kFlags = O_NONBLOCK | O_CLOEXEC;
    File file(::open(path.c_str(), O_RDWR | kFlags));
    if (!file.isOpen())
        file = File(::open(path.c_str(), O_RDONLY | kFlags));
    if (!file.isOpen()) {
        model::setSystemError(ErrorCode::FileOpen, errno);
        return false;
    }
    if (!tryLock(file.descriptor(), mode)) {
        model::setError(ErrorCode::ShareViolation);
        return false;
    }
    file_ = std::move(file);
    path_ = path;
    mode_ = mode;
    return true;
}

void DocumentLock::release() {
    file_.close();
    path_.clear();
}

bool lockedByAnother(const std::string& path, LockMode mode) {
    // Only a regular file carries a document lock; opening anything else could block (a FIFO)
    // or act on a device.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    File probe(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!probe.isOpen())
        return false;
    // Closing the probe releases the lock it took.
    return !tryLock(probe.descriptor(), mode);
}

// ---- Replacement file -----------------------------------------------------------------------

ReplacementFile::~ReplacementFile() {
    abandon();
}

bool ReplacementFile::create(const std::string& target) {
    abandon();
    target_ = followLinks(target);
    struct stat old {};
    bool existing = false;
    if (!checkTarget(target_, old, existing))
        return false;
    // An existing file's mode is set exactly once it has the right owner; until then the
    // temporary file is private.
    const mode_t mode = existing ? 0600 : 0666;
    const StopSignalsHeld held;
    std::string path;
    int descriptor = createTemporary(folderOf(target_), mode, path);
    if (descriptor < 0) {
        createFolders(folderOf(target_), createdFolders_);
        descriptor = createTemporary(folderOf(target_), mode, path);
    }
    if (descriptor < 0) {
        const int reason = errno;
        removeFolders(createdFolders_);
        model::setSystemError(ErrorCode::FileCreation, reason);
        return false;
    }
    if (existing)
        keepOwnerAndMode(descriptor, old);
    file_ = File(descriptor);
    temporary_ = path;
    guarded_ = guardTemporary(temporary_);
    return true;
}

bool ReplacementFile::commit() {
    if (!file_.isOpen())
        return false;
    if (!file_.sync()) {
        abandon();
        return false;
    }
    file_.close();
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        failWrite(errno);
        abandon();
        return false;
    }
    temporary_.clear();
    createdFolders_.clear();
    if (guarded_)
        unguardTemporary();
    guarded_ = false;
    syncFolder(folderOf(target_));
    return true;
}

void ReplacementFile::abandon() {
    file_.close();
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    removeFolders(createdFolders_);
    if (guarded_)
        unguardTemporary();
    guarded_ = false;
}

} // namespace vexa::platform
