// Database functions, the conditional aggregates Sumif and Countif, and Subtotal. All select
// cells by conditions (Criterion) and compare with compareValues.

#include "compare.h"
#include "families.h"
#include "function_support.h"
#include "reference_argument.h"

#include "formula/printer.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace vexa::functions {
namespace {

using formula::Reference;

// ---- sheetOf -------------------------------------------------------------------------------
// The sheet whose cells a reference selects: its first; none for other workbooks' sheets.
const model::Sheet* sheetOf(const Evaluator& e, const Reference& r) {
    if (r.book != 0 || r.firstSheet >= e.workbook().sheetCount())
        return nullptr;
    return &e.workbook().sheet(r.firstSheet);
}

// ---- valueAt -------------------------------------------------------------------------------
// A cell's value as formulas see it, without a reference of its own; cells off the grid are
// empty.
CellValue valueAt(const model::Sheet& sheet, int column, int row) {
    CellValue value;
    if (model::isValidCell(column, row))
        sheet.valueAt(column, row, value);
    return value;
}

// ---- Statistics ----------------------------------------------------------------------------
// What the aggregates of the database functions need of the numbers they meet.
struct Statistics {
    double count = 0;
    double sum = 0;
    double squares = 0;
    double product = 1; // of plain numbers only
    double minimum = std::numeric_limits<double>::infinity();
    double maximum = -std::numeric_limits<double>::infinity();
    bool date = false;
    int nonEmpty = 0;

