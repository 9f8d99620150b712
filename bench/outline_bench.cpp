// Auto Outline over the running total of the shared form60k.xls: column F, where each row adds
// to the row above, so every formula leads down a chain 60,000 rows long. The levels stop at
// seven. Skips itself when the shared folder is absent.

#include "form60k.h"

#include "editing/outline.h"
#include "engine/engine.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vexa;

constexpr int kRunningTotal = 5; // column F

// The command is timed; its undo, between the runs, is not.
void BM_AutoOutlineRunningTotal(benchmark::State& state) {
    model::Workbook* book = bench::form60k();
    if (!book) {
        state.SkipWithError("no shared benchmark files");
        return;
    }
    book->activateSheet(0);
    model::Sheet& sheet = *book->activeSheet();
    const auto lastRow = static_cast<std::uint16_t>(sheet.lastRow(kRunningTotal));
    sheet.view().selection = model::RangeRef{0, kRunningTotal, lastRow, kRunningTotal};
    platform::HeadlessHost host;
    for (auto _ : state) {
        editing::autoOutline(*book, host);
        state.PauseTiming();
        state.counters["depth"] = sheet.rowOutlineDepth();
        editing::history().undo(*book);
        editing::clearHistory();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_AutoOutlineRunningTotal)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
