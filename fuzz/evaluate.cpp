// Arbitrary formula text compiled and evaluated against a small workbook with numbers, texts,
// errors, dates, formulas, a circular name and a reference to a deleted sheet: every input
// must end with a value or an error, never a crash or a hang.

#include "engine/engine.h"
#include "formula/cell_entry.h"
#include "formula/evaluator.h"
#include "formula/recalc.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace vexa;

model::Workbook& fixtureWorkbook() {
    engine::start(display::LocaleSettings{});
    model::Workbook& book = model::createWorkbook(3);
    const char16_t* cells[][2] = {{u"A1", u"1"},        {u"A2", u"2.5"},     {u"A3", u"text"},
                                  {u"A4", u"TRUE"},     {u"A5", u"=1/0"},    {u"A6", u"1/2/2005"},
                                  {u"B1", u"=A1+A2"},   {u"B2", u"=Sum(A1:A6)"}, {u"B3", u"=Sheet2!A1"},
                                  {u"C1", u"=C1+1"},    {u"D1", u"'12"}};
    for (const auto& [cell, text] : cells) {
        const auto position = formula::parseCellName(cell);
        formula::enterCell(book, 0, position->column, position->row, text);
    }
    formula::CompileOptions options;
    formula::defineName(book, u"Loop", u"=1", options);
    formula::defineName(book, u"Loop", u"=Loop+1", options);
    formula::defineName(book, u"Rate", u"=Sheet1!$A$2", options);
    formula::enterCell(book, 0, 4, 0, u"=Sheet3!A1+1");
    book.deleteSheet(2);
    model::clearError();
    return book;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    model::Workbook& book = fixtureWorkbook();
    const std::u16string text =
        model::utf16FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    formula::enterCell(book, 0, 7, 7, text);
    model::clearError();
    formula::CompileOptions options;
    options.origin = formula::FormulaOrigin{3, 3, 0};
    const formula::CompileResult compiled = formula::compile(text, book, options);
    if (compiled.ok()) {
        for (const bool dereference : {true, false}) {
            auto value = formula::evaluator().evaluate(book, compiled.code, options.origin, dereference);
            if (value)
                model::releaseValue(*value, nullptr);
        }
        formula::releaseCodeContents(compiled.code);
    }
    formula::recalculate(book);
    model::clearError();
    return 0;
}
