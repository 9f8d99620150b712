// Writes native workbook streams. Record order and layouts (all integers little-endian; the
// fixed layouts are the packed structs of native_internal.h):
//
//   type    size  content                                                   mode
//   1       8     header                                                    both
//   44      16    protection words (only with key words)                    whole
//   28      4     password digest; every later byte is transformed          whole
//   19      4     i32 code page                                             both
//   10      8     block header (a row count of 0 means 65536)               block
//   34      4     i32 linked workbooks of the block                         block
//   33      var   i32 sheet count, wide path (folder and file name), sheet names
//   3, 4          text count, then each text as a counted string
//                 (texts and code blocks are numbered in the order cells, then names, use them)
//   20, 21        name count, then each name: counted string, code block when defined
//   12, 13        code count, then each code block: u32 length, instructions
//   23      2     u16 structure protected                                   whole
//   25      var   one task, as it was read                                  whole
//   7       var   one sheet name as a counted string, in tab order          whole
//   16      8     style, font and format counts                             both
//   8       79    font;  17/18 number or date/time format;  30  22  style  both
//   29      226   palette, only when changed                                whole
//   43      4     i32 sheet tabs shown                                      whole
//   5 ...         each sheet: 5, 22, 14, 24, 36, 37, 38-41, 42, 35, 15, 11, 31, 32, and
//                 while its auto filter is on 26 and one 27 per column of the filter range
//   0x8001  12    active sheet                                              whole
//   2       0     end
//
// Cell entry of a row record: the byte 12 for a vacant slot (empty, no style of its own);
// otherwise a kind byte (plus 0x80 for a formula), u16 file style number (0xFFFF: no style
// of its own), the payload of the kind (Boolean and Error 1 byte, Text u32 text number,
// Number and DateTime 8-byte double, Empty nothing) and for a formula the u32 code number.

#include "native_internal.h"

#include "formula/code.h"

#include <algorithm>

