#pragma once
// Writing byte code: every producer of code (the parser, file conversion, recorded programs,
// tests) emits instructions through a CodeBuilder, so operand layouts and jump offsets are
// computed in one place.

#include "code.h"

#include <cassert>
#include <cstdint>
#include <vector>

namespace vexa::formula {

class CodeBuilder {
public:
    CodeBuilder() { bytes_.reserve(kInitialCapacity); }

    // Appends an instruction; the operands are written in order, little-endian, and must fill
    // exactly the opcode's operand bytes.
    template <class... Operands> void emit(Opcode opcode, const Operands&... operands) {
        // Only a programming mistake can give an instruction the wrong operand layout.
        assert((0 + ... + sizeof(Operands)) == operandBytes(opcode));
        bytes_.push_back(static_cast<std::uint8_t>(opcode));
        (append(operands), ...);
    }

    // Appends a jump (Jump or JumpIfFalse) whose target is patched later; answers the
    // jump's position.
    std::size_t emitJump(Opcode opcode);
    // Appends a for test or step of a variable whose target is patched later.
    std::size_t emitLoop(Opcode opcode, std::uint16_t variable);
    // Points the jump or loop instruction at a position of the code; code 22 (and false)
    // when the distance does not fit the 16-bit offset.
    bool patchTarget(std::size_t instruction, std::size_t target);

    // The position the next instruction gets.
    std::size_t size() const { return bytes_.size(); }

    // Appends End and hands over the code.
    std::vector<std::uint8_t> finish();
    // Appends End and adds the code to the FormulaPool with one reference; kNoHandle when the
    // pool is full, and then the texts the code holds are released.
    std::int32_t finishIntoPool();
    // Releases the texts and values the code written so far holds, and forgets it.
    void discard();

private:
    static constexpr std::size_t kInitialCapacity = 2048;

    template <class T> void append(const T& value) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        bytes_.insert(bytes_.end(), bytes, bytes + sizeof value);
    }

    std::vector<std::uint8_t> bytes_;
};

// Adds finished code to the FormulaPool with one reference; kNoHandle when that fails, and
// then the texts the code holds are released.
std::int32_t addCodeToPool(std::span<const std::uint8_t> code);

} // namespace vexa::formula
