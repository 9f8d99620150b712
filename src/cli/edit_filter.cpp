// `vexa edit`: the auto filter. `filter on [RANGE]` and `filter off` run the Filter command;
// `filter COL ...` fills the "Filter - Show Rows" dialog of the COL-th column of the range and
// presses OK; `print filter` shows each column that filters something in the same words.

#include "edit_script.h"

#include "editing/filter.h"

#include <iostream>

namespace vexa::cli {
namespace {

using model::FilterCriteria;
using model::FilterKind;
using model::FilterOperator;
using model::utf16FromUtf8;
using model::utf8FromUtf16;

// The kinds by their number, and the operators by their code - 1.
constexpr std::string_view kKindWords[] = {"all", "top", "blanks", "nonblanks", "custom"};
constexpr std::string_view kOperatorWords[] = {"=",    "<>",      ">",        ">=",
                                               "<",    "<=",      "begins",   "notbegins",
                                               "ends", "notends", "contains", "notcontains"};

std::string operatorWord(FilterOperator op) {
    return wordOf(kOperatorWords, static_cast<int>(op) - 1);
}

// A text as one word of a script: in double quotes, inner quotes doubled, when it is empty or
// holds blanks or quotes.
std::string scriptWord(const std::optional<std::u16string>& text) {
    const std::string word = utf8FromUtf16(text.value_or(std::u16string()));
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos)
        return model::escapedText(word);
    std::string quoted = "\"";
    for (const char c : word)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return model::escapedText(quoted + "\"");
}

std::string criterionWords(const FilterCriteria& criteria) {
    std::string words = wordOf(kKindWords, static_cast<int>(criteria.kind));
    switch (criteria.kind) {
    case FilterKind::Top:
        return words + " " + std::to_string(criteria.topCount) +
               (criteria.largest ? "" : " smallest");
    case FilterKind::Custom:
        words += " " + operatorWord(criteria.firstOperator) + " " + scriptWord(criteria.firstText);
        if (criteria.secondOperator != FilterOperator::None)
            words += std::string(criteria.both ? " and " : " or ") +
                     operatorWord(criteria.secondOperator) + " " + scriptWord(criteria.secondText);
        return words;
    default:
        return words;
    }
}

// Reads OP TEXT at words[at] into one condition of the fields; false for a bad operator.
bool readCondition(Words words, std::size_t at, int& op, std::u16string& text) {
    if (at + 2 > words.size())
        return false;
    const std::optional<int> index = wordIndex(kOperatorWords, words[at]);
    if (!index)
        return false;
    op = *index;
    text = utf16FromUtf8(words[at + 1]);
    return true;
}

// The dialog's fields from the words after COL; none when they say no criterion.
std::optional<editing::FilterFields> fieldsFromWords(Words words) {
    const std::optional<int> kind = words.empty() ? std::nullopt : wordIndex(kKindWords, words[0]);
    if (!kind)
        return std::nullopt;
    editing::FilterFields fields;
    fields.kind = static_cast<FilterKind>(*kind);
    switch (fields.kind) {
    case FilterKind::Top:
        if (words.size() < 2 || words.size() > 3 || (words.size() == 3 && words[2] != "smallest"))
            return std::nullopt;
        fields.count = utf16FromUtf8(words[1]);
        fields.largest = words.size() == 2;
        return fields;
    case FilterKind::Custom: {
        if (!readCondition(words, 1, fields.firstOperator, fields.firstText))
            return std::nullopt;
        if (words.size() == 3)
            return fields;
        const bool joined = words.size() == 6 && (words[3] == "and" || words[3] == "or");
        if (!joined || !readCondition(words, 4, fields.secondOperator, fields.secondText))
            return std::nullopt;
        fields.both = words[3] == "and";
        ++fields.secondOperator; // the second list starts with its "none" entry
        return fields;
    }
    default:
        return words.size() == 1 ? std::optional(fields) : std::nullopt;
    }
}

Outcome switchFilter(Editor& editor, Words words) {
    const bool on = words[0] == "on";
    if (words.size() > (on ? 2u : 1u))
        return editor.refuse("filter on takes an optional RANGE; filter off takes nothing");
    if (on && words.size() == 2) {
        const std::optional<model::RangeRef> range = parseRange(words[1]);
        if (!range)
            return editor.refuse("no range " + words[1]);
        model::SheetView& view = editor.sheet().view();
        view.selection = *range;
        view.activeColumn = range->firstColumn;
        view.activeRow = range->firstRow;
    }
    if (editor.sheet().autoFilter().active != on)
        editing::filterCommand(editor.book());
    return Outcome::Done;
}

} // namespace

Outcome runFilter(Editor& editor, Words words) {
    constexpr const char* kUsage =
        "filter takes on [RANGE], off, or COL all|blanks|nonblanks|top N [smallest]|custom OP "
        "TEXT [and|or OP TEXT]";
    if (words.empty())
        return editor.refuse(kUsage);
    if (words[0] == "on" || words[0] == "off")
        return switchFilter(editor, words);
    const std::optional<int> column = parseCount(words[0]);
    const std::optional<editing::FilterFields> fields = fieldsFromWords(words.subspan(1));
    if (!column || !fields)
        return editor.refuse(kUsage);
    model::Sheet& sheet = editor.sheet();
    if (!sheet.autoFilter().active)
        return editor.fail("the sheet has no auto filter");
    const int sheetColumn = sheet.autoFilter().range.firstColumn + *column - 1;
    if (*column < 1 || !editing::confirmFilterFields(editor.book(), sheet, sheetColumn, *fields))
        return editor.fail("column " + words[0] + " is outside the filter range");
    return Outcome::Done;
}

void printFilter(Editor& editor) {
    const model::AutoFilter& filter = editor.sheet().autoFilter();
    if (!filter.active)
        return;
    for (std::size_t i = 0; i < filter.criteria.size(); ++i) {
        const FilterCriteria& criteria = filter.criteria[i];
        if (criteria.kind != FilterKind::All)
            std::cout << "filter\t" << rangeName(filter.range) << '\t' << i + 1 << '\t'
                      << criterionWords(criteria) << '\n';
    }
}

} // namespace vexa::cli
