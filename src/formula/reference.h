#pragma once
// A1 references: reading them from formula text, encoding them relative to the formula's
// origin, resolving them back to cells, and printing them.

#include "code.h"

#include "model/model.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vexa::formula {

// A position in formula text. Reading past the end gives 0.
struct Cursor {
    std::u16string_view text;
    std::size_t position = 0;

    char16_t peek(std::size_t ahead = 0) const {
        return position + ahead < text.size() ? text[position + ahead] : u'\0';
    }
    bool atEnd() const { return position >= text.size(); }
};

using model::isAsciiLetter;
using model::isDigit;
// Letters of names and unquoted sheet names: ASCII letters and the letters above Latin-1.
bool isNameLetter(char16_t c);
bool isNameCharacter(char16_t c);

// Column letters at the cursor: the 0-based column, or -1 with code 5 or 6 set.
int readColumnLetters(Cursor& cursor);
// A row number at the cursor: the 0-based row, or -1 with code 7, 8 or 9 set.
int readRowNumber(Cursor& cursor);

struct ParsedReference {
    bool isRange = false;
    RangeRef area; // a single cell is the first corner
};
// A cell or range reference at the cursor ("$A$1", "B2:C3", "a1..b2"); false with the error
// set when there is none.
bool readReference(Cursor& cursor, const FormulaOrigin& origin, ParsedReference& out);

CellRef encodeCell(int column, int row, bool columnAbsolute, bool rowAbsolute,
                   const FormulaOrigin& origin);

struct CellPosition {
    int column = 0;
    int row = 0;
    friend bool operator==(const CellPosition&, const CellPosition&) = default;
};
// Absolute cell of a reference; relative parts wrap around the grid.
inline CellPosition resolve(const CellRef& ref, const FormulaOrigin& origin) {
    CellPosition position;
    position.row = ref.rowRelative() ? (ref.rowWord + origin.row) & 0xFFFF : ref.rowWord;
    const int low = ref.columnWord & 0xFF;
    position.column = ref.columnRelative() ? (low + origin.column) & 0xFF : low;
    return position;
}
model::RangeRef resolveRange(const RangeRef& ref, const FormulaOrigin& origin);

// The cells of this workbook that a reference instruction at a position of the code covers:
// calls visit(sheet, range) for the origin's sheet of a plain cell or range, and for each
// sheet of a qualified one's span (a span past the last sheet covers nothing). Answers false
// for a reference into another workbook, true otherwise, for other instructions too.
template <class Visit>
bool forEachReferencedArea(Opcode opcode, std::span<const std::uint8_t> code, std::size_t at,
                           const FormulaOrigin& origin, int sheetCount, Visit&& visit) {
    switch (opcode) {
    case Opcode::CellReference: {
        const CellPosition cell = resolve(readOperand<CellRef>(code, at + 1), origin);
        const auto row = static_cast<std::uint16_t>(cell.row);
        const auto column = static_cast<std::int16_t>(cell.column);
        visit(origin.sheet, model::RangeRef{row, column, row, column});
        return true;
    }
    case Opcode::RangeReference:
        visit(origin.sheet, resolveRange(readOperand<RangeRef>(code, at + 1), origin));
        return true;
    case Opcode::QualifiedCell:
    case Opcode::QualifiedRange: {
        const auto ref = readOperand<QualifiedRef>(code, at + 1);
        if (ref.book != 0)
            return false;
        if (ref.firstSheet >= sheetCount || ref.lastSheet >= sheetCount)
            return true;
        RangeRef area = ref.area;
        if (opcode == Opcode::QualifiedCell)
            area.second = area.first;
        const model::RangeRef range = resolveRange(area, origin);
        for (int sheet = std::min(ref.firstSheet, ref.lastSheet);
             sheet <= std::max(ref.firstSheet, ref.lastSheet); ++sheet)
            visit(sheet, range);
        return true;
    }
    default:
        return true;
    }
}

struct SheetPrefix {
    int book = 0;
    int firstSheet = 0;
    int lastSheet = 0;
};
// A sheet prefix ("Sheet2", "Sheet1:Sheet3", "'My data'", "[Book]Sheet", "'dir\[Book]S'")
// up to, not including, the "!". False with code 2 or 25 set when it is malformed.
bool readSheetPrefix(Cursor& cursor, model::Workbook& book, SheetPrefix& out);

std::u16string columnLetters(int column);
void appendCellText(std::u16string& out, const CellRef& ref, const FormulaOrigin& origin);
void appendRangeText(std::u16string& out, const RangeRef& ref, const FormulaOrigin& origin);
// A sheet name that is not a plain name (a letter or "_" first, then name characters) is
// written between single quotes.
bool sheetNameNeedsQuotes(std::u16string_view name);
// The prefix of a qualified reference with its "!", quoted when needed.
void appendSheetPrefixText(std::u16string& out, const model::Workbook& book,
                           const QualifiedRef& ref);

} // namespace vexa::formula
