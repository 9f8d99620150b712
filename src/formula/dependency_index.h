#pragma once
// Which formulas read which cells, so that a recalculation after a few cell writes evaluates
// only the formulas those writes can reach. The index is built from the compiled code of the
// chain as it stands after a full recalculation and is thrown away whenever the chain, the
// sheets or the defined names change; it never changes in place.
//
// Cells read one by one are kept in a sorted key table; every distinct rectangle is kept once
// with the list of its readers, and is found through buckets of one column by 256 rows, so a
// written cell looks at the few rectangles that cover its bucket, never at all of them.

#include "model/model.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vexa::formula {

class DependencyIndex final : public model::ChainCompanion {
public:
    // An index not built yet, valid for the workbook's current structure.
    explicit DependencyIndex(std::uint64_t structureVersion) : version_(structureVersion) {}

    std::uint64_t version() const { return version_; }
    bool built() const { return built_; }
    // Numbers the chain and records what every formula reads. The formulas that must be
    // evaluated on the next recalculation start as those that always must (volatile calls,
    // references known only at run time, other workbooks) and those that read a formula
    // standing at or after them (cycles, names): a full pass would compute them again.
    void build(model::Workbook& book);

    std::int32_t formulaCount() const { return static_cast<std::int32_t>(order_.size()); }
    std::int32_t recordAt(std::int32_t position) const {
        return order_[static_cast<std::size_t>(position)];
    }
    std::int32_t positionOf(std::int32_t record) const;
    // The formulas evaluated on every recalculation, by position.
    const std::vector<std::int32_t>& alwaysEvaluated() const { return always_; }
    // Calls visit(position) for each formula that reads the cell.
    template <class Visit> void forEachReader(int sheet, int column, int row, Visit&& visit) const;
    // Bytes held by the index.
    std::size_t memoryBytes() const;

    // Formulas left to the next recalculation: they read a formula evaluated after them.
    std::vector<std::int32_t>& carried() { return carried_; }
    std::vector<std::uint8_t>& carriedMarks() { return carriedMarks_; }

private:
    struct Area {
        std::uint16_t sheet;
        model::RangeRef range;
    };

    // A sorted key table and, per key, a slice of a value list.
    struct Multimap {
        std::vector<std::uint64_t> keys;
        std::vector<std::uint32_t> starts; // one more than keys
        std::vector<std::int32_t> values;

        // From (key, value) pairs, which it sorts.
        void assign(std::vector<std::pair<std::uint64_t, std::int32_t>>& pairs);
        template <class Visit> void forEach(std::uint64_t key, Visit&& visit) const;
        std::size_t memoryBytes() const;
    };

    class ReadCollector;
    void indexAreas(std::vector<std::pair<std::uint64_t, std::int32_t>>& areaPairs);
    void collectCarried();

    std::uint64_t version_;
    bool built_ = false;
    std::vector<std::int32_t> order_;       // record by position
    std::vector<std::int32_t> positionOf_;  // position by record; -1 when not chained
    Multimap cells_;                        // cell key -> reader positions
    std::vector<Area> areas_;               // distinct rectangles
    std::vector<std::uint32_t> areaStarts_; // area number -> slice of areaReaders_
    std::vector<std::int32_t> areaReaders_;
    Multimap buckets_; // bucket key -> area numbers
    std::vector<std::int32_t> always_;
    std::vector<std::int32_t> carried_;
    std::vector<std::uint8_t> carriedMarks_;
};

inline std::uint64_t cellKey(int sheet, int column, int row) {
    return (std::uint64_t(std::uint16_t(sheet)) << 32) | (std::uint64_t(std::uint16_t(row)) << 16) |
           std::uint8_t(column);
}

inline constexpr int kBucketRowsShift = 8;

inline std::uint64_t bucketKey(int sheet, int column, int row) {
    return (std::uint64_t(std::uint16_t(sheet)) << 32) |
           (std::uint64_t(std::uint8_t(column)) << 16) | std::uint32_t(row >> kBucketRowsShift);
}

template <class Visit>
void DependencyIndex::Multimap::forEach(std::uint64_t key, Visit&& visit) const {
    const auto found = std::lower_bound(keys.begin(), keys.end(), key);
    if (found == keys.end() || *found != key)
        return;
    const auto at = static_cast<std::size_t>(found - keys.begin());
    for (std::uint32_t i = starts[at]; i < starts[at + 1]; ++i)
        visit(values[i]);
}

template <class Visit>
void DependencyIndex::forEachReader(int sheet, int column, int row, Visit&& visit) const {
    cells_.forEach(cellKey(sheet, column, row), visit);
    buckets_.forEach(bucketKey(sheet, column, row), [&](std::int32_t area) {
        const Area& candidate = areas_[static_cast<std::size_t>(area)];
        if (candidate.sheet == sheet && candidate.range.contains(column, row))
            for (std::uint32_t i = areaStarts_[std::size_t(area)];
                 i < areaStarts_[std::size_t(area) + 1]; ++i)
                visit(areaReaders_[i]);
    });
}

} // namespace vexa::formula
