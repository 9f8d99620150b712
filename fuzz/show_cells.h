#pragma once
// Shows every non-empty cell of a workbook as the user would see it: its display text and,
// for a formula, its printed text. Reader fuzz targets run it over what they read, so that
// whatever a file brought in is also displayed and printed.

#include "formula/printer.h"
#include "model/model.h"

namespace vexa::fuzz {

inline void showCell(const model::Workbook& book, const model::Sheet& sheet, int column, int row) {
    std::u16string text;
    sheet.textAt(column, row, text);
    if (const model::Formula* formula = sheet.formulaAt(column, row)) {
        const formula::FormulaOrigin origin{formula->row, formula->column, formula->sheet};
        formula::printFormula(model::formulaPool().code(formula->code), origin, book);
    }
    model::clearError();
}

inline void showCells(const model::Workbook& book) {
    for (int s = 0; s < book.sheetCount(); ++s) {
        const model::Sheet& sheet = book.sheet(s);
        for (int row = sheet.nextRow(-1); row < model::kRowCount; row = sheet.nextRow(row)) {
            for (int column = sheet.nextNonBlank(row, -1); column < model::kColumnCount;
                 column = sheet.nextNonBlank(row, column))
                showCell(book, sheet, column, row);
        }
    }
}

} // namespace vexa::fuzz
