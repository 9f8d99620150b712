#include "workbook_files.h"

#include "cli.h"

#include "engine/eval_session.h"
#include "excel/excel.h"
#include "formula/recalc.h"
#include "native/native.h"
#include "tasks/task_list.h"

#include <array>
#include <cstdint>
#include <utility>

namespace vexa::cli {
namespace {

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
    const model::FileType type = io::fileTypeForPath(model::utf16FromUtf8(path));
    switch (type) {
    case model::FileType::Native:
        openNative(path, password);
        return;
    case model::FileType::Excel95:
    case model::FileType::Excel97:
    case model::FileType::ExcelLink:
        openExcel(path);
        return;
    default:
        problem_ = "cannot open '" + path + "': reading " + fileTypeName(type) +
                   " files is not supported yet";
        return;
    }
}

void OpenedWorkbook::openNative(const std::string& path,
                                const std::optional<std::string>& password) {
    if (password)
        host_.passwordAnswers.push_back(model::utf16FromUtf8(*password));
    model::clearError();
    const native::ReadResult result = native::openWorkbook(path, host_, lock_);
    ok_ = result.ok;
    if (!ok_) {
        problem_ = fileProblem("open", path);
        return;
    }
    reportWarnings();
    if (result.needsRecalculation)
        recalculate();
}

// An Excel file holds no tasks unless it carries the data sheet; without any, the workbook
// gets the default ones a new workbook has.
void OpenedWorkbook::openExcel(const std::string& path) {
    model::clearError();
    const std::int64_t cutsBefore = model::stringPool().cutCount();
    const excel::ReadResult result = excel::openWorkbook(path, lock_);
    ok_ = result.ok;
    if (!ok_) {
        problem_ = fileProblem("open", path);
        return;
    }
    const std::int64_t cuts = model::stringPool().cutCount() - cutsBefore;
    if (cuts > 0)
        warning(std::to_string(cuts) + " text(s) of the file cut to " + engine::textLimitText() +
                " characters");
    if (result.cellsOutsideGrid > 0)
        warning(std::to_string(result.cellsOutsideGrid) +
                " cell(s) beyond the last column left out");
    if (workbook().tasks().empty())
        tasks::addDefaultTasks(workbook());
    if (result.needsRecalculation)
        recalculate();
}

// What the reader told the user while the file opened (a newer version, a renamed sheet).
void OpenedWorkbook::reportWarnings() const {
    for (const platform::HeadlessHost::Call& call : host_.calls) {
        if (call.operation == "message" && call.kind == platform::MessageKind::Warning)
            warning(model::utf8FromUtf16(call.text));
    }
}

void OpenedWorkbook::recalculate() const {
    const std::int64_t cutsBefore = model::stringPool().cutCount();
    formula::recalculate(workbook());
    if (model::stringPool().cutCount() != cutsBefore)
        warning(engine::formulaTextCutWarning());
}

OpenedWorkbook::~OpenedWorkbook() {
    lock_.release();
    model::destroyCurrentWorkbook();
}

const char* fileTypeName(model::FileType type) {
    for (const auto& [candidate, name] : kTypeNames) {
        if (candidate == type)
            return name;
    }
    return "native";
}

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

namespace {

int saveExcelFile(model::Workbook& book, const std::string& path, model::FileType type,
                  const std::optional<std::string>& password) {
    if (password)
        return failure("cannot save '" + path + "': a password protects native files only");
    const excel::BiffVersion version =
        type == model::FileType::Excel95 ? excel::BiffVersion::Biff5 : excel::BiffVersion::Biff8;
    platform::DocumentLock lock;
    model::clearError();
    if (!excel::saveWorkbook(book, path, version, lock))
        return fileFailure("save", path);
    lock.release();
    return 0;
}

} // namespace

int saveWorkbookFile(model::Workbook& book, const std::string& path, model::FileType type,
                     const std::optional<std::string>& password) {
    if (type == model::FileType::Excel95 || type == model::FileType::Excel97)
        return saveExcelFile(book, path, type, password);
    if (type != model::FileType::Native)
        return failure("cannot save '" + path + "': writing " + fileTypeName(type) +
                       " files is not supported yet; save as native (.tvf)");
    if (password) {
        const std::u16string text = model::utf16FromUtf8(*password);
        if (!native::setPassword(book, text, text))
            return failure();
    }
    platform::DocumentLock lock;
    model::clearError();
    if (!native::saveWorkbook(book, path, lock))
        return fileFailure("save", path);
    lock.release();
    return 0;
}

} // namespace vexa::cli
