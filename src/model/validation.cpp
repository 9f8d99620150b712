#include "validation.h"

#include "pool.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace vexa::model {
namespace {

void retainCode(std::int32_t code) {
    if (code != kNoHandle)
        formulaPool().addRef(code);
}

void releaseCode(std::int32_t& code) {
    if (code != kNoHandle)
        formulaPool().release(code);
    code = kNoHandle;
}

bool sameCode(std::int32_t a, std::int32_t b) {
    if (a == kNoHandle || b == kNoHandle)
        return a == b;
    const auto codeA = formulaPool().code(a);
    const auto codeB = formulaPool().code(b);
    return std::equal(codeA.begin(), codeA.end(), codeB.begin(), codeB.end());
}

// The parts of a range left when a rectangle that meets it is taken out: the band above,
// the band below, and the pieces left and right of it within the rows the two share.
std::vector<RangeRef> piecesAround(const RangeRef& range, const RangeRef& hole) {
    std::vector<RangeRef> pieces;
    if (range.firstRow < hole.firstRow)
        pieces.push_back({range.firstRow, range.firstColumn,
                          static_cast<std::uint16_t>(hole.firstRow - 1), range.lastColumn});
    if (range.lastRow > hole.lastRow)
        pieces.push_back({static_cast<std::uint16_t>(hole.lastRow + 1), range.firstColumn,
                          range.lastRow, range.lastColumn});
    const auto firstRow = std::max(range.firstRow, hole.firstRow);
    const auto lastRow = std::min(range.lastRow, hole.lastRow);
    if (range.firstColumn < hole.firstColumn)
        pieces.push_back({firstRow, range.firstColumn, lastRow,
                          static_cast<std::int16_t>(hole.firstColumn - 1)});
    if (range.lastColumn > hole.lastColumn)
        pieces.push_back(
            {firstRow, static_cast<std::int16_t>(hole.lastColumn + 1), lastRow, range.lastColumn});
    return pieces;
}

// The rectangle of two ranges that touch along a whole side; none otherwise.
std::optional<RangeRef> joined(const RangeRef& a, const RangeRef& b) {
    const bool sameRows = a.firstRow == b.firstRow && a.lastRow == b.lastRow;
    const bool sameColumns = a.firstColumn == b.firstColumn && a.lastColumn == b.lastColumn;
    const bool sideBySide =
        sameRows && (a.lastColumn + 1 == b.firstColumn || b.lastColumn + 1 == a.firstColumn);
    const bool stacked =
        sameColumns && (a.lastRow + 1 == b.firstRow || b.lastRow + 1 == a.firstRow);
    if (!sideBySide && !stacked)
        return std::nullopt;
    return RangeRef{std::min(a.firstRow, b.firstRow), std::min(a.firstColumn, b.firstColumn),
                    std::max(a.lastRow, b.lastRow), std::max(a.lastColumn, b.lastColumn)};
}

} // namespace

// ---- rules ---------------------------------------------------------------------------------

ValidationRule::ValidationRule(const ValidationRule& other)
    : flags(other.flags), inputTitle(other.inputTitle), errorTitle(other.errorTitle),
      inputMessage(other.inputMessage), errorMessage(other.errorMessage), formula1(other.formula1),
      formula2(other.formula2), list(other.list) {
    retainCode(formula1);
    retainCode(formula2);
}

