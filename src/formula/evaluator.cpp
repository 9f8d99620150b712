/*
 * Runs compiled formula and task code on one shared value stack. Each entry point installs fresh
 * registers whose base is the stack size at entry, runs the code, and on the way out releases
 * whatever the run left above that base and restores the caller's registers, so runs can nest.
 * Function handlers, looked up by function number in a table, take their arguments from the top of
 * the stack through the take methods; these convert values, release text they consume and note
 * errors in pendingError, which takePendingError turns into the result. RangeCursor walks the
 * non-empty cells of a reference, either through the workbook's stored rows or cell by cell
 * through the linked-value source.
 */
#include "evaluator.h"

#include "reference.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vexa::formula {

using model::CellValue;
using model::ErrorValue;
using model::ValueKind;

namespace {

// Indexed by function number and filled by setFunctionHandler. An empty entry makes callFunction
// answer the error Name.
std::array<FunctionHandler, kFunctionCount> handlers{};
// While this is null, linkedValue answers empty for every linked cell.
LinkedValueSource linkedSource = nullptr;

constexpr double kIntegerNudge = 0.00001;

// The book and both sheets go into the three qualifier bytes, cut to 8 bits each, and the raw
// range bytes go into the payload. referenceOf unpacks the same layout.
CellValue referenceValue(ValueKind kind, const Reference& reference) {
    CellValue value;
    value.kind = kind;
    value.qualifier[0] = static_cast<std::uint8_t>(reference.book);
    value.qualifier[1] = static_cast<std::uint8_t>(reference.firstSheet);
    value.qualifier[2] = static_cast<std::uint8_t>(reference.lastSheet);
    std::memcpy(value.payload, &reference.range, sizeof reference.range);
    return value;
}

// The range is returned as stored, corners unordered; referenceOfValue, takeReference and the
// RangeCursor constructor order it.
Reference referenceOf(const CellValue& value, int originSheet) {
    Reference reference;
    std::memcpy(&reference.range, value.payload, sizeof reference.range);
    const bool qualified = value.kind == ValueKind::QualifiedCellReference ||
                           value.kind == ValueKind::QualifiedRangeReference;
    if (qualified) {
        reference.book = value.qualifier[0];
        reference.firstSheet = value.qualifier[1];
        reference.lastSheet = value.qualifier[2];
        // A qualified sheet span may be stored backwards; after the swap, firstSheet is at most
        // lastSheet.
        if (reference.lastSheet < reference.firstSheet)
            std::swap(reference.firstSheet, reference.lastSheet);
    } else {
        // An unqualified reference means the sheet of the formula being evaluated.
        reference.firstSheet = reference.lastSheet = originSheet;
    }
    return reference;
}

// Normalises a range so that its first corner is the top left.
model::RangeRef ordered(model::RangeRef range) {
    if (range.lastRow < range.firstRow)
        std::swap(range.firstRow, range.lastRow);
    if (range.lastColumn < range.firstColumn)
        std::swap(range.firstColumn, range.lastColumn);
    return range;
}

// A text that carries a cell task shows only its visible part to formulas.
std::int32_t visibleText(std::int32_t handle) {
    const std::u16string_view text = model::stringPool().text(handle);
    const std::u16string_view visible = model::visibleCellText(text);
    // When nothing is hidden, the same handle comes back and keeps its reference. Otherwise the
    // visible part is added as a new text and the given handle's reference is released, so the
    // caller's reference is used up either way.
    if (visible.size() == text.size())
        return handle;
    const std::int32_t shown = model::stringPool().addText(visible);
    model::stringPool().release(handle);
    return shown;
}

} // namespace

Reference referenceOfValue(const CellValue& value, int originSheet) {
    Reference reference = referenceOf(value, originSheet);
    reference.range = ordered(reference.range);
    return reference;
}

// The index must be below kFunctionCount, the size of the table.
void setFunctionHandler(int index, FunctionHandler handler) {
    handlers[static_cast<std::size_t>(index)] = handler;
}

