// Arbitrary bytes read as an Excel file: a compound file when they start with its signature,
// otherwise a bare BIFF record stream, so that mutations reach the records directly. Whatever
// reads is recalculated in full, so that the converted code runs, and every cell is shown
// with its display text and formula text.

#include "show_cells.h"

#include "engine/engine.h"
#include "excel/excel.h"
#include "formula/recalc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using namespace vexa;

constexpr std::uint8_t kCompoundSignature[] = {0xD0, 0xCF, 0x11, 0xE0};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = (engine::start(display::LocaleSettings{}), true);
    (void)started;
    const std::span<const std::uint8_t> bytes(data, size);
    model::Workbook& book = model::createWorkbook(0);
    io::MemoryStream stream(bytes);
    const bool compound =
        size >= sizeof kCompoundSignature &&
        std::equal(std::begin(kCompoundSignature), std::end(kCompoundSignature), data);
    const excel::ReadResult result =
        compound ? excel::readExcelFile(book, stream, size)
                 : excel::readWorkbookStream(book, stream, excel::BiffVersion::Biff8);
    model::clearError();
    if (result.ok) {
        formula::recalculate(book);
        model::clearError();
        fuzz::showCells(book);
    }
    model::destroyCurrentWorkbook();
    return 0;
}
