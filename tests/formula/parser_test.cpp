/*
 * Checks what the compiler produces: exact bytes for small formulas, an error code for each kind
 * of bad text and the offset where it failed. Also checked are argument limits taken from the
 * function table, separators under a comma locale and in task mode, release of pooled strings when
 * compiling fails, a nesting limit, and which names defineName accepts. Expected code is assembled
 * with numberInstruction and join, so each test states every byte including the closing 0.
 */
#include "formula_fixture.h"

#include <cstring>

namespace vexa::formula {
namespace {

using Parsing = FormulaTest;

// One opcode byte of 1 followed by the double copied from memory, so the expectation uses the
// host's byte order just as the compiler's output does.
std::vector<std::uint8_t> numberInstruction(double value) {
    std::vector<std::uint8_t> bytes{1, 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(bytes.data() + 1, &value, sizeof value);
    return bytes;
}

// Concatenates the pieces in order into one byte vector.
std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(Parsing, OnePlusTwoCompilesToTheDocumentedBytes) {
    const CompileResult result = compileAt("=1+2");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.code, join({numberInstruction(1), numberInstruction(2), {5, 0}}));
    const std::int32_t handle = compileToPool(u"=1+2", *book, base);
    // Two 9-byte numbers, one byte for the operator and the closing 0 make the 20 bytes stored in
    // the pool.
    EXPECT_EQ(model::formulaPool().code(handle).size(), 20u) << "the length counts the closing 0";
}

TEST_F(Parsing, BlanksAreThoseOfTypedInput) {
    // Vertical tab, form feed, no-break space and ideographic space, trailing as well as leading,
    // are all skipped. display::parseNumber reads the same text after "=" as 12, so formulas and
    // typed input agree on blanks.
    for (const char16_t* text : {u"=\v12", u"=\f12", u"=\u00a012", u"=\u300012\u3000"}) {
        const CompileResult result = compile(text, *book, base);
        ASSERT_TRUE(result.ok()) << u8(text);
        EXPECT_EQ(result.code, join({numberInstruction(12), {0}})) << u8(text);
        EXPECT_EQ(display::parseNumber(std::u16string_view(text).substr(1)), 12) << u8(text);
    }
}

TEST_F(Parsing, IfCompilesToItsJumpForm) {
    const CompileResult two = compileAt("=If(A1>0,1)", 1, 1);
    ASSERT_TRUE(two.ok());
    // A1 seen from B2: row offset -1, column offset -1, both relative.
    const std::vector<std::uint8_t> a1 = {12, 0xFF, 0xFF, 0xFF, 0xC0};
    EXPECT_EQ(two.code, join({a1,
                              numberInstruction(0),
                              {19, 35, 12, 0},
                              numberInstruction(1),
                              {34, 3, 0, 2, 37, 0, 12, 0}}));

    const CompileResult three = compileAt("=If(A1>0,1,2)", 1, 1);
    ASSERT_TRUE(three.ok());
    EXPECT_EQ(three.code, join({a1,
                                numberInstruction(0),
                                {19, 35, 12, 0},
                                numberInstruction(1),
                                {34, 15, 0},
                                numberInstruction(2),
                                {34, 3, 0, 2, 37, 0, 13, 0}}));
}

TEST_F(Parsing, ReferencesAndQualifiedReferencesEncodeTheirFlags) {
    const CompileResult result = compileAt("=Sheet2!$B$3+B3", 0, 0);
    ASSERT_TRUE(result.ok());
    const std::vector<std::uint8_t> expected = {15, 8, 0, 1,  1, 2, 0, 1,    0, 0,
                                                0,  0, 0, 12, 2, 0, 1, 0xC0, 5, 0};
    EXPECT_EQ(result.code, expected);
}

// errorOf clears the error before and after each text, so cases cannot leak into each other. IW1
// without a dollar sign reports UnknownName, while $IW1 reports InvalidColumnName.
TEST_F(Parsing, EveryCompileErrorHasACase) {
    struct Case {
        const char* text;
        model::ErrorCode code;
    };
    using E = model::ErrorCode;
    const Case cases[] = {
        {"=", E::UnexpectedEndOfFormula},
        {"=1+", E::UnexpectedEndOfFormula},
        {"=#", E::UnexpectedCharacter},
        {"=!!Div0", E::UnexpectedCharacter},
        {"=[Book", E::UnexpectedCharacter},
        {"=1e999", E::NumberOutOfBounds},
        {"=1)", E::UnexpectedToken},
        {"=1 2", E::UnexpectedToken},
        {"=True()", E::UnexpectedToken},
        {"=$1", E::ExpectedColumnName},
        {"=$IW1", E::InvalidColumnName},
        {"=$A65537", E::RowNumberTooBig},
        {"=$A0", E::RowNumberExpected},
        {"=$A", E::RowNumberExpected},
        {"=Abs()", E::FewArguments},
        {"=If(1)", E::FewArguments},
        {"=If(1,2,3,4)", E::TooManyArguments},
        {"=Abs", E::OpenParenthesisMissing},
        {"=(1", E::CloseParenthesisMissing},
        {"=Sum(1,2", E::CloseParenthesisMissing},
        {"=\"abc", E::UnterminatedString},
        {"='Sheet9'!A1", E::SheetNameExpected},
        {"=Sheet2 A1", E::ExclamationExpected},
        {"=Sheet2!3", E::ReferenceExpectedAfterExclamation},
        {"=)", E::RedundantParenthesis},
        {"=2/30/2005", E::InvalidDateTime},
        {"=12:60", E::InvalidDateTime},
        {"=x", E::UnknownName},
        {"=Sheet9!A1", E::UnknownName},
        {"=MsgBox(\"x\")", E::UnknownName},
        {"=IW1", E::UnknownName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errorOf(c.text), static_cast<int>(c.code));
    }
}

TEST_F(Parsing, ErrorOffsetPointsAtTheFailingToken) {
    model::clearError();
    // The offset counts from the character after "=". In "1+(2*x)", x sits at index 5. In
    // "Abs(1,2)", index 7 is the closing parenthesis.
    EXPECT_EQ(compileAt("=1+(2*x)").errorOffset, 5) << "counted after the =";
    model::clearError();
    EXPECT_EQ(compileAt("=Abs(1,2)").errorOffset, 7);
    model::clearError();
}

TEST_F(Parsing, ArgumentCountsFollowTheTable) {
    // "=Sum(1" plus 29 more ",1" gives 30 arguments, which is accepted; one more is refused.
    std::string thirty = "=Sum(1";
    for (int i = 1; i < 30; ++i)
        thirty += ",1";
    EXPECT_EQ(errorOf(thirty + ")"), 0);
    EXPECT_EQ(errorOf(thirty + ",1)"), static_cast<int>(model::ErrorCode::TooManyArguments));
    EXPECT_EQ(errorOf("=Pi()"), 0);
    EXPECT_EQ(errorOf("=Pi(1)"), static_cast<int>(model::ErrorCode::TooManyArguments));
}

TEST_F(Parsing, TaskModeAcceptsTaskFunctionsAndFixedSeparators) {
    EXPECT_EQ(errorOf("MsgBox(\"x\")", true), 0);
    useCommaLocale();
    EXPECT_EQ(errorOf("=Sum(1;2)"), 0);
    // Under the comma locale, "1,2" is the single number 1.2, so SUM gets one argument.
    const CompileResult cell = compileAt("=SUM(1,2)");
    ASSERT_TRUE(cell.ok());
    EXPECT_EQ(cell.code, join({numberInstruction(1.2), {2, 3, 0, 1, 0}}));
    // In task mode an apostrophe starts a comment; in a cell formula it opens a quoted sheet name.
    EXPECT_EQ(errorOf("Sum(1,2) ' a comment", true), 0);
    EXPECT_EQ(errorOf("=1 ' not a comment"), static_cast<int>(model::ErrorCode::SheetNameExpected))
        << "in a cell formula a quote starts a sheet name";
}

// A scope that notes the regional decimal separator while the compiler asks it about a name.
class SeparatorWitness final : public TaskScope {
public:
    // Records the decimal separator in force while the compiler looks up a name. It returns
    // variable 0 so that x resolves. The field is mutable because the override is const.
    int findVariable(std::u16string_view) const override {
        seen = display::localeSettings().decimalSeparator;
        return 0;
    }
    int findTask(std::u16string_view) const override { return -1; }
    int addVariable(std::u16string_view) override { return 0; }
    mutable char16_t seen = 0;
};

// Task code reads "1.5" with a period even under the comma locale. The witness still sees ','. The
// task separators are passed in as arguments; the global settings are not swapped.
TEST_F(Parsing, TaskCodeGetsItsSeparatorsAsArguments) {
    useCommaLocale();
    const SeparatorWitness scope;
    const CompileResult task = compile(u"Sum(1.5,x)", *book, taskOptions(FormulaOrigin{}, &scope));
    ASSERT_TRUE(task.ok());
    EXPECT_EQ(task.code, join({numberInstruction(1.5), {39, 0, 0}, {2, 3, 0, 2, 0}}));
    EXPECT_EQ(scope.seen, u',')
        << "the regional settings stay as they are while task code compiles";

    // A cell formula can take its separators from the options instead of the locale.
    CompileOptions semicolons = optionsFor(0, 0);
    semicolons.separators = Separators{u'.', u';'};
    const CompileResult cell = compile(u"=Sum(1.5;2)", *book, semicolons);
    ASSERT_TRUE(cell.ok());
    EXPECT_EQ(cell.code, join({numberInstruction(1.5), numberInstruction(2), {2, 3, 0, 2, 0}}));
}

// The failing formula holds two string literals. After compacting, no live strings remain, so both
// were released. The slot count is not expected to shrink.
TEST_F(Parsing, FailedCompilationReleasesItsTexts) {
    const std::int32_t slotsBefore = model::stringPool().slotCount();
    EXPECT_NE(errorOf("=\"a\"&\"b\"&x"), 0);
    const std::int32_t live = model::stringPool().compact();
    model::stringPool().rebuild();
    EXPECT_EQ(live, 0);
    EXPECT_GE(model::stringPool().slotCount(), slotsBefore);
}

TEST_F(Parsing, DeepNestingIsRefusedAsTooComplex) {
    std::string deep = "=";
    for (int i = 0; i < 5000; ++i)
        deep += "(";
    deep += "1";
    for (int i = 0; i < 5000; ++i)
        deep += ")";
    // 5000 nested parentheses are refused as too complex while 300 compile. 100000 minus signs
    // compile too, because signs do not recurse.
    EXPECT_EQ(errorOf(deep), static_cast<int>(model::ErrorCode::FormulaTooComplex));
    std::string fine = "=" + std::string(300, '(') + "1" + std::string(300, ')');
    EXPECT_EQ(errorOf(fine), 0);
    EXPECT_EQ(errorOf("=" + std::string(100000, '-') + "1"), 0) << "signs do not recurse";
}

TEST_F(Parsing, DefinedNamesMustBeSingleNames) {
    // Redefining "total" in other case keeps index 1, so name matching ignores case.
    EXPECT_EQ(defineName(*book, u"Total", u"=Sum(A1:A3)", base), 1);
    EXPECT_EQ(defineName(*book, u"total", u"=2", base), 1) << "redefining keeps the index";
    // A cell reference, a function name, a name with a space, an empty name, a constant and a
    // sheet name are each refused with InvalidName.
    for (const char16_t* bad : {u"A1", u"Sum", u"two words", u"", u"true", u"Sheet2"}) {
        SCOPED_TRACE(u8(bad));
        EXPECT_EQ(defineName(*book, bad, u"=1", base), -1);
        EXPECT_EQ(model::currentError(), model::ErrorCode::InvalidName);
        model::clearError();
    }
    // When the definition does not compile, no name is left behind.
    EXPECT_EQ(defineName(*book, u"Broken", u"=1+", base), -1);
    EXPECT_EQ(book->findName(u"Broken"), -1);
    model::clearError();
}

} // namespace
} // namespace vexa::formula