ValidationRule& ValidationRule::operator=(const ValidationRule& other) {
    if (this != &other) {
        ValidationRule copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ValidationRule::ValidationRule(ValidationRule&& other) noexcept
    : flags(other.flags), inputTitle(std::move(other.inputTitle)),
      errorTitle(std::move(other.errorTitle)), inputMessage(std::move(other.inputMessage)),
      errorMessage(std::move(other.errorMessage)),
      formula1(std::exchange(other.formula1, kNoHandle)),
      formula2(std::exchange(other.formula2, kNoHandle)), list(std::move(other.list)) {}

ValidationRule& ValidationRule::operator=(ValidationRule&& other) noexcept {
    if (this == &other)
        return *this;
    releaseCode(formula1);
    releaseCode(formula2);
    flags = other.flags;
    inputTitle = std::move(other.inputTitle);
    errorTitle = std::move(other.errorTitle);
    inputMessage = std::move(other.inputMessage);
    errorMessage = std::move(other.errorMessage);
    formula1 = std::exchange(other.formula1, kNoHandle);
    formula2 = std::exchange(other.formula2, kNoHandle);
    list = std::move(other.list);
    return *this;
}

ValidationRule::~ValidationRule() {
    releaseCode(formula1);
    releaseCode(formula2);
}

void ValidationRule::setType(ValidationType type) {
    flags = (flags & ~kValidationTypeMask) | static_cast<std::uint32_t>(type);
}

void ValidationRule::setStyle(ValidationStyle style) {
    flags = (flags & ~kValidationStyleMask) |
            (static_cast<std::uint32_t>(style) << kValidationStyleShift);
}

void ValidationRule::setOperator(ValidationOperator op) {
    flags = (flags & ~kValidationOperatorMask) |
            (static_cast<std::uint32_t>(op) << kValidationOperatorShift);
}

void ValidationRule::setFormula1(std::int32_t code) {
    releaseCode(formula1);
    formula1 = code;
}

void ValidationRule::setFormula2(std::int32_t code) {
    releaseCode(formula2);
    formula2 = code;
}

bool operator==(const ValidationRule& a, const ValidationRule& b) {
    return a.flags == b.flags && a.inputTitle == b.inputTitle && a.errorTitle == b.errorTitle &&
           a.inputMessage == b.inputMessage && a.errorMessage == b.errorMessage &&
           sameCode(a.formula1, b.formula1) && sameCode(a.formula2, b.formula2) && a.list == b.list;
}

// ---- the list ------------------------------------------------------------------------------

int ValidationList::ruleAt(const RangeRef& range) const {
    for (int i = size() - 1; i >= 0; --i) {
        if (range.within(entries_[static_cast<std::size_t>(i)].range))
            return i;
    }
    return -1;
}

int ValidationList::ruleAt(int column, int row) const {
    const auto cell = RangeRef{static_cast<std::uint16_t>(row), static_cast<std::int16_t>(column),
                               static_cast<std::uint16_t>(row), static_cast<std::int16_t>(column)};
    return ruleAt(cell);
}

int ValidationList::shareCount(int index) const {
    const ValidationRule* rule = (*this)[index].rule.get();
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
        return entry.rule.get() == rule;
    }));
}

std::shared_ptr<ValidationRule> ValidationList::sharedEqual(const ValidationRule& rule) const {
    for (const ValidationEntry& entry : entries_) {
        if (*entry.rule == rule)
            return entry.rule;
    }
    return nullptr;
}

void ValidationList::add(const ValidationRule& rule, const RangeRef& range, int index) {
    std::shared_ptr<ValidationRule> shared = sharedEqual(rule);
    if (!shared)
        shared = std::make_shared<ValidationRule>(rule);
    index = std::clamp(index, 0, size());
    entries_.insert(entries_.begin() + index, ValidationEntry{std::move(shared), range});
}

void ValidationList::addShared(int ruleOf, const RangeRef& range, int index) {
    std::shared_ptr<ValidationRule> shared = (*this)[ruleOf].rule;
    index = std::clamp(index, 0, size());
    entries_.insert(entries_.begin() + index, ValidationEntry{std::move(shared), range});
}

void ValidationList::remove(int index) {
    if (index >= 0 && index < size())
        entries_.erase(entries_.begin() + index);
}

void ValidationList::replaceRule(int index, const ValidationRule& rule) {
    if (index >= 0 && index < size())
        *entries_[static_cast<std::size_t>(index)].rule = rule;
}

void ValidationList::cut(const RangeRef& rectangle) {
    for (int i = 0; i < size();) {
        const ValidationEntry entry = entries_[static_cast<std::size_t>(i)];
        if (!entry.range.intersects(rectangle)) {
            ++i;
            continue;
        }
        const std::vector<RangeRef> pieces = entry.range.within(rectangle)
                                                 ? std::vector<RangeRef>{}
                                                 : piecesAround(entry.range, rectangle);
        auto at = entries_.erase(entries_.begin() + i);
        for (const RangeRef& piece : pieces)
            at = entries_.insert(at, ValidationEntry{entry.rule, piece}) + 1;
        i += static_cast<int>(pieces.size());
    }
}