FunctionHandler functionHandler(int index) {
    return handlers[static_cast<std::size_t>(index)];
}

void setLinkedValueSource(LinkedValueSource source) {
    linkedSource = source;
}

bool hasLinkedValueSource() {
    return linkedSource != nullptr;
}

CellValue linkedValue(const model::Workbook& book, int linkedBook, int sheet, int column, int row) {
    return linkedSource ? linkedSource(book, linkedBook, sheet, column, row) : CellValue::empty();
}

// ---- range cursor -------------------------------------------------------------------------

RangeCursor::RangeCursor(const model::Workbook& book, const Reference& reference)
    : book_(&book), reference_(reference) {
    reference_.range = ordered(reference.range);
    sheet_ = reference_.firstSheet;
    // For a local book, a last sheet past the workbook's sheets clears book_, so next returns
    // false at once.
    if (reference_.book == 0) {
        if (reference_.lastSheet >= book.sheetCount())
            book_ = nullptr;
        // Starts one row before the range; advanceRow asks the sheet for the next row from this
        // point.
        row_ = reference_.range.firstRow - 1;
        return;
    }
    // A linked workbook has no rows to walk: every cell of the range is asked for in turn.
    const bool known = reference_.book < book.externalBookCount() &&
                       static_cast<std::size_t>(reference_.lastSheet) <
                           book.externalBook(reference_.book).sheets.size();
    if (!known)
        book_ = nullptr;
    // A linked range is walked from its top-left cell, with no row lookup.
    row_ = reference_.range.firstRow;
    nextColumn_ = reference_.range.firstColumn;
}

// Moves to the next row of the range that can hold cells, sheet after sheet.
bool RangeCursor::advanceRow() {
    for (;;) {
        const model::Sheet& sheet = book_->sheet(sheet_);
        // Jumps straight to the next stored row, so rows with no record cost nothing.
        row_ = sheet.nextRow(row_);
        if (row_ > reference_.range.lastRow) {
            if (++sheet_ > reference_.lastSheet)
                return false;
            row_ = reference_.range.firstRow - 1;
            continue;
        }
        const model::Row* record = sheet.rowAt(row_);
        cells_ = record->cells.data();
        // Clips the visit to the overlap between the range's columns and the columns this row
        // stores. A row with no overlap loops on to the next row.
        nextColumn_ = std::max<int>(reference_.range.firstColumn, record->firstColumn);
        columnEnd_ = std::min<int>(reference_.range.lastColumn, record->cells.size() - 1);
        if (nextColumn_ <= columnEnd_)
            return true;
    }
}

bool RangeCursor::next(CellValue& value) {
    // Linked books take the cell-by-cell walk.
    if (reference_.book != 0)
        return nextLinked(value);
    while (book_) {
        if (nextColumn_ > columnEnd_) {
            if (!advanceRow())
                book_ = nullptr;
            continue;
        }
        const int column = nextColumn_++;
        const CellValue& stored = cells_[column].value;
        // A formula cell stores the index of its formula record, and the cursor reads that
        // record's result.
        value = stored.kind == ValueKind::FormulaLink
                    ? model::formulaStore()[stored.asInteger()].result
                    : stored;
        // Empty cells are skipped, so callers see only the cells that hold a value, with column_
        // set to the column of each.
        if (value.kind != ValueKind::Empty) {
            column_ = column;
            return true;
        }
    }
    return false;
}

bool RangeCursor::nextLinked(CellValue& value) {
    const model::RangeRef& range = reference_.range;
    while (book_) {
        // Visits columns within a row, rows within a sheet, then sheets. For A1:B2 on one sheet
        // the order is A1, B1, A2, B2. The wrap test comes before the read, so the first call
        // reads the first cell.
        if (nextColumn_ > range.lastColumn) {
            nextColumn_ = range.firstColumn;
            if (++row_ > range.lastRow) {
                row_ = range.firstRow;
                if (++sheet_ > reference_.lastSheet) {
                    book_ = nullptr;
                    break;
                }
            }
        }
        const int column = nextColumn_++;
        value = linkedValue(*book_, reference_.book, sheet_, column, row_);
        if (value.kind != ValueKind::Empty) {
            column_ = column;
            return true;
        }
    }
    return false;
}

