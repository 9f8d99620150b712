#include "format_commands.h"

#include "format_internal.h"

#include <algorithm>

namespace vexa::editing {
namespace {

constexpr std::u16string_view kRowHeightStep = u"Row Height";
constexpr std::u16string_view kColumnWidthStep = u"Column Width";
constexpr std::u16string_view kAlignmentStep = u"Alignment";
constexpr std::u16string_view kFormatCellsStep = u"Format Cells";

// Writes what brings the rows' records back as they are now. A row without a record comes
// back as the record that reads the same: default height, no flags, no style.
void recordRowRecords(ProgramBuilder& program, const model::Sheet& sheet, int first, int last) {
    for (int row = first; row <= last; ++row) {
        const model::Row* record = sheet.rowAt(row);
        program.pushShort(row);
        program.pushShort(record ? record->height : sheet.defaultRowHeight());
        program.pushShort(record ? record->flags : 0);
        program.pushShort(record ? record->style : 0);
        program.call(kRestoreRow);
    }
}

// A "Row Height" step over the rows first..last of the active sheet, or a "Column Width" step
// over its columns; `write` writes the do program's operations for one row or column.
template <class Write>
bool lineStep(model::Workbook& book, bool columns, int first, int last, Write write) {
    first = std::max(first, 0);
    last = std::min(last, columns ? model::kLastColumn : model::kLastRow);
    ProgramBuilder redo;
    ProgramBuilder undo;
    recordSelect(redo, book);
    recordSelect(undo, book);
    for (int line = first; line <= last; ++line)
        write(redo, line);
    if (columns)
        recordColumnRecords(undo, *book.activeSheet(), first, last);
    else
        recordRowRecords(undo, *book.activeSheet(), first, last);
    return history().registerAndRun(book, redo, undo,
                                    std::u16string(columns ? kColumnWidthStep : kRowHeightStep));
}

// A step on the active sheet's selection, undone by its snapshot; `write` writes the do
// program's operations after the selection. With fitRows both programs end by fitting the
// row heights.
template <class Write>
bool selectionStep(model::Workbook& book, std::u16string_view name, bool fitRows, Write write) {
    ProgramBuilder redo;
    ProgramBuilder undo;
    recordSelect(redo, book);
    write(redo);
    recordSnapshot(undo, book);
    // Whole rows take the new style in their records, also where they had none, and the
    // snapshot restores only the records there were.
    const model::RangeRef range = book.activeSheet()->view().selection;
    if (internal::restylesRowRecords(range))
        recordRowRecords(undo, *book.activeSheet(), range.firstRow, range.lastRow);
    if (fitRows) {
        redo.call(kFitRowHeights);
        undo.call(kFitRowHeights);
    }
    return history().registerAndRun(book, redo, undo, std::u16string(name));
}

// The style the active cell shows, whose state the format buttons follow.
const model::StyleRecord& activeCellStyle(const model::Workbook& book) {
    const model::Sheet& sheet = *book.activeSheet();
    const int style = sheet.displayStyle(sheet.view().activeColumn, sheet.view().activeRow);
    return book.style(std::max(style, 0));
}

bool switchFontButton(model::Workbook& book, UndoOperation operation) {
    const internal::FontSwitch& button = internal::fontSwitch(operation);
    const model::FontRecord& font = book.font(activeCellStyle(book).font);
    const bool on = !internal::isSwitchedOn(font, button.field);
    return selectionStep(book, button.stepName, false, [&](ProgramBuilder& program) {
        program.pushShort(on ? 1 : 0);
        program.call(operation);
    });
}

void writeRowHidden(ProgramBuilder& program, int row, bool hidden) {
    program.pushShort(row);
    program.pushShort(hidden ? 1 : 0);
    program.call(kSetRowHidden);
}

void writeColumnHidden(ProgramBuilder& program, int column, bool hidden) {
    program.pushShort(column);
    program.pushShort(hidden ? 1 : 0);
    program.call(kSetColumnHidden);
}

} // namespace

bool setRowHeight(model::Workbook& book, int firstRow, int lastRow, int twips) {
    if (twips < 1)
        return hideRows(book, firstRow, lastRow);
    return lineStep(book, false, firstRow, lastRow, [&](ProgramBuilder& program, int row) {
        program.pushShort(row);
        program.pushShort(std::min(twips, int{model::kRowHeightMask}));
        program.pushShort(1); // a height the user gave is custom
        program.pushShort(0);
        program.call(kSetRowHeight);
    });
}

bool hideRows(model::Workbook& book, int firstRow, int lastRow) {
    return lineStep(book, false, firstRow, lastRow,
                    [](ProgramBuilder& program, int row) { writeRowHidden(program, row, true); });
}

bool unhideRows(model::Workbook& book, int firstRow, int lastRow) {
    return lineStep(book, false, firstRow, lastRow,
                    [](ProgramBuilder& program, int row) { writeRowHidden(program, row, false); });
}

bool setColumnWidth(model::Workbook& book, int firstColumn, int lastColumn, int width) {
    return lineStep(book, true, firstColumn, lastColumn, [&](ProgramBuilder& program, int column) {
        program.pushShort(column);
        program.pushInteger(width);
        program.call(kSetColumnWidth);
    });
}

bool hideColumns(model::Workbook& book, int firstColumn, int lastColumn) {
    return lineStep(book, true, firstColumn, lastColumn, [](ProgramBuilder& program, int column) {
        writeColumnHidden(program, column, true);
    });
}

bool unhideColumns(model::Workbook& book, int firstColumn, int lastColumn) {
    return lineStep(book, true, firstColumn, lastColumn, [](ProgramBuilder& program, int column) {
        writeColumnHidden(program, column, false);
    });
}

bool switchBold(model::Workbook& book) {
    return switchFontButton(book, kSwitchBold);
}

bool switchItalic(model::Workbook& book) {
    return switchFontButton(book, kSwitchItalic);
}

bool switchUnderline(model::Workbook& book) {
    return switchFontButton(book, kSwitchUnderline);
}

bool setAlignment(model::Workbook& book, int alignment) {
    const bool general = model::horizontalAlignment(activeCellStyle(book)) == alignment;
    return selectionStep(book, kAlignmentStep, false, [&](ProgramBuilder& program) {
        program.pushShort(alignment);
        program.pushShort(general ? 1 : 0);
        program.call(kSetAlignment);
    });
}

bool formatCells(model::Workbook& book, const CellFormat& format) {
    // A new font size or wrapping changes what the rows need.
    return selectionStep(book, kFormatCellsStep, true,
                         [&](ProgramBuilder& program) { recordCellFormat(program, format); });
}

} // namespace vexa::editing
