// Find and Replace on a large form: the shared form60k.xls (60,000 rows, 240,000 formulas).
// A find of a text no cell holds walks every cell, by rows and by columns; Replace All turns
// "big" into "huge" in the 60,000 formulas of column G, each replacement a typed entry, with
// one recalculation at its end. Skips itself when the shared folder is absent.

#include "form60k.h"

#include "editing/editing.h"
#include "editing/find.h"
#include "engine/engine.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vexa;

constexpr int kColumnG = 6;
constexpr int kColumnE = 4;

// The first sheet active with A1 selected, or null (the run skipped) without the file.
model::Workbook* formAtA1(benchmark::State& state) {
    return bench::form60kSelecting(state, model::RangeRef{});
}

// Argument 0 walks by rows, 1 by columns.
void BM_FindMissingText(benchmark::State& state) {
    model::Workbook* book = formAtA1(state);
    if (!book)
        return;
    editing::SearchSettings& settings = editing::searchSettings();
    settings = editing::SearchSettings{};
    settings.findText = u"no such text";
    settings.order = static_cast<editing::SearchOrder>(state.range(0));
    editing::takeSearchArea(*book);
    for (auto _ : state) {
        benchmark::DoNotOptimize(editing::findCommand(*book));
        model::clearError();
    }
}

// Replaces in column G only; true when every replacement was made.
bool replaceInColumnG(model::Workbook& book, const char16_t* find, const char16_t* replacement) {
    model::SheetView& view = book.activeSheet()->view();
    view.selection = model::RangeRef{0, kColumnG, model::kLastRow, kColumnG};
    editing::SearchSettings& settings = editing::searchSettings();
    settings = editing::SearchSettings{};
    settings.findText = find;
    settings.replaceText = replacement;
    editing::takeSearchArea(book);
    editing::replaceCommand(book, editing::ReplaceMode::ReplaceAll);
    editing::clearHistory();
    return !model::errorPending();
}

// Whether the G cells of the first rows show what their formulas now give.
bool columnGShows(const model::Workbook& book, std::u16string_view big) {
    const model::Sheet& sheet = book.sheet(0);
    for (int row = 1; row <= 200; ++row) {
        model::CellValue e;
        model::CellValue g;
        sheet.valueAt(kColumnE, row, e);
        sheet.valueAt(kColumnG, row, g);
        if (!e.isNumeric() || g.kind != model::ValueKind::Text)
            return false;
        const std::u16string_view expected = e.asDouble() > 100 ? big : u"small";
        if (model::stringPool().text(g.asInteger()) != expected)
            return false;
    }
    return true;
}

void BM_ReplaceAllBigByHuge(benchmark::State& state) {
    model::Workbook* book = formAtA1(state);
    if (!book)
        return;
    for (auto _ : state) {
        if (!replaceInColumnG(*book, u"big", u"huge")) {
            state.SkipWithError("Replace All failed");
            break;
        }
        state.PauseTiming();
        const bool right = columnGShows(*book, u"huge");
        const bool restored =
            replaceInColumnG(*book, u"huge", u"big") && columnGShows(*book, u"big");
        state.ResumeTiming();
        if (!right || !restored) {
            state.SkipWithError("a G cell shows the wrong text");
            break;
        }
    }
}

BENCHMARK(BM_FindMissingText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllBigByHuge)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
