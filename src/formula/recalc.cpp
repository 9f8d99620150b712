#include "recalc.h"

#include "dependency_index.h"
#include "evaluator.h"
#include "function_table.h"
#include "reference.h"

#include <queue>
#include <vector>

namespace vexa::formula {
namespace {

using model::kNoHandle;

constexpr std::uint8_t kSorting = 1;
constexpr std::uint8_t kVisited = 2;
constexpr std::uint8_t kPlaced = 4;
constexpr std::int32_t kHead = -2; // the chain's head, standing in front of the first record

// The chain as a doubly linked list for the length of one sort: the predecessor of each
// record comes from a side table, so moving a record never searches the chain.
class ChainSorter {
public:
    explicit ChainSorter(model::Workbook& book)
        : book_(book), chain_(book.chain()), store_(model::formulaStore()),
          previousOf_(static_cast<std::size_t>(store_.handleLimit()), kNoHandle) {
        std::int32_t previous = kHead;
        for (std::int32_t at = chain_.head; at != kNoHandle; at = store_[at].next) {
            previousOf_[static_cast<std::size_t>(at)] = previous;
            store_[at].flags = kSorting;
            previous = at;
        }
    }

    void sort() {
        chain_.circular = false;
        std::int32_t previous = kHead;
        for (std::int32_t r = nextOf(previous); r != kNoHandle; r = nextOf(previous)) {
            model::Formula& record = store_[r];
            if (record.flags & kVisited) {
                record.flags |= kPlaced;
                previous = r;
                continue;
            }
            record.flags |= kVisited;
            inspect(r, previous);
            if (nextOf(previous) == r) {
                store_[r].flags |= kPlaced;
                previous = r;
            }
        }
        chain_.needsReorder = false;
        chain_.relink();
    }

private:
    std::int32_t nextOf(std::int32_t at) const {
        return at == kHead ? chain_.head : store_[at].next;
    }
    void setNext(std::int32_t at, std::int32_t next) {
        if (at == kHead)
            chain_.head = next;
        else
            store_[at].next = next;
        if (next != kNoHandle)
            previousOf_[static_cast<std::size_t>(next)] = at;
        else
            chain_.tail = at == kHead ? kNoHandle : at;
    }

    // Moves a record that is not placed yet to stand directly after `previous`.
    void moveAfter(std::int32_t record, std::int32_t previous) {
        if (nextOf(previous) == record)
            return;
        const std::int32_t before = previousOf_[static_cast<std::size_t>(record)];
        setNext(before, store_[record].next);
        setNext(record, nextOf(previous));
        setNext(previous, record);
    }

    // A formula outside the chain keeps the result it has (a file's formula that the program
    // cannot compute): nothing to order.
    void dependOn(std::int32_t record, std::int32_t previous) {
        if (!chain_.contains(record))
            return;
        const std::uint8_t flags = store_[record].flags;
        if (flags & kPlaced)
            return;
        if (flags & kVisited)
            chain_.circular = true;
        moveAfter(record, previous);
    }

    void visitRange(int sheet, const model::RangeRef& range, std::int32_t previous) {
        const model::Sheet& cells = book_.sheet(sheet);
        const int firstRow = std::min(range.firstRow, range.lastRow);
        const int lastRow = std::max(range.firstRow, range.lastRow);
        const int firstColumn = std::min(range.firstColumn, range.lastColumn);
        const int lastColumn = std::max(range.firstColumn, range.lastColumn);
        for (int row = cells.nextRow(firstRow - 1); row <= lastRow; row = cells.nextRow(row)) {
            const model::Row* record = cells.rowAt(row);
            const int end = std::min<int>(lastColumn, record->cells.size() - 1);
            for (int column = std::max<int>(firstColumn, record->firstColumn); column <= end; ++column) {
                const model::CellValue& value = record->cells[column].value;
                if (value.kind == model::ValueKind::FormulaLink)
                    dependOn(value.asInteger(), previous);
            }
        }
    }

    void inspect(std::int32_t r, std::int32_t previous) {
        const model::Formula& record = store_[r];
        const FormulaOrigin origin = record.origin();
        const auto code = model::formulaPool().code(record.code);
        walkCode(code, [&](Opcode opcode, std::size_t at) {
            forEachReferencedArea(opcode, code, at, origin, book_.sheetCount(),
                                  [&](int sheet, const model::RangeRef& range) {
                                      visitRange(sheet, range, previous);
                                  });
        });
    }

    model::Workbook& book_;
    model::RecalcChain& chain_;
    model::FormulaStore& store_;
    std::vector<std::int32_t> previousOf_;
};

bool callsVolatile(std::span<const std::uint8_t> code) {
    bool found = false;
    walkCode(code, [&](Opcode opcode, std::size_t at) {
        if (opcode != Opcode::Call)
            return;
        const int function = readOperand<std::uint16_t>(code, at + 1);
        found = found || functionReads(function) == FunctionReads::Volatile;
    });
    return found;
}

// Runs formulas with the caller's pending error put aside: errors met on the way stay in the
// cells as error values. Only running out of memory is reported, because then not every
// result is right, and a linked file too new to read, which the user can do something about.
template <class Work> void evaluateQuietly(Work&& work) {
    model::ErrorCode reported = model::ErrorCode::None;
    {
        const model::PendingErrorScope outside(model::PendingErrorScope::WhileActing::ClearPending);
        work();
        const model::ErrorCode code = model::currentError();
        if (code == model::ErrorCode::OutOfMemory || code == model::ErrorCode::NewerVersion)
            reported = code;
    }
    if (reported != model::ErrorCode::None)
        model::setError(reported);
}

// The index that answers for the workbook as it stands, building it on first use; none when
// the chain, sheets or names changed since the last full recalculation.
DependencyIndex* currentIndex(model::Workbook& book) {
    model::RecalcChain& chain = book.chain();
    auto* index = static_cast<DependencyIndex*>(chain.companion.get());
    if (!index || chain.needsReorder || chain.changesOverflowed ||
        index->version() != chain.structureVersion)
        return nullptr;
    if (!index->built())
        index->build(book);
    return index;
}

// Evaluates the marked formulas in chain order. Evaluating one marks the formulas that read
// it: those standing after it in this pass, those at or before it (cycles, names) in the
// next one, which is where a full pass would see the new value too.
class ChangePass {
public:
    explicit ChangePass(DependencyIndex& index)
        : index_(index), queued_(static_cast<std::size_t>(index.formulaCount()), 0) {}

