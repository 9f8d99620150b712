#pragma once
// The two application-wide pools: StringPool (texts of cells and formulas) and FormulaPool
// (compiled formula and task code). Entries are reference-counted and found by handle; a
// handle is the entry's slot in the table. Free slots form a list through the table itself.

#include "growable_array.h"
#include "value.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vexa::model {

class HandleTable {
public:
    HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;
    ~HandleTable();

    // Stores a copy of the bytes with the given reference count; -1 on allocation failure.
    std::int32_t add(const void* data, std::size_t bytes, std::int32_t initialCount);
    void addRef(std::int32_t handle);
    void release(std::int32_t handle);

    const std::uint8_t* data(std::int32_t handle) const;
    std::uint8_t* mutableData(std::int32_t handle);
    std::int32_t referenceCount(std::int32_t handle) const;
    std::int32_t mark(std::int32_t handle) const;
    void setMark(std::int32_t handle, std::int32_t mark);
    bool isLive(std::int32_t handle) const;

    // compact: free slots become null slots, answers the number of live entries.
    // rebuild: threads the null slots into a new free list (the highest index at its head)
    // and resets every live entry's mark to -1. The native writer numbers entries in between.
    std::int32_t compact();
    void rebuild();
    // Frees every entry and starts again with one free slot.
    void destroy();

    std::int32_t slotCount() const { return slots_.size(); }
    std::int32_t freeHead() const { return freeHead_; }

private:
    struct Header {
        std::int32_t count;
        std::int32_t mark;
    };
    Header* header(std::int32_t handle) const;
    bool startEmpty();

    // A live slot holds its entry's address; a free slot holds the index of the next free
    // slot (-1 ends the list), tagged by its low bit; compact leaves 0 in slots that were free.
    GrowableArray<std::uintptr_t> slots_;
    std::int32_t freeHead_ = -1;
    bool compacted_ = false;
};

class StringPool : public HandleTable {
public:
    // A new entry holding the text, cut to the text limit (withinTextLimit), with one
    // reference. Every text value is made here, so none is ever longer than a file can hold.
    std::int32_t addText(std::u16string_view text);
    // The text of a handle; -1 is the empty text.
    std::u16string_view text(std::int32_t handle) const;
    // How many texts addText has cut so far: callers compare it before and after an operation
    // to tell the user that a text was cut.
    std::int64_t cutCount() const { return cutCount_; }

private:
    std::int64_t cutCount_ = 0;
};

class FormulaPool : public HandleTable {
public:
    // Called with a code block just before it is freed, so that the texts its instructions
    // hold are released too. The formula layer installs it; the model knows no byte code.
    using CodeFreeHook = void (*)(std::span<const std::uint8_t> code);
    static void setCodeFreeHook(CodeFreeHook hook);
    static bool hasCodeFreeHook();
    void release(std::int32_t handle);

    // A new entry holding the code block (stored with its 32-bit length) with one reference.
    std::int32_t addCode(std::span<const std::uint8_t> code);
    std::span<const std::uint8_t> code(std::int32_t handle) const;
    std::span<std::uint8_t> mutableCode(std::int32_t handle);
};

StringPool& stringPool();
FormulaPool& formulaPool();

} // namespace vexa::model