// ---- running code -------------------------------------------------------------------------

Evaluator& evaluator() {
    // One instance for the whole program; nested evaluations share its stack and its callers list.
    static Evaluator instance;
    return instance;
}

void Evaluator::fail() {
    running_ = false;
    ok_ = false;
}

// Wraps evaluateInto for callers that want an optional; a failed run gives nullopt.
std::optional<CellValue> Evaluator::evaluate(model::Workbook& book,
                                             std::span<const std::uint8_t> code,
                                             const FormulaOrigin& origin, bool dereference,
                                             TaskFrame* frame) {
    CellValue result;
    if (!evaluateInto(result, book, code, origin, dereference, frame))
        return std::nullopt;
    return result;
}

template <class Body>
bool Evaluator::withRegisters(model::Workbook& book, std::span<const std::uint8_t> code,
                              const FormulaOrigin& origin, bool dereference, TaskFrame* frame,
                              Body&& body) {
    // base and callersBase mark where this run's part of the shared stack and callers list begins;
    // pop never goes below base.
    Registers registers{.code = code,
                        .origin = origin,
                        .base = stack_.size(),
                        .book = &book,
                        .frame = frame,
                        .callersBase = callers_.size(),
                        .dereferenceResult = dereference};
    // However the run ends, also when a handler runs out of memory and std::bad_alloc passes
    // through to the entry point: what is left above the base is released and the caller's
    // registers come back, so that this (shared) evaluator stays usable.
    struct Unwind {
        Evaluator& e;
        Registers* saved;
        ~Unwind() {
            // e.regs_ still points to this run's registers here, because registers was declared
            // before unwind and is destroyed after it.
            while (e.stack_.size() > e.regs_->base) {
                CellValue leftover = e.pop();
                model::releaseValue(leftover, nullptr);
            }
            if (e.callers_.size() > e.regs_->callersBase)
                e.callers_.resize(e.regs_->callersBase);
            e.regs_ = saved;
        }
    } unwind{*this, std::exchange(regs_, &registers)};
    return body();
}

// The result comes back through a reference rather than an optional: the optional's flag
// byte next to the packed value cost a store-forwarding stall on every formula.
bool Evaluator::evaluateInto(CellValue& result, model::Workbook& book,
                             std::span<const std::uint8_t> code, const FormulaOrigin& origin,
                             bool dereference, TaskFrame* frame) {
    return withRegisters(book, code, origin, dereference, frame, [&] {
        // Any run that leaves other than exactly one value above base is a failure; the unwind
        // releases what it left.
        if (!run<false>() || stack_.size() != regs_->base + 1)
            return false;
        if (dereference)
            dereferenceTop();
        // Taking the value with pop_back, not pop or discard, passes its reference to the caller
        // instead of releasing it.
        result = stack_.back();
        stack_.pop_back();
        return true;
    });
}

bool Evaluator::evaluateTask(model::Workbook& book, std::span<const std::uint8_t> code,
                             const FormulaOrigin& origin, TaskFrame& frame) {
    // The outermost task run starts counting afresh at its frame's first checkpoint; nested
    // runs go on with the count of the run that called them.
    if (taskRuns_ == 0)
        taskBudget_ = 0;
    struct Nesting {
        int& runs;
        explicit Nesting(int& count) : runs(++count) {}
        ~Nesting() { --runs; }
    } nesting(taskRuns_);
    // Task code ends with an empty stack, so no result is taken and only the run's success is
    // returned.
    return withRegisters(book, code, origin, false, &frame, [&] { return run<true>(); });
}

