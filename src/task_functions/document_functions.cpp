// The workbook as a document from tasks: saving it in any type, loading delimited text and
// dBase tables into the active sheet, and fitting the selected columns and rows to their
// contents.

#include "paths.h"
#include "task_functions.h"
#include "task_support.h"

#include "editing/editing.h"
#include "formats/formats.h"
#include "formula/recalc.h"
#include "io/io.h"
#include "platform/platform.h"

#include <sys/stat.h>

namespace vexa::task_functions {
namespace {

DocumentSaver documentSaver = nullptr;

// A task's item separator: the first character of the text, 0 when it is empty or not given.
char16_t takeOptionalSeparator(Evaluator& e, int position) {
    if (e.argumentCount() < position)
        return 0;
    const std::u16string text = e.takeTextCopy();
    return text.empty() ? char16_t{0} : text.front();
}

// ---- Save -------------------------------------------------------------------------------------
// The type a name's extension gives, as the save dialog takes it. An ".xls" name is BIFF8,
// except for a workbook read from a BIFF5 file, which keeps its version as it does when it is
// saved to its own file.
model::FileType typeForName(const model::Workbook& book, std::u16string_view name) {
    const model::FileType type = io::fileTypeForPath(name);
    if (type == model::FileType::Excel97 && book.fileType() == model::FileType::Excel95)
        return model::FileType::Excel95;
    return type;
}

bool saveAs(model::Workbook& book, const std::string& path, model::FileType type,
            char16_t separator) {
    if (!documentSaver) {
        // Only a start-up that skipped the engine's leaves the saver out.
        model::setError(model::ErrorCode::FileCreation);
        return false;
    }
    return documentSaver(book, path, type, separator);
}

// Without a name the workbook goes to its own file in its own type; an untitled workbook has
// none to go to. A failed save answers FALSE and leaves its code pending for the user.
void save(Evaluator& e) {
    const char16_t separator = takeOptionalSeparator(e, 2);
    const std::optional<std::u16string> name =
        e.argumentCount() >= 1 ? std::optional(e.takeTextCopy()) : std::nullopt;
    if (!e.takePendingError())
        return;
    model::Workbook& book = e.workbook();
    if (!name && book.path().empty()) {
        e.pushError(ErrorValue::NA);
        return;
    }
    const bool saved =
        name ? saveAs(book, resolvedPath(book, *name), typeForName(book, *name), separator)
             : saveAs(book, model::utf8FromUtf16(book.path()), book.fileType(), separator);
    if (saved)
        e.pushValue(CellValue::empty());
    else
        e.pushBoolean(false);
}

// ---- LoadData ---------------------------------------------------------------------------------
std::uint64_t fileSize(const platform::File& file) {
    struct stat status {};
    return fstat(file.descriptor(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

// The function's own description names delimited text only, while dBase tables are said to
// load into the active sheet from A1; both hold here: a ".dbf" name is read as a dBase table
// from A1, as opening one does, and any other name as delimited text at the active cell, so
// that a task can place it. The separator is the task's, else that of the name's type (tab for
// ".txt", the list separator otherwise).
bool importFile(model::Sheet& sheet, const std::string& path, std::u16string_view name,
                char16_t separator) {
    // Readers share a file; only a program writing it stops the import.
    if (platform::lockedByAnother(path, platform::LockMode::Shared)) {
        model::setError(model::ErrorCode::ShareViolation);
        return false;
    }
    platform::File file = platform::openForReading(path);
    if (!file.isOpen())
        return false;
    io::FileStream stream(file);
    // What a reader drops (fields beyond the grid) it drops as the format says; a task has no
    // one to tell.
    io::Warnings warnings;
    const model::FileType type = io::fileTypeForPath(name);
    if (type == model::FileType::Dbf)
        return formats::importDbase(sheet, stream, fileSize(file), warnings);
    const model::SheetView& view = sheet.view();
    return formats::importDelimitedText(
        sheet, stream, separator != 0 ? separator : formats::delimitedSeparator(type),
        view.activeRow, view.activeColumn, warnings);
}

void loadData(Evaluator& e) {
    const char16_t separator = takeOptionalSeparator(e, 2);
    const std::u16string name = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    model::Workbook& book = e.workbook();
    bool loaded = false;
    {
        const WaitCursor busy;
        const formula::DeferredRecalculation once(book);
        loaded = importFile(activeSheet(e), resolvedPath(book, name), name, separator);
        // A reader that fails half-way has written what it read so far.
        noteChange(book);
        formula::recalculateAfterChange(book);
    }
    if (loaded)
        e.pushValue(CellValue::empty());
    else
        e.pushBoolean(false);
}

// ---- ColAutoFit, RowAutoFit -------------------------------------------------------------------
// Widths and heights come from the display texts measured with the display layer's font
// metrics: fixed built-in widths without a window system, the drawn fonts in the shell.
void colAutoFit(Evaluator& e) {
    model::Sheet& sheet = activeSheet(e);
    const model::RangeRef& range = selection(e);
    for (int column = range.firstColumn; column <= range.lastColumn; ++column)
        editing::fitColumnWidth(sheet, column);
    noteChange(e.workbook());
    e.pushValue(CellValue::empty());
}

// Only rows that exist can hold anything to fit to: a whole-column selection visits those.
void rowAutoFit(Evaluator& e) {
    model::Sheet& sheet = activeSheet(e);
    const model::RangeRef& range = selection(e);
    for (int row = sheet.nextRow(range.firstRow - 1);
         row <= range.lastRow && row < model::kRowCount; row = sheet.nextRow(row))
        editing::fitRowHeight(sheet, row);
    noteChange(e.workbook());
    e.pushValue(CellValue::empty());
}

} // namespace

void setDocumentSaver(DocumentSaver saver) {
    documentSaver = saver;
}

void installDocumentFunctions() {
    install(FunctionId::Save, save);
    install(FunctionId::LoadData, loadData);
    install(FunctionId::ColAutoFit, colAutoFit);
    install(FunctionId::RowAutoFit, rowAutoFit);
}

} // namespace vexa::task_functions
