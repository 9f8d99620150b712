/*
 * Starts task runs in four ways: by name, by menu label, from a cell event (tap, hold or new
 * value), and on opening or closing a document under reserved names. Cell events scan the
 * workbook's task list in order and run the first task whose event and cells match. When no Tap
 * task matches, a tap runs the task code stored in the cell itself under the name "temp". For that
 * run the tapped cell is the calling cell, and the previous calling cell is restored afterwards.
 */
#include "events.h"

#include "cell_task.h"
#include "task_list.h"

namespace vexa::tasks {
namespace {

// The name a cell task runs under.
constexpr std::u16string_view kCellTaskName = u"temp";

bool cellsHold(const model::TaskCells& cells, const CellPlace& place) {
    // Only task cells that are set and whose book field is 0 can match.
    if (!cells.set() || cells.book != 0)
        return false;
    const bool onSheet =
        cells.everySheet() || (place.sheet >= cells.firstSheet && place.sheet <= cells.lastSheet);
    return onSheet && cells.range.contains(place.column, place.row);
}

// The text a cell stores; empty for any other value.
std::u16string storedText(const model::Workbook& book, const CellPlace& place) {
    // A sheet index outside the workbook reads as a cell that holds no text.
    if (place.sheet < 0 || place.sheet >= book.sheetCount())
        return {};
    model::CellValue value;
    book.sheet(place.sheet).valueAt(place.column, place.row, value);
    if (value.kind != model::ValueKind::Text)
        return {};
    // A text value holds an index into the string pool, not the characters.
    return std::u16string(model::stringPool().text(value.asInteger()));
}

bool runNamedIfPresent(TaskSession& session, std::u16string_view name) {
    const int index = findTask(session.workbook(), name);
    // Unlike runTaskNamed, a task that is found but has no code does not run, and the result is
    // false.
    if (index < 0 || !session.workbook().tasks()[static_cast<std::size_t>(index)].code)
        return false;
    session.runTask(index);
    return true;
}

} // namespace

bool runTaskNamed(TaskSession& session, std::u16string_view name) {
    const int index = findTask(session.workbook(), name);
    if (index < 0)
        return false;
    session.runTask(index);
    return true;
}

bool runMenuItem(TaskSession& session, std::u16string_view label) {
    const std::vector<model::Task>& list = session.workbook().tasks();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const model::Task& task = list[i];
        if (task.event != model::TaskEvent::MenuItem)
            continue;
        // A task without its own menu text is matched by its name.
        const std::u16string_view shown = task.menuText ? *task.menuText : task.name;
        if (shown == label) {
            session.runTask(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

// At most one task runs per event: the first of the list that matches.
bool runEventTask(TaskSession& session, model::TaskEvent event, const CellPlace& place) {
    const std::vector<model::Task>& list = session.workbook().tasks();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].event == event && cellsHold(list[i].cells, place)) {
            session.runTask(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

bool tapCell(TaskSession& session, const CellPlace& place, TapPart part) {
    // A matching Tap task comes first, and the cell's own task runs only when there is none.
    if (runEventTask(session, model::TaskEvent::Tap, place))
        return true;
    const std::u16string text = storedText(session.workbook(), place);
    const std::optional<std::u16string_view> code = cellTaskCode(text);
    if (!code)
        return false;
    // A cell with an icon runs its task only when the icon itself is tapped; a cell without an
    // icon runs it from any part of the cell.
    if (iconOf(text) != kNoIcon && part != TapPart::Icon)
        return false;
    // The previous calling cell is saved and put back after the run, so a tap made during another
    // task leaves that task's calling cell intact.
    const std::optional<CallingCell> outer = session.callingCell();
    session.setCallingCell(CallingCell{place.sheet, place.column, place.row});
    session.runCode(kCellTaskName, *code);
    session.setCallingCell(outer);
    return true;
}

bool holdCell(TaskSession& session, const CellPlace& place) {
    // Hold and new-value events run only tasks from the list, never a cell's own task code.
    return runEventTask(session, model::TaskEvent::Hold, place);
}

bool newValueIn(TaskSession& session, const CellPlace& place) {
    return runEventTask(session, model::TaskEvent::NewValue, place);
}

bool documentOpened(TaskSession& session) {
    return runNamedIfPresent(session, kOnFileOpen);
}

bool documentClosing(TaskSession& session) {
    return runNamedIfPresent(session, kOnFileClose);
}

} // namespace vexa::tasks
