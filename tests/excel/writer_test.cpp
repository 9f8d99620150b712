// The BIFF writer: workbooks written in both versions read back through our reader with the
// same values (formula cells as their results), styles, merged ranges and frozen panes, and
// with their names in BIFF5; the record stream keeps its limits.

#include "excel/biff.h"
#include "excel/excel.h"

#include "engine/engine.h"
#include "formula/cell_entry.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa::excel {
namespace {

using model::CellValue;
using model::ValueKind;
using Bytes = std::vector<std::uint8_t>;
using test::fileBytes;
namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(VEXA_SHARED_DIR) / "corpus";

// std::to_chars without a format writes the shortest text that reads back as the same double, so
// snapshots compare exact values: 12.5 gives "12.5", while 1.0/3 keeps every digit it needs.
std::string shortest(double number) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    return std::string(buffer, end);
}

// Every non-empty cell of a workbook as text: "Sheet!col,row kind value", formula cells by
// their results, so that a snapshot outlives the workbook and its pools.
std::map<std::string, std::string> rawValues(const model::Workbook& book) {
    // A std::map keeps the keys in order, so a failed comparison of two snapshots lists cells in
    // the same order on both sides.
    std::map<std::string, std::string> values;
    for (int s = 0; s < book.sheetCount(); ++s) {
        const model::Sheet& sheet = book.sheet(s);
        // Starting from -1 yields the first row in use; the loop ends once nextRow gives kRowCount
        // or more.
        for (int r = sheet.nextRow(-1); r < model::kRowCount; r = sheet.nextRow(r)) {
            // Clamped at 0 in case firstColumn gives a negative value; rowLength bounds the
            // columns scanned in each row.
            for (int c = std::max(0, sheet.firstColumn(r)); c < sheet.rowLength(r); ++c) {
                CellValue value;
                sheet.valueAt(c, r, value);
                if (value.kind == ValueKind::Empty)
                    continue;
                // The kind goes in as its number, so a cell that comes back as another kind with
                // the same text still fails; in the expectations below, text shows as 3 and
                // numbers as 4.
                std::string shown = std::to_string(static_cast<int>(value.kind)) + " ";
                // A text value holds a pool index, and that index may differ between two
                // workbooks, so the text itself is compared; non-numeric, non-text kinds such as
                // booleans and errors fall to their integer.
                if (value.kind == ValueKind::Text)
                    shown += model::utf8FromUtf16(model::stringPool().text(value.asInteger()));
                else if (value.isNumeric())
                    shown += shortest(value.asDouble());
                else
                    shown += std::to_string(value.asInteger());
                // Keys are zero-based, column first: B1 on the first sheet becomes "Sheet1!1,0".
                values[model::utf8FromUtf16(sheet.name()) + "!" + std::to_string(c) + "," +
                       std::to_string(r)] = shown;
            }
        }
    }
    return values;
}

// One BIFF record as found in a stream: its type, the offset of its 4-byte header, and its data
// without the header.
struct Record {
    std::uint16_t type;
    std::size_t position;
    Bytes data;
};

// Each header is read little-endian: bytes 34 12 05 00 give type 0x1234 and 5 data bytes, and the
// next header starts 9 bytes on; fewer than 4 trailing bytes are ignored.
std::vector<Record> records(std::span<const std::uint8_t> stream) {
    std::vector<Record> all;
    std::size_t at = 0;
    while (at + 4 <= stream.size()) {
        const std::uint16_t type = static_cast<std::uint16_t>(stream[at] | stream[at + 1] << 8);
        const std::size_t length = static_cast<std::size_t>(stream[at + 2] | stream[at + 3] << 8);
        const auto start = stream.begin() + static_cast<std::ptrdiff_t>(at + 4);
        all.push_back({type, at, Bytes(start, start + static_cast<std::ptrdiff_t>(length))});
        at += 4 + length;
    }
    return all;
}

// Turns a Biff enumerator into the raw type it stands for, so it can be compared with
// Record::type.
constexpr std::uint16_t type(Biff record) {
    return static_cast<std::uint16_t>(record);
}

