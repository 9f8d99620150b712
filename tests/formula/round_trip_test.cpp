/*
 * Checks that formulas compile, print and compile again to the same code. Cases come from a
 * tab-separated cases file, from every pair of binary operators and from a directory of saved
 * fuzzer inputs. Each case is compiled at B2, verified, printed, compared with its canonical text
 * and compiled again, and the two codes must match once text pool handles are blanked out. A last
 * test compiles the file cases and requires that each listed opcode appears in the output.
 */
#include "formula_fixture.h"

#include "formula/code_verifier.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace vexa::formula {
namespace {

struct RoundTripCase {
    int line;
    std::string input;
    std::string canonical;
};

// Reads VEXA_FORMULA_CASES line by line, skipping empty lines and those starting with #; the input
// may be followed by a tab and its canonical printed form, which otherwise is the input itself,
// and the line number is kept for the trace.
std::vector<RoundTripCase> readCases() {
    std::ifstream file(VEXA_FORMULA_CASES);
    std::vector<RoundTripCase> cases;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        const std::string input = line.substr(0, tab);
        cases.push_back({number, input, tab == std::string::npos ? input : line.substr(tab + 1)});
    }
    return cases;
}

// Every binary operator with every other, with and without parentheses on either side.
std::vector<RoundTripCase> operatorCases() {
    // Twelve operators give 144 pairs in four shapes, 576 cases, each expected to print exactly as
    // typed, so parentheses stay even where they don't change the grouping.
    const char* operators[] = {"=", "<", ">", "<=", ">=", "<>", "&", "+", "-", "*", "/", "^"};
    std::vector<RoundTripCase> cases;
    for (const char* a : operators) {
        for (const char* b : operators) {
            for (const std::string& text :
                 {"=A1" + std::string(a) + "B2" + b + "C3", "=(A1" + std::string(a) + "B2)" + b + "C3",
                  "=A1" + std::string(a) + "(B2" + b + "C3)",
                  "=-A1" + std::string(a) + "B2%" + b + "-C3"})
                cases.push_back({0, text, text});
        }
    }
    return cases;
}

class RoundTrip : public FormulaTest {
protected:
    void SetUp() override {
        FormulaTest::SetUp();
        book->findOrAddExternalBook(u"", u"Prices");
    }

    void check(const RoundTripCase& c) {
        SCOPED_TRACE(testing::Message() << "round_trip.cases:" << c.line << " " << c.input);
        const FormulaOrigin origin{1, 1, 0};
        model::clearError();
        const CompileResult first = compileAt(c.input, origin.column, origin.row);
        // A canonical of the form "error N" expects compilation to fail with that code, and the
        // error is cleared so it doesn't carry into the next case.
        if (c.canonical.rfind("error ", 0) == 0) {
            EXPECT_EQ("error " + std::to_string(static_cast<int>(model::currentError())),
                      c.canonical);
            model::clearError();
            return;
        }
        ASSERT_TRUE(first.ok()) << "error " << static_cast<int>(model::currentError());
        EXPECT_TRUE(verifyCode(first.code, CodeKind::Formula));
        const auto text = printFormula(first.code, origin, *book);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(u8(*text), c.canonical);
        // The printed text is compiled again at the same origin; the two codes must match apart
        // from text handles.
        const CompileResult second = compileAt(u8(*text), origin.column, origin.row);
        ASSERT_TRUE(second.ok());
        EXPECT_TRUE(sameCodeIgnoringTextHandles(first.code, second.code))
            << "code -> text -> code changed the bytes";
        releaseCodeContents(first.code);
        releaseCodeContents(second.code);
    }

    // Texts get a new pool entry each time they are compiled; everything else must match.
    static bool sameCodeIgnoringTextHandles(std::vector<std::uint8_t> a,
                                            std::vector<std::uint8_t> b) {
        // Codes of different length differ at once; otherwise each Text operand, the four bytes
        // after its opcode, is zeroed in both copies, which are taken by value so the callers'
        // code is left untouched.
        if (a.size() != b.size())
            return false;
        auto blankTexts = [](std::vector<std::uint8_t>& code) {
            walkCode(code, [&](Opcode opcode, std::size_t at) {
                if (opcode == Opcode::Text)
                    writeOperand(std::span(code), at + 1, std::int32_t{0});
            });
        };
        blankTexts(a);
        blankTexts(b);
        return equalCode(a, b);
    }
};

TEST_F(RoundTrip, CasesFile) {
    const auto cases = readCases();
    ASSERT_FALSE(cases.empty());
    for (const RoundTripCase& c : cases)
        check(c);
}

TEST_F(RoundTrip, EveryOperatorPairKeepsItsParentheses) {
    for (const RoundTripCase& c : operatorCases())
        check(c);
}

// Inputs that once broke the compiler or the printer, kept as the fuzzer found them.
TEST_F(RoundTrip, FuzzerFindingsCompilePrintAndCompileAgain) {
    // Each regression file is read as raw bytes and compiled at D6; inputs that don't compile are
    // skipped, and those that do must print and compile again, without the byte comparison the
    // cases file gets.
    for (const auto& entry : std::filesystem::directory_iterator(VEXA_FORMULA_REGRESSIONS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), {});
        SCOPED_TRACE(entry.path().filename().string());
        model::clearError();
        const CompileResult first = compileAt(bytes, 3, 5);
        model::clearError();
        if (!first.ok())
            continue;
        const auto text = printFormula(first.code, FormulaOrigin{5, 3, 0}, *book);
        ASSERT_TRUE(text.has_value());
        const CompileResult second = compileAt(u8(*text), 3, 5);
        EXPECT_TRUE(second.ok()) << u8(*text);
        releaseCodeContents(first.code);
        releaseCodeContents(second.code);
        model::clearError();
    }
}

TEST_F(RoundTrip, EveryCompiledOpcodeIsCovered) {
    std::set<int> seen;
    // Every file case is compiled without checking the result, and the opcodes walkCode reports
    // are collected, including those of failed compiles.
    for (const RoundTripCase& c : readCases()) {
        model::clearError();
        const CompileResult result = compileAt(c.input, 1, 1);
        walkCode(result.code, [&](Opcode opcode, std::size_t) { seen.insert(int(opcode)); });
        releaseCodeContents(result.code);
    }
    model::clearError();
    // Opcodes the compiler emits for cell formulas (recorded programs, task statements and
    // invalidated references come from elsewhere).
    for (Opcode opcode : {Opcode::Number, Opcode::Call, Opcode::Add, Opcode::Subtract,
                          Opcode::Multiply, Opcode::Divide, Opcode::UnaryPlus, Opcode::UnaryMinus,
                          Opcode::Text, Opcode::CellReference, Opcode::RangeReference,
                          Opcode::QualifiedCell, Opcode::QualifiedRange, Opcode::Equal,
                          Opcode::Less, Opcode::Greater, Opcode::LessOrEqual,
                          Opcode::GreaterOrEqual, Opcode::NotEqual, Opcode::Concatenate,
                          Opcode::Power, Opcode::Percent, Opcode::Parentheses, Opcode::ErrorValue,
                          Opcode::Boolean, Opcode::Jump, Opcode::JumpIfFalse, Opcode::Name})
        EXPECT_TRUE(seen.count(int(opcode))) << opcodeName(std::uint8_t(opcode));
}

} // namespace
} // namespace vexa::formula
