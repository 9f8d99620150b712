// Arbitrary bytes put on the clipboard as the program's own block and pasted, with every Paste
// Special switch, over a selection twice the block's size in a small workbook: the paste must
// never crash or read out of bounds, and a paste that fails must leave every cell as it was.
// Whatever was pasted is shown, undone and done again.

#include "show_cells.h"

#include "editing/clipboard.h"
#include "engine/engine.h"
#include "formula/cell_entry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace vexa;

void fillWorkbook(model::Workbook& book) {
    const char16_t* cells[][2] = {{u"A1", u"1"},    {u"B1", u"text"},        {u"C2", u"=A1+1"},
                                  {u"D3", u"TRUE"}, {u"E4", u"=Sum(A1:C2)"}, {u"F5", u"5/6/2007"}};
    for (const auto& [cell, text] : cells) {
        const auto position = formula::parseCellName(cell);
        formula::enterCell(book, 0, position->column, position->row, text);
    }
    book.sheet(0).addMerged(model::RangeRef{9, 0, 9, 1});
    model::clearError();
}

// Every cell of the first sheet with its text, style and formula text, one string.
std::u16string everyCell(const model::Workbook& book) {
    const model::Sheet& sheet = book.sheet(0);
    std::u16string all;
    for (int row = sheet.nextRow(-1); row < model::kRowCount; row = sheet.nextRow(row)) {
        for (int column = sheet.nextUsed(row, -1); column < model::kColumnCount;
             column = sheet.nextUsed(row, column)) {
            std::u16string text;
            sheet.textAt(column, row, text);
            all += text;
            all += static_cast<char16_t>(sheet.readCell(column, row).style + 2);
            all += u'\n';
        }
    }
    model::clearError();
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = (engine::start(display::LocaleSettings{}), true);
    (void)started;
    model::Workbook& book = model::createWorkbook(2);
    fillWorkbook(book);
    editing::clearHistory();
    editing::forgetClipboard();
    model::SheetView& view = book.sheet(0).view();
    view.selection = model::RangeRef{1, 1, 4, 4};
    view.activeColumn = 1;
    view.activeRow = 1;

    platform::HeadlessHost host;
    host.putClipboard({data, data + size}, nullptr);
    const std::u16string before = everyCell(book);
    model::PasteOptions every;
    every.skipEmpty = size % 2 == 0;
    every.onlyResults = size % 3 == 0;
    if (editing::pasteSpecial(book, every, host)) {
        fuzz::showCells(book);
        editing::history().undo(book);
        editing::history().redo(book);
        fuzz::showCells(book);
    } else if (model::currentError() != model::ErrorCode::OutOfMemory &&
               everyCell(book) != before) {
        std::abort(); // a refused paste changed the sheet
    }
    model::clearError();
    editing::clearHistory();
    model::destroyCurrentWorkbook();
    return 0;
}
