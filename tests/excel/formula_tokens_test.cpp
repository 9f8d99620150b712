// Excel token strings written by hand, as each dialect lays them out, read into code and
// printed back; the malformed and unsupported ones convert to nothing and leave no trace.

#include "excel/formula_tokens.h"
#include "support/values.h"

#include "display/display.h"
#include "engine/engine.h"
#include "engine/eval_session.h"
#include "formula/code_builder.h"
#include "formula/evaluator.h"
#include "formula/function_table.h"
#include "formula/parser.h"
#include "formula/printer.h"
#include "io/code_page.h"
#include "model/model.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace vexa::excel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using D = TokenDialect;

// Appends b to a copy of a, so token builders chain with +.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A little-endian 16-bit word that keeps only the low 16 bits, so u16(-1) gives FF FF.
Bytes u16(int value) {
    return {static_cast<std::uint8_t>(value & 0xFF),
            static_cast<std::uint8_t>((value >> 8) & 0xFF)};
}

constexpr int kRelative = 0xC000; // both relative flags of a row or column word

// ---- token builders, value class unless the name says otherwise ----

Bytes integer(int value) {
    return Bytes{0x1E} + u16(value);
}
// A token byte followed by the double's eight bytes in the machine's byte order, nine bytes in
// all.
Bytes number(double value) {
    Bytes bytes{0x1F};
    bytes.resize(9);
    std::memcpy(bytes.data() + 1, &value, sizeof value);
    return bytes;
}
// BIFF8: row, column word; BIFF5 and Pocket Excel: row word, column byte.
Bytes ref(D dialect, int row, int column, int flags = kRelative, std::uint8_t token = 0x44) {
    // In BIFF8 the relative flags sit in the column word. In the other layouts they share the row
    // word with a 14-bit row, and the column takes one byte.
    if (dialect == D::Biff8)
        return Bytes{token} + u16(row) + u16(column | flags);
    return Bytes{token} + u16((row & 0x3FFF) | flags) + Bytes{static_cast<std::uint8_t>(column)};
}
// A shared formula's offsets.
Bytes refN(D dialect, int rowOffset, int columnOffset) {
    // Offsets are masked to the width of their field: -1 becomes 0xFFFF as a BIFF8 row, 0x3FFF as
    // a BIFF5 row and 0xFF as a column.
    return ref(dialect, rowOffset & (dialect == D::Biff8 ? 0xFFFF : 0x3FFF), columnOffset & 0xFF,
               kRelative, 0x4C);
}
// First and last row, then first and last column, with relative flags on both ends; as in ref,
// outside BIFF8 the flags move into the row words.
Bytes area(D dialect, int row1, int row2, int column1, int column2, std::uint8_t token = 0x25) {
    if (dialect == D::Biff8)
        return Bytes{token} + u16(row1) + u16(row2) + u16(column1 | kRelative) +
               u16(column2 | kRelative);
    return Bytes{token} + u16(row1 | kRelative) + u16(row2 | kRelative) +
           Bytes{static_cast<std::uint8_t>(column1), static_cast<std::uint8_t>(column2)};
}
// A BIFF8 3-D cell: an index into the TokenSource extern-sheet table, then the row and the
// relative column.
Bytes ref3d8(int externSheet, int row, int column) {
    return Bytes{0x5A} + u16(externSheet) + u16(row) + u16(column | kRelative);
}
// A BIFF8 3-D area with no relative flags, so it prints absolute, as in $A$1:$B$2.
Bytes area3d8(int externSheet, int row1, int row2, int column1, int column2) {
    return Bytes{0x5B} + u16(externSheet) + u16(row1) + u16(row2) + u16(column1) + u16(column2);
}
// A 3-D cell in the BIFF5 layout: a book word, eight zero bytes, first and last sheet as file
// positions, then the row word with flags and a column byte.
Bytes ref3d5(int book, int firstSheet, int lastSheet, int row, int column) {
    return Bytes{0x5A} + u16(book) + Bytes(8, 0) + u16(firstSheet) + u16(lastSheet) +
           u16(row | kRelative) + Bytes{static_cast<std::uint8_t>(column)};
}
// A narrow BIFF8 string: a length byte, option byte 0, then one byte per character.
Bytes str8(const std::string& latin) {
    return Bytes{0x17, static_cast<std::uint8_t>(latin.size()), 0} +
           Bytes(latin.begin(), latin.end());
}
// A wide BIFF8 string: the length counts characters, the option byte is 1, and each UTF-16 unit
// takes two bytes.
Bytes str8Wide(const std::u16string& text) {
    Bytes bytes{0x17, static_cast<std::uint8_t>(text.size()), 1};
    for (char16_t c : text)
        bytes = bytes + u16(c);
    return bytes;
}
// A BIFF5 string: a length byte and the text already in code-page bytes, with no option byte.
Bytes str5(const Bytes& codePageBytes) {
    return Bytes{0x17, static_cast<std::uint8_t>(codePageBytes.size())} + codePageBytes;
}
// An option byte and a data word. As the case names show, the cases use 0x02 for If, 0x08 for a
// skip, 0x10 for Sum, 0x01 for volatile, 0x40 for spaces and 0x04 for Choose's jump table.
Bytes attr(std::uint8_t options, int data = 0) {
    return Bytes{0x19, options} + u16(data);
}
// A fixed-form call carries only the function number, and Excel's table supplies the argument
// count.
Bytes func(int number) {
    return Bytes{0x41} + u16(number);
}
// A variable-form call: an argument-count byte, then the function number.
Bytes funcVar(int count, int number) {
    return Bytes{0x42, static_cast<std::uint8_t>(count)} + u16(number);
}
// A 1-based name number, then 2 zero bytes in BIFF8 or 12 in the other layouts.
Bytes name(D dialect, int number) {
    return Bytes{0x43} + u16(number) + Bytes(dialect == D::Biff8 ? 2 : 12, 0);
}
const Bytes kAdd{0x03};
const Bytes kGreater{0x0D};
const Bytes kDivide{0x06};

