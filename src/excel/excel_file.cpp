// Excel files on disk: the compound file, the choice of its workbook stream, opening under
// the document lock, and saving through a replacement file so that a failed save never harms
// the previous file.

#include "excel.h"

#include "io/compound_file.h"
#include "io/compound_writer.h"
#include "io/document_file.h"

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

model::FileType fileTypeOf(BiffVersion version) {
    return version == BiffVersion::Biff8 ? model::FileType::Excel97 : model::FileType::Excel95;
}

// The stream name goes with the record forms: "Book" always holds BIFF5, "Workbook" BIFF8.
std::u16string_view streamNameOf(BiffVersion version) {
    for (const StreamChoice& choice : kStreams) {
        if (choice.version == version)
            return choice.name;
    }
    return kStreams[0].name;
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
                  platform::DocumentLock& lock, SheetScope scope, io::Warnings* warnings) {
    const auto write = [&](io::ByteStream& out) {
        io::MemoryStream workbookStream;
        return writeWorkbookStream(book, workbookStream, version, scope, warnings) &&
               io::writeCompoundFile(out, streamNameOf(version), workbookStream.bytes());
    };
    if (!io::saveDocument(book, path, lock, write))
        return false;
    book.setFileType(fileTypeOf(version));
    return true;
}

ReadResult openWorkbook(const std::string& path, platform::DocumentLock& lock) {
    ReadResult result;
    const bool opened = io::openDocument(
        path, lock, [&](model::Workbook& book, io::FileStream& container, std::uint64_t size) {
            result = readExcelFile(book, container, size);
            return result.ok;
        });
    result.ok = opened;
    if (opened)
        model::currentWorkbook()->setFileType(fileTypeOf(result.version));
    return result;
}

} // namespace vexa::excel