// Each test runs once per BIFF version and starts with a fresh workbook of two sheets, named
// Sheet1 and Sheet2 in the expectations.
class WriterTest : public ::testing::TestWithParam<BiffVersion> {
protected:
    // The engine is started once for the whole suite, before any workbook is created.
    static void SetUpTestSuite() { engine::start(display::LocaleSettings{}); }
    void SetUp() override {
        // Drops any error left by an earlier test, so errorPending in write() reports only this
        // test's errors.
        model::clearError();
        book_ = &model::createWorkbook(2);
    }
    // roundTrip replaces the workbook, so teardown destroys whichever workbook is current rather
    // than one held here.
    void TearDown() override { model::destroyCurrentWorkbook(); }

    void enter(int sheet, int column, int row, std::u16string_view text) {
        // An ASSERT inside a helper only returns from the helper; the test goes on after a failed
        // entry.
        ASSERT_TRUE(formula::enterCell(*book_, sheet, column, row, text).ok);
    }
    // Serialises to memory in the test's version and fails the test if the writer returns false or
    // leaves an error pending; the bytes are copied out so they outlive the stream.
    Bytes write() {
        io::MemoryStream stream;
        EXPECT_TRUE(writeWorkbookStream(*book_, stream, GetParam()));
        EXPECT_FALSE(model::errorPending()) << model::errorText(model::currentError());
        return Bytes(stream.bytes().begin(), stream.bytes().end());
    }
    // Writes the workbook and reads it back as the current workbook.
    Bytes roundTrip() {
        // The write must come before book_ is replaced, because it reads the original workbook.
        const Bytes stream = write();
        // An empty workbook, so every sheet and cell the checks see afterwards comes from the
        // reader.
        book_ = &model::createWorkbook(0);
        io::MemoryStream bytes(stream);
        const ReadResult result = readWorkbookStream(*book_, bytes, GetParam());
        EXPECT_TRUE(result.ok) << model::errorText(model::currentError());
        // The reader reports the version it found, which must be the version that was written.
        EXPECT_EQ(result.version, GetParam());
        // The written bytes are returned so a test can still inspect the records after the read.
        return stream;
    }

    // Points at the workbook under test; roundTrip repoints it at the workbook that was read back.
    model::Workbook* book_ = nullptr;
};

TEST_P(WriterTest, FormulaCellsComeBackAsTheirValues) {
    enter(0, 0, 0, u"12.5");
    enter(0, 1, 0, u"hello");
    enter(0, 2, 0, u"TRUE");
    // 1/0 gives an error value, whose kind and code must survive the trip.
    enter(0, 3, 0, u"=1/0");
    enter(0, 4, 0, u"=A1*2");
    enter(0, 5, 0, u"=B1&\" world\"");
    // Row 41 sums A1 (12.5) and E1 (A1*2 = 25), so its value is 37.5; the second sheet's D8 is
    // 12.5+1 = 13.5.
    enter(0, 0, 40, u"=SUM(A1,E1)");
    enter(1, 3, 7, u"=Sheet1!A1+1");
    enter(1, 0, 0, u"12/31/2020");
    const auto before = rawValues(*book_);
    roundTrip();
    EXPECT_EQ(rawValues(*book_), before);
    // Read back, these cells hold only their values and no formula.
    EXPECT_EQ(book_->sheet(0).formulaAt(4, 0), nullptr);
    EXPECT_EQ(book_->sheet(0).formulaAt(5, 0), nullptr);
    EXPECT_EQ(book_->sheet(1).formulaAt(3, 7), nullptr);
}

// No FORMULA or STRING record in either version; NAME records only in BIFF5.
TEST_P(WriterTest, OnlyBiff5FilesHoldNamesAndNoFileHoldsFormulas) {
    enter(0, 0, 0, u"3");
    enter(0, 1, 0, u"=A1*2");
    enter(0, 2, 0, u"=\"x\"&A1");
    // A defined name with no reference; a negative return would mean it was refused.
    ASSERT_GE(book_->setName(u"Total", model::kNoHandle), 0);
    std::map<std::uint16_t, int> counts;
    // Only written, never read back: the counts describe the raw stream.
    for (const Record& record : records(write()))
        ++counts[record.type];
    EXPECT_EQ(counts[type(Biff::Formula)], 0);
    EXPECT_EQ(counts[type(Biff::String)], 0);
    EXPECT_EQ(counts[type(Biff::Name)], GetParam() == BiffVersion::Biff5 ? 1 : 0);
}

