// Task speed: a loop of plain statements, and a loop that calls another task on every pass
// (each call compiles nothing once the called task's code is kept).
//
//  loop   for i=1 to 100000: x=x+i
//  calls  for i=1 to 10000: a task call of a task with a short loop of its own

#include "engine/engine.h"
#include "tasks/task_list.h"
#include "tasks/task_runner.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace vexa;

model::Workbook& workbookWith(std::u16string_view job, std::u16string_view helper) {
    engine::start(display::LocaleSettings{});
    model::Workbook& book = model::createWorkbook(1);
    for (const auto& [name, code] : {std::pair{u"Job", job}, std::pair{u"Helper", helper}}) {
        model::Task task;
        task.name = name;
        task.code = std::u16string(code);
        book.tasks().push_back(std::move(task));
    }
    return book;
}

void runJob(benchmark::State& state, std::u16string_view job, std::u16string_view helper) {
    model::Workbook& book = workbookWith(job, helper);
    platform::HeadlessHost host;
    for (auto _ : state) {
        tasks::TaskSession session(book, host);
        benchmark::DoNotOptimize(session.runTask(0));
    }
    model::destroyCurrentWorkbook();
}

void loop(benchmark::State& state) {
    runJob(state, u"x=0 for i=1 to 100000 x=x+i end", u"");
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(loop)->Unit(benchmark::kMillisecond);

void calls(benchmark::State& state) {
    runJob(state, u"for i=1 to 10000 Helper end", u"y=0 for j=1 to 3 y=y+j end");
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(calls)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
