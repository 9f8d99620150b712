#pragma once
// Inserting and deleting whole rows or columns, and keeping every formula pointing at the
// cells it meant when cells move: after an insertion, a deletion or the paste of cut cells
// the references of the workbook's formulas, defined names and validation formulas are
// rewritten in their compiled code.

#include "editing.h"

#include "model/model.h"

namespace vexa::editing {

// ---- the move ------------------------------------------------------------------------------

// A rectangle of the grid that may be empty (first > last) or reach past the last row, which
// a RangeRef cannot hold.
struct Area {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = -1;
    int lastColumn = -1;

    bool contains(int column, int row) const {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    bool spansAllRows() const { return firstRow <= 0 && lastRow >= model::kLastRow; }
    bool spansAllColumns() const { return firstColumn <= 0 && lastColumn >= model::kLastColumn; }
};

// Cells of one sheet that move by (rowShift, columnShift). References to the source follow
// it; references into the destination that are not in the source name cells that were
// overwritten, pushed off the sheet or deleted, and become invalid.
struct CellMove {
    int sheet = 0;
    Area source;
    Area destination;
    int rowShift = 0;
    int columnShift = 0;
    // The paste of cut cells: the moved formulas already stand at their destinations.
    bool pasted = false;
};

// The moves of inserting or deleting the rows (columns) first..last of a sheet.
CellMove insertionMove(int sheet, bool columns, int first, int last);
CellMove deletionMove(int sheet, bool columns, int first, int last);

// Rewrites the references of every formula of the chain, of the defined names and of the
// validation formulas of every sheet for the move, and moves the origins of the formulas in
// the source. Shared code is copied before it changes. While an undo program is recorded, it
// receives, before each formula's first change, what stores the unchanged formula back.
void adjustReferences(model::Workbook& book, const CellMove& move);

// ---- operations ----------------------------------------------------------------------------

// Insert or delete the rows (columns = false) or columns of the active sheet's selection as
// it is, without recording: the structure changes, merged and validation ranges shift, and
// the references are adjusted. Refused with code 64, changing nothing, for all rows or all
// columns of the sheet.
bool insertCells(model::Workbook& book, bool columns);
bool deleteCells(model::Workbook& book, bool columns);

// After cut cells were pasted on the sheet they came from: the references to the source
// range now name the cells at the destination, on the active sheet.
void moveReferences(model::Workbook& book, const model::RangeRef& source, int destinationColumn,
                    int destinationRow);
// Writes what repeats that adjustment (operation 231: destination first, then the source).
void recordMoveReferences(ProgramBuilder& program, int sheet, const model::RangeRef& source,
                          int destinationColumn, int destinationRow);

// ---- commands ------------------------------------------------------------------------------

// The Insert Cells and Delete Cells commands, each one undoable step ("Insert", "Delete"). A
// selection that spans whole rows or whole columns is taken as it is; any other is widened
// to whole columns when columnsWhenAsked is set (the dialog's answer), else to whole rows,
// and then over the merged ranges it meets. Undoing brings back everything the step
// destroyed or rewrote: deleted cells, cells pushed off the sheet by an insertion, and the
// formulas whose references were adjusted or invalidated.
bool insertCellsCommand(model::Workbook& book, bool columnsWhenAsked);
bool deleteCellsCommand(model::Workbook& book, bool columnsWhenAsked);

// Installs the handlers of operations 229 (insert), 230 (delete) and 231 (move adjustment).
void installStructureOperations();

} // namespace vexa::editing
