// The values of linked workbooks. The evaluator asks for a cell of a linked workbook's sheet;
// the first question about a sheet reads all of that sheet's values from the linked file into
// the workbook's cache, and every later question is answered from there, whether the cell was
// found or not, so that each linked sheet's file is read once while the workbook stays open.

#include "engine_internal.h"

#include "excel/excel.h"
#include "formula/evaluator.h"
#include "io/io.h"
#include "native/native.h"

#include <algorithm>

namespace vexa::engine {
namespace {

using model::CellValue;
using model::ErrorCode;

// A stored part of a linked path names a folder of its own when it starts at a root ("\" or
// "/") or names a drive (it holds a ":").
bool isRelative(std::u16string_view part) {
    const bool fromRoot = !part.empty() && (part.front() == u'\\' || part.front() == u'/');
    return !fromRoot && part.find(u':') == std::u16string_view::npos;
}

// Stored paths may be in the handheld's form: a backslash separates folders, and a drive
// names no folder here, so "C:\Data\" is the folder "/Data/".
std::u16string hostPath(std::u16string path) {
    if (path.size() >= 2 && path[1] == u':')
        path.erase(0, 2);
    std::replace(path.begin(), path.end(), u'\\', u'/');
    return path;
}

// The linked file: its stored folder and name, after the folder of the workbook that links
// to it when both are relative and that workbook was read from a file.
std::string linkedFilePath(const model::Workbook& book, const model::ExternalBook& external) {
    std::u16string path = hostPath(external.path + external.name);
    const std::u16string_view own = book.path();
    const std::size_t slash = own.rfind(u'/');
    if (isRelative(external.path) && isRelative(external.name) && slash != own.npos)
        path.insert(0, own.substr(0, slash + 1));
    return model::utf8FromUtf16(path);
}

void readLinkedFile(const model::Workbook& book, const model::ExternalBook& external,
                    const std::u16string& sheetName, model::LinkedSheetValues& values) {
    const std::string path = linkedFilePath(book, external);
    const model::LinkedValueSink store = [&](int column, int row, CellValue value) {
        values.store(column, row, value);
    };
    switch (io::fileTypeForPath(external.name)) {
    case model::FileType::Native:
        native::readLinkedSheet(path, sheetName, store);
        return;
    case model::FileType::Excel95:
    case model::FileType::Excel97:
    case model::FileType::ExcelLink:
        excel::readLinkedSheet(path, sheetName, store);
        return;
    default:
        return; // no other type holds values a formula can link to
    }
}

// A linked file that cannot be read leaves its cells at NA and tells the user nothing; only a
// file too new to read and running out of memory are reported.
void loadSheet(const model::Workbook& book, const model::ExternalBook& external,
               const std::u16string& sheetName, model::LinkedSheetValues& values) {
    values.markLoaded();
    ErrorCode reported = ErrorCode::None;
    {
        const model::PendingErrorScope scope(model::PendingErrorScope::WhileActing::ClearPending);
        readLinkedFile(book, external, sheetName, values);
        const ErrorCode code = model::currentError();
        if (code == ErrorCode::NewerVersion || code == ErrorCode::OutOfMemory)
            reported = code;
    }
    if (reported != ErrorCode::None)
        model::setError(reported);
}

CellValue linkedValue(const model::Workbook& book, int linkedBook, int sheet, int column, int row) {
    if (linkedBook <= 0 || linkedBook >= book.externalBookCount())
        return CellValue::empty();
    const model::ExternalBook& external = book.externalBook(linkedBook);
    if (sheet < 0 || static_cast<std::size_t>(sheet) >= external.sheets.size())
        return CellValue::empty();
    model::LinkedSheetValues& values = external.valuesOf(sheet);
    if (!values.loaded())
        loadSheet(book, external, external.sheets[static_cast<std::size_t>(sheet)], values);
    const CellValue* value = values.find(column, row);
    return value ? *value : CellValue::empty();
}

} // namespace

void installLinkedValues() {
    formula::setLinkedValueSource(&linkedValue);
}

} // namespace vexa::engine
