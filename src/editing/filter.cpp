/*
 * Filters the rows of a sheet's AutoFilter: the filter range's first row is the header and every
 * row below it is data. applyFilter first shows the data rows again, then lets each column with
 * criteria hide the rows it rejects, so a row stays visible only when it passes every column;
 * afterwards the workbook is recalculated. filterCommand starts or stops the filter. The dialog
 * functions convert stored criteria to and from dialog fields, and confirmFilterFields stores them
 * and reapplies the filter. The remaining functions place and test the header buttons and collect
 * a column's distinct values for a list.
 */
#include "filter.h"

#include "sort.h"
#include "value_order.h"

#include "display/display.h"
#include "formula/recalc.h"
#include "functions/compare.h"
#include "functions/text_units.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace vexa::editing {
namespace {

using model::CellValue;
using model::FilterCriteria;
using model::FilterKind;
using model::FilterOperator;
using model::ValueKind;

// A Top count is kept between 1 and 100, with 10 when the field does not read as a number.
constexpr int kLargestTopCount = 100;
constexpr int kDefaultTopCount = 10;
// Criterion texts are cut to this many units; at most this many distinct values are gathered.
constexpr std::size_t kLongestCriterionText = 200;
constexpr std::size_t kMostDistinctValues = 51;
constexpr int kDistinctValueWidth = 100;

// The data rows of a filter: every row of its range below the header.
struct DataRows {
    int first;
    int last;
    // Never negative: a range that is only its header gives last = first - 1 and a count of 0.
    int count() const { return std::max(last - first + 1, 0); }
};

DataRows dataRowsOf(const model::AutoFilter& filter) {
    // The header row never counts as data.
    return {filter.range.firstRow + 1, filter.range.lastRow};
}

template <class Fails> void hideFailingRows(model::Sheet& sheet, DataRows rows, Fails fails) {
    // Stops as soon as an error is pending; rows already hidden stay hidden.
    for (int row = rows.first; row <= rows.last && !model::errorPending(); ++row) {
        if (fails(row))
            sheet.setRowHidden(row, true);
    }
}

CellValue valueOf(const model::Sheet& sheet, int column, int row) {
    CellValue value;
    sheet.valueAt(column, row, value);
    return value;
}

// ---- Top ---------------------------------------------------------------------------------------

// The rows a Top criterion keeps. Picking one row after another, each time the largest (or
// smallest) value left with empty cells last and the later row winning among equals, chooses
// the first N rows of one order: by that comparison (with the sort settings' case switch),
// then by row from the bottom. A partial selection over that order finds the same rows without
// N passes. N comes clamped to the rows present, since a file may hold any count.
std::vector<bool> topRows(const model::Sheet& sheet, int column, DataRows rows,
                          const FilterCriteria& criteria) {
    // A count of 0 chooses no row, so every data row is hidden.
    const int picks = std::clamp(criteria.topCount, 0, rows.count());
    std::vector<CellValue> values(static_cast<std::size_t>(rows.count()));
    for (int i = 0; i < rows.count(); ++i)
        sheet.valueAt(column, rows.first + i, values[static_cast<std::size_t>(i)]);
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    // largest of 0 orders smallest first.
    const bool ascending = criteria.largest == 0;
    const auto pickedEarlier = [&](int a, int b) {
        const int compared = compareForOrder(&values[static_cast<std::size_t>(a)],
                                             &values[static_cast<std::size_t>(b)], ascending,
                                             sortSettings().caseSensitive);
        // Ties go to the later row: among values 5, 9, 9, 2 on rows 10 to 13, a top 1 of the
        // largest keeps row 12.
        return compared != 0 ? compared < 0 : a > b;
    };
    const auto end = order.begin() + picks;
    // With every row picked there is nothing to partition; otherwise only the first picks entries
    // matter, in any order among themselves.
    if (end != order.end())
        std::nth_element(order.begin(), end, order.end(), pickedEarlier);
    std::vector<bool> chosen(values.size());
    for (auto it = order.begin(); it != end; ++it)
        chosen[static_cast<std::size_t>(*it)] = true;
    return chosen;
}

// ---- Custom ------------------------------------------------------------------------------------

std::u16string upperCased(std::u16string_view text) {
    std::u16string upper(text);
    // Upper-cases each UTF-16 unit on its own, which makes text operators ignore case.
    for (char16_t& unit : upper)
        unit = functions::upperCase(unit);
    return upper;
}

bool isTextOperator(FilterOperator op) {
    // Depends on every text operator being declared after LessOrEqual and every comparison at or
    // before it.
    return op > FilterOperator::LessOrEqual;
}

// order is the sign of comparing the cell with the criterion value, positive when the cell is
// greater.
bool comparisonHolds(FilterOperator op, int order) {
    switch (op) {
    case FilterOperator::Equal:
        return order == 0;
    case FilterOperator::NotEqual:
        return order != 0;
    case FilterOperator::Greater:
        return order > 0;
    case FilterOperator::GreaterOrEqual:
        return order >= 0;
    case FilterOperator::Less:
        return order < 0;
    case FilterOperator::LessOrEqual:
        return order <= 0;
    default:
        return false;
    }
}

// "ends with" holds whenever the cell text ends with the criterion, wherever else it occurs.
bool textHolds(FilterOperator op, std::u16string_view cell, std::u16string_view criterion) {
    switch (op) {
    case FilterOperator::BeginsWith:
        // Both sides arrive upper-cased, so the matches here ignore case.
        return cell.starts_with(criterion);
    case FilterOperator::NotBeginsWith:
        return !cell.starts_with(criterion);
    case FilterOperator::EndsWith:
        return cell.ends_with(criterion);
    case FilterOperator::NotEndsWith:
        return !cell.ends_with(criterion);
    case FilterOperator::Contains:
        return cell.find(criterion) != std::u16string_view::npos;
    case FilterOperator::NotContains:
        return cell.find(criterion) == std::u16string_view::npos;
    default:
        return false;
    }
}

// One condition of a custom criterion: the operator, the criterion text read as typed input,
// and that text as the text operators compare it.
struct Condition {
    FilterOperator op = FilterOperator::None;
    CellValue value;
    std::u16string text;
};

// A criterion text as a value. A leading "=" becomes a blank, so that the text reads as a value
// and not as a formula. The value holds its own text reference.
CellValue typedCriterion(std::u16string text) {
    // Only the first unit is replaced, so "=5" reads as " 5" and is not taken as a formula.
    if (text.starts_with(u'='))
        text[0] = u' ';
    const display::ParsedInput input = display::parseInput(text, display::InputMode::CellEntry);
    if (input.kind == display::InputKind::Value)
        return input.value;
    const std::int32_t handle = model::stringPool().addText(input.text);
    // A text that cannot be stored in the pool becomes an empty value.
    return handle == model::kNoHandle ? CellValue::empty() : CellValue::text(handle);
}

// The test of a custom criterion on one row.
class CustomCriterion {
public:
    // byText_ is set among the initializers because condition() reads it in the body.
    explicit CustomCriterion(const FilterCriteria& criteria)
        : both_(criteria.both != 0), second_(criteria.secondOperator != FilterOperator::None),
          byText_(isTextOperator(criteria.firstOperator) ||
                  isTextOperator(criteria.secondOperator)) {
        conditions_[0] = condition(criteria.firstOperator, criteria.firstText);
        conditions_[1] = condition(criteria.secondOperator, criteria.secondText);
    }
    // Copying is deleted because the destructor releases the conditions' values; two copies would
    // release them twice.
    CustomCriterion(const CustomCriterion&) = delete;
    CustomCriterion& operator=(const CustomCriterion&) = delete;
    ~CustomCriterion() {
        for (Condition& condition : conditions_)
            model::releaseValue(condition.value, nullptr);
    }

