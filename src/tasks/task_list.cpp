/*
 * Looks up, labels and describes the workbook's tasks, and gives a new workbook its default task
 * list. findTask and menuLabel read from the list. taskCellsText turns event cells back into
 * reference text. createNewWorkbook makes the workbook first and then appends the default tasks.
 */
#include "task_list.h"

#include "formula/reference.h"

namespace vexa::tasks {

int findTask(const model::Workbook& book, std::u16string_view name) {
    const std::vector<model::Task>& tasks = book.tasks();
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        // The first match wins, so when two tasks share a name, the earlier one is found.
        if (model::compareTexts(tasks[i].name, name, false) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void addDefaultTasks(model::Workbook& book) {
    for (const std::u16string_view name : {kOnFileOpen, kOnFileClose, kOnSaveData}) {
        model::Task task;
        task.name = name;
        book.tasks().push_back(std::move(task));
    }
}

std::string_view eventName(model::TaskEvent event) {
    const auto index = static_cast<std::size_t>(event);
    // Event numbers outside the table print as "none".
    return index < kEventNames.size() ? kEventNames[index] : kEventNames[0];
}

std::u16string_view menuLabel(const model::Task& task) {
    // An empty menu text also falls back to the name.
    return task.menuText && !task.menuText->empty() ? std::u16string_view(*task.menuText)
                                                    : std::u16string_view(task.name);
}

std::u16string taskCellsText(const model::Workbook& book, const model::TaskCells& cells) {
    std::u16string text;
    if (!cells.set())
        return text;
    if (!cells.everySheet()) {
        formula::QualifiedRef prefix;
        prefix.book = cells.book;
        prefix.firstSheet = cells.firstSheet;
        prefix.lastSheet = cells.lastSheet;
        formula::appendSheetPrefixText(text, book, prefix);
    }
    const model::RangeRef& range = cells.range;
    const auto appendCell = [&text](int column, int row) {
        text += formula::columnLetters(column);
        // Rows are stored from 0, so row 0 prints as 1.
        text += model::decimalText(row + 1);
    };
    appendCell(range.firstColumn, range.firstRow);
    // A one-cell range prints as a single cell, B2 rather than B2:B2.
    if (range.lastColumn != range.firstColumn || range.lastRow != range.firstRow) {
        text += u':';
        appendCell(range.lastColumn, range.lastRow);
    }
    return text;
}

model::Workbook& createNewWorkbook(int sheetCount) {
    model::Workbook& book = model::createWorkbook(sheetCount);
    addDefaultTasks(book);
    return book;
}

} // namespace vexa::tasks