    void add(const CellValue& value) {
        nonEmpty += value.kind != ValueKind::Empty ? 1 : 0;
        if (!value.isNumeric())
            return;
        const double x = value.asDouble();
        count += 1;
        sum += x;
        squares += x * x;
        minimum = std::min(minimum, x);
        maximum = std::max(maximum, x);
        date = date || value.kind == ValueKind::DateTime;
        product *= value.kind == ValueKind::Number ? x : 1;
    }
    // (nQ - S^2) / (n * divisor); rounding can make the difference slightly negative when
    // all numbers are equal, and a spread is never below 0.
    double spread(double divisor) const {
        return std::max(0.0, count * squares - sum * sum) / (count * divisor);
    }
};

// ---- Sumif, Countif ------------------------------------------------------------------------

// ---- matchesConditional --------------------------------------------------------------------
// Sumif and Countif select only cells of the operand's own kind.
bool matchesConditional(const Criterion& criterion, const CellValue& cell) {
    return cell.kind == criterion.operand().kind && criterion.holds(cell);
}

// ---- conditionalAggregate ------------------------------------------------------------------
// Visits the range row by row up to the last row its sheet holds; each matching cell selects
// the cell at the same offset from the top left of the sum range. Summing adds its numbers,
// counting counts what is no error; an error met while summing skips the rest of its row.
void conditionalAggregate(Evaluator& e, bool summing) {
    const std::optional<Reference> sumRange =
        e.argumentCount() >= 3 ? takeReferenceArgument(e, ErrorValue::Val) : std::nullopt;
    e.topKind(true);
    CellValue condition = e.takeValue();
    const std::optional<Reference> range = takeReferenceArgument(e, ErrorValue::Val);
    const Criterion criterion = parseCriterion(condition, CriterionForm::Conditional);
    model::releaseValue(condition, nullptr);
    if (!e.takePendingError())
        return;
    const Reference& target = sumRange ? *sumRange : *range;
    const model::Sheet* sheet = sheetOf(e, *range);
    const model::Sheet* targetSheet = sheetOf(e, target);
    Statistics statistics;
    int counted = 0;
    const model::RangeRef& r = range->range;
    const int lastRow = sheet ? std::min<int>(r.lastRow, sheet->lastRowIndex()) : -1;
    for (int row = r.firstRow; row <= lastRow; ++row) {
        for (int column = r.firstColumn; column <= r.lastColumn && !e.errorPending(); ++column) {
            if (!matchesConditional(criterion, valueAt(*sheet, column, row)))
                continue;
            const CellValue selected =
                targetSheet
                    ? valueAt(*targetSheet, target.range.firstColumn + column - r.firstColumn,
                              target.range.firstRow + row - r.firstRow)
                    : CellValue::empty();
            if (selected.kind == ValueKind::Error && summing)
                e.setPendingErrorCode(selected.asInteger());
            else if (summing)
                statistics.add(selected);
            else if (selected.kind != ValueKind::Error)
                ++counted;
        }
    }
    if (!e.takePendingError())
        return;
    if (!summing)
        e.pushNumber(counted);
    else if (statistics.date)
        e.pushDateNumber(statistics.sum);
    else
        e.pushNumber(statistics.sum);
}

void sumif(Evaluator& e) {
    conditionalAggregate(e, true);
}
void countif(Evaluator& e) {
    conditionalAggregate(e, false);
}

// ---- Database functions --------------------------------------------------------------------

enum class DatabaseAggregate {
    Sum,
    Count,
    CountA,
    Average,
    Min,
    Max,
    Product,
    Stdev,
    Var,
    StdevP,
    VarP,
    Get,
};

// A table held in cells: a first row of headers and records below it.
struct Database {
    const model::Sheet* sheet = nullptr;
    model::RangeRef range;
};

// ---- headerColumn --------------------------------------------------------------------------
// The column of the database whose header text equals the text, ignoring case; -1 for none.
int headerColumn(const Database& db, std::u16string_view name) {
    for (int column = db.range.firstColumn; column <= db.range.lastColumn; ++column) {
        const CellValue header = valueAt(*db.sheet, column, db.range.firstRow);
        if (header.kind == ValueKind::Text &&
            model::equalsIgnoringCase(model::stringPool().text(header.asInteger()), name))
            return column;
    }
    return -1;
}

// ---- criteriaColumns -----------------------------------------------------------------------
// The database columns the criteria headers name, left to right up to the first header that
// names none.
std::vector<int> criteriaColumns(const Database& db, const model::Sheet& sheet,
                                 const model::RangeRef& criteria) {
    std::vector<int> columns;
    for (int column = criteria.firstColumn; column <= criteria.lastColumn; ++column) {
        const CellValue header = valueAt(sheet, column, criteria.firstRow);
        const int named = header.kind == ValueKind::Text
                              ? headerColumn(db, model::stringPool().text(header.asInteger()))
                              : -1;
        if (named < 0)
            break;
        columns.push_back(named);
    }
    return columns;
}

using Alternative = std::vector<Criterion>;

// ---- readAlternatives ----------------------------------------------------------------------
// Each criteria row below the headers is one alternative: the conditions of its non-empty
// cells under named headers. Rows past the last row the sheet holds are empty.
std::vector<Alternative> readAlternatives(const Database& db, const model::Sheet& sheet,
                                          const model::RangeRef& criteria) {
    const std::vector<int> columns = criteriaColumns(db, sheet, criteria);
    std::vector<Alternative> alternatives;
    const int lastRow = std::min<int>(criteria.lastRow, sheet.lastRowIndex());
    for (int row = criteria.firstRow + 1; row <= lastRow; ++row) {
        Alternative conditions;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const CellValue cell = valueAt(sheet, criteria.firstColumn + static_cast<int>(k), row);
            if (cell.kind == ValueKind::Empty)
                continue;
            conditions.push_back(parseCriterion(cell, CriterionForm::Database));
            conditions.back().column = columns[k];
        }
        alternatives.push_back(std::move(conditions));
    }
    return alternatives;
}

// ---- recordMatches -------------------------------------------------------------------------
// A record matches when some alternative has conditions and all of them hold.
bool recordMatches(const model::Sheet& sheet, int row,
                   const std::vector<Alternative>& alternatives) {
    for (const Alternative& conditions : alternatives) {
        bool all = !conditions.empty();
        for (std::size_t k = 0; k < conditions.size() && all; ++k)
            all = conditions[k].holds(valueAt(sheet, conditions[k].column, row));
        if (all)
            return true;
    }
    return false;
}

