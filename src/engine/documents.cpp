/*
 * Dispatches opening on the type `fileTypeForPath` derives from the path: native and Excel files
 * go to their own readers, XML is refused with a FileOpen error, and every other type goes through
 * `io::openDocument` with a stream reader chosen per type. Saving switches on the requested type
 * the same way, with exports built as a writer closure. Warnings gather in the DocumentReport,
 * including the number of texts the string pool cut during the open. A single lock held in a
 * function-local static serves the shell and the task function Save alike. The content-loss list,
 * and the yes/no prompt built from it, apply only to Excel types.
 */
#include "documents.h"

#include "eval_session.h"

#include "engine_internal.h"
#include "excel/excel.h"
#include "formats/formats.h"
#include "io/document_file.h"
#include "native/native.h"
#include "task_functions/task_functions.h"
#include "tasks/task_list.h"

#include <functional>

namespace vexa::engine {
namespace {

using StreamReader = std::function<bool(model::Workbook&, io::FileStream&, std::uint64_t)>;

// The three types that go through the excel reader and writer.
bool isExcel(model::FileType type) {
    return type == model::FileType::Excel95 || type == model::FileType::Excel97 ||
           type == model::FileType::ExcelLink;
}

bool isImport(model::FileType type) {
    return type == model::FileType::Csv || type == model::FileType::Text ||
           type == model::FileType::Dbf;
}

// Saving any of these types leaves the workbook's modified flag as it was.
bool isExport(model::FileType type) {
    return isImport(type) || type == model::FileType::Xml;
}

void openExcel(const std::string& path, platform::DocumentLock& lock, DocumentReport& report) {
    const excel::ReadResult result = excel::openWorkbook(path, lock);
    report.ok = result.ok;
    report.needsRecalculation = result.needsRecalculation;
    if (result.cellsOutsideGrid > 0)
        report.warnings.push_back(std::to_string(result.cellsOutsideGrid) +
                                  " cell(s) beyond the last column left out");
    // An Excel file holds no tasks unless it carries the data sheet; without any, the
    // workbook gets the default ones a new workbook has.
    if (report.ok && model::currentWorkbook()->tasks().empty())
        tasks::addDefaultTasks(*model::currentWorkbook());
}

void openNative(const std::string& path, platform::Host& host, platform::DocumentLock& lock,
                DocumentReport& report) {
    const native::ReadResult result = native::openWorkbook(path, host, lock);
    report.ok = result.ok;
    report.needsRecalculation = result.needsRecalculation;
}

// The readers capture the warnings by reference, so the list must outlive the read; the report in
// `openDocumentFile` lasts for the whole open.
StreamReader formatReader(model::FileType type, io::Warnings& warnings) {
    switch (type) {
    case model::FileType::PocketExcel:
        return [&warnings](model::Workbook& book, io::FileStream& stream, std::uint64_t size) {
            // The file type is set before reading, so it is in place however the read ends.
            book.setFileType(model::FileType::PocketExcel);
            return formats::readPocketExcel(book, stream, size, warnings);
        };
    case model::FileType::Dbf:
        return [&warnings](model::Workbook& book, io::FileStream& stream, std::uint64_t size) {
            return formats::importDbase(*book.activeSheet(), stream, size, warnings);
        };
    default:
        // Every type not named above, such as Csv and Text, reads as delimited text with the
        // type's own separator.
        return [type, &warnings](model::Workbook& book, io::FileStream& stream, std::uint64_t) {
            return formats::importDelimitedText(*book.activeSheet(), stream,
                                                formats::delimitedSeparator(type), 0, 0, warnings);
        };
    }
}

void openFormat(const std::string& path, model::FileType type, platform::DocumentLock& lock,
                DocumentReport& report) {
    // Import types go in as an import; Pocket Excel opens as a document.
    report.ok = io::openDocument(path, lock, formatReader(type, report.warnings),
                                 isImport(type) ? io::OpenAs::Import : io::OpenAs::Document);
}

} // namespace

DocumentReport openDocumentFile(const std::string& path, platform::Host& host,
                                platform::DocumentLock& lock) {
    DocumentReport report;
    // The pool's cut counter is sampled before and after the open, so cuts from any reader count.
    // For example, 120 before and 123 after gives a warning about 3 texts, and it is given only
    // when the open succeeded.
    const std::int64_t cutsBefore = model::stringPool().cutCount();
    const model::FileType type = io::fileTypeForPath(model::utf16FromUtf8(path));
    if (type == model::FileType::Native)
        openNative(path, host, lock, report);
    else if (isExcel(type))
        openExcel(path, lock, report);
    else if (type == model::FileType::Xml)
        model::setError(model::ErrorCode::FileOpen);
    else
        openFormat(path, type, lock, report);
    const std::int64_t cuts = model::stringPool().cutCount() - cutsBefore;
    if (report.ok && cuts > 0)
        report.warnings.push_back(std::to_string(cuts) + " text(s) of the file cut to " +
                                  textLimitText() + " characters");
    return report;
}

namespace {

excel::BiffVersion biffVersionOf(model::FileType type) {
    // Excel95 writes BIFF5, and Excel97 and ExcelLink write BIFF8.
    return type == model::FileType::Excel95 ? excel::BiffVersion::Biff5 : excel::BiffVersion::Biff8;
}

// The closures hold references to the book and its active sheet, so they must run before either
// changes; `saveDocumentFile` runs them at once.
std::function<bool(io::ByteStream&)> exportWriter(model::Workbook& book, const SaveRequest& request,
                                                  io::Warnings& warnings) {
    const model::Sheet& sheet = *book.activeSheet();
    switch (request.type) {
    case model::FileType::Dbf:
        return [&sheet, &warnings](io::ByteStream& out) {
            return formats::exportDbase(sheet, out, warnings);
        };
    case model::FileType::Xml:
        return [&book](io::ByteStream& out) { return formats::exportXml(book, out); };
    default: {
        // A separator of 0 means none was given, and the type's own separator applies.
        const char16_t separator =
            request.separator != 0 ? request.separator : formats::delimitedSeparator(request.type);
        return [&sheet, separator](io::ByteStream& out) {
            return formats::exportDelimitedText(sheet, out, separator);
        };
    }
    }
}

bool savePocketExcel(model::Workbook& book, const std::string& path, platform::DocumentLock& lock,
                     io::Warnings& warnings) {
    const auto write = [&](io::ByteStream& out) {
        return formats::writePocketExcel(book, out, warnings);
    };
    if (!io::saveDocument(book, path, lock, write))
        return false;
    // The type is set only after a successful save, so a failure leaves the workbook's type
    // unchanged.
    book.setFileType(model::FileType::PocketExcel);
    return true;
}

} // namespace

DocumentReport saveDocumentFile(model::Workbook& book, const std::string& path,
                                const SaveRequest& request, platform::DocumentLock& lock) {
    DocumentReport report;
    switch (request.type) {
    case model::FileType::Native:
        report.ok = native::saveWorkbook(book, path, lock);
        if (report.ok)
            book.setFileType(model::FileType::Native);
        break;
    case model::FileType::Excel95:
    case model::FileType::Excel97:
    case model::FileType::ExcelLink:
        // A task's separator also narrows an Excel save to the active sheet.
        report.ok = excel::saveWorkbook(book, path, biffVersionOf(request.type), lock,
                                        request.separator != 0 ? excel::SheetScope::ActiveSheet
                                                               : excel::SheetScope::Workbook,
                                        &report.warnings);
        break;
    case model::FileType::PocketExcel:
        report.ok = savePocketExcel(book, path, lock, report.warnings);
        break;
    default:
        report.ok = io::exportDocument(path, exportWriter(book, request, report.warnings));
        break;
    }
    // Only workbook types clear the modified flag, and only on success.
    if (report.ok && !isExport(request.type))
        book.setModified(false);
    return report;
}

platform::DocumentLock& documentLock() {
    static platform::DocumentLock lock;
    return lock;
}

namespace {

// Goes through the shared lock, so a task saving the open document writes under the lock already
// held for it.
bool saveFromTask(model::Workbook& book, const std::string& path, model::FileType type,
                  char16_t separator) {
    return saveDocumentFile(book, path, {type, separator}, documentLock()).ok;
}

} // namespace

void installTaskSave() {
    task_functions::setDocumentSaver(&saveFromTask);
}

namespace {

bool hasTaskCode(const model::Workbook& book) {
    // Only tasks that are not global and have non-empty code count as content an Excel file drops.
    for (const model::Task& task : book.tasks()) {
        if (!task.global && task.code && !task.code->empty())
            return true;
    }
    return false;
}

bool hasValidation(const model::Workbook& book) {
    for (int index = 0; index < book.sheetCount(); ++index) {
        if (!book.sheet(index).validations().empty())
            return true;
    }
    return false;
}

} // namespace

std::vector<std::string> contentLostIn(const model::Workbook& book, model::FileType type) {
    std::vector<std::string> lost;
    // Types other than Excel report nothing, whatever the workbook holds.
    if (!isExcel(type))
        return lost;
    // The formula store holds the records of the one open workbook.
    if (model::formulaStore().liveCount() > 0)
        lost.emplace_back("formulas are saved as their values");
    // Excel95 files keep the defined names, so they are listed as lost for the other Excel types
    // only.
    if (type != model::FileType::Excel95 && book.nameCount() > 0)
        lost.emplace_back("defined names are left out");
    // The Excel files this program writes carry no validation rules.
    if (hasValidation(book))
        lost.emplace_back("validation rules are left out");
    if (hasTaskCode(book))
        lost.emplace_back("tasks are left out");
    return lost;
}

bool confirmContentLoss(const model::Workbook& book, model::FileType type, platform::Host& host) {
    const std::vector<std::string> lost = contentLostIn(book, type);
    if (lost.empty())
        return true;
    // Each phrase becomes its own line under the heading, and the yes/no question closes the
    // message.
    std::string question = "An Excel file does not keep everything this workbook holds:";
    for (const std::string& phrase : lost)
        question += "\n- " + phrase;
    question += "\nSave it as an Excel file anyway?";
    return host.askYesNo(model::utf16FromUtf8(question));
}

} // namespace vexa::engine
