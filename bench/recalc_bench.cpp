// Recalculation speed: three workbooks of formulas, a plain recalculation and the first one
// after loading (which sorts the chain), each against a C++ loop doing the same arithmetic on
// a std::vector<double>, the floor of what this machine can do.
//
//  grid      256 columns x 250 rows; each formula reads the cell above and the cell to its left
//  reversed  the same grid reading the cell below and the cell to its right, registered row
//            by row, so that the first sort must move almost every formula behind its inputs
//  sums      2,000 formulas each summing a 50,000-cell column
//  rows      60,000 rows x 4 formula columns: arithmetic, If and a running total
//
// Entry at scale: the 60,000-row sheet of `vexa eval --sets` (A n, B a number, C a word, D a
// date, E arithmetic, F a running total, G an If, H a Vlookup into a 50-row table in J:K)
// typed in as one deferred batch, then one cell changed at a time: C30000 (one formula reads
// it), B30000 (30,000 running totals follow it) and J1 (all 60,000 lookups read it).

#include "engine/engine.h"
#include "formula/parser.h"
#include "formula/recalc.h"
#include "engine/eval_session.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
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
    const std::int32_t both =
        compiled(book, reversed ? u"=A2*0.5+B1*0.5" : u"=B1*0.5+A2*0.5", 1, 1);
    const std::int32_t vertical =
        compiled(book, reversed ? u"=A2+1" : u"=A1+1", 0, reversed ? 0 : 1);
    const std::int32_t horizontal =
        compiled(book, reversed ? u"=B1+1" : u"=A1+1", reversed ? 0 : 1, 0);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            if (row == edgeRow && column == edgeColumn) {
                putNumber(book, column, row, 1);
                continue;
            }
            const std::int32_t code = row == edgeRow         ? horizontal
                                      : column == edgeColumn ? vertical
                                                             : both;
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
        double(state.iterations()) * formulas,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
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

Fixture grid() {
    return buildGrid(false);
}
Fixture reversedGrid() {
    return buildGrid(true);
}

BENCHMARK_TEMPLATE(BM_Recalculate, grid)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstRecalculation, grid)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstRecalculation, reversedGrid)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Recalculate, buildSums)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstRecalculation, buildSums)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Recalculate, buildRows)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstRecalculation, buildRows)->Unit(benchmark::kMillisecond);

// ---- entry at scale ---------------------------------------------------------------------------

constexpr int kEntryRows = 60000;

std::u16string text16(const std::string& text) {
    return model::utf16FromUtf8(text);
}

std::vector<std::pair<std::u16string, std::u16string>> entryCells() {
    std::vector<std::pair<std::u16string, std::u16string>> cells;
    cells.reserve(8 * kEntryRows + 100);
    for (int row = 1; row <= 50; ++row) {
        const std::string n = std::to_string(row);
        cells.emplace_back(text16("J" + n), text16("w" + n));
        cells.emplace_back(text16("K" + n), text16(std::to_string(row * 10)));
    }
    for (int row = 1; row <= kEntryRows; ++row) {
        const std::string n = std::to_string(row);
        const std::string above = std::to_string(row - 1);
        cells.emplace_back(text16("A" + n), text16(n));
        cells.emplace_back(text16("B" + n), text16(std::to_string(row % 97)));
        cells.emplace_back(text16("C" + n), text16("w" + std::to_string(1 + row % 50)));
        cells.emplace_back(text16("D" + n), text16(std::to_string(1 + row % 12) + "/" +
                                                   std::to_string(1 + row % 28) + "/2005"));
        cells.emplace_back(text16("E" + n), text16("=B" + n + "*2+A" + n));
        cells.emplace_back(text16("F" + n), text16(row == 1 ? "=B1" : "=F" + above + "+B" + n));
        cells.emplace_back(text16("G" + n), text16("=If(E" + n + ">100,\"big\",\"small\")"));
        cells.emplace_back(text16("H" + n), text16("=Vlookup(C" + n + ",$J$1:$K$50,2,FALSE)"));
    }
    return cells;
}

void BM_BulkEntry(benchmark::State& state) {
    engine::start(display::LocaleSettings{});
    const auto cells = entryCells();
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<engine::EvalSession>();
        state.ResumeTiming();
        std::string error;
        if (!session->setCells(cells, error))
            state.SkipWithError(error.c_str());
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = double(cells.size());
}
BENCHMARK(BM_BulkEntry)->Iterations(1)->Unit(benchmark::kMillisecond);

struct ChangedCellCase {
    int column;
    int row;
    const char* first;
    const char* second;
};

// C30000 (read by one lookup), B30000 (followed by 30,000 running totals), J1 (read by every
// lookup through the shared table range).
constexpr ChangedCellCase kChangedCells[] = {
    {2, 29999, "w7", "w8"}, {1, 29999, "5", "6"}, {9, 0, "w1", "v1"}};

void writeTyped(model::Workbook& book, const ChangedCellCase& change, bool first) {
    const std::u16string text = text16(first ? change.first : change.second);
    const display::ParsedInput parsed = display::parseInput(text, display::InputMode::CellEntry);
    const model::CellValue value =
        parsed.kind == display::InputKind::Text
            ? model::CellValue::text(model::stringPool().addText(parsed.text))
            : parsed.value;
    book.sheet(0).writeCell(change.column, change.row, model::Cell{value, -1});
}

void BM_ChangeOneCell(benchmark::State& state) {
    engine::start(display::LocaleSettings{});
    const ChangedCellCase& change = kChangedCells[state.range(0)];
    engine::EvalSession session;
    std::string error;
    session.setCells(entryCells(), error);
    model::Workbook& book = session.workbook();
    const auto buildStart = std::chrono::steady_clock::now();
    const std::size_t indexBytes = formula::dependencyIndexBytes(book);
    const std::chrono::duration<double, std::milli> buildTime =
        std::chrono::steady_clock::now() - buildStart;
    bool first = true;
    std::int64_t evaluated = 0;
    for (auto _ : state) {
        writeTyped(book, change, first);
        first = !first;
        evaluated = formula::recalculateChanges(book).evaluated;
    }
    state.counters["recomputed"] = double(evaluated);
    state.counters["index_bytes_per_formula"] = double(indexBytes) / book.chain().length();
    state.counters["index_build_ms"] = buildTime.count();
}
BENCHMARK(BM_ChangeOneCell)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Clearing the 60,000 running totals of the rows workbook one cell at a time: each clear
// unlinks a record from the middle of the chain.
void BM_ClearFormulas(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Fixture fixture = buildRows();
        formula::recalculate(*fixture.book);
        state.ResumeTiming();
        for (int row = 1; row <= 60000; ++row)
            fixture.book->sheet(0).writeCell(3, row, model::Cell{});
    }
    state.SetItemsProcessed(state.iterations() * 60000);
    model::destroyCurrentWorkbook();
}
BENCHMARK(BM_ClearFormulas)->Unit(benchmark::kMillisecond);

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
