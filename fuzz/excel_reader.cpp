// Arbitrary bytes read as an Excel file: a compound file when they start with its signature,
// otherwise a bare BIFF record stream, so that mutations reach the records directly. Whatever
// reads is recalculated in full, so that the converted code runs, and every cell is shown
// with its display text and formula text.

#include "engine/engine.h"
#include "excel/excel.h"
#include "formula/printer.h"
#include "formula/recalc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using namespace vexa;

constexpr std::uint8_t kCompoundSignature[] = {0xD0, 0xCF, 0x11, 0xE0};

void showCells(const model::Workbook& book) {
    for (int s = 0; s < book.sheetCount(); ++s) {
        const model::Sheet& sheet = book.sheet(s);
        for (int row = sheet.nextRow(-1); row < model::kRowCount; row = sheet.nextRow(row)) {
            for (int column = sheet.nextNonBlank(row, -1); column < model::kColumnCount;
                 column = sheet.nextNonBlank(row, column)) {
                std::u16string text;
                sheet.textAt(column, row, text);
                if (const model::Formula* formula = sheet.formulaAt(column, row)) {
                    const formula::FormulaOrigin origin{formula->row, formula->column,
                                                        formula->sheet};
                    formula::printFormula(model::formulaPool().code(formula->code), origin, book);
                }
                model::clearError();
            }
        }
    }
}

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
        showCells(book);
    }
    model::destroyCurrentWorkbook();
    return 0;
}
