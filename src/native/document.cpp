// Native files on disk: saved through a replacement file and opened under the document lock,
// as every document format is.

#include "native_internal.h"

#include "io/document_file.h"

namespace vexa::native {

bool saveWorkbook(model::Workbook& book, const std::string& path, platform::DocumentLock& lock) {
    if (!io::saveDocument(book, path, lock,
                          [&](io::ByteStream& stream) { return writeWorkbook(book, stream); }))
        return false;
    book.setFileType(model::FileType::Native);
    return true;
}

ReadResult openWorkbook(const std::string& path, platform::Host& host,
                        platform::DocumentLock& lock) {
    ReadResult result;
    const bool opened = io::openDocument(
        path, lock, [&](model::Workbook& book, io::FileStream& stream, std::uint64_t) {
            stream.beginBuffering();
            result = readStream(book, stream, host);
            stream.endBuffering();
            return result.ok;
        });
    result.ok = opened;
    if (opened)
        model::currentWorkbook()->setFileType(model::FileType::Native);
    return result;
}

} // namespace vexa::native