// If(A1>0, 1, 2) with its jumps: the If attribute lands on the false branch, each skip past
// the call.
Bytes ifA1Positive(D dialect, const Bytes& whenTrue, const Bytes& whenFalse,
                   const Bytes& zero = integer(0)) {
    // The skip covers whenFalse plus the final skip and the call, four bytes each, less one; with
    // integer(2) that is 3 + 4 + 4 - 1 = 10. The If data is whenTrue plus its skip, 3 + 4 = 7 for
    // integer(1), and the final skip of 3 passes the four-byte call under the same count.
    const int skipOverFalse = static_cast<int>(whenFalse.size()) + 4 + 4 - 1;
    return ref(dialect, 0, 0) + zero + kGreater +
           attr(0x02, static_cast<int>(whenTrue.size()) + 4) + whenTrue +
           attr(0x08, skipOverFalse) + whenFalse + attr(0x08, 3) + funcVar(3, 1);
}

// The file these tokens come from: sheets Sheet1, the data sheet, Sheet3; extern sheets 0
// Sheet1, 1 Sheet3, 2 the data sheet, 3 a sheet of a book that holds no cells; two names,
// the first not kept.
const ExternSheet kExternSheets[] = {{0, 0, 0}, {0, 2, 2}, {0, 1, 1}, {1, 0, 0}};
// Supbook 0 is workbook 0 and supbook 1 has no workbook, so references through extern sheet 3 are
// unsupported.
const int kBookOfSupbook[] = {0, -1};
// Name number n reads entry n - 1. Name 1 is not kept, and name 2 is the workbook's name 0, Rate.
const int kNameIndices[] = {-1, 0};

// The data sheet sits at file position 1 and is left out when file sheets become workbook sheets,
// so file sheet 2 reads as Sheet3.
TokenSource sourceFor(D dialect, const io::CodePage* codePage = nullptr) {
    TokenSource source;
    source.dialect = dialect;
    source.externSheets = kExternSheets;
    source.externalBookOfSupbook = kBookOfSupbook;
    source.nameIndices = kNameIndices;
    source.dataSheetPosition = 1;
    source.codePage = codePage;
    return source;
}

class FormulaTokens : public testing::Test {
protected:
    // After its first sheet, the workbook gets Sheet3, a name Rate with no formula and a name
    // Total compiled from =1. This order makes Rate name 0 and Total name 1.
    void SetUp() override {
        engine::start(display::LocaleSettings{});
        session_ = std::make_unique<engine::EvalSession>();
        book().addSheet(u"Sheet3");
        book().setName(u"Rate", model::kNoHandle);
        book().setName(u"Total", formula::compileToPool(u"=1", book(), {}));
    }

    model::Workbook& book() { return session_->workbook(); }

    std::string printed(D dialect, const Bytes& tokens, const model::FormulaOrigin& origin) {
        return printedWith(sourceFor(dialect), tokens, origin);
    }

    // Reads, prints, then releases the code. "unsupported" means reading produced no code, and
    // "unprintable" means printing failed.
    std::string printedWith(const TokenSource& source, const Bytes& tokens,
                            const model::FormulaOrigin& origin) {
        const ConvertedFormula converted = readFormulaTokens(tokens, origin, source);
        if (converted.code == model::kNoHandle)
            return "unsupported";
        const auto text =
            formula::printFormula(model::formulaPool().code(converted.code), origin, book());
        model::formulaPool().release(converted.code);
        return text ? model::utf8FromUtf16(*text) : "unprintable";
    }

    // The raw result of the tokens run in a cell of the first sheet.
    std::string evaluated(D dialect, const Bytes& tokens, const model::FormulaOrigin& origin) {
        const ConvertedFormula converted = readFormulaTokens(tokens, origin, sourceFor(dialect));
        if (converted.code == model::kNoHandle)
            return "unsupported";
        const auto value = formula::evaluator().evaluate(
            book(), model::formulaPool().code(converted.code), origin, true);
        model::formulaPool().release(converted.code);
        // The raw text is the type and the value separated by a tab, as in number\t1.
        return value ? engine::rawValueText(*value) : "failed";
    }

    // Sets a cell through the session, and on failure reports the session's error text.
    void set(std::u16string_view cell, std::u16string_view text) {
        std::string error;
        ASSERT_TRUE(session_->set(cell, text, error)) << error;
    }

