// dBase tables: sheets written as tables and read back, the bytes of what is written, tables
// made by hand byte by byte (damaged headers, deleted records, blank fields), and every table
// of the shared corpus with values taken from its bytes.

#include "formats/formats.h"

#include "engine/engine.h"
#include "formula/cell_entry.h"
#include "formula/reference.h"
#include "support/fixed_clock.h"
#include "support/values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vexa::formats {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using model::ErrorCode;

// The corpus folder is built from the VEXA_SHARED_DIR build definition; the corpus test skips
// itself when this folder does not exist.
const fs::path kCorpus = fs::path(VEXA_SHARED_DIR) / "corpus" / "dbf";

// The fixed part of a dBase header is 32 bytes, and the field descriptors begin right after it.
constexpr std::size_t kHeaderSize = 32;
// Each field descriptor takes 32 bytes. The tests read the name at offset 0, the type letter at
// 11, the length at 16 and the decimal count at 17.
constexpr std::size_t kDescriptorSize = 32;

// One field descriptor for makeTable. The name bytes are copied as they are, and the zeroed
// descriptor supplies the padding after them.
struct FieldSpec {
    std::string name;
    char type;
    std::uint8_t length;
};

// Writes the low 16 bits of the value, low byte first. For example, 5000 becomes 0x88 then 0x13.
void putU16(Bytes& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Writes a little-endian 32-bit value as two 16-bit halves. For example, 0xFFFFFFFF becomes four
// 0xFF bytes.
void putU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    putU16(bytes, at, value & 0xFFFF);
    putU16(bytes, at + 2, value >> 16);
}

// A table as another program would write it: the records are given whole, deletion flag
// first; the record count is theirs unless one is given.
Bytes makeTable(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records,
                std::uint8_t version = 0x03, std::int64_t count = -1) {
    // The header is the 32-byte fixed part, plus 32 bytes for each field, plus the 0x0D terminator
    // byte. One field gives 65 bytes and two fields give 97.
    const std::size_t headerLength = kHeaderSize + fields.size() * kDescriptorSize + 1;
    // The record length starts at 1 for the deletion flag, which comes before the field bytes.
    std::size_t recordLength = 1;
    for (const FieldSpec& field : fields)
        recordLength += field.length;
    // The header starts zero-filled, so any byte not set below (the date, the decimal counts, the
    // name padding) reads as 0.
    Bytes bytes(headerLength, 0);
    bytes[0] = version;
    // The record count sits at offset 4. A negative count takes the number of records given, while
    // an explicit count lets a test claim records the file does not hold.
    putU32(bytes, 4,
           count < 0 ? static_cast<std::uint32_t>(records.size())
                     : static_cast<std::uint32_t>(count));
    putU16(bytes, 8, static_cast<std::uint32_t>(headerLength));
    putU16(bytes, 10, static_cast<std::uint32_t>(recordLength));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t at = kHeaderSize + i * kDescriptorSize;
        std::memcpy(&bytes[at], fields[i].name.data(), fields[i].name.size());
        bytes[at + 11] = static_cast<std::uint8_t>(fields[i].type);
        bytes[at + 16] = fields[i].length;
    }
    // The 0x0D byte ends the descriptor list and is the header's last byte.
    bytes[headerLength - 1] = 0x0D;
    for (const std::string& record : records) {
        // resize pads a short record with spaces to the full record length. For one 3-wide field,
        // " a" becomes " a  ". A longer record is cut to that length.
        std::string padded = record;
        padded.resize(recordLength, ' ');
        bytes.insert(bytes.end(), padded.begin(), padded.end());
    }
    // The file ends with the 0x1A end-of-file byte after the last record.
    bytes.push_back(0x1A);
    return bytes;
}

// Copies count bytes starting at offset at. The caller keeps at + count within the vector.
std::string asText(const Bytes& bytes, std::size_t at, std::size_t count) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

