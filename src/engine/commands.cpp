/*
 * Maps each command number to its menu facts and its handler through one constant table that
 * commands.def fills in. A compile-time check keeps the table's numbers apart. Lookups search the
 * table by number, except that numbers in the task band skip it and run the workbook's task at
 * that offset. Handlers act through the editing layer and pass the boolean result through `done`,
 * so a refusal still counts as Done and leaves its error pending. A selection that could mean
 * either rows or columns comes back as NeedsShell for the shell's dialog. `commandEnabled` reads
 * the row's form mode together with the in-place edit state.
 */
#include "commands.h"

#include "editing/clipboard.h"
#include "editing/editing.h"
#include "editing/fill.h"
#include "editing/format_commands.h"
#include "editing/navigation.h"
#include "editing/outline.h"
#include "editing/structure.h"
#include "formula/recalc.h"
#include "platform/platform.h"
#include "tasks/task_runner.h"

#include <algorithm>
#include <span>

namespace vexa::engine {
namespace {

// ---- handlers
// ------------------------------------------------------------------------------------

using Handler = CommandResult (*)(model::Workbook& book);

// A command that reports its refusal through the pending error is done either way.
CommandResult done(bool) {
    return CommandResult::Done;
}

// Does no work itself and hands the command to the shell for its dialog or window.
CommandResult needsShell(model::Workbook&) {
    return CommandResult::NeedsShell;
}

CommandResult noAction(model::Workbook&) {
    return CommandResult::NoAction;
}

// Checking canUndo first makes an empty history report NoAction instead of Done; only then does
// the history's own result go through `done`.
CommandResult undo(model::Workbook& book) {
    if (!editing::history().canUndo())
        return CommandResult::NoAction;
    return done(editing::history().undo(book));
}

CommandResult redo(model::Workbook& book) {
    if (!editing::history().canRedo())
        return CommandResult::NoAction;
    return done(editing::history().redo(book));
}

CommandResult cut(model::Workbook& book) {
    return done(editing::cut(book));
}

CommandResult copy(model::Workbook& book) {
    return done(editing::copy(book));
}

CommandResult paste(model::Workbook& book) {
    return done(editing::paste(book));
}

// Each part is its own instantiation, so each has a plain function matching the Handler pointer
// type the table stores.
template <editing::ClearPart part> CommandResult clear(model::Workbook& book) {
    return done(editing::clear(book, part));
}

template <editing::SeriesDirection direction> CommandResult fill(model::Workbook& book) {
    return done(editing::fillCommand(book, direction));
}

// A selection of whole rows or whole columns is inserted or deleted as it is; any other
// needs the dialog that asks which of the two it means.
template <bool inserting> CommandResult changeStructure(model::Workbook& book) {
    // Columns from the first to the last mean whole rows, and rows from the first to the last mean
    // whole columns. The whole sheet is both, and then wholeColumns is true, so it is handled as
    // columns.
    const model::RangeRef& s = book.activeSheet()->view().selection;
    const bool wholeRows = s.firstColumn == 0 && s.lastColumn == model::kLastColumn;
    const bool wholeColumns = s.firstRow == 0 && s.lastRow == model::kLastRow;
    if (!wholeRows && !wholeColumns)
        return CommandResult::NeedsShell;
    return done(inserting ? editing::insertCellsCommand(book, wholeColumns)
                          : editing::deleteCellsCommand(book, wholeColumns));
}

// Adapts any bool(Workbook&) editing function to the Handler signature at compile time.
template <bool (*button)(model::Workbook&)> CommandResult formatButton(model::Workbook& book) {
    return done(button(book));
}

template <int alignment> CommandResult align(model::Workbook& book) {
    return done(editing::setAlignment(book, alignment));
}

// Passes the selection's inclusive column span: a selection of B2:D9 gives 1 and 3, since column 0
// is the first.
template <bool (*change)(model::Workbook&, int, int)> CommandResult columns(model::Workbook& book) {
    const model::RangeRef& s = book.activeSheet()->view().selection;
    return done(change(book, s.firstColumn, s.lastColumn));
}

template <bool (*change)(model::Workbook&, int, int)> CommandResult rows(model::Workbook& book) {
    const model::RangeRef& s = book.activeSheet()->view().selection;
    return done(change(book, s.firstRow, s.lastRow));
}

// Sets one percent on every sheet and marks the workbook modified.
template <int percent> CommandResult zoomTo(model::Workbook& book) {
    editing::zoomEverySheet(book, percent);
    book.setModified(true);
    return CommandResult::Done;
}

// Each sheet keeps the zoom full screen found; leaving gives it back to the sheets still at
// the full-screen zoom, so a zoom chosen meanwhile stays. The host hides and shows the toolbar.
CommandResult switchFullScreen(model::Workbook& book) {
    platform::Host& host = platform::host();
    // The new state is the opposite of the host's current one, so each run toggles.
    const bool on = !host.fullScreen();
    const FullScreenZoom& option = fullScreenZoom();
    for (int index = 0; index < book.sheetCount(); ++index) {
        model::Sheet& sheet = book.sheet(index);
        if (on) {
            // The zoom is remembered on entering even when the option is off, so that leaving has
            // something to give back.
            sheet.setFullScreenZoom(sheet.zoom());
            // Only lowers the zoom. With the option at 75, a sheet at 120 drops to 75, and a sheet
            // at 50 keeps 50.
            if (option.on && option.percent < sheet.zoom())
                sheet.setZoom(option.percent);
        } else if (sheet.zoom() == option.percent) {
            sheet.setZoom(sheet.fullScreenZoom());
        }
    }
    // The host switches only after every sheet's zoom is settled, and the redraw follows.
    host.setFullScreen(on);
    editing::requestRedraw();
    return CommandResult::Done;
}

CommandResult switchFrozenTitles(model::Workbook& book) {
    editing::freezeTitles(*book.activeSheet());
    return CommandResult::Done;
}

CommandResult selectWholeSheet(model::Workbook& book) {
    book.activeSheet()->view().selection =
        model::RangeRef{0, 0, model::kLastRow, model::kLastColumn};
    editing::requestRedraw();
    return CommandResult::Done;
}

CommandResult protectSheet(model::Workbook& book) {
    book.toggleSheetProtection();
    return CommandResult::Done;
}

CommandResult protectWorkbook(model::Workbook& book) {
    book.toggleWorkbookProtection();
    return CommandResult::Done;
}

// A sheet with the default name, made active; a name already taken leaves its error pending.
CommandResult insertSheet(model::Workbook& book) {
    // A protected structure makes the command do nothing, with no error pending.
    if (book.structureProtected())
        return CommandResult::NoAction;
    const int sheet = book.addSheet();
    // A negative index means the sheet was not added; its error is pending, so the command still
    // counts as Done.
    if (sheet < 0)
        return CommandResult::Done;
    book.activateSheet(sheet);
    formula::recalculate(book);
    book.setModified(true);
    editing::requestRedraw();
    return CommandResult::Done;
}

// Group and Ungroup take a selection of whole rows or whole columns as it is (the whole sheet
// counts as columns, as for Insert and Delete); any other needs the dialog that asks which.
template <bool grouping> CommandResult regroup(model::Workbook& book) {
    // As for Insert and Delete: the whole sheet satisfies both tests, and wholeColumns decides, so
    // it is grouped as columns.
    const model::RangeRef& s = book.activeSheet()->view().selection;
    const bool wholeRows = s.firstColumn == 0 && s.lastColumn == model::kLastColumn;
    const bool wholeColumns = s.firstRow == 0 && s.lastRow == model::kLastRow;
    if (!wholeRows && !wholeColumns)
        return CommandResult::NeedsShell;
    return done(grouping ? editing::groupOutline(book, wholeColumns)
                         : editing::ungroupOutline(book, wholeColumns));
}

CommandResult clearOutline(model::Workbook& book) {
    return done(editing::clearOutline(book));
}

CommandResult autoOutline(model::Workbook& book) {
    return done(editing::autoOutline(book, platform::host()));
}

// ---- the table ---------------------------------------------------------------------------------

struct Row {
    // One table entry: the facts the menus read, and the function that runs the command.
    CommandInfo info;
    Handler run;
};

// Each line of commands.def becomes a Row. The number argument goes unused here because the
// Command enumerator already carries it, and the name is stringified for messages.
#define VEXA_COMMAND(name, number, label, menus, form, editText, run)                              \
    {{Command::name, #name, label, menus, FormMode::form, editText}, run},
constexpr Row kCommands[] = {
#include "commands.def"
};
#undef VEXA_COMMAND

// Compares every pair of rows at compile time. Without it, a shared number would let `rowOf` reach
// only the first of the two rows.
constexpr bool numbersDiffer() {
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
        for (std::size_t j = i + 1; j < std::size(kCommands); ++j) {
            if (kCommands[i].info.command == kCommands[j].info.command)
                return false;
        }
    }
    return true;
}
static_assert(numbersDiffer(), "two rows of the command table share a number");

// Searches linearly in table order and returns the first row with the number, or null when none
// has it.
const Row* rowOf(int number) {
    const auto found = std::ranges::find_if(kCommands, [number](const Row& row) {
        return static_cast<int>(row.info.command) == number;
    });
    return found == std::end(kCommands) ? nullptr : found;
}

bool isTaskCommand(int number) {
    // The band is inclusive at both ends.
    return number >= kFirstTaskCommand && number <= kLastTaskCommand;
}

CommandResult runTaskCommand(model::Workbook& book, int number) {
    // The offset into the task list. A number inside the band but past the last task does nothing.
    const int index = number - kFirstTaskCommand;
    if (index >= static_cast<int>(book.tasks().size()))
        return CommandResult::NoAction;
    // A fresh session with the host is built for each run.
    tasks::TaskSession session(book, platform::host());
    session.runTask(index);
    return CommandResult::Done;
}

} // namespace

// Task numbers have no row, so they give nullopt, as unknown numbers do.
std::optional<CommandInfo> commandInfo(int number) {
    const Row* row = rowOf(number);
    return row ? std::optional(row->info) : std::nullopt;
}

bool isCommand(int number) {
    return isTaskCommand(number) || rowOf(number) != nullptr;
}

// Undo and Redo take their text from the history before any table lookup; an unknown number gets
// an empty label.
std::u16string commandLabel(const model::Workbook& book, int number) {
    if (number == static_cast<int>(Command::Undo))
        return editing::history().undoLabel();
    if (number == static_cast<int>(Command::Redo))
        return editing::history().redoLabel();
    // The offset is used only once the number is known to be in the band and within the task list;
    // otherwise the table row, if any, supplies the label.
    const int task = number - kFirstTaskCommand;
    if (isTaskCommand(number) && task < static_cast<int>(book.tasks().size()))
        return book.tasks()[static_cast<std::size_t>(task)].menuText.value_or(u"");
    const Row* row = rowOf(number);
    return row ? row->info.label : u"";
}

bool commandEnabled(const model::Workbook& book, int number, CellEdit edit) {
    // Numbers without a row, task commands included, and Free rows are enabled always, even during
    // an in-place edit.
    const Row* row = rowOf(number);
    if (!row || row->info.form == FormMode::Free)
        return true;
    // During an edit only rows marked editText stay enabled, and Undo additionally needs a change
    // in the edit text; Redo has no such condition.
    if (edit.open)
        return row->info.editText && (row->info.command != Command::Undo || edit.undoable);
    // Enabled rows, like any form not listed, fall through to enabled.
    switch (row->info.form) {
    case FormMode::Greyed:
        return false;
    case FormMode::History:
        return row->info.command == Command::Undo ? editing::history().canUndo()
                                                  : editing::history().canRedo();
    case FormMode::Structure:
        return !book.structureProtected();
    default:
        return true;
    }
}

CommandResult runCommand(model::Workbook& book, int number) {
    // The task band is tested before the table, so a task number never reaches `rowOf`.
    if (isTaskCommand(number))
        return runTaskCommand(book, number);
    const Row* row = rowOf(number);
    return row ? row->run(book) : CommandResult::NotACommand;
}

// A function-local static, made on the first call and shared by the Full Screen handler and the
// Options dialog's callers.
FullScreenZoom& fullScreenZoom() {
    static FullScreenZoom option;
    return option;
}

} // namespace vexa::engine