    // The text compiled at the origin and written as tokens; none when writing refuses it,
    // and then nothing was appended and the extern-sheet table is as it was.
    std::optional<Bytes> written(D dialect, std::u16string_view text,
                                 const model::FormulaOrigin& origin, bool nameMode = false) {
        formula::CompileOptions options;
        options.origin = origin;
        const formula::CompileResult compiled = formula::compile(text, book(), options);
        EXPECT_TRUE(compiled.ok()) << model::utf8FromUtf16(text);
        // Clears any error left by compiling, so the writer starts with none pending.
        model::clearError();
        const std::optional<Bytes> tokens = writtenCode(dialect, compiled.code, origin, nameMode);
        // The compiled contents are released after writing, whether or not the writer accepted
        // them.
        formula::releaseCodeContents(compiled.code);
        return tokens;
    }

    std::optional<Bytes> writtenCode(D dialect, std::span<const std::uint8_t> code,
                                     const model::FormulaOrigin& origin, bool nameMode = false) {
        TokenTarget target;
        target.dialect = dialect;
        target.externSheets = &externSheets_;
        target.codePage = codePage_;
        target.nameMode = nameMode;
        // A sentinel byte ahead of the output shows that the writer appends, and that on refusal
        // out is left exactly as it was.
        const Bytes before{0xAA};
        Bytes out = before;
        // A copy of the table, so a refusal can be checked to have added no extern sheets.
        const std::vector<ExternSheet> sheetsBefore = externSheets_;
        if (!writeFormulaTokens(code, origin, target, out)) {
            EXPECT_EQ(out, before);
            EXPECT_EQ(externSheets_.size(), sheetsBefore.size());
            return std::nullopt;
        }
        // Drops the sentinel from the returned tokens.
        return Bytes(out.begin() + 1, out.end());
    }

    // Tokens as this writer wrote them: its extern sheets, book numbers and name numbers.
    std::string readBack(D dialect, const Bytes& tokens, const model::FormulaOrigin& origin) {
        // An identity map for books and names, so their numbers read back as the writer wrote
        // them.
        static const std::array<int, 256> kSame = [] {
            std::array<int, 256> same{};
            std::iota(same.begin(), same.end(), 0);
            return same;
        }();
        TokenSource source;
        source.dialect = dialect;
        // Reads with the table the writer filled, so the extern-sheet indices it wrote resolve.
        source.externSheets = externSheets_;
        source.externalBookOfSupbook = kSame;
        source.nameIndices = kSame;
        source.codePage = codePage_;
        return printedWith(source, tokens, origin);
    }

    std::unique_ptr<engine::EvalSession> session_;
    std::vector<ExternSheet> externSheets_;
    io::CodePage windows1252_{1252};
    // The code page used for BIFF5 strings; one test points it at another page for a while.
    const io::CodePage* codePage_ = &windows1252_;
};

// Origins are row, column and sheet, so C1 is row 0, column 2 of sheet 0.
const model::FormulaOrigin kC1{0, 2, 0};

struct PrintCase {
    const char* what;
    D dialect;
    Bytes tokens;
    const char* text;
};

