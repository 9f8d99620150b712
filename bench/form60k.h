#pragma once
// The shared 60,000-row form workbook (form60k.xls) that the editing benchmarks work on,
// read once per program after the engine started; null when the shared folder is absent or
// the file did not read, so the benchmarks skip themselves.

#include "engine/engine.h"
#include "excel/excel.h"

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

} // namespace vexa::bench
