// `vexa edit` commands that sort and fill the selection: sort, fill, series and autofill. Each
// runs as its dialog's OK would, with the words in the dialog's place.

#include "edit_script.h"

#include "editing/fill.h"
#include "editing/sort.h"
#include "formula/reference.h"

#include <string>
#include <string_view>

namespace vexa::cli {
namespace {

using editing::SeriesDirection;

// The words of the Series settings, in the order of their values.
constexpr std::string_view kDirectionWords[] = {"right", "down"};
constexpr std::string_view kSeriesTypeWords[] = {"linear", "growth", "date", "auto"};
constexpr std::string_view kDateUnitWords[] = {"day", "weekday", "month", "year"};

// The line a sort key names: a column letter, or a row number when the rows are sorted.
std::optional<int> keyLine(std::string_view word, bool byColumns) {
    if (!byColumns) {
        const std::optional<int> row = parseCount(word);
        return row && *row >= 1 ? std::optional<int>(*row - 1) : std::nullopt;
    }
    const auto cell = parseCell(std::string(word) + "1");
    return cell ? std::optional<int>(cell->column) : std::nullopt;
}

// KEY[:asc|desc] into the key's offset and order; a key outside the selection is an error.
Outcome readSortKey(Editor& editor, std::string_view word, int index,
                    editing::SortSettings& settings) {
    const std::size_t colon = word.find(':');
    const std::string_view order = colon == std::string_view::npos ? "asc" : word.substr(colon + 1);
    if (order != "asc" && order != "desc")
        return editor.refuse("a sort order is asc or desc, not " + std::string(order));
    const std::string_view key = word.substr(0, colon);
    const std::optional<int> line = keyLine(key, settings.byColumns);
    if (!line)
        return editor.refuse("no sort key " + std::string(key));
    const model::RangeRef& selection = editor.sheet().view().selection;
    const int first = settings.byColumns ? selection.firstColumn : selection.firstRow;
    const int last = settings.byColumns ? selection.lastColumn : selection.lastRow;
    if (*line < first || *line > last)
        return editor.fail("the sort key " + std::string(key) + " is outside the selection " +
                           rangeName(selection));
    settings.keys[static_cast<std::size_t>(index)] = *line - first;
    settings.ascending[static_cast<std::size_t>(index)] = order == "asc";
    return Outcome::Done;
}

// A word name=value: the value when the word has that name.
std::optional<std::string> namedValue(const std::string& word, std::string_view name) {
    if (word.size() <= name.size() || !word.starts_with(name) || word[name.size()] != '=')
        return std::nullopt;
    return word.substr(name.size() + 1);
}

} // namespace

// sort [rows] [header] [case] KEY[:asc|desc]...: up to three keys.
Outcome sortCells(Editor& editor, Words words) {
    editing::SortSettings settings;
    std::size_t at = 0;
    for (; at < words.size(); ++at) {
        if (words[at] == "rows")
            settings.byColumns = false;
        else if (words[at] == "header")
            settings.header = true;
        else if (words[at] == "case")
            settings.caseSensitive = true;
        else
            break;
    }
    const std::size_t keyCount = words.size() - at;
    if (keyCount < 1 || keyCount > editing::kSortKeyCount)
        return editor.refuse("sort takes one to three keys");
    if (!editing::prepareSortSelection(editor.book()))
        return Outcome::Done;
    for (std::size_t k = 0; k < keyCount; ++k) {
        const Outcome outcome = readSortKey(editor, words[at + k], static_cast<int>(k), settings);
        if (outcome != Outcome::Done)
            return outcome;
    }
    editing::sortSettings() = settings;
    editing::sortCommand(editor.book(), settings);
    return Outcome::Done;
}

// fill down|right.
Outcome fillCells(Editor& editor, Words words) {
    const std::optional<int> direction =
        words.size() == 1 ? wordIndex(kDirectionWords, words[0]) : std::nullopt;
    if (!direction)
        return editor.refuse("fill takes down or right");
    editing::fillCommand(editor.book(), static_cast<SeriesDirection>(*direction));
    return Outcome::Done;
}

// series down|right linear|growth|date|auto [step=S] [stop=S] [unit=U]: the dialog opens on
// the selection and the words fill in its fields; a field not given keeps what it showed,
// except the stop value, which is left empty.
Outcome fillSeries(Editor& editor, Words words) {
    if (words.size() < 2)
        return editor.refuse("series takes a direction, a type and optional step=, stop=, unit=");
    const std::optional<int> direction = wordIndex(kDirectionWords, words[0]);
    const std::optional<int> type = wordIndex(kSeriesTypeWords, words[1]);
    if (!direction || !type)
        return editor.refuse("series takes down or right, then linear, growth, date or auto");
    editing::SeriesSettings& settings = editing::seriesSettings();
    editing::SeriesFields fields = editing::seriesFields(editor.book(), settings);
    fields.direction = static_cast<SeriesDirection>(*direction);
    fields.type = static_cast<editing::SeriesType>(*type);
    fields.stop.clear();
    for (const std::string& word : words.subspan(2)) {
        if (const auto step = namedValue(word, "step")) {
            fields.step = model::utf16FromUtf8(*step);
        } else if (const auto stop = namedValue(word, "stop")) {
            fields.stop = model::utf16FromUtf8(*stop);
        } else if (const auto unitWord = namedValue(word, "unit")) {
            const std::optional<int> unit = wordIndex(kDateUnitWords, *unitWord);
            if (!unit)
                return editor.refuse("a date unit is day, weekday, month or year");
            fields.unit = static_cast<editing::DateUnit>(*unit);
        } else {
            return editor.refuse("series does not take " + word);
        }
    }
    editing::acceptSeriesFields(fields, settings);
    editing::seriesCommand(editor.book(), settings);
    return Outcome::Done;
}

// autofill SRC DEST: DEST starts where SRC does and extends it down or right.
Outcome autoFillCells(Editor& editor, Words words) {
    if (words.size() != 2)
        return editor.refuse("autofill takes a source range and a destination range");
    const std::optional<model::RangeRef> source = parseRange(words[0]);
    const std::optional<model::RangeRef> destination = parseRange(words[1]);
    if (!source || !destination)
        return editor.refuse("no range " + (source ? words[1] : words[0]));
    if (!editing::autoFill(editor.book(), *source, *destination) && !model::errorPending())
        return editor.fail(words[1] + " does not extend " + words[0] + " down or right");
    return Outcome::Done;
}

} // namespace vexa::cli
