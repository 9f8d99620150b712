// Arbitrary bytes opened as a compound file: opening must never crash, read out of bounds or
// allocate beyond what the bytes can justify, and every root stream a workbook reader asks for
// is read to its end, first unbuffered and then through the transfer buffer.

#include "io/compound_file.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace vexa;

constexpr const char16_t* kStreamNames[] = {u"Workbook", u"Book", u"\u0005SummaryInformation",
                                            u"\u0005DocumentSummaryInformation"};

// Unbuffered, in blocks of an odd size so that reads cross sector and run boundaries; the
// last block usually fails past the end. Buffered, byte by byte up to the end.
void readToEnd(io::ByteStream& stream, bool buffered) {
    std::uint8_t block[61];
    const std::size_t size = buffered ? 1 : sizeof block;
    while (!stream.atEnd() && stream.read(block, size) == size)
        ;
}

void readStreams(io::CompoundFile& file) {
    for (const char16_t* name : kStreamNames) {
        if (!file.hasStream(name))
            continue;
        for (bool buffered : {false, true}) {
            auto stream = file.openStream(name);
            if (!stream)
                break;
            if (buffered)
                stream->beginBuffering();
            readToEnd(*stream, buffered);
            model::clearError();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    io::MemoryStream container(std::span<const std::uint8_t>(data, size));
    io::CompoundFile file;
    if (file.open(container, size))
        readStreams(file);
    model::clearError();
    return 0;
}
