// Task instructions run through the frame the task driver passes to the evaluator: here a
// fake frame with a small variable table, and programs written with the code builder.

#include "formula/code_builder.h"
#include "formula/evaluator.h"
#include "formula_fixture.h"

#include <gmock/gmock.h>

namespace vexa::formula {
namespace {

using model::CellValue;

// A test frame whose variables are a fixed vector of values: an index past the end yields null,
// runTask records each index asked for and succeeds only below kTaskCount, and checkpoint always
// answers 1000.
class FakeFrame final : public TaskFrame {
public:
    explicit FakeFrame(int variables) : variables_(static_cast<std::size_t>(variables)) {}
    // Releases each variable's value, so a text stored by a program gives up its reference in the
    // string pool.
    ~FakeFrame() override {
        for (CellValue& value : variables_)
            model::releaseValue(value, nullptr);
    }

    CellValue* variable(int index) override {
        return index < static_cast<int>(variables_.size())
                   ? &variables_[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    bool runTask(int index) override {
        tasksRun.push_back(index);
        return index < kTaskCount;
    }
    std::uint32_t checkpoint() override { return 1000; }

    double number(int index) { return variable(index)->asDouble(); }

    static constexpr int kTaskCount = 3;
    std::vector<int> tasksRun;

private:
    std::vector<CellValue> variables_;
};

// Slots the summing loop uses: the sum in 0 and the counter in 1, so a frame needs two variables.
constexpr std::uint16_t kSum = 0;
constexpr std::uint16_t kCounter = 1;

// sum = 0; for counter = start to limit step increment: sum = sum + counter; end; sum
std::vector<std::uint8_t> summingLoop(double start, double limit, double increment) {
    // Limit and increment are pushed before ForTest, which checks the counter against them and
    // leaves the loop when done; ForStep adds the increment and jumps back. ForStep is patched
    // back to the test, and the test to the code after the loop, where the sum is loaded as the
    // result.
    CodeBuilder code;
    code.emit(Opcode::Number, 0.0);
    code.emit(Opcode::StoreVariable, kSum);
    code.emit(Opcode::Number, start);
    code.emit(Opcode::StoreVariable, kCounter);
    code.emit(Opcode::Number, limit);
    code.emit(Opcode::Number, increment);
    const std::size_t test = code.emitLoop(Opcode::ForTest, kCounter);
    code.emit(Opcode::LoadVariable, kSum);
    code.emit(Opcode::LoadVariable, kCounter);
    code.emit(Opcode::Add);
    code.emit(Opcode::StoreVariable, kSum);
    const std::size_t step = code.emitLoop(Opcode::ForStep, kCounter);
    code.patchTarget(step, test);
    code.patchTarget(test, code.size());
    code.emit(Opcode::LoadVariable, kSum);
    return code.finish();
}

class TaskFrames : public FormulaTest {
protected:
    std::optional<CellValue> run(std::span<const std::uint8_t> code, TaskFrame* frame) {
        return evaluator().evaluate(*book, code, FormulaOrigin{}, true, frame);
    }
};

// Worked cases: from 1 to 10 step 4 the counter takes 1, 5 and 9 for a sum of 15 and stops at 13;
// counting down from 3 to 1 sums 3 + 2 + 1 = 6 and leaves 0; with no pass the sum stays 0 and the
// counter keeps its start.
TEST_F(TaskFrames, ForLoopsRunThroughTheFrameVariables) {
    const struct {
        double start, limit, increment;
        double sum, counterAfter;
    } cases[] = {
        {1, 3, 1, 6, 4},   // three passes, the counter ends past the limit
        {3, 1, 1, 0, 3},   // no pass
        {3, 1, -1, 6, 0},  // counting down
        {1, 10, 4, 15, 13} // 1, 5, 9
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.limit << " step " << c.increment);
        FakeFrame frame(2);
        const std::size_t depth = evaluator().stackDepth();
        const auto result = run(summingLoop(c.start, c.limit, c.increment), &frame);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->asDouble(), c.sum);
        EXPECT_EQ(frame.number(kSum), c.sum);
        EXPECT_EQ(frame.number(kCounter), c.counterAfter);
        EXPECT_EQ(evaluator().stackDepth(), depth) << "the loop bounds are gone after the loop";
    }
}

TEST_F(TaskFrames, VariablesKeepTheirOwnTextReferences) {
    // A pooled text is stored in a variable, loaded twice and concatenated to abab; the count
    // check shows that loading a variable leaves no lasting reference of its own.
    const std::int32_t text = model::stringPool().addText(u"ab");
    CodeBuilder code;
    code.emit(Opcode::Text, text);
    code.emit(Opcode::StoreVariable, kSum);
    code.emit(Opcode::LoadVariable, kSum);
    code.emit(Opcode::LoadVariable, kSum);
    code.emit(Opcode::Concatenate);
    const std::int32_t handle = code.finishIntoPool();
    FakeFrame frame(1);
    const auto result = run(model::formulaPool().code(handle), &frame);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(model::stringPool().text(result->asInteger()), u"abab");
    EXPECT_EQ(model::stringPool().referenceCount(text), 2) << "the code's and the variable's";
    CellValue owned = *result;
    model::releaseValue(owned, nullptr);
    model::formulaPool().release(handle);
}

TEST_F(TaskFrames, RunTaskAsksTheFrame) {
    // RunTask hands its index to the frame: 2 is below kTaskCount, so the program runs on to its
    // 1, while 7 makes runTask return false and the evaluation yields nothing; the frame records
    // both calls.
    CodeBuilder known;
    known.emit(Opcode::RunTask, std::uint16_t{2});
    known.emit(Opcode::Number, 1.0);
    FakeFrame frame(0);
    EXPECT_TRUE(run(known.finish(), &frame).has_value());

    CodeBuilder unknown;
    unknown.emit(Opcode::RunTask, std::uint16_t{7});
    unknown.emit(Opcode::Number, 1.0);
    EXPECT_FALSE(run(unknown.finish(), &frame).has_value());
    EXPECT_THAT(frame.tasksRun, testing::ElementsAre(2, 7));
}

TEST_F(TaskFrames, TaskInstructionsFailWithoutAFrameOrVariable) {
    // Without a frame the loop's variable instructions fail, a one-variable frame fails at the
    // counter in slot 1, and RunTask without a frame fails too; after each failure the stack is
    // back at its starting depth.
    const std::vector<std::uint8_t> loop = summingLoop(1, 3, 1);
    const std::size_t depth = evaluator().stackDepth();
    EXPECT_FALSE(run(loop, nullptr).has_value());
    FakeFrame tooSmall(1);
    EXPECT_FALSE(run(loop, &tooSmall).has_value()) << "the counter is no variable of the frame";
    CodeBuilder call;
    call.emit(Opcode::RunTask, std::uint16_t{0});
    call.emit(Opcode::Number, 1.0);
    EXPECT_FALSE(run(call.finish(), nullptr).has_value());
    EXPECT_EQ(evaluator().stackDepth(), depth);
}

} // namespace
} // namespace vexa::formula
