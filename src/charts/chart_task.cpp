#include "chart_task.h"

#include "formula/reference.h"
#include "tasks/cell_task.h"

namespace vexa::charts {

std::u16string blockText(const model::RangeRef& block) {
    const auto cellText = [](int column, int row) {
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
    std::u16string reference;
    if (blockSheet != cellSheet) {
        formula::QualifiedRef prefix;
        prefix.firstSheet = static_cast<std::uint8_t>(blockSheet);
        prefix.lastSheet = static_cast<std::uint8_t>(blockSheet);
        formula::appendSheetPrefixText(reference, book, prefix);
    }
    reference += blockText(block);
    const std::u16string code = u"Sel(" + reference + u")\r\nChart(" + optionsText(options) + u")";
    const std::u16string_view visible = visibleText.empty() ? options.title : visibleText;
    return tasks::composeCellTask(visible, kChartIcon, code);
}

} // namespace vexa::charts
