/*
 * Installs the evaluator handlers that carry out the format commands' do and undo programs. Each
 * handler takes its arguments off the evaluator last-pushed first, then acts on the active sheet.
 * It does nothing when there is no active sheet or the row or column is out of range. Style
 * changes go through restyleSelection, which builds one Restyler per call. The Restyler maps each
 * present style index to its changed style once. Depending on the selection's shape, that mapping
 * is applied to column records, row records or each cell, and then to the used cells inside whole
 * rows or whole columns.
 */
#include "format_internal.h"

#include <algorithm>
#include <vector>

namespace vexa::editing {
namespace {

using formula::Evaluator;

model::Sheet* activeSheet(Evaluator& e) {
    return e.workbook().activeSheet();
}

bool isRow(int row) {
    return row >= 0 && row < model::kRowCount;
}

bool isColumn(int column) {
    return column >= 0 && column < model::kColumnCount;
}

// 209: row, height, custom-height flag, hidden.
void setRowHeightAndHidden(Evaluator& e) {
    // Arguments come off in reverse order. For example, the Row Height command pushes row, 300, 1,
    // 0, so here hidden is false, custom is true, the height is 300 and the row is taken last. All
    // four are taken before the sheet check, so they leave the evaluator even when nothing is
    // done.
    const bool hidden = e.takeInteger() != 0;
    const bool custom = e.takeInteger() != 0;
    const int height = e.takeInteger();
    const int row = e.takeInteger();
    model::Sheet* sheet = activeSheet(e);
    if (!sheet || !isRow(row))
        return;
    sheet->setRowHeight(row, height, custom);
    // A row that is shown and has no record needs none.
    if (hidden || sheet->rowExists(row))
        sheet->setRowHidden(row, hidden);
}

// 210: height, custom flag.
void setDefaultRowHeight(Evaluator& e) {
    const bool custom = e.takeInteger() != 0;
    const int height = e.takeInteger();
    if (model::Sheet* sheet = activeSheet(e)) {
        sheet->setDefaultRowHeight(height);
        sheet->setCustomDefaultRowHeight(custom);
    }
}

// 211: row, hidden.
void setRowHidden(Evaluator& e) {
    const bool hidden = e.takeInteger() != 0;
    const int row = e.takeInteger();
    model::Sheet* sheet = activeSheet(e);
    if (sheet && isRow(row))
        sheet->setRowHidden(row, hidden);
}

// 212: column, width; width 0 hides the column.
void setColumnWidth(Evaluator& e) {
    const int width = e.takeInteger();
    const int column = e.takeInteger();
    model::Sheet* sheet = activeSheet(e);
    if (sheet && isColumn(column))
        sheet->setColumnWidth(column, column, width);
}

// 213 and 242: column, hidden.
void setColumnHidden(Evaluator& e) {
    const bool hidden = e.takeInteger() != 0;
    const int column = e.takeInteger();
    model::Sheet* sheet = activeSheet(e);
    if (sheet && isColumn(column))
        sheet->setColumnHidden(column, column, hidden);
}

// 214, 215, 216: on. The command decided from the active cell whether the button turns the
// field on or off, so that a redo does the same whatever the cell holds by then.
template <UndoOperation operation> void switchFontField(Evaluator& e) {
    // The button pushes one value; the field comes from the template's operation through
    // kFontSwitches, so the three instantiations differ only in the field they switch.
    const bool on = e.takeInteger() != 0;
    const model::FontField field = internal::fontSwitch(operation).field;
    if (model::Sheet* sheet = activeSheet(e))
        internal::restyleSelection(*sheet, [&](model::Workbook& book, model::StyleRecord& style) {
            internal::switchFont(book, style, field, on);
        });
}

// 220: the 40 values of cell_format.def.
void applyCellFormat(Evaluator& e) {
    // The 40 values are taken whether or not a sheet is active, so the evaluator's stack is
    // emptied the same way in both cases.
    const CellFormat format = internal::takeCellFormat(e);
    if (model::Sheet* sheet = activeSheet(e))
        internal::restyleSelection(*sheet, [&](model::Workbook& book, model::StyleRecord& style) {
            internal::applyCellFormat(book, style, format);
        });
}

// 226.
void fitRowHeights(Evaluator& e) {
    // Takes no arguments. selectionStep appends this call to both the do and the undo program, so
    // rows are refitted after a snapshot is restored too.
    if (model::Sheet* sheet = activeSheet(e))
        editing::fitRowHeights(*sheet);
}

// 232: column.
void fitColumnWidth(Evaluator& e) {
    const int column = e.takeInteger();
    model::Sheet* sheet = activeSheet(e);
    if (sheet && isColumn(column))
        editing::fitColumnWidth(*sheet, column);
}

// 233: row.
void fitRowHeight(Evaluator& e) {
    const int row = e.takeInteger();
    model::Sheet* sheet = activeSheet(e);
    if (sheet && isRow(row))
        editing::fitRowHeight(*sheet, row);
}

// 235: alignment, and a flag that gives the general alignment instead.
void setAlignment(Evaluator& e) {
    // When the flag is set, the requested alignment is discarded. For example, pressing Center on
    // an already centred active cell pushes 2 then 1, and the selection gets alignment 0.
    const bool general = e.takeInteger() != 0;
    const int requested = e.takeInteger();
    const int alignment = general ? 0 : requested;
    if (model::Sheet* sheet = activeSheet(e))
        internal::restyleSelection(*sheet, [&](model::Workbook&, model::StyleRecord& style) {
            model::setHorizontalAlignment(style, alignment);
        });
}

// ---- restyling ------------------------------------------------------------------------------

bool spansWholeColumns(const model::RangeRef& range) {
    // A selection of all rows counts as whole columns, so selecting the whole sheet restyles
    // column records, not row records.
    return range.firstRow == 0 && range.lastRow == model::kLastRow;
}

// The style each present style becomes, found or added once per present style.
class Restyler {
public:
    // done_ has one slot per style that exists now, with -1 meaning not yet mapped. Styles added
    // while restyling fall outside it and are mapped anew on each call.
    Restyler(model::Workbook& book, const internal::StyleChange& change)
        : book_(book), change_(change), done_(static_cast<std::size_t>(book.styleCount()), -1) {}