namespace {

// The entries of one rule that touch a range along a whole side, found through the edges
// they start or end at, so that a list of many entries is joined without comparing every pair.
class EdgeIndex {
public:
    void add(const ValidationEntry& entry, int position) {
        for (const Key& key : ownEdges(entry))
            positions_[key].insert(position);
    }
    void remove(const ValidationEntry& entry, int position) {
        for (const Key& key : ownEdges(entry))
            positions_[key].erase(position);
    }
    // The positions of the entries of the entry's rule that touch its range along a side,
    // ascending.
    std::vector<int> neighbours(const ValidationEntry& entry) const {
        std::vector<int> found;
        for (const Key& key : facingEdges(entry)) {
            if (const auto at = positions_.find(key); at != positions_.end())
                found.insert(found.end(), at->second.begin(), at->second.end());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    enum Side { Top, Bottom, Left, Right };
    using Key = std::tuple<const ValidationRule*, int, int, int, int>;

    // A side of a range: which side, the line it lies on, and the span it covers.
    static std::array<Key, 4> ownEdges(const ValidationEntry& entry) {
        const RangeRef& r = entry.range;
        const ValidationRule* rule = entry.rule.get();
        return {Key{rule, Top, r.firstRow, r.firstColumn, r.lastColumn},
                Key{rule, Bottom, r.lastRow, r.firstColumn, r.lastColumn},
                Key{rule, Left, r.firstColumn, r.firstRow, r.lastRow},
                Key{rule, Right, r.lastColumn, r.firstRow, r.lastRow}};
    }
    // The sides of other ranges that would lie against this range's sides.
    static std::array<Key, 4> facingEdges(const ValidationEntry& entry) {
        const RangeRef& r = entry.range;
        const ValidationRule* rule = entry.rule.get();
        return {Key{rule, Bottom, r.firstRow - 1, r.firstColumn, r.lastColumn},
                Key{rule, Top, r.lastRow + 1, r.firstColumn, r.lastColumn},
                Key{rule, Right, r.firstColumn - 1, r.firstRow, r.lastRow},
                Key{rule, Left, r.lastColumn + 1, r.firstRow, r.lastRow}};
    }

    std::map<Key, std::set<int>> positions_;
};

// The live entries by the columns their ranges cover, to tell quickly whether an entry that
// stands between two others in the list meets a range. A range wider than a few columns is
// kept once among the wide ones, which every question looks at.
class ColumnIndex {
public:
    void add(const RangeRef& range, int position) { change(range, position, true); }
    void remove(const RangeRef& range, int position) { change(range, position, false); }
    // Whether an entry at a position strictly between the two meets the range.
    bool anyBetweenMeets(int earlier, int later, const RangeRef& range,
                         const std::vector<ValidationEntry>& entries) const {
        const auto meets = [&](const std::set<int>& positions) {
            for (auto at = positions.upper_bound(earlier); at != positions.end() && *at < later;
                 ++at) {
                if (entries[static_cast<std::size_t>(*at)].range.intersects(range))
                    return true;
            }
            return false;
        };
        if (meets(wide_))
            return true;
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            if (meets(byColumn_[static_cast<std::size_t>(column)]))
                return true;
        }
        return false;
    }

private:
    static constexpr int kNarrowest = 8;

    void change(const RangeRef& range, int position, bool adding) {
        const auto apply = [&](std::set<int>& positions) {
            adding ? (void)positions.insert(position) : (void)positions.erase(position);
        };
        if (range.lastColumn - range.firstColumn >= kNarrowest) {
            apply(wide_);
            return;
        }
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            apply(byColumn_[static_cast<std::size_t>(column)]);
    }

    std::array<std::set<int>, kColumnCount> byColumn_;
    std::set<int> wide_;
};

} // namespace

// Joining keeps positions fixed: an entry joined into an earlier one is only marked gone, and
// the list is compacted at the end. The pairs are joined in the order of a scan that always
// takes the first pair (by earlier entry, then later entry) that may join: after a join only
// pairs whose later entry is the one that grew can have become possible before it, so the scan
// steps back to the first such partner instead of starting over.
void ValidationList::join() {
    const int count = size();
    std::vector<bool> gone(static_cast<std::size_t>(count), false);
    EdgeIndex index;
    ColumnIndex columns;
    const auto entry = [&](int position) -> ValidationEntry& {
        return entries_[static_cast<std::size_t>(position)];
    };
    const auto track = [&](int position) {
        index.add(entry(position), position);
        columns.add(entry(position).range, position);
    };
    const auto untrack = [&](int position) {
        index.remove(entry(position), position);
        columns.remove(entry(position).range, position);
    };
    for (int position = 0; position < count; ++position)
        track(position);
    // No live entry between the two meets the later one's range.
    const auto mayJoin = [&](int earlier, int later) {
        return !columns.anyBetweenMeets(earlier, later, entry(later).range, entries_);
    };
    int position = 0;
    while (position < count) {
        if (gone[static_cast<std::size_t>(position)]) {
            ++position;
            continue;
        }
        int partner = -1;
        for (const int other : index.neighbours(entry(position))) {
            if (other > position && mayJoin(position, other)) {
                partner = other;
                break;
            }
        }
        if (partner < 0) {
            ++position;
            continue;
        }
        untrack(position);
        untrack(partner);
        entry(position).range = *joined(entry(position).range, entry(partner).range);
        gone[static_cast<std::size_t>(partner)] = true;
        track(position);
        for (const int other : index.neighbours(entry(position))) {
            if (other < position && mayJoin(other, position)) {
                position = other;
                break;
            }
        }
    }
    std::size_t kept = 0;
    for (std::size_t at = 0; at < entries_.size(); ++at) {
        if (gone[at])
            continue;
        if (kept != at)
            entries_[kept] = std::move(entries_[at]);
        ++kept;
    }
    entries_.resize(kept);
}

void ValidationList::shift(bool rows, int at, int count) {
    std::erase_if(entries_, [&](ValidationEntry& entry) {
        return !shiftRange(entry.range, rows, at, count);
    });
}

} // namespace vexa::model