class DbaseTest : public ::testing::Test {
protected:
    // The engine is started once for the whole suite, with default locale settings.
    static void SetUpTestSuite() { engine::start(display::LocaleSettings{}); }
    void SetUp() override {
        // The error state is cleared so that currentError reflects only what this test does.
        model::clearError();
        book_ = &model::createWorkbook(1);
    }
    void TearDown() override {
        model::clearError();
        model::destroyCurrentWorkbook();
    }

    model::Sheet& sheet() { return *book_->activeSheet(); }

    // Parses an A1-style name and enters the text as typed input. This is why "true" becomes a
    // logical and "3/5/2007" becomes a date before export.
    void enter(const char* cell, const char* text) {
        const auto position = formula::parseCellName(model::utf16FromUtf8(cell));
        ASSERT_TRUE(position) << cell;
        formula::enterCell(*book_, 0, position->column, position->row, model::utf16FromUtf8(text));
    }

    // Empty cells read as "empty"; every other value reads in test::describeValue form, such as
    // "text:abc".
    std::string valueOf(const char* cell) {
        const auto position = formula::parseCellName(model::utf16FromUtf8(cell));
        model::CellValue value;
        sheet().valueAt(position->column, position->row, value);
        return value.kind == model::ValueKind::Empty ? "empty" : test::describeValue(value);
    }

    // Warnings are cleared first, so warnings_ holds only this export's warnings. On failure, the
    // current error text is printed.
    Bytes exported() {
        io::MemoryStream stream;
        warnings_.clear();
        EXPECT_TRUE(exportDbase(sheet(), stream, warnings_))
            << model::errorText(model::currentError());
        // The stream is flushed before its bytes are copied out.
        stream.flush();
        return Bytes(stream.bytes().begin(), stream.bytes().end());
    }

    // Reads the bytes into a fresh workbook, which the rest of the test looks at.
    bool imported(const Bytes& bytes) {
        // The previous workbook is destroyed, so book_ and sheet() refer to the new workbook from
        // here on.
        model::destroyCurrentWorkbook();
        book_ = &model::createWorkbook(1);
        io::MemoryStream stream(bytes);
        warnings_.clear();
        // The byte count is passed as the stream's length.
        return importDbase(sheet(), stream, bytes.size(), warnings_);
    }

    model::Workbook* book_ = nullptr;
    io::Warnings warnings_;
};

// ---- Export -------------------------------------------------------------------------------

TEST_F(DbaseTest, FieldNamesAreCleanedAndMadeUnique) {
    enter("A1", "Unit Price");
    enter("B1", "unit price");
    enter("C1", "2nd");
    enter("D1", " very long heading ");
    const Bytes bytes = exported();
    // After cleaning, the second heading matches UNIT_PRICE and gets "_B", "2nd" becomes "C", and
    // the padded long heading is cut to the 10 characters "VERY_LONG_". Each name is
    // zero-terminated, so EXPECT_STREQ can read a descriptor as a C string.
    const char* expected[] = {"UNIT_PRICE", "_B", "C", "VERY_LONG_"};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[kHeaderSize + i * kDescriptorSize]),
                     expected[i]);
}

TEST_F(DbaseTest, DecimalsComeFromTheDisplayText) {
    enter("A1", "Price");
    enter("A2", "12.5");
    model::StyleRecord twoDecimals = model::defaultStyle();
    // The two-decimal style is set on row 1 (A2) only; A3 keeps the default style.
    twoDecimals.numberFormat = 2; // "0.00"
    sheet().setCellStyle(0, 1, book_->findOrAddStyle(twoDecimals));
    enter("A3", "3.14159");
    const Bytes bytes = exported();
    EXPECT_EQ(bytes[kHeaderSize + 11], 'N');
    EXPECT_EQ(bytes[kHeaderSize + 16], 12) << "the default column shows 12 characters";
    // Two decimals come from A2's display text, so A3's 3.14159 is written rounded to 3.14.
    EXPECT_EQ(bytes[kHeaderSize + 17], 2);
    // Records begin after one descriptor at 32 + 32 + 1 = 65, and each record is 1 + 12 = 13
    // bytes.
    const std::size_t records = kHeaderSize + kDescriptorSize + 1;
    // The first byte is the space deletion flag, then "12.50" right-aligned in 12 characters.
    EXPECT_EQ(asText(bytes, records, 13), "        12.50");
    EXPECT_EQ(asText(bytes, records + 13, 13), "         3.14");
}

