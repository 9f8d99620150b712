/*
 * Helpers shared by the Excel readers and writers. They build a placeholder formula code that
 * evaluates to NA and find the last row holding cells. They decide which rows and column runs a
 * sheet writes, add announced sheets with a default name when the file repeats one, and split cell
 * values into numbers or text. rowWanted needs the result of lastCellRow.
 */
#include "exchange.h"

#include "formula/code_builder.h"

#include <algorithm>

namespace vexa::excel {
namespace {

// Rows without cells are written only this far beyond the last row that holds some.
constexpr int kEmptyRowsKept = 300;

} // namespace

std::int32_t newPlaceholderCode() {
    formula::CodeBuilder builder;
    builder.emit(formula::Opcode::ErrorValue, static_cast<std::uint16_t>(model::ErrorValue::NA));
    return builder.finishIntoPool();
}

int lastCellRow(const model::Sheet& sheet) {
    int last = -1;
    // Visits only the rows the sheet holds, starting before row 0, until nextRow reaches
    // kRowCount.
    for (int r = sheet.nextRow(-1); r < model::kRowCount; r = sheet.nextRow(r)) {
        if (sheet.lastUsedColumn(r) >= 0)
            last = r;
    }
    return last;
}

bool rowWanted(const model::Sheet& sheet, int row, int lastCellRow) {
    if (sheet.lastUsedColumn(row) >= 0)
        return true;
    // The row must exist in the sheet, because the result of rowAt is used without a check.
    const model::Row& record = *sheet.rowAt(row);
    // Example: the last cell row is 10; an empty styled row 310 is kept and row 311 is not.
    return row <= lastCellRow + kEmptyRowsKept &&
           ((record.height & model::kRowHeightMask) != sheet.defaultRowHeight() ||
            record.style != 0 || record.flags != 0);
}

std::vector<ColumnRun> columnRuns(const model::Sheet& sheet) {
    const auto same = [](const model::ColumnRecord& a, const model::ColumnRecord& b) {
        return a.width == b.width && a.style == b.style && a.flags == b.flags;
    };
    std::vector<ColumnRun> runs;
    const int count = std::min(sheet.columnRecordCount(), model::kColumnCount);
    for (int first = 0; first < count;) {
        const model::ColumnRecord column = sheet.columnRecord(first);
        int last = first;
        // A run grows while the next column's width, style and flags are equal. With columns 2-4
        // at width 12 and column 5 at width 0, the run is 2..4.
        while (last + 1 < count && same(column, sheet.columnRecord(last + 1)))
            ++last;
        // Default columns get no run but still end the one before them.
        if (column.width > 0 || column.style != 0 || column.flags != 0) {
            const int width = column.width > 0 ? column.width : sheet.defaultColumnWidth();
            runs.push_back({first, last, width, column});
        }
        first = last + 1;
    }
    return runs;
}

int addAnnouncedSheet(model::Workbook& book, std::u16string_view name) {
    const int index = book.addSheet(name);
    // Only a duplicate name is retried; any other failure returns the index with its error still
    // pending.
    if (index >= 0 || model::currentError() != model::ErrorCode::SheetNameExists)
        return index;
    model::clearError();
    return book.addSheet();
}

bool isNumber(model::ValueKind kind) {
    return kind == model::ValueKind::Number || kind == model::ValueKind::DateTime ||
           kind == model::ValueKind::Integer;
}

double numberOf(const model::CellValue& value) {
    // Integers are widened to double; Number and DateTime are read as doubles.
    return value.kind == model::ValueKind::Integer ? static_cast<double>(value.asInteger())
                                                   : value.asDouble();
}

std::u16string_view textOf(const model::CellValue& value) {
    // A text value without a handle yields an empty view.
    return value.kind == model::ValueKind::Text && value.asInteger() != model::kNoHandle
               ? model::stringPool().text(value.asInteger())
               : std::u16string_view{};
}

} // namespace vexa::excel
