/*
 * Converts the cells an event task is bound to between TaskCells and its 12-byte record image, and
 * checks the image when it is read back.
 */
#include "task.h"

namespace vexa::model {

TaskCellsRecord taskCellsRecord(const TaskCells& cells) {
    TaskCellsRecord record{};
    record.book = cells.book;
    record.firstSheet = cells.firstSheet;
    record.lastSheet = cells.lastSheet;
    record.firstRow = cells.range.firstRow;
    record.firstColumn = cells.range.firstColumn;
    record.lastRow = cells.range.lastRow;
    record.lastColumn = cells.range.lastColumn;
    return record;
}

std::optional<TaskCells> taskCellsFromRecord(const TaskCellsRecord& record) {
    TaskCells cells;
    cells.book = record.book;
    cells.firstSheet = record.firstSheet;
    cells.lastSheet = record.lastSheet;
    cells.range = RangeRef{record.firstRow, record.firstColumn, record.lastRow, record.lastColumn};
    // Unset cells skip the checks, so the other words of an unset record pass through as they were
    // stored.
    if (!cells.set())
        return cells;
    const RangeRef& range = cells.range;
    const bool inGrid = range.firstColumn >= 0 && range.lastColumn <= kLastColumn &&
                        range.firstColumn <= range.lastColumn && range.firstRow <= range.lastRow;
    // The every-sheet pair has a first sheet of 255 above a last sheet of 245, so it is exempt
    // from the order test.
    const bool sheetsInOrder = cells.everySheet() || cells.firstSheet <= cells.lastSheet;
    if (!inGrid || !sheetsInOrder)
        return std::nullopt;
    return cells;
}

} // namespace vexa::model