bool Evaluator::runProgram(model::Workbook& book, std::span<const std::uint8_t> code) {
    const model::Sheet* active = book.activeSheet();
    // Program code runs as if at cell A1 of the active sheet, or of sheet 0 when there is none.
    const FormulaOrigin origin{0, 0, active ? active->index() : 0};
    // The code must leave nothing on the stack.
    return withRegisters(book, code, origin, false, nullptr,
                         [&] { return run<false>() && stack_.size() == regs_->base; });
}

bool Evaluator::evaluateFormula(model::Workbook& book, std::int32_t record) {
    const model::Formula& formula = model::formulaStore()[record];
    // A formula without code keeps its old result and reports failure.
    if (formula.code == model::kNoHandle)
        return false;
    CellValue result;
    if (!evaluateInto(result, book, model::formulaPool().code(formula.code), formula.origin(), true,
                      nullptr))
        return false;
    // Infinities and NaN never reach a cell; they are stored as the error Num.
    if (result.isNumeric() && !std::isfinite(result.asDouble()))
        result = CellValue::error(ErrorValue::Num);
    // The store may have moved while the formula ran (a function can add records).
    CellValue& stored = model::formulaStore()[record].result;
    // The old text result's reference is released before it is overwritten, or the text would
    // never be freed.
    if (stored.kind == ValueKind::Text) // the only kind of result that holds a reference
        model::releaseValue(stored, nullptr);
    stored = result;
    return true;
}

// ---- the stack ----------------------------------------------------------------------------

CellValue Evaluator::pop() {
    // The check is against this run's base, not against an empty stack, so a nested run cannot
    // take its caller's values.
    if (stack_.size() <= regs_->base) {
        // A handler took more than it was given (only malformed code can do this).
        fail();
        return CellValue::empty();
    }
    const CellValue value = stack_.back();
    stack_.pop_back();
    return value;
}

CellValue Evaluator::ownedVisibleText(const CellValue& text) {
    // The extra reference is the one visibleText uses up, so the caller's own reference survives
    // and the returned value owns one of its own.
    model::stringPool().addRef(text.asInteger());
    return CellValue::text(visibleText(text.asInteger()));
}

CellValue Evaluator::cellValue(int book, int sheet, int column, int row) const {
    if (book == 0)
        return cellValue(sheet, column, row);
    // An empty linked cell answers NA, not empty.
    const CellValue value = linkedValue(*regs_->book, book, sheet, column, row);
    if (value.kind == ValueKind::Empty)
        return CellValue::error(ErrorValue::NA);
    return value.kind == ValueKind::Text ? ownedVisibleText(value) : value;
}

bool Evaluator::sheetExists(int book, int sheet) const {
    if (book == 0)
        return sheet < regs_->book->sheetCount();
    return book < regs_->book->externalBookCount() &&
           static_cast<std::size_t>(sheet) < regs_->book->externalBook(book).sheets.size();
}

std::optional<CellValue> Evaluator::cellFromRange(const Reference& reference, bool qualified) {
    const model::RangeRef& r = reference.range;
    const int book = reference.book;
    const int sheet = reference.firstSheet;
    if (!sheetExists(book, sheet))
        return CellValue::error(ErrorValue::Ref);
    const bool oneSheet = sheet == reference.lastSheet;
    // A single cell, or any unqualified range of one cell, reads that cell. A qualified one-cell
    // range that spans several sheets falls through to the checks below.
    if (r.firstRow == r.lastRow && r.firstColumn == r.lastColumn && (oneSheet || !qualified))
        return cellValue(book, sheet, r.firstColumn, r.firstRow);
    // A range as wide as every column takes the formula's own column in the range's top row; a
    // range as tall as every row takes the formula's own row in its leftmost column. When both
    // hold, the whole-rows case wins. Anything else is the error Ref.
    const bool allColumns = std::abs(r.lastColumn - r.firstColumn) == model::kLastColumn;
    const bool allRows = std::abs(r.lastRow - r.firstRow) == model::kLastRow;
    if (allColumns && !allRows)
        return cellValue(book, sheet, regs_->origin.column, std::min(r.firstRow, r.lastRow));
    if (allRows)
        return cellValue(book, sheet, std::min(r.firstColumn, r.lastColumn), regs_->origin.row);
    return CellValue::error(ErrorValue::Ref);
}