// Each case reads at C1 and prints the code, or gives "unsupported" when reading produces no code.
TEST_F(FormulaTokens, ReadEachDialectIntoCode) {
    // BIFF8 extern sheet 0 is Sheet1 and 1 is file sheet 2, which reads as Sheet3. Extern sheet 2
    // is the data sheet, 3 is a book with no cells, and 4 lies past the table, so these three are
    // unsupported. BIFF5 3-D sheets are file positions: 1 is the data sheet, and 256 is out of
    // range.
    const PrintCase cases[] = {
        {"sum of two cells", D::Biff8, ref(D::Biff8, 0, 0) + ref(D::Biff8, 0, 1) + kAdd, "=A1+B1"},
        {"sum of two cells", D::Biff5, ref(D::Biff5, 0, 0) + ref(D::Biff5, 0, 1) + kAdd, "=A1+B1"},
        {"sum of two cells", D::PocketExcel,
         ref(D::PocketExcel, 0, 0) + ref(D::PocketExcel, 0, 1) + kAdd, "=A1+B1"},
        {"absolute cell", D::Biff8, ref(D::Biff8, 4, 3, 0), "=$D$5"},
        {"reference class folded", D::Biff8, ref(D::Biff8, 0, 0, kRelative, 0x24), "=A1"},
        {"array class folded", D::Biff5, ref(D::Biff5, 0, 0, kRelative, 0x64), "=A1"},
        {"Sum through the attribute", D::Biff8, area(D::Biff8, 0, 2, 0, 0) + attr(0x10),
         "=Sum(A1:A3)"},
        {"Sum through the variable form", D::Biff5, area(D::Biff5, 0, 2, 0, 0) + funcVar(1, 4),
         "=Sum(A1:A3)"},
        {"fixed form", D::Biff8, integer(1) + Bytes{0x13} + func(24), "=Abs(-1)"},
        {"If with jumps", D::Biff8, ifA1Positive(D::Biff8, integer(1), integer(2)),
         "=If(A1>0,1,2)"},
        {"If with jumps", D::Biff5, ifA1Positive(D::Biff5, integer(1), integer(2)),
         "=If(A1>0,1,2)"},
        {"If without jumps", D::Biff8, integer(1) + integer(2) + integer(3) + funcVar(3, 1),
         "=If(1,2,3)"},
        {"3-D cell after the data sheet", D::Biff8, ref3d8(1, 0, 0), "=Sheet3!A1"},
        {"3-D area before it", D::Biff8, area3d8(0, 0, 1, 0, 1), "=Sheet1!$A$1:$B$2"},
        {"3-D cell after the data sheet", D::Biff5, ref3d5(-1, 2, 2, 0, 0), "=Sheet3!A1"},
        {"3-D span", D::PocketExcel, ref3d5(-1, 0, 2, 0, 0), "=Sheet1:Sheet3!A1"},
        {"kept name", D::Biff8, name(D::Biff8, 2), "=Rate"},
        {"kept name", D::Biff5, name(D::Biff5, 2), "=Rate"},
        {"narrow string", D::Biff8, str8("ab"), "=\"ab\""},
        {"wide string", D::PocketExcel, str8Wide(u"\u00E9\u20AC"), "=\"\u00E9\u20AC\""},
        {"code-page string", D::Biff5, str5({0x61, 0xE9, 0x80}), "=\"a\u00E9\u20AC\""},
        {"empty string", D::Biff8, str8(""), "=\"\""},
        {"constants", D::Biff8,
         number(1.5) + Bytes{0x1C, 7} + Bytes{0x08} + Bytes{0x1D, 1} + Bytes{0x08},
         "=1.5&!!Div0&true"},
        {"spaces and volatile say nothing", D::Biff8, attr(0x01) + attr(0x40, 0x0100) + integer(7),
         "=7"},
        {"operators", D::Biff8,
         integer(1) + integer(2) + Bytes{0x14} + Bytes{0x07} + Bytes{0x15} + Bytes{0x12},
         "=+(1^2%)"},
        {"unsupported function", D::Biff8, integer(1) + func(13), "unsupported"},
        {"add-in function", D::Biff8,
         ref(D::Biff8, 0, 0) + ref(D::Biff8, 0, 1) + Bytes{0x39} + u16(3) + u16(1) + u16(0) +
             funcVar(3, 255),
         "unsupported"},
        {"book without cells", D::Biff8, ref3d8(3, 0, 0), "unsupported"},
        {"3-D into another book", D::Biff5, ref3d5(1, 0, 0, 0, 0), "unsupported"},
        {"3-D sheet past 255", D::Biff5, ref3d5(-1, 256, 256, 0, 0), "unsupported"},
        {"3-D to the data sheet", D::Biff8, ref3d8(2, 0, 0), "unsupported"},
        {"3-D to the data sheet", D::PocketExcel, ref3d5(-1, 1, 1, 0, 0), "unsupported"},
        {"extern sheet past the table", D::Biff8, ref3d8(4, 0, 0), "unsupported"},
        {"name not kept", D::Biff8, name(D::Biff8, 1), "unsupported"},
        {"name past the table", D::Biff8, name(D::Biff8, 3), "unsupported"},
        {"name zero", D::Biff5, name(D::Biff5, 0), "unsupported"},
        {"Choose's jump table", D::Biff8, integer(1) + attr(0x04, 0), "unsupported"},
        {"array constant", D::Biff8, Bytes{0x60} + Bytes(7, 0), "unsupported"},
        {"shared-formula pointer", D::Biff8, Bytes{0x01} + u16(0) + u16(0), "unsupported"},
        {"missing argument", D::Biff8, Bytes{0x16} + funcVar(1, 4), "unsupported"},
    };
    // Relative references print relative to C1.
    for (const PrintCase& c : cases)
        EXPECT_EQ(printed(c.dialect, c.tokens, kC1), c.text) << c.what;
}

// An attribute with option 0x01 marks the result volatile, and a plain integer does not. The code
// is released so that no text stays in the pool.
TEST_F(FormulaTokens, VolatileAttributeIsReported) {
    const Bytes tokens = attr(0x01) + funcVar(0, 63);
    const ConvertedFormula converted = readFormulaTokens(tokens, kC1, sourceFor(D::Biff8));
    ASSERT_NE(converted.code, model::kNoHandle);
    EXPECT_TRUE(converted.isVolatile);
    model::formulaPool().release(converted.code);
    EXPECT_FALSE(readFormulaTokens(integer(1), kC1, sourceFor(D::Biff8)).isVolatile);
}

// Only the branch taken runs: the other divides by zero.
TEST_F(FormulaTokens, IfRunsOnlyTheBranchTaken) {
    // The false branch divides 1 by 0, so running both branches would show up as a Div0 error.
    const Bytes byZero = integer(1) + integer(0) + kDivide;
    const Bytes tokens = ifA1Positive(D::Biff8, integer(1), byZero);
    set(u"A1", u"5");
    EXPECT_EQ(evaluated(D::Biff8, tokens, kC1), "number\t1");
    set(u"A1", u"-5");
    EXPECT_EQ(evaluated(D::Biff8, tokens, kC1), "error\t!!Div0");
    // If with two arguments: the If attribute skips integer(1) and its skip, 3 + 4 = 7. With A1
    // still at -5 the missing false branch yields FALSE.
    const Bytes twoArguments = ref(D::Biff5, 0, 0) + integer(0) + kGreater + attr(0x02, 7) +
                               integer(1) + attr(0x08, 3) + funcVar(2, 1);
    EXPECT_EQ(evaluated(D::Biff5, twoArguments, kC1), "bool\tFALSE");
}

