// The BIFF writer: workbooks written in both versions read back through our reader with the
// same values, styles, names, merged ranges and frozen panes; the record stream keeps its
// limits.

#include "excel/biff.h"
#include "excel/excel.h"

#include "engine/engine.h"
#include "formula/cell_entry.h"
#include "formula/printer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vexa::excel {
namespace {

using model::CellValue;
using model::ValueKind;
using Bytes = std::vector<std::uint8_t>;

// Every non-empty cell of a workbook as text: "Sheet!col,row kind value", formula cells by
// their results, so that a snapshot outlives the workbook and its pools.
std::map<std::string, std::string> rawValues(const model::Workbook& book) {
    std::map<std::string, std::string> values;
    for (int s = 0; s < book.sheetCount(); ++s) {
        const model::Sheet& sheet = book.sheet(s);
        for (int r = sheet.nextRow(-1); r < model::kRowCount; r = sheet.nextRow(r)) {
            for (int c = std::max(0, sheet.firstColumn(r)); c < sheet.rowLength(r); ++c) {
                CellValue value;
                sheet.valueAt(c, r, value);
                if (value.kind == ValueKind::Empty)
                    continue;
                std::string shown = std::to_string(static_cast<int>(value.kind)) + " ";
                if (value.kind == ValueKind::Text)
                    shown += model::utf8FromUtf16(model::stringPool().text(value.asInteger()));
                else if (value.isNumeric())
                    shown += std::to_string(value.asDouble());
                else
                    shown += std::to_string(value.asInteger());
                values[model::utf8FromUtf16(sheet.name()) + "!" + std::to_string(c) + "," +
                       std::to_string(r)] = shown;
            }
        }
    }
    return values;
}

struct Record {
    std::uint16_t type;
    std::size_t position;
    Bytes data;
};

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

constexpr std::uint16_t type(Biff record) {
    return static_cast<std::uint16_t>(record);
}

class WriterTest : public ::testing::TestWithParam<BiffVersion> {
protected:
    static void SetUpTestSuite() { engine::start(display::LocaleSettings{}); }
    void SetUp() override {
        model::clearError();
        book_ = &model::createWorkbook(2);
    }
    void TearDown() override { model::destroyCurrentWorkbook(); }

    void enter(int sheet, int column, int row, std::u16string_view text) {
        ASSERT_TRUE(formula::enterCell(*book_, sheet, column, row, text).ok);
    }
    Bytes write() {
        io::MemoryStream stream;
        EXPECT_TRUE(writeWorkbookStream(*book_, stream, GetParam()));
        EXPECT_FALSE(model::errorPending()) << model::errorText(model::currentError());
        return Bytes(stream.bytes().begin(), stream.bytes().end());
    }
    // Writes the workbook and reads it back as the current workbook.
    Bytes roundTrip() {
        const Bytes stream = write();
        book_ = &model::createWorkbook(0);
        io::MemoryStream bytes(stream);
        const ReadResult result = readWorkbookStream(*book_, bytes, GetParam());
        EXPECT_TRUE(result.ok) << model::errorText(model::currentError());
        EXPECT_EQ(result.version, GetParam());
        return stream;
    }
    std::string formulaText(int column, int row, int sheet = 0) const {
        const model::Formula* formula = book_->sheet(sheet).formulaAt(column, row);
        if (!formula)
            return "";
        return model::utf8FromUtf16(formula::printFormula(model::formulaPool().code(formula->code),
                                                          formula->origin(), *book_)
                                        .value_or(u"?"));
    }