void Evaluator::replaceReferenceOnTop() {
    CellValue& slot = top();
    // The sheet passed in is the one an unqualified reference means.
    const Reference r = referenceOf(slot, regs_->origin.sheet);
    switch (slot.kind) {
    case ValueKind::CellReference:
        slot = cellValue(regs_->origin.sheet, r.range.firstColumn, r.range.firstRow);
        return;
    case ValueKind::QualifiedCellReference:
        // A cell reference over several sheets, or to a missing sheet, has no single value and
        // becomes Ref.
        if (r.firstSheet != r.lastSheet || !sheetExists(r.book, r.firstSheet))
            slot = CellValue::error(ErrorValue::Ref);
        else
            slot = cellValue(r.book, r.firstSheet, r.range.firstColumn, r.range.firstRow);
        return;
    default:
        // cellFromRange returns a value on every path, so dereferencing the optional is always
        // valid here.
        slot = *cellFromRange(r, slot.kind == ValueKind::QualifiedRangeReference);
        return;
    }
}

ValueKind Evaluator::topKind(bool dereference) {
    // With nothing above this run's base, the answer is Empty, and nothing is dereferenced.
    if (stack_.size() <= regs_->base)
        return ValueKind::Empty;
    if (dereference)
        dereferenceTop();
    return top().kind;
}

// ---- argument access ----------------------------------------------------------------------

double Evaluator::takeConvertedNumber() {
    dereferenceTop();
    CellValue value = pop();
    // Each case below either returns a number or notes an error and returns 0; text values are
    // released once they have been read.
    switch (value.kind) {
    case ValueKind::Boolean:
        return value.asInteger() != 0 ? 1 : 0;
    case ValueKind::Error:
        regs_->pendingError = value.asInteger();
        return 0;
    case ValueKind::Text: {
        // Text counts only when it parses as a plain number; anything else, dates included, notes
        // the error Val.
        const display::ParsedInput parsed = display::parseInput(
            model::stringPool().text(value.asInteger()), display::InputMode::NumbersOnly);
        model::releaseValue(value, nullptr);
        if (parsed.kind == display::InputKind::Value && parsed.value.kind == ValueKind::Number)
            return parsed.value.asDouble();
        regs_->pendingError = static_cast<int>(ErrorValue::Val);
        return 0;
    }
    case ValueKind::DateTime:
        // Remembers that a date was taken, so the handler can give its result as a date.
        lastWasDate_ = true;
        return value.asDouble();
    case ValueKind::Number:
        return value.asDouble();
    case ValueKind::Integer:
        return value.asInteger();
    default:
        model::releaseValue(value, nullptr);
        return 0;
    }
}

double Evaluator::takeDateNumber() {
    dereferenceTop();
    // A Boolean gives 0 and is not counted as a date.
    if (stack_.size() > regs_->base && top().kind == ValueKind::Boolean) {
        pop();
        lastWasDate_ = false;
        return 0;
    }
    if (stack_.size() > regs_->base && top().kind == ValueKind::Text) {
        CellValue value = pop();
        // Text is read as a date; when it does not parse, the error Val is noted and 0 is
        // returned.
        const std::optional<double> date =
            display::parseDateNumber(model::stringPool().text(value.asInteger()));
        model::releaseValue(value, nullptr);
        lastWasDate_ = date.has_value();
        if (!date)
            regs_->pendingError = static_cast<int>(ErrorValue::Val);
        return date.value_or(0);
    }
    return takeNumber();
}