// One shared formula, B1+A2 relative to its cell, gives each cell its own neighbours.
TEST_F(FormulaTokens, SharedFormulaOffsetsFollowTheirCell) {
    set(u"B1", u"1");
    set(u"A2", u"10");
    set(u"B2", u"100");
    set(u"A3", u"1000");
    for (D dialect : {D::Biff8, D::Biff5}) {
        // The offsets are (0, -1) and (1, -2). At C1 they reach B1 and A2, 1 + 10 = 11; at C2 they
        // reach B2 and A3, 100 + 1000 = 1100.
        const Bytes tokens = refN(dialect, 0, -1) + refN(dialect, 1, -2) + kAdd;
        EXPECT_EQ(evaluated(dialect, tokens, {0, 2, 0}), "number\t11");   // in C1: B1 + A2
        EXPECT_EQ(evaluated(dialect, tokens, {1, 2, 0}), "number\t1100"); // in C2: B2 + A3
        EXPECT_EQ(printed(dialect, tokens, {1, 2, 0}), "=B2+A3");
    }
    // Row 0x3FFF and column 0xFF are -1 in BIFF5's 14-bit rows and 8-bit columns. At B3 (row 2,
    // column 1) the area runs over rows 1 to 2 and columns 0 to 1, which prints as A2:B3.
    const Bytes areaTokens =
        area(D::Biff5, 0x3FFF, 0, 0xFF, 0, 0x2D) + attr(0x10); // one up and left
    EXPECT_EQ(printed(D::Biff5, areaTokens, {2, 1, 0}), "=Sum(A2:B3)");
}

struct MalformedCase {
    const char* what;
    Bytes tokens;
};

// None of these converts; none leaves a text in the pool or changes the pending error.
TEST_F(FormulaTokens, MalformedTokensConvertToNothing) {
    // The string in the true branch gives the pool a text that a failed read must release.
    const Bytes ifTokens = ifA1Positive(D::Biff8, str8("yes"), integer(2));
    Bytes ifIntoAToken = ifTokens;
    // ref takes 5 bytes, integer 3 and the comparison 1, so the If attribute starts at 9 and its
    // data word at 11. Adding one makes the jump land inside a token.
    ifIntoAToken[ref(D::Biff8, 0, 0).size() + 3 + 1 + 2] += 1; // the If attribute's offset
    // In the jump past the end, 40 bytes are skipped where only 8 follow. In the depth case, the
    // skip over integer(2) reaches + with the string alone on one path and with the string and 2
    // on the other.
    const MalformedCase cases[] = {
        {"empty", {}},
        {"operator without operands", kAdd},
        {"operator short of one operand", str8("a") + kAdd},
        {"two results", str8("a") + integer(1)},
        {"function short of its arguments", str8("a") + funcVar(2, 336)},
        {"too few arguments", funcVar(0, 4)},
        {"too many arguments", integer(1) + integer(2) + funcVar(2, 24)},
        {"Sumproduct of one array", area(D::Biff8, 0, 1, 0, 0) + funcVar(1, 228)},
        {"If of one argument", str8("a") + integer(1) + funcVar(1, 1)},
        {"Sum attribute on nothing", attr(0x10)},
        {"jump into a token", ifIntoAToken},
        {"jump past the end", integer(1) + attr(0x02, 40) + str8("a") + funcVar(2, 1)},
        {"paths that disagree on the depth", str8("a") + attr(0x02, 3) + integer(2) + kAdd},
        {"string past the end", Bytes{0x17, 9, 0, 'a'}},
        {"wide string past the end", Bytes{0x17, 2, 1, 'a', 0, 'b'}},
        {"unknown attribute", integer(1) + attr(0x20)},
    };
    // A failed read must neither clear nor replace the error already pending, and must leave the
    // live text count where it was.
    model::setError(model::ErrorCode::NotSupportedFormula);
    const int textsBefore = test::liveTextCount();
    for (const MalformedCase& c : cases) {
        EXPECT_EQ(readFormulaTokens(c.tokens, kC1, sourceFor(D::Biff8)).code, model::kNoHandle)
            << c.what;
        EXPECT_EQ(test::liveTextCount(), textsBefore) << c.what;
        EXPECT_EQ(model::currentError(), model::ErrorCode::NotSupportedFormula) << c.what;
    }
    model::clearError();
}

// Every token cut short, at every length, in each layout.
TEST_F(FormulaTokens, TokensCutShortAreRefused) {
    // Each token is fed at every length short of whole. The BIFF5 string layout is used only in
    // BIFF5.
    for (D dialect : {D::Biff8, D::Biff5, D::PocketExcel}) {
        const Bytes whole[] = {
            ref(dialect, 1, 2),
            area(dialect, 0, 1, 0, 1),
            refN(dialect, 1, 1),
            name(dialect, 2),
            number(2.5),
            integer(3),
            Bytes{0x1C, 7},
            Bytes{0x1D, 1},
            funcVar(0, 63),
            func(19),
            ref3d5(-1, 0, 0, 0, 0),
            ref3d8(0, 0, 0),
            dialect == D::Biff5 ? str5({'a', 'b'}) : str8("ab"),
        };
        for (const Bytes& tokens : whole) {
            ASSERT_GT(tokens.size(), 1u);
            // Lengths run from 1 to one less than the token's size, so the token byte alone is
            // tried too.
            for (std::size_t length = 1; length < tokens.size(); ++length)
                EXPECT_EQ(
                    readFormulaTokens(std::span(tokens).first(length), kC1, sourceFor(dialect))
                        .code,
                    model::kNoHandle)
                    << static_cast<int>(dialect) << " token " << static_cast<int>(tokens[0])
                    << " cut to " << length;
        }
    }
}

