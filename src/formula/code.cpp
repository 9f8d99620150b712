/*
 * Helpers over compiled code blocks. They name opcodes, find where the jump form of If exits,
 * compare blocks, release the pooled texts and values a block holds, and rewrite sheet references
 * when a sheet is deleted. The last two walk the block with walkCode and read or rewrite operands
 * in place.
 */
#include "code.h"

#include "function_table.h"
#include "model/model.h"

namespace vexa::formula {

const char* opcodeName(std::uint8_t opcode) {
    switch (opcode) {
// The opcode table in opcodes.def expands into one case per opcode; any other byte falls through
// to "Invalid".
#define VEXA_OPCODE(value, name, operandBytes, pops, pushes, usedIn, effect)                       \
    case value:                                                                                    \
        return #name;
#include "opcodes.def"
#undef VEXA_OPCODE
    }
    return "Invalid";
}

std::size_t ifErrorExit(std::span<const std::uint8_t> code, std::size_t falseTarget) {
    constexpr std::size_t kJumpLength = instructionLength(Opcode::Jump);
    constexpr std::size_t kCallLength = instructionLength(Opcode::Call);
    // A target too close to the start to have a Jump before it, or beyond the code, is not the If
    // shape.
    if (falseTarget < kJumpLength || falseTarget > code.size())
        return 0;
    const std::size_t jump = falseTarget - kJumpLength;
    if (code[jump] != static_cast<std::uint8_t>(Opcode::Jump))
        return 0;
    // The Jump's offset counts from its position plus 4. For example, a Jump at 20 with offset 10
    // gives end 34, and the Call must then end exactly at 34.
    const std::size_t end =
        jumpTarget(Opcode::Jump, jump, readOperand<std::int16_t>(code, jump + 1));
    if (end < kCallLength || end > code.size())
        return 0;
    const std::size_t call = end - kCallLength;
    const bool isIfCall =
        code[call] == static_cast<std::uint8_t>(Opcode::Call) &&
        readOperand<std::uint16_t>(code, call + 1) == static_cast<std::uint16_t>(FunctionId::If);
    return isIfCall ? end : 0;
}

bool equalCode(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // Sizes are compared first, so memcmp never reads past the shorter block.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

void releaseCodeContents(std::span<const std::uint8_t> code) {
    walkCode(code, [&](Opcode opcode, std::size_t at) {
        if (opcode == Opcode::Text) {
            // Text operands are string-pool handles, and Value operands embed a CellValue; each is
            // released once per occurrence.
            model::stringPool().release(readOperand<std::int32_t>(code, at + 1));
        } else if (opcode == Opcode::Value) {
            auto value = readOperand<model::CellValue>(code, at + 1);
            model::releaseValue(value, nullptr);
        }
    });
}

void fixSheetDeletion(std::span<std::uint8_t> code, int deleted) {
    walkCode(code, [&](Opcode opcode, std::size_t at) {
        if (opcode != Opcode::QualifiedCell && opcode != Opcode::QualifiedRange)
            return;
        auto ref = readOperand<QualifiedRef>(code, at + 1);
        // References into external workbooks keep their sheet numbers.
        if (ref.book != 0)
            return;
        const int first = ref.firstSheet;
        const int last = ref.lastSheet;
        if (first >= deleted && last <= deleted && last - first < 1)
            code[at] = static_cast<std::uint8_t>(opcode == Opcode::QualifiedCell
                                                     ? Opcode::InvalidQualifiedCell
                                                     : Opcode::InvalidQualifiedRange);
        // The span's bounds are lowered past the deleted sheet. For example, sheets 1..3 with
        // sheet 2 deleted become 1..2.
        if (first > deleted)
            --ref.firstSheet;
        if (last >= deleted && last > 0)
            --ref.lastSheet;
        writeOperand(code, at + 1, ref);
    });
}

} // namespace vexa::formula