    model::Workbook* book_ = nullptr;
};

TEST_P(WriterTest, ValuesAndFormulasComeBack) {
    enter(0, 0, 0, u"12.5");
    enter(0, 1, 0, u"hello");
    enter(0, 2, 0, u"TRUE");
    enter(0, 3, 0, u"=1/0");
    enter(0, 4, 0, u"=A1*2");
    enter(0, 5, 0, u"=B1&\" world\"");
    enter(0, 0, 40, u"=SUM(A1,E1)");
    enter(1, 3, 7, u"=Sheet1!A1+1");
    enter(1, 0, 0, u"12/31/2020");
    const auto before = rawValues(*book_);
    roundTrip();
    EXPECT_EQ(rawValues(*book_), before);
    EXPECT_EQ(formulaText(4, 0), "=A1*2");
    EXPECT_EQ(formulaText(3, 7, 1), "=Sheet1!A1+1");
}

// A text constant over 255 characters has no token: the cell keeps its value only.
TEST_P(WriterTest, AFormulaWithoutTokensGoesOutAsItsValue) {
    const std::u16string longText(300, u'x');
    enter(0, 0, 0, u"=\"" + longText + u"\"");
    roundTrip();
    EXPECT_EQ(book_->sheet(0).formulaAt(0, 0), nullptr);
    CellValue value;
    book_->sheet(0).valueAt(0, 0, value);
    ASSERT_EQ(value.kind, ValueKind::Text);
    EXPECT_EQ(model::stringPool().text(value.asInteger()), longText);
}

TEST_P(WriterTest, StylesNamesMergesAndFrozenPanesComeBack) {
    enter(0, 0, 0, u"1");
    model::StyleRecord bold = book_->style(0);
    model::setHorizontalAlignment(bold, 2);
    model::setBorderStyle(bold, model::BorderSide::Left, 1);
    model::setBorderColour(bold, model::BorderSide::Left, 10);
    bold.numberFormat = 2;
    const int style = book_->findOrAddStyle(bold);
    book_->sheet(0).setCellStyle(0, 0, style);
    ASSERT_GE(book_->setName(u"Total", model::kNoHandle), 0);
    book_->sheet(0).addMerged(model::RangeRef{2, 1, 3, 4});
    model::SheetView& view = book_->sheet(0).view();
    view.rowsFrozen = true;
    view.firstFrozenRow = 0;
    view.lastFrozenRow = 1;
    roundTrip();
    const model::StyleRecord& read = book_->style(book_->sheet(0).readCell(0, 0).style);
    EXPECT_EQ(model::horizontalAlignment(read), 2);
    EXPECT_EQ(model::borderColour(read, model::BorderSide::Left), 10);
    EXPECT_EQ(read.numberFormat, 2);
    EXPECT_GE(book_->findName(u"Total"), 0);
    ASSERT_EQ(book_->sheet(0).mergedRanges().size(), 1);
    EXPECT_EQ(book_->sheet(0).mergedRanges()[0].lastColumn, 4);
    const model::SheetView& readView = book_->sheet(0).view();
    EXPECT_TRUE(readView.rowsFrozen);
    EXPECT_EQ(readView.lastFrozenRow, 1);
    EXPECT_FALSE(readView.columnsFrozen);
}

// Every record stays within its limit, and each BOUNDSHEET points at its sheet's BOF.
TEST_P(WriterTest, RecordsKeepTheirLimitsAndSheetPositionsPointAtBofs) {
    for (int r = 0; r < 300; ++r)
        enter(0, 0, r, u"text number " + model::utf16FromUtf8(std::to_string(r)));
    book_->renameSheet(1, u"Help");
    const Bytes stream = write();
    const auto all = records(stream);
    int sheets = 0;
    for (const Record& record : all) {
        EXPECT_LE(record.data.size(), 8224u);
        if (record.type != type(Biff::BoundSheet))
            continue;
        ++sheets;
        const std::size_t position = BiffData(record.data).u32();
        ASSERT_LT(position + 4, stream.size());
        EXPECT_EQ(stream[position] | stream[position + 1] << 8, type(Biff::Bof));
    }
    EXPECT_EQ(sheets, 2) << "a sheet named Help is written like any other";
}

INSTANTIATE_TEST_SUITE_P(BothVersions, WriterTest,
                         ::testing::Values(BiffVersion::Biff8, BiffVersion::Biff5),
                         [](const auto& info) {
                             return info.param == BiffVersion::Biff8 ? "Biff8" : "Biff5";
                         });

class SharedStringTest : public WriterTest {};

// A text longer than a record goes on in CONTINUE records, each piece with its option byte.
TEST_P(SharedStringTest, ALongTextContinuesWithAFreshOptionByte) {
    std::u16string longText;
    for (int i = 0; i < 20000; ++i)
        longText += static_cast<char16_t>(i % 3 == 0 ? u'\u20AC' : u'a' + i % 26);
    enter(0, 0, 0, u"short");
    enter(0, 0, 1, longText.substr(0, model::kMaxTextLength));
    const Bytes stream = roundTrip();
    int continues = 0;
    for (const Record& record : records(stream)) {
        if (record.type != type(Biff::Continue))
            continue;
        ++continues;
        EXPECT_EQ(record.data[0], 1) << "option byte of a wide piece";
    }
    EXPECT_EQ(continues, 4);
    CellValue value;
    book_->sheet(0).valueAt(0, 1, value);
    ASSERT_EQ(value.kind, ValueKind::Text);
    EXPECT_EQ(model::stringPool().text(value.asInteger()), longText.substr(0, 20000));
}

INSTANTIATE_TEST_SUITE_P(Biff8, SharedStringTest, ::testing::Values(BiffVersion::Biff8));

} // namespace
} // namespace vexa::excel
