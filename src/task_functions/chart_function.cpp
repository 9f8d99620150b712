// Chart: shows the chart of the selection through the host, with the options its arguments
// give.

#include "task_support.h"

#include "charts/chart_data.h"
#include "charts/chart_drawing.h"
#include "charts/chart_options.h"
#include "charts/chart_task.h"
#include "platform/platform.h"

#include <string>
#include <vector>

namespace vexa::task_functions {
namespace {

// The chart the host shows: the data read once, drawn at whatever size the host asks.
class ShownChart final : public platform::ChartPicture {
public:
    ShownChart(const charts::ChartData& data, const charts::ChartOptions& options)
        : data_(data), options_(options) {}
    void draw(platform::Canvas& canvas, const platform::Rect& bounds) override {
        charts::drawChart(canvas, bounds, data_, options_);
    }

private:
    const charts::ChartData& data_;
    const charts::ChartOptions& options_;
};

// ---- Chart ------------------------------------------------------------------------------------
// Every argument is one option text; the options start from their defaults at every call.
void chart(Evaluator& e) {
    std::vector<std::u16string> texts(static_cast<std::size_t>(e.argumentCount()));
    for (auto text = texts.rbegin(); text != texts.rend(); ++text)
        *text = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    charts::ChartOptions& options = charts::currentOptions();
    options = charts::ChartOptions();
    for (const std::u16string& text : texts)
        charts::parseOption(options, text);
    const model::Sheet& sheet = activeSheet(e);
    const model::RangeRef block = selection(e);
    const charts::ChartData data = charts::readChartData(sheet, block, options);
    ShownChart picture(data, options);
    platform::host().showChart(sheet.name() + u"!" + charts::blockText(block),
                               charts::optionsText(options), picture);
    e.pushValue(CellValue::empty());
}

} // namespace

void installChartFunction() {
    install(FunctionId::Chart, chart);
}

} // namespace vexa::task_functions
