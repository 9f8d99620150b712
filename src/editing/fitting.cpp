#include "editing.h"

#include "display/display.h"

#include <algorithm>

namespace vexa::editing {
namespace {

// Room left beside a cell's text when a column is fitted to it: two pixels on each side.
constexpr int kCellMarginTwips = 60;
// The widest column the width dialog accepts: 255 characters.
constexpr int kWidestColumn = 255 * 256;

const model::FontRecord& fontOfStyle(const model::Workbook& book, int style) {
    return book.font(book.style(std::max(style, 0)).font);
}

// A column's width in twips: widths count 1/256 of the digit "0" of the default font.
int columnTwips(const model::Sheet& sheet, int column) {
    const model::Workbook& book = sheet.workbook();
    const int zero = display::fontMetrics().textWidth(fontOfStyle(book, 0), u"0");
    return sheet.columnWidth(column) * zero / 256;
}

// The lines a text takes when its words wrap at the width; a word wider than the width
// keeps a line of its own, and line breaks in the text always start a new line.
int wrappedLineCount(std::u16string_view text, const model::FontRecord& font, int width) {
    const display::FontMetrics& metrics = display::fontMetrics();
    const int blank = metrics.textWidth(font, u" ");
    int lines = 1;
    int used = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(u" \n", at), text.size());
        const int word = metrics.textWidth(font, text.substr(at, end - at));
        if (word > 0 && used > 0 && used + blank + word > width) {
            ++lines;
            used = word;
        } else if (word > 0) {
            used += (used > 0 ? blank : 0) + word;
        }
        if (end < text.size() && text[end] == u'\n') {
            ++lines;
            used = 0;
        }
        at = end + 1;
    }
    return lines;
}

// The widest of the text's lines.
int textWidth(std::u16string_view text, const model::FontRecord& font) {
    int widest = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(u'\n', at), text.size());
        widest =
            std::max(widest, display::fontMetrics().textWidth(font, text.substr(at, end - at)));
        at = end + 1;
    }
    return widest;
}

int cellHeight(const model::Sheet& sheet, int column, int row) {
    const model::Workbook& book = sheet.workbook();
    const int style = sheet.displayStyle(column, row);
    const model::FontRecord& font = fontOfStyle(book, style);
    int lines = 1;
    if (model::wraps(book.style(std::max(style, 0))) && sheet.isNonBlank(column, row)) {
        std::u16string text;
        sheet.textAt(column, row, text);
        lines = wrappedLineCount(text, font, columnTwips(sheet, column));
    }
    return display::fontMetrics().lineHeight(font) * lines;
}

// What a row's contents need: the row style's font and every used cell's font and wrapped
// lines, but never less than the sheet's default row height.
int neededRowHeight(const model::Sheet& sheet, int row) {
    int height = sheet.defaultRowHeight();
    const model::Row* record = sheet.rowAt(row);
    if (!record)
        return height;
    if (record->style != 0)
        height = std::max(height, display::fontMetrics().lineHeight(
                                      fontOfStyle(sheet.workbook(), record->style)));
    for (int column = sheet.nextUsed(row, -1); column < model::kColumnCount;
         column = sheet.nextUsed(row, column))
        height = std::max(height, cellHeight(sheet, column, row));
    return std::min(height, int{model::kRowHeightMask});
}

// The tallest line of the column styles' fonts, at least that of a 10-point font.
int defaultHeightOfColumns(const model::Sheet& sheet) {
    int height = model::kInitialDefaultRowHeight;
    for (int column = 0; column < sheet.columnRecordCount(); ++column) {
        const int style = sheet.columnStyle(column);
        if (style > 0)
            height = std::max(
                height, display::fontMetrics().lineHeight(fontOfStyle(sheet.workbook(), style)));
    }
    return height;
}

} // namespace

void fitRowHeights(model::Sheet& sheet) {
    if (!sheet.hasCustomDefaultRowHeight())
        sheet.setDefaultRowHeight(defaultHeightOfColumns(sheet));
    for (int row = sheet.nextRow(-1); row < model::kRowCount; row = sheet.nextRow(row)) {
        if (!sheet.isCustomHeight(row))
            sheet.setRowHeight(row, neededRowHeight(sheet, row), false);
    }
}

void fitRowHeight(model::Sheet& sheet, int row) {
    sheet.setRowHeight(row, neededRowHeight(sheet, row), false);
}

void fitColumnWidth(model::Sheet& sheet, int column) {
    const model::Workbook& book = sheet.workbook();
    int widest = 0;
    for (int row = sheet.nextRow(-1); row < model::kRowCount; row = sheet.nextRow(row)) {
        if (!sheet.isNonBlank(column, row))
            continue;
        std::u16string text;
        sheet.textAt(column, row, text);
        widest =
            std::max(widest, textWidth(text, fontOfStyle(book, sheet.displayStyle(column, row))));
    }
    if (widest == 0)
        return; // nothing to fit to: the column keeps its width
    const int zero = display::fontMetrics().textWidth(fontOfStyle(book, 0), u"0");
    const int width = ((widest + kCellMarginTwips) * 256 + zero - 1) / zero;
    sheet.setColumnWidth(column, column, std::min(width, kWidestColumn));
}

} // namespace vexa::editing
