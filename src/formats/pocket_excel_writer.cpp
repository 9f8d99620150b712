// Writes a workbook as a Pocket Excel file (record layouts: pocket_excel_internal.h).
//
// Globals, in this order:
//   BOF, CODEPAGE, COUNTRY, SCL (when the active sheet is zoomed), NAME per defined name,
//   WINDOW1, FONT per font, FORMAT per format from format 1 on, XF per style,
//   BOUNDSHEET per sheet and a last one for the data sheet when tasks are kept, EOF
// Each sheet, then the data sheet:
//   BOF, COLINFO, ROW, cells (the data sheet: its labels), WINDOW2, SELECTION, PANE (when
//   frozen), EOF
//
// Formulas go out as tokens with their cached results; a formula the format has no tokens
// for goes out as the error NA beside its value, and the caller is told how many did.

#include "formats.h"

#include "pocket_excel_internal.h"

#include "excel/biff.h"
#include "excel/cell_formats.h"
#include "excel/data_sheet.h"
#include "excel/exchange.h"
#include "excel/formula_tokens.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace vexa::formats {
namespace {

using excel::isNumber;
using excel::numberOf;
using excel::RecordBuilder;
using excel::textOf;
using model::CellValue;
using model::ValueKind;
using pocket::Record;

// Streams the workbook straight to the output. Each record is assembled in record_, and emit()
// writes its type byte and body, then starts a fresh builder. run() writes the globals, each sheet
// in index order, then the data sheet. dataCells_ is computed once and decides both whether a data
// BOUNDSHEET is announced and whether its substream follows, so the substreams match what
// BOUNDSHEET announced. Formulas whose tokens cannot be written are counted in formulasAsValues_,
// which writePocketExcel turns into a warning; the width of each count cuts text at 255 or 65535
// characters.
constexpr std::size_t kMaxLength8 = 0xFF;
constexpr std::size_t kMaxLength16 = 0xFFFF;

// A counted text: the count in a byte or a word, the characters after it.
RecordBuilder& text8(RecordBuilder& record, std::u16string_view text) {
    const std::u16string_view kept = text.substr(0, kMaxLength8);
    record.u8(static_cast<std::uint8_t>(kept.size()));
    for (const char16_t c : kept)
        record.u16(c);
    return record;
}

// The same, with a word count: text past 65535 characters is dropped.
RecordBuilder& text16(RecordBuilder& record, std::u16string_view text) {
    const std::u16string_view kept = text.substr(0, kMaxLength16);
    record.u16(static_cast<std::uint16_t>(kept.size()));
    for (const char16_t c : kept)
        record.u16(c);
    return record;
}

// A palette colour as files give it; colours outside the file's range become the first.
std::uint16_t fileColour(int colour) {
    const int file = colour - pocket::kPaletteOffset;
    // For example, kPaletteOffset + 2 goes out as 2, while a colour below kPaletteOffset goes out
    // as 0.
    return static_cast<std::uint16_t>(file >= 0 && file < pocket::kFileColours ? file : 0);
}

// One Writer per save. It keeps its own code page for token writing, and the data sheet cells are
// gathered once at construction.
class Writer {
public:
    Writer(model::Workbook& book, io::ByteStream& out)
        : book_(book), out_(out), codePage_(book.codePage()),
          dataCells_(excel::dataSheetCells(book)) {}

    bool run();
    int formulasAsValues() const { return formulasAsValues_; }

private:
    void emit(Record type);
    void writeBof(std::uint16_t kind);
    void writeGlobals();
    void writeNames();
    void writeFonts();
    void writeFormats();
    void writeXf(const model::StyleRecord& style);
    void writeBoundSheets();

    void writeSheet(const model::Sheet& sheet);
    void writeColumns(const model::Sheet& sheet);
    void writeRows(const model::Sheet& sheet);
    void writeCells(const model::Sheet& sheet);
    void writeCell(int column, int row, const model::Cell& cell);
    RecordBuilder& cellHeader(int column, int row, int style);
    void writeValue(int column, int row, int style, const CellValue& value);
    void writeFormula(int column, int row, int style, const model::Formula& formula);
    void writeResult(const CellValue& result);
    void writeDataSheet();
    void writeWindow(const model::SheetView& view);

