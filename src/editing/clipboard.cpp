#include "clipboard.h"

#include "structure.h"

#include "display/display.h"
#include "formula/cell_entry.h"
#include "formula/evaluator.h"
#include "io/io.h"
#include "native/native.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace vexa::editing {
namespace {

using model::RangeRef;

ClipboardState theState;

bool spansWholeColumns(const RangeRef& range) {
    return range.firstRow == 0 && range.lastRow == model::kLastRow;
}

bool spansWholeRows(const RangeRef& range) {
    return range.firstColumn == 0 && range.lastColumn == model::kLastColumn;
}

int heightOf(const RangeRef& range) {
    return range.lastRow - range.firstRow + 1;
}

int widthOf(const RangeRef& range) {
    return range.lastColumn - range.firstColumn + 1;
}

// The rectangle of that size at the cell; none when it would leave the grid.
std::optional<RangeRef> rectangleAt(int column, int row, int width, int height) {
    if (!model::isValidCell(column + width - 1, row + height - 1))
        return std::nullopt;
    return RangeRef{static_cast<std::uint16_t>(row), static_cast<std::int16_t>(column),
                    static_cast<std::uint16_t>(row + height - 1),
                    static_cast<std::int16_t>(column + width - 1)};
}

std::optional<RangeRef> intersection(const RangeRef& a, const RangeRef& b) {
    if (!a.intersects(b))
        return std::nullopt;
    return RangeRef{std::max(a.firstRow, b.firstRow), std::max(a.firstColumn, b.firstColumn),
                    std::min(a.lastRow, b.lastRow), std::min(a.lastColumn, b.lastColumn)};
}

RangeRef shifted(const RangeRef& range, int columns, int rows) {
    return RangeRef{static_cast<std::uint16_t>(range.firstRow + rows),
                    static_cast<std::int16_t>(range.firstColumn + columns),
                    static_cast<std::uint16_t>(range.lastRow + rows),
                    static_cast<std::int16_t>(range.lastColumn + columns)};
}

// False, with code 31, for a selection of whole columns.
bool notWholeColumns(const RangeRef& selection) {
    if (!spansWholeColumns(selection))
        return true;
    model::setError(model::ErrorCode::SelectionOutOfBounds);
    return false;
}

bool runNow(model::Workbook& book, const Program& program) {
    return !program.empty() && formula::evaluator().runProgram(book, program.code());
}

// ---- 225: clearing part of the selection --------------------------------------------------

template <class Visit>
void forEachUsedCell(model::Sheet& sheet, const RangeRef& range, Visit visit) {
    for (int row = sheet.nextRow(range.firstRow - 1); row <= range.lastRow;
         row = sheet.nextRow(row)) {
        for (int column = sheet.nextUsed(row, range.firstColumn - 1); column <= range.lastColumn;
             column = sheet.nextUsed(row, column))
            visit(column, row, *sheet.cellAt(column, row));
    }
}

void resetWholeRows(model::Sheet& sheet, const RangeRef& range) {
    for (int row = sheet.nextRow(range.firstRow - 1); row <= range.lastRow;
         row = sheet.nextRow(row)) {
        model::Row& record = *sheet.ensureRow(row);
        record.flags = 0;
        record.style = 0;
        record.height = static_cast<std::uint16_t>(sheet.defaultRowHeight());
    }
}

// A cleared cell in a row or column that has a style of its own shows the default format.
void giveDefaultStyleUnderStyledBands(model::Sheet& sheet, const RangeRef& range) {
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        const model::Row* record = sheet.rowAt(row);
        const bool styledRow =
            record && (record->flags & model::kRowHasStyle) && record->style != 0;
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            if (styledRow || sheet.columnStyle(column) != 0)
                sheet.setCellStyle(column, row, 0);
        }
    }
}

bool hasStyledBand(const model::Sheet& sheet, const RangeRef& range) {
    for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
        if (sheet.columnStyle(column) != 0)
            return true;
    }
    for (int row = sheet.nextRow(range.firstRow - 1); row <= range.lastRow;
         row = sheet.nextRow(row)) {
        if (sheet.rowAt(row)->flags & model::kRowHasStyle)
            return true;
    }
    return false;
}

void clearAll(model::Sheet& sheet, const RangeRef& range) {
    sheet.removeMergedWithin(range);
    sheet.validations().cut(range);
    if (spansWholeRows(range))
        resetWholeRows(sheet, range);
    if (spansWholeColumns(range))
        sheet.setColumnRecord(range.firstColumn, range.lastColumn, model::ColumnRecord{});
    forEachUsedCell(sheet, range, [&](int column, int row, const model::Cell&) {
        sheet.writeCell(column, row, model::Cell{});
    });
    if (hasStyledBand(sheet, range))
        giveDefaultStyleUnderStyledBands(sheet, range);
}