    bool keeps(const model::Sheet& sheet, int column, int row) const {
        const CellValue value = valueOf(sheet, column, row);
        std::u16string text;
        if (byText_) {
            sheet.textAt(column, row, text);
            text = upperCased(text);
        }
        const bool first = holds(conditions_[0], value, text);
        // both_ means AND: a false first condition decides at once and a true one needs the
        // second. Otherwise (OR) a true first decides and a false one needs the second. Without a
        // second operator the first alone decides.
        if (!second_ || first != both_)
            return first;
        return holds(conditions_[1], value, text);
    }

private:
    Condition condition(FilterOperator op, const std::optional<std::u16string>& text) const {
        // A missing criterion text is read as an empty string.
        const std::u16string typed = text.value_or(std::u16string());
        return {op, typedCriterion(typed), byText_ ? upperCased(typed) : std::u16string()};
    }
    static bool holds(const Condition& condition, const CellValue& value,
                      std::u16string_view text) {
        if (isTextOperator(condition.op))
            return textHolds(condition.op, text, condition.text);
        // Non-text operators compare the cell value with the typed criterion value.
        return comparisonHolds(condition.op, functions::compareValues(value, condition.value, {}));
    }

    bool both_;
    bool second_;
    bool byText_;
    Condition conditions_[2];
};

void filterCustom(model::Sheet& sheet, int column, DataRows rows, const FilterCriteria& criteria) {
    const CustomCriterion custom(criteria);
    // A criterion that could not be read filters nothing.
    if (model::errorPending())
        return;
    hideFailingRows(sheet, rows, [&](int row) { return !custom.keeps(sheet, column, row); });
}

// Every data row that exists is shown; absent rows are shown already.
void showDataRows(model::Sheet& sheet, DataRows rows) {
    // Starting at nextRow(first - 1) includes the first data row when it exists.
    for (int row = sheet.nextRow(rows.first - 1); row <= rows.last; row = sheet.nextRow(row))
        sheet.setRowHidden(row, false);
}

std::optional<std::u16string> fieldText(const std::u16string& field) {
    if (field.empty())
        return std::nullopt;
    // An empty field means no criterion text; a longer one is cut to kLongestCriterionText units.
    return field.substr(0, kLongestCriterionText);
}

int topCountOf(const std::u16string& field) {
    const std::optional<double> number = display::parseNumber(field);
    if (!number)
        return kDefaultTopCount;
    // Clamped before the cast, which then truncates: 2.7 gives 2, 0 gives 1, 500 gives 100.
    return static_cast<int>(std::clamp(*number, 1.0, static_cast<double>(kLargestTopCount)));
}

} // namespace

