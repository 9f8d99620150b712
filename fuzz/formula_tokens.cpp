// Arbitrary bytes read as an Excel token string: the first byte picks the dialect, the rest are
// the tokens. Converting must never crash or read past the tokens; code that converts must
// print and run, and written back as tokens (when the dialect can hold it) must read again into
// the same code; whatever the conversion does, no text may stay behind in the pool once its
// code is gone.

#include "excel/formula_tokens.h"
#include "engine/engine.h"
#include "formula/evaluator.h"
#include "formula/printer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <vector>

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

// The same instructions, texts compared by their characters rather than their pool handles.
bool sameCode(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size())
        return false;
    bool same = true;
    formula::walkCode(a, [&](formula::Opcode opcode, std::size_t at) {
        if (opcode == formula::Opcode::Text && b[at] == a[at]) {
            same =
                same && model::stringPool().text(formula::readOperand<std::int32_t>(a, at + 1)) ==
                            model::stringPool().text(formula::readOperand<std::int32_t>(b, at + 1));
            return;
        }
        const std::size_t end = at + formula::instructionLength(opcode);
        same = same && std::equal(a.begin() + static_cast<std::ptrdiff_t>(at),
                                  a.begin() + static_cast<std::ptrdiff_t>(end),
                                  b.begin() + static_cast<std::ptrdiff_t>(at));
    });
    return same;
}

// Writes the code in the dialect it came from and reads it again with the writer's extern
// sheets and the workbook's own book and name numbers.
void expectWrittenBackTheSame(std::span<const std::uint8_t> code,
                              const model::FormulaOrigin& origin, excel::TokenDialect dialect) {
    static const std::array<int, 256> kSame = [] {
        std::array<int, 256> same{};
        std::iota(same.begin(), same.end(), 0);
        return same;
    }();
    std::vector<excel::ExternSheet> externSheets;
    excel::TokenTarget target;
    target.dialect = dialect;
    target.externSheets = &externSheets;
    std::vector<std::uint8_t> tokens;
    if (!excel::writeFormulaTokens(code, origin, target, tokens))
        return; // a BIFF5 row past its grid: refused, never changed
    excel::TokenSource source;
    source.dialect = dialect;
    source.externSheets = externSheets;
    source.externalBookOfSupbook = kSame;
    source.nameIndices = kSame;
    const excel::ConvertedFormula again = excel::readFormulaTokens(tokens, origin, source);
    if (again.code == model::kNoHandle || !sameCode(code, model::formulaPool().code(again.code)))
        std::abort(); // written tokens that do not read back as they were
    model::formulaPool().release(again.code);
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
        expectWrittenBackTheSame(code, origin, source.dialect);
        if (auto value = formula::evaluator().evaluate(book, code, origin, true))
            model::releaseValue(*value, nullptr);
        model::formulaPool().release(converted.code);
    }
    model::clearError();
    if (liveTexts() != textsBefore)
        std::abort(); // a text of the code outlived it
    return 0;
}
