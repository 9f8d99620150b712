// Every worksheet function of the table, called through the evaluator with each argument count
// its entry allows: the call leaves exactly one value and the stack as it found it. This is
// what the table's argument counts promise the parser, which compiles any count in range.

#include "engine/engine.h"
#include "engine/eval_session.h"

#include "formula/code_builder.h"
#include "formula/evaluator.h"
#include "formula/function_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vexa::functions {
namespace {

using formula::Opcode;

// Open argument lists are tried up to this many arguments.
constexpr int kMostArgumentsTried = 5;

// Code that pushes the numbers 1 to count and calls the function with them.
std::vector<std::uint8_t> callWithNumbers(int index, int count) {
    formula::CodeBuilder code;
    for (int i = 1; i <= count; ++i)
        code.emit(Opcode::Number, static_cast<double>(i));
    code.emit(Opcode::Call, static_cast<std::uint16_t>(index), static_cast<std::uint8_t>(count));
    return code.finish();
}

class ArgumentRange : public ::testing::Test {
protected:
    void SetUp() override { engine::start(display::LocaleSettings{}); }
};

TEST_F(ArgumentRange, EveryWorksheetFunctionLeavesOneValueForEachArgumentCountItAllows) {
    engine::EvalSession session;
    formula::Evaluator& engine = formula::evaluator();
    for (int index = 0; index < formula::kFirstUndoOperation; ++index) {
        const formula::FunctionEntry& entry = formula::functionEntry(index);
        const int last =
            std::min<int>(entry.maxArgs, std::max<int>(entry.minArgs, kMostArgumentsTried));
        for (int count = entry.minArgs; count <= last; ++count) {
            SCOPED_TRACE(std::string(entry.name) + " with " + std::to_string(count) + " arguments");
            const std::size_t depth = engine.stackDepth();
            auto result = engine.evaluate(session.workbook(), callWithNumbers(index, count),
                                          formula::FormulaOrigin{}, true);
            ASSERT_TRUE(result.has_value()) << "exactly one value is left";
            EXPECT_EQ(engine.stackDepth(), depth);
            if (!formula::functionHandler(index)) {
                EXPECT_EQ(engine::rawValueText(*result), "error\t!!Name") << "no handler";
            }
            model::releaseValue(*result, nullptr);
            EXPECT_FALSE(model::errorPending());
            model::clearError();
        }
    }
}

} // namespace
} // namespace vexa::functions
