// vexa chart: the chart of a block drawn onto the SVG canvas, or described fact by fact.

#include "cli.h"
#include "workbook_files.h"

#include "charts/chart_data.h"
#include "charts/chart_drawing.h"
#include "charts/chart_options.h"
#include "display/display.h"
#include "formula/cell_entry.h"
#include "model/model.h"
#include "platform/canvas.h"
#include "platform/platform.h"

#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::cli {
namespace {

// The size of the charts a task shows from the command line, too.
constexpr int kDefaultWidth = platform::HeadlessHost::kChartWidth;
constexpr int kDefaultHeight = platform::HeadlessHost::kChartHeight;
constexpr int kLargestSide = 10000;

// A --label request holds the zero-based series and category whose hit region is tapped; negative
// or out-of-range values print "none".
struct Tap {
    int series = 0;
    int category = 0;
};

// All that the command line gives. options keeps every positional argument after FILE and RANGE,
// and each is applied in order by parseOption.
struct ChartArguments {
    std::string file;
    std::string range;
    std::vector<std::string> options;
    std::optional<std::string> sheet;
    std::optional<std::string> out;
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    bool describe = false;
    std::vector<Tap> taps;
};

bool readInteger(std::string_view text, int& value) {
    // from_chars must consume the whole text: "", "12a", "+5" and " 5" all fail, and a value
    // beyond the int range fails with result_out_of_range.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// "A,B" as two integers.
bool readPair(std::string_view text, char separator, int& first, int& second) {
    // The text is split at the first separator, so "3x4x5" fails because "4x5" is not an integer.
    const std::size_t split = text.find(separator);
    return split != std::string_view::npos && readInteger(text.substr(0, split), first) &&
           readInteger(text.substr(split + 1), second);
}

int parseChartArguments(int argc, char** argv, ChartArguments& out) {
    std::vector<std::string> positional;
    // Arguments are read from index 2 on; the first two are not this command's options.
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        // value takes the next argument as the current option's value and moves i past it; at the
        // end of argv it answers none and leaves i where it is.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        if (argument == "--describe") {
            out.describe = true;
        } else if (argument == "--sheet") {
            if (!(out.sheet = value()))
                return usageError("--sheet needs a name or number");
        } else if (argument == "--out") {
            if (!(out.out = value()))
                return usageError("--out needs a file");
        } else if (argument == "--size") {
            const std::optional<std::string> size = value();
            // readPair may store one number before failing, but any failure or out-of-bounds side
            // returns the usage error, so bad sizes never reach the canvas.
            if (!size || !readPair(*size, 'x', out.width, out.height) || out.width < 1 ||
                out.height < 1 || out.width > kLargestSide || out.height > kLargestSide)
                return usageError("--size needs WIDTHxHEIGHT, each 1 to 10000");
        } else if (argument == "--label") {
            const std::optional<std::string> tap = value();
            Tap point;
            if (!tap || !readPair(*tap, ',', point.series, point.category))
                return usageError("--label needs SERIES,CATEGORY");
            // --label may be repeated; describe prints one label line for each tap, in the order
            // given.
            out.taps.push_back(point);
        } else if (argument.starts_with("--")) {
            return usageError("unknown option " + argument);
        } else {
            positional.push_back(argument);
        }
    }
    // Options may be mixed in among the positionals: "book.vx --describe A1:C3 Pie" gives file
    // book.vx, range A1:C3 and options ["Pie"].
    if (positional.size() < 2)
        return usageError("a FILE and a RANGE are needed");
    out.file = positional[0];
    out.range = positional[1];
    out.options.assign(positional.begin() + 2, positional.end());
    return 0;
}