TEST_F(DbaseTest, LongValuesWidenTheirFieldsAndReadBackWhole) {
    const std::string forty = "Forty characters of text in a C column!!";
    ASSERT_EQ(forty.size(), 40u);
    enter("A1", "Name");
    enter("B1", "Amount");
    enter("A2", forty.c_str());
    enter("B2", "1234567890123.45");
    const Bytes bytes = exported();
    EXPECT_TRUE(warnings_.empty());
    // The C field widens to the 40-character text. The N field widens to 16, the length of
    // "1234567890123.45", keeping its 2 decimals.
    EXPECT_EQ(bytes[kHeaderSize + 16], 40);
    EXPECT_EQ(bytes[kHeaderSize + kDescriptorSize + 16], 16);
    EXPECT_EQ(bytes[kHeaderSize + kDescriptorSize + 17], 2);
    const std::size_t record = kHeaderSize + 2 * kDescriptorSize + 1;
    // One record is 1 + 40 + 16 = 57 bytes: the flag, the text filling its field, then the number
    // filling its field.
    EXPECT_EQ(asText(bytes, record, 57), " " + forty + "1234567890123.45");
    ASSERT_TRUE(imported(bytes));
    EXPECT_EQ(valueOf("A2"), "text:" + forty);
    EXPECT_EQ(valueOf("B2"), test::describeValue(model::CellValue::number(1234567890123.45)));
}

TEST_F(DbaseTest, ANumberThatCannotFitIsWrittenAsAsterisks) {
    enter("A1", "Big");
    enter("A2", "1");
    enter("A3", "1e25");
    const Bytes bytes = exported();
    // The field is 19 wide, so each record is 20 bytes including the flag.
    EXPECT_EQ(bytes[kHeaderSize + 16], 19);
    const std::size_t records = kHeaderSize + kDescriptorSize + 1;
    EXPECT_EQ(asText(bytes, records, 20), "                   1");
    // 1e25 does not fit in 19 characters, so the field is filled with asterisks and the warning
    // counts one such number.
    EXPECT_EQ(asText(bytes, records + 20, 20), " " + std::string(19, '*'));
    EXPECT_EQ(warnings_, io::Warnings{"1 number(s) too wide for their field written as asterisks"});
}

TEST_F(DbaseTest, ATextLongerThanTheWidestFieldIsCutWithAWarning) {
    enter("A1", "Long");
    enter("A2", std::string(300, 'x').c_str());
    const Bytes bytes = exported();
    // 254 is the widest field the export writes, so the 300-character text is cut on export and
    // reads back as 254 x's.
    EXPECT_EQ(bytes[kHeaderSize + 16], 254);
    EXPECT_EQ(warnings_.size(), 1u);
    ASSERT_TRUE(imported(bytes));
    EXPECT_EQ(valueOf("A2"), "text:" + std::string(254, 'x'));
}

TEST_F(DbaseTest, DatesAndLogicalsAsTheirLetters) {
    enter("A1", "When");
    enter("B1", "Done");
    enter("A2", "3/5/2007");
    enter("B2", "true");
    enter("B3", "maybe");
    enter("B4", "false");
    const Bytes bytes = exported();
    // Each record is the flag, an 8-byte date field and a 1-byte logical field, giving 10 bytes.
    const std::size_t records = kHeaderSize + 2 * kDescriptorSize + 1;
    // The date is written as YYYYMMDD and the logical as T.
    EXPECT_EQ(asText(bytes, records, 10), " 20070305T");
    // Row 3 has no date, so its 8 date bytes are spaces. "maybe", a text, is written as F like
    // false.
    EXPECT_EQ(asText(bytes, records + 10, 10), "         F");
    EXPECT_EQ(asText(bytes, records + 20, 10), "         F");
    ASSERT_TRUE(imported(bytes));
    // 39146 is the date serial the test expects for 5 March 2007.
    EXPECT_EQ(valueOf("A2"), test::describeValue(model::CellValue::dateTime(39146)));
    EXPECT_EQ(valueOf("B2"), "bool:TRUE");
    EXPECT_EQ(valueOf("B4"), "bool:FALSE");
}