    model::Workbook& book_;
    io::ByteStream& out_;
    io::CodePage codePage_;
    std::vector<excel::DataSheetCell> dataCells_;
    RecordBuilder record_;
    int formulasAsValues_ = 0;
};

bool Writer::run() {
    writeGlobals();
    // Sheets stop at the first pending error, but the output is still flushed.
    for (int s = 0; s < book_.sheetCount() && !model::errorPending(); ++s)
        writeSheet(book_.sheet(s));
    if (!dataCells_.empty())
        writeDataSheet();
    out_.flush();
    return !model::errorPending();
}

// Records carry no length: the reader sizes each one by its type, so every body written here must
// follow the reader's layout byte for byte.
void Writer::emit(Record type) {
    const auto byte = static_cast<std::uint8_t>(type);
    out_.write(&byte, 1);
    out_.write(record_.data().data(), record_.size());
    // A fresh builder, so the next record starts empty.
    record_ = RecordBuilder();
}

void Writer::writeBof(std::uint16_t kind) {
    record_.u16(pocket::kVersion).u16(kind);
    emit(Record::Bof);
}

// ---- Globals ------------------------------------------------------------------------------

void Writer::writeGlobals() {
    writeBof(pocket::kGlobals);
    record_.u16(static_cast<std::uint16_t>(book_.codePage()));
    emit(Record::CodePage);
    // COUNTRY is two words; the reader skips their 4 bytes.
    record_.u16(1).u16(1);
    emit(Record::Country);
    const model::Sheet* active = book_.activeSheet();
    // SCL is written only when the active sheet's zoom differs from 100, as zoom over 100. The
    // reader clamps it to 25-200 and applies it to every sheet.
    if (active && active->zoom() != 100) {
        record_.u16(static_cast<std::uint16_t>(active->zoom())).u16(100);
        emit(Record::Scl);
    }
    writeNames();
    // WINDOW1 carries the active sheet's index after a leading word the reader skips.
    record_.u16(pocket::kWindow1First)
        .u16(static_cast<std::uint16_t>(active ? active->index() : 0));
    emit(Record::Window1);
    writeFonts();
    writeFormats();
    for (int s = 0; s < book_.styleCount(); ++s)
        writeXf(book_.style(s));
    writeBoundSheets();
    emit(Record::Eof);
}

// Every name goes out, so that name numbers in tokens stay those of the list; one whose code
// has no tokens in this format goes out without them.
void Writer::writeNames() {
    excel::TokenTarget target;
    target.dialect = excel::TokenDialect::PocketExcel;
    target.codePage = &codePage_;
    target.nameMode = true;
    for (int i = 0; i < book_.nameCount(); ++i) {
        const model::DefinedName& name = book_.name(i);
        std::vector<std::uint8_t> tokens;
        // A name whose code has no tokens in this format goes out with a token length of 0.
        if (name.code != model::kNoHandle &&
            !excel::writeFormulaTokens(model::formulaPool().code(name.code), model::FormulaOrigin{},
                                       target, tokens))
            tokens.clear();
        const std::u16string_view kept = std::u16string_view(name.name).substr(0, kMaxLength8);
        // A flag byte of 1 marks a name without code; the reader skips these two bytes, and the
        // two after the token length.
        record_.u8(name.code == model::kNoHandle ? 1 : 0).u8(0);
        record_.u8(static_cast<std::uint8_t>(kept.size()));
        record_.u16(static_cast<std::uint16_t>(tokens.size())).u16(0xFFFF);
        for (const char16_t c : kept)
            record_.u16(c);
        record_.bytes(tokens);
        emit(Record::Name);
    }
}

void Writer::writeFonts() {
    for (int f = 0; f < book_.fontCount(); ++f) {
        const model::FontRecord& font = book_.font(f);
        // Font colours go out relative to the palette, and readFont adds kPaletteOffset back.
        record_.u16(font.height).u16(font.attributes).u16(fileColour(font.colour));
        record_.u16(font.weight).u16(0);
        record_.u8(font.underline).u8(font.family).u8(font.characterSet).u8(0);
        text8(record_, model::faceName(font));
        emit(Record::Font);
    }
}

// Format n is the FORMAT record n - 1, which styles name as n + 232.
void Writer::writeFormats() {
    for (int f = 1; f < book_.formatCount(); ++f) {
        text8(record_, excel::formatCode(book_.format(f)));
        emit(Record::Format);
    }
}

void Writer::writeXf(const model::StyleRecord& style) {
    constexpr std::array<model::BorderSide, 4> kSides = {
        model::BorderSide::Top, model::BorderSide::Left, model::BorderSide::Bottom,
        model::BorderSide::Right};
    const int format = style.numberFormat;
    std::uint16_t protection = 0;
    if (model::isLocked(style))
        protection |= pocket::kLockedBit;
    if (model::isFormulaHidden(style))
        protection |= pocket::kHiddenBit;
    auto alignment = static_cast<std::uint8_t>(model::horizontalAlignment(style) & 0x07);
    if (model::wraps(style))
        alignment |= pocket::kWrapBit;
    // Vertical alignment goes out one higher, and readXf subtracts 1; vertical alignment 2 becomes
    // 3 in bits 4-6.
    alignment |= static_cast<std::uint8_t>(((model::verticalAlignment(style) + 1) & 0x07) << 4);
    std::uint8_t sides = 0;
    std::array<std::uint8_t, 4> colours{};
    for (std::size_t bit = 0; bit < kSides.size(); ++bit) {
        const bool line = model::borderStyle(style, kSides[bit]) != 0;
        if (line)
            sides |= static_cast<std::uint8_t>(1u << bit);
        colours[bit] = line ? pocket::kLineColour : pocket::kNoLineColour;
    }
    // A style without a fill pattern has no fill, whatever colour it keeps.
    const int fill = model::fillColour(style) - pocket::kPaletteOffset;
    // A colour outside the file palette also goes out unfilled, as kNoFill.
    const bool filled = model::fillPattern(style) != 0 && fill >= 0 && fill < pocket::kFileColours;
    record_.u16(style.font);
    // Format 0 is written as index 0. Format n goes out as n + kFirstFormatRecord - 1, which
    // formatOfIndex maps back to FORMAT record n - 1.
    record_.u16(
        static_cast<std::uint16_t>(format == 0 ? 0 : format + pocket::kFirstFormatRecord - 1));
    // The reader skips the four 0xFF bytes, and the 0xFF and 0 after the sides byte.
    record_.u32(0xFFFFFFFF).u16(protection).u8(alignment).u8(sides).u8(0xFF).u8(0);
    record_.u16(static_cast<std::uint16_t>(filled ? fill : pocket::kNoFill));
    for (const std::uint8_t colour : colours)
        record_.u8(colour);
    record_.u16(0);
    emit(Record::Xf);
}

void Writer::writeBoundSheets() {
    for (int s = 0; s < book_.sheetCount(); ++s) {
        record_.u8(0);
        text8(record_, book_.sheet(s).name());
        emit(Record::BoundSheet);
    }
    // The data sheet is announced last, matching writeDataSheet running after every other sheet,
    // because the reader pairs BOFs with BOUNDSHEETs in order.
    if (dataCells_.empty())
        return;
    record_.u8(0);
    text8(record_, excel::kDataSheetName);
    emit(Record::BoundSheet);
}

// ---- Sheets -------------------------------------------------------------------------------

void Writer::writeSheet(const model::Sheet& sheet) {
    writeBof(pocket::kSheet);
    writeColumns(sheet);
    writeRows(sheet);
    writeCells(sheet);
    writeWindow(sheet.view());
    emit(Record::Eof);
}

// One record per run of columns with the same settings that are not the default ones.
void Writer::writeColumns(const model::Sheet& sheet) {
    for (const excel::ColumnRun& run : excel::columnRuns(sheet)) {
        record_.u16(static_cast<std::uint16_t>(run.first))
            .u16(static_cast<std::uint16_t>(run.last));
        record_.u16(static_cast<std::uint16_t>(run.width));
        // A column without a style of its own, shown by a negative index, goes out as style 0;
        // only flag bit 0 is kept, as the reader does.
        record_.u16(static_cast<std::uint16_t>(std::max<int>(run.record.style, 0)));
        record_.u8(static_cast<std::uint8_t>(run.record.flags & 0x01));
        emit(Record::ColInfo);
    }
}

void Writer::writeRows(const model::Sheet& sheet) {
    const int lastCellRow = excel::lastCellRow(sheet);
    for (int r = sheet.nextRow(-1); r < model::kRowCount; r = sheet.nextRow(r)) {
        if (!excel::rowWanted(sheet, r, lastCellRow))
            continue;
        // Dereferenced without a check, relying on nextRow yielding only rows that exist.
        const model::Row& row = *sheet.rowAt(r);
        record_.u16(static_cast<std::uint16_t>(r)).u16(row.height).u16(row.flags).u16(row.style);
        emit(Record::Row);
    }
}

void Writer::writeCells(const model::Sheet& sheet) {
    for (int r = sheet.nextRow(-1); r < model::kRowCount; r = sheet.nextRow(r)) {
        // Only used cells go out, from the row's first column, clamped to 0, up to its length.
        for (int c = std::max(0, sheet.firstColumn(r)); c < sheet.rowLength(r); ++c) {
            const model::Cell cell = sheet.readCell(c, r);
            if (cell.isUsed())
                writeCell(c, r, cell);
        }
    }
}

// A cell without a style of its own shows the default style 0.
RecordBuilder& Writer::cellHeader(int column, int row, int style) {
    return record_.u16(static_cast<std::uint16_t>(row))
        .u8(static_cast<std::uint8_t>(column))
        .u16(static_cast<std::uint16_t>(std::max(style, 0)));
}

void Writer::writeCell(int column, int row, const model::Cell& cell) {
    if (cell.value.kind == ValueKind::FormulaLink)
        writeFormula(column, row, cell.style, model::formulaStore()[cell.value.asInteger()]);
    else
        writeValue(column, row, cell.style, cell.value);
}

void Writer::writeValue(int column, int row, int style, const CellValue& value) {
    cellHeader(column, row, style);
    // Numbers and date-times both go out as NUMBER; the reader recovers a date-time from the cell
    // style's format.
    if (isNumber(value.kind)) {
        record_.f64(numberOf(value));
        emit(Record::Number);
    } else if (value.kind == ValueKind::Boolean || value.kind == ValueKind::Error) {
        record_.u8(static_cast<std::uint8_t>(value.asInteger()));
        record_.u8(value.kind == ValueKind::Error ? 1 : 0);
        emit(Record::BoolErr);
    } else if (value.kind == ValueKind::Text) {
        text16(record_, textOf(value));
        emit(Record::Label);
    } else {
        // A used cell with no value goes out as BLANK, keeping its style.
        emit(Record::Blank);
    }
}

void Writer::writeFormula(int column, int row, int style, const model::Formula& formula) {
    excel::TokenTarget target;
    target.dialect = excel::TokenDialect::PocketExcel;
    target.codePage = &codePage_;
    std::vector<std::uint8_t> tokens;
    const model::FormulaOrigin origin = formula.origin();
    if (!excel::writeFormulaTokens(model::formulaPool().code(formula.code), origin, target,
                                   tokens)) {
        // The placeholder token sequence lets the reader keep the stored result and leave the cell
        // out of recalculation.
        tokens.assign(pocket::kPlaceholderTokens.begin(), pocket::kPlaceholderTokens.end());
        ++formulasAsValues_;
    }
    cellHeader(column, row, style);
    writeResult(formula.result);
    record_.u8(0).u16(static_cast<std::uint16_t>(tokens.size())).bytes(tokens);
    emit(Record::Formula);
    // A text result is followed at once by its STRING, which the reader attaches to the formula
    // cell it has just stored.
    if (formula.result.kind == ValueKind::Text) {
        text16(record_, textOf(formula.result));
        emit(Record::String);
    }
}

// A number as itself; any other result as its kind in byte 0 and its value in byte 2, marked
// by 0xFFFF in bytes 6-7. A result not yet computed goes out as 0.
void Writer::writeResult(const CellValue& result) {
    const auto marked = [this](std::uint8_t kind, std::uint8_t value) {
        record_.u8(kind).u8(0).u8(value).u8(0).u8(0).u8(0).u16(0xFFFF);
    };
    switch (result.kind) {
    case ValueKind::Text:
        return marked(pocket::kResultText, 0);
    case ValueKind::Boolean:
        return marked(pocket::kResultBoolean, static_cast<std::uint8_t>(result.asInteger()));
    case ValueKind::Error:
        return marked(pocket::kResultError, static_cast<std::uint8_t>(result.asInteger()));
    default:
        // Numbers and date-times as themselves; any other kind, such as an empty result, as 0.0.
        record_.f64(isNumber(result.kind) ? numberOf(result) : 0.0);
    }
}

void Writer::writeDataSheet() {
    writeBof(pocket::kSheet);
    for (const excel::DataSheetCell& cell : dataCells_) {
        // Data sheet labels always use style 0 and a default view.
        cellHeader(cell.column, cell.row, 0);
        text16(record_, cell.text);
        emit(Record::Label);
    }
    writeWindow(model::SheetView{});
    emit(Record::Eof);
}

void Writer::writeWindow(const model::SheetView& view) {
    const bool frozen = view.rowsFrozen || view.columnsFrozen;
    std::uint16_t flags = view.titlesShown ? pocket::kTitlesShown : 0;
    if (frozen)
        flags |= pocket::kFrozen;
    // WINDOW2 records where the frozen range starts; readPane later reads it back as the first
    // frozen row and column.
    record_.u16(view.firstFrozenRow).u8(static_cast<std::uint8_t>(view.firstFrozenColumn));
    record_.u16(flags);
    emit(Record::Window2);
    const model::RangeRef& selection = view.selection;
    record_.u16(selection.firstRow).u8(static_cast<std::uint8_t>(selection.firstColumn));
    record_.u16(selection.lastRow).u8(static_cast<std::uint8_t>(selection.lastColumn));
    record_.u16(view.activeRow).u8(static_cast<std::uint8_t>(view.activeColumn));
    emit(Record::Selection);
    if (!frozen)
        return;
    // A split lies one past the last frozen line: with last frozen column 2 the split is 3, and
    // readPane turns that back into last column 2.
    const auto columnSplit =
        static_cast<std::uint16_t>(view.columnsFrozen ? view.lastFrozenColumn + 1 : 0);
    const auto rowSplit = static_cast<std::uint16_t>(view.rowsFrozen ? view.lastFrozenRow + 1 : 0);
    // Pane 1 when only columns are frozen, 2 when only rows are, 0 when both are.
    const int activePane = !view.rowsFrozen ? 1 : !view.columnsFrozen ? 2 : 0;
    // The splits go out twice, in crossed order; the reader takes the first two words and skips
    // the rest.
    record_.u16(columnSplit).u16(rowSplit).u16(rowSplit).u16(columnSplit);
    record_.u8(static_cast<std::uint8_t>(activePane));
    emit(Record::Pane);
}

} // namespace

bool writePocketExcel(model::Workbook& book, io::ByteStream& stream, io::Warnings& warnings) {
    return model::answerOutOfMemory(false, [&] {
        Writer writer(book, stream);
        const bool ok = writer.run();
        // The warning is added only after a successful write.
        if (ok && writer.formulasAsValues() > 0)
            warnings.push_back(std::to_string(writer.formulasAsValues()) +
                               " formula(s) saved as their values");
        return ok;
    });
}

} // namespace vexa::formats
