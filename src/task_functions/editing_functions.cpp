// The editing commands from tasks: sorting, inserting and deleting rows or columns, clearing,
// the clipboard, drop-down lists, the auto filter and the Find dialog. Each runs the editing
// layer's own operation on the active sheet's selection as one bulk change of cells.

#include "task_support.h"

#include "editing/clipboard.h"
#include "editing/sort.h"
#include "editing/structure.h"
#include "editing/validation.h"
#include "formula/recalc.h"
#include "model/memory.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace vexa::task_functions {
namespace {

void pushEmpty(Evaluator& e) {
    e.pushValue(CellValue::empty());
}

// A change to cells made from a task: marked modified and recalculated once the bulk change
// ends.
void noteCellChange(model::Workbook& book) {
    noteChange(book);
    formula::recalculateAfterChange(book);
}

// ---- Sort -----------------------------------------------------------------------------------
// A 1-based key number as an offset within the selection. Numbers below 1 name no key; numbers
// past the grid stay past it, where the sort takes them as outside the selection.
int takeSortKey(Evaluator& e) {
    const double number = std::trunc(e.takeNumber());
    if (!(number >= 1))
        return editing::kNoSortKey;
    return static_cast<int>(std::min<double>(number, model::kRowCount + 1)) - 1;
}

// The arguments come as key, order for each of the three keys, then the three switches; what
// is not written keeps the sort's defaults (ascending, no header, no case, by columns).
editing::SortSettings takeSortSettings(Evaluator& e) {
    editing::SortSettings settings;
    if (const std::optional<bool> sortRows = takeOptionalBoolean(e, 9))
        settings.byColumns = !*sortRows;
    if (const std::optional<bool> caseSensitive = takeOptionalBoolean(e, 8))
        settings.caseSensitive = *caseSensitive;
    if (const std::optional<bool> header = takeOptionalBoolean(e, 7))
        settings.header = *header;
    for (int k = editing::kSortKeyCount - 1; k >= 0; --k) {
        const int keyPosition = 2 * k + 1;
        const auto key = static_cast<std::size_t>(k);
        if (const std::optional<bool> ascending = takeOptionalBoolean(e, keyPosition + 1))
            settings.ascending[key] = *ascending;
        if (e.argumentCount() >= keyPosition)
            settings.keys[key] = takeSortKey(e);
    }
    return settings;
}

void sort(Evaluator& e) {
    const editing::SortSettings settings = takeSortSettings(e);
    if (!e.takePendingError())
        return;
    model::Workbook& book = e.workbook();
    {
        const formula::DeferredRecalculation bulk(book);
        if (editing::sortRange(activeSheet(e), selection(e), settings))
            noteCellChange(book);
    }
    pushEmpty(e);
}

// ---- InsertCells, DeleteCells ---------------------------------------------------------------
// The selection as it stands, not widened and not an undo step; TRUE for columns, FALSE rows.
template <bool (*Change)(model::Workbook&, bool)> void changeStructure(Evaluator& e) {
    const bool columns = e.takeBoolean();
    if (!e.takePendingError())
        return;
    model::Workbook& book = e.workbook();
    {
        const formula::DeferredRecalculation bulk(book);
        if (Change(book, columns))
            noteCellChange(book);
    }
    pushEmpty(e);
}

// ---- Clear, ClearFormat, ClearValidation ----------------------------------------------------
// What the clear operation does to the selection, without an undo step, as the structure
// functions: a form's task may clear cells that the form locks against the user's Clear.
template <editing::ClearPart Part> void clearSelection(Evaluator& e) {
    model::Workbook& book = e.workbook();
    {
        const formula::DeferredRecalculation bulk(book);
        editing::clearRange(activeSheet(e), selection(e), Part);
        noteCellChange(book);
    }
    pushEmpty(e);
}

// ---- Copy, Paste ----------------------------------------------------------------------------
void copy(Evaluator& e) {
    editing::copy(e.workbook());
    pushEmpty(e);
}

// The switches in argument order; each one not written keeps its default.
model::PasteOptions takePasteOptions(Evaluator& e) {
    model::PasteOptions options;
    bool* switches[] = {&options.contents, &options.formats, &options.validation,
                        &options.skipEmpty, &options.onlyResults};
    for (auto position = static_cast<int>(std::size(switches)); position >= 1; --position) {
        if (const std::optional<bool> on = takeOptionalBoolean(e, position))
            *switches[position - 1] = *on;
    }
    return options;
}

// The paste is the Paste Special step with the given switches; afterwards the workbook's
// switches are the defaults again, whatever the paste or its arguments did.
void paste(Evaluator& e) {
    const model::PasteOptions options = takePasteOptions(e);
    model::Workbook& book = e.workbook();
    if (e.takePendingError()) {
        const formula::DeferredRecalculation bulk(book);
        if (editing::pasteSpecial(book, options))
            noteCellChange(book);
        pushEmpty(e);
    }
    book.pasteOptions() = model::PasteOptions{};
}

// ---- ComboBox -------------------------------------------------------------------------------
// A new List rule over the selection, added last so that it wins over older rules there. A
// list text is taken as the dialog's source field is, but a formula source is not checked
// for its shape; an empty text does nothing.
void comboBox(Evaluator& e) {
    const std::u16string list = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    model::Workbook& book = e.workbook();
    model::ValidationRule rule;
    rule.setType(model::ValidationType::List);
    if (!list.empty() && editing::setListSource(book, rule, list, false)) {
        model::ValidationList& rules = activeSheet(e).validations();
        const model::RangeRef range = selection(e);
        const bool added = model::answerOutOfMemory(false, [&] {
            rules.add(rule, range, rules.size());
            return true;
        });
        if (added)
            noteChange(book);
    }
    pushEmpty(e);
}

// ---- Filter ---------------------------------------------------------------------------------
// Answers whether the active sheet's filter is on. Asking for the other state runs the Filter
// command, and this program always runs in form mode, where that command does nothing: a
// filter comes only from a file, and a task can neither start nor stop it. The argument is
// taken for its errors alone.
void filter(Evaluator& e) {
    static_cast<void>(e.takeBoolean());
    if (!e.takePendingError())
        return;
    e.pushBoolean(activeSheet(e).autoFilter().active);
}

// ---- FindDialog -----------------------------------------------------------------------------
// An argument, if written, changes nothing.
void findDialog(Evaluator& e) {
    e.discard(e.argumentCount());
    platform::host().showFindDialog();
    pushEmpty(e);
}

} // namespace

void installEditingFunctions() {
    install(FunctionId::Sort, sort);
    install(FunctionId::InsertCells, changeStructure<editing::insertCells>);
    install(FunctionId::DeleteCells, changeStructure<editing::deleteCells>);
    install(FunctionId::Clear, clearSelection<editing::ClearPart::Contents>);
    install(FunctionId::ClearFormat, clearSelection<editing::ClearPart::Formats>);
    install(FunctionId::ClearValidation, clearSelection<editing::ClearPart::Validation>);
    install(FunctionId::Copy, copy);
    install(FunctionId::Paste, paste);
    install(FunctionId::ComboBox, comboBox);
    install(FunctionId::Filter, filter);
    install(FunctionId::FindDialog, findDialog);
}

} // namespace vexa::task_functions