TEST_F(DbaseTest, TheHeaderCarriesTheSaveDateCountedFrom1900) {
    const test::ScopedClock clock({2007, 3, 5, 10, 0, 0, 0});
    enter("A1", "X");
    enter("A2", "y");
    enter("A4", "z");
    const Bytes bytes = exported();
    EXPECT_EQ(bytes[0], 0x03);
    // The year byte counts from 1900: 2007 − 1900 = 107. Bytes 2 and 3 hold the month and the day.
    EXPECT_EQ(bytes[1], 107);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[3], 5);
    EXPECT_EQ(bytes[4], 3) << "an empty row between gives a record of spaces";
    EXPECT_EQ(bytes.back(), 0x1A);
    // 65 header bytes, plus 3 records of 13 bytes (flag plus the default width of 12), plus 0x1A,
    // gives 105.
    EXPECT_EQ(bytes.size(), kHeaderSize + kDescriptorSize + 1 + 3 * 13 + 1);
}

TEST_F(DbaseTest, AnEmptySheetIsAnEmptyTable) {
    const Bytes bytes = exported();
    ASSERT_EQ(bytes.size(), kHeaderSize + 2);
    // With no fields, the header length is 33 (the fixed part plus 0x0D) and the record length is
    // 1, the flag alone.
    EXPECT_EQ(bytes[8] | bytes[9] << 8, 33);
    EXPECT_EQ(bytes[10] | bytes[11] << 8, 1);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[32], 0x0D);
    EXPECT_EQ(bytes[33], 0x1A);
    ASSERT_TRUE(imported(bytes));
    EXPECT_EQ(sheet().lastRow(model::kAnyColumn), -1);
}

TEST_F(DbaseTest, HiddenColumnsAreLeftOut) {
    enter("A1", "Keep");
    enter("B1", "Hide");
    enter("C1", "Also");
    // Hides the span from column 1 to column 1, which is B.
    sheet().setColumnHidden(1, 1, true);
    const Bytes bytes = exported();
    // Only two descriptors are written: 32 + 2 × 32 + 1 = 97.
    EXPECT_EQ(bytes[8] | bytes[9] << 8, 32 * 2 + 33);
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[kHeaderSize + kDescriptorSize]), "ALSO");
}

// ---- Import -------------------------------------------------------------------------------

TEST_F(DbaseTest, DeletedRecordsAreSkippedAndBlankFieldsStayEmpty) {
    // The second record has the '*' deletion flag. Bob's date bytes are spaces and his logical is
    // '?'. Cy's logical is 'Y'.
    const Bytes bytes =
        makeTable({{"NAME", 'C', 6}, {"WHEN", 'D', 8}, {"OK", 'L', 1}},
                  {" Ann   20070305T", "*Gone  20070305T", " Bob           ?", " Cy            Y"});
    ASSERT_TRUE(imported(bytes));
    EXPECT_EQ(valueOf("A1"), "text:NAME");
    EXPECT_EQ(valueOf("A2"), "text:Ann");
    EXPECT_EQ(valueOf("B2"), test::describeValue(model::CellValue::dateTime(39146)));
    EXPECT_EQ(valueOf("C2"), "bool:TRUE");
    EXPECT_EQ(valueOf("A3"), "text:Bob");
    EXPECT_EQ(valueOf("B3"), "empty");
    EXPECT_EQ(valueOf("C3"), "empty");
    EXPECT_EQ(valueOf("C4"), "bool:TRUE");
    // The deleted record takes no row, so the three live records fill rows 2 to 4 and A5 stays
    // empty.
    EXPECT_EQ(valueOf("A5"), "empty");
}