// Long texts, as a constant or as a result, come back whole as the cells' values.
TEST_P(WriterTest, FormulasWithLongTextsComeBackAsTheirValues) {
    // A string constant of 300 characters, longer than 255.
    enter(0, 0, 0, u"=\"" + std::u16string(300, u'x') + u"\"");
    // A3 is entered before A2, so A2's result is computed from the 6000-character text.
    enter(0, 0, 2, std::u16string(6000, u'y'));
    enter(0, 0, 1, u"=A3&\"\"");
    const auto before = rawValues(*book_);
    roundTrip();
    EXPECT_EQ(rawValues(*book_), before);
}

// Names come back from BIFF5 files only.
TEST_P(WriterTest, StylesNamesMergesAndFrozenPanesComeBack) {
    enter(0, 0, 0, u"1");
    // A copy of style 0, changed here and then found or added as a style of its own;
    // findOrAddStyle returns that style's index.
    model::StyleRecord bold = book_->style(0);
    model::setHorizontalAlignment(bold, 2);
    model::setBorderStyle(bold, model::BorderSide::Left, 1);
    model::setBorderColour(bold, model::BorderSide::Left, 10);
    bold.numberFormat = 2;
    const int style = book_->findOrAddStyle(bold);
    // A1 was given a value above, so the style applies to an existing cell.
    book_->sheet(0).setCellStyle(0, 0, style);
    ASSERT_GE(book_->setName(u"Total", model::kNoHandle), 0);
    book_->sheet(0).addMerged(model::RangeRef{2, 1, 3, 4});
    model::SheetView& view = book_->sheet(0).view();
    view.rowsFrozen = true;
    view.firstFrozenRow = 0;
    view.lastFrozenRow = 1;
    roundTrip();
    // The style index may change on reading, so the style is looked up through the cell, not by
    // the index set before.
    const model::StyleRecord& read = book_->style(book_->sheet(0).readCell(0, 0).style);
    EXPECT_EQ(model::horizontalAlignment(read), 2);
    EXPECT_EQ(model::borderColour(read, model::BorderSide::Left), 10);
    EXPECT_EQ(read.numberFormat, 2);
    // As in the record counts above, a name survives only in BIFF5.
    EXPECT_EQ(book_->findName(u"Total") >= 0, GetParam() == BiffVersion::Biff5);
    ASSERT_EQ(book_->sheet(0).mergedRanges().size(), 1);
    EXPECT_EQ(book_->sheet(0).mergedRanges()[0].lastColumn, 4);
    const model::SheetView& readView = book_->sheet(0).view();
    EXPECT_TRUE(readView.rowsFrozen);
    EXPECT_EQ(readView.lastFrozenRow, 1);
    EXPECT_FALSE(readView.columnsFrozen);
}

// Every record stays within its limit, and each BOUNDSHEET points at its sheet's BOF.
TEST_P(WriterTest, RecordsKeepTheirLimitsAndSheetPositionsPointAtBofs) {
    // 300 distinct texts, so the shared strings take up a good deal of space.
    for (int r = 0; r < 300; ++r)
        enter(0, 0, r, u"text number " + model::utf16FromUtf8(std::to_string(r)));
    book_->renameSheet(1, u"Help");
    const Bytes stream = write();
    const auto all = records(stream);
    int sheets = 0;
    for (const Record& record : all) {
        // 8224 bytes of data is the bound checked for every record in both versions.
        EXPECT_LE(record.data.size(), 8224u);
        if (record.type != type(Biff::BoundSheet))
            continue;
        ++sheets;
        // A BOUNDSHEET's data starts with the 32-bit offset of its sheet's BOF from the start of
        // the stream.
        const std::size_t position = BiffData(record.data).u32();
        // Guards the two bytes read next from running past the stream.
        ASSERT_LT(position + 4, stream.size());
        EXPECT_EQ(stream[position] | stream[position + 1] << 8, type(Biff::Bof));
    }
    EXPECT_EQ(sheets, 2) << "a sheet named Help is written like any other";
}

INSTANTIATE_TEST_SUITE_P(BothVersions, WriterTest,
                         ::testing::Values(BiffVersion::Biff8, BiffVersion::Biff5),
                         [](const auto& info) {
                             // The version becomes part of each test's name, so a failure shows
                             // which version it came from.
                             return info.param == BiffVersion::Biff8 ? "Biff8" : "Biff5";
                         });

