// Arbitrary bytes read as a Pocket Excel file. Whatever reads is recalculated in full, so that
// the converted code runs, and every cell is shown with its display text and formula text.

#include "show_cells.h"

#include "engine/engine.h"
#include "formats/formats.h"
#include "formula/recalc.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    static const bool started = (engine::start(display::LocaleSettings{}), true);
    (void)started;
    model::Workbook& book = model::createWorkbook(0);
    io::MemoryStream stream(std::span<const std::uint8_t>(data, size));
    io::Warnings warnings;
    const bool ok = formats::readPocketExcel(book, stream, size, warnings);
    model::clearError();
    if (ok) {
        formula::recalculate(book);
        model::clearError();
        fuzz::showCells(book);
    }
    model::destroyCurrentWorkbook();
    return 0;
}
