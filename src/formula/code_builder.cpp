/*
 * Builds byte code in a growing byte vector. Jumps and loop steps are emitted with a zero offset,
 * and their positions are kept for patchTarget once the target is known. finish, finishIntoPool or
 * discard ends the block with End. A block that is thrown away or rejected by the pool has its
 * pooled contents released.
 */
#include "code_builder.h"

#include "model/model.h"

#include <limits>

namespace vexa::formula {

std::size_t CodeBuilder::emitJump(Opcode opcode) {
    assert(opcode == Opcode::Jump || opcode == Opcode::JumpIfFalse);
    const std::size_t at = size();
    // The zero offset is a placeholder until patchTarget writes the real one.
    emit(opcode, std::int16_t{0});
    return at;
}

std::size_t CodeBuilder::emitLoop(Opcode opcode, std::uint16_t variable) {
    assert(opcode == Opcode::ForTest || opcode == Opcode::ForStep);
    const std::size_t at = size();
    emit(opcode, variable, std::int16_t{0});
    return at;
}

bool CodeBuilder::patchTarget(std::size_t instruction, std::size_t target) {
    const auto opcode = static_cast<Opcode>(bytes_[instruction]);
    // For example, a Jump at 10 aimed at 40 stores 40 - 10 - 4 = 26 at byte 11, and a ForTest at
    // 10 aimed at 40 stores 30 at byte 13, after its variable.
    const std::ptrdiff_t distance = static_cast<std::ptrdiff_t>(target) -
                                    static_cast<std::ptrdiff_t>(instruction) -
                                    static_cast<std::ptrdiff_t>(jumpBase(opcode));
    // A cut offset would send the jump into the middle of other code.
    if (distance < std::numeric_limits<std::int16_t>::min() ||
        distance > std::numeric_limits<std::int16_t>::max()) {
        model::setError(model::ErrorCode::FormulaTooComplex);
        return false;
    }
    writeOperand(std::span(bytes_), instruction + jumpOffsetOperand(opcode),
                 static_cast<std::int16_t>(distance));
    return true;
}

std::vector<std::uint8_t> CodeBuilder::finish() {
    emit(Opcode::End);
    // The bytes are moved out, leaving the builder's vector moved-from.
    return std::move(bytes_);
}

std::int32_t CodeBuilder::finishIntoPool() {
    return addCodeToPool(finish());
}

void CodeBuilder::discard() {
    // End is appended before releasing, so walkCode meets the closing End of a well-formed block.
    emit(Opcode::End);
    releaseCodeContents(bytes_);
    bytes_.clear();
}

std::int32_t addCodeToPool(std::span<const std::uint8_t> code) {
    const std::int32_t handle = model::formulaPool().addCode(code);
    if (handle == model::kNoHandle)
        releaseCodeContents(code);
    return handle;
}

} // namespace vexa::formula
