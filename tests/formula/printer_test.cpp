/*
 * Checks printing compiled code back to text. Covered are the length limit, parentheses restored
 * for code stored without markers, divisions that must not reread as dates, and placeholders for
 * instructions that cannot be printed. Also covered are refusal of deep nesting, locale
 * separators, and how shared code and sheet deletion change what a cell prints.
 */
#include "formula_fixture.h"

namespace vexa::formula {
namespace {

using Printing = FormulaTest;

TEST_F(Printing, TextsPastNineHundredNinetyNineCharactersAreTooComplex) {
    // "=1" grows by "+1" until at least 1000 characters. The text compiles, but printing gives no
    // value and sets FormulaTooComplex.
    std::string sum = "=1";
    while (sum.size() < 1000)
        sum += "+1";
    const CompileResult result = compileAt(sum);
    ASSERT_TRUE(result.ok());
    EXPECT_FALSE(printFormula(result.code, {}, *book).has_value());
    EXPECT_EQ(model::currentError(), model::ErrorCode::FormulaTooComplex);
    model::clearError();
    // The equals sign, two quotes and 995 characters print as 998 characters, which is still
    // within the limit.
    EXPECT_EQ(roundTrip("=\"" + std::string(995, 'x') + "\"").size(), 998u);
}

TEST_F(Printing, ForeignCodeWithoutMarkersKeepsItsMeaning) {
    // 1-(2-3) and 2^(3^2) as a file may store them: no parentheses markers.
    const std::vector<std::uint8_t> code = {1, 0, 0, 0, 0, 0,    0,    0xF0, 0x3F, 1,
                                            0, 0, 0, 0, 0, 0,    0,    0x40, 1,    0,
                                            0, 0, 0, 0, 0, 0x08, 0x40, 6,    6,    0};
    EXPECT_EQ(u8(*printFormula(code, {}, *book)), "=1-(2-3)");
}

TEST_F(Printing, DivisionsNeverPrintAsADate) {
    // A constant division such as 0/4 gets parentheses so the printed text cannot reread as a
    // date. A typed date that follows a division is printed with a leading zero for the same
    // reason.
    EXPECT_EQ(roundTrip("=0.000/4/5001"), "=(0/4)/5001");
    EXPECT_EQ(roundTrip("=(1/2)/A1"), "=(1/2)/A1");
    EXPECT_EQ(roundTrip("=1.5/2/3"), "=1.5/2/3");
    EXPECT_EQ(roundTrip("=A1/13 /1/13/3"), "=(A1/13)/1/13/03") << "a date after a division";
    EXPECT_EQ(roundTrip("=Sum(1,8/4/2)"), "=Sum(1,8/4/02)") << "typed, 8/4/2 is a date";
}

// An instruction that cannot be printed becomes a placeholder such as !!Err or !!Ref instead of
// making the whole print fail.
TEST_F(Printing, UnprintableInstructionsShowAsErrors) {
    const std::vector<std::uint8_t> integer = {4, 7, 0, 0};
    EXPECT_EQ(u8(*printFormula(integer, {}, *book)), "=!!Err");
    const std::vector<std::uint8_t> invalid = {31, 0, 0, 0, 0, 0};
    EXPECT_EQ(u8(*printFormula(invalid, {}, *book)), "=!!Ref");
    const std::vector<std::uint8_t> dangling = {5, 0}; // an operator without operands
    EXPECT_EQ(u8(*printFormula(dangling, {}, *book)), "=!!Err+!!Err");
    const std::vector<std::uint8_t> truncated = {1, 0, 0};
    EXPECT_EQ(u8(*printFormula(truncated, {}, *book)), "=!!Err");
}

// 100000 repetitions of one byte nest too deeply. Printing gives no value rather than recursing,
// and the error it sets is cleared.
TEST_F(Printing, DeeplyNestedForeignCodeIsRefused) {
    std::vector<std::uint8_t> code = {28, 1};
    code.insert(code.end(), 100000, 26);
    code.push_back(0);
    EXPECT_FALSE(printFormula(code, {}, *book).has_value());
    model::clearError();
}

TEST_F(Printing, CommaLocalePrintsItsSeparators) {
    useCommaLocale();
    // Under the comma locale, "1,5" is one number, and it prints back with the same separators.
    EXPECT_EQ(roundTrip("=Sum(1,5;2)"), "=Sum(1,5;2)");
}

// The duplicated cell shares the first cell's pooled code, giving a reference count of 2. Clearing
// both cells frees that code, and the two string literals "a" and "b" drop out of the live count.
TEST_F(Printing, CopiesShareTheirCodeAndDeletingTheCellReleasesTexts) {
    installModelHooks();
    model::Sheet& sheet = book->sheet(0);
    const std::int32_t code = compileToPool(u"=\"a\"&\"b\"", *book, optionsFor(1, 1));
    ASSERT_NE(code, model::kNoHandle);
    sheet.writeCell(
        1, 1, model::Cell{model::newFormulaValue(code, FormulaOrigin{1, 1, 0}), model::kNoStyle});
    sheet.writeCell(2, 2,
                    model::Cell{model::duplicateValue(sheet.readCell(1, 1).value, 2, 2, 0, nullptr),
                                model::kNoStyle});
    EXPECT_EQ(model::formulaPool().referenceCount(code), 2);
    const int textsBefore = model::stringPool().compact();
    model::stringPool().rebuild();
    sheet.writeCell(1, 1, model::Cell{});
    sheet.writeCell(2, 2, model::Cell{});
    EXPECT_FALSE(model::formulaPool().isLive(code));
    const int textsAfter = model::stringPool().compact();
    model::stringPool().rebuild();
    EXPECT_EQ(textsBefore - textsAfter, 2);
}

// Each formula is compiled at column 0 of its row on the first sheet. After sheet 1 is deleted,
// the reference into it prints !!Ref, while the other sheet reference and the sheet range still
// print as before.
TEST_F(Printing, DeletingASheetRewritesQualifiedReferences) {
    model::Sheet& first = book->sheet(0);
    auto put = [&](int row, const char* text) {
        const std::int32_t code = compileToPool(u16(text), *book, optionsFor(0, row));
        first.writeCell(
            0, row,
            model::Cell{model::newFormulaValue(code, FormulaOrigin{row, 0, 0}), model::kNoStyle});
    };
    put(0, "=Sheet3!A1");
    put(1, "=Sheet2!A1");
    put(2, "=Sheet1:Sheet3!A1");
    ASSERT_TRUE(book->deleteSheet(1));
    auto text = [&](int row) {
        const model::Formula* f = first.formulaAt(0, row);
        return u8(
            *printFormula(model::formulaPool().code(f->code), FormulaOrigin{row, 0, 0}, *book));
    };
    EXPECT_EQ(text(0), "=Sheet3!A1");
    EXPECT_EQ(text(1), "=!!Ref");
    EXPECT_EQ(text(2), "=Sheet1:Sheet3!A1");
}

} // namespace
} // namespace vexa::formula
