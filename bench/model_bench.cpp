// Memory and speed of the cell store: a million number cells (65536 rows x 16 columns).
// bytes_per_cell counts every byte the model holds for the sheet (row pointers, row records,
// cell arrays and their slack) as the C library's allocator sizes the blocks.

#include "model/model.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

using namespace vexa::model;

constexpr int kRows = 65536;
constexpr int kColumns = 16;

void fillNumbers(Sheet& sheet) {
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column)
            sheet.writeCell(column, row, Cell{CellValue::number(row + column), kNoStyle});
    }
}

void BM_FillMillionNumberCells(benchmark::State& state) {
    double bytesPerCell = 0;
    double heapBytesPerCell = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Workbook book(1);
        const std::size_t before = bytesInUse();
        const std::size_t heapBefore = mallinfo2().uordblks;
        state.ResumeTiming();
        fillNumbers(book.sheet(0));
        state.PauseTiming();
        constexpr double cells = double(kRows) * kColumns;
        bytesPerCell = double(bytesInUse() - before) / cells;
        heapBytesPerCell = double(mallinfo2().uordblks - heapBefore) / cells;
        state.ResumeTiming();
    }
    state.counters["bytes_per_cell"] = bytesPerCell;
    state.counters["heap_bytes_per_cell"] = heapBytesPerCell;
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_FillMillionNumberCells)->Unit(benchmark::kMillisecond);

void BM_ReadMillionNumberCells(benchmark::State& state) {
    Workbook book(1);
    Sheet& sheet = book.sheet(0);
    fillNumbers(sheet);
    for (auto _ : state) {
        double sum = 0;
        CellValue value;
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                sheet.valueAt(column, row, value);
                sum += value.asDouble();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_ReadMillionNumberCells)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
