/*
 * Parses chart option items into a ChartOptions and writes one back out as text. parseOption takes
 * one item at a time and tries, in order, a bare chart-type name, a switch such as LEGEND or
 * XGRID:NO, and a KEYWORD:VALUE item for the type, the series orientation or a title. An
 * unrecognised item changes nothing. Switches and titles are found through tables of member
 * pointers, so one loop serves each kind. optionsText writes the settings back as comma-separated
 * quoted items, and currentOptions holds one shared ChartOptions.
 */
#include "chart_options.h"

#include "model/model.h"

#include <optional>

namespace vexa::charts {
namespace {

// A "TYPE:" option and a title option must be shorter than these, whole.
constexpr std::size_t kTypeOptionLimit = 50;
constexpr std::size_t kTitleOptionLimit = 65;

constexpr std::u16string_view kTypeKeyword = u"TYPE";
constexpr std::u16string_view kSeriesKeyword = u"SERIES";

// The switches and where each lives in the options.
struct Switch {
    std::u16string_view keyword;
    // A pointer to a bool member, so one loop sets whichever switch matched through
    // options.*field.
    bool ChartOptions::*field;
};
constexpr Switch kSwitches[] = {
    {u"LEGEND", &ChartOptions::legend}, {u"XGRID", &ChartOptions::xGrid},
    {u"YGRID", &ChartOptions::yGrid},   {u"XAXIS", &ChartOptions::xAxis},
    {u"YAXIS", &ChartOptions::yAxis},   {u"AUTOSCALE", &ChartOptions::autoScale},
};

struct Title {
    std::u16string_view keyword;
    std::u16string ChartOptions::*field;
};
constexpr Title kTitles[] = {
    {u"TITLE", &ChartOptions::title},
    {u"XTITLE", &ChartOptions::xTitle},
    {u"YTITLE", &ChartOptions::yTitle},
};

bool same(std::u16string_view a, std::u16string_view b) {
    return model::equalsIgnoringCase(a, b);
}

// Matching ignores case, and the index found is cast straight to ChartType, so kChartTypeNames
// must list names in the enum's order.
std::optional<ChartType> typeNamed(std::u16string_view name) {
    for (std::size_t i = 0; i < kChartTypeNames.size(); ++i) {
        if (same(name, kChartTypeNames[i]))
            return static_cast<ChartType>(i);
    }
    return std::nullopt;
}

// A switch's value after the keyword: nothing or ":YES" turns it on, ":NO" off.
std::optional<bool> switchValue(std::u16string_view rest) {
    if (rest.empty() || same(rest, u":YES"))
        return true;
    if (same(rest, u":NO"))
        return false;
    return std::nullopt;
}

// Splits "KEYWORD:VALUE" at its first colon; none without one.
std::optional<std::pair<std::u16string_view, std::u16string_view>>
keywordAndValue(std::u16string_view text) {
    // Only the first colon splits, so a value may itself hold colons: "TITLE:A:B" gives TITLE and
    // "A:B".
    const std::size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos)
        return std::nullopt;
    return std::pair{text.substr(0, colon), text.substr(colon + 1)};
}

bool applySwitch(ChartOptions& options, std::u16string_view text) {
    // Each keyword matches as a case-insensitive prefix, and the rest must be empty, ":YES" or
    // ":NO"; otherwise the next switch is tried. So "XGRID:MAYBE" matches none and returns false.
    for (const Switch& entry : kSwitches) {
        if (text.size() < entry.keyword.size() ||
            !same(text.substr(0, entry.keyword.size()), entry.keyword))
            continue;
        if (const std::optional<bool> on = switchValue(text.substr(entry.keyword.size()))) {
            options.*entry.field = *on;
            return true;
        }
    }
    return false;
}

bool applyKeyword(ChartOptions& options, std::u16string_view text) {
    const auto split = keywordAndValue(text);
    if (!split)
        return false;
    const auto [keyword, value] = *split;
    // The length limit applies to the whole item, keyword included. An unknown type name leaves
    // the type unchanged and returns false.
    if (same(keyword, kTypeKeyword) && text.size() < kTypeOptionLimit) {
        const std::optional<ChartType> type = typeNamed(value);
        if (type)
            options.type = *type;
        return type.has_value();
    }
    // Any SERIES item counts as handled, but only ROWS or COLUMNS changes the orientation.
    if (same(keyword, kSeriesKeyword)) {
        if (same(value, u"ROWS"))
            options.seriesInRows = true;
        else if (same(value, u"COLUMNS"))
            options.seriesInRows = false;
        return true;
    }
    for (const Title& title : kTitles) {
        // A title item of kTitleOptionLimit characters or more falls through the loop and is
        // ignored.
        if (same(keyword, title.keyword) && text.size() < kTitleOptionLimit) {
            options.*title.field = std::u16string(value);
            return true;
        }
    }
    return false;
}

// One item of the options text: in double quotes, a quote inside doubled.
void appendItem(std::u16string& text, std::u16string_view item) {
    // Example: the title He said "hi" is written as "Title:He said ""hi""", after a comma when
    // earlier items exist.
    if (!text.empty())
        text += u',';
    text += u'"';
    for (char16_t c : item) {
        text += c;
        if (c == u'"')
            text += u'"';
    }
    text += u'"';
}

} // namespace

// A bare type name wins over everything else. applyKeyword's result is not used, so an
// unrecognised item changes nothing and reports nothing.
void parseOption(ChartOptions& options, std::u16string_view text) {
    if (const std::optional<ChartType> type = typeNamed(text)) {
        options.type = *type;
        return;
    }
    if (!applySwitch(options, text))
        applyKeyword(options, text);
}

// A title appears only when set, and the type only when it differs from a default ChartOptions.
// Each other setting is written only in the direction its item names, for example Legend only when
// on and Ygrid:No only when Y gridlines are off.
std::u16string optionsText(const ChartOptions& options) {
    const ChartOptions defaults;
    std::u16string text;
    if (!options.title.empty())
        appendItem(text, u"Title:" + options.title);
    if (!options.xTitle.empty())
        appendItem(text, u"XTitle:" + options.xTitle);
    if (!options.yTitle.empty())
        appendItem(text, u"YTitle:" + options.yTitle);
    if (options.type != defaults.type)
        appendItem(text, typeName(options.type));
    if (!options.seriesInRows)
        appendItem(text, u"Series:Columns");
    if (options.legend)
        appendItem(text, u"Legend");
    if (!options.xAxis)
        appendItem(text, u"Xaxis:No");
    if (!options.yAxis)
        appendItem(text, u"Yaxis:No");
    if (options.xGrid)
        appendItem(text, u"Xgrid");
    if (!options.yGrid)
        appendItem(text, u"Ygrid:No");
    if (!options.autoScale)
        appendItem(text, u"AutoScale:No");
    return text;
}

// A function-local static: one instance shared by every caller, created on first use and returned
// by reference so callers change it in place.
ChartOptions& currentOptions() {
    static ChartOptions options;
    return options;
}

} // namespace vexa::charts