// The file written in that version; its path in a fresh folder.
class SavedFileTest : public WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        // The process id and the test name keep concurrent runs and tests apart; remove_all first
        // clears anything a crashed run left behind.
        folder_ = fs::temp_directory_path() /
                  ("vexa_writer_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // One test makes the folder read-only, so write access is restored first or remove_all
        // could not delete its contents.
        fs::permissions(folder_, fs::perms::owner_all);
        fs::remove_all(folder_);
        WriterTest::TearDown();
    }
    bool save(const fs::path& path) {
        platform::DocumentLock lock;
        const bool saved = saveWorkbook(*book_, path.string(), GetParam(), lock);
        // The lock is released explicitly as soon as saveWorkbook returns, whether or not the save
        // succeeded.
        lock.release();
        return saved;
    }

    fs::path folder_;
};

TEST_P(SavedFileTest, AFailedSaveLeavesThePreviousFileIntact) {
    // Permission bits do not stop root, so the save would not fail as the test needs.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const fs::path target = folder_ / "kept.xls";
    std::ofstream(target) << "previous";
    // With no write permission nothing can be created in the folder, so the save fails while the
    // old file is still there.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    enter(0, 0, 0, u"1");
    EXPECT_FALSE(save(target));
    EXPECT_TRUE(model::errorPending());
    model::clearError();
    std::ifstream in(target);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "previous");
    // Exactly one entry: the old file, with nothing half-written left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// A write refused midway (here by a file size limit, as on a full disk) fails the save: the