void clearContents(model::Sheet& sheet, const RangeRef& range) {
    forEachUsedCell(sheet, range, [&](int column, int row, const model::Cell& cell) {
        if (cell.value.kind != model::ValueKind::Empty)
            sheet.writeCell(column, row, model::Cell{model::CellValue{}, cell.style});
    });
}

void clearFormats(model::Sheet& sheet, const RangeRef& range) {
    sheet.removeMergedWithin(range);
    if (spansWholeRows(range)) {
        for (int row = sheet.nextRow(range.firstRow - 1); row <= range.lastRow;
             row = sheet.nextRow(row)) {
            model::Row& record = *sheet.ensureRow(row);
            record.style = 0;
            record.flags &= static_cast<std::uint16_t>(~model::kRowHasStyle);
            if (!(record.flags & model::kRowCustomHeight))
                record.height = static_cast<std::uint16_t>(sheet.defaultRowHeight());
        }
    }
    if (spansWholeColumns(range))
        sheet.setColumnStyle(range.firstColumn, range.lastColumn, 0);
    forEachUsedCell(sheet, range, [&](int column, int row, const model::Cell& cell) {
        if (cell.style > 0)
            sheet.setCellStyle(column, row, 0);
    });
}

// 225: the part (0 all, 1 contents, 2 formats, 3 validation) of the selection.
void clearPart(formula::Evaluator& e) {
    const int part = e.takeInteger();
    if (model::Sheet* sheet = e.workbook().activeSheet())
        clearRange(*sheet, sheet->view().selection, static_cast<ClearPart>(part));
}

// ---- 227: repeating a block over the selection --------------------------------------------

void copyCells(model::Sheet& sheet, const RangeRef& block, int columns, int rows) {
    forEachUsedCell(sheet, block, [&](int column, int row, const model::Cell& cell) {
        const model::CellValue value =
            model::duplicateValue(cell.value, column + columns, row + rows, sheet.index(), nullptr);
        sheet.writeCell(column + columns, row + rows, model::Cell{value, cell.style});
    });
}

void copyMerged(model::Sheet& sheet, const RangeRef& block, int columns, int rows) {
    std::vector<RangeRef> inside;
    for (const RangeRef& merged : sheet.mergedRanges()) {
        if (merged.within(block))
            inside.push_back(merged);
    }
    for (const RangeRef& merged : inside)
        sheet.addMerged(shifted(merged, columns, rows));
}

struct ValidationPiece {
    int entry;
    RangeRef range;
};

std::vector<ValidationPiece> validationIn(const model::Sheet& sheet, const RangeRef& block) {
    std::vector<ValidationPiece> pieces;
    const model::ValidationList& list = sheet.validations();
    for (int i = 0; i < list.size(); ++i) {
        if (const auto part = intersection(list[i].range, block))
            pieces.push_back({i, *part});
    }
    return pieces;
}

// Every tile of the area at the block's size, the block's own place left out.
template <class Visit> void forEachTile(const RangeRef& area, const RangeRef& block, Visit visit) {
    for (int row = area.firstRow; row + heightOf(block) - 1 <= area.lastRow;
         row += heightOf(block)) {
        for (int column = area.firstColumn; column + widthOf(block) - 1 <= area.lastColumn;
             column += widthOf(block)) {
            if (row != block.firstRow || column != block.firstColumn)
                visit(column - block.firstColumn, row - block.firstRow);
        }
    }
}

// 227: the block given as a reference is repeated over the selection: values, styles, merged
// ranges and validation rules.
void repeatBlock(formula::Evaluator& e) {
    const RangeRef block = e.takeReference().range;
    model::Sheet* sheet = e.workbook().activeSheet();
    if (!e.takePendingError() || !sheet)
        return;
    const RangeRef area = sheet->view().selection;
    // The tiles lose their rules first, so that the block's own entries keep their places.
    forEachTile(area, block, [&](int columns, int rows) {
        sheet->validations().cut(shifted(block, columns, rows));
    });
    const std::vector<ValidationPiece> pieces = validationIn(*sheet, block);
    forEachTile(area, block, [&](int columns, int rows) {
        copyCells(*sheet, block, columns, rows);
        copyMerged(*sheet, block, columns, rows);
        for (const ValidationPiece& piece : pieces)
            sheet->validations().addShared(piece.entry, shifted(piece.range, columns, rows),
                                           sheet->validations().size());
    });
}

// ---- pasting a block ----------------------------------------------------------------------

