#include "editing.h"
#include "navigation.h"

#include "validation.h"

#include "formula/cell_entry.h"
#include "formula/reference.h"

#include <algorithm>

namespace vexa::editing {
namespace {

// "Typing in B7".
std::u16string typingStepName(int column, int row) {
    std::u16string name = u"Typing in " + formula::columnLetters(column);
    for (const char digit : std::to_string(row + 1))
        name += static_cast<char16_t>(digit);
    return name;
}

// Selects the cell, stores the style and value there and recalculates; when the typed text
// wraps, its row may need another height.
Program typingProgram(const model::Workbook& book, int column, int row, const model::Cell& cell,
                      bool fitRows) {
    ProgramBuilder program;
    const model::Sheet& sheet = *book.activeSheet();
    const auto cellRow = static_cast<std::uint16_t>(row);
    const auto cellColumn = static_cast<std::int16_t>(column);
    recordSelect(program, book, model::RangeRef{cellRow, cellColumn, cellRow, cellColumn});
    recordCell(program, sheet, column, row, cell);
    program.call(kRecalculate);
    if (fitRows)
        program.call(kFitRowHeights);
    return program.finish();
}

void selectCell(model::Sheet& sheet, int column, int row) {
    const auto cellRow = static_cast<std::uint16_t>(row);
    const auto cellColumn = static_cast<std::int16_t>(column);
    sheet.view().selection = model::RangeRef{cellRow, cellColumn, cellRow, cellColumn};
    sheet.view().activeRow = cellRow;
    sheet.view().activeColumn = cellColumn;
}

} // namespace

bool typeIntoCell(model::Workbook& book, int sheetIndex, int column, int row,
                  std::u16string_view text) {
    formula::PreparedEntry entry = formula::prepareEntry(book, sheetIndex, column, row, text);
    if (!entry.result.ok)
        return false;
    // The programs are recorded on the sheet typed into, as the user sees it active; the
    // cell is active while its value is checked, as its rule's formulas count from there.
    book.activateSheet(sheetIndex);
    model::Sheet& sheet = book.sheet(sheetIndex);
    selectCell(sheet, column, row);
    if (!validateEntry(book, row, column, entry.value)) {
        model::releaseValue(entry.value, nullptr);
        return false;
    }
    const model::Cell typed{entry.value, entry.style};
    const bool wraps = model::wraps(book.style(std::max<int>(entry.style, 0)));
    Program redo = typingProgram(book, column, row, typed, wraps);
    model::releaseValue(entry.value, nullptr); // the do program holds its own copy
    Program undo = typingProgram(book, column, row, sheet.readCell(column, row), wraps);
    const bool recorded = !redo.empty() && !undo.empty();
    history().registerStep(book, std::move(redo), std::move(undo), typingStepName(column, row),
                           true);
    return recorded;
}

CommitOutcome commitCellEdit(model::Workbook& book, int sheetIndex, int column, int row,
                             std::u16string_view startText, std::u16string_view text) {
    const bool ruled = book.sheet(sheetIndex).validations().ruleAt(column, row) >= 0;
    if (text == startText && !ruled)
        return CommitOutcome::Unchanged;
    return typeIntoCell(book, sheetIndex, column, row, text) ? CommitOutcome::Stored
                                                             : CommitOutcome::Refused;
}

} // namespace vexa::editing