// previous file stays whole and nothing else is left in the folder.
TEST_P(SavedFileTest, AWriteRefusedMidwayLeavesThePreviousFileWhole) {
    const fs::path target = folder_ / "kept.xls";
    enter(0, 0, 0, u"previous");
    // A first, small save gives the previous file whose bytes must survive.
    ASSERT_TRUE(save(target));
    const std::vector<std::uint8_t> previous = fileBytes(target);
    // 3000 more rows make the next file far larger than the 20000-byte limit set below.
    for (int r = 0; r < 3000; ++r)
        enter(0, 1, r, u"row " + model::utf16FromUtf8(std::to_string(r)));
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 20000;
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; once it is
    // ignored, the write fails with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = save(target);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    // The failed write is reported as a file-write error, not as some other kind.
    EXPECT_EQ(model::currentError(), model::ErrorCode::FileWrite);
    model::clearError();
    EXPECT_EQ(fileBytes(target), previous);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_P(SavedFileTest, TheSavedFileOpensAgainWithItsType) {
    enter(0, 0, 0, u"7");
    // B1 = 7*6, the 42 checked after reopening.
    enter(0, 1, 0, u"=A1*6");
    const fs::path target = folder_ / "typed.xls";
    ASSERT_TRUE(save(target));
    const model::FileType written =
        GetParam() == BiffVersion::Biff8 ? model::FileType::Excel97 : model::FileType::Excel95;
    // A successful save records the version written as the workbook's file type.
    EXPECT_EQ(book_->fileType(), written);
    platform::DocumentLock lock;
    ASSERT_TRUE(openWorkbook(target.string(), lock).ok);
    // The opened file becomes the current workbook, so book_ is repointed to it.
    book_ = model::currentWorkbook();
    EXPECT_EQ(book_->fileType(), written);
    CellValue value;
    book_->sheet(0).valueAt(1, 0, value);
    EXPECT_EQ(value, CellValue::number(42));
}

// An independent reader opens what we write, in the version we wrote, with the same values.
TEST_P(SavedFileTest, XlrdReadsTheSameValues) {
    // Without python3 and xlrd there is no second reader, so the test is skipped.
    if (std::system("/usr/bin/python3 -c 'import xlrd' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-xlrd is not installed";
    enter(0, 0, 0, u"2.5");
    enter(0, 1, 0, u"caf\u00e9 \u20ac");
    enter(0, 2, 0, u"=A1*4");
    enter(0, 3, 0, u"=B1&\"!\"");
    enter(1, 0, 2, u"FALSE");
    const fs::path target = folder_ / "xlrd.xls";
    ASSERT_TRUE(save(target));
    // Prints the version xlrd found, then each cell whose ctype is non-zero, that is each
    // non-empty cell, as sheet, row, column and value.
    const std::string command = "/usr/bin/python3 -c \"import sys, xlrd\n"
                                "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                                "print(b.biff_version)\n"
                                "for s in b.sheets():\n"
                                "  for r in range(s.nrows):\n"
                                "    for c in range(s.ncols):\n"
                                "      v = s.cell(r, c)\n"
                                "      if v.ctype: print(s.name, r, c, repr(v.value))\n"
                                "\" " +
                                target.string();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // A non-zero status means the script failed; its output is shown with the failure.
    ASSERT_EQ(pclose(pipe), 0) << output;
    // xlrd names an Excel 5/95 file by the build and year of its BOF: 70 for Excel 95.
    const std::string version = GetParam() == BiffVersion::Biff8 ? "80" : "70";
    // C1 is 2.5*4 = 10.0, and xlrd gives the boolean FALSE as 0.
    EXPECT_EQ(output, version + "\nSheet1 0 0 2.5\nSheet1 0 1 'caf\u00e9 \u20ac'\nSheet1 0 2 10.0\n"
                                "Sheet1 0 3 'caf\u00e9 \u20ac!'\nSheet2 2 0 0\n");
}

INSTANTIATE_TEST_SUITE_P(BothVersions, SavedFileTest,
                         ::testing::Values(BiffVersion::Biff8, BiffVersion::Biff5),
                         [](const auto& info) {
                             return info.param == BiffVersion::Biff8 ? "Biff8" : "Biff5";
                         });

// Every corpus file the reader takes reads back from our BIFF8 with the same raw values.
TEST(WriterCorpusTest, EveryReadableFileRoundTripsThroughBiff8) {
    // The corpus is optional; without its xls folder the test is skipped.
    if (!fs::exists(kCorpus / "xls"))
        GTEST_SKIP() << "no shared corpus at " << kCorpus;
    engine::start(display::LocaleSettings{});
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kCorpus / "xls")) {
        if (entry.path().extension() != ".xls")
            continue;
        SCOPED_TRACE(entry.path().string());
        model::clearError();
        platform::DocumentLock lock;
        // Files the reader refuses are skipped and not counted; only readable ones must
        // round-trip.
        if (!openWorkbook(entry.path().string(), lock).ok)
            continue;
        lock.release();
        ++files;
        model::Workbook& book = *model::currentWorkbook();
        const auto before = rawValues(book);
        io::MemoryStream stream;
        // Always BIFF8, whatever version the corpus file had.
        ASSERT_TRUE(writeWorkbookStream(book, stream, BiffVersion::Biff8));
        model::Workbook& copy = model::createWorkbook(0);
        io::MemoryStream again(stream.bytes());
        ASSERT_TRUE(readWorkbookStream(copy, again, BiffVersion::Biff8).ok);
        EXPECT_EQ(rawValues(copy), before);
    }
    model::destroyCurrentWorkbook();
    // More than 100 readable files must have been found, so an empty or mostly unreadable corpus
    // does not pass.
    EXPECT_GT(files, 100);
}

// Runs with BIFF8 only, as the instantiation at the end shows.
class SharedStringTest : public WriterTest {};

// A text longer than a record goes on in CONTINUE records, each piece with its option byte.
TEST_P(SharedStringTest, ALongTextContinuesWithAFreshOptionByte) {
    std::u16string longText;
    // Every third character is a euro sign, which needs two bytes, so the whole text is stored
    // wide.
    for (int i = 0; i < 20000; ++i)
        longText += static_cast<char16_t>(i % 3 == 0 ? u'\u20AC' : u'a' + i % 26);
    enter(0, 0, 0, u"short");
    // The text is cut to kMaxTextLength, while the check below compares against the first 20000
    // characters.
    enter(0, 0, 1, longText.substr(0, model::kMaxTextLength));
    const Bytes stream = roundTrip();
    int continues = 0;
    for (const Record& record : records(stream)) {
        if (record.type != type(Biff::Continue))
            continue;
        ++continues;
        // Each piece that continues a wide text starts again with option byte 1.
        EXPECT_EQ(record.data[0], 1) << "option byte of a wide piece";
    }
    // 20000 wide characters take 40000 bytes: more than four records of 8224 bytes hold (32896),
    // fewer than five (41120), so the SST record goes on in four CONTINUE records.
    EXPECT_EQ(continues, 4);
    CellValue value;
    book_->sheet(0).valueAt(0, 1, value);
    ASSERT_EQ(value.kind, ValueKind::Text);
    EXPECT_EQ(model::stringPool().text(value.asInteger()), longText.substr(0, 20000));
}

// Many texts fill several records; each comes back as it was.
TEST_P(SharedStringTest, TwentyThousandTextsComeBack) {
    // 20000 texts over four columns, in 5000 rows.
    for (int r = 0; r < 20000; ++r)
        enter(0, r % 4, r / 4, u"t" + model::utf16FromUtf8(std::to_string(r)));
    // 5000 wide characters and a tail on the second sheet, among the many short texts of the
    // first.
    enter(1, 0, 0, std::u16string(5000, u'\u20AC') + u"end");
    const auto before = rawValues(*book_);
    roundTrip();
    EXPECT_EQ(rawValues(*book_), before);
}

// A task's save of the current sheet: the file holds the active sheet alone, as its first and
// active sheet, with only that sheet's texts and no names.
TEST_P(WriterTest, TheActiveSheetAloneIsWrittenWhenAsked) {
    // A third sheet, so the active sheet is neither the first nor the last.
    ASSERT_GE(book_->addSheet(u"Third"), 0);
    enter(0, 0, 0, u"first sheet");
    enter(1, 0, 0, u"kept");
    enter(1, 1, 3, u"=A1&\"!\"");
    enter(1, 2, 3, u"12");
    enter(2, 0, 0, u"third sheet");
    ASSERT_GE(book_->setName(u"Total", model::kNoHandle), 0);
    book_->activateSheet(1);
    io::MemoryStream stream;
    ASSERT_TRUE(writeWorkbookStream(*book_, stream, GetParam(), SheetScope::ActiveSheet));
    std::map<std::uint16_t, int> counts;
    for (const Record& record : records(stream.bytes())) {
        ++counts[record.type];
        if (record.type == type(Biff::Window1)) {
            // The value at offset 10 of WINDOW1 is the index of the selected sheet, 0 once only
            // one sheet is written.
            EXPECT_EQ(BiffData(record.data, 10).u16(), 0) << "the active sheet is the first";
        } else if (record.type == type(Biff::Sst)) {
            // The second count in SST is the number of unique texts: "kept" and the formula result
            // "kept!", and nothing from the other sheets.
            EXPECT_EQ(BiffData(record.data, 4).u32(), 2u) << "kept, kept!";
        }
    }
    EXPECT_EQ(counts[type(Biff::BoundSheet)], 1);
    EXPECT_EQ(counts[type(Biff::Name)], 0);
    model::Workbook& copy = model::createWorkbook(0);
    io::MemoryStream again(stream.bytes());
    ASSERT_TRUE(readWorkbookStream(copy, again, GetParam()).ok);
    ASSERT_EQ(copy.sheetCount(), 1);
    // The single sheet keeps its own name, Sheet2.
    EXPECT_EQ(copy.sheet(0).name(), u"Sheet2");
    EXPECT_EQ(rawValues(copy),
              (std::map<std::string, std::string>{
                  {"Sheet2!0,0", "3 kept"}, {"Sheet2!1,3", "3 kept!"}, {"Sheet2!2,3", "4 12"}}));
    book_ = &copy;
}

// What the format cannot hold is cut, and each kind of cut is reported once with its count.
TEST_P(WriterTest, TextsCutToFitAreReported) {
    // Two texts of 9000 characters, longer than a BIFF5 cell takes, in two cells.
    enter(0, 0, 0, std::u16string(9000, u'a'));
    enter(0, 0, 1, std::u16string(9000, u'b'));
    // A 300-character header is cut to 255 in both versions.
    book_->sheet(0).pageSetup().header = std::u16string(300, u'h');
    io::MemoryStream stream;
    io::Warnings warnings;
    ASSERT_TRUE(writeWorkbookStream(*book_, stream, GetParam(), SheetScope::Workbook, &warnings));
    io::Warnings expected;
    if (GetParam() == BiffVersion::Biff5)
        expected.push_back("2 text(s) cut to what an Excel 5/95 cell holds");
    expected.push_back("1 header or footer text(s) cut to 255 characters");
    EXPECT_EQ(warnings, expected);
}

// A workbook at the grid's limits: the last cell of the grid, the longest text, 255 sheets
// and a long defined name all come back.
TEST_P(WriterTest, AWorkbookAtTheGridsLimitsComesBack) {
    // Adds sheets until there are 255.
    while (book_->sheetCount() < 255)
        ASSERT_GE(book_->addSheet(), 0);
    // The last cell of the grid, at its last column and last row.
    enter(0, model::kColumnCount - 1, model::kRowCount - 1, u"corner");
    enter(254, 0, 0, std::u16string(model::kMaxTextLength, u'z'));
    enter(254, model::kColumnCount - 1, 0, u"12.5");
    const std::u16string longName(255, u'N');
    ASSERT_GE(book_->setName(longName, model::kNoHandle), 0);
    const auto before = rawValues(*book_);
    roundTrip();
    ASSERT_EQ(book_->sheetCount(), 255);
    if (GetParam() == BiffVersion::Biff8) {
        EXPECT_EQ(rawValues(*book_), before);
    } else {
        auto cut = before;
        // In BIFF5 the label is cut to 8216 characters: 8224 data bytes less 8 bytes of row,
        // column, style and length before the single-byte text.
        cut["Sheet255!0,0"] = "3 " + std::string(8216, 'z');
        EXPECT_EQ(rawValues(*book_), cut) << "a BIFF5 label holds one record's text";
        ASSERT_EQ(book_->nameCount(), 1);
        // The 255-character name comes back whole.
        EXPECT_EQ(book_->name(0).name, longName);
    }
}

// Numbers with an exact RK form are written in it, and only those.
TEST(RkEncodingTest, OnlyExactFormsAreGiven) {
    const struct {
        double value;
        std::optional<std::uint32_t> rk;
    } cases[] = {
        {0, 0x02},
        {-1, 0xFFFFFFFE},
        {536870911, 0x7FFFFFFE},
        {536870912, 0x41C00000},
        {1.5, 0x3FF80000},
        {-0.0, std::nullopt}, // its integer form would give back +0
        {0.01, 0x07},
        {12.34, 0x134B},
        {1.0 / 3, std::nullopt},
        {123456.789, std::nullopt},
        {1e300, std::nullopt},
    };
    for (const auto& [value, rk] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(rkEncoding(value), rk);
        if (rk) {
            // bit_cast compares exact bit patterns, so decoding must give back the value itself;
            // -0.0 and +0 would differ here.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(rkNumber(*rk)),
                      std::bit_cast<std::uint64_t>(value));
        }
    }
}

