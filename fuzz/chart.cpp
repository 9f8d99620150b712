// A block of typed cells drawn as a chart under arbitrary option texts: the first lines of the
// input are typed into a 4 x 4 block (a header, a number, a date, a formula or anything else),
// the rest are option texts. Every input must draw, answer taps all over the chart and give
// its options text, never crash or hang.

#include "charts/chart_data.h"
#include "charts/chart_drawing.h"
#include "charts/chart_options.h"
#include "engine/engine.h"
#include "formula/cell_entry.h"
#include "formula/recalc.h"
#include "platform/canvas.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace vexa;

constexpr int kBlockSide = 4;

std::vector<std::u16string> linesOf(const std::uint8_t* data, std::size_t size) {
    const std::u16string text =
        model::utf16FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<std::u16string> lines(1);
    for (char16_t c : text) {
        if (c == u'\n')
            lines.emplace_back();
        else
            lines.back().push_back(c);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        engine::start(display::LocaleSettings{});
        return true;
    }();
    (void)started;
    const std::vector<std::u16string> lines = linesOf(data, size);
    model::Workbook& book = model::createWorkbook(1);
    std::size_t next = 0;
    for (int row = 0; row < kBlockSide && next < lines.size(); ++row)
        for (int column = 0; column < kBlockSide && next < lines.size(); ++column)
            formula::enterCell(book, 0, column, row, lines[next++]);
    formula::recalculate(book);

    charts::ChartOptions options;
    for (; next < lines.size(); ++next)
        charts::parseOption(options, lines[next]);
    (void)charts::optionsText(options);
    const charts::ChartData chart = charts::readChartData(
        book.sheet(0), model::RangeRef{0, 0, kBlockSide - 1, kBlockSide - 1}, options);
    platform::SvgCanvas canvas(480, 320);
    const charts::ChartDrawing drawing =
        charts::drawChart(canvas, platform::Rect{0, 0, 480, 320}, chart, options);
    for (int y = 0; y < 320; y += 16)
        for (int x = 0; x < 480; x += 16)
            (void)charts::tapLabel(drawing, chart, x, y);
    (void)canvas.document();
    model::destroyCurrentWorkbook();
    model::clearError();
    return 0;
}
