// The shared benchmark workbooks as the strongest check of formula conversion: recalculating
// every formula of a file another program wrote must give the result that program stored.

#include "excel/excel.h"

#include "engine/engine.h"
#include "formula/recalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace vexa::excel {
namespace {

namespace fs = std::filesystem;
using model::CellValue;
using model::ValueKind;

// Every test skips when its file is missing under this folder.
const fs::path kBench = fs::path(VEXA_SHARED_DIR) / "bench";

// A formula's place and result, copied out so they can be compared after recalculation overwrites
// the result.
struct StoredResult {
    int sheet = 0;
    int column = 0;
    int row = 0;
    ValueKind kind = ValueKind::Empty;
    double number = 0;
    std::u16string text;
};

StoredResult resultOf(const model::Formula& formula) {
    StoredResult stored{formula.sheet, formula.column, formula.row, formula.result.kind, 0, {}};
    // A text result holds a string-pool index, so the text itself is kept and compared by content.
    // Number and DateTime keep their double; other kinds keep their integer.
    if (formula.result.kind == ValueKind::Text)
        stored.text = model::stringPool().text(formula.result.asInteger());
    else if (formula.result.kind == ValueKind::Number || formula.result.kind == ValueKind::DateTime)
        stored.number = formula.result.asDouble();
    else
        stored.number = formula.result.asInteger();
    return stored;
}

// Walks each sheet's occupied rows, and the non-blank columns of each, starting from -1, and keeps
// formula cells only. It must run before recalculate replaces the results.
std::vector<StoredResult> storedResults(const model::Workbook& book) {
    std::vector<StoredResult> results;
    for (int s = 0; s < book.sheetCount(); ++s) {
        const model::Sheet& sheet = book.sheet(s);
        for (int row = sheet.nextRow(-1); row < model::kRowCount; row = sheet.nextRow(row)) {
            for (int column = sheet.nextNonBlank(row, -1); column < model::kColumnCount;
                 column = sheet.nextNonBlank(row, column)) {
                if (const model::Formula* formula = sheet.formulaAt(column, row))
                    results.push_back(resultOf(*formula));
            }
        }
    }
    return results;
}

// Number and DateTime may stand for each other and must agree within a relative 1e-9, never
// tighter than 1e-9. Stored 12.3 allows about 1.23e-8; stored 0.5 allows 1e-9. Other kinds must
// match exactly in kind, number and text.
bool same(const StoredResult& stored, const StoredResult& now) {
    const bool numeric = [](ValueKind kind) {
        return kind == ValueKind::Number || kind == ValueKind::DateTime;
    }(stored.kind);
    if (numeric)
        return (now.kind == ValueKind::Number || now.kind == ValueKind::DateTime) &&
               std::abs(stored.number - now.number) <=
                   1e-9 * std::max(1.0, std::abs(stored.number));
    return stored.kind == now.kind && stored.number == now.number && stored.text == now.text;
}

class BenchFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { engine::start(display::LocaleSettings{}); }
    void TearDown() override { model::destroyCurrentWorkbook(); }

    // Returns nullptr for an absent file so the caller can skip. Any pending error is cleared
    // first, so an earlier one cannot spill into this open.
    model::Workbook* open(const char* name) {
        const fs::path path = kBench / name;
        if (!fs::exists(path))
            return nullptr;
        platform::DocumentLock lock;
        model::clearError();
        EXPECT_TRUE(openWorkbook(path.string(), lock).ok) << name;
        return model::currentWorkbook();
    }
};

class StoredResultsTest : public BenchFilesTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(StoredResultsTest, RecalculationGivesEveryStoredResult) {
    model::Workbook* book = open(GetParam());
    if (!book)
        GTEST_SKIP() << "no shared benchmark files at " << kBench;
    const std::vector<StoredResult> stored = storedResults(*book);
    // Requiring more than 1000 formulas keeps a file read short from passing with little to check.
    ASSERT_GT(stored.size(), 1000u);
    formula::recalculate(*book);
    int disagreements = 0;
    for (const StoredResult& before : stored) {
        const model::Formula* formula =
            book->sheet(before.sheet).formulaAt(before.column, before.row);
        ASSERT_NE(formula, nullptr);
        if (same(before, resultOf(*formula)))
            continue;
        // Every disagreement is counted, but only the first five are named, with the row shown
        // counting from 1.
        if (++disagreements <= 5)
            ADD_FAILURE() << GetParam() << " sheet " << before.sheet << " column " << before.column
                          << " row " << before.row + 1;
    }
    EXPECT_EQ(disagreements, 0);
}

INSTANTIATE_TEST_SUITE_P(SharedWorkbooks, StoredResultsTest,
                         ::testing::Values("form60k.xls", "form5k-biff5.xls", "chain.xls",
                                           "chain-biff5.xls", "fanin.xls"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // Test names allow only letters, digits and underscores, so
                             // form5k-biff5.xls becomes form5kbiff5xls.
                             std::erase_if(name, [](char c) { return !std::isalnum(c); });
                             return name;
                         });

// The file stores 99 for the formula in column 1, row 0. Recalculation must not trust it and gives
// 2.
TEST_F(BenchFilesTest, AStaleStoredResultIsRecomputed) {
    model::Workbook* book = open("stale.xls");
    if (!book)
        GTEST_SKIP() << "no shared benchmark files at " << kBench;
    CellValue value;
    book->sheet(0).valueAt(1, 0, value);
    EXPECT_EQ(value, CellValue::number(99));
    formula::recalculate(*book);
    book->sheet(0).valueAt(1, 0, value);
    EXPECT_EQ(value, CellValue::number(2));
}

// 20,200 distinct texts, many split across CONTINUE records, three inside a surrogate pair.
TEST_F(BenchFilesTest, SharedStringsSplitAcrossRecordsComeBackWhole) {
    model::Workbook* book = open("text10k.xls");
    if (!book)
        GTEST_SKIP() << "no shared benchmark files at " << kBench;
    std::set<std::u16string> distinct;
    int texts = 0;
    const model::Sheet& sheet = book->sheet(0);
    for (int row = sheet.nextRow(-1); row < model::kRowCount; row = sheet.nextRow(row)) {
        for (int column = sheet.nextNonBlank(row, -1); column < model::kColumnCount;
             column = sheet.nextNonBlank(row, column)) {
            CellValue value;
            sheet.valueAt(column, row, value);
            if (value.kind != ValueKind::Text)
                continue;
            const std::u16string text(model::stringPool().text(value.asInteger()));
            for (std::size_t i = 0; i < text.size(); ++i) {
                // A high surrogate needs a low one right after it, and a low one needs a high one
                // right before it. A text cut mid-pair at a record boundary would leave a lone
                // half.
                const bool high = text[i] >= 0xD800 && text[i] < 0xDC00;
                const bool low = text[i] >= 0xDC00 && text[i] < 0xE000;
                const bool pairedLow =
                    low && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] < 0xDC00;
                const bool pairedHigh =
                    high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
                ASSERT_TRUE((!high || pairedHigh) && (!low || pairedLow)) << "row " << row + 1;
            }
            distinct.insert(text);
            ++texts;
        }
    }
    // The 30000 text cells hold 20200 distinct texts, so some texts repeat.
    EXPECT_EQ(texts, 30000);
    EXPECT_EQ(distinct.size(), 20200u);
}

} // namespace
} // namespace vexa::excel
