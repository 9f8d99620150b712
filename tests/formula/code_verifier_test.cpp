// The verifier refuses code that would underflow the operand stack, jump backward or off an
// instruction, end without exactly one result or call a function with a count it does not
// take, and accepts everything the parser compiles.

#include "formula_fixture.h"

#include "formula/code_builder.h"
#include "formula/code_verifier.h"

namespace vexa::formula {
namespace {

using Code = std::vector<std::uint8_t>;

// Converts a FunctionId to the 16-bit table index that Call instructions carry. The cases that
// test indices outside the table pass raw numbers to emit instead.
std::uint16_t functionIndex(FunctionId id) {
    return static_cast<std::uint16_t>(id);
}

// Instructions written through a CodeBuilder; End is appended.
class Block {
public:
    // Pushes the constant 1.0. Its value never matters here; only the stack depth the verifier
    // tracks does.
    Block& number() { return emit(Opcode::Number, 1.0); }
    // Pushes TRUE. The tests put it before JumpIfFalse so the conditional jump has its operand.
    Block& boolean() { return emit(Opcode::Boolean, std::uint8_t{1}); }
    // Emits an instruction without operands, such as an operator that only pops and pushes.
    Block& op(Opcode opcode) {
        builder_.emit(opcode);
        return *this;
    }
    // Passes the operands on with their C++ types unchanged. This is why callers spell out
    // std::uint16_t and std::int16_t literals instead of plain ints.
    template <class... Operands> Block& emit(Opcode opcode, const Operands&... operands) {
        builder_.emit(opcode, operands...);
        return *this;
    }
    // The count is cast to one byte. The labels below pair If's count 12 with its two-argument
    // jump form and 14 with a four-argument one.
    Block& call(FunctionId id, int count) {
        return emit(Opcode::Call, functionIndex(id), static_cast<std::uint8_t>(count));
    }
    // The offset is signed, so negative values build the backward jumps that formula code must not
    // contain.
    Block& jump(Opcode opcode, std::int16_t offset) { return emit(opcode, offset); }
    // Ends the block through CodeBuilder::finish. Cases that need code without a closing End
    // ("empty", "no End") are therefore written as raw bytes instead.
    Code end() { return builder_.finish(); }

private:
    CodeBuilder builder_;
};

// Checks in formula mode. The task tests call verifyCode with CodeKind::Task themselves.
bool verify(const Code& code) {
    return verifyCode(code, CodeKind::Formula);
}

// Each binary operator needs two values and each unary one needs one. With fewer the stack
// underflows, and the verifier must refuse the code rather than let the interpreter read below the
// stack.
TEST(CodeVerifier, OperatorsNeedTheirOperands) {
    const Opcode binary[] = {Opcode::Add,      Opcode::Subtract,    Opcode::Multiply,
                             Opcode::Divide,   Opcode::Equal,       Opcode::Less,
                             Opcode::Greater,  Opcode::LessOrEqual, Opcode::GreaterOrEqual,
                             Opcode::NotEqual, Opcode::Concatenate, Opcode::Power};
    for (const Opcode opcode : binary) {
        // Names the opcode so a failure shows which loop pass broke.
        SCOPED_TRACE(opcodeName(static_cast<std::uint8_t>(opcode)));
        // Two pushes and one binary operator leave exactly one value, which the single-result rule
        // needs.
        EXPECT_TRUE(verify(Block().number().number().op(opcode).end()));
        EXPECT_FALSE(verify(Block().number().op(opcode).end()));
        EXPECT_FALSE(verify(Block().op(opcode).end()));
    }
    const Opcode unary[] = {Opcode::UnaryPlus, Opcode::UnaryMinus, Opcode::Percent,
                            Opcode::Parentheses};
    for (const Opcode opcode : unary) {
        SCOPED_TRACE(opcodeName(static_cast<std::uint8_t>(opcode)));
        EXPECT_TRUE(verify(Block().number().op(opcode).end()));
        EXPECT_FALSE(verify(Block().op(opcode).end()));
    }
    EXPECT_FALSE(verify(Code{0x11, 0x00}));
}

// Each case pairs a label with code the verifier must refuse. The label is streamed into the
// failure message, so a broken case is named even though all of them share one EXPECT.
TEST(CodeVerifier, RefusesMalformedBlocks) {
    struct Case {
        const char* what;
        Code code;
    };
    // Raw byte cases cover shapes a CodeBuilder cannot produce. Block cases cover stack depth,
    // jump targets and call counts. The last rows are task-only instructions, which formula mode
    // refuses even when the depth would be fine.
    const Case cases[] = {
        {"empty", Code{}},
        {"no End", Code{0x1C, 0x01}},
        {"End not last", Code{0x1C, 0x01, 0x00, 0x00}},
        {"unknown opcode", Code{0xC8, 0x00}},
        {"operand past the end", Code{0x1C}},
        {"ends at depth 0", Block().end()},
        {"ends at depth 2", Block().number().number().end()},
        {"jump to itself", Code{0x22, 0xFC, 0xFF, 0x00}},
        {"backward jump", Block().number().jump(Opcode::Jump, -7).end()},
        {"backward conditional jump",
         Block().boolean().jump(Opcode::JumpIfFalse, -3).number().end()},
        {"jump past the End", Block().number().jump(Opcode::Jump, 100).end()},
        {"jump just past the End", Block().number().jump(Opcode::Jump, 0).end()},
        {"jump into its own operand", Block().number().jump(Opcode::Jump, -3).end()},
        {"jump into an operand", Block().boolean().jump(Opcode::JumpIfFalse, 2).number().end()},
        {"paths meet at different depths",
         Block().boolean().jump(Opcode::JumpIfFalse, 9).number().number().op(Opcode::Add).end()},
        {"call with too few operands", Block().number().call(FunctionId::Sum, 2).end()},
        {"call above the table maximum", Block().number().number().call(FunctionId::Abs, 2).end()},
        {"call below the table minimum", Block().call(FunctionId::Abs, 0).end()},
        {"argument for a function without any", Block().number().call(FunctionId::Pi, 1).end()},
        {"jump form of If with four arguments",
         Block().number().number().number().number().call(FunctionId::If, 14).end()},
        {"function outside the table",
         Block().emit(Opcode::Call, std::uint16_t{kFunctionCount}, std::uint8_t{0}).end()},
        {"undo operation in a formula",
         Block().emit(Opcode::Call, std::uint16_t{kFirstUndoOperation}, std::uint8_t{0}).end()},
        {"task function in a formula",
         Block().emit(Opcode::Call, std::uint16_t{kFirstTaskFunction}, std::uint8_t{0}).end()},
        {"task variable", Block().emit(Opcode::LoadVariable, std::uint16_t{0}).end()},
        {"store to a variable",
         Block().number().number().emit(Opcode::StoreVariable, std::uint16_t{0}).end()},
        {"discard", Block().number().number().op(Opcode::Discard).end()},
        {"run task", Block().number().emit(Opcode::RunTask, std::uint16_t{0}).end()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(verify(c.code)) << c.what;
}

// The verifier follows both branches of a conditional jump. It accepts only when every path
// reaches each shared instruction at the same depth. "paths meet at different depths" in the test
// above is the refused counterpart.
TEST(CodeVerifier, AcceptsJumpsThatMeetAtOneDepth) {
    // If(TRUE, 1): the false path reaches the call, which pushes FALSE.
    EXPECT_TRUE(verify(Block()
                           .boolean()
                           .jump(Opcode::JumpIfFalse, 12)
                           .number()
                           .jump(Opcode::Jump, 3)
                           .call(FunctionId::If, 12)
                           .end()));
    // A jump onto End, over code no path runs.
    EXPECT_TRUE(
        verify(Block().number().jump(Opcode::Jump, 1).op(Opcode::Add).op(Opcode::Add).end()));
}

// Compiles real formula text and verifies the result, so any instruction shape the parser emits
// must also pass the verifier.
class ParsedCodeVerifies : public FormulaTest {
protected:
    void SetUp() override {
        FormulaTest::SetUp();
        // Registers the external book "Prices" so that "=[Prices]Rates!C7" below resolves instead
        // of failing with an unknown name.
        book->findOrAddExternalBook(u"", u"Prices");
    }
    // Compiles at column 1, row 1, so relative references such as A1 point up and to the left. The
    // code is released after each text so pooled strings do not pile up across the loop.
    void expectVerified(const std::string& text) {
        const CompileResult result = compileAt(text, 1, 1);
        // ASSERT_TRUE only leaves this helper, so the caller's loop still tries the remaining
        // texts. The current error code is printed to explain the failure.
        ASSERT_TRUE(result.ok()) << text << ": error " << static_cast<int>(model::currentError());
        EXPECT_TRUE(verify(result.code)) << text;
        releaseCodeContents(result.code);
    }
};

// The texts cover nested If in its jump form, the defined name Interest from the fixture, sheet
// and sheet-range references, a quoted sheet name and the external book.
TEST_F(ParsedCodeVerifies, IfNamesAndReferences) {
    const char* texts[] = {
        "=If(A1, 1)",
        "=If(A1, 1, 2)",
        "=If(A1 > 2, If(B1, 1), If(C1, 2, If(D1, 3, 4)))",
        "=If(If(A1, B1, C1), If(A1, 1, 2) + 1, 3) * 2",
        "=Sum(If(A1, 1), If(A1 = 1, 2, 3), 4)",
        "=-If(A1, \"a\", \"b\") & \"c\"",
        "=Interest * 2 + Interest",
        "=Sheet2!A1 + Sheet2:Sheet3!B2:C4",
        "='My data'!$A$1",
        "=[Prices]Rates!C7",
        "=Sum(A1:B2, Sheet2!A1:A3) % ",
        "=(1 + 2) ^ -3 <> 4 & \"x\"",
        "=1 = 2 < 3 > 4 <= 5 >= 6",
    };
    for (const char* text : texts)
        expectVerified(text);
}

// Every worksheet function with its fewest and its most arguments (True and False are
// constants in formulas).
TEST_F(ParsedCodeVerifies, EveryFunctionAtItsArgumentLimits) {
    // Stops at kFirstUndoOperation, so undo operations and task functions are left out. Task
    // entries are refused in formula mode anyway.
    const auto table = functionTable();
    for (int index = 0; index < kFirstUndoOperation; ++index) {
        const FunctionEntry& entry = table[static_cast<std::size_t>(index)];
        // findFunction gives -1 for True and False, so those constants are skipped. So is any
        // entry whose name looks up to another index.
        if (findFunction(u16(entry.name)) != index)
            continue;
        // Each function is compiled twice, with its minimum and its maximum argument count. A
        // minimum of 0 yields "Name()".
        for (const int count : {int{entry.minArgs}, int{entry.maxArgs}}) {
            std::string text = std::string("=") + entry.name + "(";
            for (int k = 0; k < count; ++k)
                text += k == 0 ? "A1" : ", A1";
            expectVerified(text + ")");
        }
    }
}

} // namespace
} // namespace vexa::formula

namespace vexa::formula {
namespace {

// Variables by name; no tasks.
class Variables final : public TaskScope {
public:
    // Linear search that ignores case, giving -1 for an unknown name. The compiler then calls
    // addVariable, so indices follow the order names are first seen.
    int findVariable(std::u16string_view name) const override {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (model::equalsIgnoringCase(names[i], name))
                return static_cast<int>(i);
        return -1;
    }
    // No task is ever found, so any call to a task by name cannot resolve here.
    int findTask(std::u16string_view) const override { return -1; }
    int addVariable(std::u16string_view name) override {
        names.emplace_back(name);
        return static_cast<int>(names.size() - 1);
    }
    // A name's position in this vector is the variable index the compiled code stores.
    std::vector<std::u16string> names;
};

// Every text assigns a variable, loops or calls a task function. So its code must pass the task
// verifier and fail the formula one.
TEST_F(ParsedCodeVerifies, TaskStatementsAndTheirLoops) {
    const char* texts[] = {
        "x=1 y=x+1",
        "MsgBox(\"a\") Return()",
        "for i=1 to 3 step -1 for j=i to 5 x=If(j>2, 1) end end",
        "k=0 while k<3 do k=k+1 if k=2 then Return() elsif k=1 x=1 else x=2 end end",
        "a=1 if a while a<2 a=a+1 end end for i=1 to 2 end",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // A fresh scope for each text restarts variable numbering at 0.
        Variables scope;
        const CompileResult result = compileTask(u16(text), *book, FormulaOrigin{}, scope);
        ASSERT_TRUE(result.ok()) << static_cast<int>(model::currentError());
        EXPECT_TRUE(verifyCode(result.code, CodeKind::Task));
        EXPECT_FALSE(verifyCode(result.code, CodeKind::Formula));
        releaseCodeContents(result.code);
    }
}

TEST(CodeVerifier, TaskLoopsGoBackOnlyToWhereTheyBegan) {
    // The variable index that StoreVariable, ForTest and ForStep all name.
    constexpr std::uint16_t kVariable = 0;
    const auto task = [](const Code& code) { return verifyCode(code, CodeKind::Task); };
    // for v = 1 to 1: ForTest exits past the loop, ForStep goes back to the ForTest.
    const auto loop = [&](std::int16_t back) {
        // Stores the start value, pushes two more numbers for the loop test, then ForTest jumps
        // forward 10 to leave the loop. The offset of ForStep is the only part that varies.
        return Block()
            .number()
            .emit(Opcode::StoreVariable, kVariable)
            .number()
            .number()
            .emit(Opcode::ForTest, kVariable, std::int16_t{10})
            .emit(Opcode::ForStep, kVariable, back)
            .end();
    };
    // Only the offset that lands on the ForTest itself is accepted. The next three move the target
    // into its operands, onto the limit's push, and before the loop.
    EXPECT_TRUE(task(loop(-5)));
    EXPECT_FALSE(task(loop(-4))) << "into the ForTest's operands";
    EXPECT_FALSE(task(loop(-14))) << "onto the limit, at another depth";
    EXPECT_FALSE(task(loop(-23))) << "before the loop";
    // A task statement must leave the stack empty, unlike a formula, which must leave exactly one
    // value.
    EXPECT_FALSE(task(Block().number().end())) << "a statement left a value";
    // while TRUE: a jump back to the condition, at the depth it had there.
    EXPECT_TRUE(task(Block().boolean().jump(Opcode::JumpIfFalse, 3).jump(Opcode::Jump, -9).end()));
    // The body pushes a number before jumping back, so the condition is reached one level deeper
    // than on entry and the verifier refuses.
    EXPECT_FALSE(task(
        Block().boolean().jump(Opcode::JumpIfFalse, 12).number().jump(Opcode::Jump, -18).end()));
    // The same bytes accepted in task mode above are refused in formula mode only because of the
    // backward jump.
    EXPECT_FALSE(
        verify(Block().boolean().jump(Opcode::JumpIfFalse, 3).jump(Opcode::Jump, -9).end()))
        << "formulas never jump back";
}

} // namespace
} // namespace vexa::formula
