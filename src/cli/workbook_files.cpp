/*
 * Opens and saves workbook files for the command-line commands, with exactly one current workbook
 * at a time. OpenedWorkbook reads a file through its own HeadlessHost, which supplies the password
 * as the answer to the prompt and records the reader's messages; it reports these as warnings and
 * recalculates when the open report asks for it. CommandWorkbook wraps an OpenedWorkbook, or
 * creates a new workbook when no file is given and tears that one down itself. Both teardowns
 * release the document lock and destroy the current workbook. kTypeNames links file types to the
 * names that fileTypeName and outputType use, and saveWorkbookFile writes through the document's
 * own lock.
 */
#include "workbook_files.h"

#include "cli.h"

#include "engine/documents.h"
#include "engine/eval_session.h"
#include "formula/recalc.h"
#include "io/io.h"
#include "native/native.h"
#include "tasks/task_list.h"

#include <array>
#include <cstdint>
#include <utility>

namespace vexa::cli {
namespace {

// Nine entries; fileTypeName can give "xls" for ExcelLink, but outputType never chooses that type.
constexpr std::array<std::pair<model::FileType, const char*>, 9> kTypeNames = {{
    {model::FileType::Native, "native"},
    {model::FileType::Csv, "csv"},
    {model::FileType::Text, "txt"},
    {model::FileType::Dbf, "dbf"},
    {model::FileType::PocketExcel, "pxl"},
    {model::FileType::Excel95, "xls95"},
    {model::FileType::Excel97, "xls97"},
    {model::FileType::Xml, "xml"},
    {model::FileType::ExcelLink, "xls"},
}};

} // namespace

OpenedWorkbook::OpenedWorkbook(const std::string& path,
                               const std::optional<std::string>& password) {
    // XML is refused by the path's type before any reading, leaving ok_ false.
    if (io::fileTypeForPath(model::utf16FromUtf8(path)) == model::FileType::Xml) {
        problem_ = "cannot open '" + path + "': XML files are written as an export, not read";
        return;
    }
    // Queued on the host as the answer to the password prompt the reader raises.
    if (password)
        host_.passwordAnswers.push_back(model::utf16FromUtf8(*password));
    model::clearError();
    const engine::DocumentReport report =
        engine::openDocumentFile(path, host_, engine::documentLock());
    ok_ = report.ok;
    if (!ok_) {
        problem_ = fileProblem("open", path);
        return;
    }
    // Messages the reader showed come first, then the report's own warnings.
    reportWarnings();
    for (const std::string& text : report.warnings)
        warning(text);
    if (report.needsRecalculation)
        recalculate();
}

CommandWorkbook::CommandWorkbook(const std::optional<std::string>& file,
                                 const std::optional<std::string>& password) {
    // With no file, opened_ stays null, ok() is true and the destructor below does the teardown.
    if (file)
        opened_ = std::make_unique<OpenedWorkbook>(*file, password);
    else
        tasks::createNewWorkbook();
}

// When opened_ is set, OpenedWorkbook's destructor releases the lock and destroys the workbook.
CommandWorkbook::~CommandWorkbook() {
    if (opened_)
        return;
    // A task's Save may have bound the new workbook to a file.
    engine::documentLock().release();
    model::destroyCurrentWorkbook();
}

// What the reader told the user while the file opened (a newer version, a renamed sheet).
void OpenedWorkbook::reportWarnings() const {
    // Only warning messages are kept; other host calls made while opening are ignored.
    for (const platform::HeadlessHost::Call& call : host_.calls) {
        if (call.operation == "message" && call.kind == platform::MessageKind::Warning)
            warning(model::utf8FromUtf16(call.text));
    }
}

void OpenedWorkbook::recalculate() const {
    // A change in the string pool's cut count across the recalculation means some formula text was
    // cut.
    const std::int64_t cutsBefore = model::stringPool().cutCount();
    formula::recalculate(workbook());
    if (model::stringPool().cutCount() != cutsBefore)
        warning(engine::formulaTextCutWarning());
}

OpenedWorkbook::~OpenedWorkbook() {
    engine::documentLock().release();
    model::destroyCurrentWorkbook();
}

// A sheet called "2" wins over the second sheet; otherwise digits count from 1, so "3" gives index
// 2 when there are three sheets and "0" gives none.
std::optional<int> sheetNamed(const model::Workbook& book, const std::string& name) {
    const int byName = const_cast<model::Workbook&>(book).findSheet(model::utf16FromUtf8(name));
    if (byName >= 0)
        return byName;
    const bool numeric = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
    // Fewer than six digits keeps stoi within int range.
    if (numeric && name.size() < 6) {
        const int number = std::stoi(name);
        if (number >= 1 && number <= book.sheetCount())
            return number - 1;
    }
    return std::nullopt;
}

const char* fileTypeName(model::FileType type) {
    for (const auto& [candidate, name] : kTypeNames) {
        if (candidate == type)
            return name;
    }
    // A type not in the table is named "native".
    return "native";
}

// Without --to the extension decides; --to must match a table name, and "xls" is refused because
// it names ExcelLink.
std::optional<model::FileType> outputType(const std::string& path,
                                          const std::optional<std::string>& to) {
    if (!to)
        return io::fileTypeForPath(model::utf16FromUtf8(path));
    for (const auto& [type, name] : kTypeNames) {
        if (*to == name && type != model::FileType::ExcelLink)
            return type;
    }
    return std::nullopt;
}

int saveWorkbookFile(model::Workbook& book, const std::string& path, model::FileType type,
                     const std::optional<std::string>& password) {
    if (password && type != model::FileType::Native)
        return failure("cannot save '" + path + "': a password protects native files only");
    if (password) {
        const std::u16string text = model::utf16FromUtf8(*password);
        // The same text is passed as both password arguments.
        if (!native::setPassword(book, text, text))
            return failure();
    }
    // Each piece of content the chosen type cannot hold is reported as a warning before writing.
    for (const std::string& lost : engine::contentLostIn(book, type))
        warning(lost);
    // The document's own lock: saving over the file it was opened from must not find that
    // file locked by another.
    platform::DocumentLock& lock = engine::documentLock();
    model::clearError();
    const engine::DocumentReport report = engine::saveDocumentFile(book, path, {type}, lock);
    for (const std::string& text : report.warnings)
        warning(text);
    if (!report.ok)
        return fileFailure("save", path);
    // Released only after a successful save; on failure the lock is left as it is.
    lock.release();
    return 0;
}

} // namespace vexa::cli
