// Opening the shared benchmark workbooks written by other programs: form60k.xls (60,000 rows,
// 240,000 formulas) read as stored and read then recalculated. Skips itself when the shared
// folder is absent. bench/peers.py runs the same files through the vexa tool beside Gnumeric's
// ssconvert for the side-by-side figures.

#include "excel/excel.h"

#include "engine/engine.h"
#include "formula/recalc.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace vexa;

const std::filesystem::path kBench = std::filesystem::path(VEXA_SHARED_DIR) / "bench";

void readWorkbook(benchmark::State& state, const char* file, bool recalculate) {
    static const bool started = (engine::start(display::LocaleSettings{}), true);
    (void)started;
    const std::filesystem::path path = kBench / file;
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("no shared benchmark files");
        return;
    }
    for (auto _ : state) {
        platform::DocumentLock lock;
        if (!excel::openWorkbook(path.string(), lock).ok) {
            state.SkipWithError("the file did not read");
            return;
        }
        if (recalculate)
            formula::recalculate(*model::currentWorkbook());
        lock.release();
    }
    model::destroyCurrentWorkbook();
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

void BM_ReadForm60k(benchmark::State& state) {
    readWorkbook(state, "form60k.xls", false);
}
void BM_ReadForm60kAndRecalculate(benchmark::State& state) {
    readWorkbook(state, "form60k.xls", true);
}
void BM_ReadText10k(benchmark::State& state) {
    readWorkbook(state, "text10k.xls", false);
}

BENCHMARK(BM_ReadForm60k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadForm60kAndRecalculate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadText10k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
