// Recalculation speed: three workbooks of formulas, a plain recalculation and the first one
// after loading (which sorts the chain), each against a C++ loop doing the same arithmetic on
// a std::vector<double>, the floor of what this machine can do.
//
//  grid      256 columns x 250 rows; each formula reads the cell above and the cell to its left
//  reversed  the same grid reading the cell below and the cell to its right, registered row
//            by row, so that the first sort must move almost every formula behind its inputs
//  sums      2,000 formulas each summing a 50,000-cell column
//  rows      60,000 rows x 4 formula columns: arithmetic, If and a running total

#include "engine/engine.h"
#include "formula/parser.h"
#include "formula/recalc.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace vexa;

struct Fixture {
    model::Workbook* book = nullptr;
    int formulas = 0;
};

// Stores a compiled formula in a cell the way a file reader does: one shared code block per
// distinct formula, records registered in the order written.
void putFormula(model::Workbook& book, int column, int row, std::int32_t code) {
    const std::int32_t record = model::formulaStore().create();
    model::Formula& f = model::formulaStore()[record];
    f.code = code;
    model::formulaPool().addRef(code);
    f.row = static_cast<std::uint16_t>(row);
    f.column = static_cast<std::int16_t>(column);
    book.sheet(0).writeCell(column, row, model::Cell{model::CellValue::formulaLink(record), -1});
}

std::int32_t compiled(model::Workbook& book, const char16_t* text, int column, int row) {
    formula::CompileOptions options;
    options.origin = formula::FormulaOrigin{row, column, 0};
    return formula::compileToPool(text, book, options);
}

void putNumber(model::Workbook& book, int column, int row, double value) {
    book.sheet(0).writeCell(column, row, model::Cell{model::CellValue::number(value), -1});
}

Fixture buildGrid(bool reversed) {
    engine::start(display::LocaleSettings{});
    Fixture fixture;
    fixture.book = &model::createWorkbook(1);
    model::Workbook& book = *fixture.book;
    constexpr int kColumns = 256;
    constexpr int kRows = 250;
    const int edgeRow = reversed ? kRows - 1 : 0;
    const int edgeColumn = reversed ? kColumns - 1 : 0;
    const std::int32_t both = compiled(book, reversed ? u"=A2*0.5+B1*0.5" : u"=B1*0.5+A2*0.5", 1, 1);
    const std::int32_t vertical = compiled(book, reversed ? u"=A2+1" : u"=A1+1", 0, reversed ? 0 : 1);
    const std::int32_t horizontal = compiled(book, reversed ? u"=B1+1" : u"=A1+1", reversed ? 0 : 1, 0);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            if (row == edgeRow && column == edgeColumn) {
                putNumber(book, column, row, 1);
                continue;
            }
            const std::int32_t code = row == edgeRow ? horizontal : column == edgeColumn ? vertical : both;
            putFormula(book, column, row, code);
            ++fixture.formulas;
        }
    }
    for (std::int32_t code : {both, vertical, horizontal})
        model::formulaPool().release(code);
    return fixture;
}

Fixture buildSums() {
    engine::start(display::LocaleSettings{});
    Fixture fixture;
    fixture.book = &model::createWorkbook(1);
    model::Workbook& book = *fixture.book;
    for (int row = 0; row < 50000; ++row)
        putNumber(book, 0, row, row % 100);
    const std::int32_t sum = compiled(book, u"=Sum($A$1:$A$50000)", 1, 0);
    for (int row = 0; row < 2000; ++row)
        putFormula(book, 1, row, sum);
    model::formulaPool().release(sum);
    fixture.formulas = 2000;
    return fixture;
}