// A cut is good for one paste, and only while our own block is still on the clipboard.
void noticeOwnerChange(const platform::Host& host) {
    if (theState.held && host.clipboardSerial() != theState.serial)
        theState = ClipboardState{};
}

// What the block reader gave as the failure becomes a clipboard error, unless it is one the
// user must see as such (off the grid, merged cells, memory).
void blameClipboard() {
    using model::ErrorCode;
    const ErrorCode code = model::currentError();
    if (code == ErrorCode::SelectionOutOfBounds || code == ErrorCode::CannotFillMerged ||
        code == ErrorCode::OutOfMemory)
        return;
    model::clearError();
    model::setError(ErrorCode::Clipboard);
}

// Reads the block into a scratch workbook first, at the same cell and with the same
// switches: whatever is wrong with the bytes shows there, before the workbook is touched.
// Answers the area the block covers.
std::optional<RangeRef> checkBlock(model::Workbook& book, std::span<const std::uint8_t> bytes,
                                   platform::Host& host) {
    const model::SheetView& view = book.activeSheet()->view();
    model::Workbook scratch(1);
    scratch.pasteOptions() = book.pasteOptions();
    scratch.sheet(0).view().activeColumn = view.activeColumn;
    scratch.sheet(0).view().activeRow = view.activeRow;
    io::MemoryStream stream(bytes);
    if (!native::pasteBlock(scratch, stream, host).ok) {
        blameClipboard();
        return std::nullopt;
    }
    return scratch.sheet(0).view().selection;
}

// The width and height a block repeats to: a selection of more than one cell, not inside the
// block, whose height and width are whole multiples of the block's (one row or one column
// counting as the block's height or width). None when the block is pasted once.
struct Size {
    int width;
    int height;
};
std::optional<Size> repeatSize(const RangeRef& selected, const RangeRef& block) {
    const int height = heightOf(selected) == 1 ? heightOf(block) : heightOf(selected);
    const int width = widthOf(selected) == 1 ? widthOf(block) : widthOf(selected);
    const bool oneCell = heightOf(selected) == 1 && widthOf(selected) == 1;
    if (oneCell || selected.within(block) || height % heightOf(block) != 0 ||
        width % widthOf(block) != 0)
        return std::nullopt;
    if (height == heightOf(block) && width == widthOf(block))
        return std::nullopt;
    return Size{width, height};
}

// What follows the cells of a paste, both when it first happens and in its do program: the
// move of the references into a cut rectangle, the repeat, row heights and recalculation.
void recordAfterPaste(ProgramBuilder& program, const model::Workbook& book, const RangeRef& block,
                      const std::optional<RangeRef>& area, const std::optional<RangeRef>& cutFrom) {
    const int sheet = book.activeSheet()->index();
    if (cutFrom)
        recordMoveReferences(program, sheet, *cutFrom, block.firstColumn, block.firstRow);
    if (area) {
        recordSelect(program, book, *area);
        program.pushReference(sheet, block);
        program.call(kRepeatBlock);
    }
    program.call(kFitRowHeights);
    program.call(kRecalculate);
}

// The cut rectangle whose references follow the pasted cells: only a pending cut on the
// sheet pasted into.
std::optional<RangeRef> pendingCutOn(const model::Sheet& sheet) {
    if (!theState.held || !theState.cut || theState.sheet != sheet.index())
        return std::nullopt;
    return theState.range;
}

// The do program puts the pasted cells back as they stand now, so that a redo needs no
// clipboard; what follows them runs through the same operations now and on redo.
void pasteFollowUp(model::Workbook& book, ProgramBuilder& redo, const RangeRef& block,
                   const std::optional<RangeRef>& area, const std::optional<RangeRef>& cutFrom) {
    recordSnapshot(redo, book);
    recordAfterPaste(redo, book, block, area, cutFrom);
    ProgramBuilder now;
    recordAfterPaste(now, book, block, area, cutFrom);
    runNow(book, now.finish());
}

