// The BIFF reader on small record streams built here, one behaviour each.

#include "excel/data_sheet.h"
#include "excel/excel.h"

#include "engine/engine.h"
#include "formula/code.h"
#include "formula/printer.h"
#include "formula/recalc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace vexa::excel {
namespace {

using model::CellValue;
using Bytes = std::vector<std::uint8_t>;

// Little-endian fields in order.
class Fields {
public:
    // Appends the low byte of value, so a negative or wide value is cut to 8 bits; every builder
    // method returns *this so fields chain in the order they appear in the record.
    Fields& u8(int value) {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    // Low byte first: u16(0x0809) writes 09 then 08, the byte order of every BIFF field.
    Fields& u16(int value) { return u8(value & 0xFF).u8((value >> 8) & 0xFF); }
    Fields& u32(std::uint32_t value) {
        // The low 16 bits go first, then the high 16 bits, which keeps the whole 32-bit field
        // little-endian.
        return u16(static_cast<int>(value & 0xFFFF)).u16(static_cast<int>(value >> 16));
    }
    Fields& f64(double value) {
        // The double's bit pattern is copied out and written low word first, so the eight bytes
        // come out little-endian whatever the host's byte order.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, 8);
        return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
    }
    Fields& raw(const Bytes& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Writes each character as one byte, with no count or option byte; callers add those
    // themselves.
    Fields& narrow(const std::string& text) { return raw(Bytes(text.begin(), text.end())); }
    // BIFF8 strings with 8- or 16-bit count, one byte per character.
    Fields& string8(const std::string& text) {
        // One-byte count, then option byte 0, meaning one byte per character, then the characters;
        // the count is the text's size in bytes.
        return u8(static_cast<int>(text.size())).u8(0).narrow(text);
    }
    Fields& string16(const std::string& text) {
        // Same as string8 but with a two-byte count, the form LABEL, STRING and the validation
        // texts use.
        return u16(static_cast<int>(text.size())).u8(0).narrow(text);
    }
    Fields& wide16(const std::u16string& text) {
        // Option byte 1 means two bytes per character; the count is in UTF-16 units, so a
        // surrogate pair counts as two.
        u16(static_cast<int>(text.size())).u8(1);
        for (char16_t c : text)
            u16(c);
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

class Stream {
public:
    // The header is the record type and then the data length, both 16-bit, taken from data itself
    // so it always matches what follows; with no data this gives a bare header such as EOF's.
    Stream& record(int type, const Fields& data = Fields()) {
        Fields header;
        header.u16(type).u16(static_cast<int>(data.bytes().size()));
        bytes_.insert(bytes_.end(), header.bytes().begin(), header.bytes().end());
        bytes_.insert(bytes_.end(), data.bytes().begin(), data.bytes().end());
        return *this;
    }
    Stream& bof(int kind, int version = kBofBiff8) {
        // BOF record 0x0809: version, substream kind (the tests pass 0x0005 for the globals and
        // 0x10 for a worksheet), then twelve zero bytes.
        return record(0x0809, Fields().u16(version).u16(kind).u32(0).u32(0).u32(0));
    }
    // EOF is type 0x000A with no data; it closes the globals and each sheet substream.
    Stream& eof() { return record(0x000A); }
    // Globals with one font, one style (General) and the named sheets.
    Stream& globals(const std::vector<std::string>& sheets, const Fields& extra = Fields(),
                    int version = kBofBiff8) {
        // The globals hold one FONT ("Arial", height 200), one all-zero XF as style 0, then the
        // caller's records, then a BOUNDSHEET for each name; extra comes before the sheets so
        // tests can put SST, NAME, SUPBOOK or format records in the globals.
        bof(0x0005, version);
        record(0x0031,
               Fields().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).string8(
                   "Arial"));
        record(0x00E0, Fields().raw(Bytes(20, 0)));
        raw(extra.bytes());
        for (const std::string& name : sheets)
            record(0x0085, Fields().u32(0).u8(0).u8(0).string8(name));
        return eof();
    }
    // Appends bytes that are already framed as records, with no header of their own.
    Stream& raw(const Bytes& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// NUMBER payload: row, column, XF index, double. Note the order is row then column, while
// ReaderTest::value takes column first.
Fields numberCell(int row, int column, double value, int style = 0) {
    return Fields().u16(row).u16(column).u16(style).f64(value);
}

// FORMULA payload: row, column, XF, the 8-byte cached result, 16-bit options 0, four zero bytes,
// then the token length and tokens. The cached field must be exactly 8 bytes or everything after
// it shifts.
Fields formulaCell(int row, int column, const Fields& cached, const Bytes& tokens) {
    return Fields()
        .u16(row)
        .u16(column)
        .u16(0)
        .raw(cached.bytes())
        .u16(0)
        .u32(0)
        .u16(static_cast<int>(tokens.size()))
        .raw(tokens);
}

// ptgRefV of a relative cell in BIFF8, then ptgInt and ptgAdd: "=cell+n".
Bytes plusTokens(int row, int column, int n) {
    // Bits 0xC000 on the column mark row and column as relative. plusTokens(0, 0, 1) in a cell at
    // row 0, column 1 reads A1 + 1, which is 5 when A1 holds 4.
    return Fields().u8(0x44).u16(row).u16(column | 0xC000).u8(0x1E).u16(n).u8(0x03).bytes();
}

Bytes groupTokens(int anchorRow, int anchorColumn) {
    // ptgExp names the row and column of the formula group's anchor cell, with no code of its own.
    return Fields().u8(0x01).u16(anchorRow).u16(anchorColumn).bytes();
}

class ReaderTest : public ::testing::Test {
protected:
    // The engine is started once for the whole suite with default locale settings.
    static void SetUpTestSuite() { engine::start(display::LocaleSettings{}); }
    // Each test's last workbook is destroyed here; read() makes a fresh one on every call.
    void TearDown() override { model::destroyCurrentWorkbook(); }

    ReadResult read(const Stream& stream, BiffVersion version = BiffVersion::Biff8) {
        // The error state is cleared first, so currentError after the call reflects only this
        // read.
        model::clearError();
        book_ = &model::createWorkbook(0);
        io::MemoryStream bytes(stream.bytes());
        // version is the form the caller names for the stream; TheVersionComesFromTheFirstBof
        // shows the BOF can override it, and the result reports the version actually used.
        return readWorkbookStream(*book_, bytes, version);
    }
    // Takes column before row, the opposite of numberCell and formulaCell.
    CellValue value(int column, int row, int sheet = 0) const {
        CellValue out;
        book_->sheet(sheet).valueAt(column, row, out);
        return out;
    }
    std::string formulaText(int column, int row, int sheet = 0) const {
        const model::Formula* formula = book_->sheet(sheet).formulaAt(column, row);
        if (!formula)
            return "";
        // Relative references print against the formula's own origin; "?" stands for a formula the
        // printer cannot render, and "" means there is no formula at all.
        return model::utf8FromUtf16(formula::printFormula(model::formulaPool().code(formula->code),
                                                          formula->origin(), *book_)
                                        .value_or(u"?"));
    }
    std::string text(int column, int row, int sheet = 0) const {
        const CellValue cell = value(column, row, sheet);
        // A text cell's integer is an index into the string pool; any other kind gives "<not
        // text>", so a wrong kind fails the comparison visibly.
        return cell.kind == model::ValueKind::Text
                   ? model::utf8FromUtf16(model::stringPool().text(cell.asInteger()))
                   : std::string("<not text>");
    }

    model::Workbook* book_ = nullptr;
};

TEST_F(ReaderTest, NumbersOfEveryRecordForm) {
    Stream stream;
    stream.globals({"Sheet1"}).bof(0x10);
    stream.record(0x0203, numberCell(0, 0, 2.5));
    // RK bit 1 set means a 30-bit integer in the upper bits and bit 0 set means divide by 100:
    // 1337 / 100 = 13.37.
    stream.record(0x027E, Fields().u16(1).u16(0).u16(0).u32((1337u << 2) | 0x03)); // 13.37
    // Bit 1 clear: the upper 30 bits are the high word of a double, and 0x3FF00000 is 1.0; bit 0
    // then divides it by 100, giving 0.01.
    stream.record(0x027E, Fields().u16(2).u16(0).u16(0).u32(0x3FF00000u | 0x01));  // 1.0 / 100
    // MULRK 0x00BD: row 3, first column 0, then one (XF, RK) pair per column, then last column 1.
    // The -7 checks that the integer form keeps its sign.
    stream.record(0x00BD, Fields()
                              .u16(3)
                              .u16(0)
                              .u16(0)
                              .u32(5u << 2 | 2)
                              .u16(0)
                              .u32(static_cast<std::uint32_t>(-7) << 2 | 2)
                              .u16(1));
    stream.eof();
    ASSERT_TRUE(read(stream).ok);
    EXPECT_EQ(value(0, 0), CellValue::number(2.5));
    EXPECT_EQ(value(0, 1), CellValue::number(13.37));
    EXPECT_EQ(value(0, 2), CellValue::number(0.01));
    EXPECT_EQ(value(0, 3), CellValue::number(5));
    EXPECT_EQ(value(1, 3), CellValue::number(-7));
}

// The BOF says BIFF8 even when the stream is named as BIFF5 holds it.
TEST_F(ReaderTest, TheVersionComesFromTheFirstBof) {
    Stream stream;
    stream.globals({"Sheet1"}).bof(0x10);
    // LABEL 0x0204 with a two-byte count and option byte, which is the BIFF8 string form; reading
    // it correctly shows BIFF8 was used even though Biff5 was passed.
    stream.record(0x0204, Fields().u16(0).u16(0).u16(0).string16("wide form"));
    stream.eof();
    const ReadResult result = read(stream, BiffVersion::Biff5);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.version, BiffVersion::Biff8);
    EXPECT_EQ(text(0, 0), "wide form");
}

TEST_F(ReaderTest, SharedFormulaCodeGoesOnlyToTheCellsThatNameItsAnchor) {
    Stream stream;
    stream.globals({"Sheet1"}).bof(0x10);
    const Fields cached = Fields().f64(0);
    // B2 is the group's anchor and comes before the SHRFMLA record, yet it is expected to get the
    // shared code as well.
    stream.record(0x0006, formulaCell(1, 1, cached, groupTokens(1, 1)));
    // B2:B5 = A(row)+1 as offsets: row offset 0, column offset -1.
    const Bytes shared =
        Fields().u8(0x4C).u16(0).u16(0xFF | 0xC000).u8(0x1E).u16(1).u8(0x03).bytes();
    // SHRFMLA 0x04BC: rows 1 to 4, column 1 to 1 (B2:B5), a zero field, then the token length and
    // tokens.
    stream.record(
        0x04BC,
        Fields().u16(1).u16(4).u8(1).u8(1).u16(0).u16(static_cast<int>(shared.size())).raw(shared));
    stream.record(0x0006, formulaCell(2, 1, cached, groupTokens(1, 1)));
    stream.record(0x0006,
                  formulaCell(3, 1, cached, groupTokens(3, 3))); // an array member: no group
    stream.eof();
    ASSERT_TRUE(read(stream).ok);
    EXPECT_EQ(formulaText(1, 1), "=A2+1");
    EXPECT_EQ(formulaText(1, 2), "=A3+1");
    EXPECT_EQ(formulaText(1, 3), "=!!NA");
    // B5 lies inside the SHRFMLA range but has no FORMULA record, so no formula may appear there.
    EXPECT_EQ(book_->sheet(0).formulaAt(1, 4), nullptr) << "no phantom cell at B5";
}

TEST_F(ReaderTest, AFormulaStringResultAndItsRecalculation) {
    Stream stream;
    stream.globals({"Sheet1"}).bof(0x10);
    stream.record(0x0203, numberCell(0, 0, 4));
    stream.record(0x0006,
                  formulaCell(0, 1, Fields().u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u16(0xFFFF),
                              plusTokens(0, 0, 1)));
    // STRING 0x0207 gives the cached text for the formula before it; the cell (column 1, row 0)
    // shows it until recalculation gives 4 + 1 = 5.
    stream.record(0x0207, Fields().string16("cached"));
    stream.eof();
    ASSERT_TRUE(read(stream).ok);
    EXPECT_EQ(text(1, 0), "cached");
    formula::recalculate(*book_);
    EXPECT_EQ(value(1, 0), CellValue::number(5));
}

// NETWORKDAYS is an add-in function (ptgNameX): the cell keeps what the file stored, also
// through recalculation, and a formula reading it computes from that.
TEST_F(ReaderTest, AFormulaThatCannotBeConvertedKeepsItsStoredResult) {
    Stream stream;
    stream.globals({"Sheet1"}).bof(0x10);
    // ptgNameX 0x39 (extern sheet 0, name 1, reserved 0), then ptgFuncVarV 0x42 with one argument
    // and function 255.
    const Bytes addIn = Fields().u8(0x39).u16(0).u16(1).u16(0).u8(0x42).u8(1).u16(255).bytes();
    stream.record(0x0006, formulaCell(0, 0, Fields().f64(41), addIn));
    // B1 = A1 + 1 proves the kept 41 is what other formulas read: 41 + 1 = 42.
    stream.record(0x0006, formulaCell(0, 1, Fields().f64(0), plusTokens(0, 0, 1)));
    stream.eof();
    ASSERT_TRUE(read(stream).ok);
    EXPECT_EQ(formulaText(0, 0), "=!!NA");
    formula::recalculate(*book_);
    EXPECT_EQ(value(0, 0), CellValue::number(41));
    EXPECT_EQ(value(1, 0), CellValue::number(42));
}

TEST_F(ReaderTest, DatesOfA1904FileMoveButTimesOfDayDoNot) {
    Stream formats;
    // DATEMODE 0x0022 set to 1 selects the 1904 date system.
    formats.record(0x0022, Fields().u16(1));
    // FORMAT 0x041E defines format 200 as "h:mm", a time with no date part.
    formats.record(0x041E, Fields().u16(200).string16("h:mm"));
    // These XF records follow the globals' own XF 0, so they become styles 1 and 2.
    formats.record(0x00E0, Fields().u16(0).u16(14).raw(Bytes(16, 0)));  // style 1: built-in date
    formats.record(0x00E0, Fields().u16(0).u16(200).raw(Bytes(16, 0))); // style 2: time only
    Stream stream;
    stream.globals({"Sheet1"}, Fields().raw(formats.bytes())).bof(0x10);
    stream.record(0x0203, numberCell(0, 0, 100, 1));
    stream.record(0x0203, numberCell(1, 0, 0.5, 2));
    stream.record(0x0203, numberCell(2, 0, 5, 0));
    stream.eof();
    ASSERT_TRUE(read(stream).ok);
    // A 1904 serial is shifted by 1462 days: 100 + 1462 = 1562.
    EXPECT_EQ(value(0, 0), CellValue::dateTime(1562));
    // The time-only style keeps 0.5 unshifted but still marks it as a date/time value.
    EXPECT_EQ(value(0, 1), CellValue::dateTime(0.5));
    EXPECT_EQ(value(0, 2), CellValue::number(5));
}

TEST_F(ReaderTest, SharedStringsAcrossContinueRecordsWithTheirOwnOptionBytes) {
    const std::u16string emoji = u"ab\U0001F600";
    // SST with 2 strings in total and 2 unique; the first announces 6 characters, one byte each,
    // but this record carries only "abc".
    Fields first = Fields().u32(2).u32(2).u16(6).u8(0).narrow("abc");
    Stream globals;
    globals.record(0x00FC, first);
    // Each CONTINUE starts with its own option byte: 1 here switches the rest of "abcdef" to
    // two-byte characters; the second string (4 units) then starts with its own option byte.
    globals.record(
        0x003C,
        Fields().u8(1).u16('d').u16('e').u16('f').u16(4).u8(1).u16('a').u16('b').u16(emoji[2]));
    // The surrogate pair is split between records, so the reader must join the low surrogate to
    // the high one across the boundary.
    globals.record(0x003C, Fields().u8(1).u16(emoji[3]));
    Stream stream;
    stream.globals({"Sheet1"}, Fields().raw(globals.bytes())).bof(0x10);
    stream.record(0x00FD, Fields().u16(0).u16(0).u16(0).u32(0));
    stream.record(0x00FD, Fields().u16(1).u16(0).u16(0).u32(1));
    // LABELSST index 7 is past the two strings; the cell is expected to stay empty.
    stream.record(0x00FD, Fields().u16(2).u16(0).u16(0).u32(7)); // no such string
    stream.eof();
    ASSERT_TRUE(read(stream).ok);
    EXPECT_EQ(text(0, 0), "abcdef");
    EXPECT_EQ(model::stringPool().text(value(0, 1).asInteger()), emoji);
    EXPECT_EQ(value(0, 2).kind, model::ValueKind::Empty);
}

// 33,000 characters spread over five CONTINUE records come back cut to the program's limit.
TEST_F(ReaderTest, ASharedStringLongerThanTheTextLimitIsCut) {
    constexpr int kLength = 33000;
    constexpr int kPiece = 8000;
    Stream globals;
    // The SST header takes 11 bytes (4 + 4 + 2 + 1), so 7989 characters fill this record's data to
    // exactly 8000 bytes.
    globals.record(0x00FC,
                   Fields().u32(1).u32(1).u16(kLength).u8(0).narrow(std::string(kPiece - 11, 'a')));
    // Pieces start at 7989, 15989, 23989 and 31989; the last holds min(8000, 1011) = 1011, for a
    // total of 33000. Each CONTINUE begins with option byte 0.
    for (int done = kPiece - 11; done < kLength; done += kPiece)
        globals.record(0x003C,
                       Fields().u8(0).narrow(std::string(std::min(kPiece, kLength - done), 'b')));
    Stream stream;
    stream.globals({"Sheet1"}, Fields().raw(globals.bytes())).bof(0x10);
    stream.record(0x00FD, Fields().u16(0).u16(0).u16(0).u32(0));
    stream.eof();
    // Taken before the read so the check below counts only cuts made by this read.
    const std::int64_t cutsBefore = model::stringPool().cutCount();
    ASSERT_TRUE(read(stream).ok);
    // All characters are ASCII, so the UTF-8 size equals the character count.
    EXPECT_EQ(text(0, 0).size(), model::kMaxTextLength);
    EXPECT_EQ(model::stringPool().cutCount(), cutsBefore + 1);
}

// Auto_Open is not kept, yet the names after it keep their file numbers.
TEST_F(ReaderTest, ASkippedBuiltInNameKeepsItsPlaceAmongTheNames) {
    const auto name = [](const std::string& text, const Bytes& tokens) {
        // NAME 0x0018: flags 0x0020 (built-in) for the one-character name, shortcut 0, name
        // length, token size, eight zero bytes, option byte 0, the name, then its tokens.
        return Fields()
            .u16(text.size() == 1 ? 0x0020 : 0)
            .u8(0)
            .u8(static_cast<int>(text.size()))
            .u16(static_cast<int>(tokens.size()))
            .raw(Bytes(8, 0))
            .u8(0)
            .narrow(text)
            .raw(tokens);
    };
    Stream names;
    names.record(0x0018, name(std::string(1, '\x01'), Fields().u8(0x1E).u16(1).bytes()));
    names.record(0x0018, name("Rate", Fields().u8(0x1E).u16(7).bytes()));
    Stream stream;
    stream.globals({"Sheet1"}, Fields().raw(names.bytes())).bof(0x10);
    stream.record(0x0006,
                  formulaCell(0, 0, Fields().f64(7), Fields().u8(0x43).u16(2).u16(0).bytes()));
    stream.eof();
    ASSERT_TRUE(read(stream).ok);
    // -1 means the built-in name was not kept in the workbook.
    EXPECT_EQ(book_->findName(std::u16string(1, u'\x01')), -1);
    EXPECT_EQ(formulaText(0, 0), "=Rate");
    formula::recalculate(*book_);
    EXPECT_EQ(value(0, 0), CellValue::number(7));
}

TEST_F(ReaderTest, TheDataSheetGivesTasksAndLaterSheetsMoveUp) {
    // The data sheet's name is copied one code unit per byte, so it must stay within single-byte
    // characters.
    const std::string dataSheet(kDataSheetName.begin(), kDataSheetName.end());
    // The workbook itself as SUPBOOK 0; extern sheet 0 is the file's sheet 2, Sheet3.
    Stream links;
    // SUPBOOK 0x01AE: 3 sheets and 0x0401, the marker for this workbook itself.
    links.record(0x01AE, Fields().u16(3).u16(0x0401));
    // EXTERNSHEET 0x0017: one entry, SUPBOOK 0, sheets 2 to 2.
    links.record(0x0017, Fields().u16(1).u16(0).u16(2).u16(2));
    Stream stream;
    stream.globals({"Data", dataSheet, "Sheet3"}, Fields().raw(links.bytes()));
    // The first sheet, "Data", has A1 = 1.
    stream.bof(0x10).record(0x0203, numberCell(0, 0, 1)).eof();
    stream.bof(0x10);
    stream.record(0x0204, Fields().u16(0).u16(0).u16(0).string16("notice"));
    // Row 4 holds the one task: columns 0, 1, 2 and 5 give the name, the event cell, a description
    // and the code checked below. The "notice" in A1 gives no task.
    stream.record(0x0204, Fields().u16(4).u16(0).u16(0).string16("Greet"));
    stream.record(0x0204, Fields().u16(4).u16(1).u16(0).string16("m."));
    stream.record(0x0204, Fields().u16(4).u16(2).u16(0).string16("Say hello"));
    stream.record(0x0204, Fields().u16(4).u16(5).u16(0).string16("MsgBox(\"hi\")"));
    stream.eof();
    stream.bof(0x10);
    // ptgRef3dV 0x5A: extern sheet 0, row 0, column 0 with both relative bits, so it refers to A1
    // of the file's sheet 2.
    const Bytes sheet3 = Fields().u8(0x5A).u16(0).u16(0).u16(0xC000).bytes();
    stream.record(0x0006, formulaCell(0, 0, Fields().f64(1), sheet3));
    stream.eof();
    ASSERT_TRUE(read(stream).ok);
    // The data sheet is dropped, so Sheet3 moves from index 2 to 1 and the reference through
    // extern sheet 0 must follow it.
    ASSERT_EQ(book_->sheetCount(), 2);
    EXPECT_EQ(book_->sheet(1).name(), u"Sheet3");
    EXPECT_EQ(formulaText(0, 0, 1), "=Sheet3!A1");
    ASSERT_EQ(book_->tasks().size(), 1u);
    EXPECT_EQ(book_->tasks()[0].name, u"Greet");
    EXPECT_EQ(book_->tasks()[0].event, model::TaskEvent::MenuItem);
    EXPECT_EQ(book_->tasks()[0].code, u"MsgBox(\"hi\")");
}

TEST_F(ReaderTest, AWorkbookWithoutSheetsGetsOneAndAStreamWithoutBofIsNoWorkbook) {
    Stream empty;
    // Globals with a BOF and EOF but no BOUNDSHEET; the reader still gives the workbook one sheet.
    empty.bof(0x0005).eof();
    ASSERT_TRUE(read(empty).ok);
    EXPECT_EQ(book_->sheetCount(), 1);

    Stream text;
    // A first record that is not a BOF makes the read fail with NotExcelWorkbook.
    text.record(0x4241, Fields().narrow("not a workbook"));
    EXPECT_FALSE(read(text).ok);
    EXPECT_EQ(model::currentError(), model::ErrorCode::NotExcelWorkbook);
}

// A stream with no FONT or XF record still gives cells a style and the styles their fonts.
TEST_F(ReaderTest, CellsOfAWorkbookWithoutStylesOrFontsGetTheDefaults) {
    Stream stream;
    stream.bof(0x0005).record(0x0085, Fields().u32(0).u8(0).u8(0).string8("Bare")).eof();
    // The RK names XF 3, which the file never defines; the value must still be read.
    stream.bof(0x10).record(0x027E, Fields().u16(0).u16(0).u16(3).u32(5u << 2 | 2)).eof();
    ASSERT_TRUE(read(stream).ok);
    EXPECT_EQ(value(0, 0), CellValue::number(5));
    EXPECT_GE(book_->styleCount(), 1);
    EXPECT_GE(book_->fontCount(), 6);
}

TEST_F(ReaderTest, AnEncryptedWorkbookStopsWithThePasswordMessage) {
    Stream stream;
    // FILEPASS 0x002F in the globals stops the read with PasswordProtected.
    stream.bof(0x0005).record(0x002F, Fields().u16(0).u16(0).u16(0)).eof();
    EXPECT_FALSE(read(stream).ok);
    EXPECT_EQ(model::currentError(), model::ErrorCode::PasswordProtected);
}

TEST_F(ReaderTest, ViewSettingsTakeFrozenPanesOnlyAndClampColumnsToTheGrid) {
    Stream frozen;
    frozen.globals({"Frozen", "Split"}).bof(0x10);
    // WINDOW2 0x023E; 0x0008 is the frozen-panes bit, set only on the first sheet.
    frozen.record(0x023E, Fields().u16(0x0002 | 0x0008 | 0x0200).u16(0).u16(0));
    // PANE 0x0041: column split 1, row split 2, top row 2, left column 1. Two frozen rows give a
    // last frozen row of 1.
    frozen.record(0x0041, Fields().u16(1).u16(2).u16(2).u16(1).u8(0));
    // COLINFO 0x007D covers columns 250 to 256 with hidden set; 256 lies past the last grid
    // column, 255, so the range is clamped and 255 is still hidden.
    frozen.record(0x007D, Fields().u16(250).u16(256).u16(3000).u16(0).u16(1));
    frozen.eof();
    frozen.bof(0x10);
    frozen.record(0x023E, Fields().u16(0x0002).u16(0).u16(0));
    // Without the frozen bit this PANE is a split, and the view takes no frozen panes from it.
    frozen.record(0x0041, Fields().u16(1500).u16(2000).u16(0).u16(0).u8(0));
    frozen.eof();
    ASSERT_TRUE(read(frozen).ok);
    const model::SheetView& view = book_->sheet(0).view();
    EXPECT_TRUE(view.columnsFrozen);
    EXPECT_TRUE(view.rowsFrozen);
    EXPECT_EQ(view.lastFrozenRow, 1);
    EXPECT_EQ(view.topRow, 2);
    EXPECT_TRUE(book_->sheet(0).isColumnHidden(255));
    EXPECT_FALSE(book_->sheet(1).view().rowsFrozen);
    EXPECT_FALSE(book_->sheet(1).view().columnsFrozen);
    EXPECT_EQ(book_->activeSheet()->index(), 0);
}

// Announced sheets are read in order; a substream beyond them is not.
TEST_F(ReaderTest, SubstreamsBeyondTheAnnouncedSheetsAreNotRead) {
    Stream stream;
    stream.globals({"One"});
    // Only one sheet is announced, so the second substream's A1 = 2 must not reach the workbook.
    stream.bof(0x10).record(0x0203, numberCell(0, 0, 1)).eof();
    stream.bof(0x10).record(0x0203, numberCell(0, 0, 2)).eof();
    ASSERT_TRUE(read(stream).ok);
    EXPECT_EQ(book_->sheetCount(), 1);
    EXPECT_EQ(value(0, 0), CellValue::number(1));
}

// ---- validation rules ------------------------------------------------------------------

// A DV record: options, four texts, two token strings and the ranges (first row, last row,
// first column, last column).
struct DvRecord {
    std::uint32_t options = 0;
    // The default texts are each a count of 1, option 0 and a lone NUL byte, which the reader
    // treats as no text. Their order is input title, error title, input message, error message.
    std::vector<Fields> texts = std::vector<Fields>(4, Fields().u16(1).u8(0).u8(0));
    Bytes tokens1;
    Bytes tokens2;
    // Each range is first row, last row, first column, last column.
    std::vector<std::array<int, 4>> ranges = {{0, 0, 0, 0}};
    // Set it to write a count that differs from the ranges actually written.
    int announcedRanges = -1; // the true count unless set

    // Layout: options, the four texts, each token string as its size, two reserved bytes and the
    // tokens, then the range count and the ranges.
    Fields fields() const {
        Fields data;
        data.u32(options);
        for (const Fields& text : texts)
            data.raw(text.bytes());
        data.u16(static_cast<int>(tokens1.size())).u16(0).raw(tokens1);
        data.u16(static_cast<int>(tokens2.size())).u16(0).raw(tokens2);
        data.u16(announcedRanges >= 0 ? announcedRanges : static_cast<int>(ranges.size()));
        for (const auto& range : ranges)
            for (int field : range)
                data.u16(field);
        return data;
    }
};

// ptgInt 0x1E with a 16-bit constant.
Bytes intTokens(int n) {
    return Fields().u8(0x1E).u16(n).bytes();
}

class ValidationReaderTest : public ReaderTest {
protected:
    ReadResult readRules(const std::vector<DvRecord>& records,
                         BiffVersion version = BiffVersion::Biff8) {
        Stream stream;
        const int bof = version == BiffVersion::Biff8 ? kBofBiff8 : kBofBiff5;
        // The globals and the sheet both carry the chosen BOF version, so BIFF5 and BIFF8 streams
        // differ only there.
        stream.globals({"Sheet1"}, Fields(), bof).bof(0x10, bof);
        // DVAL 0x01B2: options, two positions, object id 0xFFFFFFFF, then the number of DV records
        // that follow.
        stream.record(0x01B2, Fields()
                                  .u16(0)
                                  .u32(0)
                                  .u32(0)
                                  .u32(0xFFFFFFFF)
                                  .u32(static_cast<std::uint32_t>(records.size())));
        for (const DvRecord& record : records)
            stream.record(0x01BE, record.fields());
        stream.eof();
        return read(stream, version);
    }
    const model::ValidationList& rules() const { return book_->sheet(0).validations(); }
    std::string code(std::int32_t handle) const {
        // kNoHandle prints as "-" so cases can state that a rule has no formula.
        if (handle == model::kNoHandle)
            return "-";
        return model::utf8FromUtf16(
            formula::printFormula(model::formulaPool().code(handle), {0, 0, 0}, *book_)
                .value_or(u"?"));
    }
};

TEST_F(ValidationReaderTest, AnExplicitListWithItsTextsAndSharedRanges) {
    DvRecord list;
    // The flags are compared back unchanged, so every bit here, understood by the reader or not,
    // must survive.
    list.options = 0x03 | 0x80 | 0x100 | 0x40000 | 0x00010000;
    // The error title is the lone-NUL form, the input message has count 0 and stays an empty text,
    // and the error message is stored with two-byte characters.
    list.texts = {Fields().string16("In"), Fields().u16(1).u8(0).u8(0), Fields().u16(0).u8(0),
                  Fields().wide16(u"Fehler ü")};
    // ptgStr 0x17 of 6 one-byte characters; each NUL ends an item, and the trailing NUL gives an
    // empty last item: "a", "b c", "".
    list.tokens1 = Fields().u8(0x17).u8(6).u8(0).narrow(std::string("a\0b c\0", 6)).bytes();
    list.ranges = {{1, 4, 1, 1}, {0, 0, 3, 5}};
    ASSERT_TRUE(readRules({list}).ok);
    ASSERT_EQ(rules().size(), 2);
    // RangeRef takes first row, first column, last row, last column: stored {1, 4, 1, 1} becomes
    // {1, 1, 4, 1}.
    EXPECT_EQ(rules()[0].range, (model::RangeRef{1, 1, 4, 1}));
    EXPECT_EQ(rules()[1].range, (model::RangeRef{0, 3, 0, 5}));
    // Both ranges point at the same rule object.
    EXPECT_EQ(rules()[0].rule, rules()[1].rule);
    const model::ValidationRule& rule = *rules()[0].rule;
    EXPECT_EQ(rule.flags, list.options) << "kept as stored, unknown bits too";
    EXPECT_EQ(rule.inputTitle, u"In");
    EXPECT_FALSE(rule.errorTitle.has_value()) << "Excel's lone NUL is no text";
    EXPECT_EQ(rule.inputMessage, u"") << "an empty text stays present";
    EXPECT_EQ(rule.errorMessage, u"Fehler ü");
    EXPECT_EQ(rule.list, (std::vector<std::u16string>{u"a", u"b c", u""}));
    // The explicit list goes into rule.list, so no formula is kept.
    EXPECT_EQ(rule.formula1, model::kNoHandle);
}

TEST_F(ValidationReaderTest, FormulasOfEveryKindOfSource) {
    struct Case {
        std::uint32_t options;
        Bytes tokens1, tokens2;
        const char* formula1;
        const char* formula2;
    };
    // ptgArea 0x25 for rows 0 to 2 of column 0 with no relative bits, which prints as $A$1:$A$3.
    const Bytes area = Fields().u8(0x25).u16(0).u16(2).u16(0).u16(0).bytes();
    // ptgRef to B1 (column 1 with both relative bits), ptgStr "no", then ptgNE 0x0E.
    const Bytes textTest =
        Fields().u8(0x24).u16(0).u16(0xC001).u8(0x17).u8(2).u8(0).narrow("no").u8(0x0E).bytes();
    const Case cases[] = {
        {0x01, intTokens(1), intTokens(10), "=1", "=10"},
        {0x03, area, {}, "=$A$1:$A$3", "-"},
        {0x03 | 0x80, area, {}, "=$A$1:$A$3", "-"}, // explicit, but no string constant
        {0x07, textTest, {}, "=B1<>\"no\"", "-"},
        {0x06 | 0x00700000, intTokens(5), {}, "=5", "-"},
    };
    std::vector<DvRecord> records;
    for (const Case& c : cases) {
        DvRecord record;
        record.options = c.options;
        record.tokens1 = c.tokens1;
        record.tokens2 = c.tokens2;
        // Each case sits on its own row i, so rules()[i] lines up with cases[i].
        record.ranges = {
            {static_cast<int>(records.size()), static_cast<int>(records.size()), 0, 0}};
        records.push_back(record);
    }
    ASSERT_TRUE(readRules(records).ok);
    ASSERT_EQ(rules().size(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < rules().size(); ++i) {
        EXPECT_EQ(code(rules()[i].rule->formula1), cases[i].formula1) << i;
        EXPECT_EQ(code(rules()[i].rule->formula2), cases[i].formula2) << i;
        EXPECT_EQ(rules()[i].rule->flags, cases[i].options) << i;
    }
}

// A date bound stored as a plain number becomes a date/time constant.
TEST_F(ValidationReaderTest, DateBoundsAreDateTimeNumbers) {
    DvRecord dates;
    dates.options = 0x04;
    // ptgNum 0x1F gives 43831 as a double; only the first formula's leading opcode is checked.
    dates.tokens1 = Fields().u8(0x1F).f64(43831).bytes();
    dates.tokens2 = intTokens(43900);
    ASSERT_TRUE(readRules({dates}).ok);
    ASSERT_EQ(rules().size(), 1);
    const auto first = model::formulaPool().code(rules()[0].rule->formula1);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0], static_cast<std::uint8_t>(formula::Opcode::DateTime));
}

TEST_F(ValidationReaderTest, DamagedRecordsAreDroppedAndTheReadGoesOn) {
    struct Case {
        const char* what;
        DvRecord record;
        int entries;
    };
    DvRecord huge;
    huge.announcedRanges = 0xFFFF;
    DvRecord bad;
    // First row 5 after last row 1, columns 4 to 3, and column 256 off the grid are dropped; only
    // {0, 0, 2, 2} is kept.
    bad.ranges = {{5, 1, 0, 0}, {0, 0, 4, 3}, {0, 0, 0, 256}, {0, 0, 2, 2}};
    DvRecord cut;
    // The error message announces 200 characters but carries 5, so the text runs past the record.
    cut.texts[3] = Fields().u16(200).u8(0).narrow("short");
    cut.ranges.clear();
    DvRecord unsupported;
    unsupported.options = 0x07;
    unsupported.tokens1 = Fields().u8(0xFF).u8(0xFF).bytes();
    const Case cases[] = {
        {"range count past the data", huge, 0},
        {"inverted and off-grid ranges", bad, 1},
        {"a text past the data", cut, 0},
        {"tokens the program cannot convert", unsupported, 1},
    };
    for (const Case& c : cases) {
        // A valid record follows each damaged one, and the +1 entry proves reading went on after
        // the drop.
        ASSERT_TRUE(readRules({c.record, DvRecord{}}).ok) << c.what;
        EXPECT_EQ(rules().size(), c.entries + 1) << c.what;
        // Each case's workbook is destroyed before the next read creates another.
        model::destroyCurrentWorkbook();
    }
    // The same DV records in a BIFF5 stream produce no rules at all.
    ASSERT_TRUE(readRules({bad}, BiffVersion::Biff5).ok);
    EXPECT_EQ(rules().size(), 0) << "BIFF5 has no validation";
}

} // namespace
} // namespace vexa::excel
