#include "sort.h"

#include "filter.h"
#include "value_order.h"

#include "formula/evaluator.h"
#include "formula/recalc.h"
#include "formula/reference.h"

#include <cmath>
#include <numeric>

namespace vexa::editing {
namespace {

using model::Cell;
using model::CellValue;
using model::RangeRef;

constexpr std::u16string_view kSortStep = u"Sort";
constexpr std::u16string_view kColumnEntry = u"Column ";
constexpr std::u16string_view kRowEntry = u"Row ";
constexpr std::u16string_view kNoKeyEntry = u"(none)";

// The items of a sort are whole rows (by columns) or whole columns (by rows) of the range;
// a line is the other direction, across which the keys are read.
struct SortShape {
    int firstItem = 0;
    int itemCount = 0;
    int firstLine = 0;
    int lastLine = 0;
};

SortShape shapeOf(const RangeRef& range, const SortSettings& settings) {
    const int skip = settings.header ? 1 : 0;
    if (settings.byColumns)
        return {range.firstRow + skip, range.lastRow - range.firstRow + 1 - skip, range.firstColumn,
                range.lastColumn};
    return {range.firstColumn + skip, range.lastColumn - range.firstColumn + 1 - skip,
            range.firstRow, range.lastRow};
}

// Repeated keys sort nothing, as does a first key that is not set or a key that leaves the
// range.
bool keysUsable(const SortSettings& settings, const SortShape& shape) {
    const auto& k = settings.keys;
    if (k[0] == kNoSortKey || k[1] == k[0] ||
        (k[2] != kNoSortKey && (k[2] == k[0] || k[2] == k[1])))
        return false;
    for (const int key : k) {
        if (key < kNoSortKey || shape.firstLine + key > shape.lastLine)
            return false;
    }
    return true;
}

// The key values of every item, read once before anything moves: a formula by its cached
// result, a missing cell as absent.
class SortKeys {
public:
    SortKeys(const model::Sheet& sheet, const SortSettings& settings, const SortShape& shape)
        : settings_(settings), itemCount_(shape.itemCount) {
        for (int k = 0; k < kSortKeyCount; ++k) {
            if (settings.keys[static_cast<std::size_t>(k)] != kNoSortKey)
                used_[static_cast<std::size_t>(keyCount_++)] = k;
        }
        values_.resize(static_cast<std::size_t>(keyCount_ * itemCount_));
        present_.resize(values_.size());
        for (int k = 0; k < keyCount_; ++k) {
            for (int item = 0; item < itemCount_; ++item)
                read(sheet, shape, k, item);
        }
    }

    // Whether the item at a (the earlier) and the one at b must change places.
    bool outOfOrder(int a, int b) const {
        for (int k = 0; k < keyCount_; ++k) {
            const bool ascending = settings_.ascending[static_cast<std::size_t>(used_[k])];
            const int order =
                compareForOrder(at(k, a), at(k, b), ascending, settings_.caseSensitive);
            if (order != 0)
                return order > 0;
        }
        return false;
    }

private:
    void read(const model::Sheet& sheet, const SortShape& shape, int k, int item) {
        const int line = shape.firstLine + settings_.keys[static_cast<std::size_t>(used_[k])];
        const int itemLine = shape.firstItem + item;
        const Cell* cell =
            settings_.byColumns ? sheet.cellAt(line, itemLine) : sheet.cellAt(itemLine, line);
        const std::size_t slot = index(k, item);
        present_[slot] = cell != nullptr;
        if (cell)
            sheet.valueAt(settings_.byColumns ? line : itemLine,
                          settings_.byColumns ? itemLine : line, values_[slot]);
    }
    std::size_t index(int k, int item) const {
        return static_cast<std::size_t>(k * itemCount_ + item);
    }
    const CellValue* at(int k, int item) const {
        const std::size_t slot = index(k, item);
        return present_[slot] ? &values_[slot] : nullptr;
    }

