// Arbitrary bytes read as a native stream, once as a whole file and once as a block pasted
// into a sheet: reading must never crash or read out of bounds. Whatever reads is
// recalculated in full, so that the code it brought runs, and every cell is shown with its
// display text and formula text; a whole file must also write again, after each sheet was
// filtered again by whatever criteria it brought.

#include "show_cells.h"

#include "editing/filter.h"
#include "engine/engine.h"
#include "formula/parser.h"
#include "formula/recalc.h"
#include "native/native.h"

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
    if (!result.ok)
        return;
    formula::recalculate(book);
    model::clearError();
    fuzz::showCells(book);
    if (!result.pastedBlock) {
        for (int sheet = 0; sheet < book.sheetCount(); ++sheet)
            editing::applyFilter(book.sheet(sheet));
        model::clearError();
        io::MemoryStream out;
        native::writeWorkbook(book, out);
    }
    model::clearError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = (engine::start(display::LocaleSettings{}), true);
    (void)started;
    const std::span<const std::uint8_t> bytes(data, size);
    readInto(model::createWorkbook(0), bytes);
    readInto(model::createWorkbook(1), bytes);
    model::destroyCurrentWorkbook();
    return 0;
}
