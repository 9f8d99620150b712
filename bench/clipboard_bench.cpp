// Copy and Paste of a block of 60,000 rows by 8 columns of numbers and texts, the paste with
// its undo recording (the snapshot of the target and the do program). Reports cells per second.

#include "editing/clipboard.h"
#include "engine/engine.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vexa;

constexpr int kRows = 60000;
constexpr int kColumns = 8;

const model::RangeRef kBlock{0, 0, kRows - 1, kColumns - 1};

// Columns 0-4 numbers, 5-7 texts.
model::Workbook& buildWorkbook() {
    engine::start(display::LocaleSettings{});
    model::Workbook& book = model::createWorkbook(1);
    model::Sheet& sheet = book.sheet(0);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < 5; ++column)
            sheet.writeCell(column, row, {model::CellValue::number(row * 1.5 + column), 0});
        for (int column = 5; column < kColumns; ++column) {
            const std::u16string text = u"item " + std::u16string(1, u'A' + (row + column) % 26);
            sheet.writeCell(column, row,
                            {model::CellValue::text(model::stringPool().addText(text)), 0});
        }
    }
    return book;
}

void selectAt(model::Workbook& book, const model::RangeRef& range) {
    model::SheetView& view = book.activeSheet()->view();
    view.selection = range;
    view.activeColumn = range.firstColumn;
    view.activeRow = range.firstRow;
}

void reportCells(benchmark::State& state) {
    state.counters["cells"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRows * kColumns, benchmark::Counter::kIsRate);
}

void BM_Copy(benchmark::State& state) {
    model::Workbook& book = buildWorkbook();
    platform::HeadlessHost host;
    selectAt(book, kBlock);
    for (auto _ : state) {
        editing::copy(book, host);
        benchmark::DoNotOptimize(host.clipboardBlock());
    }
    reportCells(state);
    model::destroyCurrentWorkbook();
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

// Each paste lands on empty cells: the step is undone, untimed, before the next one.
void BM_Paste(benchmark::State& state) {
    model::Workbook& book = buildWorkbook();
    platform::HeadlessHost host;
    selectAt(book, kBlock);
    editing::copy(book, host);
    const model::RangeRef target{0, 10, 0, 10};
    for (auto _ : state) {
        selectAt(book, target);
        if (!editing::paste(book, host))
            state.SkipWithError("the paste failed");
        state.PauseTiming();
        editing::history().undo(book);
        editing::clearHistory();
        state.ResumeTiming();
    }
    reportCells(state);
    model::destroyCurrentWorkbook();
}
BENCHMARK(BM_Paste)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
