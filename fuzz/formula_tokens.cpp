// Arbitrary bytes read as an Excel token string: the first byte picks the dialect, the rest are
// the tokens. Converting must never crash or read past the tokens; code that converts must
// print and run, and whatever the conversion does, no text may stay behind in the pool once
// its code is gone.

#include "excel/formula_tokens.h"
#include "engine/engine.h"
#include "formula/evaluator.h"
#include "formula/printer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace vexa;

const excel::ExternSheet kExternSheets[] = {{0, 0, 0}, {0, 2, 2}, {0, 1, 1}, {1, 0, 2}, {2, 0, 0}};
const int kBookOfSupbook[] = {0, -1, 1};
const int kNameIndices[] = {-1, 0};

model::Workbook& freshWorkbook() {
    static const bool started = [] {
        engine::start(display::LocaleSettings{});
        return true;
    }();
    (void)started;
    model::Workbook& book = model::createWorkbook(3);
    const std::uint8_t one[] = {1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0};
    book.setName(u"Rate", model::formulaPool().addCode(one));
    return book;
}

int liveTexts() {
    int live = 0;
    for (std::int32_t handle = 0; handle < model::stringPool().slotCount(); ++handle)
        live += model::stringPool().isLive(handle) ? 1 : 0;
    return live;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    model::Workbook& book = freshWorkbook();
    excel::TokenSource source;
    source.dialect = static_cast<excel::TokenDialect>(data[0] % 3);
    source.externSheets = kExternSheets;
    source.externalBookOfSupbook = kBookOfSupbook;
    source.nameIndices = kNameIndices;
    source.dataSheetPosition = 1;
    const model::FormulaOrigin origin{7, 3, 0};

    const int textsBefore = liveTexts();
    const excel::ConvertedFormula converted =
        excel::readFormulaTokens(std::span(data + 1, size - 1), origin, source);
    if (converted.code != model::kNoHandle) {
        const auto code = model::formulaPool().code(converted.code);
        formula::printFormula(code, origin, book);
        if (auto value = formula::evaluator().evaluate(book, code, origin, true))
            model::releaseValue(*value, nullptr);
        model::formulaPool().release(converted.code);
    }
    model::clearError();
    if (liveTexts() != textsBefore)
        std::abort(); // a text of the code outlived it
    return 0;
}
