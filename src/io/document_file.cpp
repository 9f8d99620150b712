#include "document_file.h"

#include <sys/stat.h>

namespace vexa::io {
namespace {

// Takes the lock again, in the same mode, on the file the document had before a failed save.
void relock(platform::DocumentLock& lock, const std::string& path, platform::LockMode mode) {
    if (path.empty())
        return;
    const model::PendingErrorScope failure(model::PendingErrorScope::WhileActing::ClearPending);
    lock.acquire(path, mode);
}

// A new empty workbook in place of a half-read one, with the failure still pending.
void replaceByEmptyWorkbook() {
    const model::PendingErrorScope failure(model::PendingErrorScope::WhileActing::ClearPending);
    model::createWorkbook(1);
}

std::uint64_t fileSize(const platform::File& file) {
    struct stat status {};
    if (fstat(file.descriptor(), &status) != 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

bool writeReplacement(const std::string& path, const std::function<bool(ByteStream&)>& write) {
    platform::ReplacementFile replacement;
    if (!replacement.create(path))
        return false;
    bool written = false;
    {
        FileStream stream(replacement.file());
        stream.beginBuffering();
        // What is still buffered goes out here, so that no writer can lose its tail.
        written = write(stream);
        if (written)
            stream.flush();
        written = written && !model::errorPending();
        stream.endBuffering();
    }
    if (!written) {
        replacement.abandon();
        return false;
    }
    return replacement.commit();
}

bool openUnderLock(const std::string& path, platform::DocumentLock& lock,
                   const std::function<bool(model::Workbook&, FileStream&, std::uint64_t)>& read,
                   OpenAs as) {
    lock.release();
    // Readers share the file; only a program writing it stops the open.
    if (platform::lockedByAnother(path, platform::LockMode::Shared)) {
        model::setError(model::ErrorCode::ShareViolation);
        replaceByEmptyWorkbook();
        return false;
    }
    platform::File file = platform::openForReading(path);
    if (!file.isOpen()) {
        replaceByEmptyWorkbook();
        return false;
    }
    model::Workbook& book = model::createWorkbook(as == OpenAs::Import ? 1 : 0);
    bool ok = false;
    {
        FileStream stream(file);
        ok = read(book, stream, fileSize(file));
    }
    file.close();
    if (!ok) {
        replaceByEmptyWorkbook();
        return false;
    }
    if (as == OpenAs::Import)
        return true;
    book.setPath(model::utf16FromUtf8(path));
    return lock.acquire(path, platform::LockMode::Shared);
}

} // namespace

// Exhaustion anywhere in the open ends it like any other failure: with a new empty workbook.
bool openDocument(const std::string& path, platform::DocumentLock& lock,
                  const std::function<bool(model::Workbook&, FileStream&, std::uint64_t)>& read,
                  OpenAs as) {
    const bool opened =
        model::answerOutOfMemory(false, [&] { return openUnderLock(path, lock, read, as); });
    if (!opened && model::outOfMemoryPending())
        model::answerOutOfMemory(false, [] {
            replaceByEmptyWorkbook();
            return true;
        });
    return opened;
}

bool saveDocument(model::Workbook& book, const std::string& path, platform::DocumentLock& lock,
                  const std::function<bool(ByteStream&)>& write) {
    const std::string previous = lock.path();
    const platform::LockMode previousMode = lock.mode();
    lock.release();
    // Writing needs the file alone: a reader's shared lock stops it too.
    if (platform::lockedByAnother(path, platform::LockMode::Exclusive)) {
        model::setError(model::ErrorCode::ShareViolation);
        relock(lock, previous, previousMode);
        return false;
    }
    if (!model::answerOutOfMemory(false, [&] { return writeReplacement(path, write); })) {
        relock(lock, previous, previousMode);
        return false;
    }
    book.setPath(model::utf16FromUtf8(path));
    return lock.acquire(path, platform::LockMode::Exclusive);
}

bool exportDocument(const std::string& path, const std::function<bool(ByteStream&)>& write) {
    if (platform::lockedByAnother(path, platform::LockMode::Exclusive)) {
        model::setError(model::ErrorCode::ShareViolation);
        return false;
    }
    return model::answerOutOfMemory(false, [&] { return writeReplacement(path, write); });
}

} // namespace vexa::io
