// Sorting and filling a large form: the shared form60k.xls (60,000 rows of eight columns, half
// of them formulas). The recorded Sort by the word column C (the index sort, the moves, the
// snapshot and the recalculation) and its undo; the index sort of the rows alone; and Fill Down
// over 60,000 cells of a formula column, recorded and recalculated. Each timed run is undone
// untimed. Skips itself when the shared folder is absent.

#include "form60k.h"

#include "editing/fill.h"
#include "editing/sort.h"
#include "engine/engine.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vexa;

// The word column, counted from the first column of the data.
constexpr int kWordColumn = 2;
// The formula column `=B*2+A` and how many cells below its first one Fill Down writes.
constexpr int kFormulaColumn = 4;
constexpr int kFilledCells = 60000;

// The first sheet with its block of data selected from A1.
model::Workbook* formWithDataSelected(benchmark::State& state) {
    model::Workbook* book = bench::form60kSelecting(state, model::RangeRef{});
    if (book)
        editing::prepareSortSelection(*book);
    return book;
}

editing::SortSettings byWords() {
    editing::SortSettings settings;
    settings.header = true;
    settings.keys[0] = kWordColumn;
    return settings;
}

void BM_SortByC(benchmark::State& state) {
    model::Workbook* book = formWithDataSelected(state);
    if (!book)
        return;
    for (auto _ : state) {
        editing::sortCommand(*book, byWords());
        state.PauseTiming();
        editing::history().undo(*book);
        editing::clearHistory();
        state.ResumeTiming();
    }
}

void BM_UndoSortByC(benchmark::State& state) {
    model::Workbook* book = formWithDataSelected(state);
    if (!book)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        editing::clearHistory();
        editing::sortCommand(*book, byWords());
        state.ResumeTiming();
        editing::history().undo(*book);
    }
    editing::clearHistory();
}

// The rows' order and moves without recording or recalculating; sorted back by column A.
void BM_SortRangeByC(benchmark::State& state) {
    model::Workbook* book = formWithDataSelected(state);
    if (!book)
        return;
    model::Sheet& sheet = *book->activeSheet();
    const model::RangeRef data = sheet.view().selection;
    editing::SortSettings byRowNumber = byWords();
    byRowNumber.keys[0] = 0;
    for (auto _ : state) {
        editing::sortRange(sheet, data, byWords());
        state.PauseTiming();
        editing::sortRange(sheet, data, byRowNumber);
        state.ResumeTiming();
    }
}

void BM_FillDown60k(benchmark::State& state) {
    model::Workbook* book = bench::form60k();
    if (!book) {
        state.SkipWithError("no shared benchmark files");
        return;
    }
    book->activateSheet(0);
    model::SheetView& view = book->activeSheet()->view();
    view.selection = model::RangeRef{1, kFormulaColumn, kFilledCells, kFormulaColumn};
    for (auto _ : state) {
        editing::fillCommand(*book, editing::SeriesDirection::Down);
        state.PauseTiming();
        editing::history().undo(*book);
        editing::clearHistory();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_SortByC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoSortByC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortRangeByC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillDown60k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