// ---- writing ----

struct WriteCase {
    const char* text;
    D dialect;
    model::FormulaOrigin origin;
    bool nameMode;
    Bytes tokens;
};

TEST_F(FormulaTokens, WriteCodeAsTokens) {
    // A 3-D area in the BIFF5 layout: book 0xFFFF, eight zero bytes, sheets 0 to 0, rows 0 to 1
    // without relative flags and columns 0 to 1, which is Sheet1!$A$1:$B$2.
    const Bytes area3d5 =
        Bytes{0x3B} + u16(0xFFFF) + Bytes(8, 0) + u16(0) + u16(0) + u16(0) + u16(1) + Bytes{0, 1};
    // The writer emits numbers as number tokens, so If's constants take nine bytes each and the If
    // attribute of If(A1>0,1) is 9 + 4 = 13. Offset's first argument is written in the 0x24 form
    // that the reading cases call the reference class, and Sumproduct's areas in the array form.
    // BIFF8 strings are wide, and BIFF5 strings are code-page bytes. In name mode the 3-D area
    // begins with 0x3B instead of 0x5B. Total is name 2, its index plus one.
    const WriteCase cases[] = {
        {"=A1+B1", D::Biff5, kC1, false, ref(D::Biff5, 0, 0) + ref(D::Biff5, 0, 1) + kAdd},
        {"=A1+B1", D::Biff8, kC1, false, ref(D::Biff8, 0, 0) + ref(D::Biff8, 0, 1) + kAdd},
        {"=$D$5", D::PocketExcel, kC1, false, ref(D::PocketExcel, 4, 3, 0)},
        {"=If(A1>0,1,2)", D::Biff8, kC1, false,
         ifA1Positive(D::Biff8, number(1), number(2), number(0))},
        {"=If(A1>0,1)", D::Biff5, kC1, false,
         ref(D::Biff5, 0, 0) + number(0) + kGreater + attr(0x02, 13) + number(1) + attr(0x08, 3) +
             funcVar(2, 1)},
        {"=Sum(A1:A3)", D::Biff8, kC1, false, area(D::Biff8, 0, 2, 0, 0, 0x25) + funcVar(1, 4)},
        {"=Round(1.5,0)", D::Biff8, kC1, false, number(1.5) + number(0) + func(27)},
        {"=Sum(Offset(A1,1,1))", D::Biff8, kC1, false,
         ref(D::Biff8, 0, 0, kRelative, 0x24) + number(1) + number(1) + Bytes{0x22, 3} + u16(78) +
             funcVar(1, 4)},
        {"=VLookup(1,A1:B2,2)", D::Biff8, kC1, false,
         number(1) + area(D::Biff8, 0, 1, 0, 1, 0x25) + number(2) + funcVar(3, 102)},
        {"=Sumproduct(A1:A2,B1:B2)", D::Biff5, kC1, false,
         area(D::Biff5, 0, 1, 0, 0, 0x65) + area(D::Biff5, 0, 1, 1, 1, 0x65) + funcVar(2, 228)},
        {"=Sheet1!$A$1:$B$2", D::Biff5, {}, true, area3d5},
        {"=Sheet1!$A$1:$B$2",
         D::Biff5,
         {},
         false,
         Bytes{0x5B} + Bytes(area3d5.begin() + 1, area3d5.end())},
        {"=Sheet3!A1", D::Biff8, kC1, false, ref3d8(0, 0, 0)},
        {"=Total", D::Biff8, kC1, false, name(D::Biff8, 2)},
        {"=Total", D::PocketExcel, kC1, false, name(D::PocketExcel, 2)},
        {"=\"ab\"", D::Biff8, kC1, false, str8Wide(u"ab")},
        {"=\"a\u00E9\"", D::Biff5, kC1, false, str5({'a', 0xE9})},
    };
    for (const WriteCase& c : cases) {
        // Cleared for each case, so the first 3-D reference takes extern sheet 0.
        externSheets_.clear();
        const std::optional<Bytes> tokens =
            written(c.dialect, model::utf16FromUtf8(c.text), c.origin, c.nameMode);
        ASSERT_TRUE(tokens) << c.text;
        EXPECT_EQ(*tokens, c.tokens) << c.text << " dialect " << static_cast<int>(c.dialect);
    }
}

