/*
 * Keeps formula records in 4096-record chunks that never move. Freed handles are reused through a
 * free list threaded through each record's next field. The workbook's recalculation chain is a
 * singly linked list over the same next field, with a side table of predecessors. releaseValue,
 * duplicateValue and newFormulaValue create and destroy records, take and drop pool references,
 * and chain or unchain records when a chain is given.
 */
#include "formula_store.h"

#include "pool.h"

#include <algorithm>
#include <cassert>

namespace vexa::model {

FormulaStore::~FormulaStore() {
    // Only the chunk blocks are freed here; records still alive keep their pool references.
    for (Formula* chunk : chunks_)
        freeBlock(chunk);
}

std::int32_t FormulaStore::create() {
    std::int32_t handle = freeHead_;
    if (handle != kNoHandle) {
        // A freed record's next holds the following free handle, so taking one costs a single
        // read.
        freeHead_ = (*this)[handle].next;
    } else {
        // Every chunk is full when used_ equals their total capacity; only then is a zeroed chunk
        // added.
        if (used_ == chunks_.size() * kChunkRecords) {
            auto* chunk = static_cast<Formula*>(allocateZeroed(sizeof(Formula) * kChunkRecords));
            if (!chunk)
                return kNoHandle;
            // If the chunk list cannot grow, the new chunk is freed and used_ stays unchanged.
            if (!chunks_.append(chunk)) {
                freeBlock(chunk);
                return kNoHandle;
            }
        }
        // operator[] splits the handle: handle 4097 is slot 1 of chunk 1.
        handle = used_++;
    }
    (*this)[handle] = Formula{};
    ++live_;
    return handle;
}

void FormulaStore::destroy(std::int32_t handle) {
    Formula& record = (*this)[handle];
    // next now links free records, so a record must be out of any chain before it is destroyed.
    record = Formula{};
    record.next = freeHead_;
    freeHead_ = handle;
    --live_;
}

namespace {

constexpr std::int32_t kChainHead = -2; // the predecessor of the first record
// Beyond this many written cells a full recalculation is cheaper than following each one.
constexpr std::size_t kMaxChangedCells = std::size_t{1} << 20;

} // namespace

void RecalcChain::setPrevious(std::int32_t record, std::int32_t previous) {
    const auto at = static_cast<std::size_t>(record);
    if (at >= previous_.size())
        previous_.resize(std::max<std::size_t>(at + 1, previous_.size() * 2), kNoHandle);
    previous_[at] = previous;
}

bool RecalcChain::contains(std::int32_t record) const {
    const auto at = static_cast<std::size_t>(record);
    return at < previous_.size() && previous_[at] != kNoHandle;
}

bool RecalcChain::append(std::int32_t record) {
    if (contains(record))
        return false;
    FormulaStore& store = formulaStore();
    // next is cleared first because a reused record may carry a stale link, and the new tail must
    // end the chain.
    store[record].next = kNoHandle;
    if (tail == kNoHandle) {
        head = record;
        // The head's predecessor is kChainHead, because kNoHandle in the table means not chained.
        setPrevious(record, kChainHead);
    } else {
        store[tail].next = record;
        setPrevious(record, tail);
    }
    tail = record;
    needsReorder = true;
    noteStructureChanged();
    return true;
}

void RecalcChain::unlink(std::int32_t record) {
    if (!contains(record))
        return;
    FormulaStore& store = formulaStore();
    const std::int32_t previous = previous_[static_cast<std::size_t>(record)];
    const std::int32_t next = store[record].next;
    // Unlinking B from A→B→C sets A.next to C and C's predecessor to A; unlinking the tail C
    // instead moves tail to A.
    if (previous == kChainHead)
        head = next;
    else
        store[previous].next = next;
    if (next != kNoHandle)
        previous_[static_cast<std::size_t>(next)] = previous;
    else
        tail = previous == kChainHead ? kNoHandle : previous;
    store[record].next = kNoHandle;
    previous_[static_cast<std::size_t>(record)] = kNoHandle;
    noteStructureChanged();
}

void RecalcChain::unlinkSheet(std::uint16_t sheet) {
    FormulaStore& store = formulaStore();
    std::int32_t previous = kNoHandle;
    std::int32_t at = head;
    // One forward pass that remembers the last kept record. Kept records' predecessors may go
    // stale during the pass, so relink rebuilds them at the end.
    while (at != kNoHandle) {
        const std::int32_t next = store[at].next;
        if (store[at].sheet == sheet) {
            if (previous == kNoHandle)
                head = next;
            else
                store[previous].next = next;
            store[at].next = kNoHandle;
            previous_[static_cast<std::size_t>(at)] = kNoHandle;
        } else {
            previous = at;
        }
        at = next;
    }
    // The last kept record becomes the tail; it is kNoHandle when none remain.
    tail = previous;
    relink();
    noteStructureChanged();
}

void RecalcChain::relink() {
    FormulaStore& store = formulaStore();
    std::int32_t previous = kChainHead;
    for (std::int32_t at = head; at != kNoHandle; previous = at, at = store[at].next)
        setPrevious(at, previous);
}

void RecalcChain::noteCellChanged(int sheet, int column, int row) {
    if (changesOverflowed)
        return;
    // Once the list is dropped, later changes are not recorded until forgetChangedCells, and
    // changesOverflowed calls for a full recalculation.
    if (changedCells.size() >= kMaxChangedCells) {
        changedCells = {};
        changesOverflowed = true;
        return;
    }
    changedCells.push_back(ChangedCell{static_cast<std::uint16_t>(sheet),
                                       static_cast<std::uint16_t>(row),
                                       static_cast<std::int16_t>(column)});
}

void RecalcChain::forgetChangedCells() {
    changedCells.clear();
    changesOverflowed = false;
}

std::int32_t RecalcChain::length() const {
    std::int32_t count = 0;
    // Walks the whole chain, so the cost grows with its length.
    for (std::int32_t at = head; at != kNoHandle; at = formulaStore()[at].next)
        ++count;
    return count;
}

void releaseValue(CellValue& value, RecalcChain* chain) {
    if (value.kind == ValueKind::Text) {
        stringPool().release(value.asInteger());
    } else if (value.kind == ValueKind::FormulaLink) {
        const std::int32_t handle = value.asInteger();
        if (chain)
            chain->unlink(handle);
        Formula& record = formulaStore()[handle];
        // The result is released through a copy, so a text result drops its pool reference before
        // destroy wipes the record.
        CellValue result = record.result;
        releaseValue(result, nullptr);
        formulaPool().release(record.code);
        formulaStore().destroy(handle);
    }
    value = CellValue::empty();
}

CellValue duplicateValue(const CellValue& value, int column, int row, int sheet,
                         RecalcChain* chain) {
    if (value.kind == ValueKind::Text) {
        // Texts are shared: the copy is the same value with one more reference.
        stringPool().addRef(value.asInteger());
        return value;
    }
    if (value.kind != ValueKind::FormulaLink)
        return value;
    const Formula& source = formulaStore()[value.asInteger()];
    // The new record takes over this reference; if no record can be made, newFormulaValue releases
    // it again.
    formulaPool().addRef(source.code);
    const CellValue copy =
        newFormulaValue(source.code, FormulaOrigin{row, column, sheet},
                        duplicateValue(source.result, column, row, sheet, nullptr));
    // Out of memory returns Empty, which must not be chained.
    if (chain && copy.kind == ValueKind::FormulaLink)
        chain->append(copy.asInteger());
    return copy;
}

CellValue newFormulaValue(std::int32_t code, const FormulaOrigin& origin, CellValue result) {
    const std::int32_t handle = formulaStore().create();
    if (handle == kNoHandle) {
        // Both were handed over by the caller, so on failure they are released here.
        formulaPool().release(code);
        releaseValue(result, nullptr);
        return CellValue::empty();
    }
    Formula& record = formulaStore()[handle];
    record.result = result;
    record.code = code;
    // The origin is narrowed to the record's 16-bit fields.
    record.row = static_cast<std::uint16_t>(origin.row);
    record.column = static_cast<std::int16_t>(origin.column);
    record.sheet = static_cast<std::uint16_t>(origin.sheet);
    return CellValue::formulaLink(handle);
}

} // namespace vexa::model
