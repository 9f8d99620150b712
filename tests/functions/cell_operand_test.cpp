// A cell reference that an operator reads goes on the stack as the cell's value; in
// parentheses it stays a reference until the operator dereferences it. Both ways must give
// the same result for every kind a cell can hold and every operator.

#include "engine/engine.h"
#include "engine/eval_session.h"

#include "model/model.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace vexa::functions {
namespace {

constexpr std::array<const char*, 9> kContents = {
    "", "3", "'3", "abc", "TRUE", "=1/0", "1/2/2005", "=2", "Go#Task:Sel(B5)"};

constexpr std::array<const char*, 12> kBinary = {"+", "-", "*", "/",  "^",  "&",
                                                 "=", "<", ">", "<=", ">=", "<>"};

class CellOperands : public ::testing::Test {
protected:
    void SetUp() override {
        model::clearError();
        engine::start(display::LocaleSettings{});
    }
    void TearDown() override { model::clearError(); }

    std::string raw(engine::EvalSession& session, const std::string& formula) {
        const auto output =
            session.evaluate(model::utf16FromUtf8(formula), formula::CellPosition{5, 5});
        return output.compiled ? output.raw : "parse-error " + output.parseError;
    }
};

TEST_F(CellOperands, ValuesTakenDirectlyEqualDereferencedReferences) {
    for (const char* left : kContents) {
        for (const char* right : kContents) {
            engine::EvalSession session;
            std::string error;
            ASSERT_TRUE(session.set(u"A1", model::utf16FromUtf8(left), error)) << error;
            ASSERT_TRUE(session.set(u"B1", model::utf16FromUtf8(right), error)) << error;
            for (const char* op : kBinary) {
                SCOPED_TRACE(std::string(left) + " " + op + " " + right);
                EXPECT_EQ(raw(session, std::string("=A1") + op + "B1"),
                          raw(session, std::string("=(A1)") + op + "(B1)"));
                EXPECT_EQ(raw(session, std::string("=A1") + op + "2"),
                          raw(session, std::string("=(A1)") + op + "2"));
            }
            SCOPED_TRACE(left);
            EXPECT_EQ(raw(session, "=-A1"), raw(session, "=-(A1)"));
            EXPECT_EQ(raw(session, "=A1%"), raw(session, "=(A1)%"));
            // A branch of If whose value ends the formula or meets an operator.
            EXPECT_EQ(raw(session, "=A1"), raw(session, "=(A1)"));
            EXPECT_EQ(raw(session, "=If(TRUE,A1,B1)"), raw(session, "=If(TRUE,(A1),(B1))"));
            EXPECT_EQ(raw(session, "=If(FALSE,A1,B1)"), raw(session, "=If(FALSE,(A1),(B1))"));
            EXPECT_EQ(raw(session, "=If(TRUE,A1)&B1"), raw(session, "=If(TRUE,(A1))&(B1)"));
        }
    }
}

// Where the value of an If goes to a function, a cell branch stays a reference.
TEST_F(CellOperands, IfBranchesStayReferencesForFunctions) {
    engine::EvalSession session;
    std::string error;
    ASSERT_TRUE(session.set(u"A1", u"3", error)) << error;
    const std::array<std::array<const char*, 2>, 4> cases = {{
        {"=Rows(If(TRUE,A1,B1:B4))", "number\t1"},
        {"=Rows(If(FALSE,A1,B1:B4))", "number\t4"},
        {"=Columns(If(A1>2,A1:C1))", "number\t3"},
        {"=Sum(If(TRUE,A1,5),1)", "number\t4"},
    }};
    for (const auto& [formula, expected] : cases) {
        SCOPED_TRACE(formula);
        EXPECT_EQ(raw(session, formula), expected);
    }
}

} // namespace
} // namespace vexa::functions
