#pragma once
// The formatting commands that need no dialog, each one undo step: row heights, column widths,
// hiding and unhiding, the bold, italic and underline buttons, the alignment buttons; and the
// complete cell format that the Format Cells dialog applies. They act on the active sheet;
// each answers false, recording nothing, when memory runs out (code 15 is pending).

#include "editing.h"

#include <bitset>

namespace vexa::editing {

// ---- row heights and column widths ---------------------------------------------------------

// "Row Height": the rows get the height (twips) as a custom height and are shown; a height
// below 1 hides them instead. Undo restores their row records.
bool setRowHeight(model::Workbook& book, int firstRow, int lastRow, int twips);
bool hideRows(model::Workbook& book, int firstRow, int lastRow);
bool unhideRows(model::Workbook& book, int firstRow, int lastRow);
// "Column Width": width 0 hides the columns and keeps their width for unhiding. Undo restores
// their column records.
bool setColumnWidth(model::Workbook& book, int firstColumn, int lastColumn, int width);
bool hideColumns(model::Workbook& book, int firstColumn, int lastColumn);
bool unhideColumns(model::Workbook& book, int firstColumn, int lastColumn);

// ---- the format buttons, on the selection ----------------------------------------------------

// Each button turns its font field on for the whole selection when the active cell's font has
// it off, and off when it has it on, as the toolbar shows the active cell's state.
bool switchBold(model::Workbook& book);
bool switchItalic(model::Workbook& book);
bool switchUnderline(model::Workbook& book);
// An alignment button (horizontal alignment 1 left, 2 center, 3 right): when the active cell
// is aligned so already the selection goes back to the general alignment.
bool setAlignment(model::Workbook& book, int alignment);

// ---- the complete cell format ------------------------------------------------------------------

enum class FormatGroup {
#define VEXA_FORMAT_GROUP(name) name,
#define VEXA_FORMAT_STYLE_VALUE(field, group)
#define VEXA_FORMAT_FONT_VALUE(name, group)
#include "cell_format.def"
#undef VEXA_FORMAT_GROUP
#undef VEXA_FORMAT_STYLE_VALUE
#undef VEXA_FORMAT_FONT_VALUE
    Count
};
using FormatGroups = std::bitset<static_cast<std::size_t>(FormatGroup::Count)>;

// What the Format Cells dialog applies: the groups it changed, with their values in a style
// and a font record (the style's font index is not used).
struct CellFormat {
    model::StyleRecord style;
    model::FontRecord font;
    FormatGroups groups;
};

// The format of a style with every group switched on, as the dialog opens on the active cell.
CellFormat cellFormatOf(const model::Workbook& book, int style);
// "Format Cells": the selection takes the format's switched-on groups; rows are refitted.
// Undo restores the selection's snapshot.
bool formatCells(model::Workbook& book, const CellFormat& format);

// Writes the values operation 220 takes (cell_format.def gives their order), and its call.
void recordCellFormat(ProgramBuilder& program, const CellFormat& format);

} // namespace vexa::editing
