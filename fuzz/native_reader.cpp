// Arbitrary bytes read as a native stream, once as a whole file and once as a block pasted
// into a sheet: reading must never crash or read out of bounds. Whatever reads is
// recalculated in full, so that the code it brought runs, and every cell is shown with its
// display text and formula text; a whole file must also write again.

#include "engine/engine.h"
#include "formula/parser.h"
#include "formula/printer.h"
#include "formula/recalc.h"
#include "native/native.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace vexa;

void showCell(const model::Workbook& book, const model::Sheet& sheet, int column, int row) {
    std::u16string text;
    sheet.textAt(column, row, text);
    if (const model::Formula* formula = sheet.formulaAt(column, row)) {
        const formula::FormulaOrigin origin{formula->row, formula->column, formula->sheet};
        formula::printFormula(model::formulaPool().code(formula->code), origin, book);
    }
    model::clearError();
}

void showCells(const model::Workbook& book) {
    for (int s = 0; s < book.sheetCount(); ++s) {
        const model::Sheet& sheet = book.sheet(s);
        for (int row = sheet.nextRow(-1); row < model::kRowCount; row = sheet.nextRow(row)) {
            for (int column = sheet.nextNonBlank(row, -1); column < model::kColumnCount;
                 column = sheet.nextNonBlank(row, column))
                showCell(book, sheet, column, row);
        }
    }
}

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
    showCells(book);
    if (!result.pastedBlock) {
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
