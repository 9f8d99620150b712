/*
 * Implements the reference-counted handle table and the two pools built on it. A live slot holds
 * the address of one heap block: a count-and-mark header followed by the stored bytes. Free slots
 * hold tagged indices chained into a list that starts at freeHead_. compact and rebuild bracket
 * the numbering of entries; add is asserted not to run between them. StringPool stores
 * zero-terminated UTF-16 texts. FormulaPool stores a 32-bit length before each code block and can
 * run a hook before a block is freed.
 */
#include "pool.h"

#include "text.h"

#include <cassert>
#include <cstring>

namespace vexa::model {
namespace {

// Entries are at least 8-byte aligned, so a free slot is told apart by its low bit: it holds
// (next free index << 1) | 1, and -1 (no next) encodes as all bits set.
std::uintptr_t freeLink(std::int32_t next) {
    // Example: next 3 encodes as 7, so the low bit is set and the slot can never be taken for an
    // entry address.
    return (static_cast<std::uintptr_t>(static_cast<std::intptr_t>(next)) << 1) | 1;
}

std::int32_t nextFree(std::uintptr_t slot) {
    // Shifting the signed value keeps the sign, so an all-ones slot decodes back to -1.
    return static_cast<std::int32_t>(static_cast<std::intptr_t>(slot) >> 1);
}

// Zero is ruled out because compact writes 0 into slots that were free.
bool holdsEntry(std::uintptr_t slot) { return slot != 0 && (slot & 1) == 0; }

} // namespace

HandleTable::HandleTable() { startEmpty(); }

HandleTable::~HandleTable() { destroy(); }

// If the append fails, freeHead_ stays -1, so the next add tries again through this same path.
bool HandleTable::startEmpty() {
    freeHead_ = -1;
    compacted_ = false;
    if (!slots_.append(freeLink(-1)))
        return false;
    freeHead_ = 0;
    return true;
}

HandleTable::Header* HandleTable::header(std::int32_t handle) const {
    assert(isLive(handle));
    return reinterpret_cast<Header*>(slots_[handle]);
}

bool HandleTable::isLive(std::int32_t handle) const {
    return handle >= 0 && handle < slots_.size() && holdsEntry(slots_[handle]);
}

std::int32_t HandleTable::add(const void* data, std::size_t bytes, std::int32_t initialCount) {
    assert(!compacted_ && "entries are added only while the free list is threaded");
    if (freeHead_ < 0 && !startEmpty())
        return kNoHandle;
    // The head slot is taken; its link becomes the new head unless it was the last free slot.
    const std::int32_t slot = freeHead_;
    const std::int32_t next = nextFree(slots_[slot]);
    // The table always keeps one free slot: taking the last one appends a new one first.
    if (next < 0 && !slots_.append(freeLink(-1)))
        return kNoHandle;
    // Header and data share one block, and the data starts right after the header (entry + 1).
    auto* entry = static_cast<Header*>(allocateZeroed(sizeof(Header) + bytes));
    if (!entry) {
        // Undoes the slot appended above, so a failed add leaves the table as it was.
        if (next < 0)
            slots_.removeAt(slots_.size() - 1);
        return kNoHandle;
    }
    entry->count = initialCount;
    entry->mark = -1;
    if (bytes > 0)
        std::memcpy(entry + 1, data, bytes);
    freeHead_ = next < 0 ? slots_.size() - 1 : next;
    slots_[slot] = reinterpret_cast<std::uintptr_t>(entry);
    return slot;
}

void HandleTable::addRef(std::int32_t handle) {
    if (handle == kNoHandle)
        return;
    ++header(handle)->count;
}

// When the count falls to zero, the block is freed and its slot is pushed onto the head of the
// free list, so the next add reuses this handle first.
void HandleTable::release(std::int32_t handle) {
    if (handle == kNoHandle)
        return;
    Header* entry = header(handle);
    if (--entry->count > 0)
        return;
    freeBlock(entry);
    slots_[handle] = freeLink(freeHead_);
    freeHead_ = handle;
}

const std::uint8_t* HandleTable::data(std::int32_t handle) const {
    return reinterpret_cast<const std::uint8_t*>(header(handle) + 1);
}

std::uint8_t* HandleTable::mutableData(std::int32_t handle) {
    return reinterpret_cast<std::uint8_t*>(header(handle) + 1);
}

std::int32_t HandleTable::referenceCount(std::int32_t handle) const {
    return header(handle)->count;
}

std::int32_t HandleTable::mark(std::int32_t handle) const { return header(handle)->mark; }

void HandleTable::setMark(std::int32_t handle, std::int32_t mark) { header(handle)->mark = mark; }

// The first call walks the free list from its head and zeroes each slot. compacted_ stops a second
// call from walking a list that no longer exists, so later calls only recount the live entries.
std::int32_t HandleTable::compact() {
    if (!compacted_) {
        std::int32_t free = freeHead_;
        while (free >= 0) {
            const std::int32_t next = nextFree(slots_[free]);
            slots_[free] = 0;
            free = next;
        }
        freeHead_ = -1;
        compacted_ = true;
    }
    std::int32_t live = 0;
    for (std::uintptr_t slot : slots_)
        live += holdsEntry(slot) ? 1 : 0;
    return live;
}

// Each vacant slot is pushed onto the head in index order. Example: vacant slots 1 and 4 give head
// 4, whose link is 1, whose link is -1.
void HandleTable::rebuild() {
    compact();
    freeHead_ = -1;
    for (std::int32_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i] == 0) {
            slots_[i] = freeLink(freeHead_);
            freeHead_ = i;
        } else {
            reinterpret_cast<Header*>(slots_[i])->mark = -1;
        }
    }
    compacted_ = false;
    // Restores the one-free-slot rule when no slot was vacant. If the append fails, freeHead_
    // stays -1 and add starts over through startEmpty.
    if (freeHead_ < 0 && slots_.append(freeLink(-1)))
        freeHead_ = slots_.size() - 1;
}

