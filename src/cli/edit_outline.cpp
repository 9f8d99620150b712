// `vexa edit`'s outline commands: Group and Ungroup of the selection's rows or columns, Auto
// Outline and Clear Outline, the level and detail buttons of the outline bars, and the lines
// `print outline` shows.

#include "edit_script.h"

#include "editing/outline.h"
#include "formula/reference.h"

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::cli {
namespace {

// rows or cols: whether the command works on columns.
std::optional<bool> columnsOf(std::string_view word) {
    // Only these exact words are accepted; anything else returns empty so the caller refuses the
    // line.
    if (word == "rows")
        return false;
    if (word == "cols")
        return true;
    return std::nullopt;
}

Outcome regroup(Editor& editor, Words words, bool ungrouping) {
    const std::string_view command = ungrouping ? "ungroup" : "group";
    // Exactly one word is allowed, so "group" alone and "group rows x" are both refused.
    const std::optional<bool> columns = words.size() == 1 ? columnsOf(words[0]) : std::nullopt;
    if (!columns)
        return editor.refuse(std::string(command) + " takes rows or cols");
    if (ungrouping)
        editing::ungroupOutline(editor.book(), *columns);
    else
        editing::groupOutline(editor.book(), *columns);
    return Outcome::Done;
}

// A summary line: a 1-based row number, or the letters of a column.
struct SummaryLine {
    // Tells which axis line indexes: false means rows and true means columns.
    bool columns = false;
    // A 0-based row index or column index, as showDetail and hideDetail take it.
    int line = 0;
};

std::optional<SummaryLine> parseSummaryLine(std::string_view word) {
    // A number is tried first, so "12" names row index 11. It must lie between 1 and kRowCount, so
    // "0" is refused.
    if (const std::optional<int> row = parseCount(word)) {
        if (*row < 1 || *row > model::kRowCount)
            return std::nullopt;
        return SummaryLine{false, *row - 1};
    }
    // Column letters alone name the column of their cell in row 1.
    if (const auto cell = parseCell(std::string(word) + "1"))
        return SummaryLine{true, cell->column};
    return std::nullopt;
}

void printLevels(std::string_view lines, int count, auto levelOf) {
    // Each line from 0 to count-1 is asked for its level. Only levels above 0 are printed, with
    // the line shown 1-based.
    for (int line = 0; line < count; ++line) {
        if (const int level = levelOf(line); level > 0)
            std::cout << "outline\t" << lines << '\t' << line + 1 << '\t' << level << '\n';
    }
}

} // namespace

Outcome groupLines(Editor& editor, Words words) {
    return regroup(editor, words, false);
}

Outcome ungroupLines(Editor& editor, Words words) {
    return regroup(editor, words, true);
}

Outcome autoOrClearOutline(Editor& editor, Words words) {
    // With the wrong word count the word is empty, matches neither branch, and the line is
    // refused.
    const std::string_view what = words.size() == 1 ? std::string_view(words[0]) : "";
    if (what == "auto")
        editing::autoOutline(editor.book(), editor.host());
    else if (what == "clear")
        editing::clearOutline(editor.book());
    else
        return editor.refuse("outline takes auto or clear");
    return Outcome::Done;
}

Outcome outlineLevels(Editor& editor, Words words) {
    const std::optional<bool> columns = words.size() == 2 ? columnsOf(words[0]) : std::nullopt;
    // The level is parsed only once the first word is valid, so this single check covers both
    // words.
    const std::optional<int> level = columns ? parseCount(words[1]) : std::nullopt;
    if (!level)
        return editor.refuse("levels takes rows or cols and a level");
    editing::showOutlineLevels(editor.book(), *columns, *level);
    return Outcome::Done;
}

Outcome outlineDetail(Editor& editor, Words words) {
    // Each of these is true only with exactly two words, so a missing or extra word leaves summary
    // empty.
    const bool showing = words.size() == 2 && words[0] == "show";
    const bool hiding = words.size() == 2 && words[0] == "hide";
    const std::optional<SummaryLine> summary =
        showing || hiding ? parseSummaryLine(words[1]) : std::nullopt;
    if (!summary)
        return editor.refuse("detail takes show or hide and a row number or column letters");
    if (showing)
        editing::showDetail(editor.book(), summary->columns, summary->line);
    else
        editing::hideDetail(editor.book(), summary->columns, summary->line);
    return Outcome::Done;
}

void printOutline(Editor& editor) {
    const model::Sheet& sheet = editor.sheet();
    // Rows are scanned up to the sheet's last row index, and columns only as far as the sheet
    // holds column records.
    printLevels("rows", sheet.lastRowIndex() + 1,
                [&](int row) { return sheet.rowOutlineLevel(row); });
    printLevels("cols", sheet.columnRecordCount(),
                [&](int column) { return sheet.columnOutlineLevel(column); });
}

} // namespace vexa::cli