// A run of numbers in a row is one MULRK; a lone one an RK; others stay NUMBER records.
TEST_P(WriterTest, NumbersGoOutInTheirCompactForms) {
    // Three equal numbers in adjacent cells A1 to C1 make a run.
    for (int c = 0; c < 3; ++c)
        enter(0, c, 0, u"7");
    enter(0, 5, 0, u"2.5");
    // A third has no exact RK form, so it stays a NUMBER record.
    enter(0, 6, 0, u"=1/3");
    std::map<std::uint16_t, int> counts;
    for (const Record& record : records(roundTrip()))
        ++counts[record.type];
    EXPECT_EQ(counts[type(Biff::MulRk)], 1);
    EXPECT_EQ(counts[type(Biff::Rk)], 1);
    EXPECT_EQ(counts[type(Biff::Number)], 1);
    CellValue value;
    book_->sheet(0).valueAt(6, 0, value);
    // The NUMBER record gives back the double exactly.
    EXPECT_EQ(value.asDouble(), 1.0 / 3);
}

// Outlined rows and columns announce their levels.
TEST_P(WriterTest, OutlineLevelsAreAnnounced) {
    enter(0, 0, 0, u"1");
    // Row 4 gets an outline level of 2 through its flags.
    book_->sheet(0).ensureRow(3)->flags = 2;
    book_->sheet(0).setColumnOutlineLevel(1, 2, 1);
    const Bytes stream = write();
    int guts = 0;
    for (const Record& record : records(stream)) {
        if (record.type != type(Biff::Guts))
            continue;
        ++guts;
        BiffData data(record.data, 4);
        // GUTS stores one more than the deepest level: 3 for row level 2, then 2 for column level
        // 1.
        EXPECT_EQ(data.u16(), 3);
        EXPECT_EQ(data.u16(), 2);
    }
    EXPECT_EQ(guts, 1);
    // Read back, the levels give the outline bars their depths.
    roundTrip();
    EXPECT_EQ(book_->sheet(0).rowOutlineDepth(), 2);
    EXPECT_EQ(book_->sheet(0).columnOutlineDepth(), 1);
}

// Only BIFF8 is run, since these tests look at SST and CONTINUE records.
INSTANTIATE_TEST_SUITE_P(Biff8, SharedStringTest, ::testing::Values(BiffVersion::Biff8));

} // namespace
} // namespace vexa::excel
