/*
 * Builds the dependency index in one pass over the chain. build numbers each chained formula by
 * its position, then a ReadCollector walks each formula's code, following defined names, and
 * gathers (cell key, position) and (area key, position) pairs. Single cells go into a sorted
 * multimap. indexAreas keeps each distinct rectangle once, with its readers as a slice, and files
 * its number under every one-column, 256-row bucket it covers. Formulas whose reads cannot be
 * known in advance go to the always list, and collectCarried adds the readers of formulas standing
 * at or after them. Each pair list is freed as soon as it has been folded into its table.
 */
#include "dependency_index.h"

#include "function_table.h"
#include "reference.h"

namespace vexa::formula {
namespace {

using Pairs = std::vector<std::pair<std::uint64_t, std::int32_t>>;

// Names used inside names are followed this deep; a deeper formula is simply evaluated on
// every recalculation.
constexpr int kMaxNameNesting = 16;

// Puts the smaller row and column first, so that the key and bucket loops below can run from first
// to last.
model::RangeRef ordered(const model::RangeRef& range) {
    return model::RangeRef{
        std::min(range.firstRow, range.lastRow), std::min(range.firstColumn, range.lastColumn),
        std::max(range.firstRow, range.lastRow), std::max(range.firstColumn, range.lastColumn)};
}

// Packs the sheet into bits 48 to 63, the first row into bits 32 to 47, the first column's low 8
// bits into 24 to 31, the last row into 8 to 23 and the last column's low 8 bits into 0 to 7. For
// example, sheet 1 with rows 2 to 9 and columns 0 to 3 gives (1<<48)|(2<<32)|(9<<8)|3. Sorting
// these keys orders rectangles by sheet, then by first row.
std::uint64_t areaKey(int sheet, const model::RangeRef& range) {
    return (std::uint64_t(std::uint16_t(sheet)) << 48) | (std::uint64_t(range.firstRow) << 32) |
           (std::uint64_t(std::uint8_t(range.firstColumn)) << 24) |
           (std::uint64_t(range.lastRow) << 8) | std::uint8_t(range.lastColumn);
}

// Reverses areaKey except for the sheet, which indexAreas takes from the top 16 bits itself. Only
// columns 0 to 255 come back unchanged.
model::RangeRef areaOfKey(std::uint64_t key) {
    return model::RangeRef{std::uint16_t(key >> 32), std::int16_t(std::uint8_t(key >> 24)),
                           std::uint16_t(key >> 8), std::int16_t(std::uint8_t(key))};
}

// Counts capacity, not size, so that reserved but unused slots are included in the memory figure.
template <class T> std::size_t bytesOf(const std::vector<T>& list) {
    return list.capacity() * sizeof(T);
}

} // namespace

// Gathers the cells and rectangles that a formula's code reads, following defined names.
class DependencyIndex::ReadCollector {
public:
    ReadCollector(model::Workbook& book, Pairs& cells, Pairs& areas)
        : book_(book), cells_(cells), areas_(areas) {}

    // False when what the code reads cannot be known before it runs.
    bool collect(std::span<const std::uint8_t> code, const FormulaOrigin& origin,
                 std::int32_t reader, int nameDepth) {
        // Once false, known stays false, but the walk goes on so that every readable area is still
        // recorded.
        bool known = true;
        walkCode(code, [&](Opcode opcode, std::size_t at) {
            const bool local = forEachReferencedArea(
                opcode, code, at, origin, book_.sheetCount(),
                [&](int sheet, const model::RangeRef& range) { addArea(sheet, range, reader); });
            // Another workbook's values change without this one knowing.
            known = known && local;
            switch (opcode) {
            case Opcode::Name:
                // addName comes first so that a name's reads are gathered even after the formula
                // is already known to need evaluating every time.
                known =
                    addName(readOperand<std::uint16_t>(code, at + 1), origin, reader, nameDepth) &&
                    known;
                break;
            case Opcode::Call: {
                const int function = readOperand<std::uint16_t>(code, at + 1);
                // Any function that reads more than its inputs, for example a volatile one, makes
                // the reads unknown.
                known = known && functionReads(function) == FunctionReads::Inputs;
                break;
            }
            case Opcode::LoadVariable:
            case Opcode::RunTask:
                // A task variable or a task run can read anything at run time.
                known = false;
                break;
            default:
                break;
            }
        });
        return known;
    }

private:
    void addArea(int sheet, const model::RangeRef& range, std::int32_t reader) {
        const model::RangeRef area = ordered(range);
        // A one-cell rectangle, after ordering, goes into the cell table, so forEachReader finds
        // it with a single lookup rather than through the buckets.
        if (area.firstRow == area.lastRow && area.firstColumn == area.lastColumn)
            cells_.emplace_back(cellKey(sheet, area.firstColumn, area.firstRow), reader);
        else
            areas_.emplace_back(areaKey(sheet, area), reader);
    }

    // A name's code runs with the origin of the formula that uses it.
    bool addName(int index, const FormulaOrigin& origin, std::int32_t reader, int nameDepth) {
        // An index past the table, or a name without code, reads nothing, so it leaves the reads
        // known.
        if (index >= book_.nameCount() || book_.name(index).code == model::kNoHandle)
            return true;
        // Past 16 levels the recursion stops and the reading formula falls back to being evaluated
        // every time.
        if (nameDepth >= kMaxNameNesting)
            return false;
        return collect(model::formulaPool().code(book_.name(index).code), origin, reader,
                       nameDepth + 1);
    }

