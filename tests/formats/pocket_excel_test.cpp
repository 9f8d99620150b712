// Pocket Excel files: workbooks written and read back keep their values, formulas, styles,
// formats, names, views and tasks; the records hold what other programs expect; damaged and
// hostile files fail with a clear code and never read outside the file.

#include "formats/formats.h"

#include "engine/engine.h"
#include "excel/cell_formats.h"
#include "formula/cell_entry.h"
#include "formula/printer.h"
#include "io/io.h"
#include "model/model.h"
#include "support/values.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace vexa::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;
using model::ErrorCode;

// ---- The record framing, rebuilt here from the format's layout ----------------------------

struct PxlRecord {
    std::uint8_t type;
    Bytes data;
};

// Little-endian: the bytes 0x34, 0x12 give 0x1234. There is no bounds check, so at + 1 must lie
// inside bytes.
std::uint16_t u16At(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Reads length UTF-16 code units starting at at, each stored as two bytes with the low byte first.
std::u16string textAt(const Bytes& bytes, std::size_t at, std::size_t length) {
    std::u16string text;
    for (std::size_t i = 0; i < length; ++i)
        text += static_cast<char16_t>(u16At(bytes, at + 2 * i));
    return text;
}

// The payload size of the record at `at` (after its type byte); none for an unknown type.
std::optional<std::size_t> payloadSize(const Bytes& file, std::size_t at) {
    // Each size is either fixed or computed from length fields inside the record, read at offsets
    // from its type byte at at. For a sheet record written by Pxl::sheet(u"S"), file[at + 2] is 1,
    // so case 133 gives 2 + 2 = 4 payload bytes.
    switch (file[at]) {
    case 1:
        return 5;
    case 3:
        return 13;
    case 4:
        // The length field at at + 6 counts UTF-16 units, which take two bytes each.
        return 7 + 2 * u16At(file, at + 6);
    case 5:
        return 7;
    case 6:
        // The token byte count sits at at + 15, so a formula with 2 token bytes has 16 + 2 = 18
        // payload bytes.
        return 16 + u16At(file, at + 15);
    case 7:
        return 2 + 2 * u16At(file, at + 1);
    case 8:
        return 8;
    case 9:
        return 4;
    case 10:
        return 0;
    case 24:
        // A one-byte unit count at at + 3 and a two-byte byte count at at + 4 are both added to
        // the fixed seven bytes.
        return 7 + 2 * file[at + 3] + u16At(file, at + 4);
    case 29:
        return 9;
    case 30:
        return 1 + 2 * file[at + 1];
    case 49:
        return 15 + 2 * file[at + 15];
    case 61:
        return 4;
    case 62:
        return 5;
    case 65:
        return 9;
    case 66:
        return 2;
    case 125:
        return 9;
    case 133:
        return 2 + 2 * file[at + 2];
    case 140:
        return 4;
    case 160:
        return 4;
    case 224:
        return 22;
    default:
        return std::nullopt;
    }
}

std::vector<PxlRecord> records(const Bytes& file) {
    std::vector<PxlRecord> all;
    // Walks the file record by record, taking each size from payloadSize. Sizes are read from the
    // bytes without bounds checks, so it is used here only on files this writer produced.
    for (std::size_t at = 0; at < file.size();) {
        const std::optional<std::size_t> size = payloadSize(file, at);
        if (!size) {
            // An unknown type leaves no way to find the next record, so the check fails and the
            // walk stops with what it has collected.
            ADD_FAILURE() << "unknown record type " << int(file[at]) << " at " << at;
            break;
        }
        const auto start = file.begin() + static_cast<std::ptrdiff_t>(at + 1);
        all.push_back({file[at], Bytes(start, start + static_cast<std::ptrdiff_t>(*size))});
        at += 1 + *size;
    }
    return all;
}

std::vector<PxlRecord> recordsOfType(const Bytes& file, std::uint8_t type) {
    std::vector<PxlRecord> found;
    // records(file) is a temporary, so each matching record is moved out of it rather than copied.
    for (PxlRecord& record : records(file)) {
        if (record.type == type)
            found.push_back(std::move(record));
    }
    return found;
}

// ---- Writing and reading through memory ---------------------------------------------------

class PocketExcel : public testing::Test {
protected:
    // The engine is started once for the whole suite with default locale settings; entering and
    // printing formulas rely on it.
    static void SetUpTestSuite() { engine::start(display::LocaleSettings{}); }
    void SetUp() override {
        // Clears any code left pending, so that read() sees only what the reader itself sets.
        model::clearError();
        book_ = &model::createWorkbook(1);
    }
    void TearDown() override {
        model::destroyCurrentWorkbook();
        model::clearError();
    }

    void enter(int sheet, int column, int row, std::u16string_view text) {
        ASSERT_TRUE(formula::enterCell(*book_, sheet, column, row, text).ok);
    }

    Bytes write() {
        io::MemoryStream stream;
        // Every write is expected to succeed, and its warnings accumulate in warnings_ for the
        // rest of the test.
        EXPECT_TRUE(writePocketExcel(*book_, stream, warnings_));
        const auto bytes = stream.bytes();
        return Bytes(bytes.begin(), bytes.end());
    }

    // Replaces the workbook by the file's content; the code pending afterwards, if any.
    ErrorCode read(const Bytes& file) {
        // The written workbook is destroyed first, so nothing entered before writing can make a
        // later check pass.
        model::destroyCurrentWorkbook();
        model::clearError();
        book_ = &model::createWorkbook(0);
        io::MemoryStream stream(file);
        io::Warnings warnings;
        // The reader is given the real byte count, which is what lets truncated inputs be caught.
        const bool ok = readPocketExcel(*book_, stream, file.size(), warnings);
        const ErrorCode code = model::currentError();
        // The returned bool and the pending code must agree: false exactly when a code is set.
        EXPECT_EQ(ok, code == ErrorCode::None);
        // Cleared so that the next read or TearDown starts with no code pending.
        model::clearError();
        return code;
    }

    std::string valueAt(int sheet, int column, int row) const {
        model::CellValue value;
        book_->sheet(sheet).valueAt(column, row, value);
        return test::describeValue(value);
    }

    std::u16string formulaAt(int sheet, int column, int row) const {
        const model::Formula* formula = book_->sheet(sheet).formulaAt(column, row);
        // A plain value has no formula and gives the empty string, which is what the expected
        // tables use for constants.
        if (!formula)
            return u"";
        return formula::printFormula(model::formulaPool().code(formula->code), formula->origin(),
                                     *book_)
            .value_or(u"?");
    }

    const model::StyleRecord& styleAt(int column, int row) const {
        // A negative style index on the cell is read as style 0.
        return book_->style(std::max<int>(book_->sheet(0).readCell(column, row).style, 0));
    }

    model::Workbook* book_ = nullptr;
    io::Warnings warnings_;
};

TEST_F(PocketExcel, ValuesAndFormulasComeBack) {
    enter(0, 0, 0, u"12.5");
    enter(0, 1, 0, u"hello");
    enter(0, 2, 0, u"TRUE");
    enter(0, 3, 0, u"12/31/2020");
    enter(0, 0, 1, u"=A1*2");
    enter(0, 1, 1, u"=B1&\" world\"");
    enter(0, 2, 1, u"=NOT(C1)");
    enter(0, 3, 1, u"=1/0");
    enter(0, 4, 1, u"=IF(A1>2,SUM(A1:A2),\"small\")");
    book_->addSheet(u"Other");
    // A cross-sheet reference on the second sheet has to survive the round trip as well.
    enter(1, 0, 3, u"=Sheet1!A1+1");
    ASSERT_EQ(read(write()), ErrorCode::None);
    ASSERT_EQ(book_->sheetCount(), 2);
    EXPECT_EQ(book_->sheet(1).name(), u"Other");
    // Values are recalculated after reading. B2 is 12.5 * 2 = 25. E2 takes the IF branch because
    // 12.5 > 2 and sums 12.5 + 25 = 37.5. The date keeps its serial 44196, and function names
    // print back as Not, If and Sum.
    const std::vector<std::pair<std::string, std::u16string>> expected[] = {
        {{"number:12.500000", u""},
         {"text:hello", u""},
         {"bool:TRUE", u""},
         {"date:44196.000000", u""}},
        {{"number:25.000000", u"=A1*2"},
         {"text:hello world", u"=B1&\" world\""},
         {"bool:FALSE", u"=Not(C1)"},
         {"error:7", u"=1/0"},
         {"number:37.500000", u"=If(A1>2,Sum(A1:A2),\"small\")"}},
    };
    for (int row = 0; row < 2; ++row) {
        for (std::size_t column = 0; column < expected[row].size(); ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            EXPECT_EQ(valueAt(0, static_cast<int>(column), row), expected[row][column].first);
            EXPECT_EQ(formulaAt(0, static_cast<int>(column), row), expected[row][column].second);
        }
    }
    // 12.5 from Sheet1!A1, plus 1.
    EXPECT_EQ(valueAt(1, 0, 3), "number:13.500000");
    EXPECT_EQ(formulaAt(1, 0, 3), u"=Sheet1!A1+1");
    // No formula here had to be saved as a value, so the write adds no warning.
    EXPECT_TRUE(warnings_.empty());
}

// Format n goes out as index n + 232 and comes back through the FORMAT records.
TEST_F(PocketExcel, CustomNumberFormatsComeBack) {
    // The escaped literal text makes a format that no built-in index covers, so it lands at or
    // past kBuiltInFormatCount.
    const model::NumberFormat kilos = excel::formatFromCode(u"0.000\\ \\k\\g");
    const int format = book_->findOrAddFormat(kilos);
    ASSERT_GE(format, model::kBuiltInFormatCount);
    model::StyleRecord style = book_->style(0);
    style.numberFormat = static_cast<std::uint16_t>(format);
    const int styled = book_->addStyle(style);
    enter(0, 0, 0, u"2.5");
    book_->sheet(0).setCellStyle(0, 0, styled);
    const Bytes file = write();
    // Style records are written in style order, so the style's index in the workbook selects its
    // record.
    const std::vector<PxlRecord> xfs = recordsOfType(file, 224);
    ASSERT_GT(xfs.size(), static_cast<std::size_t>(styled));
    // Offset 2 of a style record holds the format index, shifted by 232 for formats past the
    // built-in ones.
    EXPECT_EQ(u16At(xfs[static_cast<std::size_t>(styled)].data, 2), format + 232);
    ASSERT_EQ(read(file), ErrorCode::None);
    const model::NumberFormat& back = book_->format(styleAt(0, 0).numberFormat);
    // The format's index may differ after reading, so it is compared by content with sameFormat
    // rather than by number.
    EXPECT_TRUE(model::sameFormat(back, kilos));
}

// Fill colour 10 is written as 2 and comes back; no fill is 255 and comes back without
// pattern; a double border comes back thin.
TEST_F(PocketExcel, FillsAndBordersComeBackInTheFormsTheFormatHas) {
    model::StyleRecord filled = book_->style(0);
    // Colour 10 is written as 2 at payload offset 14 and must map back to 10 on reading.
    model::setFillColour(filled, 10);
    model::setFillPattern(filled, 1);
    // Border style 6 goes out and comes back as 1, as the checks below require.
    model::setBorderStyle(filled, model::BorderSide::Bottom, 6);
    model::setBorderStyle(filled, model::BorderSide::Left, 1);
    const int filledStyle = book_->addStyle(filled);
    model::StyleRecord plain = book_->style(0);
    model::setFillPattern(plain, 0);
    const int plainStyle = book_->addStyle(plain);
    enter(0, 0, 0, u"1");
    enter(0, 1, 0, u"2");
    book_->sheet(0).setCellStyle(0, 0, filledStyle);
    book_->sheet(0).setCellStyle(1, 0, plainStyle);
    const Bytes file = write();
    const std::vector<PxlRecord> xfs = recordsOfType(file, 224);
    const Bytes& filledXf = xfs.at(static_cast<std::size_t>(filledStyle)).data;
    EXPECT_EQ(u16At(filledXf, 14), 2);
    // Byte 11 of the style record holds one bit per bordered side: left and bottom are set, top is
    // not.
    EXPECT_EQ(filledXf[11], 0x02 | 0x04) << "left and bottom";
    EXPECT_EQ(filledXf[17], 0x38);
    EXPECT_EQ(filledXf[16], 0xF8);
    // A fill pattern of 0 writes 255 as the fill colour, the same value Pxl::xf uses for a plain
    // style.
    EXPECT_EQ(u16At(xfs.at(static_cast<std::size_t>(plainStyle)).data, 14), 255);
    ASSERT_EQ(read(file), ErrorCode::None);
    EXPECT_EQ(model::fillColour(styleAt(0, 0)), 10);
    EXPECT_EQ(model::fillPattern(styleAt(0, 0)), 1);
    EXPECT_EQ(model::borderStyle(styleAt(0, 0), model::BorderSide::Bottom), 1);
    EXPECT_EQ(model::borderStyle(styleAt(0, 0), model::BorderSide::Left), 1);
    EXPECT_EQ(model::borderStyle(styleAt(0, 0), model::BorderSide::Top), 0);
    EXPECT_EQ(model::fillPattern(styleAt(1, 0)), 0);
}

// A formula the format has no tokens for goes out as "!!NA" with its value, and is counted.
TEST_F(PocketExcel, UnconvertibleFormulasKeepTheirValues) {
    // A 300-character string literal that the writer cannot express in this format's tokens, so it
    // falls back. The second formula converts normally and is not counted.
    enter(0, 0, 0, u"=\"" + std::u16string(300, u'x') + u"\"");
    enter(0, 0, 1, u"=1+1");
    const Bytes file = write();
    EXPECT_EQ(warnings_, (io::Warnings{"1 formula(s) saved as their values"}));
    const std::vector<PxlRecord> formulas = recordsOfType(file, 6);
    ASSERT_EQ(formulas.size(), 2u);
    // Payload offset 14 holds the token length, 2, followed by two token bytes; these are what
    // reads back as "!!NA".
    EXPECT_EQ(Bytes(formulas[0].data.begin() + 14, formulas[0].data.end()),
              (Bytes{2, 0, 0x1C, 42}));
    ASSERT_EQ(read(file), ErrorCode::None);
    EXPECT_EQ(formulaAt(0, 0, 0), u"=!!NA");
    // The cached text value survives; only its first three characters are compared.
    EXPECT_EQ(valueAt(0, 0, 0).substr(0, 8), "text:xxx");
    // The cell's value holds the formula record's number, which is then looked up in the
    // recalculation chain.
    const std::int32_t record = book_->sheet(0).readCell(0, 0).value.asInteger();
    // The formula is kept off the chain because recalculating it would replace the saved text.
    EXPECT_FALSE(book_->chain().contains(record)) << "recalculating would lose the value";
    EXPECT_EQ(formulaAt(0, 0, 1), u"=1+1");
}

TEST_F(PocketExcel, NamesViewsAndSizesComeBack) {
    enter(0, 0, 0, u"5");
    // A formula in B1 puts a formula record in the file alongside the sizes and the view.
    ASSERT_TRUE(formula::enterCell(*book_, 0, 1, 0, u"=B2").ok);
    model::Sheet& sheet = book_->sheet(0);
    // One call sets columns 2 to 3, and both must come back with width 4000.
    sheet.setColumnWidth(2, 3, 4000);
    sheet.setRowHeight(5, 600, true);
    sheet.setZoom(150);
    model::SheetView& view = sheet.view();
    view.rowsFrozen = true;
    // Rows 0 to 1 are frozen and columns are not; only rowsFrozen and lastFrozenRow are checked
    // after reading.
    view.firstFrozenRow = 0;
    view.lastFrozenRow = 1;
    view.titlesShown = true;
    // The second sheet keeps its own default zoom here, so reading back 150 for it shows that the
    // zoom is shared.
    book_->addSheet(u"Two");
    ASSERT_EQ(read(write()), ErrorCode::None);
    const model::Sheet& back = book_->sheet(0);
    EXPECT_EQ(back.columnWidth(2), 4000);
    EXPECT_EQ(back.columnWidth(3), 4000);
    EXPECT_EQ(back.rowHeight(5), 600);
    EXPECT_EQ(back.zoom(), 150);
    EXPECT_EQ(book_->sheet(1).zoom(), 150) << "the one zoom of the file holds for every sheet";
    EXPECT_TRUE(back.view().rowsFrozen);
    EXPECT_EQ(back.view().lastFrozenRow, 1);
    EXPECT_FALSE(back.view().columnsFrozen);
    EXPECT_TRUE(back.view().titlesShown);
}

// ---- Tasks --------------------------------------------------------------------------------

model::Task codedTask(std::u16string name, std::u16string code) {
    // A task with only a name and code set; every other field keeps its default.
    model::Task task;
    task.name = std::move(name);
    task.code = std::move(code);
    return task;
}

TEST_F(PocketExcel, TasksTravelInTheLastSheet) {
    // Three sheets before writing; the tasks add a fourth sheet record at the end.
    book_->addSheet(u"Data");
    book_->addSheet(u"Help");
    model::Task tap = codedTask(u"Tap", u"MsgBox(\"tapped\")");
    tap.event = model::TaskEvent::Tap;
    tap.cells.firstSheet = tap.cells.lastSheet = 1;
    // The Tap task is bound to the cells {1, 1, 3, 2} on sheet 1 alone.
    tap.cells.range = {1, 1, 3, 2};
    // The second task's 600-character code checks that long code comes back whole.
    book_->tasks() = {tap, codedTask(u"Other", std::u16string(600, u'x'))};
    const Bytes file = write();
    const std::vector<PxlRecord> sheets = recordsOfType(file, 133);
    ASSERT_EQ(sheets.size(), 4u);
    // In a sheet record's payload, byte 1 is the name's length and the name's UTF-16 units start
    // at byte 2.
    EXPECT_EQ(textAt(sheets[3].data, 2, sheets[3].data[1]), u"#VexaData#");
    ASSERT_EQ(read(file), ErrorCode::None);
    // The extra sheet is dropped on reading, which leaves the three real ones.
    EXPECT_EQ(book_->sheetCount(), 3) << "the data sheet is no sheet of the workbook";
    ASSERT_EQ(book_->tasks().size(), 2u);
    const model::Task& back = book_->tasks()[0];
    EXPECT_EQ(back.name, u"Tap");
    EXPECT_EQ(back.event, model::TaskEvent::Tap);
    EXPECT_EQ(back.cells.firstSheet, 1);
    EXPECT_EQ(back.cells.range, (model::RangeRef{1, 1, 3, 2}));
    EXPECT_EQ(book_->tasks()[1].code, std::u16string(600, u'x'));
}

// Reading adds no default tasks: a file without the data sheet opens with none.
TEST_F(PocketExcel, WithoutTasksThereIsNoDataSheetAndNoTaskComesBack) {
    // The only task is global, and the write adds no data sheet for it, so just the workbook's one
    // sheet record is written.
    model::Task global = codedTask(u"Global", u"x=1");
    global.global = true;
    book_->tasks() = {global};
    const Bytes file = write();
    EXPECT_EQ(recordsOfType(file, 133).size(), 1u);
    ASSERT_EQ(read(file), ErrorCode::None);
    // The global task is therefore not read back either.
    EXPECT_TRUE(book_->tasks().empty());
}

// ---- Damaged and hostile files ------------------------------------------------------------

// Record bytes written by hand.
class Pxl {
public:
    // Appends one byte, keeping the low eight bits.
    Pxl& u8(int value) {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    // Little-endian, the same order u16At reads.
    Pxl& u16(int value) { return u8(value & 0xFF).u8((value >> 8) & 0xFF); }
    Pxl& text8(std::u16string_view text) {
        // A length byte followed by each UTF-16 unit as two bytes, the layout payloadSize reads
        // for types 30 and 133.
        u8(static_cast<int>(text.size()));
        for (const char16_t c : text)
            u16(c);
        return *this;
    }
    // Four payload bytes: version, then kind. The default version 270 reads, while version 1 is
    // refused as Pocket Excel 1.0.
    Pxl& bof(int kind, int version = 270) { return u8(9).u16(version).u16(kind); }
    Pxl& eof() { return u8(10); }
    // A zero byte, then the name as text8; for "S" that is 1 + 1 + 2 = 4 payload bytes.
    Pxl& sheet(std::u16string_view name) { return u8(133).u8(0).text8(name); }
    Pxl& number(int style) {
        // A 13-byte cell record whose position fields are all zero, so readCell(0, 0) finds it;
        // the style goes in the two bytes after them.
        return u8(3).u16(0).u8(0).u16(style).u16(0).u16(0).u16(0).u16(0x4000);
    }
    // A style: font, format index, then the fixed bytes of a plain one.
    Pxl& xf(int font, int format) {
        // 22 payload bytes: the font at offset 0, the format at offset 2 and the fill colour 255
        // at offset 14.
        u8(224).u16(font).u16(format).u16(0xFFFF).u16(0xFFFF).u16(2).u8(0x30).u8(0);
        return u8(0xFF).u8(0).u16(255).u16(0xF8F8).u16(0xF8F8).u16(0);
    }
    // A minimal opening: the section announcing one sheet "S", its EOF, and then the BOF that
    // opens that sheet's cells.
    Pxl& globals() { return bof(5).sheet(u"S").eof().bof(16); }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

struct DamagedCase {
    // The label SCOPED_TRACE shows when a case fails.
    const char* what;
    Bytes file;
    // The code read() must return for this file.
    ErrorCode code;
};

TEST_F(PocketExcel, DamagedFilesFailWithACode) {
    // Each file breaks one rule. The label reads 100 units at payload offset 5 and needs 207 bytes
    // where 9 follow. The formula claims 50 token bytes and needs 66 where 17 follow. The name
    // needs 7 + 2 * 9 = 25 bytes where 7 follow. The cut-short cell gives 2 of its 13 bytes. A
    // sheet section beyond the one announced is ignored, and that file still reads.
    const DamagedCase cases[] = {
        {"empty", {}, ErrorCode::FileRead},
        {"first record not BOF", Pxl().eof().bytes(), ErrorCode::FileRead},
        {"Pocket Excel 1.0", Pxl().bof(5, 1).bytes(), ErrorCode::PocketExcel1Format},
        {"password", Pxl().bof(5).u8(47).bytes(), ErrorCode::PasswordProtected},
        {"unknown record", Pxl().globals().u8(2).eof().bytes(), ErrorCode::FileRead},
        {"label past the end", Pxl().globals().u8(4).u16(0).u8(0).u16(0).u16(100).u16('a').bytes(),
         ErrorCode::FileRead},
        {"formula tokens past the end",
         Pxl()
             .globals()
             .u8(6)
             .u16(0)
             .u8(0)
             .u16(0)
             .u16(0)
             .u16(0)
             .u16(0)
             .u16(0)
             .u8(0)
             .u16(50)
             .u8(0x1E)
             .bytes(),
         ErrorCode::FileRead},
        {"name past the end", Pxl().bof(5).u8(24).u8(0).u8(0).u8(9).u16(0).u16(0xFFFF).bytes(),
         ErrorCode::FileRead},
        {"cell before any sheet", Pxl().bof(5).number(0).eof().bytes(), ErrorCode::FileRead},
        {"formula before any sheet or style",
         Pxl()
             .bof(5)
             .u8(6)
             .u16(0)
             .u8(0)
             .u16(0)
             .u16(0)
             .u16(0)
             .u16(0)
             .u16(0x4000)
             .u8(0)
             .u16(0)
             .eof()
             .bytes(),
         ErrorCode::FileRead},
        {"more sheets than announced: reading ends with the last one",
         Pxl().globals().eof().bof(16).eof().bytes(), ErrorCode::None},
        {"a sheet never ends", Pxl().globals().number(0).bytes(), ErrorCode::FileRead},
        {"record cut short", Pxl().globals().u8(3).u16(0).bytes(), ErrorCode::FileRead},
    };
    for (const DamagedCase& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(read(test.file), test.code);
    }
}

// An index past its table reads as entry 0: fonts, formats, styles and the active sheet.
TEST_F(PocketExcel, IndexesPastTheirTablesReadAsTheFirstEntry) {
    // Style 1 names font 40 and style 2 names format 400, both beyond what the file has. Style 3
    // names format 231, just below the 232 offset custom formats get when written, and the file
    // has no FORMAT records. Both cells sit at position 0, 0; the second one, whose style 9 is
    // past the four styles, is the one checked.
    const Bytes file = Pxl()
                           .bof(5)
                           .u8(61)
                           .u16(31)
                           .u16(7)
                           .xf(0, 0)
                           .xf(40, 0)
                           .xf(0, 400)
                           .xf(0, 231)
                           .sheet(u"S")
                           .eof()
                           .bof(16)
                           .number(1)
                           .number(9)
                           .eof()
                           .bytes();
    ASSERT_EQ(read(file), ErrorCode::None);
    EXPECT_EQ(book_->style(1).font, 0);
    EXPECT_EQ(book_->style(2).numberFormat, 0);
    EXPECT_EQ(book_->style(3).numberFormat, 0);
    EXPECT_EQ(book_->sheet(0).readCell(0, 0).style, 0);
    // The active sheet ends up as the first, the only sheet the file has.
    EXPECT_EQ(book_->activeSheet(), &book_->sheet(0));
}

// Every cut of a whole file fails: the reader needs the last sheet's EOF.
TEST_F(PocketExcel, EveryTruncationFails) {
    // Text, a formula, a number and a task: the file then holds cells, formula tokens and the
    // extra data sheet, and the loop cuts through each of them.
    enter(0, 0, 0, u"text");
    enter(0, 1, 0, u"=A1&\"x\"");
    enter(0, 2, 0, u"3");
    book_->tasks() = {codedTask(u"T", u"x=1")};
    const Bytes file = write();
    // Every prefix from empty up to one byte short; the last EOF is the final byte, so every
    // prefix lacks it.
    for (std::size_t length = 0; length < file.size(); ++length) {
        SCOPED_TRACE(length);
        const ErrorCode code =
            read(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_EQ(code, ErrorCode::FileRead);
    }
    // The whole file still reads, so each failure comes from its cut alone.
    EXPECT_EQ(read(file), ErrorCode::None);
}

// Inputs that once made the reader fail: each is read again, whatever it gives.
TEST_F(PocketExcel, FuzzRegressionsReadWithoutHarm) {
    int count = 0;
    // Reads each file in the folder VEXA_PXL_REGRESSIONS names. Only what read() checks on its own
    // is asserted, and reading must not crash.
    for (const auto& entry : std::filesystem::directory_iterator(VEXA_PXL_REGRESSIONS)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        read(file);
        ++count;
    }
    // Requires at least one file, so an empty folder cannot pass unnoticed.
    EXPECT_GT(count, 0);
}

} // namespace
} // namespace vexa::formats
