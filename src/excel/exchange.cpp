#include "exchange.h"

#include "formula/code_builder.h"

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
    for (int r = sheet.nextRow(-1); r < model::kRowCount; r = sheet.nextRow(r)) {
        if (sheet.lastUsedColumn(r) >= 0)
            last = r;
    }
    return last;
}

bool rowWanted(const model::Sheet& sheet, int row, int lastCellRow) {
    if (sheet.lastUsedColumn(row) >= 0)
        return true;
    const model::Row& record = *sheet.rowAt(row);
    return row <= lastCellRow + kEmptyRowsKept &&
           ((record.height & model::kRowHeightMask) != sheet.defaultRowHeight() ||
            record.style != 0 || record.flags != 0);
}

} // namespace vexa::excel