    model::Workbook& book_;
    Pairs& cells_;
    Pairs& areas_;
};

// Sorts the pairs and drops exact duplicates, then groups equal keys. For example,
// (5,0),(5,2),(7,1) give keys [5,7], starts [0,2,3] and values [0,2,1], so key i owns
// values[starts[i]] up to starts[i+1]. With no pairs at all, starts still holds its closing entry
// 0.
void DependencyIndex::Multimap::assign(Pairs& pairs) {
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    keys.clear();
    starts.clear();
    values.clear();
    values.reserve(pairs.size());
    for (const auto& [key, value] : pairs) {
        if (keys.empty() || keys.back() != key) {
            keys.push_back(key);
            starts.push_back(static_cast<std::uint32_t>(values.size()));
        }
        values.push_back(value);
    }
    // The closing entry lets forEach read starts[at + 1] for the last key as well.
    starts.push_back(static_cast<std::uint32_t>(values.size()));
    keys.shrink_to_fit();
    starts.shrink_to_fit();
}

std::size_t DependencyIndex::Multimap::memoryBytes() const {
    return bytesOf(keys) + bytesOf(starts) + bytesOf(values);
}

std::int32_t DependencyIndex::positionOf(std::int32_t record) const {
    const auto at = static_cast<std::size_t>(record);
    // A record past the table gives -1, the same as a record that is not on the chain.
    return at < positionOf_.size() ? positionOf_[at] : -1;
}

void DependencyIndex::build(model::Workbook& book) {
    model::FormulaStore& store = model::formulaStore();
    // The table covers every handle the store can give out, so any record index can be looked up.
    positionOf_.assign(static_cast<std::size_t>(store.handleLimit()), -1);
    for (std::int32_t at = book.chain().head; at != model::kNoHandle; at = store[at].next) {
        positionOf_[static_cast<std::size_t>(at)] = static_cast<std::int32_t>(order_.size());
        order_.push_back(at);
    }
    Pairs cellPairs;
    Pairs areaPairs;
    ReadCollector collector(book, cellPairs, areaPairs);
    for (std::int32_t position = 0; position < formulaCount(); ++position) {
        const model::Formula& record = store[recordAt(position)];
        const FormulaOrigin origin{record.row, record.column, record.sheet};
        // The reader recorded is the chain position, not the record, so that collectCarried can
        // compare readers with positions.
        if (!collector.collect(model::formulaPool().code(record.code), origin, position, 0))
            always_.push_back(position);
    }
    cells_.assign(cellPairs);
    // Swapping with an empty vector releases the capacity, which clear would keep.
    Pairs().swap(cellPairs);
    indexAreas(areaPairs);
    carriedMarks_.assign(order_.size(), 0);
    collectCarried();
    built_ = true;
}

// Keeps each distinct rectangle once, with its readers, and files it under every bucket
// it covers.
void DependencyIndex::indexAreas(Pairs& areaPairs) {
    Multimap byKey;
    byKey.assign(areaPairs);
    Pairs().swap(areaPairs);
    // Area number n is the n-th distinct key, so areas_, areaStarts_ and the bucket values all
    // index by the same number.
    areaReaders_ = std::move(byKey.values);
    areaStarts_ = std::move(byKey.starts);
    Pairs bucketPairs;
    for (std::size_t number = 0; number < byKey.keys.size(); ++number) {
        const auto sheet = static_cast<std::uint16_t>(byKey.keys[number] >> 48);
        const model::RangeRef range = areaOfKey(byKey.keys[number]);
        areas_.push_back(Area{sheet, range});
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            // The test compares bucket indices rather than rows, so a range that starts in the
            // middle of a bucket still reaches its last bucket. For example, rows 250 to 260 visit
            // row 250 (bucket 0) and row 506 (bucket 1, equal to 260>>8), then stop at row 762
            // (bucket 2).
            for (int row = range.firstRow;
                 (row >> kBucketRowsShift) <= (range.lastRow >> kBucketRowsShift);
                 row += 1 << kBucketRowsShift)
                bucketPairs.emplace_back(bucketKey(sheet, column, row),
                                         static_cast<std::int32_t>(number));
        }
    }
    buckets_.assign(bucketPairs);
}

void DependencyIndex::collectCarried() {
    model::FormulaStore& store = model::formulaStore();
    for (std::int32_t position = 0; position < formulaCount(); ++position) {
        const model::Formula& record = store[recordAt(position)];
        // Looks up every reader of this formula's own cell. A reader at or before this position,
        // itself included when the formula refers to itself, would have run with a stale value.
        // For example, the formula at 3 reading the formula at 5 is carried when position 5 is
        // reached.
        forEachReader(record.sheet, record.column, record.row, [&](std::int32_t reader) {
            // The mark keeps each reader in carried_ only once, however many later formulas it
            // reads.
            if (reader <= position && !carriedMarks_[static_cast<std::size_t>(reader)]) {
                carriedMarks_[static_cast<std::size_t>(reader)] = 1;
                carried_.push_back(reader);
            }
        });
    }
}

std::size_t DependencyIndex::memoryBytes() const {
    return sizeof *this + bytesOf(order_) + bytesOf(positionOf_) + cells_.memoryBytes() +
           bytesOf(areas_) + bytesOf(areaStarts_) + bytesOf(areaReaders_) + buckets_.memoryBytes() +
           bytesOf(always_) + bytesOf(carried_) + bytesOf(carriedMarks_);
}

} // namespace vexa::formula