bool pasteOwnBlock(model::Workbook& book, std::span<const std::uint8_t> bytes,
                   platform::Host& host) {
    model::Sheet& sheet = *book.activeSheet();
    const std::optional<RangeRef> block = checkBlock(book, bytes, host);
    if (!block)
        return false;
    std::optional<RangeRef> area;
    if (const auto size = repeatSize(sheet.view().selection, *block)) {
        area = rectangleAt(block->firstColumn, block->firstRow, size->width, size->height);
        if (!area) {
            model::setError(model::ErrorCode::SelectionOutOfBounds);
            return false;
        }
    }
    if (sheet.mergedOverlaps(area.value_or(*block))) {
        model::setError(model::ErrorCode::CannotFillMerged);
        return false;
    }
    const bool cutPasted = theState.held && theState.cut;
    // The undo program restores the whole target, every repeat included, and takes what the
    // operations that follow record while they run.
    ProgramBuilder undo;
    const RangeRef selected = sheet.view().selection;
    sheet.view().selection = area.value_or(*block);
    recordSnapshot(undo, book);
    sheet.view().selection = selected;
    ProgramBuilder redo;
    bool pasted = false;
    {
        const UndoRecording recording(undo);
        io::MemoryStream stream(bytes);
        pasted = native::pasteBlock(book, stream, host).ok;
        if (pasted)
            pasteFollowUp(book, redo, *block, area, pendingCutOn(sheet));
    }
    if (!pasted) {
        // Only memory can fail here, after the scratch read passed: put the target back.
        blameClipboard();
        runNow(book, undo.finish());
        return false;
    }
    undo.call(kRecalculate);
    if (cutPasted)
        theState.cut = false;
    history().registerStep(book, redo.finish(), undo.finish(), u"Paste", false);
    return !model::errorPending();
}

// ---- pasting text -------------------------------------------------------------------------

using Line = std::vector<std::u16string_view>;

std::vector<Line> splitText(std::u16string_view text) {
    std::vector<Line> lines;
    while (!text.empty()) {
        std::size_t end = text.find(u'\n');
        std::u16string_view line = text.substr(0, end);
        text = end == std::u16string_view::npos ? std::u16string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        Line fields;
        for (std::size_t tab; (tab = line.find(u'\t')) != std::u16string_view::npos;) {
            fields.push_back(line.substr(0, tab));
            line.remove_prefix(tab + 1);
        }
        fields.push_back(line);
        lines.push_back(std::move(fields));
    }
    return lines;
}

std::u16string printable(std::u16string_view field) {
    std::u16string kept;
    for (const char16_t unit : field) {
        if (unit >= 32)
            kept += unit;
    }
    return kept;
}

// The field as typed input, stored with the default style.
void recordField(ProgramBuilder& program, model::Workbook& book, int column, int row,
                 std::u16string_view field) {
    const std::u16string text = printable(field);
    formula::PreparedEntry entry =
        formula::prepareEntry(book, book.activeSheet()->index(), column, row, text);
    if (!entry.result.ok) {
        // A field that does not compile is kept as the text it is.
        model::clearError();
        entry.value = model::CellValue::text(
            model::stringPool().add(text.c_str(), (text.size() + 1) * sizeof(char16_t), 1));
    }
    program.pushShort(column);
    program.pushShort(row);
    program.pushShort(0);
    program.pushValue(entry.value);
    program.call(kStoreCell);
}

bool pasteText(model::Workbook& book, std::u16string_view text) {
    const std::vector<Line> lines = splitText(text);
    std::size_t width = 0;
    for (const Line& line : lines)
        width = std::max(width, line.size());
    model::Sheet& sheet = *book.activeSheet();
    const int column = sheet.view().activeColumn;
    const int row = sheet.view().activeRow;
    if (lines.empty()) {
        model::setError(model::ErrorCode::Clipboard);
        return false;
    }
    // Fields past the grid are skipped: the target ends at its edge.
    const int lastRow = std::min<int>(row + static_cast<int>(lines.size()) - 1, model::kLastRow);
    const int lastColumn = std::min<int>(column + static_cast<int>(width) - 1, model::kLastColumn);
    const RangeRef target = sheet.expandToMerged(
        RangeRef{static_cast<std::uint16_t>(row), static_cast<std::int16_t>(column),
                 static_cast<std::uint16_t>(lastRow), static_cast<std::int16_t>(lastColumn)});
    sheet.view().selection = target;
    ProgramBuilder undo;
    recordSnapshot(undo, book);
    ProgramBuilder redo;
    recordSelect(redo, book, target);
    redo.pushShort(static_cast<int>(ClearPart::All));
    redo.call(kClearPart);
    for (int r = row; r <= lastRow; ++r) {
        const Line& line = lines[static_cast<std::size_t>(r - row)];
        for (int c = column; c <= lastColumn && c - column < static_cast<int>(line.size()); ++c)
            recordField(redo, book, c, r, line[static_cast<std::size_t>(c - column)]);
    }
    redo.call(kRecalculate);
    history().registerStep(book, redo.finish(), undo.finish(), u"Paste", true);
    return !model::errorPending();
}