// What is written reads back into code that prints as the formula did, in every dialect.
TEST_F(FormulaTokens, WrittenTokensReadBackToTheSameFormula) {
    // 255 characters is the longest string that must be accepted; 256 is refused below.
    const std::string longest = "=\"" + std::string(255, 'x') + "\"";
    const char* const texts[] = {
        "=A1+B1",
        "=If(A1>0,1,2)",
        "=If(A1>0,If(B1,2),\"no\")",
        "=Sum(A1:A3)",
        "=$IV$1-C$3*$B4",
        "=B2:A1",
        "=VLookup(1,A1:B2,2,false)",
        "=Sumproduct(A1:A2,B1:B2)",
        "=Sheet3!A1",
        "=Sheet1:Sheet3!$B$2:C3",
        "=Total*2",
        "=-(1+2)%^3",
        "=\"x\"&\"\"\"q\"",
        "=A1<>\"\"",
        "=true",
        "=Pi()+Abs(-1)",
        "=Average(Sheet3!A1:B2,Count(A1),1)",
        longest.c_str(),
    };
    // The origin is row 4, column 2, which is C5.
    const model::FormulaOrigin origin{4, 2, 0};
    for (D dialect : {D::Biff8, D::Biff5, D::PocketExcel})
        for (const char* text : texts) {
            const std::optional<Bytes> tokens =
                written(dialect, model::utf16FromUtf8(text), origin);
            ASSERT_TRUE(tokens) << text;
            // Reading back uses the writer's own tables. The text must print exactly as written,
            // including the order of an area such as B2:A1.
            EXPECT_EQ(readBack(dialect, *tokens, origin), text)
                << " dialect " << static_cast<int>(dialect);
        }
}

// Each extern-sheet triple is added once, in the order references need them.
TEST_F(FormulaTokens, ExternSheetsGrowAsReferencesNeedThem) {
    // Sheet3 is needed first and Sheet1 second, and the second Sheet3 reference reuses index 0.
    // The next formula adds the other book's Rates and reuses Sheet1.
    ASSERT_TRUE(written(D::Biff8, u"=Sheet3!A1+Sheet1!A1+Sheet3!B2", kC1));
    ASSERT_TRUE(written(D::Biff8, u"=[Prices]Rates!C7+Sheet1!A1", kC1));
    // Triples are book, first sheet and last sheet; the other book is book 1 with sheet 0.
    const std::vector<std::array<int, 3>> expected = {{0, 1, 1}, {0, 0, 0}, {1, 0, 0}};
    ASSERT_EQ(externSheets_.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(externSheets_[i].book, expected[i][0]) << i;
        EXPECT_EQ(externSheets_[i].firstSheet, expected[i][1]) << i;
        EXPECT_EQ(externSheets_[i].lastSheet, expected[i][2]) << i;
    }
}

struct RefusedCase {
    const char* what;
    std::u16string text;
    std::vector<D> dialects;
};

// Refused rather than changed: the caller then writes the cell's value alone.
TEST_F(FormulaTokens, FormulasExcelCannotHoldFaithfullyAreRefused) {
    const std::vector<D> all = {D::Biff8, D::Biff5, D::PocketExcel};
    // 256 characters exceed the string's length byte. The BIFF5 layouts take no reference into
    // another book, and A16385 is row 16384, past their 14-bit row limit of 16383. Sumproduct
    // needs at least two arguments. In BIFF8 the other-book reference adds an extern sheet before
    // the long string fails, and written checks that the table is back to its size.
    const RefusedCase cases[] = {
        {"string of 256", u"=\"" + std::u16string(256, u'x') + u"\"", all},
        {"3-D into another book", u"=[Prices]Rates!C7", {D::Biff5, D::PocketExcel}},
        {"3-D into another book, then a failure",
         u"=[Prices]Rates!C7&\"" + std::u16string(256, u'x') + u"\"",
         {D::Biff8}},
        {"row past BIFF5's grid", u"=A16385", {D::Biff5, D::PocketExcel}},
        {"range past BIFF5's grid", u"=Sum(Sheet1!A1:A20000)", {D::Biff5, D::PocketExcel}},
        {"Sumproduct of one array", u"=Sumproduct(A1:A2)", all},
    };
    for (const RefusedCase& c : cases)
        for (D dialect : c.dialects)
            EXPECT_FALSE(written(dialect, c.text, kC1))
                << c.what << " dialect " << static_cast<int>(dialect);
    // BIFF8 accepts row 16384, and a plain cell reference adds no extern sheet.
    ASSERT_TRUE(written(D::Biff8, u"=A16385", kC1));
    EXPECT_TRUE(externSheets_.empty());
    // 255 characters that take two bytes each in the code page.
    const io::CodePage japanese(932);
    codePage_ = &japanese;
    // 255 characters at two bytes each give 510 bytes, too many for the length byte, while 127
    // give 254.
    EXPECT_FALSE(written(D::Biff5, u"=\"" + std::u16string(255, u'\u3042') + u"\"", kC1));
    EXPECT_TRUE(written(D::Biff5, u"=\"" + std::u16string(127, u'\u3042') + u"\"", kC1));
    codePage_ = &windows1252_;

    // Instructions of recorded programs and tasks, invalidated references, and functions Excel
    // lacks have no token.
    const auto refused = [&](const char* what, auto&& emit) {
        formula::CodeBuilder code;
        emit(code);
        const std::vector<std::uint8_t> bytes = code.finish();
        for (D dialect : all)
            EXPECT_FALSE(writtenCode(dialect, bytes, kC1)) << what;
    };
    refused("value", [](formula::CodeBuilder& code) {
        code.emit(formula::Opcode::Value, model::CellValue{});
    });
    refused("short integer", [](formula::CodeBuilder& code) {
        code.emit(formula::Opcode::ShortInteger, std::uint16_t{1});
    });
    refused("integer", [](formula::CodeBuilder& code) {
        code.emit(formula::Opcode::Integer, std::uint32_t{1});
    });
    refused("invalidated cell", [](formula::CodeBuilder& code) {
        code.emit(formula::Opcode::InvalidCell, formula::CellRef{});
    });
    refused("invalidated range", [](formula::CodeBuilder& code) {
        code.emit(formula::Opcode::InvalidQualifiedRange, formula::QualifiedRef{});
    });
    refused("task variable", [](formula::CodeBuilder& code) {
        code.emit(formula::Opcode::LoadVariable, std::uint16_t{0});
    });
    refused("task function", [](formula::CodeBuilder& code) {
        code.emit(formula::Opcode::Number, 1.0);
        code.emit(formula::Opcode::Call, static_cast<std::uint16_t>(formula::FunctionId::MsgBox),
                  std::uint8_t{1});
    });
}

