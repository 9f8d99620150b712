// Chart options: the option texts a Chart call takes, and the text form written back into a
// cell task.

#include "charts/chart_options.h"

#include "support/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::charts {
namespace {

using test::u16;
using test::u8;

// Applies the texts in order, so later ones override earlier ones.
ChartOptions parsed(const std::vector<std::string>& texts) {
    ChartOptions options;
    for (const std::string& text : texts)
        parseOption(options, u16(text));
    return options;
}

// The items of an options text: each between double quotes, a doubled quote inside one.
std::vector<std::u16string> items(std::u16string_view text) {
    std::vector<std::u16string> found;
    std::size_t i = 0;
    while (i < text.size()) {
        EXPECT_EQ(text[i], u'"');
        std::u16string item;
        for (++i; i < text.size(); ++i) {
            // A quote ends the item unless a second quote follows; that pair stands for one quote
            // in the item.
            if (text[i] == u'"' && (i + 1 >= text.size() || text[i + 1] != u'"'))
                break;
            if (text[i] == u'"')
                ++i;
            item += text[i];
        }
        found.push_back(item);
        // After the last item this steps past the end, which ends the loop.
        i += 2; // the closing quote and the comma
    }
    return found;
}

ChartOptions reparsed(const ChartOptions& options) {
    ChartOptions again;
    for (const std::u16string& item : items(optionsText(options)))
        parseOption(again, item);
    return again;
}

// Compares the text forms and also the fields they come from, so a round trip that loses a field
// cannot pass just because two texts match.
bool same(const ChartOptions& a, const ChartOptions& b) {
    return optionsText(a) == optionsText(b) && a.type == b.type &&
           a.seriesInRows == b.seriesInRows && a.title == b.title && a.xTitle == b.xTitle &&
           a.yTitle == b.yTitle;
}

TEST(ChartOptions, OptionTextsSetWhatTheyName) {
    // Names and values match without regard to case, and the text is written in a fixed order:
    // title, type, series, legend, axes, grids, scaling. Settings that end at their default, such
    // as "XY" then "Bar" or "Legend" then "Legend:No", write nothing. An empty title writes
    // nothing, and only the first colon splits a name from its value.
    const struct {
        std::vector<std::string> texts;
        const char* optionsText;
    } cases[] = {
        {{}, ""},
        {{"pie", "legend:yes", "TITLE:Q1"}, R"("Title:Q1","Pie","Legend")"},
        {{"Type:xylinesmarkers"}, R"("XYLinesMarkers")"},
        {{"XY", "Bar"}, ""},
        {{"Series:Columns", "SERIES:rows"}, ""},
        {{"series:columns"}, R"("Series:Columns")"},
        {{"Legend", "LEGEND:NO"}, ""},
        {{"xaxis:no", "YAXIS:No", "xgrid", "ygrid:no", "autoscale:NO"},
         R"("Xaxis:No","Yaxis:No","Xgrid","Ygrid:No","AutoScale:No")"},
        {{"Xaxis:No", "Xaxis"}, ""},
        {{"XTitle:Month", "YTitle:Units", "Title:"}, R"("XTitle:Month","YTitle:Units")"},
        {{"Title:a:b"}, R"("Title:a:b")"},
        // Nothing that is no option changes anything.
        {{"", ":", "Donut", "Type:", "Type:Donut", "TYPE", "Legend:Maybe", "Legends",
          "Series:", "Series:Diagonal", "Title", " Pie", "Pie ", "TypePie", "XYZ",
          "AutoScale:", "\xE2\x82\xAC\t\r\n"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.optionsText);
        EXPECT_EQ(u8(optionsText(parsed(c.texts))), c.optionsText);
    }
}

TEST(ChartOptions, LongOptionTextsAreIgnored) {
    const std::string title58(58, 't');
    // The limit applies to the whole option text, title included: 64 characters are taken and 65
    // are ignored. So "XTitle:" with 57 characters is taken, while "YTitle:" with 58 is not.
    const struct {
        std::string text;
        std::size_t titleLength;
    } cases[] = {
        {"Title:" + title58, 58},             // 64 characters in all
        {"Title:" + title58 + "t", 0},        // 65
        {"Title:" + std::string(64, 't'), 0}, // a title of 64 characters
        {"Title:" + std::string(65, 't'), 0},
        {"XTitle:" + std::string(57, 'x'), 57},
        {"YTitle:" + std::string(58, 'y'), 0},
        {"Title:" + std::string(100000, 't'), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        const ChartOptions options = parsed({c.text});
        EXPECT_EQ(options.title.size() + options.xTitle.size() + options.yTitle.size(),
                  c.titleLength);
    }
}

TEST(ChartOptions, OptionsTextReadsBackAsTheSameOptions) {
    const std::vector<std::vector<std::string>> cases = {
        {"Pie", "Legend", "Title:Sales"},
        {"Title:Say \"hi\"", "XTitle:\"", "YTitle:a\"\"b", "XYLines", "Series:Columns"},
        {"Xaxis:No", "Yaxis:No", "Xgrid", "Ygrid:No", "AutoScale:No", "LineMarkers"},
        {"Title:,\",\"", "Type:XY"},
    };
    for (const auto& texts : cases) {
        const ChartOptions options = parsed(texts);
        SCOPED_TRACE(u8(optionsText(options)));
        // Writing the options out and parsing the items back must give the same options, even for
        // titles made of quotes and commas.
        EXPECT_TRUE(same(reparsed(options), options));
    }
    EXPECT_EQ(u8(optionsText(parsed({"Title:Say \"hi\""}))), R"("Title:Say ""hi""")");
}

TEST(ChartOptions, EveryTypeNameReadsBack) {
    // Each index of kChartTypeNames is cast to a ChartType, so every type's name must parse back
    // both bare and after a "TYPE:" prefix.
    for (std::size_t i = 0; i < kChartTypeNames.size(); ++i) {
        const auto type = static_cast<ChartType>(i);
        EXPECT_EQ(parsed({u8(typeName(type))}).type, type);
        EXPECT_EQ(parsed({"TYPE:" + u8(typeName(type))}).type, type);
    }
}

} // namespace
} // namespace vexa::charts
