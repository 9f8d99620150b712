// Arbitrary bytes read as a native stream, once as a whole file and once as a block pasted
// into a sheet: reading must never crash or read out of bounds, and whatever reads must
// write again.

#include "native/native.h"

#include "formula/parser.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace vexa;

void readInto(model::Workbook& book, std::span<const std::uint8_t> bytes) {
    platform::HeadlessHost host;
    host.passwordAnswers = {u"secret"};
    io::MemoryStream stream(bytes);
    const native::ReadResult result = native::readStream(book, stream, host);
    model::clearError();
    if (result.ok && !result.pastedBlock) {
        io::MemoryStream out;
        native::writeWorkbook(book, out);
    }
    model::clearError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    formula::installModelHooks();
    const std::span<const std::uint8_t> bytes(data, size);
    readInto(model::createWorkbook(0), bytes);
    readInto(model::createWorkbook(1), bytes);
    model::destroyCurrentWorkbook();
    return 0;
}
