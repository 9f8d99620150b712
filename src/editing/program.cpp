/*
 * Builds and owns the programs that undo steps run. A ProgramBuilder emits pushes and operation
 * calls into its code; the first write that runs out of memory marks it failed, and every later
 * write is skipped. finish copies the code into one zeroed block that starts with a 32-bit length,
 * followed by the code bytes. A Program owns that block and releases what the code holds before
 * freeing it.
 */
#include "editing.h"

#include "formula/function_table.h"
#include "formula/reference.h"

#include <cstring>

namespace vexa::editing {

// ---- Program --------------------------------------------------------------------------------

Program& Program::operator=(Program&& other) noexcept {
    // The old block moves into taken through the swap, and taken's destructor frees it when this
    // returns.
    Program taken(std::move(other)); // frees the old block as it goes
    std::swap(block_, taken.block_);
    return *this;
}

Program::~Program() {
    if (!block_)
        return;
    // Whatever the code holds, such as pushed values, is released before the bytes that hold it
    // are freed.
    formula::releaseCodeContents(code());
    model::freeBlock(block_);
}

std::span<const std::uint8_t> Program::code() const {
    if (!block_)
        return {};
    std::uint32_t length;
    // The length is copied out rather than read through a cast pointer, so the block's alignment
    // does not matter.
    std::memcpy(&length, block_, sizeof length);
    return {block_ + sizeof length, length};
}

// ---- ProgramBuilder -------------------------------------------------------------------------

ProgramBuilder::~ProgramBuilder() {
    // A builder that was never finished discards what it emitted.
    if (!finished_)
        code_.discard();
}

template <class Write> void ProgramBuilder::write(Write&& write) {
    if (failed_)
        return;
    // The write runs inside answerOutOfMemory; failed_ is set when that call answers false.
    failed_ = !model::answerOutOfMemory(false, [&] {
        write();
        return true;
    });
}

void ProgramBuilder::pushShort(int value) {
    write([&] { code_.emit(formula::Opcode::ShortInteger, static_cast<std::uint16_t>(value)); });
}

void ProgramBuilder::pushInteger(std::int32_t value) {
    write([&] { code_.emit(formula::Opcode::Integer, static_cast<std::uint32_t>(value)); });
}

void ProgramBuilder::pushValue(const model::CellValue& value) {
    const std::size_t before = code_.size();
    write([&] { code_.emit(formula::Opcode::Value, value); });
    // A value that did not make it into the code is nobody's.
    if (code_.size() == before) {
        model::CellValue lost = value;
        model::releaseValue(lost, nullptr);
    }
}

void ProgramBuilder::pushRange(const model::RangeRef& range) {
    // Columns are pushed before rows, first before last.
    pushShort(range.firstColumn);
    pushShort(range.lastColumn);
    pushShort(range.firstRow);
    pushShort(range.lastRow);
}

void ProgramBuilder::pushReference(int sheet, const model::RangeRef& range) {
    const formula::FormulaOrigin origin{};
    formula::QualifiedRef reference;
    reference.kindTag = 9;
    reference.firstSheet = reference.lastSheet = static_cast<std::uint8_t>(sheet);
    // Both corners are encoded as absolute, with a default origin, so the reference does not move
    // with the cell it is run from.
    reference.area.first =
        formula::encodeCell(range.firstColumn, range.firstRow, true, true, origin);
    reference.area.second =
        formula::encodeCell(range.lastColumn, range.lastRow, true, true, origin);
    write([&] { code_.emit(formula::Opcode::QualifiedRange, reference); });
}

void ProgramBuilder::call(int operation) {
    // Passes the operation's least argument count from the function table.
    call(operation, formula::functionEntry(operation).minArgs);
}

void ProgramBuilder::call(int operation, int argumentCount) {
    const auto count = static_cast<std::uint8_t>(argumentCount);
    write([&] { code_.emit(formula::Opcode::Call, static_cast<std::uint16_t>(operation), count); });
}

Program ProgramBuilder::finish() {
    finished_ = true;
    if (failed_) {
        // Any failed write loses the whole program, and the caller gets an empty Program.
        code_.discard();
        return Program{};
    }
    std::vector<std::uint8_t> bytes;
    const bool ended = model::answerOutOfMemory(false, [&] {
        bytes = code_.finish();
        return true;
    });
    if (!ended) {
        code_.discard();
        return Program{};
    }
    const auto length = static_cast<std::uint32_t>(bytes.size());
    auto* block = static_cast<std::uint8_t*>(model::allocateZeroed(sizeof length + length));
    if (!block) {
        // When the block cannot be allocated, the bytes' contents are released, since no Program
        // will own them.
        formula::releaseCodeContents(bytes);
        return Program{};
    }
    std::memcpy(block, &length, sizeof length);
    std::memcpy(block + sizeof length, bytes.data(), length);
    return Program{block};
}

} // namespace vexa::editing
