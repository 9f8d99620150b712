#pragma once
// Compiled formula code: the opcodes, the reference operands, and walking a block without
// running it. A block is the instruction bytes ending with opcode End; in the FormulaPool it
// is stored behind its 32-bit length.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "model/value.h"

namespace vexa::formula {

enum class Opcode : std::uint8_t {
#define VEXA_OPCODE(value, name, operandBytes, pops, pushes, usedIn, effect) name = value,
#include "opcodes.def"
#undef VEXA_OPCODE
};

inline constexpr int kOpcodeCount = 43;

// Operand bytes of every opcode; -1 for bytes that are no opcode.
inline constexpr std::array<std::int8_t, 256> kOperandBytes = [] {
    std::array<std::int8_t, 256> sizes{};
    sizes.fill(-1);
#define VEXA_OPCODE(value, name, operandBytes, pops, pushes, usedIn, effect)                       \
    sizes[value] = operandBytes;
#include "opcodes.def"
#undef VEXA_OPCODE
    return sizes;
}();
static_assert(kOperandBytes[kOpcodeCount - 1] >= 0 && kOperandBytes[kOpcodeCount] < 0);

const char* opcodeName(std::uint8_t opcode);

constexpr std::size_t operandBytes(Opcode opcode) {
    return static_cast<std::size_t>(kOperandBytes[static_cast<std::uint8_t>(opcode)]);
}
constexpr std::size_t instructionLength(Opcode opcode) {
    return 1 + operandBytes(opcode);
}

// Jump offsets are i16 counted from a base that differs by opcode, as stored code has always
// had them: Jump from its position + 4, JumpIfFalse from its position + 3, the for test and
// step from their own position (their offset follows the u16 variable).
constexpr std::size_t jumpBase(Opcode opcode) {
    switch (opcode) {
    case Opcode::Jump:
        return 4;
    case Opcode::JumpIfFalse:
        return 3;
    default:
        return 0;
    }
}
constexpr std::size_t jumpOffsetOperand(Opcode opcode) {
    return opcode == Opcode::ForTest || opcode == Opcode::ForStep ? 3 : 1;
}
constexpr std::size_t jumpTarget(Opcode opcode, std::size_t at, std::int16_t offset) {
    return at + jumpBase(opcode) + static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset));
}

// The jump form of If stores its argument count plus this in its Call.
inline constexpr int kJumpFormCount = 10;

// Where the jump form of If goes when its condition is an error: past the call. The false
// target of its JumpIfFalse is preceded by the Jump over the false branch, and that Jump
// leads past the If call. Answers 0 when the code around the target has not that shape.
std::size_t ifErrorExit(std::span<const std::uint8_t> code, std::size_t falseTarget);

// The origin is part of the model's formula record; code only counts its references from it.
using model::FormulaOrigin;

#pragma pack(push, 1)

// A cell reference inside code: the row word is the absolute row, or the offset from the
// origin's row modulo 65536 when bit 15 of the column word is set; the column word's low byte
// is the absolute column, or the offset modulo 256 when bit 14 is set.
struct CellRef {
    std::uint16_t rowWord = 0;
    std::uint16_t columnWord = 0;

    static constexpr std::uint16_t kColumnRelative = 0x4000;
    static constexpr std::uint16_t kRowRelative = 0x8000;
    bool columnRelative() const { return (columnWord & kColumnRelative) != 0; }
    bool rowRelative() const { return (columnWord & kRowRelative) != 0; }
    friend bool operator==(const CellRef&, const CellRef&) = default;
};

// Two corners in the order written; nothing reorders them.
struct RangeRef {
    CellRef first;
    CellRef second;
    friend bool operator==(const RangeRef&, const RangeRef&) = default;
};

// A reference with a sheet (span) and workbook in front.
struct QualifiedRef {
    std::uint8_t kindTag = 0; // 8 cell, 9 range as compiled; 0 from Excel files; never read
    std::uint8_t book = 0;    // 0 this workbook, else an external workbook
    std::uint8_t firstSheet = 0;
    std::uint8_t lastSheet = 0;
    RangeRef area; // a single cell uses the first corner; the second is zero
};

#pragma pack(pop)

static_assert(sizeof(CellRef) == 4);
static_assert(sizeof(RangeRef) == 8);
static_assert(sizeof(QualifiedRef) == 12);

// Reads a little-endian operand at a byte position.
template <class T> T readOperand(std::span<const std::uint8_t> code, std::size_t at) {
    T value;
    std::memcpy(&value, code.data() + at, sizeof value);
    return value;
}

template <class T> void writeOperand(std::span<std::uint8_t> code, std::size_t at, const T& value) {
    std::memcpy(code.data() + at, &value, sizeof value);
}

// Calls visit(opcode, position) for each instruction up to the closing End (not included).
// Stops at a byte that is no opcode or an operand that runs past the block, and answers
// whether the code was well formed.
template <class Visit> bool walkCode(std::span<const std::uint8_t> code, Visit&& visit) {
    std::size_t at = 0;
    while (at < code.size()) {
        const std::uint8_t opcode = code[at];
        const int operands = kOperandBytes[opcode];
        if (operands < 0 || at + 1 + static_cast<std::size_t>(operands) > code.size())
            return false;
        if (opcode == static_cast<std::uint8_t>(Opcode::End))
            return true;
        visit(static_cast<Opcode>(opcode), at);
        at += 1 + static_cast<std::size_t>(operands);
    }
    return false;
}

// True when both blocks hold the same instruction bytes.
bool equalCode(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// Releases the texts and embedded values a block holds; called before the block is freed.
void releaseCodeContents(std::span<const std::uint8_t> code);

// Turns references to a deleted sheet into their invalid forms and lowers later sheet indices.
void fixSheetDeletion(std::span<std::uint8_t> code, int deleted);

} // namespace vexa::formula
