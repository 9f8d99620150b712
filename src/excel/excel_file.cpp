// Excel files on disk: the compound file, the choice of its workbook stream, opening under
// the document lock, and saving through a replacement file so that a failed save never harms
// the previous file.

#include "excel.h"

#include "io/compound_file.h"
#include "io/compound_writer.h"

#include <sys/stat.h>

#include <memory>

namespace vexa::excel {
namespace {

// "Workbook" first: a file that holds both streams is read as BIFF8.
struct StreamChoice {
    std::u16string_view name;
    BiffVersion version;
};
constexpr StreamChoice kStreams[] = {{u"Workbook", BiffVersion::Biff8},
                                     {u"Book", BiffVersion::Biff5}};

// The stream name goes with the record forms: "Book" always holds BIFF5, "Workbook" BIFF8.
std::u16string_view streamNameOf(BiffVersion version) {
    for (const StreamChoice& choice : kStreams) {
        if (choice.version == version)
            return choice.name;
    }
    return kStreams[0].name;
}

// Takes the lock again, in the same mode, on the file the document had before a failed save.
void relock(platform::DocumentLock& lock, const std::string& path, platform::LockMode mode) {
    if (path.empty())
        return;
    const model::PendingErrorScope failure(model::PendingErrorScope::WhileActing::ClearPending);
    lock.acquire(path, mode);
}

bool writeReplacement(model::Workbook& book, const std::string& path, BiffVersion version) {
    io::MemoryStream workbookStream;
    if (!writeWorkbookStream(book, workbookStream, version))
        return false;
    platform::ReplacementFile replacement;
    if (!replacement.create(path))
        return false;
    bool written = false;
    {
        io::FileStream out(replacement.file());
        out.beginBuffering();
        written = io::writeCompoundFile(out, streamNameOf(version), workbookStream.bytes());
        out.endBuffering();
    }
    if (!written || model::errorPending()) {
        replacement.abandon();
        return false;
    }
    return replacement.commit();
}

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

ReadResult openUnderLock(const std::string& path, platform::DocumentLock& lock) {
    lock.release();
    if (platform::lockedByAnother(path, platform::LockMode::Shared)) {
        model::setError(model::ErrorCode::ShareViolation);
        replaceByEmptyWorkbook();
        return {};
    }
    platform::File file = platform::openForReading(path);
    if (!file.isOpen()) {
        replaceByEmptyWorkbook();
        return {};
    }
    model::Workbook& book = model::createWorkbook(0);
    ReadResult result;
    {
        io::FileStream container(file);
        result = readExcelFile(book, container, fileSize(file));
    }
    file.close();
    if (!result.ok) {
        replaceByEmptyWorkbook();
        return result;
    }
    book.setPath(model::utf16FromUtf8(path));
    book.setFileType(result.version == BiffVersion::Biff8 ? model::FileType::Excel97
                                                          : model::FileType::Excel95);
    result.ok = lock.acquire(path, platform::LockMode::Shared);
    return result;
}

} // namespace

ReadResult readExcelFile(model::Workbook& book, io::ByteStream& container, std::uint64_t size) {
    io::CompoundFile compound;
    if (!compound.open(container, size))
        return {};
    for (const StreamChoice& choice : kStreams) {
        const std::unique_ptr<io::ByteStream> stream = compound.openStream(choice.name);
        if (!stream)
            continue;
        stream->beginBuffering();
        ReadResult result = readWorkbookStream(book, *stream, choice.version);
        stream->endBuffering();
        return result;
    }
    model::setError(model::ErrorCode::NotExcelWorkbook);
    return {};
}

bool saveWorkbook(model::Workbook& book, const std::string& path, BiffVersion version,
                  platform::DocumentLock& lock) {
    const std::string previous = lock.path();
    const platform::LockMode previousMode = lock.mode();
    lock.release();
    // Writing needs the file alone: a reader's shared lock stops it too.
    if (platform::lockedByAnother(path, platform::LockMode::Exclusive)) {
        model::setError(model::ErrorCode::ShareViolation);
        relock(lock, previous, previousMode);
        return false;
    }
    const bool saved =
        model::answerOutOfMemory(false, [&] { return writeReplacement(book, path, version); });
    if (!saved) {
        relock(lock, previous, previousMode);
        return false;
    }
    book.setPath(model::utf16FromUtf8(path));
    book.setFileType(version == BiffVersion::Biff8 ? model::FileType::Excel97
                                                   : model::FileType::Excel95);
    return lock.acquire(path, platform::LockMode::Exclusive);
}

ReadResult openWorkbook(const std::string& path, platform::DocumentLock& lock) {
    const std::optional<ReadResult> opened = model::answerOutOfMemory(
        std::optional<ReadResult>{}, [&] { return std::optional(openUnderLock(path, lock)); });
    if (opened)
        return *opened;
    model::answerOutOfMemory(false, [] {
        replaceByEmptyWorkbook();
        return true;
    });
    return {};
}

} // namespace vexa::excel
