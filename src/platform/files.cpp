#include "platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace vexa::platform {
namespace {

using model::ErrorCode;

bool diskFull(int error) { return error == ENOSPC || error == EDQUOT; }

// Everything before the last "/", or "." when the path has none.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the folder and the folders above it that are missing.
void createFolders(const std::string& folder) {
    if (folder.empty() || folder == "." || folder == "/")
        return;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0)
        return;
    createFolders(folderOf(folder));
    ::mkdir(folder.c_str(), 0777);
}

int createTemporary(std::string& pattern) {
    return ::mkostemp(pattern.data(), O_CLOEXEC);
}

bool syncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

bool tryLock(int descriptor) { return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0; }

} // namespace

// ---- File -----------------------------------------------------------------------------------

File::File(File&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = other.descriptor_;
        other.descriptor_ = -1;
    }
    return *this;
}

File::~File() { close(); }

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
            model::setError(put < 0 && diskFull(errno) ? ErrorCode::DiskFull
                                                       : ErrorCode::FileWrite);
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
    model::setError(diskFull(errno) ? ErrorCode::DiskFull : ErrorCode::FileWrite);
    return false;
}

File openForReading(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        model::setError(ErrorCode::FileOpen);
    return File(descriptor);
}

// ---- Document lock --------------------------------------------------------------------------

bool DocumentLock::acquire(const std::string& path) {
    release();
    // Read and write access, as the lock is meant to keep the file for this program.
    File file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!file.isOpen())
        file = File(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) {
        model::setError(ErrorCode::FileOpen);
        return false;
    }
    if (!tryLock(file.descriptor())) {
        model::setError(ErrorCode::ShareViolation);
        return false;
    }
    file_ = std::move(file);
    path_ = path;
    return true;
}

void DocumentLock::release() {
    file_.close();
    path_.clear();
}

bool lockedByAnother(const std::string& path) {
    File probe(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!probe.isOpen())
        return false;
    // Closing the probe releases the lock it took.
    return !tryLock(probe.descriptor());
}

// ---- Replacement file -----------------------------------------------------------------------

ReplacementFile::~ReplacementFile() { abandon(); }

bool ReplacementFile::create(const std::string& target) {
    abandon();
    target_ = target;
    std::string pattern = target + ".XXXXXX";
    int descriptor = createTemporary(pattern);
    if (descriptor < 0) {
        createFolders(folderOf(target));
        pattern = target + ".XXXXXX";
        descriptor = createTemporary(pattern);
    }
    if (descriptor < 0) {
        model::setError(ErrorCode::FileCreation);
        return false;
    }
    // mkostemp creates the file for its owner alone; a document gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
    file_ = File(descriptor);
    temporary_ = pattern;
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
        model::setError(diskFull(errno) ? ErrorCode::DiskFull : ErrorCode::FileWrite);
        abandon();
        return false;
    }
    temporary_.clear();
    syncFolder(folderOf(target_));
    return true;
}

void ReplacementFile::abandon() {
    file_.close();
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

} // namespace vexa::platform