TEST_F(DbaseTest, NumberFieldsNeverBecomeFormulas) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"   12.5", "number:12.500000"}, {"=1+1", "text:=1+1"}, {"abc", "text:abc"},
        {"-3", "number:-3.000000"},      {"'7", "text:'7"},     {"", "empty"},
    };
    std::vector<std::string> records;
    for (const auto& [field, expected] : cases)
        records.push_back(" " + field);
    ASSERT_TRUE(imported(makeTable({{"N", 'N', 8}}, records)));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string cell = "A" + std::to_string(i + 2);
        EXPECT_EQ(valueOf(cell.c_str()), cases[i].second) << cases[i].first;
        // No row gets a formula, not even the one holding "=1+1".
        EXPECT_EQ(sheet().formulaAt(0, static_cast<int>(i) + 1), nullptr);
    }
}

TEST_F(DbaseTest, ColumnsWidenForDatesAndLongFields) {
    ASSERT_TRUE(imported(makeTable({{"D", 'D', 8}, {"C", 'C', 16}, {"N", 'N', 5}}, {})));
    // 2560 is 10 × 256, on the same scale as the C field's 16 × 256. The date column gets 10
    // characters, and the 5-wide number keeps the default width.
    EXPECT_EQ(sheet().columnWidth(0), 2560);
    EXPECT_EQ(sheet().columnWidth(1), 16 * 256);
    EXPECT_EQ(sheet().columnWidth(2), sheet().defaultColumnWidth());
}

TEST_F(DbaseTest, VersionBytesOfOtherKindsAreRefusedByName) {
    const std::map<std::uint8_t, ErrorCode> refused = {
        {0x30, ErrorCode::VisualFoxProTable}, {0x31, ErrorCode::VisualFoxProTable},
        {0x32, ErrorCode::VisualFoxProTable}, {0x04, ErrorCode::Dbase7Table},
        {0x8C, ErrorCode::Dbase7Table},       {0x00, ErrorCode::NotDbaseTable},
        {0x50, ErrorCode::NotDbaseTable},     {0xFF, ErrorCode::NotDbaseTable},
    };
    for (const auto& [version, code] : refused) {
        model::clearError();
        EXPECT_FALSE(imported(makeTable({{"A", 'C', 3}}, {" abc"}, version))) << int{version};
        EXPECT_EQ(model::currentError(), code) << int{version};
    }
    // These version bytes are read as ordinary tables.
    for (const std::uint8_t version : {0x02, 0x03, 0x83, 0x8B, 0xF5}) {
        model::clearError();
        EXPECT_TRUE(imported(makeTable({{"A", 'C', 3}}, {" abc"}, version))) << int{version};
        EXPECT_EQ(valueOf("A2"), "text:abc");
    }
}

TEST_F(DbaseTest, DamagedHeadersAreRefused) {
    const Bytes good = makeTable({{"A", 'C', 3}}, {" abc"});
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint16_t value;
    };
    // Offset 8 holds the header length and offset 10 the record length. The good file is 70 bytes,
    // so 5000 overruns it and 20 is below the 32-byte fixed part.
    const Damage damages[] = {
        {"header longer than the file", 8, 5000},
        {"header shorter than its own fixed part", 8, 20},
        {"record without even its deletion flag", 10, 0},
    };
    for (const Damage& damage : damages) {
        Bytes bytes = good;
        putU16(bytes, damage.at, damage.value);
        model::clearError();
        EXPECT_FALSE(imported(bytes)) << damage.what;
        EXPECT_EQ(model::currentError(), ErrorCode::NotDbaseTable) << damage.what;
    }
    // Every prefix shorter than the 32-byte fixed header is refused.
    for (std::size_t length = 0; length < kHeaderSize; ++length) {
        model::clearError();
        EXPECT_FALSE(imported(Bytes(good.begin(), good.begin() + static_cast<long>(length))));
        EXPECT_EQ(model::currentError(), ErrorCode::NotDbaseTable) << length;
    }
}