    int operator()(int style) {
        // A negative style is treated as style 0. For example, ten cells of style 5 call the
        // change and findOrAddStyle once; the other nine calls return done_[5].
        style = std::max(style, 0);
        if (style < static_cast<int>(done_.size()) && done_[static_cast<std::size_t>(style)] >= 0)
            return done_[static_cast<std::size_t>(style)];
        model::StyleRecord record = book_.style(style);
        change_(book_, record);
        // findOrAddStyle may grow the style table, which is why done_ is sized up front and every
        // index into it is bounds-checked.
        const int result = book_.findOrAddStyle(record);
        if (style < static_cast<int>(done_.size()))
            done_[static_cast<std::size_t>(style)] = result;
        return result;
    }

private:
    model::Workbook& book_;
    const internal::StyleChange& change_;
    std::vector<int> done_;
};

void restyleUsedCells(model::Sheet& sheet, const model::RangeRef& range, Restyler& restyled) {
    // Visits only existing rows from firstRow on, and in each row only used cells from firstColumn
    // on, stopping past lastRow and lastColumn.
    for (int row = sheet.nextRow(range.firstRow - 1); row <= range.lastRow;
         row = sheet.nextRow(row)) {
        for (int column = sheet.nextUsed(row, range.firstColumn - 1); column <= range.lastColumn;
             column = sheet.nextUsed(row, column))
            sheet.setCellStyle(column, row, restyled(sheet.formatStyle(column, row)));
    }
}

void restyleRows(model::Sheet& sheet, const model::RangeRef& range, Restyler& restyled) {
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        // ensureRow gives a record even to rows that had none. If it returns null, the loop stops
        // and later rows keep their records unchanged.
        model::Row* record = sheet.ensureRow(row);
        if (!record)
            return;
        record->style = static_cast<std::uint16_t>(restyled(record->style));
        // The flag is set even on rows whose style was 0 before.
        record->flags |= model::kRowHasStyle;
    }
}

void restyleColumns(model::Sheet& sheet, const model::RangeRef& range, Restyler& restyled) {
    // Each column is set on its own from its present column style mapped through the Restyler.
    for (int column = range.firstColumn; column <= range.lastColumn; ++column)
        sheet.setColumnStyle(column, column, restyled(sheet.columnStyle(column)));
}

// Every cell of the range is visited, blank ones included, so empty cells inside a plain range
// also take the new style.
void restyleCells(model::Sheet& sheet, const model::RangeRef& range, Restyler& restyled) {
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            sheet.setCellStyle(column, row, restyled(sheet.formatStyle(column, row)));
    }
}

} // namespace

