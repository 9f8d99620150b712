// The auto filter on a large form: the shared form60k.xls (60,000 data rows under a header),
// filtered over A1:H60001. Top 10 of the random numbers in column B, a value condition on B and
// a text condition on the "big"/"small" results of column G: each once as one column's pass
// alone and once as the whole filter, which also recalculates the workbook. Skips itself when
// the shared folder is absent.

#include "form60k.h"

#include "editing/filter.h"
#include "engine/engine.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vexa;

// The workbook, read once, with the filter on over the form; null when the file is missing or
// did not read.
model::Sheet* form() {
    static model::Sheet* const sheet = []() -> model::Sheet* {
        model::Workbook* book = bench::form60k();
        if (!book)
            return nullptr;
        model::Sheet& first = book->sheet(0);
        if (!editing::startFilter(first, model::RangeRef{0, 0, 60000, 7}))
            return nullptr;
        return &first;
    }();
    return sheet;
}

constexpr int kColumnB = 1;
constexpr int kColumnG = 6;

model::FilterCriteria topTen() {
    model::FilterCriteria criteria;
    criteria.kind = model::FilterKind::Top;
    criteria.topCount = 10;
    return criteria;
}

model::FilterCriteria custom(model::FilterOperator op, const char16_t* text) {
    model::FilterCriteria criteria;
    criteria.kind = model::FilterKind::Custom;
    criteria.firstOperator = op;
    criteria.firstText = text;
    return criteria;
}

// Gives one column the criterion, the others none.
model::Sheet* formFilteredBy(benchmark::State& state, int column,
                             const model::FilterCriteria& criteria) {
    model::Sheet* sheet = form();
    if (!sheet) {
        state.SkipWithError("no shared benchmark files");
        return nullptr;
    }
    for (model::FilterCriteria& each : sheet->autoFilter().criteria)
        each = model::FilterCriteria{};
    *sheet->autoFilter().criteriaOf(column) = criteria;
    return sheet;
}

void filterOneColumn(benchmark::State& state, int column, const model::FilterCriteria& criteria) {
    model::Sheet* sheet = formFilteredBy(state, column, criteria);
    if (!sheet)
        return;
    for (auto _ : state)
        editing::filterColumn(*sheet, column);
}

void filterWholly(benchmark::State& state, int column, const model::FilterCriteria& criteria) {
    model::Sheet* sheet = formFilteredBy(state, column, criteria);
    if (!sheet)
        return;
    for (auto _ : state)
        editing::applyFilter(*sheet);
}

void BM_Top10Column(benchmark::State& state) {
    filterOneColumn(state, kColumnB, topTen());
}

void BM_Top10Filter(benchmark::State& state) {
    filterWholly(state, kColumnB, topTen());
}

void BM_GreaterColumn(benchmark::State& state) {
    filterOneColumn(state, kColumnB, custom(model::FilterOperator::Greater, u"0.5"));
}

void BM_ContainsColumn(benchmark::State& state) {
    filterOneColumn(state, kColumnG, custom(model::FilterOperator::Contains, u"ig"));
}

void BM_ContainsFilter(benchmark::State& state) {
    filterWholly(state, kColumnG, custom(model::FilterOperator::Contains, u"ig"));
}

BENCHMARK(BM_Top10Column)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Top10Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreaterColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsFilter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