bool Evaluator::takeBoolean() {
    dereferenceTop();
    CellValue value = pop();
    switch (value.kind) {
    case ValueKind::Boolean:
    case ValueKind::Integer:
        return value.asInteger() != 0;
    case ValueKind::Error:
        regs_->pendingError = value.asInteger();
        return false;
    case ValueKind::Text: {
        const std::u16string_view text = model::stringPool().text(value.asInteger());
        // Text counts only when it is "true" or "false", in any case; other text is the error Val
        // and reads as false.
        const bool isTrue = model::equalsIgnoringCase(text, u"true");
        const bool isFalse = model::equalsIgnoringCase(text, u"false");
        model::releaseValue(value, nullptr);
        if (!isTrue && !isFalse)
            regs_->pendingError = static_cast<int>(ErrorValue::Val);
        return isTrue;
    }
    case ValueKind::Number:
    case ValueKind::DateTime:
        return value.asDouble() != 0;
    // An empty argument is false without an error.
    case ValueKind::Empty:
        return false;
    default:
        model::releaseValue(value, nullptr);
        regs_->pendingError = static_cast<int>(ErrorValue::Val);
        return false;
    }
}

std::int32_t Evaluator::takeInteger() {
    dereferenceTop();
    CellValue value = pop();
    switch (value.kind) {
    case ValueKind::Boolean:
    case ValueKind::Integer:
        // Text is not parsed here, unlike in takeConvertedNumber.
        return value.asInteger();
    case ValueKind::Error:
        regs_->pendingError = value.asInteger();
        return 0;
    case ValueKind::Text:
        model::releaseValue(value, nullptr);
        regs_->pendingError = static_cast<int>(ErrorValue::Val);
        return 0;
    case ValueKind::Number:
    case ValueKind::DateTime: {
        const double x = value.asDouble();
        // For example, -2.5 becomes -2.50001 and truncates to -2.
        const double nudged = std::trunc(x >= 0 ? x + kIntegerNudge : x - kIntegerNudge);
        // Written as a negated test so that NaN fails it too. Results of magnitude 2^31 or more,
        // including -2147483648, are the error Num.
        if (!(std::fabs(nudged) < 2147483648.0)) {
            regs_->pendingError = static_cast<int>(ErrorValue::Num);
            return 0;
        }
        return static_cast<std::int32_t>(nudged);
    }
    default:
        model::releaseValue(value, nullptr);
        return 0;
    }
}

std::int32_t Evaluator::takeText() {
    dereferenceTop();
    CellValue value = pop();
    // The handle returned belongs to the caller, which must release it. Empty and error arguments
    // give kNoHandle, and an error argument also notes its error.
    switch (value.kind) {
    case ValueKind::Empty:
        return model::kNoHandle;
    case ValueKind::Error:
        regs_->pendingError = value.asInteger();
        return model::kNoHandle;
    // The stack's reference passes to the caller unchanged.
    case ValueKind::Text:
        return value.asInteger();
    case ValueKind::Number:
    case ValueKind::DateTime:
        // An overflow met on the way is the error Num, as it would be in a cell, not its text.
        if (!std::isfinite(value.asDouble())) {
            regs_->pendingError = static_cast<int>(ErrorValue::Num);
            return model::kNoHandle;
        }
        [[fallthrough]];
    default: {
        // Other kinds are rendered as display text and added to the pool as a new text.
        const std::u16string text = display::valueToText(value);
        model::releaseValue(value, nullptr);
        return model::stringPool().addText(text);
    }
    }
}

std::u16string Evaluator::takeTextCopy() {
    const std::int32_t handle = takeText();
    std::u16string copy(model::stringPool().text(handle));
    model::stringPool().release(handle);
    return copy;
}

std::int32_t Evaluator::takeError() {
    dereferenceTop();
    CellValue value = pop();
    // Any argument that is not an error gives 0 and is released.
    if (value.kind == ValueKind::Error)
        return value.asInteger();
    model::releaseValue(value, nullptr);
    return 0;
}

CellValue Evaluator::takeValue() {
    // Neither dereferenced nor converted: the handler takes the value exactly as stacked, together
    // with its reference.
    return pop();
}

bool Evaluator::takeRange(RangeCursor& cursor) {
    // A value that is not a reference stays on the stack, so the handler can take it another way.
    if (stack_.size() <= regs_->base || !isReference(top().kind))
        return false;
    const CellValue value = pop();
    cursor = RangeCursor(*regs_->book, referenceOf(value, regs_->origin.sheet));
    return true;
}

