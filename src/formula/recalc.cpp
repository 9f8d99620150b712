#include "recalc.h"

#include "evaluator.h"
#include "reference.h"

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

    void dependOn(std::int32_t record, std::int32_t previous) {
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
        const FormulaOrigin origin{record.row, record.column, record.sheet};
        const auto code = model::formulaPool().code(record.code);
        walkCode(code, [&](Opcode opcode, std::size_t at) {
            switch (opcode) {
            case Opcode::CellReference: {
                const CellPosition cell = resolve(readOperand<CellRef>(code, at + 1), origin);
                visitRange(origin.sheet, model::RangeRef{std::uint16_t(cell.row), std::int16_t(cell.column),
                                                         std::uint16_t(cell.row), std::int16_t(cell.column)},
                           previous);
                break;
            }
            case Opcode::RangeReference:
                visitRange(origin.sheet, resolveRange(readOperand<RangeRef>(code, at + 1), origin),
                           previous);
                break;
            case Opcode::QualifiedCell:
            case Opcode::QualifiedRange: {
                const auto ref = readOperand<QualifiedRef>(code, at + 1);
                if (ref.book != 0 || ref.firstSheet >= book_.sheetCount() ||
                    ref.lastSheet >= book_.sheetCount())
                    break;
                RangeRef area = ref.area;
                if (opcode == Opcode::QualifiedCell)
                    area.second = area.first;
                const model::RangeRef range = resolveRange(area, origin);
                for (int sheet = std::min(ref.firstSheet, ref.lastSheet);
                     sheet <= std::max(ref.firstSheet, ref.lastSheet); ++sheet)
                    visitRange(sheet, range, previous);
                break;
            }
            default: break;
            }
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
        const auto index = static_cast<FunctionId>(readOperand<std::uint16_t>(code, at + 1));
        found = found || index == FunctionId::Rand || index == FunctionId::Now ||
                index == FunctionId::Today;
    });
    return found;
}

} // namespace

void sortChain(model::Workbook& book) { ChainSorter(book).sort(); }

void recalculate(model::Workbook& book) {
    bool exhausted = false;
    {
        const model::PendingErrorScope outside(model::PendingErrorScope::WhileActing::ClearPending);
        if (book.chain().needsReorder)
            sortChain(book);
        Evaluator& engine = evaluator();
        model::FormulaStore& store = model::formulaStore();
        for (std::int32_t at = book.chain().head; at != kNoHandle; at = store[at].next)
            engine.evaluateFormula(book, at);
        exhausted = model::outOfMemoryPending();
    }
    if (exhausted)
        model::setError(model::ErrorCode::OutOfMemory);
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