TEST_F(DbaseTest, EveryTruncationIsRefusedOrReadsTheWholeRecordsItHolds) {
    const Bytes whole =
        makeTable({{"A", 'C', 3}, {"B", 'N', 4}}, {" abc  12", " def  34", " ghi  56"});
    // Header 97 bytes, records of 1 + 3 + 4 = 8 bytes, three of them, then 0x1A: 122 bytes in all.
    const std::size_t headerLength = kHeaderSize + 2 * kDescriptorSize + 1;
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        model::clearError();
        const bool read = imported(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
        if (length < headerLength) {
            EXPECT_FALSE(read) << length;
            EXPECT_EQ(model::currentError(), ErrorCode::NotDbaseTable) << length;
            continue;
        }
        ASSERT_TRUE(read) << length;
        // Only whole records count. For example, a length of 112 holds (112 − 97) / 8 = 1 record.
        // Row 0 holds the names, so lastRow equals the record count.
        const int records = static_cast<int>(std::min<std::size_t>((length - headerLength) / 8, 3));
        EXPECT_EQ(sheet().lastRow(model::kAnyColumn), records) << length;
    }
}

TEST_F(DbaseTest, ACountBeyondTheFileReadsWhatIsThere) {
    // The header claims 0xFFFFFFFF records, but only two follow.
    ASSERT_TRUE(imported(makeTable({{"A", 'C', 3}}, {" abc", " def"}, 0x03, 0xFFFFFFFF)));
    EXPECT_EQ(valueOf("A3"), "text:def");
    EXPECT_EQ(sheet().lastRow(model::kAnyColumn), 2);
    EXPECT_EQ(warnings_, io::Warnings{"the header counts 4294967295 record(s); the file holds 2"});
}

TEST_F(DbaseTest, AFieldRunningPastTheRecordIsCutToIt) {
    Bytes bytes = makeTable({{"A", 'C', 3}, {"B", 'C', 200}}, {});
    // The declared record length of 6 leaves 5 field bytes: 3 for A and 2 of B's declared 200.
    putU16(bytes, 10, 6); // the record holds 5 bytes of fields, not 203
    const std::string record = " abcXY";
    // The record is inserted before the closing 0x1A byte.
    bytes.insert(bytes.end() - 1, record.begin(), record.end());
    // The count is set to 1 because makeTable was given no records.
    putU32(bytes, 4, 1);
    ASSERT_TRUE(imported(bytes));
    EXPECT_EQ(valueOf("A2"), "text:abc");
    EXPECT_EQ(valueOf("B2"), "text:XY");
}

TEST_F(DbaseTest, RecordsBeyondTheGridAreLeftOutWithAWarning) {
    // Row 0 holds the field names, so only kRowCount − 1 records fit and the remaining 5 are
    // counted in the warning.
    const std::vector<std::string> records(model::kRowCount + 4, " 1");
    ASSERT_TRUE(imported(makeTable({{"N", 'N', 1}}, records)));
    EXPECT_EQ(sheet().lastRow(model::kAnyColumn), model::kLastRow);
    EXPECT_EQ(warnings_, io::Warnings{"5 record(s) beyond the last row left out"});
}

// ---- The shared corpus --------------------------------------------------------------------

struct CorpusTable {
    std::string file;
    ErrorCode refusal; // None for a table that reads
    std::vector<std::string> names;
    // The expected lastRow, which equals the live record count because row 0 holds the field
    // names.
    int records;
    std::vector<std::string> firstRecord; // from column A on
};

