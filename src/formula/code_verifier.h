#pragma once
// Verifying code that comes from outside the program before it is kept. The evaluator trusts
// the code it runs: it does not check the stack depth before each pop, and it follows every
// jump. Code read from a native file, and the code the Excel and Pocket Excel converters
// emit, therefore goes through verifyCode first; whatever the parser compiles passes it.

#include <cstdint>
#include <span>

namespace vexa::formula {

// Cell formulas and defined names follow the same rules. Task code has statements that leave
// nothing on the stack, variables, and loops that jump back.
enum class CodeKind : std::uint8_t { Formula, Task };

// True when the block (instructions, End as the last byte) is safe to run: known opcodes
// whose operands fit the block, every jump onto an instruction of the block, the operand
// stack never below empty and holding exactly the result at End (a formula) or nothing (task
// code), the same depth wherever paths meet, and every call naming a function of the kind's
// table with an argument count the function takes. Only task code jumps back: a while loop
// to its condition, a for step to its for test, each at the depth that instruction had.
// Texts, names, books, variables and tasks are numbered by the caller's tables, so the
// caller checks those operands.
bool verifyCode(std::span<const std::uint8_t> code, CodeKind kind);

} // namespace vexa::formula