// One corner of a block: a cell, a column alone (the whole column) or a row alone.
std::optional<formula::CellPosition> corner(std::u16string_view text, bool last) {
    // A corner that ends in a letter is a column alone: it gets row 1 as a first corner and row
    // 65536 as a last one, so a last "B" becomes B65536.
    if (!text.empty() && model::isAsciiLetter(text.back()))
        return formula::parseCellName(std::u16string(text) + (last ? u"65536" : u"1"));
    // A corner that starts with a digit is a row alone: it gets column A as a first corner and IV
    // as a last one.
    if (!text.empty() && model::isDigit(text.front()))
        return formula::parseCellName((last ? u"IV" : u"A") + std::u16string(text));
    return formula::parseCellName(text);
}

// "A1:C3", "B2", or whole columns or rows ("A:B", "3:5").
std::optional<model::RangeRef> blockNamed(const std::string& text) {
    const std::u16string range = model::utf16FromUtf8(text);
    const std::size_t colon = range.find(u':');
    const std::u16string_view first = std::u16string_view(range).substr(0, colon);
    // Without a colon both corners come from the same text, so "B" names the whole column B and
    // "3" names A3:IV3.
    const std::u16string_view second =
        colon == std::u16string::npos ? first : std::u16string_view(range).substr(colon + 1);
    const auto from = corner(first, false);
    const auto to = corner(second, true);
    if (!from || !to)
        return std::nullopt;
    // Taking min and max makes "C3:A1" the same block as "A1:C3". The fields are given in
    // RangeRef's order: first row, first column, last row, last column.
    return model::RangeRef{static_cast<std::uint16_t>(std::min(from->row, to->row)),
                           static_cast<std::int16_t>(std::min(from->column, to->column)),
                           static_cast<std::uint16_t>(std::max(from->row, to->row)),
                           static_cast<std::int16_t>(std::max(from->column, to->column))};
}

std::string field(std::u16string_view text) {
    return model::escapedText(model::utf8FromUtf16(text));
}

// A number as the General display shows it.
std::string numberField(double value) {
    // Adding 0.0 turns a negative zero into 0 before it is formatted.
    return field(display::valueToText(model::CellValue::number(value + 0.0)));
}

void printScale(std::string_view name, const charts::ValueScale& scale,
                const std::vector<std::u16string>& labels) {
    // Each axis prints two lines: "yscale" followed by origin, step, ticks below, ticks above and
    // decimals, then "ylabels" with one field per label.
    std::cout << name << "scale\t" << numberField(scale.origin()) << '\t'
              << numberField(scale.step()) << '\t' << scale.ticksBelow << '\t' << scale.ticksAbove
              << '\t' << scale.decimals << '\n'
              << name << "labels";
    for (const std::u16string& label : labels)
        std::cout << '\t' << field(label);
    std::cout << '\n';
}

void printPoints(const charts::ChartData& data) {
    for (std::size_t c = 0; c < data.categories.size(); ++c) {
        const charts::ChartCategory& category = data.categories[c];
        // XY data prints one point line per series, each with the category's shared x; other types
        // print one category line with the label and every series value.
        if (data.xy) {
            for (std::size_t s = 0; s < category.values.size(); ++s)
                std::cout << "point\t" << s << '\t' << c << '\t' << numberField(category.x) << '\t'
                          << numberField(category.values[s]) << '\n';
            continue;
        }
        std::cout << "category\t" << c << '\t' << field(category.label);
        for (double value : category.values)
            std::cout << '\t' << numberField(value);
        std::cout << '\n';
    }
}

// What a tap in the middle of the point's hit region shows.
std::string tapText(const charts::ChartDrawing& drawing, const charts::ChartData& data,
                    const Tap& tap) {
    // hits is indexed by category first and then series. Taps outside the category count or the
    // series count print "none" instead of being looked up.
    if (tap.category < 0 || tap.series < 0 ||
        static_cast<std::size_t>(tap.category) >= drawing.hits.size() ||
        static_cast<std::size_t>(tap.series) >= data.seriesNames.size())
        return "none";
    const charts::HitRegion& region =
        drawing.hits[static_cast<std::size_t>(tap.category)][static_cast<std::size_t>(tap.series)];
    if (region.kind == charts::HitRegion::Kind::None)
        return "none";
    // The tap is made at a point inside the region and resolved through tapLabel, so the printed
    // label comes from the same hit testing the drawing provides.
    const platform::Point at = region.inside();
    const std::optional<std::u16string> label = charts::tapLabel(drawing, data, at.x, at.y);
    return label ? field(*label) : "none";
}