// ---- takeFieldColumn -----------------------------------------------------------------------
// A plain number counts columns of the database from 1; anything else names a header. None
// with Val pending for a column outside the database or a name no header has.
std::optional<int> takeFieldColumn(Evaluator& e, const std::optional<Reference>& database,
                                   const std::optional<std::u16string>& name, int number) {
    if (!database)
        return std::nullopt;
    const model::RangeRef& r = database->range;
    const int column =
        name ? headerColumn(Database{sheetOf(e, *database), r}, *name) : r.firstColumn + number - 1;
    if (column < r.firstColumn || column > r.lastColumn) {
        e.setPendingError(ErrorValue::Val);
        return std::nullopt;
    }
    return column;
}

// ---- Matches -------------------------------------------------------------------------------
// The field values of the matching records, gathered as a database function needs them.
struct Matches {
    Statistics statistics;
    int records = 0;
    CellValue last; // owned: the field value of the last matching record
};

// ---- scanRecords ---------------------------------------------------------------------------
// Records run from the second row of the database to the first row never written to. An
// error in the field of a matching record ends the scan with that error pending.
Matches scanRecords(Evaluator& e, const Database& db, int field,
                    const std::vector<Alternative>& alternatives) {
    Matches matches;
    for (int row = db.range.firstRow + 1; row <= db.range.lastRow && !e.errorPending(); ++row) {
        const model::Row* record = db.sheet->rowAt(row);
        if (!record || record->cells.size() == 0)
            break;
        if (!recordMatches(*db.sheet, row, alternatives))
            continue;
        const CellValue value = valueAt(*db.sheet, field, row);
        if (value.kind == ValueKind::Error)
            e.setPendingErrorCode(value.asInteger());
        matches.statistics.add(value);
        ++matches.records;
        model::releaseValue(matches.last, nullptr);
        matches.last = e.cellValue(db.sheet->index(), field, row);
    }
    return matches;
}

// ---- pushNumberOrDate ----------------------------------------------------------------------
void pushNumberOrDate(Evaluator& e, double value, bool date) {
    if (date)
        e.pushDateNumber(value);
    else
        e.pushNumber(value);
}

// ---- pushDatabaseResult --------------------------------------------------------------------
// Statistics over no numbers: Min and Max give 0, the average and the spreads Div0; the
// sample spreads need two numbers.
void pushDatabaseResult(Evaluator& e, DatabaseAggregate aggregate, Matches& matches) {
    const Statistics& s = matches.statistics;
    const bool none = s.count == 0;
    const bool sampleTooSmall = s.count < 2;
    switch (aggregate) {
    case DatabaseAggregate::Sum:
        pushNumberOrDate(e, s.sum, s.date);
        return;
    case DatabaseAggregate::Count:
        e.pushNumber(s.count);
        return;
    case DatabaseAggregate::CountA:
        e.pushNumber(s.nonEmpty);
        return;
    case DatabaseAggregate::Product:
        e.pushNumber(s.product);
        return;
    case DatabaseAggregate::Min:
        pushNumberOrDate(e, none ? 0 : s.minimum, s.date);
        return;
    case DatabaseAggregate::Max:
        pushNumberOrDate(e, none ? 0 : s.maximum, s.date);
        return;
    case DatabaseAggregate::Average:
        if (none)
            break;
        pushNumberOrDate(e, s.sum / s.count, s.date);
        return;
    case DatabaseAggregate::Var:
    case DatabaseAggregate::Stdev: {
        if (sampleTooSmall)
            break;
        const double variance = s.spread(s.count - 1);
        pushNumberOrDate(e, aggregate == DatabaseAggregate::Var ? variance : std::sqrt(variance),
                         s.date);
        return;
    }
    case DatabaseAggregate::VarP:
    case DatabaseAggregate::StdevP: {
        if (none)
            break;
        const double variance = s.spread(s.count);
        pushNumberOrDate(e, aggregate == DatabaseAggregate::VarP ? variance : std::sqrt(variance),
                         s.date);
        return;
    }
    case DatabaseAggregate::Get:
        if (matches.records == 1) {
            e.pushValue(matches.last);
            matches.last = CellValue::empty();
            return;
        }
        e.pushError(matches.records == 0 ? ErrorValue::Val : ErrorValue::Num);
        return;
    }
    e.pushError(ErrorValue::Div0);
}

