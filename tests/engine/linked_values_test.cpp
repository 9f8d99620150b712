// Formulas that refer to cells of other workbook files: a native file and Excel files of the
// shared corpus. Each linked sheet is read once, at the first question about it; what it held
// is kept while the workbook stays open, and a cell it did not hold is the error NA.

#include "engine/engine.h"
#include "engine/eval_session.h"
#include "formula/cell_entry.h"
#include "formula/evaluator.h"
#include "model/model.h"
#include "native/native.h"
#include "platform/platform.h"
#include "support/scratch_folder.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace vexa::engine {
namespace {

namespace fs = std::filesystem;

struct Cell {
    const char16_t* name;
    const char16_t* text;
};

class LinkedValuesTest : public ::testing::Test {
protected:
    void SetUp() override { start(display::LocaleSettings{}); }
    void TearDown() override { model::clearError(); }

    // A native file of one sheet with those cells, saved in the scratch folder. The workbook
    // that links stays the current one.
    void writeLinkedFile(const std::string& name, std::u16string_view sheet,
                         std::initializer_list<Cell> cells, std::u16string_view password = {}) {
        model::Workbook linked;
        for (const Cell& cell : cells) {
            const auto position = formula::parseCellName(cell.name);
            ASSERT_TRUE(
                position &&
                formula::enterCell(linked, 0, position->column, position->row, cell.text).ok);
        }
        ASSERT_TRUE(linked.renameSheet(0, sheet));
        if (!password.empty()) {
            ASSERT_TRUE(native::setPassword(linked, password, password));
        }
        platform::DocumentLock lock;
        ASSERT_TRUE(native::saveWorkbook(linked, folder_.pathOf(name), lock));
    }

    // The workbook that links, as if read from a file in the scratch folder.
    EvalSession& linkingBook() {
        if (!session_) {
            session_ = std::make_unique<EvalSession>();
            session_->workbook().setPath(test::u16(folder_.pathOf("Main.tvf")));
        }
        return *session_;
    }

    std::string raw(std::u16string_view formula) {
        return linkingBook().evaluate(formula, {25, 0}).raw;
    }

    void copyFromCorpus(const std::string& corpusPath, const std::string& name) {
        fs::copy_file(fs::path(VEXA_SHARED_DIR) / "corpus" / corpusPath, folder_.pathOf(name));
    }
    static bool corpusPresent() { return fs::exists(fs::path(VEXA_SHARED_DIR) / "corpus"); }

