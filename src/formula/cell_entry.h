#pragma once
// Cell entry: what a user types into a cell becomes its value. A formula is compiled, stored
// and registered; then the workbook is recalculated from the changed cell, at once or at the
// end of the enclosing DeferredRecalculation scope.

#include "parser.h"
#include "reference.h"

#include <optional>
#include <string_view>

namespace vexa::formula {

struct EntryResult {
    bool ok = true;
    int errorOffset = -1; // where a formula's compile error happened; its code is pending
    bool textCut = false; // the typed text (or a formula's text constant) was cut to the limit
};

// Types the text into a cell of a sheet. A cell whose number format is the text format keeps
// the characters as typed; a new date, time or percentage gives the cell a fitting format
// unless it already has one of that kind. A text longer than a value may hold is cut to
// model::kMaxTextLength units, and the result says so.
EntryResult enterCell(model::Workbook& book, int sheet, int column, int row,
                      std::u16string_view text);

// What typing the text into the cell would store, made without storing it: the value, owned
// by the caller (Empty when the result is not ok), and the style the cell then has. Commands
// that record the entry as an undo step store it themselves.
struct PreparedEntry {
    EntryResult result;
    model::CellValue value;
    std::int16_t style = model::kNoStyle;
};
PreparedEntry prepareEntry(model::Workbook& book, int sheet, int column, int row,
                           std::u16string_view text);

// The cell a reference text names on the first sheet ("B7", "$C$3"); none when it is no cell.
std::optional<CellPosition> parseCellName(std::u16string_view text);

} // namespace vexa::formula
