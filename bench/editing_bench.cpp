// Structural edits on a large form: the shared form60k.xls (60,000 rows, 240,000 formulas)
// with row 2 inserted or deleted. The insertion alone (the rows shift and every formula of
// the chain is walked for the reference adjustment); the recorded commands Insert and Delete,
// which also snapshot, record the rewritten formulas and recalculate; and their undo. Skips
// itself when the shared folder is absent.

#include "form60k.h"

#include "editing/structure.h"
#include "engine/engine.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vexa;

// Row 2 of the first sheet as the selection.
model::Workbook* formWithRow2Selected(benchmark::State& state) {
    return bench::form60kSelecting(state, model::RangeRef{1, 0, 1, model::kLastColumn});
}

void BM_InsertRow2(benchmark::State& state) {
    model::Workbook* book = formWithRow2Selected(state);
    if (!book)
        return;
    for (auto _ : state) {
        editing::insertCells(*book, false);
        state.PauseTiming();
        editing::deleteCells(*book, false);
        state.ResumeTiming();
    }
}

// The recorded commands, each restored by its undo between the timed runs.
void commandThenUndo(benchmark::State& state, bool (*command)(model::Workbook&, bool)) {
    model::Workbook* book = formWithRow2Selected(state);
    if (!book)
        return;
    for (auto _ : state) {
        command(*book, false);
        state.PauseTiming();
        editing::history().undo(*book);
        editing::clearHistory();
        state.ResumeTiming();
    }
}

void BM_InsertRow2Command(benchmark::State& state) {
    commandThenUndo(state, &editing::insertCellsCommand);
}

void BM_DeleteRow2Command(benchmark::State& state) {
    commandThenUndo(state, &editing::deleteCellsCommand);
}

// The command (recorded, recalculating) runs untimed; its undo is timed.
void undoOf(benchmark::State& state, bool (*command)(model::Workbook&, bool)) {
    model::Workbook* book = formWithRow2Selected(state);
    if (!book)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        editing::clearHistory();
        command(*book, false);
        state.ResumeTiming();
        editing::history().undo(*book);
    }
    editing::clearHistory();
}

void BM_UndoInsertRow2(benchmark::State& state) {
    undoOf(state, &editing::insertCellsCommand);
}

void BM_UndoDeleteRow2(benchmark::State& state) {
    undoOf(state, &editing::deleteCellsCommand);
}

BENCHMARK(BM_InsertRow2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRow2Command)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteRow2Command)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoInsertRow2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoDeleteRow2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
