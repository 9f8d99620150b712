#pragma once
// Formula records and the recalculation chain. A record is named by a 32-bit handle (the
// payload of a FormulaLink value) and lives in a fixed chunk, so it never moves. Records are
// owned by their cells; the chain links every record of the workbook through `next`.

#include "growable_array.h"
#include "value.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

namespace vexa::model {

class FormulaStore {
public:
    FormulaStore() = default;
    FormulaStore(const FormulaStore&) = delete;
    FormulaStore& operator=(const FormulaStore&) = delete;
    ~FormulaStore();

    // A fresh record: Empty result, no code, not linked, flags 0; -1 on allocation failure.
    std::int32_t create();
    // Frees the record itself; its result and code must have been released.
    void destroy(std::int32_t handle);
    Formula& operator[](std::int32_t handle) {
        assert(handle >= 0 && handle < used_);
        return chunks_[handle / kChunkRecords][handle % kChunkRecords];
    }
    std::int32_t liveCount() const { return live_; }
    // One past the highest handle ever given out, for tables indexed by handle.
    std::int32_t handleLimit() const { return used_; }

private:
    static constexpr std::int32_t kChunkRecords = 4096;
    GrowableArray<Formula*> chunks_;
    std::int32_t freeHead_ = kNoHandle;
    std::int32_t used_ = 0; // records handed out from the chunks so far
    std::int32_t live_ = 0;
};

// The application's formula records, shared like the pools.
inline FormulaStore theFormulaStore;
inline FormulaStore& formulaStore() {
    return theFormulaStore;
}

// A cell whose value was written since the last full recalculation.
struct ChangedCell {
    std::uint16_t sheet = 0;
    std::uint16_t row = 0;
    std::int16_t column = 0;
};

// What the formula layer keeps beside the chain (its dependency index); the model only owns it.
class ChainCompanion {
public:
    virtual ~ChainCompanion() = default;
};

// The single recalculation chain of a workbook. Appending marks it for re-ordering. The
// predecessor of every record is kept in a side table indexed by handle, so unlinking never
// searches the chain.
struct RecalcChain {
    std::int32_t head = kNoHandle;
    std::int32_t tail = kNoHandle;
    bool needsReorder = false;
    bool circular = false; // the last sort met a cycle
    // Counts changes to what formulas can depend on besides cell values: the set of formulas,
    // the sheets, the defined names, the linked books.
    std::uint64_t structureVersion = 0;
    // Cells written since the last full recalculation, in order; when there are too many the
    // list is dropped and `changesOverflowed` set.
    std::vector<ChangedCell> changedCells;
    bool changesOverflowed = false;
    // Nesting depth of scopes that defer recalculation, and whether one was asked for inside.
    int deferDepth = 0;
    bool deferredRecalculation = false;
    std::unique_ptr<ChainCompanion> companion;

    // False, changing nothing, when the record is already in the chain.
    bool append(std::int32_t record);
    void unlink(std::int32_t record);
    bool contains(std::int32_t record) const;
    // Unlinks every record whose sheet is the given one, in one pass.
    void unlinkSheet(std::uint16_t sheet);
    std::int32_t length() const;
    // Rebuilds the predecessor table after `next` links were rewritten in place (sorting).
    void relink();
    void noteCellChanged(int sheet, int column, int row);
    void noteStructureChanged() { ++structureVersion; }
    void forgetChangedCells();

private:
    void setPrevious(std::int32_t record, std::int32_t previous);
    std::vector<std::int32_t> previous_; // by handle; kNoHandle when the record is not chained
};

// A new formula record for the cell at origin, as a FormulaLink value. The record takes over
// one reference to code that the caller holds (a block fresh from addCode has exactly that
// one; a caller sharing a block adds a reference first) and owns result. When no record can
// be made both are released and the value is Empty.
CellValue newFormulaValue(std::int32_t code, const FormulaOrigin& origin,
                          CellValue result = CellValue::empty());

// Releases what a value holds (a text reference; a formula record with its result and code,
// unlinked from the chain when one is given) and leaves it Empty.
void releaseValue(CellValue& value, RecalcChain* chain);

// A copy of a value for another cell: a text gains a reference; a formula gets a new record
// that shares the code, placed at the given origin and registered in the chain when one is
// given. Out of memory leaves the copy Empty.
CellValue duplicateValue(const CellValue& value, int column, int row, int sheet,
                         RecalcChain* chain);

} // namespace vexa::model