    const SortSettings& settings_;
    int itemCount_;
    int keyCount_ = 0;
    std::array<int, kSortKeyCount> used_{}; // the settings' keys that are set, in order
    std::vector<CellValue> values_;
    std::vector<std::uint8_t> present_;
};

// The shell sort with halving gaps, run over item numbers instead of the rows themselves:
// floor(log2 n) passes, the gap halved before each, so the last pass has gap 1. It makes
// exactly the swaps the rows would see, so equal keys end in the order swapping rows gives.
std::vector<int> sortedOrder(const SortKeys& keys, int n) {
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    const int passes =
        static_cast<int>(std::log(static_cast<double>(n)) * 1.4426950420544162 + 0.00001);
    int gap = n;
    for (int pass = 0; pass < passes; ++pass) {
        gap /= 2;
        for (int j = 0; j + gap < n; ++j) {
            for (int k = j; k >= 0; k -= gap) {
                auto& earlier = order[static_cast<std::size_t>(k)];
                auto& later = order[static_cast<std::size_t>(k + gap)];
                if (!keys.outOfOrder(earlier, later))
                    break;
                std::swap(earlier, later);
            }
        }
    }
    return order;
}

// Stores a slot taken from elsewhere in the range as it is and moves its formula's origin
// along, as swapping cells does.
void placeSlot(model::Sheet& sheet, int column, int row, const Cell& cell) {
    sheet.writeCellRaw(column, row, cell);
    if (model::Formula* moved = sheet.formulaAt(column, row)) {
        moved->row = static_cast<std::uint16_t>(row);
        moved->column = static_cast<std::int16_t>(column);
    }
}

// Moves every slot of the range once: item i of the sorted order comes from item order[i].
// Returns whether a formula moved.
bool applyOrder(model::Sheet& sheet, const SortSettings& settings, const SortShape& shape,
                const std::vector<int>& order) {
    std::vector<Cell> slots(order.size());
    bool formulaMoved = false;
    const auto cellOf = [&](int line, int item) {
        return settings.byColumns ? std::pair{line, shape.firstItem + item}
                                  : std::pair{shape.firstItem + item, line};
    };
    for (int line = shape.firstLine; line <= shape.lastLine; ++line) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            const auto [column, row] = cellOf(line, order[i]);
            slots[i] = sheet.readCell(column, row);
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (order[i] == static_cast<int>(i))
                continue;
            const auto [column, row] = cellOf(line, static_cast<int>(i));
            placeSlot(sheet, column, row, slots[i]);
            formulaMoved |= slots[i].value.kind == model::ValueKind::FormulaLink;
        }
    }
    return formulaMoved;
}

// A moved formula reads other cells through its relative references, so the formulas it now
// depends on may stand after it in the recalculation order: the order must be sorted again.
void markOrderStale(model::Workbook& book) {
    book.chain().needsReorder = true;
    book.chain().noteStructureChanged();
}

// Rows that moved under an active filter carry values its criteria have not seen in their new
// places, so the filter decides again which rows it hides.
void refilterIfMet(model::Sheet& sheet, const RangeRef& range) {
    const model::AutoFilter& filter = sheet.autoFilter();
    if (filter.active && range.firstRow <= filter.range.lastRow &&
        range.lastRow > filter.range.firstRow && range.firstColumn <= filter.range.lastColumn &&
        range.lastColumn >= filter.range.firstColumn)
        applyFilter(sheet);
}

// 222: by columns, header, case sensitive, the three orders, the three keys.
void sortSelection(formula::Evaluator& e) {
    SortSettings settings;
    // Keys travel as 16-bit constants, a key not set as -1.
    for (int k = kSortKeyCount - 1; k >= 0; --k)
        settings.keys[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(e.takeInteger());
    for (int k = kSortKeyCount - 1; k >= 0; --k)
        settings.ascending[static_cast<std::size_t>(k)] = e.takeInteger() != 0;
    settings.caseSensitive = e.takeInteger() != 0;
    settings.header = e.takeInteger() != 0;
    settings.byColumns = e.takeInteger() != 0;
    if (model::Sheet* sheet = e.workbook().activeSheet())
        sortRange(*sheet, sheet->view().selection, settings);
}

void recordSortSettings(ProgramBuilder& program, const SortSettings& settings) {
    program.pushShort(settings.byColumns ? 1 : 0);
    program.pushShort(settings.header ? 1 : 0);
    program.pushShort(settings.caseSensitive ? 1 : 0);
    for (const bool ascending : settings.ascending)
        program.pushShort(ascending ? 1 : 0);
    for (const int key : settings.keys)
        program.pushShort(key);
}

} // namespace