// ---- the filter of a sheet ---------------------------------------------------------------------

bool startFilter(model::Sheet& sheet, const model::RangeRef& range) {
    return model::answerOutOfMemory(false, [&] {
        sheet.autoFilter().start(range);
        return true;
    });
}

void stopFilter(model::Sheet& sheet) {
    sheet.autoFilter().stop();
    // Reapplies at once, so rows and formulas follow the stopped filter.
    applyFilter(sheet);
}

void applyFilter(model::Sheet& sheet) {
    const model::AutoFilter& filter = sheet.autoFilter();
    // Every data row is shown first, so each column below only hides; a row hidden by any column
    // stays hidden.
    showDataRows(sheet, dataRowsOf(filter));
    if (filter.active) {
        for (int column = filter.range.firstColumn; column <= filter.range.lastColumn; ++column)
            filterColumn(sheet, column);
    }
    formula::recalculate(sheet.workbook());
}

void filterColumn(model::Sheet& sheet, int column) {
    const model::AutoFilter& filter = sheet.autoFilter();
    const FilterCriteria* criteria = filter.criteriaOf(column);
    const DataRows rows = dataRowsOf(filter);
    // A column without criteria, or a filter with no data rows, hides nothing.
    if (!criteria || rows.count() == 0)
        return;
    const auto isEmpty = [&](int row) {
        return valueOf(sheet, column, row).kind == ValueKind::Empty;
    };
    switch (criteria->kind) {
    case FilterKind::Top: {
        const std::vector<bool> chosen = model::answerOutOfMemory(
            std::vector<bool>(), [&] { return topRows(sheet, column, rows, *criteria); });
        // With data rows present topRows returns one flag per row, so an empty result can only be
        // the fallback passed to answerOutOfMemory; then no row is hidden.
        if (chosen.empty())
            return;
        hideFailingRows(sheet, rows, [&](int row) {
            return !chosen[static_cast<std::size_t>(row - rows.first)];
        });
        return;
    }
    case FilterKind::Blanks:
        hideFailingRows(sheet, rows, [&](int row) { return !isEmpty(row); });
        return;
    case FilterKind::NonBlanks:
        hideFailingRows(sheet, rows, isEmpty);
        return;
    case FilterKind::Custom:
        filterCustom(sheet, column, rows, *criteria);
        return;
    default:
        // All, and kinds only a damaged file holds, hide nothing.
        return;
    }
}

// ---- the Filter command ------------------------------------------------------------------------

bool filterCommand(model::Workbook& book) {
    model::Sheet* sheet = book.activeSheet();
    if (!sheet)
        return false;
    // Held while the filter starts or stops.
    const RedrawSuspension redraw;
    if (sheet->autoFilter().active) {
        stopFilter(*sheet);
    } else {
        const model::SheetView& view = sheet->view();
        const model::RangeRef& selection = view.selection;
        const bool oneCell = selection.firstRow == selection.lastRow &&
                             selection.firstColumn == selection.lastColumn;
        const std::optional<model::RangeRef> range =
            oneCell ? sheet->dataRegion(view.activeColumn, view.activeRow) : selection;
        if (!range) {
            model::setError(model::ErrorCode::NoDataFound);
            return false;
        }
        if (!startFilter(*sheet, *range))
            return false;
    }
    book.setModified(true);
    return true;
}

// ---- the dialog "Filter - Show Rows" ----------------------------------------------------------

