#pragma once
// The shared 60,000-row form workbook (form60k.xls) that the editing benchmarks work on,
// read once per program after the engine started; null when the shared folder is absent or
// the file did not read, so the benchmarks skip themselves.

#include "engine/engine.h"
#include "excel/excel.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace vexa::bench {

inline model::Workbook* form60k() {
    static model::Workbook* const book = []() -> model::Workbook* {
        engine::start(display::LocaleSettings{});
        const std::filesystem::path file =
            std::filesystem::path(VEXA_SHARED_DIR) / "bench/form60k.xls";
        if (!std::filesystem::exists(file))
            return nullptr;
        platform::DocumentLock lock;
        if (!excel::openWorkbook(file.string(), lock).ok)
            return nullptr;
        lock.release();
        return model::currentWorkbook();
    }();
    return book;
}

// The form with its first sheet active and the range selected from its first cell, or null
// with the benchmark skipped when the file is absent.
inline model::Workbook* form60kSelecting(benchmark::State& state, const model::RangeRef& range) {
    model::Workbook* book = form60k();
    if (!book) {
        state.SkipWithError("no shared benchmark files");
        return nullptr;
    }
    book->activateSheet(0);
    model::SheetView& view = book->activeSheet()->view();
    view.selection = range;
    view.activeRow = range.firstRow;
    view.activeColumn = range.firstColumn;
    return book;
}

} // namespace vexa::bench
