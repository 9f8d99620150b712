// `vexa edit` lines that format cells as the Format Cells dialog and the Column Width dialog
// would: format, width and print format. A form is built from them: its input cells unlocked,
// its labels and totals left locked, amounts with a number format.

#include "edit_script.h"

#include "editing/format_commands.h"
#include "editing/line_sizes.h"
#include "formula/reference.h"

#include <bitset>
#include <charconv>
#include <iostream>

namespace vexa::cli {
namespace {

// The workbook's built-in number formats by their place in the table; a later format is named
// by its number.
constexpr std::string_view kNumberFormats[] = {"general",      "integer", "fixed",     "currency0",
                                               "currency",     "percent", "date",      "d-mmm-yy",
                                               "d-mmm",        "mmm-yy",  "h:mm-ampm", "h:mm",
                                               "h:mm:ss-ampm", "h:mm:ss", "datetime",  "text"};
// A format's number is its place in this table, so the table must hold exactly one word per
// built-in format or the build stops here; formats past the table are taken and printed by number
// instead.
static_assert(std::size(kNumberFormats) == model::kBuiltInFormatCount);

// The alignment word's position is the value passed to setHorizontalAlignment and the value wordOf
// reads back when printing.
constexpr std::string_view kAlignments[] = {"general", "left", "center", "right"};
// Border sides in the order of model::BorderSide.
constexpr std::string_view kBorderSides[] = {"left", "right", "top", "bottom"};
// Style value each named border side receives; every side that is not named gets 0.
constexpr int kThinLine = 1;

// The group's enum value is its bit in format.groups. formatSelection resets every bit first, so
// only groups that some word names end up set.
void setGroup(editing::CellFormat& format, editing::FormatGroup group) {
    format.groups.set(static_cast<std::size_t>(group));
}

// A table word is tried before a plain number, and either must lie below the workbook's format
// count. For example, "currency" gives 4, and "20" is accepted only if the workbook holds at least
// 21 formats.
std::optional<int> numberFormatIndex(const model::Workbook& book, std::string_view word) {
    std::optional<int> index = wordIndex(kNumberFormats, word);
    if (!index)
        index = parseCount(word);
    if (!index || *index >= book.formatCount())
        return std::nullopt;
    return index;
}

// The match must be exact. The result is a position in model::kColourNames, which is what
// chooseFillColour takes, not a colour value.
std::optional<int> colourPosition(std::string_view name) {
    for (std::size_t i = 0; i < model::kColourNames.size(); ++i) {
        if (model::kColourNames[i] == name)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// "all", "none", or sides separated by commas: each named side gets a thin line, the others
// none. False for a word that names no side.
bool setBorders(model::StyleRecord& style, std::string_view sides) {
    std::bitset<std::size(kBorderSides)> named;
    if (sides == "all")
        named.set();
    // The split is skipped for "all" and "none"; with "none" no bit is set, so every side is
    // cleared below. For "left,top": comma is 4, "left" is read and at becomes 5; find then
    // returns npos, which is clamped to 8, "top" is read and at becomes 9, which ends the loop. An
    // empty piece, as in "" or "left,", names no side and gives false.
    for (std::size_t at = 0; sides != "all" && sides != "none" && at <= sides.size();) {
        const std::size_t comma = std::min(sides.find(',', at), sides.size());
        const std::optional<int> side = wordIndex(kBorderSides, sides.substr(at, comma - at));
        if (!side)
            return false;
        named.set(static_cast<std::size_t>(*side));
        at = comma + 1;
    }
    // All four sides are written, not only the named ones. This runs only when every piece was a
    // side, so a bad list leaves the style as it was.
    for (std::size_t side = 0; side < named.size(); ++side)
        model::setBorderStyle(style, static_cast<model::BorderSide>(side),
                              named.test(side) ? kThinLine : 0);
    return true;
}

// Reads one word of the format command into the format; false for a word it does not know.
bool readFormatWord(const model::Workbook& book, std::string_view word,
                    editing::CellFormat& format) {
    using editing::FormatGroup;
    // These four are bare words; every other word must be a key=value pair.
    if (word == "locked" || word == "unlocked") {
        model::setLocked(format.style, word == "locked");
        setGroup(format, FormatGroup::Protection);
        return true;
    }
    if (word == "bold" || word == "plain") {
        format.font.weight = word == "bold" ? model::kBold : model::kNormal;
        setGroup(format, FormatGroup::FontStyle);
        return true;
    }
    // Neither a bare word nor a key=value pair, so the word is refused.
    const std::size_t equals = word.find('=');
    if (equals == std::string_view::npos)
        return false;
    const std::string_view key = word.substr(0, equals);
    const std::string_view value = word.substr(equals + 1);
    if (key == "number") {
        const std::optional<int> index = numberFormatIndex(book, value);
        if (!index)
            return false;
        // The table position or number goes straight into the style as its number format.
        model::setStyleField(format.style, model::StyleField::NumberFormat, *index);
        setGroup(format, FormatGroup::Number);
        return true;
    }
    if (key == "align") {
        const std::optional<int> alignment = wordIndex(kAlignments, value);
        if (!alignment)
            return false;
        model::setHorizontalAlignment(format.style, *alignment);
        setGroup(format, FormatGroup::Alignment);
        return true;
    }
    if (key == "fill") {
        const std::optional<int> position = colourPosition(value);
        if (!position)
            return false;
        model::chooseFillColour(format.style, *position);
        setGroup(format, FormatGroup::Fill);
        return true;
    }
    if (key == "border") {
        // The group is marked before the sides are read, but a bad list still returns false and
        // the whole line is refused.
        setGroup(format, FormatGroup::BorderLines);
        return setBorders(format.style, value);
    }
    return false;
}

// from_chars must consume the whole text and the value must not be negative. "8.5" is read; "8x",
// "-1" and "+8" are not.
std::optional<double> parseCharacters(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// Column letters, or two joined by a colon.
std::optional<std::pair<int, int>> parseColumns(std::string_view text) {
    // "1" is appended so that column letters parse as a cell. Without a colon, substr(0, npos)
    // takes the whole text and first equals last. "D:B" gives columns B through D.
    const std::size_t colon = text.find(':');
    const auto first = parseCell(std::string(text.substr(0, colon)) + "1");
    const auto last = colon == std::string_view::npos
                          ? first
                          : parseCell(std::string(text.substr(colon + 1)) + "1");
    if (!first || !last)
        return std::nullopt;
    return std::pair{std::min(first->column, last->column), std::max(first->column, last->column)};
}

// Gives the same form setBorders reads: the sides with any nonzero style, in table order and
// joined by commas, or "none".
std::string borderWord(const model::StyleRecord& style) {
    std::string sides;
    for (std::size_t side = 0; side < std::size(kBorderSides); ++side) {
        if (model::borderStyle(style, static_cast<model::BorderSide>(side)) != 0)
            sides += (sides.empty() ? "" : ",") + std::string(kBorderSides[side]);
    }
    return sides.empty() ? "none" : sides;
}

// A fill pattern of 0 means no fill. Otherwise the fill colour's name is used, or its raw number
// when listPositionOfFillColour returns a negative position.
std::string fillWord(const model::StyleRecord& style) {
    if (model::fillPattern(style) == 0)
        return "none";
    const int position =
        model::listPositionOfFillColour(static_cast<std::uint16_t>(model::fillColour(style)));
    return position >= 0 ? std::string(model::kColourNames[static_cast<std::size_t>(position)])
                         : std::to_string(model::fillColour(style));
}

void printCellFormat(const model::Workbook& book, const model::Sheet& sheet, int column, int row) {
    // A negative style index from the sheet is read as style 0. Any weight at or above kBold
    // counts as bold.
    const model::StyleRecord& style = book.style(std::max(sheet.formatStyle(column, row), 0));
    const bool bold = book.font(style.font).weight >= model::kBold;
    std::cout << "format\t" << cellName(column, row) << '\t'
              << (model::isLocked(style) ? "locked" : "unlocked") << '\t' << "number="
              << wordOf(kNumberFormats, model::styleField(style, model::StyleField::NumberFormat))
              << "\tbold=" << (bold ? "on" : "off")
              << "\talign=" << wordOf(kAlignments, model::horizontalAlignment(style))
              << "\tfill=" << model::escapedText(fillWord(style))
              << "\tborder=" << borderWord(style) << '\n';
}

} // namespace

// The format starts from the active cell's style, so the groups a line names take their other
// fields from that cell. The first unknown word refuses the line before any cell is changed.
Outcome formatSelection(Editor& editor, Words words) {
    if (words.empty())
        return editor.refuse("format takes locked|unlocked, bold|plain, number=, align=, fill= "
                             "or border=");
    model::Workbook& book = editor.book();
    const model::SheetView& view = editor.sheet().view();
    editing::CellFormat format =
        editing::cellFormatOf(book, editor.sheet().formatStyle(view.activeColumn, view.activeRow));
    format.groups.reset();
    for (const std::string& word : words) {
        if (!readFormatWord(book, word, format))
            return editor.refuse("format cannot read " + word);
    }
    // The command returns Done whatever formatCells does; any errors are reported through the
    // pending code.
    editing::formatCells(book, format);
    return Outcome::Done;
}

Outcome setWidth(Editor& editor, Words words) {
    // Any word count other than two leaves both values empty, and the line is refused.
    const auto columns = words.size() == 2 ? parseColumns(words[0]) : std::nullopt;
    const auto characters = words.size() == 2 ? parseCharacters(words[1]) : std::nullopt;
    if (!columns || !characters)
        return editor.refuse("width takes columns (B or B:D) and a width in characters");
    // The columns form an inclusive range, and the width is converted from characters by
    // columnWidthFromCharacters.
    editing::setColumnWidth(editor.book(), columns->first, columns->second,
                            editing::columnWidthFromCharacters(*characters));
    return Outcome::Done;
}

void printFormat(Editor& editor) {
    const model::Sheet& sheet = editor.sheet();
    const model::RangeRef& selection = sheet.view().selection;
    // Every cell of the selection rectangle is printed, left to right within each row.
    for (int row = selection.firstRow; row <= selection.lastRow; ++row) {
        for (int column = selection.firstColumn; column <= selection.lastColumn; ++column)
            printCellFormat(editor.book(), sheet, column, row);
    }
}

} // namespace vexa::cli
