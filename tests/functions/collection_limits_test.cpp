// The limits of the value collection buffer (1 to 7999 numbers per data set) and of Irr's 99
// cash flows, over columns filled with many numbers.

#include "engine/engine.h"
#include "engine/eval_session.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

namespace vexa::functions {
namespace {

struct LimitCase {
    const char* formula; // over A1:A<rows>, and B1:B<rows> where it pairs
    int rows;
    const char* expected; // KIND<TAB>VALUE as `vexa eval --raw` prints it
    double tolerance = 0; // relative, for a number
};

// The decimal digits of a count.
std::u16string digitsOf(int n) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    return model::utf16FromUtf8(std::string(digits, end));
}

// Column A holds 1, 2, …, rows; column B holds 2, 4, …, 2·rows; column C holds -500 and then
// 10 in every further row.
void fillColumns(engine::EvalSession& session, int rows) {
    std::string error;
    for (int row = 1; row <= rows; ++row) {
        const std::u16string index = digitsOf(row);
        ASSERT_TRUE(session.set(u"A" + index, index, error)) << error;
        ASSERT_TRUE(session.set(u"B" + index, digitsOf(2 * row), error)) << error;
        ASSERT_TRUE(session.set(u"C" + index, row == 1 ? u"-500" : u"10", error)) << error;
    }
}

// The number after the tab of a raw result.
double numberIn(const std::string& raw) {
    const std::size_t tab = raw.find('\t');
    double value = 0;
    std::from_chars(raw.data() + tab + 1, raw.data() + raw.size(), value);
    return value;
}

class CollectionLimits : public testing::TestWithParam<LimitCase> {
protected:
    void SetUp() override { engine::start(display::LocaleSettings{}); }
};

TEST_P(CollectionLimits, HoldAtTheEdges) {
    const LimitCase& c = GetParam();
    engine::EvalSession session;
    fillColumns(session, c.rows);
    const engine::EvalOutput output = session.evaluate(model::utf16FromUtf8(c.formula), {5, 0});
    ASSERT_TRUE(output.compiled) << output.parseError;
    const std::string expected = c.expected;
    if (c.tolerance == 0) {
        EXPECT_EQ(output.raw, expected) << c.formula << " over " << c.rows << " rows";
        return;
    }
    EXPECT_EQ(output.raw.substr(0, 7), "number\t") << output.raw;
    EXPECT_NEAR(numberIn(output.raw), numberIn(expected), c.tolerance * std::fabs(numberIn(expected)));
}

// Median of 1..7999 is 4000; statistics.variance of 1..8000 is 5334000; the rate of -500
// followed by 98 flows of 10 is 0.015621852399009253 by mpmath.findroot (bisection); from the
// default guess 0.1 the prescribed 20 Newton steps do not reach it (checked in Python).
const LimitCase kLimitCases[] = {
    {"=Median(A1:A8000)", 7999, "number\t4000"},
    {"=Median(A1:A8000)", 8000, "error\t!!Num"},
    {"=Large(A1:A8000,1)", 8000, "error\t!!Num"},
    {"=Devsq(A1:A9000)", 9000, "error\t!!Num"},
    {"=Covar(A1:A8000,B1:B8000)", 8000, "error\t!!NA"},
    {"=Slope(B1:B8000,A1:A8000)", 7999, "number\t2"},
    {"=Mirr(A1:A8000,0.1,0.1)", 8000, "error\t!!Num"},
    {"=Var(A1:A8000)", 8000, "number\t5334000"},
    {"=Irr(C1:C100,0.02)", 99, "number\t0.015621852399009253", 1e-9},
    {"=Irr(C1:C100,0.02)", 100, "error\t!!Num"},
};

INSTANTIATE_TEST_SUITE_P(Buffer, CollectionLimits, testing::ValuesIn(kLimitCases));

} // namespace
} // namespace vexa::functions