// Constants the compiler does not type: a date, an error value, a boolean.
TEST_F(FormulaTokens, ConstantsOfConvertedCode) {
    // Date-time 2.5 is written as the number 2.5, and the error and boolean constants get their
    // own tokens, the same bytes the reading case for constants uses.
    formula::CodeBuilder code;
    code.emit(formula::Opcode::DateTime, 2.5);
    code.emit(formula::Opcode::ErrorValue, std::uint16_t{7});
    code.emit(formula::Opcode::Concatenate);
    code.emit(formula::Opcode::Boolean, std::uint8_t{1});
    code.emit(formula::Opcode::Concatenate);
    const std::vector<std::uint8_t> bytes = code.finish();
    const Bytes expected =
        number(2.5) + Bytes{0x1C, 7} + Bytes{0x08} + Bytes{0x1D, 1} + Bytes{0x08};
    EXPECT_EQ(writtenCode(D::Biff8, bytes, kC1), expected);
}

// ---- Excel's function table ----

TEST(ExcelFunctions, EveryWorksheetFunctionHasOneExcelNumberOfTheSameName) {
    // Every program function below kFirstUndoOperation has an Excel entry that maps back by
    // number. Its Excel name finds the same program function, except for True and False, which
    // this check skips.
    for (int index = 0; index < formula::kFirstUndoOperation; ++index) {
        const ExcelFunction* function = excelFunctionOfProgram(index);
        ASSERT_NE(function, nullptr) << formula::functionEntry(index).name;
        EXPECT_EQ(excelFunction(function->number), function);
        const std::u16string excelName = model::utf16FromUtf8(function->name);
        const bool isConstant = index == static_cast<int>(formula::FunctionId::True) ||
                                index == static_cast<int>(formula::FunctionId::False);
        if (!isConstant) {
            EXPECT_EQ(formula::findFunction(excelName), index) << function->name;
        }
        // A fixed-form call carries no count: Excel's must be one the program takes.
        if (function->fixedArguments != kVariableForm) {
            EXPECT_GE(function->fixedArguments, minimumArguments(*function)) << function->name;
            EXPECT_LE(function->fixedArguments, maximumArguments(*function)) << function->name;
        }
    }
    // The first undo operation and MsgBox, the task function refused above, have no Excel entry.
    EXPECT_EQ(excelFunctionOfProgram(formula::kFirstUndoOperation), nullptr);
    EXPECT_EQ(excelFunctionOfProgram(static_cast<int>(formula::FunctionId::MsgBox)), nullptr);
}

TEST(ExcelFunctions, NumbersNamesAndClasses) {
    // Numbers outside 0 to kExcelFunctionCount - 1 give no entry. Function 13 has no program
    // counterpart, which is why func(13) reads as unsupported.
    EXPECT_EQ(excelFunction(-1), nullptr);
    EXPECT_EQ(excelFunction(kExcelFunctionCount), nullptr);
    EXPECT_STREQ(excelFunction(13)->name, "DOLLAR");
    EXPECT_EQ(excelFunction(13)->program, -1);
    EXPECT_STREQ(excelFunction(367)->name, "VARA");
    const ExcelFunction& vlookup =
        *excelFunctionOfProgram(static_cast<int>(formula::FunctionId::VLookup));
    EXPECT_EQ(vlookup.number, 102);
    // VLookup's second argument, the table, is of reference class, while the first and fourth are
    // values.
    EXPECT_EQ(argumentClass(vlookup, 1), ArgumentClass::Value);
    EXPECT_EQ(argumentClass(vlookup, 2), ArgumentClass::Reference);
    EXPECT_EQ(argumentClass(vlookup, 4), ArgumentClass::Value);
    const ExcelFunction& sumproduct = *excelFunction(228);
    // Sumproduct's seventh argument is still of array class. Its minimum of two arguments is why a
    // single array is refused both when reading and when writing.
    EXPECT_EQ(argumentClass(sumproduct, 7), ArgumentClass::Array);
    EXPECT_EQ(minimumArguments(sumproduct), 2);
    EXPECT_EQ(excelFunction(27)->fixedArguments, 2);            // ROUND
    EXPECT_EQ(excelFunction(4)->fixedArguments, kVariableForm); // SUM
}

} // namespace
} // namespace vexa::excel