FilterFields filterFieldsOf(const FilterCriteria& criteria) {
    const auto operatorCode = [](FilterOperator op) { return static_cast<int>(op); };
    const int first = operatorCode(criteria.firstOperator);
    const int second = operatorCode(criteria.secondOperator);
    const int last = operatorCode(FilterOperator::NotContains);
    FilterFields fields;
    fields.kind = criteria.kind;
    // std::to_string gives ASCII digits only, so widening each char to char16_t keeps them.
    const std::string count = std::to_string(criteria.topCount);
    fields.count = std::u16string(count.begin(), count.end());
    fields.largest = criteria.largest != 0;
    // A first operator with code 1 to NotContains becomes field index code - 1, anything else
    // index 0; criteriaFromFields adds the 1 back.
    fields.firstOperator = first >= 1 && first <= last ? first - 1 : 0;
    fields.both = criteria.both != 0;
    // The second operator keeps its code as the field index, out-of-range codes becoming 0.
    fields.secondOperator = second >= 1 && second <= last ? second : 0;
    fields.firstText = criteria.firstText.value_or(std::u16string());
    fields.secondText = criteria.secondText.value_or(std::u16string());
    return fields;
}

model::FilterCriteria criteriaFromFields(const FilterFields& fields) {
    FilterCriteria criteria;
    criteria.kind = fields.kind;
    criteria.topCount = topCountOf(fields.count);
    criteria.largest = fields.largest ? 1 : 0;
    criteria.firstOperator = static_cast<FilterOperator>(fields.firstOperator + 1);
    criteria.both = fields.both ? 1 : 0;
    criteria.secondOperator = static_cast<FilterOperator>(fields.secondOperator);
    criteria.firstText = fieldText(fields.firstText);
    criteria.secondText = fieldText(fields.secondText);
    return criteria;
}

bool confirmFilterFields(model::Workbook& book, model::Sheet& sheet, int column,
                         const FilterFields& fields) {
    // Only a column that already has criteria can take new ones.
    FilterCriteria* criteria = sheet.autoFilter().criteriaOf(column);
    if (!criteria)
        return false;
    const RedrawSuspension redraw;
    const bool stored = model::answerOutOfMemory(false, [&] {
        *criteria = criteriaFromFields(fields);
        return true;
    });
    if (!stored)
        return false;
    applyFilter(sheet);
    book.setModified(true);
    return true;
}

std::vector<std::u16string> distinctFilterValues(const model::Sheet& sheet, int column) {
    const model::AutoFilter& filter = sheet.autoFilter();
    const DataRows rows = dataRowsOf(filter);
    std::vector<CellValue> values;
    const auto before = [](const CellValue& a, const CellValue& b) {
        return compareForOrder(&a, &b, true, sortSettings().caseSensitive) < 0;
    };
    // Empty cells are skipped, and collecting stops once 51 distinct values are held, so later
    // rows may go unlisted.
    for (int row = rows.first; row <= rows.last && values.size() < kMostDistinctValues; ++row) {
        const CellValue value = valueOf(sheet, column, row);
        if (value.kind == ValueKind::Empty)
            continue;
        const auto at = std::lower_bound(values.begin(), values.end(), value, before);
        // The list stays sorted, and a value equal to one held by that order is dropped; without
        // case sensitivity "a" after "A" keeps only "A".
        if (at == values.end() || before(value, *at))
            values.insert(at, value);
    }
    const model::NumberFormat& general = sheet.workbook().format(display::kGeneralFormat);
    const display::CharacterWidth width(kDistinctValueWidth);
    std::vector<std::u16string> texts;
    for (const CellValue& value : values)
        texts.push_back(display::formatValue(value, general, &width).text);
    return texts;
}

// ---- the header buttons ------------------------------------------------------------------------

FilterButtonRect filterButton(const FilterButtonRect& cell) {
    // The button is a square of kFilterButtonSize at the cell's top-right, shrunk to the cell when
    // the cell is smaller.
    const int width = std::min(cell.width, kFilterButtonSize);
    const int height = std::min(cell.height, kFilterButtonSize);
    return {cell.left + cell.width - width, cell.top, width, height};
}

std::optional<int> filterButtonHit(const model::Sheet& sheet, int column, int row,
                                   const FilterButtonRect& cell, int x, int y) {
    const model::AutoFilter& filter = sheet.autoFilter();
    // A hit counts only on the header row of an active filter, in a column with criteria, inside
    // the button.
    if (!filter.active || row != filter.range.firstRow || !filter.criteriaOf(column) ||
        !filterButton(cell).contains(x, y))
        return std::nullopt;
    return column;
}

bool filterButtonMarked(const model::Sheet& sheet, int column) {
    const FilterCriteria* criteria = sheet.autoFilter().criteriaOf(column);
    // A button is marked when its column has criteria other than All.
    return criteria && criteria->kind != FilterKind::All;
}

} // namespace vexa::editing
