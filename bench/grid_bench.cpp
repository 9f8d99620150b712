// The grid on the large shared form (form60k.xls): opening it and painting the first screen,
// scrolling to row 60,000 and painting, and typing into the cell 30,000 running totals follow
// and painting. Qt paints offscreen; the benchmarks skip themselves without the shared files.
#include "editing/format_commands.h"
#include "form60k.h"

#include "shell/grid_view.h"
#include "shell/qt_font_metrics.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>

#include <memory>

namespace vexa::bench {
namespace {

constexpr int kRunningTotalsRow = 29'999; // B30000: the running totals of column F follow it

// One grid over the current workbook, shown at a handheld-like size.
shell::GridView& grid() {
    static platform::HeadlessHost host;
    static const std::unique_ptr<shell::GridView> view = [] {
        shell::installQtFontMetrics();
        auto made = std::make_unique<shell::GridView>(host);
        made->resize(480, 640);
        made->show();
        return made;
    }();
    return *view;
}

void paint(shell::GridView& view) {
    benchmark::DoNotOptimize(view.grab());
}

void BM_ScrollToRow60000AndPaint(benchmark::State& state) {
    if (!form60kSelecting(state, model::RangeRef{0, 0, 0, 0}))
        return;
    grid().showSheet();
    bool far = false;
    for (auto _ : state) {
        far = !far;
        grid().verticalScrollBar()->setValue(far ? 59'999 : 29'999);
        paint(grid());
    }
}
BENCHMARK(BM_ScrollToRow60000AndPaint)->Unit(benchmark::kMillisecond);

void BM_TypeBeforeRunningTotalsAndPaint(benchmark::State& state) {
    if (!form60kSelecting(state, model::RangeRef{kRunningTotalsRow, 1, kRunningTotalsRow, 1}))
        return;
    // The form's cells are locked, as Excel leaves them; this one is opened for typing.
    model::Workbook& book = *model::currentWorkbook();
    editing::CellFormat format = editing::cellFormatOf(book, 0);
    model::setLocked(format.style, false);
    format.groups.set(static_cast<std::size_t>(editing::FormatGroup::Protection));
    editing::formatCells(book, format);
    grid().showSheet();
    int typed = 0;
    for (auto _ : state) {
        model::SheetView& view = book.activeSheet()->view();
        view.activeRow = kRunningTotalsRow;
        view.activeColumn = 1;
        if (!grid().startEdit(editing::EditStart::Typing, QString::number(++typed % 1000 + 1))) {
            state.SkipWithError("the cell refused the edit");
            return;
        }
        grid().commitEdit(shell::GridView::CommitKey::Tap);
        paint(grid());
    }
}
BENCHMARK(BM_TypeBeforeRunningTotalsAndPaint)->Unit(benchmark::kMillisecond);

// Last: opening replaces the workbook the other benchmarks share.
void BM_OpenAndPaintFirstScreen(benchmark::State& state) {
    if (!form60k()) {
        state.SkipWithError("no shared benchmark files");
        return;
    }
    const std::string file = std::string(VEXA_SHARED_DIR) + "/bench/form60k.xls";
    for (auto _ : state) {
        platform::DocumentLock lock;
        if (!excel::openWorkbook(file, lock).ok) {
            state.SkipWithError("form60k.xls did not read");
            return;
        }
        lock.release();
        grid().showSheet();
        paint(grid());
    }
}
BENCHMARK(BM_OpenAndPaintFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vexa::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
