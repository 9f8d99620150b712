// The one ordering of values and the criteria built on it, as tables of cases.

#include "engine/engine.h"
#include "functions/compare.h"

#include <gtest/gtest.h>

namespace vexa::functions {
namespace {

using model::CellValue;

// Values of every kind; texts are added to the pool for the test's life.
CellValue text(const char16_t* t) {
    // Text values hold an entry added to the shared string pool rather than the characters
    // themselves.
    return CellValue::text(model::stringPool().addText(t));
}
CellValue number(double x) {
    return CellValue::number(x);
}
// A date is its own kind, separate from a plain number with the same value, so date(0) sorts above
// number(1e9).
CellValue date(double x) {
    return CellValue::dateTime(x);
}
CellValue boolean(bool b) {
    return CellValue::boolean(b);
}
CellValue error(model::ErrorValue e) {
    return CellValue::error(e);
}

// Reduces any comparison result to -1, 0 or 1, because the tests fix only its sign; for example
// sign(-7) is -1.
int sign(int x) {
    return (x > 0) - (x < 0);
}

// One ordering case; caseSensitive and wildcards become the two CompareOptions fields in that
// order.
struct OrderCase {
    CellValue a;
    CellValue b;
    bool caseSensitive;
    bool wildcards;
    int expected; // the sign of compareValues(a, b)
};

class Comparison : public testing::Test {
protected:
    void SetUp() override { engine::start(display::LocaleSettings{}); }
};

TEST_F(Comparison, ValuesOrderByKindThenWithinTheKind) {
    using model::ErrorValue;
    // The first five rows walk each adjacent pair of kinds, so together they fix the whole kind
    // order. Within numbers, -0.0 and 0 compare equal. Text compares case-insensitively unless
    // asked not to, so "É" equals "é", and a prefix sorts before a longer text. In the wildcard
    // rows, a pattern that cannot match a number still leaves the number below, by kind.
    const OrderCase cases[] = {
        // Kinds: plain number < date number < text < boolean < error < empty.
        {number(1e9), date(0), false, false, -1},
        {date(1e9), text(u""), false, false, -1},
        {text(u"zzz"), boolean(false), false, false, -1},
        {boolean(true), error(ErrorValue::Null), false, false, -1},
        {error(ErrorValue::NA), CellValue::empty(), false, false, -1},
        {CellValue::empty(), CellValue::empty(), false, false, 0},
        // Within a kind.
        {number(2), number(10), false, false, -1},
        {number(-0.0), number(0), false, false, 0},
        {date(5), date(5), false, false, 0},
        {boolean(false), boolean(true), false, false, -1},
        {error(ErrorValue::Div0), error(ErrorValue::Val), false, false, -1},
        {text(u"abc"), text(u"ABC"), false, false, 0},
        {text(u"abc"), text(u"ABC"), true, false, 1},
        {text(u"ab"), text(u"abc"), false, false, -1},
        {text(u"b"), text(u"abc"), false, false, 1},
        {text(u"É"), text(u"é"), false, false, 0},
        // Wildcards: b is a pattern for the whole of a; no match is positive.
        {text(u"Banana"), text(u"b*"), false, true, 0},
        {text(u"Banana"), text(u"b*"), true, true, 1},
        {text(u"apple"), text(u"?pple"), false, true, 0},
        {text(u"apple"), text(u"?ple"), false, true, 1},
        {text(u"apple"), text(u"*"), false, true, 0},
        {text(u""), text(u"*"), false, true, 0},
        {text(u""), text(u"?"), false, true, 1},
        {text(u"a*b"), text(u"a~*b"), false, true, 1},
        {text(u"aXbYc"), text(u"a*b*c"), false, true, 0},
        {text(u"abcbc"), text(u"*bc"), false, true, 0},
        {text(u"abcbd"), text(u"*bc"), false, true, 1},
        {text(u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab"), text(u"*a*a*a*a*a*a*c"), false, true, 1},
        {text(u"abc"), text(u"abc"), false, true, 0},
        {text(u"a"), text(u"b"), false, true, 1},
        {number(1), text(u"*"), false, true, -1},
    };
    for (const OrderCase& c : cases) {
        // The pointer difference gives the index of the failing case in the table.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(sign(compareValues(c.a, c.b, CompareOptions{c.caseSensitive, c.wildcards})),
                  c.expected);
    }
}

// One criterion case: the condition as a cell would hold it, the form that parses it, the tested
// cell, and whether the criterion should hold.
struct CriterionCase {
    CellValue condition;
    CriterionForm form;
    CellValue cell;
    bool holds;
};

TEST_F(Comparison, CriteriaReadTheirOperatorAndOperand) {
    const auto conditional = CriterionForm::Conditional;
    const auto database = CriterionForm::Database;
    // In the conditional form, leading operators are read even after spaces, as "  <>2" shows. A
    // bare "3" becomes the number 3. "==abc" is the operator "=" with the operand "=abc". The date
    // rows place the parsed date at 38357: 38358 lies above it and 38357 does not. An empty
    // condition matches an empty cell.
    const CriterionCase cases[] = {
        {number(3), conditional, number(3), true},
        {text(u">2"), conditional, number(3), true},
        {text(u">2"), conditional, number(2), false},
        {text(u">=2"), conditional, number(2), true},
        {text(u"<=2"), conditional, number(2), true},
        {text(u"<2"), conditional, number(2), false},
        {text(u"<>2"), conditional, number(3), true},
        {text(u"  <>2"), conditional, number(2), false},
        {text(u"=3"), conditional, number(3), true},
        {text(u"3"), conditional, number(3), true},
        {text(u"=abc"), conditional, text(u"ABC"), true},
        {text(u"==abc"), conditional, text(u"=abc"), true},
        {text(u"==abc"), conditional, text(u"abc"), false},
        {text(u"a*"), conditional, text(u"apple"), true},
        {text(u"<>a*"), conditional, text(u"apple"), false},
        {text(u">1/5/2005"), conditional, date(38358), true},
        {text(u">1/5/2005"), conditional, date(38357), false},
        {text(u"TRUE"), conditional, boolean(true), true},
        {text(u""), conditional, CellValue::empty(), true},
        // The database form has no "=" operator and keeps such texts whole.
        {text(u"=abc"), database, text(u"abc"), false},
        {text(u"=abc"), database, text(u"=ABC"), true},
        {text(u"3"), database, number(3), false},
        {text(u"3"), database, text(u"3"), true},
        {text(u">2"), database, number(3), true},
        {text(u"a*"), database, text(u"apple"), false},
        {text(u"a*"), database, text(u"A*"), true},
        // Kinds order: a text condition is above every number.
        {text(u">abc"), database, number(5), false},
        {text(u"<abc"), database, number(5), true},
    };
    for (const CriterionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // The criterion is parsed once per case, and its holds method is then applied to the cell.
        const Criterion criterion = parseCriterion(c.condition, c.form);
        EXPECT_EQ(criterion.holds(c.cell), c.holds);
    }
}

} // namespace
} // namespace vexa::functions
