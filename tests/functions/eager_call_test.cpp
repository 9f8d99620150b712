// Handlers that typed formulas never reach: the eager If (formulas compile If with jumps) and
// True and False (the words are constants). Code converted from other files calls them.

#include "engine/engine.h"
#include "engine/eval_session.h"

#include "formula/code_builder.h"
#include "formula/evaluator.h"
#include "formula/function_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexa::functions {
namespace {

using formula::FunctionId;
using formula::Opcode;

// Compiled code built instruction by instruction, as a table row reads it.
class Code {
public:
    // Each method appends one instruction and returns the builder, so a case's code reads left to
    // right in argument order and ends with its Call.
    Code& number(double x) { return emit(Opcode::Number, x); }
    // The casts pick the operand types that emit passes on to the builder: a byte for a boolean,
    // 16 bits for an error and a function id, and a byte for the argument count.
    Code& boolean(bool b) { return emit(Opcode::Boolean, static_cast<std::uint8_t>(b)); }
    Code& error(model::ErrorValue e) {
        return emit(Opcode::ErrorValue, static_cast<std::uint16_t>(e));
    }
    // A default CellRef; the cases read 7 through it, the value set in A1.
    Code& cellA1() { return emit(Opcode::CellReference, formula::CellRef{}); }
    Code& call(FunctionId id, int count) {
        return emit(Opcode::Call, static_cast<std::uint16_t>(id), static_cast<std::uint8_t>(count));
    }
    // Returns the finished bytes that the evaluator takes as compiled code.
    std::vector<std::uint8_t> end() { return builder_.finish(); }

private:
    // Forwards the operands to the builder with their types kept, and returns *this so calls can
    // chain.
    template <class... Operands> Code& emit(Opcode opcode, const Operands&... operands) {
        builder_.emit(opcode, operands...);
        return *this;
    }

    formula::CodeBuilder builder_;
};

// One hand-built program; dereference is passed to the evaluator and decides whether a reference
// result is turned into the cell's value.
struct EagerCase {
    const char* name;
    std::vector<std::uint8_t> code;
    bool dereference;
    std::string expected;
};

class EagerCalls : public testing::Test {
protected:
    void SetUp() override { engine::start(display::LocaleSettings{}); }
};

TEST_F(EagerCalls, IfTrueAndFalseByIndex) {
    using model::ErrorValue;
    // Every argument is pushed before the Call, so this If sees both branches already evaluated. A
    // Div0 in the branch it does not choose is still dropped, as "If(FALSE, 1/0, 2)" giving 2
    // shows. A missing else gives FALSE, 0.5 counts as true, and an error condition passes
    // through.
    const EagerCase cases[] = {
        {"If(TRUE, 1, 2)", Code().boolean(true).number(1).number(2).call(FunctionId::If, 3).end(),
         true, "number\t1"},
        {"If(FALSE, 1, 2)", Code().boolean(false).number(1).number(2).call(FunctionId::If, 3).end(),
         true, "number\t2"},
        {"If(FALSE, 1)", Code().boolean(false).number(1).call(FunctionId::If, 2).end(), true,
         "bool\tFALSE"},
        {"If(0.5, 1)", Code().number(0.5).number(1).call(FunctionId::If, 2).end(), true,
         "number\t1"},
        {"If(NA(), 1, 2)",
         Code().error(ErrorValue::NA).number(1).number(2).call(FunctionId::If, 3).end(), true,
         "error\t!!NA"},
        {"If(TRUE, 1/0, 2)",
         Code().boolean(true).error(ErrorValue::Div0).number(2).call(FunctionId::If, 3).end(), true,
         "error\t!!Div0"},
        {"If(FALSE, 1/0, 2)",
         Code().boolean(false).error(ErrorValue::Div0).number(2).call(FunctionId::If, 3).end(),
         true, "number\t2"},
        {"If(TRUE, A1, 2) keeps the reference",
         Code().boolean(true).cellA1().number(2).call(FunctionId::If, 3).end(), false, "ref"},
        {"If(TRUE, A1, 2) gives A1's value",
         Code().boolean(true).cellA1().number(2).call(FunctionId::If, 3).end(), true, "number\t7"},
        {"True()", Code().call(FunctionId::True, 0).end(), true, "bool\tTRUE"},
        {"False()", Code().call(FunctionId::False, 0).end(), true, "bool\tFALSE"},
    };
    // A single session and A1 value serve every case, since none of the programs writes to the
    // workbook.
    engine::EvalSession session;
    std::string message;
    ASSERT_TRUE(session.set(u"A1", u"7", message)) << message;
    for (const EagerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The code is run directly through the evaluator, bypassing the parser that would compile
        // If with jumps and read True and False as constants.
        const auto result = formula::evaluator().evaluate(session.workbook(), c.code,
                                                          formula::FormulaOrigin{}, c.dereference);
        ASSERT_TRUE(result.has_value());
        // A reference result is shown as "ref", and a value is printed in the same raw form the
        // other tests use.
        const std::string raw =
            formula::isReference(result->kind) ? "ref" : engine::rawValueText(*result);
        EXPECT_EQ(raw, c.expected);
    }
}

} // namespace
} // namespace vexa::functions
