/*
 * Builds and stores the cell task that brings a chart back. chartTaskCode writes the two-line code
 * that reselects the block and calls Chart with the options text, and composeCellTask joins that
 * code with the visible text and the chart icon. readSaveCell turns a typed cell name into a
 * SaveCell. saveChartToCell checks that the task fits before entering it, so a refused task leaves
 * the cell untouched. Every failure is reported through the pending error code.
 */
#include "chart_task.h"

#include "display/display.h"
#include "formula/cell_entry.h"
#include "formula/reference.h"
#include "tasks/cell_task.h"

namespace vexa::charts {
namespace {

std::u16string chartTaskCode(const model::Workbook& book, int blockSheet,
                             const model::RangeRef& block, int cellSheet,
                             const ChartOptions& options) {
    std::u16string reference;
    // The block gets a sheet prefix only when it lies on a sheet other than the cell's, and that
    // prefix spans the single sheet blockSheet as both first and last sheet.
    if (blockSheet != cellSheet) {
        formula::QualifiedRef prefix;
        prefix.firstSheet = static_cast<std::uint8_t>(blockSheet);
        prefix.lastSheet = static_cast<std::uint8_t>(blockSheet);
        formula::appendSheetPrefixText(reference, book, prefix);
    }
    reference += blockText(block);
    // For example, block B2:D5 saved into a cell on the same sheet with default options gives
    // "Sel(B2:D5)" CR LF "Chart()", because optionsText is empty for the defaults.
    return u"Sel(" + reference + u")\r\nChart(" + optionsText(options) + u")";
}

// What the cell shows now, without any cell task it carries.
std::u16string currentVisibleText(const model::Workbook& book, const SaveCell& cell) {
    model::CellValue value;
    book.sheet(cell.sheet).valueAt(cell.column, cell.row, value);
    return std::u16string(model::visibleCellText(display::valueToText(value)));
}

// A prefix quotes a sheet name that holds spaces or signs.
std::u16string_view unquotedSheetName(std::u16string_view name) {
    // Only a name quoted at both ends loses its quotes; a lone quote or an unbalanced one passes
    // through as it stands and is left to findSheet.
    if (name.size() >= 2 && name.front() == u'\'' && name.back() == u'\'')
        return name.substr(1, name.size() - 2);
    return name;
}

} // namespace

std::u16string blockText(const model::RangeRef& block) {
    const auto cellText = [](int column, int row) {
        // Rows are zero-based here, so row index 2 prints as 3.
        return formula::columnLetters(column) + model::decimalText(row + 1);
    };
    std::u16string text = cellText(block.firstColumn, block.firstRow);
    if (block.lastColumn != block.firstColumn || block.lastRow != block.firstRow)
        text += u':' + cellText(block.lastColumn, block.lastRow);
    return text;
}

std::u16string chartCellText(const model::Workbook& book, int blockSheet,
                             const model::RangeRef& block, int cellSheet,
                             std::u16string_view visibleText, const ChartOptions& options) {
    const std::u16string code = chartTaskCode(book, blockSheet, block, cellSheet, options);
    // When the visible text is empty the title is used, and the title may itself be empty.
    const std::u16string_view visible = visibleText.empty() ? options.title : visibleText;
    return tasks::composeCellTask(visible, kChartIcon, code);
}

std::optional<SaveCell> readSaveCell(model::Workbook& book, int activeSheet,
                                     std::u16string_view text) {
    SaveCell cell;
    cell.sheet = activeSheet;
    // rfind takes the last '!', so a quoted sheet name that contains '!' keeps it in the name
    // part.
    if (const std::size_t bang = text.rfind(u'!'); bang != std::u16string_view::npos) {
        // A sheet name that matches nothing gives a negative index, which the check below reports
        // as ReferenceExpected.
        cell.sheet = book.findSheet(unquotedSheetName(text.substr(0, bang)));
        text.remove_prefix(bang + 1);
    }
    const std::optional<formula::CellPosition> position = formula::parseCellName(text);
    // A bad sheet and a bad cell name are reported with the same error code.
    if (cell.sheet < 0 || !position) {
        model::setError(model::ErrorCode::ReferenceExpected);
        return std::nullopt;
    }
    cell.column = position->column;
    cell.row = position->row;
    return cell;
}

bool saveChartToCell(model::Workbook& book, int blockSheet, const model::RangeRef& block,
                     const SaveCell& cell, const ChartOptions& options) {
    // The visible text is read from the cell before the code is built, so saving over a cell keeps
    // what it already shows.
    const std::u16string shown = currentVisibleText(book, cell);
    const std::u16string_view visible = shown.empty() ? options.title : shown;
    const std::u16string code = chartTaskCode(book, blockSheet, block, cell.sheet, options);
    // The fit is checked before anything is composed or entered, so on refusal the cell is never
    // written.
    if (!tasks::cellTaskFits(visible, code)) {
        model::setError(model::ErrorCode::TaskTooLong);
        return false;
    }
    const std::u16string text = tasks::composeCellTask(visible, kChartIcon, code);
    return formula::enterCell(book, cell.sheet, cell.column, cell.row, text).ok;
}

} // namespace vexa::charts
