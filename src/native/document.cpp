// Native files on disk: saving through a replacement file so that a failed save never
// harms the previous file, and opening under the document lock.

#include "native_internal.h"

#include <optional>

namespace vexa::native {
namespace {

// Takes the lock again, in the same mode, on the file the document had before a failed save.
void relock(platform::DocumentLock& lock, const std::string& path, platform::LockMode mode) {
    if (path.empty())
        return;
    const model::PendingErrorScope failure(model::PendingErrorScope::WhileActing::ClearPending);
    lock.acquire(path, mode);
}

bool writeReplacement(model::Workbook& book, const std::string& path) {
    platform::ReplacementFile replacement;
    if (!replacement.create(path))
        return false;
    bool written = false;
    {
        io::FileStream stream(replacement.file());
        stream.beginBuffering();
        written = writeWorkbook(book, stream);
        stream.endBuffering();
    }
    if (!written) {
        replacement.abandon();
        return false;
    }
    return replacement.commit();
}

// A new empty workbook in place of a half-read one, with the failure still pending.
void replaceByEmptyWorkbook() {
    const model::PendingErrorScope failure(model::PendingErrorScope::WhileActing::ClearPending);
    model::createWorkbook(1);
}

ReadResult openUnderLock(const std::string& path, platform::Host& host,
                         platform::DocumentLock& lock) {
    lock.release();
    ReadResult result;
    // Readers share the file; only a program writing it stops the open.
    if (platform::lockedByAnother(path, platform::LockMode::Shared)) {
        model::setError(model::ErrorCode::ShareViolation);
        replaceByEmptyWorkbook();
        return result;
    }
    platform::File file = platform::openForReading(path);
    if (!file.isOpen()) {
        replaceByEmptyWorkbook();
        return result;
    }
    model::Workbook& book = model::createWorkbook(0);
    {
        io::FileStream stream(file);
        stream.beginBuffering();
        result = readStream(book, stream, host);
    }
    file.close();
    if (!result.ok) {
        replaceByEmptyWorkbook();
        return result;
    }
    book.setPath(model::utf16FromUtf8(path));
    book.setFileType(model::FileType::Native);
    result.ok = lock.acquire(path, platform::LockMode::Shared);
    return result;
}

} // namespace

bool saveWorkbook(model::Workbook& book, const std::string& path, platform::DocumentLock& lock) {
    const std::string previous = lock.path();
    const platform::LockMode previousMode = lock.mode();
    lock.release();
    // Writing needs the file alone: a reader's shared lock stops it too.
    if (platform::lockedByAnother(path, platform::LockMode::Exclusive)) {
        model::setError(model::ErrorCode::ShareViolation);
        relock(lock, previous, previousMode);
        return false;
    }
    if (!writeReplacement(book, path)) {
        relock(lock, previous, previousMode);
        return false;
    }
    book.setPath(model::utf16FromUtf8(path));
    book.setFileType(model::FileType::Native);
    return lock.acquire(path, platform::LockMode::Exclusive);
}

// Exhaustion anywhere in the open ends it like any other failure: with a new empty workbook.
ReadResult openWorkbook(const std::string& path, platform::Host& host,
                        platform::DocumentLock& lock) {
    const std::optional<ReadResult> opened = model::answerOutOfMemory(
        std::optional<ReadResult>{}, [&] { return std::optional(openUnderLock(path, host, lock)); });
    if (opened)
        return *opened;
    model::answerOutOfMemory(false, [] {
        replaceByEmptyWorkbook();
        return true;
    });
    return ReadResult{};
}

} // namespace vexa::native
