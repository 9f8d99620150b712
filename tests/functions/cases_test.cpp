// Runs the function cases files: blocks of set-up cells and formulas with their expected
// results, as `vexa eval --raw` prints them. Each failure names its file and line.
//
//   # a comment
//   A1<TAB>2                         type 2 into A1 (set-up lines apply to the block)
//   =Sum(A1:A2)<TAB>number<TAB>2     a formula, its kind and value
//   =Normsdist(1.96)<TAB>number<TAB>0.97500210485177952<TAB>1e-9
//                                    an optional relative tolerance (default 1e-12)
//   (an empty line starts a new block with a fresh workbook)

#include "engine/engine.h"
#include "engine/eval_session.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vexa::functions {
namespace {

// Splits at each tab; getline yields no field for a trailing tab, so "a" followed by a tab gives
// one field and an empty line none.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t'))
        fields.push_back(field);
    return fields;
}

// Parses the whole text as a double with from_chars, so an empty text, a leading space or trailing
// characters give no value.
std::optional<double> numberOf(const std::string& text) {
    double value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Numbers match within a relative tolerance; everything else exactly.
void expectResult(const std::string& actual, const std::vector<std::string>& fields) {
    const std::string expectedKind = fields[1];
    const std::string expectedValue = fields.size() > 2 ? fields[2] : "";
    // With no tab in the output, find returns npos, so kind and value both become the whole text,
    // since npos + 1 wraps to 0.
    const std::size_t tab = actual.find('\t');
    const std::string kind = actual.substr(0, tab);
    const std::string value = actual.substr(tab + 1);
    EXPECT_EQ(kind, expectedKind) << "value " << value;
    const auto a = numberOf(value);
    const auto b = numberOf(expectedValue);
    // Only number and date results whose two values parse are compared with a tolerance scaled by
    // the expected magnitude but never below the tolerance itself: 1e-9 allows 1e-9 around 0.975
    // and 2e-6 around 2000, and a fourth field that does not parse gives tolerance 0.
    if ((kind == "number" || kind == "date") && a && b) {
        const double tolerance = fields.size() > 3 ? numberOf(fields[3]).value_or(0) : 1e-12;
        const double scale = std::max(1.0, std::fabs(*b));
        EXPECT_LE(std::fabs(*a - *b), tolerance * scale) << "got " << value << ", expected " << expectedValue;
    } else {
        EXPECT_EQ(value, expectedValue);
    }
}

// Runs a file with one session per block: an empty line replaces the session, # lines are skipped,
// a line not starting with = types a value into a cell, and a formula line is evaluated and its
// raw output compared, a formula that fails to compile having to expect parse-error.
void runCasesFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string line;
    auto session = std::make_unique<engine::EvalSession>();
    for (int number = 1; std::getline(file, line); ++number) {
        SCOPED_TRACE(testing::Message() << path.filename().string() << ":" << number << ": " << line);
        if (line.empty()) {
            // The old session is destroyed before the new one is made, so two never exist at once.
            session.reset();
            session = std::make_unique<engine::EvalSession>();
            continue;
        }
        if (line[0] == '#')
            continue;
        const std::vector<std::string> fields = splitTabs(line);
        // A malformed line stops the rest of the file.
        ASSERT_GE(fields.size(), 2u) << "a case needs at least two fields";
        if (line[0] != '=') {
            std::string error;
            EXPECT_TRUE(session->set(model::utf16FromUtf8(fields[0]), model::utf16FromUtf8(fields[1]), error))
                << error;
            continue;
        }
        const engine::EvalOutput output =
            session->evaluate(model::utf16FromUtf8(fields[0]), {25, 0});
        if (!output.compiled) {
            EXPECT_EQ("parse-error", fields[1]) << output.parseError;
            continue;
        }
        expectResult(output.raw, fields);
    }
}

// Lists the .cases files by name, sorted so test instances keep a stable order.
std::vector<std::string> casesFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(VEXA_FUNCTION_CASES))
        if (entry.path().extension() == ".cases")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FunctionCases : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override { engine::start(display::LocaleSettings{}); }
};

TEST_P(FunctionCases, AllCasesHold) {
    runCasesFile(std::filesystem::path(VEXA_FUNCTION_CASES) / GetParam());
}

// Each file becomes one test instance named after the part before the first dot, with each
// character other than a letter or digit turned into _, so text-1.cases gives text_1.
INSTANTIATE_TEST_SUITE_P(Files, FunctionCases, testing::ValuesIn(casesFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.find('.'));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
} // namespace vexa::functions
