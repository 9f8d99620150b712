// Writing and reading back a native workbook of 60,000 rows by 8 columns: numbers, texts
// and formulas. Reports bytes per second and cells per second.

#include "native/native.h"

#include "formula/parser.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vexa;

constexpr int kRows = 60000;
constexpr int kColumns = 8;

// Columns 0-2 numbers, 3-4 texts, 5-7 formulas whose code is shared down the column, as
// filling a formula down shares it.
model::Workbook& buildWorkbook() {
    // The hooks go in before the workbook is created and the formulas compiled.
    formula::installModelHooks();
    model::Workbook& book = model::createWorkbook(1);
    model::Sheet& sheet = book.sheet(0);
    const char16_t* formulas[] = {u"=A1+B1*C1", u"=D1&E1", u"=Sum(A1:C1)/2"};
    std::int32_t codes[3];
    for (int f = 0; f < 3; ++f) {
        formula::CompileOptions options;
        options.origin = formula::FormulaOrigin{0, 5 + f, 0};
        // One code per formula column, compiled for row 0 of column 5 + f.
        codes[f] = formula::compileToPool(formulas[f], book, options);
    }
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < 3; ++column)
            sheet.writeCell(column, row, {model::CellValue::number(row * 1.5 + column), 0});
        for (int column = 3; column < 5; ++column) {
            const std::u16string text = u"item " + std::u16string(1, u'A' + row % 26);
            sheet.writeCell(column, row,
                            {model::CellValue::text(model::stringPool().addText(text)), 0});
        }
        for (int f = 0; f < 3; ++f) {
            // Every formula cell gets its own record; only the code is shared. The result is set
            // to the row number, not calculated, so the writer has a value to store.
            const std::int32_t handle = model::formulaStore().create();
            model::Formula& record = model::formulaStore()[handle];
            record.result = model::CellValue::number(row);
            record.row = static_cast<std::uint16_t>(row);
            record.column = static_cast<std::int16_t>(5 + f);
            record.code = codes[f];
            // compileToPool already gave row 0 its reference, so each later row adds one: every
            // code ends with 60,000 references, one per cell of its column.
            if (row > 0)
                model::formulaPool().addRef(codes[f]);
            // The cell holds a link to the record by its handle.
            sheet.writeCell(5 + f, row, {model::CellValue::formulaLink(handle), 0});
        }
    }
    return book;
}

void report(benchmark::State& state, std::size_t bytes) {
    const auto iterations = static_cast<std::int64_t>(state.iterations());
    state.SetBytesProcessed(iterations * static_cast<std::int64_t>(bytes));
    // cells is a rate of 480,000 cells per iteration; file_MB is the size of one file, so
    // 12,000,000 bytes gives 12.
    state.counters["cells"] = benchmark::Counter(
        static_cast<double>(iterations) * kRows * kColumns, benchmark::Counter::kIsRate);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void writeWorkbook(benchmark::State& state) {
    model::Workbook& book = buildWorkbook();
    std::size_t bytes = 0;
    for (auto _ : state) {
        io::MemoryStream stream;
        stream.beginBuffering();
        native::writeWorkbook(book, stream);
        // The stream is fresh each iteration, so the size kept is that of one whole file.
        bytes = stream.bytes().size();
    }
    report(state, bytes);
    model::destroyCurrentWorkbook();
}
BENCHMARK(writeWorkbook)->Unit(benchmark::kMillisecond);

void readWorkbook(benchmark::State& state) {
    io::MemoryStream written;
    native::writeWorkbook(buildWorkbook(), written);
    // Built and written once, untimed; the copy lets every iteration read from the same bytes.
    const std::vector<std::uint8_t> bytes(written.bytes().begin(), written.bytes().end());
    platform::HeadlessHost host;
    for (auto _ : state) {
        // Each iteration reads into a new workbook created with no sheets.
        model::Workbook& book = model::createWorkbook(0);
        io::MemoryStream stream(bytes);
        stream.beginBuffering();
        if (!native::readStream(book, stream, host).ok)
            state.SkipWithError("the workbook did not read back");
    }
    report(state, bytes.size());
    model::destroyCurrentWorkbook();
}
BENCHMARK(readWorkbook)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