SortSettings& sortSettings() {
    static SortSettings settings;
    return settings;
}

bool sortRange(model::Sheet& sheet, const RangeRef& range, const SortSettings& settings) {
    const SortShape shape = shapeOf(range, settings);
    if (shape.itemCount < 2 || !keysUsable(settings, shape))
        return true;
    return model::answerOutOfMemory(false, [&] {
        const SortKeys keys(sheet, settings, shape);
        const std::vector<int> order = sortedOrder(keys, shape.itemCount);
        if (applyOrder(sheet, settings, shape, order))
            markOrderStale(sheet.workbook());
        refilterIfMet(sheet, range);
        return true;
    });
}

bool prepareSortSelection(model::Workbook& book) {
    model::SheetView& view = book.activeSheet()->view();
    const RangeRef& selection = view.selection;
    if (selection.firstRow == selection.lastRow && selection.firstColumn == selection.lastColumn) {
        if (const auto region = book.activeSheet()->dataRegion(view.activeColumn, view.activeRow))
            view.selection = *region;
    }
    if (book.activeSheet()->mergedOverlaps(view.selection)) {
        model::setError(model::ErrorCode::CannotSortMerged);
        return false;
    }
    return true;
}

bool sortCommand(model::Workbook& book, const SortSettings& settings) {
    if (!prepareSortSelection(book))
        return false;
    ProgramBuilder redo;
    recordSelect(redo, book);
    recordSortSettings(redo, settings);
    redo.call(kSortSelection);
    redo.call(kRecalculate);
    ProgramBuilder undo;
    recordSnapshot(undo, book);
    undo.call(kRecalculate);
    return history().registerAndRun(book, redo, undo, std::u16string(kSortStep));
}

std::vector<std::u16string> sortKeyEntries(const model::Sheet& sheet, const RangeRef& range,
                                           bool byColumns, bool header, bool withNone) {
    std::vector<std::u16string> entries;
    if (withNone)
        entries.emplace_back(kNoKeyEntry);
    if (byColumns) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
            std::u16string text;
            if (header)
                sheet.textAt(column, range.firstRow, text);
            entries.push_back(text.empty()
                                  ? std::u16string(kColumnEntry) + formula::columnLetters(column)
                                  : text);
        }
        return entries;
    }
    const int last = std::min<int>(range.lastRow, range.firstRow + kMaxRowKeyEntries - 1);
    for (int row = range.firstRow; row <= last; ++row)
        entries.push_back(std::u16string(kRowEntry) + model::decimalText(row + 1));
    return entries;
}

SortDialogFields sortDialogFields(const SortSettings& settings) {
    SortDialogFields fields; // every key list opens on its first entry
    fields.ascending = settings.ascending;
    fields.header = settings.header;
    fields.caseSensitive = settings.caseSensitive;
    fields.sortRows = !settings.byColumns;
    return fields;
}

void acceptSortDialog(const SortDialogFields& fields, SortSettings& settings) {
    for (int k = 0; k < kSortKeyCount; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        settings.keys[i] = k == 0 ? fields.positions[i] : fields.positions[i] - 1;
        settings.ascending[i] = fields.ascending[i];
    }
    settings.header = fields.header;
    settings.caseSensitive = fields.caseSensitive;
    settings.byColumns = !fields.sortRows;
}

void installSortOperations() {
    formula::setFunctionHandler(kSortSelection, sortSelection);
}

} // namespace vexa::editing