// Values read from the files' bytes: the first live record, the record count less the
// deleted ones.
const CorpusTable kCorpusTables[] = {
    {"dbfread_people.dbf",
     ErrorCode::None,
     {"NAME", "BIRTHDATE"},
     2,
     {"text:Alice", "date:31837.000000"}},
    {"dbfread_invalid_value.dbf",
     ErrorCode::None,
     {"NAME", "BIRTHDATE"},
     2,
     {"text:Alice", "date:0.000000"}},
    {"lo_dbf_numeric-field-with-zero-by-excel.dbf",
     ErrorCode::None,
     {"DIFF0503"},
     12,
     {"number:30.000000"}},
    {"lo_dbf_numeric-field-with-zero-saved-by-calc.dbf",
     ErrorCode::None,
     {"DIFF0503"},
     12,
     {"number:30.000000"}},
    {"pyshp_blockgroups.dbf",
     ErrorCode::None,
     {"AREA", "BKG_KEY", "POP1990", "POP90_SQMI"},
     663,
     {"number:0.967610", "text:060750179029", "number:4531.000000", "number:4682.700000"}},
    {"pyshp_corrupt_too_long.dbf", ErrorCode::None, {"test"}, 10, {"text:value"}},
    {"pyshp_edit.dbf",
     ErrorCode::None,
     {"BKG_KEY", "MEDIANRENT"},
     663,
     {"text:060750179029", "number:647.000000"}},
    {"pyshp_latin1.dbf", ErrorCode::None, {"id", "Name"}, 1, {"number:2.000000", "text:Ñandú"}},
    {"sheetjs_wps_write.dbf",
     ErrorCode::None,
     {"N1", "N2", "N3", "N4"},
     3,
     {"text:TRUE", "text:FALSE", "empty", "text:sheetjs"}},
    {"dbfread_memotest.dbf", ErrorCode::VisualFoxProTable, {}, 0, {}},
    {"dbfread_no_memofile.dbf", ErrorCode::VisualFoxProTable, {}, 0, {}},
    {"sheetjs_dbf_vfp3.dbf", ErrorCode::VisualFoxProTable, {}, 0, {}},
    {"sheetjs_dbf_d11.dbf", ErrorCode::Dbase7Table, {}, 0, {}},
};

// Builds a cell name from a 0-based column index and the row number as given. Callers pass 1 for
// the name row and 2 for the first record.
std::string cellName(std::size_t column, int row) {
    return model::utf8FromUtf16(formula::columnLetters(static_cast<int>(column))) +
           std::to_string(row);
}

// Reads the whole file as binary; a file that cannot be opened gives no bytes.
Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST_F(DbaseTest, EveryCorpusTableReadsOrIsRefusedByName) {
    if (!fs::is_directory(kCorpus))
        GTEST_SKIP() << "no shared corpus at " << kCorpus;
    std::set<std::string> listed;
    for (const CorpusTable& table : kCorpusTables) {
        SCOPED_TRACE(table.file);
        listed.insert(table.file);
        model::clearError();
        const bool read = imported(fileBytes(kCorpus / table.file));
        // The error is checked for every table, with None expected for the ones that read.
        EXPECT_EQ(model::currentError(), table.refusal);
        if (table.refusal != ErrorCode::None) {
            EXPECT_FALSE(read);
            continue;
        }
        ASSERT_TRUE(read);
        EXPECT_TRUE(warnings_.empty());
        EXPECT_EQ(sheet().lastRow(model::kAnyColumn), table.records);
        for (std::size_t j = 0; j < table.names.size(); ++j) {
            const std::string cell = cellName(j, 1);
            EXPECT_EQ(valueOf(cell.c_str()), "text:" + table.names[j]) << cell;
        }
        for (std::size_t j = 0; j < table.firstRecord.size(); ++j) {
            const std::string cell = cellName(j, 2);
            EXPECT_EQ(valueOf(cell.c_str()), table.firstRecord[j]) << cell;
        }
    }
    // Every .dbf file in the corpus folder must appear in kCorpusTables, so an unlisted file fails
    // the test.
    for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus)) {
        if (entry.path().extension() != ".dbf")
            continue;
        EXPECT_TRUE(listed.count(entry.path().filename().string())) << entry.path();
    }
}

} // namespace
} // namespace vexa::formats