// ---- databaseFunction ----------------------------------------------------------------------
// (database, field, criteria): the records that some criteria row selects, aggregated over
// the field.
template <DatabaseAggregate kAggregate> void databaseFunction(Evaluator& e) {
    const std::optional<Reference> criteria = takeReferenceArgument(e, ErrorValue::Val);
    const ValueKind fieldKind = e.topKind(true);
    const bool numbered = fieldKind == ValueKind::Number || fieldKind == ValueKind::Integer;
    const int number = numbered ? e.takeInteger() : 0;
    const std::optional<std::u16string> name =
        numbered ? std::nullopt : std::optional<std::u16string>(e.takeTextCopy());
    const std::optional<Reference> database = takeReferenceArgument(e, ErrorValue::Val);
    const std::optional<int> field =
        e.errorPending() ? std::nullopt : takeFieldColumn(e, database, name, number);
    if (!e.takePendingError())
        return;
    const Database db{sheetOf(e, *database), database->range};
    const model::Sheet* criteriaSheet = sheetOf(e, *criteria);
    if (!db.sheet || !criteriaSheet) {
        e.pushError(ErrorValue::Ref);
        return;
    }
    const std::vector<Alternative> alternatives =
        readAlternatives(db, *criteriaSheet, criteria->range);
    Matches matches = scanRecords(e, db, *field, alternatives);
    if (e.takePendingError())
        pushDatabaseResult(e, kAggregate, matches);
    model::releaseValue(matches.last, nullptr);
}

// ---- Subtotal ------------------------------------------------------------------------------

// The aggregate behind each function number, from 1.
constexpr std::array<FunctionId, 11> kSubtotalFunctions = {
    FunctionId::Average, FunctionId::Count,   FunctionId::CountA, FunctionId::Max,
    FunctionId::Min,     FunctionId::Product, FunctionId::Stdev,  FunctionId::StdevP,
    FunctionId::Sum,     FunctionId::Var,     FunctionId::VarP};

// ---- isNestedSubtotal ----------------------------------------------------------------------
// A formula cell whose text mentions SUBTOTAL anywhere: its value is already a subtotal.
// Printing leaves the current error as it found it.
bool isNestedSubtotal(const model::Workbook& book, int sheet, int column, int row) {
    const model::Formula* formula = book.sheet(sheet).formulaAt(column, row);
    if (!formula || formula->code == model::kNoHandle)
        return false;
    const model::PendingErrorScope keep;
    const formula::FormulaOrigin origin{formula->row, formula->column, formula->sheet};
    const std::optional<std::u16string> text =
        formula::printFormula(model::formulaPool().code(formula->code), origin, book);
    return text && matchesWildcards(*text, u"*SUBTOTAL*", false);
}

// ---- isHiddenByFilter ----------------------------------------------------------------------
// A row that the sheet's active auto filter spans and that is hidden: Subtotal leaves out what
// the filter does not show.
bool isHiddenByFilter(const model::Workbook& book, int sheet, int row) {
    const model::Sheet& cells = book.sheet(sheet);
    return cells.autoFilter().spansRow(row) && cells.isRowHidden(row);
}

// ---- Kept ----------------------------------------------------------------------------------
// The values Subtotal keeps for the aggregate: every non-empty one counts for CountA, the
// plain numbers for the others. The texts are owned.
struct Kept {
    std::vector<CellValue> values;
    Kept() = default;
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;
    ~Kept() {
        for (CellValue& value : values)
            model::releaseValue(value, nullptr);
    }
};

