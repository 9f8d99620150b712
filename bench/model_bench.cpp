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

// A column of 30,000 one-cell validation ranges of one rule, as a file may list them, joined
// into one range; every other row belongs to a second rule first, so the joining also has to
// look past entries that sit between two pieces.
void BM_JoinValidationPieces(benchmark::State& state) {
    constexpr int kPieces = 30000;
    for (auto _ : state) {
        state.PauseTiming();
        Workbook book(1);
        ValidationList& list = book.sheet(0).validations();
        ValidationRule whole;
        whole.setType(ValidationType::Integer);
        ValidationRule other;
        other.setType(ValidationType::Decimal);
        list.add(whole, RangeRef{0, 0, 0, 0}, 0);
        list.add(other, RangeRef{0, 1, 0, 1}, 1);
        for (int row = 1; row < kPieces; ++row) {
            const auto r = static_cast<std::uint16_t>(row);
            list.addShared(0, RangeRef{r, 0, r, 0}, list.size());
            list.addShared(1, RangeRef{r, 1, r, 1}, list.size());
        }
        state.ResumeTiming();
        list.join();
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(BM_JoinValidationPieces)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
