// The token strings of real files: every FORMULA and SHRFMLA record of the shared corpus is
// converted on its own (without the file's names and extern sheets, so those formulas are
// refused). What converts must print as text that the program's own compiler reads back to a
// formula printing the same, and must write back as tokens that read again into a formula
// printing the same.

#include "excel/biff.h"
#include "excel/formula_tokens.h"

#include "engine/engine.h"
#include "engine/eval_session.h"
#include "formula/parser.h"
#include "formula/printer.h"
#include "io/compound_file.h"
#include "io/io.h"
#include "model/model.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

namespace vexa::excel {
namespace {

namespace fs = std::filesystem;

// FORMULA: row, column, style, cached result (8), flags, chain (4), token length, tokens.
constexpr std::size_t kFormulaTokenLength = 20;
// SHRFMLA: first and last row, first and last column (bytes), reserved, use count, token
// length, tokens; the tokens hold offsets, converted here at the range's first cell.
constexpr std::size_t kSharedTokenLength = 8;

// Calls of True and False, and error constants, print as text that typing cannot give.
bool typedFormulasCanSay(const std::u16string& text) {
    return text.find(u"True()") == std::u16string::npos &&
           text.find(u"False()") == std::u16string::npos &&
           text.find(u"!!") == std::u16string::npos;
}

struct Tally {
    int formulas = 0;
    int converted = 0;
};

class CorpusFormulas : public testing::Test {
protected:
    void SetUp() override { engine::start(display::LocaleSettings{}); }

    void readFile(const fs::path& path, Tally& tally) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        io::MemoryStream container(bytes);
        io::CompoundFile file;
        if (!file.open(container, bytes.size())) {
            model::clearError();
            return;
        }
        auto stream = file.openStream(file.hasStream(u"Workbook") ? u"Workbook" : u"Book");
        if (!stream)
            return;
        RecordReader records(*stream);
        // The first BOF, of the workbook globals, tells the version: Excel 5 gives the BOFs
        // of its sheets version words of BIFF8 as well.
        if (!records.next() || records.type() != static_cast<std::uint16_t>(Biff::Bof))
            return;
        TokenSource source;
        source.dialect =
            records.cursor().u16() == kBofBiff8 ? TokenDialect::Biff8 : TokenDialect::Biff5;
        while (records.next() && records.type() != static_cast<std::uint16_t>(Biff::FilePass)) {
            const auto type = static_cast<Biff>(records.type());
            if (type == Biff::Formula) {
                BiffData cell = records.cursor();
                const int row = cell.u16();
                const int column = cell.u16();
                convert(path, records.data(), kFormulaTokenLength, {row, column, 0}, source, tally);
            } else if (type == Biff::ShrFmla) {
                BiffData range = records.cursor();
                const int row = range.u16();
                range.skip(2);
                const int column = range.u8();
                convert(path, records.data(), kSharedTokenLength, {row, column, 0}, source, tally);
            }
        }
        model::clearError();
    }

    void convert(const fs::path& path, std::span<const std::uint8_t> record, std::size_t lengthAt,
                 const model::FormulaOrigin& origin, const TokenSource& source, Tally& tally) {
        BiffData data(record, lengthAt);
        const std::size_t length = data.u16();
        const auto tokens = data.bytes(length);
        if (!data.ok())
            return;
        ++tally.formulas;
        const ConvertedFormula converted = readFormulaTokens(tokens, origin, source);
        if (converted.code == model::kNoHandle)
            return;
        ++tally.converted;
        model::Workbook& book = session_.workbook();
        const auto code = model::formulaPool().code(converted.code);
        const auto printed = formula::printFormula(code, origin, book);
        if (printed)
            expectWrittenBackTheSame(path, code, origin, source.dialect, *printed);
        model::formulaPool().release(converted.code);
        if (!printed) {
            model::clearError(); // longer than a formula's text may be
            return;
        }
        if (!typedFormulasCanSay(*printed))
            return;
        formula::CompileOptions options;
        options.origin = origin;
        const formula::CompileResult again = formula::compile(*printed, book, options);
        const int error = static_cast<int>(model::currentError());
        model::clearError();
        ASSERT_TRUE(again.ok()) << path << ": " << model::utf8FromUtf16(*printed) << " code "
                                << error;
        const auto reprinted = formula::printFormula(again.code, origin, book);
        formula::releaseCodeContents(again.code);
        EXPECT_EQ(reprinted, printed) << path;
    }

    // Code read from a file writes back as tokens that read again into the same formula.
    void expectWrittenBackTheSame(const fs::path& path, std::span<const std::uint8_t> code,
                                  const model::FormulaOrigin& origin, TokenDialect dialect,
                                  const std::u16string& printed) {
        std::vector<ExternSheet> externSheets;
        TokenTarget target;
        target.dialect = dialect;
        target.externSheets = &externSheets;
        std::vector<std::uint8_t> tokens;
        ASSERT_TRUE(writeFormulaTokens(code, origin, target, tokens))
            << path << ": " << model::utf8FromUtf16(printed);
        static const std::array<int, 256> kSameBook = [] {
            std::array<int, 256> same{};
            std::iota(same.begin(), same.end(), 0);
            return same;
        }();
        TokenSource source;
        source.dialect = dialect;
        source.externSheets = externSheets;
        source.externalBookOfSupbook = kSameBook;
        const ConvertedFormula again = readFormulaTokens(tokens, origin, source);
        ASSERT_NE(again.code, model::kNoHandle) << path << ": " << model::utf8FromUtf16(printed);
        const auto reprinted = formula::printFormula(model::formulaPool().code(again.code), origin,
                                                     session_.workbook());
        model::formulaPool().release(again.code);
        EXPECT_EQ(reprinted, printed) << path;
    }

    engine::EvalSession session_;
};

TEST_F(CorpusFormulas, ConvertedFormulasPrintAsTextTheCompilerReadsBack) {
    const fs::path corpus = fs::path(VEXA_SHARED_DIR) / "corpus" / "xls";
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no shared corpus at " << corpus;
    Tally tally;
    for (const char* folder : {"biff8", "biff5"})
        for (const auto& entry : fs::directory_iterator(corpus / folder))
            readFile(entry.path(), tally);
    RecordProperty("formulas", tally.formulas);
    RecordProperty("converted", tally.converted);
    EXPECT_GT(tally.converted, 0);
    std::printf("%d of %d token strings converted\n", tally.converted, tally.formulas);
}

} // namespace
} // namespace vexa::excel
