// Every worksheet function of the table, called through the evaluator with each argument count
// its entry allows: the call leaves exactly one value and the stack as it found it. This is
// what the table's argument counts promise the parser, which compiles any count in range.

#include "functions/eval_session.h"
#include "functions/functions.h"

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
    std::vector<std::uint8_t> code;
    auto put = [&code](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        code.insert(code.end(), bytes, bytes + size);
    };
    for (int i = 1; i <= count; ++i) {
        const double number = i;
        code.push_back(static_cast<std::uint8_t>(Opcode::Number));
        put(&number, sizeof number);
    }
    const auto function = static_cast<std::uint16_t>(index);
    const auto arguments = static_cast<std::uint8_t>(count);
    code.push_back(static_cast<std::uint8_t>(Opcode::Call));
    put(&function, sizeof function);
    put(&arguments, sizeof arguments);
    code.push_back(static_cast<std::uint8_t>(Opcode::End));
    return code;
}

class ArgumentRange : public ::testing::Test {
protected:
    void SetUp() override { startEngine(display::LocaleSettings{}); }
};

TEST_F(ArgumentRange, EveryWorksheetFunctionLeavesOneValueForEachArgumentCountItAllows) {
    EvalSession session;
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
                EXPECT_EQ(rawValueText(*result), "error\t!!Name") << "no handler";
            }
            model::releaseValue(*result, nullptr);
            EXPECT_FALSE(model::errorPending());
            model::clearError();
        }
    }
}

} // namespace
} // namespace vexa::functions
