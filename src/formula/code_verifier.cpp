#include "code_verifier.h"

#include "code.h"
#include "function_table.h"

#include <array>
#include <map>
#include <vector>

namespace vexa::formula {
namespace {

enum class OpcodeUse : std::uint8_t { Any, Task };

struct StackEffect {
    std::int8_t pops = 0; // -1: the count is in the operand
    std::int8_t pushes = 0;
    OpcodeUse usedIn = OpcodeUse::Any;
};

constexpr std::array<StackEffect, kOpcodeCount> kEffects = [] {
    std::array<StackEffect, kOpcodeCount> effects{};
#define VEXA_OPCODE(value, name, operandBytes, pops, pushes, usedIn, effect)                       \
    effects[value] = StackEffect{pops, pushes, OpcodeUse::usedIn};
#include "opcodes.def"
#undef VEXA_OPCODE
    return effects;
}();

bool mayHold(CodeKind kind, OpcodeUse use) {
    return use == OpcodeUse::Any || kind != CodeKind::Formula;
}

// Undo operations and task functions run only inside tasks.
int functionLimit(CodeKind kind) {
    return kind == CodeKind::Formula ? kFirstUndoOperation : kFunctionCount;
}

bool takesArguments(int index, int count) {
    const FunctionEntry& entry = functionEntry(index);
    return count >= entry.minArgs && count <= entry.maxArgs;
}

// One pass in code order. Forward jumps note the stack depth of their target before the pass
// reaches it; a backward jump (task loops only) lands on an instruction the pass has met,
// at the depth it had there. After an unconditional jump the code runs only where a jump
// lands: the parser leaves the call of a three-argument If there, stepped over.
class Verifier {
public:
    Verifier(std::span<const std::uint8_t> code, CodeKind kind)
        : code_(code), kind_(kind), depthAt_(code.size(), kNotAnInstruction) {}

    bool run() {
        std::size_t at = 0;
        while (at < code_.size()) {
            const std::uint8_t byte = code_[at];
            const int operands = kOperandBytes[byte];
            if (operands < 0 || at + 1 + static_cast<std::size_t>(operands) > code_.size())
                return false;
            if (!arrive(at))
                return false;
            depthAt_[at] = depth_;
            const auto opcode = static_cast<Opcode>(byte);
            if (opcode == Opcode::End)
                return at + 1 == code_.size() && depth_ == (kind_ == CodeKind::Task ? 0 : 1);
            if (!step(opcode, at))
                return false;
            at += 1 + static_cast<std::size_t>(operands);
        }
        return false;
    }

private:
    static constexpr int kDead = -1;             // the depth of code no path runs
    static constexpr int kNotAnInstruction = -2; // no instruction starts at this byte

    // Takes in the depths of the jumps that land here; a target passed by lies inside an
    // operand.
    bool arrive(std::size_t at) {
        while (!targets_.empty() && targets_.begin()->first <= at) {
            const auto [target, depth] = *targets_.begin();
            targets_.erase(targets_.begin());
            if (target < at)
                return false;
            if (depth == kDead)
                continue;
            if (depth_ == kDead)
                depth_ = depth;
            else if (depth_ != depth)
                return false;
        }
        return true;
    }

    bool step(Opcode opcode, std::size_t at) {
        const StackEffect& effect = kEffects[static_cast<std::size_t>(opcode)];
        if (!mayHold(kind_, effect.usedIn))
            return false;
        switch (opcode) {
        case Opcode::Call:
            return call(at);
        case Opcode::Jump: {
            const std::size_t target = jumpTargetAt(opcode, at);
            const bool landed =
                target <= at ? jumpBack(target, Opcode::JumpIfFalse) : jumpTo(at, target, depth_);
            depth_ = kDead;
            return landed;
        }
        case Opcode::JumpIfFalse:
            return conditionalJump(at);
        case Opcode::ForTest:
            // Past the loop the limit and the increment are gone.
            return apply(2, 2) &&
                   jumpTo(at, jumpTargetAt(opcode, at), depth_ == kDead ? kDead : depth_ - 2);
        case Opcode::ForStep: {
            const bool landed = apply(2, 2) && jumpBack(jumpTargetAt(opcode, at), Opcode::ForTest);
            depth_ = kDead;
            return landed;
        }
        default:
            return apply(effect.pops, effect.pushes);
        }
    }

    std::size_t jumpTargetAt(Opcode opcode, std::size_t at) const {
        return jumpTarget(opcode, at,
                          readOperand<std::int16_t>(code_, at + jumpOffsetOperand(opcode)));
    }

    // A loop's jump back: in task code, from a running path, onto an instruction met on a
    // running path at the same depth. A while loop goes back to where its condition starts
    // (any instruction); a for step only to its for test.
    bool jumpBack(std::size_t target, Opcode landing) {
        if (kind_ != CodeKind::Task || target >= code_.size())
            return false;
        if (depth_ == kDead)
            return true;
        const int depth = depthAt_[target];
        if (depth < 0 || depth != depth_)
            return false;
        return landing != Opcode::ForTest || code_[target] == static_cast<std::uint8_t>(landing);
    }

    // The false branch, and for an If whose condition is an error the evaluator's way past
    // the If call with the error pushed.
    bool conditionalJump(std::size_t at) {
        if (!apply(1, 0))
            return false;
        const std::size_t target = jumpTargetAt(Opcode::JumpIfFalse, at);
        if (!jumpTo(at, target, depth_))
            return false;
        const std::size_t errorExit = ifErrorExit(code_, target);
        return errorExit == 0 || depth_ == kDead || jumpTo(at, errorExit, depth_ + 1);
    }

    bool call(std::size_t at) {
        const int index = readOperand<std::uint16_t>(code_, at + 1);
        int count = code_[at + 3];
        if (index >= functionLimit(kind_))
            return false;
        if (index == static_cast<int>(FunctionId::If) && count > kJumpFormCount) {
            count -= kJumpFormCount;
            if (!takesArguments(index, count))
                return false;
            // Only the false path of a two-argument If runs this call: it pushes FALSE.
            return count == 2 ? apply(0, 1) : apply(count, 1);
        }
        return takesArguments(index, count) && apply(count, 1);
    }

    bool apply(int pops, int pushes) {
        if (depth_ == kDead)
            return true;
        if (depth_ < pops)
            return false;
        depth_ += pushes - pops;
        return true;
    }

    bool jumpTo(std::size_t from, std::size_t target, int depth) {
        if (target <= from || target >= code_.size())
            return false;
        const auto [known, added] = targets_.emplace(target, depth);
        if (added || depth == kDead)
            return true;
        if (known->second == kDead)
            known->second = depth;
        return known->second == depth;
    }

    std::span<const std::uint8_t> code_;
    CodeKind kind_;
    int depth_ = 0;
    std::map<std::size_t, int> targets_; // jump targets ahead, with their depth
    std::vector<int> depthAt_;           // the depth at each instruction met
};

} // namespace

bool verifyCode(std::span<const std::uint8_t> code, CodeKind kind) {
    return Verifier(code, kind).run();
}

} // namespace vexa::formula
