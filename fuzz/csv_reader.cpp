// Arbitrary bytes imported as a CSV file into a new workbook, every cell then shown. The same
// bytes are imported a second time near the grid's last column, over what the first import
// left there, so that mutations also reach the grid's edge and cells that are overwritten.
// (Starting near the last row would make every run allocate the whole row table.)

#include "show_cells.h"

#include "engine/engine.h"
#include "formats/formats.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    static const bool started = (engine::start(display::LocaleSettings{}), true);
    (void)started;
    const std::span<const std::uint8_t> bytes(data, size);
    model::Workbook& book = model::createWorkbook(1);
    const int starts[][2] = {{0, 0}, {1, model::kLastColumn - 2}};
    for (const auto& start : starts) {
        io::MemoryStream stream(bytes);
        io::Warnings warnings;
        formats::importDelimitedText(book.sheet(0), stream, u',', start[0], start[1], warnings);
        model::clearError();
    }
    fuzz::showCells(book);
    model::destroyCurrentWorkbook();
    return 0;
}