void describe(const charts::ChartData& data, const charts::ChartOptions& options,
              const charts::ChartDrawing& drawing, const std::vector<Tap>& taps) {
    std::cout << "type\t" << field(charts::typeName(options.type)) << '\n'
              << "options\t" << field(charts::optionsText(options)) << '\n';
    for (std::size_t s = 0; s < data.seriesNames.size(); ++s)
        std::cout << "series\t" << s << '\t' << field(data.seriesNames[s]) << '\t'
                  << platform::colourText(charts::seriesColour(
                         static_cast<int>(s), static_cast<int>(data.seriesNames.size())))
                  << '\n';
    printPoints(data);
    if (drawing.yScale)
        printScale("y", *drawing.yScale, drawing.yLabels);
    if (drawing.xScale)
        printScale("x", *drawing.xScale, drawing.xLabels);
    for (const charts::PieSlice& slice : drawing.slices)
        std::cout << "pie\t" << slice.category << '\t' << slice.series << '\t'
                  << numberField(slice.degrees) << '\n';
    for (const Tap& tap : taps)
        std::cout << "label\t" << tapText(drawing, data, tap) << '\n';
}

int writeSvg(const std::string& path, const std::string& document) {
    // The document is written through a ReplacementFile and committed only after the whole write
    // succeeded; a failure at any step is reported by fileFailure with status 1.
    platform::ReplacementFile file;
    if (!file.create(path) || !file.file().write(document.data(), document.size()) ||
        !file.commit())
        return fileFailure("write", path);
    return 0;
}

} // namespace

int runChart(int argc, char** argv) {
    ChartArguments arguments;
    if (const int status = parseChartArguments(argc, argv, arguments))
        return status;
    // The range is parsed before the workbook is opened, so a bad range is a usage error (status
    // 2) and the file is never read.
    const std::optional<model::RangeRef> block = blockNamed(arguments.range);
    if (!block)
        return usageError("no range " + arguments.range);
    OpenedWorkbook opened(arguments.file, std::nullopt);
    if (!opened.ok())
        return failure(opened.problem());
    model::Workbook& book = opened.workbook();
    std::optional<int> sheet = book.activeSheet()->index();
    // The active sheet is used by default; --sheet replaces it, and a sheet that matches nothing
    // fails with status 1.
    if (arguments.sheet && !(sheet = sheetNamed(book, *arguments.sheet)))
        return failure("no sheet '" + *arguments.sheet + "' in '" + arguments.file + "'");
    charts::ChartOptions options;
    // Options start from the defaults rather than the application's current options, and an option
    // text that is no option changes nothing.
    for (const std::string& text : arguments.options)
        charts::parseOption(options, model::utf16FromUtf8(text));
    const charts::ChartData data = charts::readChartData(book.sheet(*sheet), *block, options);
    platform::SvgCanvas canvas(arguments.width, arguments.height);
    // The drawing fills the whole canvas, whose size is exactly --size, or the headless chart size
    // when --size is not given.
    const charts::ChartDrawing drawing = charts::drawChart(
        canvas, platform::Rect{0, 0, arguments.width, arguments.height}, data, options);
    if (arguments.out) {
        if (const int status = writeSvg(*arguments.out, canvas.document()))
            return status;
    }
    // --out writes the file and --describe prints facts; when both are given, both happen. With
    // neither, the SVG goes to standard output.
    if (arguments.describe)
        describe(data, options, drawing, arguments.taps);
    else if (!arguments.out)
        std::cout << canvas.document();
    return 0;
}

} // namespace vexa::cli