    test::ScratchFolder folder_;
    std::unique_ptr<EvalSession> session_;
};

struct Case {
    const char16_t* formula;
    const char* expected;
};

TEST_F(LinkedValuesTest, NativeFileGivesTheValuesItHolds) {
    writeLinkedFile("Prices", u"Rates",
                    {{u"C7", u"42"},
                     {u"D7", u"8"},
                     {u"C8", u"'pears"},
                     {u"C9", u"TRUE"},
                     {u"C10", u"=1/0"},
                     {u"C11", u"=C7*2"}});
    writeLinkedFile("Other.vx", u"Sheet1", {{u"A1", u"5"}});
    const Case cases[] = {
        {u"[Prices]Rates!C7", "number\t42"},
        {u"[Prices]rates!$c$7", "number\t42"}, // sheet and file names ignore case
        {u"[PRICES]RATES!C8", "text\tpears"},
        {u"[Prices]Rates!C9", "bool\tTRUE"},
        {u"[Prices]Rates!C10", "error\t!!Div0"},
        {u"[Prices]Rates!C11", "number\t84"},  // a formula cell gives its stored result
        {u"[Prices]Rates!C12", "error\t!!NA"}, // a cell the sheet does not hold
        {u"[Prices]Rates!C7+[Prices]Rates!D7", "number\t50"},
        {u"SUM([Prices]Rates!A1:D9)", "number\t50"}, // true and text are not summed
        {u"SUM([Prices]Rates!A1:D20)", "error\t!!Div0"},
        {u"COUNT([Prices]Rates!C1:C100)", "number\t2"},
        {u"VLOOKUP(42,[Prices]Rates!C7:D7,2,FALSE)", "number\t8"},
        {u"SUBTOTAL(9,[Prices]Rates!C7:D7)", "number\t50"},
        {u"SUMPRODUCT([Prices]Rates!C7:D7,[Prices]Rates!C7:D7)", "number\t1828"},
        {u"[Prices]Missing!A1", "error\t!!NA"},
        {u"[Absent]Rates!C7", "error\t!!NA"},
        {u"[Other.vx]Sheet1!A1", "number\t5"},
        {u"[Other.csv]Sheet1!A1", "error\t!!NA"}, // only workbooks hold linked values
    };
    for (const Case& c : cases)
        EXPECT_EQ(raw(c.formula), c.expected) << test::u8(c.formula);
    EXPECT_FALSE(model::errorPending());
}

// A relative stored folder counts from the linking workbook's folder, in either separator.
TEST_F(LinkedValuesTest, RelativeFolderStartsAtTheLinkingWorkbook) {
    fs::create_directory(folder_.path() / "data");
    writeLinkedFile("data/Prices", u"Rates", {{u"A1", u"7"}});
    EXPECT_EQ(raw(u"'data\\[Prices]Rates'!A1"), "number\t7");
    EXPECT_EQ(raw(u"'data/[Prices]Rates'!A1"), "number\t7");
    const std::u16string absolute = test::u16(folder_.pathOf("data/"));
    EXPECT_EQ(raw(u"'" + absolute + u"[Prices]Rates'!A1"), "number\t7");
}

// The whole sheet is read at the first question: later questions never read the file again,
// neither for cells asked before nor for cells asked for the first time.
TEST_F(LinkedValuesTest, EachSheetIsReadOnceAndKept) {
    writeLinkedFile("Prices", u"Rates", {{u"C7", u"42"}, {u"D7", u"8"}});
    EXPECT_EQ(raw(u"[Prices]Rates!C7"), "number\t42");
    writeLinkedFile("Prices", u"Rates", {{u"C7", u"1"}, {u"E7", u"3"}});
    EXPECT_EQ(raw(u"[Prices]Rates!C7"), "number\t42");
    EXPECT_EQ(raw(u"[Prices]Rates!D7"), "number\t8");
    EXPECT_EQ(raw(u"[Prices]Rates!E7"), "error\t!!NA");
    fs::remove(folder_.pathOf("Prices"));
    EXPECT_EQ(raw(u"[Prices]Rates!C7"), "number\t42");
}

TEST_F(LinkedValuesTest, TextsStayWhileTheWorkbookKeepsThem) {
    writeLinkedFile("Prices", u"Rates", {{u"A1", u"'apples"}});
    EXPECT_EQ(raw(u"[Prices]Rates!A1&\"!\""), "text\tapples!");
    EXPECT_EQ(raw(u"[Prices]Rates!A1"), "text\tapples");
}

TEST_F(LinkedValuesTest, FileOfANewerVersionIsReported) {
    const std::uint8_t newer[] = {1, 0, 8, 0, 9, 0, 9, 0, 9, 0, 0, 0x40, 2, 0, 0, 0};
    test::putFile(folder_.pathOf("Future"),
                  std::vector<std::uint8_t>(std::begin(newer), std::end(newer)));
    EXPECT_EQ(raw(u"[Future]Sheet1!A1"), "error\t!!NA");
    EXPECT_EQ(model::currentError(), model::ErrorCode::NewerVersion);
}

// The value of a formula never asks for a password.
TEST_F(LinkedValuesTest, FileUnderAPasswordGivesNothing) {
    writeLinkedFile("Secret", u"Rates", {{u"A1", u"1"}}, u"pw");
    platform::HeadlessHost host;
    platform::setHost(&host);
    EXPECT_EQ(raw(u"[Secret]Rates!A1"), "error\t!!NA");
    EXPECT_FALSE(model::errorPending());
    EXPECT_TRUE(host.calls.empty());
    platform::setHost(nullptr);
}

TEST_F(LinkedValuesTest, ExcelFilesOfTheCorpus) {
    if (!corpusPresent())
        GTEST_SKIP() << "no shared corpus at " << VEXA_SHARED_DIR;
    copyFromCorpus("xls/biff8/poi_XRefCalcData.xls", "XRef.xls");
    copyFromCorpus("xls/biff5/sheetjs_biff5_RkNumber.xls", "Rk.xls");
    copyFromCorpus("xls/biff8/poi_xor-encryption-abc.xls", "Locked.xls");
    const Case cases[] = {
        {u"[XRef.xls]CostSheet!B2", "number\t12.300000000000001"},
        {u"[XRef.xls]costsheet!A3", "text\tx321"},
        {u"[XRef.xls]CostSheet!A1", "text\tPart Number "},
        {u"[XRef.xls]CostSheet!A4", "error\t!!NA"},
        {u"[XRef.xls]MarkupSheet!B1", "number\t1.8"},
        {u"SUM([XRef.xls]CostSheet!B2:B5)", "number\t45"},
        {u"[Rk.xls]RkNumber!A1", "text\tfX100"},
        {u"[Rk.xls]RkNumber!C3", "number\t1200455"},
        {u"[Rk.xls]RkNumber!C5", "number\t12004.549999999999"},
        {u"[Locked.xls]Sheet1!A1", "error\t!!NA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(raw(c.formula), c.expected) << test::u8(c.formula);
    EXPECT_FALSE(model::errorPending());
}

} // namespace
} // namespace vexa::engine