    void markReadersOf(const model::ChangedCell& cell) {
        index_.forEachReader(cell.sheet, cell.column, cell.row,
                             [&](std::int32_t reader) { queue(reader); });
    }
    void queue(std::int32_t position) {
        if (queued_[static_cast<std::size_t>(position)])
            return;
        queued_[static_cast<std::size_t>(position)] = 1;
        pending_.push(position);
    }
    void takeCarried() {
        std::vector<std::int32_t> carried;
        carried.swap(index_.carried());
        for (const std::int32_t position : carried) {
            index_.carriedMarks()[static_cast<std::size_t>(position)] = 0;
            queue(position);
        }
    }

    std::int64_t run(model::Workbook& book) {
        Evaluator& engine = evaluator();
        model::FormulaStore& store = model::formulaStore();
        std::int64_t evaluated = 0;
        while (!pending_.empty()) {
            const std::int32_t position = pending_.top();
            pending_.pop();
            const std::int32_t record = index_.recordAt(position);
            engine.evaluateFormula(book, record);
            ++evaluated;
            // A task function may have added or removed formulas, sheets or names: the
            // positions no longer hold, and the caller starts over with a full pass.
            if (book.chain().structureVersion != index_.version())
                return evaluated;
            const model::Formula& formula = store[record];
            index_.forEachReader(formula.sheet, formula.column, formula.row,
                                 [&](std::int32_t reader) {
                                     if (reader > position)
                                         queue(reader);
                                     else
                                         carry(reader);
                                 });
        }
        return evaluated;
    }

private:
    void carry(std::int32_t position) {
        std::uint8_t& mark = index_.carriedMarks()[static_cast<std::size_t>(position)];
        if (!mark) {
            mark = 1;
            index_.carried().push_back(position);
        }
    }

    DependencyIndex& index_;
    std::vector<std::uint8_t> queued_;
    std::priority_queue<std::int32_t, std::vector<std::int32_t>, std::greater<>> pending_;
};

} // namespace

void sortChain(model::Workbook& book) {
    ChainSorter(book).sort();
}

void recalculate(model::Workbook& book) {
    model::RecalcChain& chain = book.chain();
    chain.forgetChangedCells();
    evaluateQuietly([&] {
        if (chain.needsReorder)
            sortChain(book);
        chain.companion = std::make_unique<DependencyIndex>(chain.structureVersion);
        Evaluator& engine = evaluator();
        model::FormulaStore& store = model::formulaStore();
        for (std::int32_t at = chain.head; at != kNoHandle; at = store[at].next)
            engine.evaluateFormula(book, at);
    });
}

RecalcReport recalculateChanges(model::Workbook& book) {
    DependencyIndex* index = currentIndex(book);
    if (!index) {
        recalculate(book);
        return RecalcReport{true, book.chain().length()};
    }
    std::vector<model::ChangedCell> changed;
    changed.swap(book.chain().changedCells);
    std::int64_t evaluated = 0;
    evaluateQuietly([&] {
        ChangePass pass(*index);
        pass.takeCarried();
        for (const std::int32_t position : index->alwaysEvaluated())
            pass.queue(position);
        for (const model::ChangedCell& cell : changed)
            pass.markReadersOf(cell);
        evaluated = pass.run(book);
    });
    if (book.chain().structureVersion == index->version())
        return RecalcReport{false, evaluated};
    recalculate(book);
    return RecalcReport{true, evaluated + book.chain().length()};
}

void recalculateAfterChange(model::Workbook& book) {
    model::RecalcChain& chain = book.chain();
    if (chain.deferDepth > 0)
        chain.deferredRecalculation = true;
    else
        recalculateChanges(book);
}

DeferredRecalculation::DeferredRecalculation(model::Workbook& book) : book_(book) {
    ++book.chain().deferDepth;
}

DeferredRecalculation::~DeferredRecalculation() {
    model::RecalcChain& chain = book_.chain();
    if (--chain.deferDepth > 0 || !chain.deferredRecalculation)
        return;
    chain.deferredRecalculation = false;
    recalculateChanges(book_);
}

std::size_t dependencyIndexBytes(model::Workbook& book) {
    const DependencyIndex* index = currentIndex(book);
    return index ? index->memoryBytes() : 0;
}

bool chainCallsVolatileFunction(model::Workbook& book) {
    model::FormulaStore& store = model::formulaStore();
    for (std::int32_t at = book.chain().head; at != kNoHandle; at = store[at].next) {
        if (callsVolatile(model::formulaPool().code(store[at].code)))
            return true;
    }
    return false;
}

} // namespace vexa::formula