bool pasteFromClipboard(model::Workbook& book, platform::Host& host) {
    if (!book.activeSheet()) {
        model::setError(model::ErrorCode::Clipboard);
        return false;
    }
    noticeOwnerChange(host);
    if (const auto block = host.clipboardBlock())
        return pasteOwnBlock(book, *block, host);
    if (const auto text = host.clipboardText())
        return pasteText(book, *text);
    model::setError(model::ErrorCode::Clipboard);
    return false;
}

} // namespace

const ClipboardState& clipboardState() {
    return theState;
}

void forgetClipboard() {
    theState = ClipboardState{};
}

std::u16string copiedText(const model::Workbook& book, int sheetIndex, const RangeRef& range) {
    const model::Sheet& sheet = book.sheet(sheetIndex);
    std::u16string text;
    const int lastRow = std::min<int>(range.lastRow, sheet.lastRowIndex());
    for (int row = range.firstRow; row <= lastRow; ++row) {
        const int lastColumn = std::min<int>(range.lastColumn, sheet.lastNonBlankColumn(row));
        for (int column = range.firstColumn; column <= lastColumn; ++column) {
            if (column > range.firstColumn)
                text += u'\t';
            text += display::valueToText(sheet.readCell(column, row).value);
        }
        text += u"\r\n";
    }
    return text;
}

bool copy(model::Workbook& book, platform::Host& host) {
    const model::Sheet* sheet = book.activeSheet();
    io::MemoryStream stream;
    if (!sheet || !native::writeBlock(book, sheet->view().selection, stream)) {
        model::setError(model::ErrorCode::Clipboard);
        return false;
    }
    stream.flush();
    const std::span<const std::uint8_t> bytes = stream.bytes();
    const int sheetIndex = sheet->index();
    const RangeRef range = sheet->view().selection;
    // Rendered from the workbook of the moment another program asks, as long as the copy is
    // still ours.
    auto render = [sheetIndex, range]() -> std::u16string {
        const model::Workbook* current = model::currentWorkbook();
        if (!theState.held || !current || sheetIndex >= current->sheetCount())
            return {};
        return copiedText(*current, sheetIndex, range);
    };
    if (!host.putClipboard(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), render)) {
        model::setError(model::ErrorCode::Clipboard);
        return false;
    }
    theState = ClipboardState{true, sheetIndex, range, false, host.clipboardSerial()};
    return true;
}

bool cut(model::Workbook& book, platform::Host& host) {
    if (!book.activeSheet() || !notWholeColumns(book.activeSheet()->view().selection) ||
        !copy(book, host))
        return false;
    theState.cut = true;
    ProgramBuilder redo;
    recordSelect(redo, book);
    redo.pushShort(static_cast<int>(ClearPart::Contents));
    redo.call(kClearPart);
    redo.call(kRecalculate);
    ProgramBuilder undo;
    recordSnapshot(undo, book);
    history().registerStep(book, redo.finish(), undo.finish(), u"Cut", true);
    return !model::errorPending();
}

bool paste(model::Workbook& book, platform::Host& host) {
    model::PasteOptions contentsAlone;
    contentsAlone.formats = false;
    contentsAlone.validation = false;
    return pasteSpecial(book, contentsAlone, host);
}

bool pasteSpecial(model::Workbook& book, const model::PasteOptions& options, platform::Host& host) {
    const model::PasteOptions saved = book.pasteOptions();
    book.pasteOptions() = options;
    const bool pasted = pasteFromClipboard(book, host);
    book.pasteOptions() = saved;
    return pasted;
}

void clearRange(model::Sheet& sheet, const RangeRef& range, ClearPart part) {
    switch (part) {
    case ClearPart::All:
        clearAll(sheet, range);
        break;
    case ClearPart::Contents:
        clearContents(sheet, range);
        break;
    case ClearPart::Formats:
        clearFormats(sheet, range);
        break;
    case ClearPart::Validation:
        sheet.validations().cut(range);
        break;
    }
}

bool clear(model::Workbook& book, ClearPart part) {
    if (!book.activeSheet() || !notWholeColumns(book.activeSheet()->view().selection))
        return false;
    const bool recalculates = part == ClearPart::All || part == ClearPart::Contents;
    ProgramBuilder redo;
    recordSelect(redo, book);
    redo.pushShort(static_cast<int>(part));
    redo.call(kClearPart);
    if (recalculates)
        redo.call(kRecalculate);
    ProgramBuilder undo;
    recordSnapshot(undo, book);
    history().registerStep(book, redo.finish(), undo.finish(), u"Clear", true);
    return !model::errorPending();
}

void installClipboardOperations() {
    formula::setFunctionHandler(kClearPart, clearPart);
    formula::setFunctionHandler(kRepeatBlock, repeatBlock);
}

} // namespace vexa::editing