namespace vexa::native {
namespace {

using formula::Opcode;
using model::CellValue;
using model::ValueKind;

// Marks an entry with no file number, both in the Numbering tables and as the pool mark that
// numberText and numberCode read as not yet numbered.
constexpr int kUnnumbered = -1;
// Fonts 0 to 5 are numbered and written in every stream, whether or not a written style uses them.
constexpr int kFixedFonts = 6;

// File numbers of what a stream holds, in the order they are written.
struct Numbering {
    std::vector<std::int32_t> texts; // pool handles by file number
    // Formula pool handles by file number; only cell formulas land here, because name and rule
    // code is stored inside its own record.
    std::vector<std::int32_t> codes;
    std::vector<int> names;          // name indices by file number
    // Linked-workbook indices, in the order their records are written.
    std::vector<int> books;
    std::vector<int> nameNumber;     // by name index
    std::vector<int> bookNumber;     // by book index
    std::vector<int> styleNumber;    // by style index
    std::vector<int> fontNumber;
    std::vector<int> formatNumber;
    // Counts of numbered styles, fonts and formats, written in the table counts record.
    int styleCount = 0;
    int fontCount = 0;
    int formatCount = 0;
};

// Numbers the marked entries in table order, so records written in table order come in
// number order.
int numberMarked(std::vector<int>& numbers) {
    // Any value other than kUnnumbered counts as a mark; e.g. {0, -1, 0, 0} becomes {0, -1, 1, 2}
    // and 3 is returned.
    int next = 0;
    for (int& number : numbers)
        number = number == kUnnumbered ? kUnnumbered : next++;
    return next;
}

// Integer values go to the file as Number, and kinds the file cannot hold, such as a formula link,
// go as Empty. putCell and putValue both use this, so a kind byte and its payload always agree.
std::uint8_t storedKind(ValueKind kind) {
    switch (kind) {
    case ValueKind::Boolean:
    case ValueKind::Error:
    case ValueKind::Text:
    case ValueKind::Number:
    case ValueKind::DateTime: return static_cast<std::uint8_t>(kind);
    case ValueKind::Integer: return static_cast<std::uint8_t>(ValueKind::Number);
    default: return static_cast<std::uint8_t>(ValueKind::Empty);
    }
}

// A validation range as a record carries it, with the entry's place in the sheet's list.
struct PlacedRange {
    MergedEntry range;
    // Index among the sheet's validation entries that meet the area, capped at 0xFFFF.
    std::uint16_t place;
};

// One Writer serves one write. numberWhole or numberBlock first fills numbers_ and the pool marks,
// then the table and sheet writers turn in-memory handles and indices into those file numbers.
class Writer {
public:
    Writer(model::Workbook& book, io::ByteStream& stream) : book_(book), stream_(stream) {}
    // The pools' marks are the numbering of this stream; they are reset however the write
    // ends, so that the next write numbers from scratch.
    ~Writer() {
        model::stringPool().rebuild();
        model::formulaPool().rebuild();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool writeWhole();
    bool writeBlock(const model::RangeRef& range);

private:
    // Numbering.
    void numberWhole();
    void numberBlock(const model::RangeRef& range);
    void numberCells(const model::Sheet& sheet, const model::RangeRef& area);
    void numberText(std::int32_t handle);
    void numberCode(std::int32_t handle);
    void numberName(int index);
    void numberCodeContents(std::span<const std::uint8_t> code);
    void numberRules(const model::Sheet& sheet, const model::RangeRef& area);
    void markStyle(int style);
    void markStylesOf(const model::Sheet& sheet, const model::RangeRef& area);
    void numberFormats();

    // Tables.
    void writeExternalBooks();
    void writeTexts();
    void writeNames();
    void writeCodes();
    void writeStyleTables();
    void writeFormat(const model::NumberFormat& format);
    void writeTasks();
    void writeSheetNames();
    void writeWorkbookSettings();
    std::vector<std::uint8_t> fileCode(std::span<const std::uint8_t> code) const;
    void putCodeBlock(RecordBuilder& builder, std::span<const std::uint8_t> code) const;

    // Sheets.
    void writeSheet(const model::Sheet& sheet);
    void writeView(const model::Sheet& sheet);
    void writePageSetup(const model::Sheet& sheet);
    void writeColumns(const model::Sheet& sheet, const model::RangeRef& area);
    void writeRows(const model::Sheet& sheet, const model::RangeRef& area);
    bool rowWanted(const model::Sheet& sheet, int row, const model::RangeRef& area) const;
    void writeRow(const model::Sheet& sheet, int row, const model::RangeRef& area);
    void putCell(RecordBuilder& builder, const model::Cell& cell) const;
    void putValue(RecordBuilder& builder, const CellValue& value) const;
    void writeMerged(const model::Sheet& sheet, const model::RangeRef& area);
    void writeValidations(const model::Sheet& sheet, const model::RangeRef& area);
    void writeRule(const model::ValidationRule& rule, std::span<const PlacedRange> ranges);
    void putRuleFormula(RecordBuilder& builder, std::int32_t handle) const;
    void writeAutoFilter(const model::Sheet& sheet);
    void finish();

    int styleNumberOf(int style) const;

    model::Workbook& book_;
    io::ByteStream& stream_;
    Numbering numbers_;
    // Read by numberFormats, rowWanted and writeRow, so writeBlock sets it before numbering.
    bool block_ = false;
    // The block spans every column, so row attributes can be written.
    bool wholeRows_ = false;
    // The block spans every row, so column records can be written.
    bool wholeColumns_ = false;
};

model::RangeRef wholeSheet() {
    // Whole mode uses this as its area; writers subtract its first row and column, which are 0, so
    // positions stay absolute.
    return model::RangeRef{0, 0, model::kLastRow, model::kLastColumn};
}

// ---- numbering ----------------------------------------------------------------------------

// Texts and code blocks get numbers in the order the cells and then the names meet them, so
// that a workbook read back from a stream writes the same stream again. Whole mode keeps
// every name and linked workbook under its own index.
void Writer::numberWhole() {
    // Name i keeps file number i, so name operands keep their values through fileCode.
    for (int i = 0; i < book_.nameCount(); ++i) {
        numbers_.nameNumber.push_back(i);
        numbers_.names.push_back(i);
    }
    for (int i = 0; i < book_.externalBookCount(); ++i) {
        numbers_.bookNumber.push_back(i);
        numbers_.books.push_back(i);
    }
    for (int s = 0; s < book_.sheetCount(); ++s)
        numberCells(book_.sheet(s), wholeSheet());
    // A name's code goes inside the name's record, so only its contents are numbered, not the code
    // itself.
    for (int i = 0; i < book_.nameCount(); ++i) {
        const std::int32_t code = book_.name(i).code;
        if (model::formulaPool().isLive(code))
            numberCodeContents(model::formulaPool().code(code));
    }
    for (int s = 0; s < book_.sheetCount(); ++s)
        numberRules(book_.sheet(s), wholeSheet());
    numbers_.styleNumber.assign(static_cast<std::size_t>(book_.styleCount()), kUnnumbered);
    // Style 0 is always written, and as the first marked index it gets file number 0, the number
    // styleNumberOf falls back on.
    markStyle(0);
    for (int s = 0; s < book_.sheetCount(); ++s)
        markStylesOf(book_.sheet(s), wholeSheet());
    numberFormats();
}

// Block mode numbers only what the block uses: names (through other names too) and linked
// workbooks get numbers as its formulas meet them.
void Writer::numberBlock(const model::RangeRef& range) {
    numbers_.nameNumber.assign(static_cast<std::size_t>(book_.nameCount()), kUnnumbered);
    numbers_.bookNumber.assign(static_cast<std::size_t>(book_.externalBookCount()), kUnnumbered);
    // Book 0 has number 0 but is never put in books, so it gets no record; books that formulas
    // meet are numbered from 1.
    numbers_.bookNumber[0] = 0;
    // writeBlock has already refused a workbook without an active sheet.
    const model::Sheet& sheet = *book_.activeSheet();
    numberCells(sheet, range);
    numberRules(sheet, range);
    numbers_.styleNumber.assign(static_cast<std::size_t>(book_.styleCount()), kUnnumbered);
    markStyle(0);
    markStylesOf(sheet, range);
    numberFormats();
}

void Writer::numberCells(const model::Sheet& sheet, const model::RangeRef& area) {
    // Only stored rows are visited, and columns are cut to both the area and the row's own span;
    // e.g. area columns 2-9 over a row stored for 0-4 visit columns 2-4.
    for (int r = sheet.nextRow(area.firstRow - 1); r <= area.lastRow; r = sheet.nextRow(r)) {
        const int last = std::min<int>(area.lastColumn, sheet.rowLength(r) - 1);
        for (int c = std::max<int>(area.firstColumn, sheet.firstColumn(r)); c <= last; ++c) {
            const CellValue value = sheet.readCell(c, r).value;
            if (value.kind == ValueKind::Text) {
                numberText(value.asInteger());
            } else if (value.kind == ValueKind::FormulaLink) {
                const model::Formula& record = model::formulaStore()[value.asInteger()];
                // A formula's text result is numbered before its code, so text numbers follow the
                // cells in sheet order.
                if (record.result.kind == ValueKind::Text)
                    numberText(record.result.asInteger());
                numberCode(record.code);
            }
        }
    }
}

void Writer::numberText(std::int32_t handle) {
    model::StringPool& texts = model::stringPool();
    // Dead handles are skipped, and a text met again keeps its first number. The number is stored
    // as the pool mark, where fileCode and putValue read it back.
    if (!texts.isLive(handle) || texts.mark(handle) != kUnnumbered)
        return;
    texts.setMark(handle, static_cast<std::int32_t>(numbers_.texts.size()));
    numbers_.texts.push_back(handle);
}

void Writer::numberCode(std::int32_t handle) {
    model::FormulaPool& codes = model::formulaPool();
    if (!codes.isLive(handle) || codes.mark(handle) != kUnnumbered)
        return;
    codes.setMark(handle, static_cast<std::int32_t>(numbers_.codes.size()));
    numbers_.codes.push_back(handle);
    // The code gets its own number first, then its texts, names and books are numbered.
    numberCodeContents(codes.code(handle));
}

void Writer::numberName(int index) {
    // An out-of-range index is ignored. A name is numbered before its code is walked, so a name
    // whose code refers back to itself stops at this check.
    if (index < 0 || index >= book_.nameCount() ||
        numbers_.nameNumber[static_cast<std::size_t>(index)] != kUnnumbered)
        return;
    numbers_.nameNumber[static_cast<std::size_t>(index)] = static_cast<int>(numbers_.names.size());
    numbers_.names.push_back(index);
    const std::int32_t code = book_.name(index).code;
    if (model::formulaPool().isLive(code))
        numberCodeContents(model::formulaPool().code(code));
}

void Writer::numberCodeContents(std::span<const std::uint8_t> code) {
    // Each operand starts one byte after its opcode, which sits at offset at.
    formula::walkCode(code, [&](Opcode opcode, std::size_t at) {
        if (opcode == Opcode::Text) {
            numberText(formula::readOperand<std::int32_t>(code, at + 1));
        } else if (opcode == Opcode::Name) {
            numberName(formula::readOperand<std::uint16_t>(code, at + 1));
        } else if (opcode == Opcode::QualifiedCell || opcode == Opcode::QualifiedRange) {
            const auto ref = formula::readOperand<formula::QualifiedRef>(code, at + 1);
            auto& number = numbers_.bookNumber;
            // Indices beyond the table are skipped. The first book met gets 1 because books is
            // still empty then. In whole mode every book is already numbered, so nothing changes
            // here.
            if (ref.book < number.size() && number[ref.book] == kUnnumbered) {
                number[ref.book] = static_cast<int>(numbers_.books.size()) + 1;
                numbers_.books.push_back(ref.book);
            }
        }
    });
}

// Rule formulas are stored inside their record, but their texts, names and linked workbooks
// are numbered like those of any other code.
void Writer::numberRules(const model::Sheet& sheet, const model::RangeRef& area) {
    for (const model::ValidationEntry& entry : sheet.validations().entries()) {
        if (!entry.range.intersects(area))
            continue;
        for (const std::int32_t handle : {entry.rule->formula1, entry.rule->formula2}) {
            if (model::formulaPool().isLive(handle))
                numberCodeContents(model::formulaPool().code(handle));
        }
    }
}

void Writer::markStyle(int style) {
    // A mark is 0 for any style, and numberMarked later turns it into the file number. A negative
    // style, meaning none of its own, falls outside the range and is ignored.
    if (style >= 0 && style < book_.styleCount())
        numbers_.styleNumber[static_cast<std::size_t>(style)] = 0;
}

void Writer::markStylesOf(const model::Sheet& sheet, const model::RangeRef& area) {
    // Only columns that have a record can carry a style.
    for (int c = area.firstColumn; c <= area.lastColumn && c < sheet.columnRecordCount(); ++c)
        markStyle(sheet.columnRecord(c).style);
    for (int r = sheet.nextRow(area.firstRow - 1); r <= area.lastRow; r = sheet.nextRow(r)) {
        markStyle(sheet.rowAt(r)->style);
        const int last = std::min<int>(area.lastColumn, sheet.rowLength(r) - 1);
        for (int c = std::max<int>(area.firstColumn, sheet.firstColumn(r)); c <= last; ++c)
            markStyle(sheet.readCell(c, r).style);
    }
}

// Fonts 0-5 always, then the fonts and formats of the numbered styles; whole mode keeps
// every number format under its own index.
void Writer::numberFormats() {
    numbers_.styleCount = numberMarked(numbers_.styleNumber);
    numbers_.fontNumber.assign(static_cast<std::size_t>(book_.fontCount()), kUnnumbered);
    // In whole mode every format starts marked, so each one keeps a number in table order.
    numbers_.formatNumber.assign(static_cast<std::size_t>(book_.formatCount()),
                                 block_ ? kUnnumbered : 0);
    // The min covers a font table with fewer than the fixed six fonts.
    for (int f = 0; f < std::min(kFixedFonts, book_.fontCount()); ++f)
        numbers_.fontNumber[static_cast<std::size_t>(f)] = 0;
    for (int s = 0; s < book_.styleCount(); ++s) {
        if (numbers_.styleNumber[static_cast<std::size_t>(s)] == kUnnumbered)
            continue;
        const model::StyleRecord& style = book_.style(s);
        // An out-of-range font or format index marks nothing; writeStyleTables then writes 0 for
        // it.
        if (style.font < numbers_.fontNumber.size())
            numbers_.fontNumber[style.font] = 0;
        if (style.numberFormat < numbers_.formatNumber.size())
            numbers_.formatNumber[style.numberFormat] = 0;
    }
    numbers_.fontCount = numberMarked(numbers_.fontNumber);
    numbers_.formatCount = numberMarked(numbers_.formatNumber);
}

int Writer::styleNumberOf(int style) const {
    // An invalid or unnumbered style maps to file style 0, which is style 0's own number.
    if (style < 0 || style >= book_.styleCount())
        return 0;
    return std::max(numbers_.styleNumber[static_cast<std::size_t>(style)], 0);
}

// ---- tables -------------------------------------------------------------------------------

void Writer::writeExternalBooks() {
    // Only block streams get the linked-workbook count record; whole streams go straight to the
    // book records.
    if (block_)
        writeFixed(stream_, Record::ExternalBookCount,
                   static_cast<std::int32_t>(numbers_.books.size()));
    for (int index : numbers_.books) {
        const model::ExternalBook& external = book_.externalBook(index);
        RecordBuilder builder;
        builder.put(static_cast<std::int32_t>(external.sheets.size()));
        // Folder and file name are joined with no separator between them, and each sheet name then
        // follows as a zero-terminated string.
        builder.putWideString(external.path + external.name);
        for (const std::u16string& sheet : external.sheets)
            builder.putWideString(sheet);
        writeBuilt(stream_, Record::ExternalBook, builder);
    }
}

void Writer::writeTexts() {
    writeFixed(stream_, Record::TextCount, static_cast<std::int32_t>(numbers_.texts.size()));
    for (std::int32_t handle : numbers_.texts) {
        RecordBuilder builder;
        // Empty texts are written, not marked absent: an empty text has byte length 2, which is
        // one zero unit.
        builder.putCountedString(model::stringPool().text(handle), false);
        writeBuilt(stream_, Record::Text, builder);
    }
}

std::vector<std::uint8_t> Writer::fileCode(std::span<const std::uint8_t> code) const {
    // Operands are read from the pool's code and written into a copy of the same size. This keeps
    // the offsets from walkCode valid and leaves the pool's code unchanged.
    std::vector<std::uint8_t> copy(code.begin(), code.end());
    const std::span<std::uint8_t> out(copy);
    formula::walkCode(code, [&](Opcode opcode, std::size_t at) {
        if (opcode == Opcode::Text) {
            const auto handle = formula::readOperand<std::int32_t>(code, at + 1);
            const bool live = model::stringPool().isLive(handle);
            // A dead text handle becomes -1, and a live one becomes the file number held in its
            // mark.
            formula::writeOperand(out, at + 1, live ? model::stringPool().mark(handle) : -1);
        } else if (opcode == Opcode::Name) {
            const auto index = formula::readOperand<std::uint16_t>(code, at + 1);
            // A name index outside the table keeps its in-memory value.
            if (index < numbers_.nameNumber.size())
                formula::writeOperand(out, at + 1,
                                      static_cast<std::uint16_t>(numbers_.nameNumber[index]));
        } else if (opcode == Opcode::QualifiedCell || opcode == Opcode::QualifiedRange) {
            auto ref = formula::readOperand<formula::QualifiedRef>(code, at + 1);
            if (ref.book < numbers_.bookNumber.size())
                ref.book = static_cast<std::uint8_t>(numbers_.bookNumber[ref.book]);
            formula::writeOperand(out, at + 1, ref);
        }
    });
    return copy;
}

void Writer::putCodeBlock(RecordBuilder& builder, std::span<const std::uint8_t> code) const {
    // The length is taken from the pool code, and it equals the size of the rewritten copy.
    builder.put(static_cast<std::uint32_t>(code.size()));
    builder.putBytes(fileCode(code));
}

void Writer::writeNames() {
    writeFixed(stream_, Record::NameCount, static_cast<std::int32_t>(numbers_.names.size()));
    for (int index : numbers_.names) {
        const model::DefinedName& entry = book_.name(index);
        RecordBuilder builder;
        // An empty name is written as absent: byte length 1 and one zero byte.
        builder.putCountedString(entry.name, true);
        // A name without live code gets no code block, so its record ends after the string.
        if (model::formulaPool().isLive(entry.code))
            putCodeBlock(builder, model::formulaPool().code(entry.code));
        writeBuilt(stream_, Record::Name, builder);
    }
}

void Writer::writeCodes() {
    writeFixed(stream_, Record::CodeCount, static_cast<std::int32_t>(numbers_.codes.size()));
    for (std::int32_t handle : numbers_.codes) {
        RecordBuilder builder;
        // Codes are written in file number order, which is the order numberCode appended them.
        putCodeBlock(builder, model::formulaPool().code(handle));
        writeBuilt(stream_, Record::Code, builder);
    }
}

void Writer::writeFormat(const model::NumberFormat& format) {
    RecordBuilder builder;
    // Date/time formats carry only their two pictures, each zero-terminated.
    if (format.kind == model::FormatKind::DateTime) {
        builder.putWideString(format.datePicture);
        builder.putWideString(format.timePicture);
        writeBuilt(stream_, Record::DateTimeFormat, builder);
        return;
    }
    // The first byte is the decimal count unless a marker replaces it; a text format takes the
    // text marker even when general is set.
    std::uint8_t marker = format.decimals;
    if (format.kind == model::FormatKind::Text)
        marker = kTextFormatMarker;
    else if (format.general)
        marker = kGeneralFormatMarker;
    builder.put(marker);
    builder.put(static_cast<std::uint8_t>((format.percent ? kPercentOption : 0) |
                                          (format.thousands ? kThousandsOption : 0)));
    builder.putWideString(format.positivePrefix);
    builder.putWideString(format.positiveSuffix);
    builder.putWideString(format.negativePrefix);
    builder.putWideString(format.negativeSuffix);
    writeBuilt(stream_, Record::NumberFormat, builder);
}

void Writer::writeStyleTables() {
    // The format count fills both of the last fields of the counts record.
    const auto formats = static_cast<std::uint16_t>(numbers_.formatCount);
    writeFixed(stream_, Record::TableCounts,
               TableCountsRecord{static_cast<std::uint16_t>(numbers_.styleCount),
                                 static_cast<std::uint16_t>(numbers_.fontCount), formats,
                                 formats});
    for (int f = 0; f < book_.fontCount(); ++f) {
        // Fonts go out as their stored bytes in index order, which is also their file number
        // order.
        if (numbers_.fontNumber[static_cast<std::size_t>(f)] != kUnnumbered)
            stream_.writeRecord(static_cast<std::uint16_t>(Record::Font), kFontRecordSize,
                                &book_.font(f));
    }
    for (int f = 0; f < book_.formatCount(); ++f) {
        if (numbers_.formatNumber[static_cast<std::size_t>(f)] != kUnnumbered)
            writeFormat(book_.format(f));
    }
    for (int s = 0; s < book_.styleCount(); ++s) {
        const int number = numbers_.styleNumber[static_cast<std::size_t>(s)];
        if (number == kUnnumbered)
            continue;
        // The style is written from a copy. Its font and format are remapped to file numbers, with
        // unnumbered or out-of-range ones set to 0, and saveIndex holds the style's own file
        // number.
        model::StyleRecord style = book_.style(s);
        style.font = style.font < numbers_.fontNumber.size()
                         ? static_cast<std::uint16_t>(std::max(numbers_.fontNumber[style.font], 0))
                         : 0;
        style.numberFormat =
            style.numberFormat < numbers_.formatNumber.size()
                ? static_cast<std::uint16_t>(std::max(numbers_.formatNumber[style.numberFormat], 0))
                : 0;
        style.saveIndex = static_cast<std::uint16_t>(number);
        writeFixed(stream_, Record::Style, style);
    }
}

// The file keeps the workbook's own tasks: global ones live in the settings store. When none
// of its own tasks has code there is nothing worth keeping, and the file holds no task.
void Writer::writeTasks() {
    const auto ownWithCode = [](const model::Task& task) {
        return !task.global && task.code && !task.code->empty();
    };
    if (std::ranges::none_of(book_.tasks(), ownWithCode))
        return;
    // Once any own task has code, every own task is written, including those without code.
    for (const model::Task& task : book_.tasks()) {
        if (task.global)
            continue;
        TaskRecordHead head{};
        head.cells = model::taskCellsRecord(task.cells);
        // The tap and menu flags are set from the event, and the event itself is also written in
        // full after the menu text.
        head.tapFlag = task.event == model::TaskEvent::Tap ? 1 : 0;
        head.menuFlag = task.event == model::TaskEvent::MenuItem ? 1 : 0;
        RecordBuilder builder;
        builder.put(head);
        builder.putCountedString(task.name, true);
        builder.putOptionalCountedString(task.menuText);
        builder.put(model::LeInt32(static_cast<std::int32_t>(task.event)));
        builder.putOptionalCountedString(task.code);
        writeBuilt(stream_, Record::Task, builder);
    }
}

void Writer::writeSheetNames() {
    for (int s = 0; s < book_.sheetCount(); ++s) {
        RecordBuilder builder;
        // Every sheet is named here, in index order; an empty name is written as absent.
        builder.putCountedString(book_.sheet(s).name(), true);
        writeBuilt(stream_, Record::SheetName, builder);
    }
}

void Writer::writeWorkbookSettings() {
    const model::Palette& palette = book_.palette();
    // Colours are left out of the file unless the palette was changed.
    if (palette.changed) {
        PaletteRecord record{};
        record.count = model::kPaletteSize;
        for (int i = 0; i < model::kPaletteSize; ++i) {
            const std::uint32_t colour = palette.colours[static_cast<std::size_t>(i)];
            // Each colour is split into its three lowest bytes, lowest first; the top byte is not
            // written.
            record.colours[i][0] = static_cast<std::uint8_t>(colour & 0xFF);
            record.colours[i][1] = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
            record.colours[i][2] = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
        }
        writeFixed(stream_, Record::Palette, record);
    }
    writeFixed(stream_, Record::SheetTabs, std::int32_t{book_.sheetTabsShown() ? 1 : 0});
}

// ---- sheets -------------------------------------------------------------------------------

void Writer::writeView(const model::Sheet& sheet) {
    const model::SheetView& view = sheet.view();
    // Column positions are narrowed to 16 bits for the record.
    const ScrollRecord scroll{view.topRow,
                              static_cast<std::uint16_t>(view.leftColumn),
                              view.selection.firstRow,
                              static_cast<std::uint16_t>(view.selection.firstColumn),
                              view.selection.lastRow,
                              static_cast<std::uint16_t>(view.selection.lastColumn)};
    writeFixed(stream_, Record::Scroll, scroll);
    const ViewRecord record{sheet.zoom(),
                            view.gridlinesShown,
                            view.titlesShown,
                            view.zeroValuesShown,
                            view.columnsFrozen,
                            view.rowsFrozen,
                            view.firstFrozenRow,
                            static_cast<std::uint16_t>(view.firstFrozenColumn),
                            view.lastFrozenRow,
                            static_cast<std::uint16_t>(view.lastFrozenColumn)};
    writeFixed(stream_, Record::View, record);
    // The protection record appears only for a protected sheet.
    if (sheet.isProtected())
        writeFixed(stream_, Record::SheetProtection, std::uint16_t{1});
}

void Writer::writePageSetup(const model::Sheet& sheet) {
    const model::PageSetup& setup = sheet.pageSetup();
    // Header and footer use their own layout: a u32 count of units, then the units with no
    // terminator, so "ab" goes out as 2, 'a', 'b'. Empty texts get no record.
    const std::pair<Record, const std::u16string*> texts[] = {
        {Record::HeaderText, &setup.header}, {Record::FooterText, &setup.footer}};
    for (const auto& [type, text] : texts) {
        if (text->empty())
            continue;
        RecordBuilder builder;
        builder.put(static_cast<std::uint32_t>(text->size()));
        for (char16_t unit : *text)
            builder.put(unit);
        writeBuilt(stream_, type, builder);
    }
    writeFixed(stream_, Record::LeftMargin, setup.leftMargin);
    writeFixed(stream_, Record::RightMargin, setup.rightMargin);
    writeFixed(stream_, Record::TopMargin, setup.topMargin);
    writeFixed(stream_, Record::BottomMargin, setup.bottomMargin);
    writeFixed(stream_, Record::PageSetup, setup.words);
    writeFixed(stream_, Record::SheetState, static_cast<std::int32_t>(sheet.visibility()));
}

void Writer::writeColumns(const model::Sheet& sheet, const model::RangeRef& area) {
    // Column records are compared byte for byte, so neighbouring equal columns form one run.
    const auto same = [](const model::ColumnRecord& a, const model::ColumnRecord& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    const int count = std::min<int>(sheet.columnRecordCount(), area.lastColumn + 1);
    // Runs start at the area's first column. E.g. if columns 3-5 are equal and not default, they
    // give one record with first 3 and last 5, each less area.firstColumn.
    for (int first = area.firstColumn; first < count;) {
        const model::ColumnRecord record = sheet.columnRecord(first);
        int last = first;
        while (last + 1 < count && same(record, sheet.columnRecord(last + 1)))
            ++last;
        // Runs equal to a default-constructed record are not written.
        if (!same(record, model::ColumnRecord{})) {
            const ColumnsRecord run{static_cast<std::uint16_t>(first - area.firstColumn),
                                    static_cast<std::uint16_t>(last - area.firstColumn),
                                    record.width,
                                    static_cast<std::uint16_t>(styleNumberOf(record.style)),
                                    record.flags};
            writeFixed(stream_, Record::Columns, run);
        }
        first = last + 1;
    }
}

bool Writer::rowWanted(const model::Sheet& sheet, int row, const model::RangeRef& area) const {
    const model::Row& record = *sheet.rowAt(row);
    const int last = std::min<int>(area.lastColumn, sheet.rowLength(row) - 1);
    for (int c = std::max<int>(area.firstColumn, record.firstColumn); c <= last; ++c) {
        const model::Cell cell = sheet.readCell(c, row);
        // A cell counts when it has a value or a style of its own, that is, a style of 0 or above.
        if (cell.value.kind != ValueKind::Empty || cell.style >= 0)
            return true;
    }
    // A row with only attributes is kept only where those attributes get written: in whole mode,
    // or in a block that spans every column.
    if (block_ && !wholeRows_)
        return false;
    // Otherwise the row is kept only when its height, style or flags differ from the defaults.
    return record.height != sheet.defaultRowHeight() || record.style != 0 || record.flags != 0;
}

void Writer::putValue(RecordBuilder& builder, const CellValue& value) const {
    // The switch runs on the stored kind, so Integer values fall under Number and are widened to
    // double; Empty and kinds the file cannot hold write nothing.
    switch (static_cast<ValueKind>(storedKind(value.kind))) {
    case ValueKind::Boolean:
    case ValueKind::Error: builder.put(static_cast<std::uint8_t>(value.asInteger())); break;
    case ValueKind::Text: {
        const std::int32_t handle = value.asInteger();
        const bool live = model::stringPool().isLive(handle);
        // A dead text handle is written as -1.
        builder.put(live ? model::stringPool().mark(handle) : std::int32_t{-1});
        break;
    }
    case ValueKind::Number:
    case ValueKind::DateTime:
        builder.put(value.kind == ValueKind::Integer ? static_cast<double>(value.asInteger())
                                                     : value.asDouble());
        break;
    default: break;
    }
}

void Writer::putCell(RecordBuilder& builder, const model::Cell& cell) const {
    // An empty cell with no style of its own is written as a single vacant byte.
    if (cell.value.kind == ValueKind::Empty && cell.style < 0) {
        builder.put(kVacantEntry);
        return;
    }
    const bool isFormula = cell.value.kind == ValueKind::FormulaLink;
    const model::Formula* record =
        isFormula ? &model::formulaStore()[cell.value.asInteger()] : nullptr;
    // A formula cell is stored with the kind and payload of its cached result plus the formula
    // flag, followed by the file number of its code.
    const CellValue& value = isFormula ? record->result : cell.value;
    builder.put(static_cast<std::uint8_t>(storedKind(value.kind) | (isFormula ? kFormulaEntry : 0)));
    builder.put(cell.style < 0 ? kNoStyleNumber
                               : static_cast<std::uint16_t>(styleNumberOf(cell.style)));
    putValue(builder, value);
    if (isFormula)
        builder.put(static_cast<std::uint32_t>(model::formulaPool().mark(record->code)));
}

void Writer::writeRow(const model::Sheet& sheet, int row, const model::RangeRef& area) {
    const model::Row& record = *sheet.rowAt(row);
    int first = area.firstColumn;
    int end = area.lastColumn + 1;
    // Whole mode writes the row's stored span, from its first column to its last used column, or
    // no cells when end falls back to first. A block writes every column of the area, so all block
    // rows have the area's width.
    if (!block_) {
        first = record.firstColumn;
        end = std::max(first, sheet.lastUsedColumn(row) + 1);
    }
    const bool attributes = !block_ || wholeRows_;
    const RowHeader header{
        static_cast<std::uint16_t>(row - area.firstRow),
        static_cast<std::uint16_t>(first - area.firstColumn),
        static_cast<std::uint16_t>(end - area.firstColumn),
        attributes ? record.height : kNoRowAttributes,
        static_cast<std::uint16_t>(record.flags | kRowRecordMarker |
                                   (record.style != 0 ? model::kRowHasStyle : 0)),
        static_cast<std::uint16_t>(styleNumberOf(record.style))};
    RecordBuilder builder;
    builder.put(header);
    for (int c = first; c < end; ++c)
        putCell(builder, sheet.readCell(c, row));
    writeBuilt(stream_, Record::Row, builder);
}

void Writer::writeRows(const model::Sheet& sheet, const model::RangeRef& area) {
    for (int r = sheet.nextRow(area.firstRow - 1); r <= area.lastRow; r = sheet.nextRow(r)) {
        if (rowWanted(sheet, r, area))
            writeRow(sheet, r, area);
    }
}

void Writer::writeMerged(const model::Sheet& sheet, const model::RangeRef& area) {
    constexpr std::size_t kPerRecord = 1000;
    std::vector<MergedEntry> entries;
    for (const model::RangeRef& range : sheet.mergedRanges()) {
        // Only merged ranges wholly inside the area are written, relative to its top-left corner.
        if (!range.within(area))
            continue;
        entries.push_back(MergedEntry{
            static_cast<std::uint16_t>(range.firstRow - area.firstRow),
            static_cast<std::uint16_t>(range.lastRow - area.firstRow),
            static_cast<std::uint16_t>(range.firstColumn - area.firstColumn),
            static_cast<std::uint16_t>(range.lastColumn - area.firstColumn)});
    }
    // Entries go in records of at most 1000, each led by its own u16 count: 2500 ranges give
    // records of 1000, 1000 and 500.
    for (std::size_t at = 0; at < entries.size(); at += kPerRecord) {
        const std::size_t count = std::min(kPerRecord, entries.size() - at);
        RecordBuilder builder;
        builder.put(static_cast<std::uint16_t>(count));
        for (std::size_t i = 0; i < count; ++i)
            builder.put(entries[at + i]);
        writeBuilt(stream_, Record::Merged, builder);
    }
}

// Each rule once, at its first entry that meets the area, with the ranges of every entry
// sharing it, cut to the area and relative to it.
void Writer::writeValidations(const model::Sheet& sheet, const model::RangeRef& area) {
    std::vector<const model::ValidationRule*> rules;
    std::vector<std::vector<PlacedRange>> rangesOfRule;
    int place = 0;
    for (const model::ValidationEntry& entry : sheet.validations().entries()) {
        if (!entry.range.intersects(area))
            continue;
        // Rules are matched by pointer, so entries sharing one rule object are collected under it,
        // while equal but distinct rule objects stay apart.
        const auto rule =
            static_cast<std::size_t>(std::ranges::find(rules, entry.rule.get()) - rules.begin());
        if (rule == rules.size()) {
            rules.push_back(entry.rule.get());
            rangesOfRule.emplace_back();
        }
        const model::RangeRef& range = entry.range;
        // Each range is clipped to the area; e.g. rows 3-20 in an area of rows 10-15 become rows
        // 0-5.
        rangesOfRule[rule].push_back(PlacedRange{
            MergedEntry{
                static_cast<std::uint16_t>(std::max(range.firstRow, area.firstRow) - area.firstRow),
                static_cast<std::uint16_t>(std::min(range.lastRow, area.lastRow) - area.firstRow),
                static_cast<std::uint16_t>(std::max(range.firstColumn, area.firstColumn) -
                                           area.firstColumn),
                static_cast<std::uint16_t>(std::min(range.lastColumn, area.lastColumn) -
                                           area.firstColumn)},
            static_cast<std::uint16_t>(std::min(place++, 0xFFFF))});
    }
    for (std::size_t rule = 0; rule < rules.size(); ++rule)
        writeRule(*rules[rule], rangesOfRule[rule]);
}

// A rule with very many ranges is repeated in further records, which bring their entries to
// the one rule again on reading, equal rules being shared.
void Writer::writeRule(const model::ValidationRule& rule, std::span<const PlacedRange> ranges) {
    constexpr std::size_t kPerRecord = 1000;
    for (std::size_t at = 0; at < ranges.size(); at += kPerRecord) {
        // Each part repeats the full rule before its own ranges: the head, four wide strings with
        // absent ones written empty, two formulas, the list items, and then the ranges followed by
        // their places in the same order.
        const auto part = ranges.subspan(at, std::min(kPerRecord, ranges.size() - at));
        RecordBuilder builder;
        builder.put(ValidationHead{rule.flags, {}});
        for (const auto* text :
             {&rule.inputTitle, &rule.errorTitle, &rule.inputMessage, &rule.errorMessage})
            builder.putWideString(text->value_or(std::u16string()));
        putRuleFormula(builder, rule.formula1);
        putRuleFormula(builder, rule.formula2);
        const std::size_t items = rule.list ? rule.list->size() : 0;
        builder.put(static_cast<std::uint16_t>(items));
        for (std::size_t i = 0; i < items; ++i)
            builder.putWideString((*rule.list)[i]);
        builder.put(static_cast<std::uint16_t>(part.size()));
        for (const PlacedRange& placed : part)
            builder.put(placed.range);
        for (const PlacedRange& placed : part)
            builder.put(placed.place);
        writeBuilt(stream_, Record::Validation, builder);
    }
}

void Writer::putRuleFormula(RecordBuilder& builder, std::int32_t handle) const {
    // An absent formula is written as a zero length with no bytes.
    if (!model::formulaPool().isLive(handle)) {
        builder.put(std::uint16_t{0});
        return;
    }
    const std::vector<std::uint8_t> code = fileCode(model::formulaPool().code(handle));
    builder.put(static_cast<std::uint16_t>(code.size()));
    builder.putBytes(code);
    // Code of odd length gets one pad byte that the length does not count: 7 bytes go out as
    // length 7 followed by 8 bytes.
    if (code.size() % 2 != 0)
        builder.put(std::uint8_t{0});
}

void Writer::writeAutoFilter(const model::Sheet& sheet) {
    const model::AutoFilter& filter = sheet.autoFilter();
    // A filter that is off writes nothing.
    if (!filter.active)
        return;
    const model::RangeRef& range = filter.range;
    // The filter range is written as stored, not relative to any area; only writeSheet calls this.
    writeFixed(stream_, Record::AutoFilter,
               AutoFilterRecord{range.firstRow, static_cast<std::uint16_t>(range.firstColumn),
                                range.lastRow, static_cast<std::uint16_t>(range.lastColumn)});
    for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
        const model::FilterCriteria* criteria = filter.criteriaOf(column);
        // Columns without criteria get no record.
        if (!criteria)
            continue;
        RecordBuilder builder;
        builder.put(FilterColumnHead{
            column, static_cast<std::int32_t>(criteria->kind), criteria->topCount,
            criteria->largest, static_cast<std::int32_t>(criteria->firstOperator), criteria->both,
            static_cast<std::int32_t>(criteria->secondOperator), std::uint16_t{0}});
        // An absent first text is written as empty. An absent second text is left out, so the
        // record ends after the first.
        builder.putWideString(criteria->firstText.value_or(std::u16string()));
        if (criteria->secondText)
            builder.putWideString(*criteria->secondText);
        writeBuilt(stream_, Record::FilterColumn, builder);
    }
}

void Writer::writeSheet(const model::Sheet& sheet) {
    // The sheet records follow the begin record in the order the layout table lists.
    stream_.writeRecord(static_cast<std::uint16_t>(Record::BeginSheet), 0, nullptr);
    writeView(sheet);
    writePageSetup(sheet);
    writeColumns(sheet, wholeSheet());
    writeRows(sheet, wholeSheet());
    writeMerged(sheet, wholeSheet());
    writeValidations(sheet, wholeSheet());
    writeAutoFilter(sheet);
}

void Writer::finish() {
    stream_.writeRecord(static_cast<std::uint16_t>(Record::End), 0, nullptr);
    stream_.flush();
}

// ---- the two modes ------------------------------------------------------------------------

bool Writer::writeWhole() {
    // Numbering runs before anything is written, because the text, name and code tables come ahead
    // of the cells that decide their numbers.
    numberWhole();
    writeHeader(stream_);
    writeProtection(book_, stream_);
    writeFixed(stream_, Record::CodePage, static_cast<std::int32_t>(book_.codePage()));
    writeExternalBooks();
    writeTexts();
    writeNames();
    writeCodes();
    writeFixed(stream_, Record::StructureProtection,
               std::uint16_t{book_.structureProtected() ? std::uint16_t{1} : std::uint16_t{0}});
    writeTasks();
    writeSheetNames();
    writeStyleTables();
    writeWorkbookSettings();
    for (int s = 0; s < book_.sheetCount(); ++s)
        writeSheet(book_.sheet(s));
    const model::Sheet* active = book_.activeSheet();
    // Without an active sheet, the index 0 is written.
    writeFixed(stream_, Record::ActiveSheet,
               ActiveSheetRecord{kActiveSheetMarker, {}, active ? active->index() : 0, {}});
    finish();
    // Fails when the stream failed or a model error is pending, such as an oversized record
    // refused by writeBuilt.
    return !stream_.failed() && !model::errorPending();
}

bool Writer::writeBlock(const model::RangeRef& range) {
    // The flags must be set before numberBlock, because numberFormats reads block_ to decide
    // whether every format is numbered.
    block_ = true;
    wholeRows_ = range.firstColumn == 0 && range.lastColumn == model::kLastColumn;
    wholeColumns_ = range.firstRow == 0 && range.lastRow == model::kLastRow;
    numberBlock(range);
    writeHeader(stream_);
    writeFixed(stream_, Record::CodePage, static_cast<std::int32_t>(book_.codePage()));
    // The record holds the range's column and row counts. A 65536-row count wraps to 0 in the u16,
    // which is the value the layout reads as 65536.
    writeFixed(stream_, Record::Block,
               BlockRecord{0, static_cast<std::uint16_t>(range.lastColumn - range.firstColumn + 1),
                           static_cast<std::uint16_t>(range.lastRow - range.firstRow + 1)});
    writeExternalBooks();
    writeTexts();
    writeNames();
    writeCodes();
    // The block stream has no protection, tasks, sheet names, settings or view records; the sheet
    // begins right after the style tables.
    writeStyleTables();
    const model::Sheet& sheet = *book_.activeSheet();
    stream_.writeRecord(static_cast<std::uint16_t>(Record::BeginSheet), 0, nullptr);
    // Column records are written only when the block spans every row, with positions relative to
    // the range.
    if (wholeColumns_)
        writeColumns(sheet, range);
    writeRows(sheet, range);
    writeMerged(sheet, range);
    writeValidations(sheet, range);
    finish();
    return !stream_.failed() && !model::errorPending();
}

} // namespace

bool writeWorkbook(model::Workbook& book, io::ByteStream& stream) {
    // The Writer is a temporary inside the lambda, so its destructor resets the pool marks before
    // the pending-error check below.
    const bool written =
        model::answerOutOfMemory(false, [&] { return Writer(book, stream).writeWhole(); });
    return written && !model::errorPending(); // resetting the marks can fail too
}

bool writeBlock(model::Workbook& book, const model::RangeRef& range, io::ByteStream& stream) {
    // Refuses a workbook without an active sheet, a reversed range, or a range whose last cell is
    // not valid or whose first column is negative.
    if (!book.activeSheet() || range.firstRow > range.lastRow ||
        range.firstColumn > range.lastColumn || !model::isValidCell(range.lastColumn, range.lastRow) ||
        range.firstColumn < 0)
        return false;
    const bool written =
        model::answerOutOfMemory(false, [&] { return Writer(book, stream).writeBlock(range); });
    return written && !model::errorPending(); // resetting the marks can fail too
}

} // namespace vexa::native