Fixture buildRows() {
    engine::start(display::LocaleSettings{});
    Fixture fixture;
    fixture.book = &model::createWorkbook(1);
    model::Workbook& book = *fixture.book;
    const std::int32_t scaled = compiled(book, u"=A2*2+1", 1, 1);
    const std::int32_t choice = compiled(book, u"=If(A2>50,B2,-B2)", 2, 1);
    const std::int32_t running = compiled(book, u"=D1+C2", 3, 1);
    const std::int32_t ratio = compiled(book, u"=D2/(A2+1)", 4, 1);
    for (int row = 1; row <= 60000; ++row) {
        putNumber(book, 0, row, row % 100);
        putFormula(book, 1, row, scaled);
        putFormula(book, 2, row, choice);
        putFormula(book, 3, row, running);
        putFormula(book, 4, row, ratio);
    }
    for (std::int32_t code : {scaled, choice, running, ratio})
        model::formulaPool().release(code);
    fixture.formulas = 240000;
    return fixture;
}

void report(benchmark::State& state, int formulas) {
    state.SetItemsProcessed(state.iterations() * formulas);
    state.counters["ns_per_formula"] = benchmark::Counter(
        double(state.iterations()) * formulas, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}

template <Fixture (*Build)()> void BM_Recalculate(benchmark::State& state) {
    Fixture fixture = Build();
    formula::recalculate(*fixture.book);
    for (auto _ : state)
        formula::recalculate(*fixture.book);
    report(state, fixture.formulas);
    model::destroyCurrentWorkbook();
}

template <Fixture (*Build)()> void BM_FirstRecalculation(benchmark::State& state) {
    int formulas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fixture fixture = Build();
        formulas = fixture.formulas;
        state.ResumeTiming();
        formula::recalculate(*fixture.book);
    }
    report(state, formulas);
    model::destroyCurrentWorkbook();
}

Fixture grid() { return buildGrid(false); }
Fixture reversedGrid() { return buildGrid(true); }

BENCHMARK_TEMPLATE(BM_Recalculate, grid)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstRecalculation, grid)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstRecalculation, reversedGrid)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Recalculate, buildSums)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstRecalculation, buildSums)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Recalculate, buildRows)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstRecalculation, buildRows)->Unit(benchmark::kMillisecond);

// ---- the floor: the same arithmetic on plain doubles ---------------------------------------

void BM_PlainGrid(benchmark::State& state) {
    std::vector<double> cells(256 * 250, 1.0);
    for (auto _ : state) {
        for (int row = 1; row < 250; ++row) {
            for (int column = 1; column < 256; ++column)
                cells[row * 256 + column] =
                    cells[(row - 1) * 256 + column] * 0.5 + cells[row * 256 + column - 1] * 0.5;
        }
        benchmark::DoNotOptimize(cells.data());
    }
    report(state, 64000);
}
BENCHMARK(BM_PlainGrid)->Unit(benchmark::kMicrosecond);

void BM_PlainSums(benchmark::State& state) {
    std::vector<double> column(50000);
    for (int row = 0; row < 50000; ++row)
        column[row] = row % 100;
    std::vector<double> sums(2000);
    for (auto _ : state) {
        for (double& sum : sums) {
            double total = 0;
            for (double value : column)
                total += value;
            sum = total;
            benchmark::DoNotOptimize(total);
        }
    }
    report(state, 2000);
}
BENCHMARK(BM_PlainSums)->Unit(benchmark::kMillisecond);

void BM_PlainRows(benchmark::State& state) {
    std::vector<double> a(60001), b(60001), c(60001), d(60001), e(60001);
    for (int row = 1; row <= 60000; ++row)
        a[row] = row % 100;
    for (auto _ : state) {
        for (int row = 1; row <= 60000; ++row) {
            b[row] = a[row] * 2 + 1;
            c[row] = a[row] > 50 ? b[row] : -b[row];
            d[row] = d[row - 1] + c[row];
            e[row] = d[row] / (a[row] + 1);
        }
        benchmark::DoNotOptimize(e.data());
    }
    report(state, 240000);
}
BENCHMARK(BM_PlainRows)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