// ---- keepCells -----------------------------------------------------------------------------
// The cells of a reference argument, leaving out nested subtotals and the rows an auto filter
// hides; error cells make their error pending.
void keepCells(Evaluator& e, RangeCursor& cursor, Kept& kept) {
    CellValue value;
    const int book = cursor.reference().book;
    while (cursor.next(value)) {
        // A linked workbook's cells are values only: no formula of its own is nested there.
        if (book == 0 &&
            (isHiddenByFilter(e.workbook(), cursor.sheetIndex(), cursor.row()) ||
             isNestedSubtotal(e.workbook(), cursor.sheetIndex(), cursor.column(), cursor.row())))
            continue;
        if (value.kind == ValueKind::Error)
            e.setPendingErrorCode(value.asInteger());
        kept.values.push_back(
            e.cellValue(book, cursor.sheetIndex(), cursor.column(), cursor.row()));
    }
}

// ---- keepDirect ----------------------------------------------------------------------------
// A direct argument counts only when it is a plain number; an error value is the result.
void keepDirect(Evaluator& e, Kept& kept) {
    CellValue value = takeReducedValue(e);
    if (value.kind == ValueKind::Number)
        kept.values.push_back(value);
    else
        model::releaseValue(value, nullptr);
}

// ---- Subtotal ------------------------------------------------------------------------------
// The kept values go to the aggregate the function number names, through the function table,
// as direct arguments: CountA gets every one, the others the plain numbers alone.
void subtotal(Evaluator& e) {
    Kept kept;
    for (int k = e.argumentCount(); k > 1; --k) {
        RangeCursor cursor;
        if (e.takeRange(cursor))
            keepCells(e, cursor, kept);
        else
            keepDirect(e, kept);
    }
    const double number = std::trunc(e.takeNumber());
    if (!e.takePendingError())
        return;
    if (!(number >= 1 && number <= kSubtotalFunctions.size())) {
        e.pushError(ErrorValue::Val);
        return;
    }
    const FunctionId aggregate = kSubtotalFunctions[static_cast<std::size_t>(number) - 1];
    int pushed = 0;
    for (CellValue& value : kept.values) {
        if (aggregate != FunctionId::CountA && value.kind != ValueKind::Number)
            continue;
        e.pushValue(value);
        value = CellValue::empty();
        ++pushed;
    }
    e.callFunction(static_cast<int>(aggregate), pushed);
}

} // namespace

void installDatabaseFunctions() {
    install(FunctionId::Sumif, &sumif);
    install(FunctionId::Countif, &countif);
    install(FunctionId::Dsum, &databaseFunction<DatabaseAggregate::Sum>);
    install(FunctionId::Dcount, &databaseFunction<DatabaseAggregate::Count>);
    install(FunctionId::Dcounta, &databaseFunction<DatabaseAggregate::CountA>);
    install(FunctionId::Daverage, &databaseFunction<DatabaseAggregate::Average>);
    install(FunctionId::Dmin, &databaseFunction<DatabaseAggregate::Min>);
    install(FunctionId::Dmax, &databaseFunction<DatabaseAggregate::Max>);
    install(FunctionId::Dproduct, &databaseFunction<DatabaseAggregate::Product>);
    install(FunctionId::Dstdev, &databaseFunction<DatabaseAggregate::Stdev>);
    install(FunctionId::Dvar, &databaseFunction<DatabaseAggregate::Var>);
    install(FunctionId::Dstdevp, &databaseFunction<DatabaseAggregate::StdevP>);
    install(FunctionId::Dvarp, &databaseFunction<DatabaseAggregate::VarP>);
    install(FunctionId::Dget, &databaseFunction<DatabaseAggregate::Get>);
    install(FunctionId::Subtotal, &subtotal);
}

} // namespace vexa::functions
