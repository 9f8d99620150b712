// Arbitrary bytes read as a dBase table into a new workbook, and every cell shown with its
// display text.

#include "show_cells.h"

#include "engine/engine.h"
#include "formats/formats.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    static const bool started = (engine::start(display::LocaleSettings{}), true);
    (void)started;
    model::Workbook& book = model::createWorkbook(1);
    io::MemoryStream stream(std::span<const std::uint8_t>(data, size));
    io::Warnings warnings;
    const bool read = formats::importDbase(*book.activeSheet(), stream, size, warnings);
    model::clearError();
    if (read)
        fuzz::showCells(book);
    model::destroyCurrentWorkbook();
    return 0;
}
