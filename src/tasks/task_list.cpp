#include "task_list.h"

namespace vexa::tasks {

int findTask(const model::Workbook& book, std::u16string_view name) {
    const std::vector<model::Task>& tasks = book.tasks();
    for (std::size_t i = 0; i < tasks.size(); ++i) {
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

model::Workbook& createNewWorkbook(int sheetCount) {
    model::Workbook& book = model::createWorkbook(sheetCount);
    addDefaultTasks(book);
    return book;
}

} // namespace vexa::tasks