namespace internal {

bool restylesRowRecords(const model::RangeRef& range) {
    // For example, rows 3..7 across all columns gives true; all rows and all columns gives false,
    // because the whole-columns path takes that selection.
    return range.firstColumn == 0 && range.lastColumn == model::kLastColumn &&
           !spansWholeColumns(range);
}

void restyleSelection(model::Sheet& sheet, const StyleChange& change) {
    Restyler restyled(sheet.workbook(), change);
    const model::RangeRef range = sheet.view().selection;
    if (spansWholeColumns(range))
        restyleColumns(sheet, range, restyled);
    else if (restylesRowRecords(range))
        restyleRows(sheet, range, restyled);
    else
        restyleCells(sheet, range, restyled);
    // Row and column records change only the records, so cells that already exist in those rows or
    // columns get their own styles mapped as well.
    if (spansWholeColumns(range) || restylesRowRecords(range))
        restyleUsedCells(sheet, range, restyled);
}

const FontSwitch& fontSwitch(UndoOperation operation) {
    // The result is dereferenced unchecked, so the operation must be one of the three in
    // kFontSwitches.
    return *std::find_if(kFontSwitches.begin(), kFontSwitches.end(),
                         [&](const FontSwitch& s) { return s.operation == operation; });
}

bool isSwitchedOn(const model::FontRecord& font, model::FontField field) {
    switch (field) {
    case model::FontField::Bold:
        // Any weight from kBold up counts as bold.
        return font.weight >= model::kBold;
    case model::FontField::Italic:
        return (font.attributes & model::kItalic) != 0;
    case model::FontField::Underline:
        return font.underline != 0;
    default:
        return false;
    }
}

void switchFont(model::Workbook& book, model::StyleRecord& style, model::FontField field, bool on) {
    model::FontRecord font = book.font(style.font);
    // wanted holds all three fields on or off together. Only the field set in the mask is copied
    // into font by applyFontFields, so the other fields keep their present values.
    model::FontRecord wanted = font;
    wanted.weight = on ? model::kBold : model::kNormal;
    wanted.attributes = on ? model::kItalic : 0;
    wanted.underline = on ? 1 : 0;
    model::FontFieldMask mask;
    mask.set(static_cast<std::size_t>(field));
    // The style is pointed at a found or added font only when applyFontFields reports a change;
    // otherwise it keeps its font index.
    if (model::applyFontFields(font, wanted, mask))
        style.font = static_cast<std::uint16_t>(book.findOrAddFont(font));
}

} // namespace internal

void installFormatOperations() {
    formula::setFunctionHandler(kSetRowHeight, setRowHeightAndHidden);
    formula::setFunctionHandler(kSetDefaultRowHeight, setDefaultRowHeight);
    formula::setFunctionHandler(kSetRowHidden, setRowHidden);
    formula::setFunctionHandler(kSetColumnWidth, setColumnWidth);
    formula::setFunctionHandler(kSetColumnHidden, setColumnHidden);
    // Operations 213 and 242 share one handler.
    formula::setFunctionHandler(kSetColumnHiddenAgain, setColumnHidden);
    formula::setFunctionHandler(kSwitchBold, switchFontField<kSwitchBold>);
    formula::setFunctionHandler(kSwitchItalic, switchFontField<kSwitchItalic>);
    formula::setFunctionHandler(kSwitchUnderline, switchFontField<kSwitchUnderline>);
    formula::setFunctionHandler(kApplyCellFormat, applyCellFormat);
    formula::setFunctionHandler(kFitRowHeights, fitRowHeights);
    formula::setFunctionHandler(kFitColumnWidth, fitColumnWidth);
    formula::setFunctionHandler(kFitRowHeight, fitRowHeight);
    formula::setFunctionHandler(kSetAlignment, setAlignment);
}

} // namespace vexa::editing
