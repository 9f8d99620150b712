// Delimited text from memory: a CSV of 60,000 rows by 8 columns (whole and decimal numbers,
// plain and quoted texts, dates), the shape bench/peers.py generates, imported into a new
// workbook, and that sheet exported again.

#include "formats/formats.h"

#include "engine/engine.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vexa;

constexpr int kRows = 60000;

std::vector<std::uint8_t> bigCsv() {
    // Every line has the header's eight fields and ends in CR LF; the Place field is quoted
    // because it holds a comma. For n = 1 the line reads 1,Item 1,1.1,2/2/1991,1,"Town,
    // 1",A1,0.7919.
    std::string text = "Id,Item,Price,Date,Qty,Place,Code,Ratio\r\n";
    for (int n = 1; n < kRows; ++n) {
        const std::string id = std::to_string(n);
        text += id + ",Item " + std::to_string(n % 1000) + "," + std::to_string(n % 9973) + "." +
                std::to_string(n % 100) + "," + std::to_string(n % 12 + 1) + "/" +
                std::to_string(n % 28 + 1) + "/" + std::to_string(1990 + n % 40) + "," +
                std::to_string(n % 500) + ",\"Town, " + std::to_string(n % 300) + "\",A" + id +
                ",0." + std::to_string(n * 7919 % 1000000) + "\r\n";
    }
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

const std::vector<std::uint8_t>& csvBytes() {
    // Built on the first call and kept, so generating the text stays out of every timed loop.
    static const std::vector<std::uint8_t> bytes = bigCsv();
    return bytes;
}

void start() {
    // The comma expression starts the engine once per program, however many benchmarks call start.
    static const bool started = (engine::start(display::LocaleSettings{}), true);
    (void)started;
}

bool importInto(model::Workbook& book) {
    io::MemoryStream stream(csvBytes());
    io::Warnings warnings;
    // Imported comma-separated into the first sheet; the warnings are gathered and dropped.
    return formats::importDelimitedText(book.sheet(0), stream, u',', 0, 0, warnings);
}

void BM_ImportCsv60k(benchmark::State& state) {
    start();
    for (auto _ : state) {
        // Each iteration times a fresh one-sheet workbook, the import and the workbook's
        // destruction.
        model::Workbook& book = model::createWorkbook(1);
        if (!importInto(book))
            state.SkipWithError("the text did not import");
        model::destroyCurrentWorkbook();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * csvBytes().size()));
}

void BM_ExportCsv60k(benchmark::State& state) {
    start();
    model::Workbook& book = model::createWorkbook(1);
    // The sheet to export is imported once, outside the timing.
    if (!importInto(book))
        state.SkipWithError("the text did not import");
    for (auto _ : state) {
        io::MemoryStream stream;
        stream.beginBuffering();
        formats::exportDelimitedText(book.sheet(0), stream, u',');
        // Keeps the export from being optimised away; each iteration starts from an empty stream.
        benchmark::DoNotOptimize(stream.bytes().data());
        stream.endBuffering();
    }
    model::destroyCurrentWorkbook();
}

BENCHMARK(BM_ImportCsv60k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCsv60k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