void HandleTable::destroy() {
    // compact first turns free links into 0, so the loop below frees only real entry addresses.
    compact();
    for (std::uintptr_t slot : slots_) {
        if (holdsEntry(slot))
            freeBlock(reinterpret_cast<void*>(slot));
    }
    slots_.clear();
    startEmpty();
}

// A text cut by withinTextLimit bumps cutCount_ once. The stored bytes include a terminating zero
// char, so an empty text stores only the terminator.
std::int32_t StringPool::addText(std::u16string_view text) {
    const std::u16string_view kept = withinTextLimit(text);
    if (kept.size() != text.size())
        ++cutCount_;
    std::u16string terminated(kept);
    return add(terminated.c_str(), (kept.size() + 1) * sizeof(char16_t), 1);
}

std::u16string_view StringPool::text(std::int32_t handle) const {
    if (handle == kNoHandle)
        return {};
    // The view ends at the first zero char, so a text holding an embedded zero reads back shorter.
    return std::u16string_view(reinterpret_cast<const char16_t*>(data(handle)));
}

// The block is assembled in a temporary GrowableArray, so a failed allocation sets Out of memory
// through the funnel. The length is written in machine byte order and read back the same way by
// code.
std::int32_t FormulaPool::addCode(std::span<const std::uint8_t> code) {
    const std::size_t bytes = sizeof(std::uint32_t) + code.size();
    GrowableArray<std::uint8_t> block;
    if (!block.resize(static_cast<std::int32_t>(bytes)))
        return kNoHandle;
    const auto length = static_cast<std::uint32_t>(code.size());
    std::memcpy(block.data(), &length, sizeof length);
    if (!code.empty())
        std::memcpy(block.data() + sizeof length, code.data(), code.size());
    return add(block.data(), bytes, 1);
}

namespace {
FormulaPool::CodeFreeHook codeFreeHook = nullptr;
} // namespace

void FormulaPool::setCodeFreeHook(CodeFreeHook hook) {
    codeFreeHook = hook;
}
bool FormulaPool::hasCodeFreeHook() {
    return codeFreeHook != nullptr;
}

// The hook runs only when this release drops the last reference. It runs before the block is
// freed, while code can still read it.
void FormulaPool::release(std::int32_t handle) {
    if (handle != kNoHandle && codeFreeHook && referenceCount(handle) == 1)
        codeFreeHook(code(handle));
    HandleTable::release(handle);
}

std::span<const std::uint8_t> FormulaPool::code(std::int32_t handle) const {
    const std::uint8_t* block = data(handle);
    std::uint32_t length;
    std::memcpy(&length, block, sizeof length);
    return {block + sizeof length, length};
}

std::span<std::uint8_t> FormulaPool::mutableCode(std::int32_t handle) {
    std::uint8_t* block = mutableData(handle);
    std::uint32_t length;
    std::memcpy(&length, block, sizeof length);
    return {block + sizeof length, length};
}

// Each pool is a function-local static, built on first use and kept until program exit.
StringPool& stringPool() {
    static StringPool pool;
    return pool;
}

FormulaPool& formulaPool() {
    static FormulaPool pool;
    return pool;
}

} // namespace vexa::model
