#pragma once
// The numbers of the Column width and Row height dialogs: a column width in characters of the
// default font's "0" (as the dialog shows and reads it) and a row height in points, each way,
// and the steps that give the selection's columns or rows what the user typed.

#include "editing.h"

#include <string>

namespace vexa::editing {

// ---- column widths -------------------------------------------------------------------------

// Larger numbers of characters are taken as this one.
inline constexpr double kMaxColumnCharacters = 255;

// A width (1/256 of the "0" digit) as characters: narrow widths scale on their own, wider ones
// leave out the cell's margins first.
double columnWidthCharacters(int width);
// The same with exactly two decimals, as the dialog opens.
std::u16string columnWidthText(int width);
// What the dialog stores for a number of characters; 0 when the column is to be hidden.
int columnWidthFromCharacters(double characters);

// ---- row heights ---------------------------------------------------------------------------

// Larger heights are taken as this one.
inline constexpr double kMaxRowPoints = 409;

double rowHeightPoints(int twips);
// The height in points with up to two decimals.
std::u16string rowHeightText(int twips);
// The height in twips for a number of points; 0 when the row is to be hidden.
int rowHeightFromPoints(double points);

// ---- the dialogs' steps --------------------------------------------------------------------

// "Column Width" over the columns of the active sheet's selection; a width that comes out
// below 1 hides them and keeps their width for unhiding.
bool setSelectionColumnWidth(model::Workbook& book, double characters);
// "Row Height" over the rows of the selection; below 1 point hides them.
bool setSelectionRowHeight(model::Workbook& book, double points);

} // namespace vexa::editing
