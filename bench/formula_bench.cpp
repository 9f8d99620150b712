// Compiling and printing 100,000 varied formulas: references of every form, literals,
// operators of every level and function calls.

#include "formula/parser.h"
#include "formula/printer.h"
#include "formula/reference.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vexa;

constexpr int kFormulas = 100000;

// The modulo folds any column into the first 256; the callers here pass 0 to 25 and 1 to 40, which
// it leaves as they are.
std::u16string columnName(int column) { return formula::columnLetters(column % 256); }

std::vector<std::u16string> variedFormulas() {
    std::vector<std::u16string> formulas;
    formulas.reserve(kFormulas);
    for (int i = 0; i < kFormulas; ++i) {
        // a takes column 0 to 25 and row 1 to 5000, b column 1 to 40 and row 2 to 701; for i = 9,
        // a is column 9 row 10, b is column 10 row 11, and the shape is the Sum of a:b.
        const std::u16string a = columnName(i % 26) + model::utf16FromUtf8(std::to_string(i % 5000 + 1));
        const std::u16string b = columnName(i % 40 + 1) + model::utf16FromUtf8(std::to_string(i % 700 + 2));
        // i % 8 picks one of eight shapes, so each shape makes 12,500 of the 100,000 formulas.
        switch (i % 8) {
        case 0: formulas.push_back(u"=" + a + u"+" + b + u"*2"); break;
        case 1: formulas.push_back(u"=Sum(" + a + u":" + b + u")"); break;
        case 2: formulas.push_back(u"=If(" + a + u">0," + b + u"/" + a + u",\"none\")"); break;
        case 3: formulas.push_back(u"=Round(Average($A$1:$A$100)*1.05,2)-" + b); break;
        case 4: formulas.push_back(u"=Sheet2!" + a + u"&\" items\""); break;
        case 5: formulas.push_back(u"=VLookup(" + a + u",Sheet2!$A$1:$D$500,3,false)"); break;
        case 6: formulas.push_back(u"=-(" + a + u"-" + b + u")^2%+Max(1,2,3," + b + u")"); break;
        default: formulas.push_back(u"=Count(" + a + u"," + b + u",Sheet1:Sheet3!A1:C3)<>3"); break;
        }
    }
    return formulas;
}

void BM_Compile100kFormulas(benchmark::State& state) {
    formula::installModelHooks();
    // Three sheets, as the Sheet2 and Sheet1:Sheet3 references reach up to the third.
    model::Workbook& book = model::createWorkbook(3);
    const auto formulas = variedFormulas();
    formula::CompileOptions options;
    // Every formula is compiled relative to the same cell, so its relative references resolve
    // against one origin.
    options.origin = formula::FormulaOrigin{10, 10, 0};
    for (auto _ : state) {
        for (const std::u16string& text : formulas) {
            const std::int32_t code = formula::compileToPool(text, book, options);
            // Released at once, so the pool does not grow over the iterations; the timing covers
            // both the compile and the release.
            model::formulaPool().release(code);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFormulas);
    model::destroyCurrentWorkbook();
}
BENCHMARK(BM_Compile100kFormulas)->Unit(benchmark::kMillisecond);

void BM_Print100kFormulas(benchmark::State& state) {
    formula::installModelHooks();
    model::Workbook& book = model::createWorkbook(3);
    formula::CompileOptions options;
    options.origin = formula::FormulaOrigin{10, 10, 0};
    std::vector<std::vector<std::uint8_t>> codes;
    // The codes are compiled untimed, with compile rather than into the pool, so the loop times
    // only the printing.
    for (const std::u16string& text : variedFormulas())
        codes.push_back(formula::compile(text, book, options).code);
    for (auto _ : state) {
        for (const auto& code : codes)
            benchmark::DoNotOptimize(formula::printFormula(code, options.origin, book));
    }
    state.SetItemsProcessed(state.iterations() * kFormulas);
    model::destroyCurrentWorkbook();
}
BENCHMARK(BM_Print100kFormulas)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