Reference Evaluator::takeReference() {
    // A value that is not a reference is popped and released, Ref is noted, and a default
    // reference is returned.
    if (stack_.size() <= regs_->base || !isReference(top().kind)) {
        CellValue value = pop();
        model::releaseValue(value, nullptr);
        regs_->pendingError = static_cast<int>(ErrorValue::Ref);
        return Reference{};
    }
    const CellValue value = pop();
    Reference reference = referenceOf(value, regs_->origin.sheet);
    reference.range = ordered(reference.range);
    return reference;
}

Reference Evaluator::takeLocalReference() {
    const Reference reference = takeReference();
    // A reference into a linked book is still returned, but with Ref noted.
    if (reference.book != 0)
        regs_->pendingError = static_cast<int>(ErrorValue::Ref);
    return reference;
}

model::RangeRef Evaluator::takeIntegerRange() {
    // The arguments were pushed as first column, last column, first row, last row, so they come
    // off in reverse. Each value is then cut to its 16-bit field.
    const int lastRow = takeInteger();
    const int firstRow = takeInteger();
    const int lastColumn = takeInteger();
    const int firstColumn = takeInteger();
    return model::RangeRef{
        static_cast<std::uint16_t>(firstRow), static_cast<std::int16_t>(firstColumn),
        static_cast<std::uint16_t>(lastRow), static_cast<std::int16_t>(lastColumn)};
}

void Evaluator::discard(int count) {
    for (int i = 0; i < count; ++i) {
        CellValue value = pop();
        // Each discarded value's reference is released.
        model::releaseValue(value, nullptr);
    }
}

bool Evaluator::takePendingError() {
    // A negative value means no error is pending: the handler may go on and push its own result.
    if (regs_->pendingError < 0)
        return true;
    // Otherwise the noted error becomes the result and is cleared. False tells the handler to push
    // nothing more.
    pushErrorCode(regs_->pendingError);
    regs_->pendingError = -1;
    return false;
}

void Evaluator::pushDateNumber(double value) {
    push(CellValue::dateTime(value));
}
void Evaluator::pushBoolean(bool value) {
    push(CellValue::boolean(value));
}
void Evaluator::pushInteger(std::int32_t value) {
    // The 32-bit value is copied byte for byte into the payload.
    CellValue integer;
    integer.kind = ValueKind::Integer;
    std::memcpy(integer.payload, &value, sizeof value);
    push(integer);
}
void Evaluator::pushError(ErrorValue error) {
    push(CellValue::error(error));
}
void Evaluator::pushErrorCode(std::int32_t code) {
    push(CellValue::error(static_cast<ErrorValue>(code)));
}
void Evaluator::pushText(std::u16string_view text) {
    pushOwnedText(model::stringPool().addText(text));
}
void Evaluator::pushOwnedText(std::int32_t handle) {
    push(CellValue::text(handle));
}
void Evaluator::pushValue(const CellValue& value) {
    push(value);
}
void Evaluator::pushCopy(const CellValue& value) {
    // The stack slot will own a reference of its own, so a text gains one here; pushValue instead
    // hands over the caller's reference.
    if (value.kind == ValueKind::Text)
        model::stringPool().addRef(value.asInteger());
    push(value);
}

void Evaluator::pushReference(ValueKind kind, const Reference& reference) {
    push(referenceValue(kind, reference));
}

void Evaluator::callFunction(int index, int argumentCount) {
    // Stored in the registers so that the handler can tell how many arguments it was given.
    regs_->argumentCount = argumentCount;
    if (const FunctionHandler handler = functionHandler(index)) {
        handler(*this);
        return;
    }
    // Without a handler, the arguments are still popped and one value pushed, so the stack moves
    // by the same amount as for a handled call.
    discard(argumentCount);
    pushError(ErrorValue::Name);
}

} // namespace vexa::formula
