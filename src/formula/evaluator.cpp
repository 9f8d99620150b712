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

std::array<FunctionHandler, kFunctionCount> handlers{};

constexpr double kIntegerNudge = 0.00001;

CellValue referenceValue(ValueKind kind, const Reference& reference) {
    CellValue value;
    value.kind = kind;
    value.qualifier[0] = static_cast<std::uint8_t>(reference.book);
    value.qualifier[1] = static_cast<std::uint8_t>(reference.firstSheet);
    value.qualifier[2] = static_cast<std::uint8_t>(reference.lastSheet);
    std::memcpy(value.payload, &reference.range, sizeof reference.range);
    return value;
}

Reference referenceOf(const CellValue& value, int originSheet) {
    Reference reference;
    std::memcpy(&reference.range, value.payload, sizeof reference.range);
    const bool qualified = value.kind == ValueKind::QualifiedCellReference ||
                           value.kind == ValueKind::QualifiedRangeReference;
    if (qualified) {
        reference.book = value.qualifier[0];
        reference.firstSheet = value.qualifier[1];
        reference.lastSheet = value.qualifier[2];
        if (reference.lastSheet < reference.firstSheet)
            std::swap(reference.firstSheet, reference.lastSheet);
    } else {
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
    if (visible.size() == text.size())
        return handle;
    const std::int32_t shown = model::stringPool().addText(visible);
    model::stringPool().release(handle);
    return shown;
}

} // namespace

void setFunctionHandler(int index, FunctionHandler handler) {
    handlers[static_cast<std::size_t>(index)] = handler;
}

FunctionHandler functionHandler(int index) {
    return handlers[static_cast<std::size_t>(index)];
}

bool isReference(ValueKind kind) {
    return kind == ValueKind::CellReference || kind == ValueKind::RangeReference ||
           kind == ValueKind::QualifiedCellReference || kind == ValueKind::QualifiedRangeReference;
}

// ---- range cursor -------------------------------------------------------------------------

RangeCursor::RangeCursor(const model::Workbook& book, const Reference& reference)
    : book_(&book), reference_(reference) {
    reference_.range = ordered(reference.range);
    // Only this workbook's sheets hold cells here; linked workbooks are read elsewhere.
    if (reference_.book != 0 || reference_.lastSheet >= book.sheetCount())
        book_ = nullptr;
    sheet_ = reference_.firstSheet;
    row_ = reference_.range.firstRow - 1;
}

// Moves to the next row of the range that can hold cells, sheet after sheet.
bool RangeCursor::advanceRow() {
    for (;;) {
        const model::Sheet& sheet = book_->sheet(sheet_);
        row_ = sheet.nextRow(row_);
        if (row_ > reference_.range.lastRow) {
            if (++sheet_ > reference_.lastSheet)
                return false;
            row_ = reference_.range.firstRow - 1;
            continue;
        }
        const model::Row* record = sheet.rowAt(row_);
        cells_ = record->cells.data();
        nextColumn_ = std::max<int>(reference_.range.firstColumn, record->firstColumn);
        columnEnd_ = std::min<int>(reference_.range.lastColumn, record->cells.size() - 1);
        if (nextColumn_ <= columnEnd_)
            return true;
    }
}

bool RangeCursor::next(CellValue& value) {
    while (book_) {
        if (nextColumn_ > columnEnd_) {
            if (!advanceRow())
                book_ = nullptr;
            continue;
        }
        const int column = nextColumn_++;
        const CellValue& stored = cells_[column].value;
        value = stored.kind == ValueKind::FormulaLink
                    ? model::formulaStore()[stored.asInteger()].result
                    : stored;
        if (value.kind != ValueKind::Empty) {
            column_ = column;
            return true;
        }
    }
    return false;
}

// ---- running code -------------------------------------------------------------------------

// A switch generated from the opcode list lets the compiler inline the small handlers.
void Evaluator::dispatch(Opcode opcode) {
    switch (opcode) {
#define VEXA_OPCODE(value, name, operandBytes, pops, pushes, usedIn, effect)                       \
    case Opcode::name:                                                                             \
        op##name();                                                                                \
        return;
#include "opcodes.def"
#undef VEXA_OPCODE
    }
}

Evaluator& evaluator() {
    static Evaluator instance;
    return instance;
}

void Evaluator::fail() {
    running_ = false;
    ok_ = false;
}

// Runs from the cursor until End; answers whether exactly one value was left. The loop steps
// over each instruction's operands before its handler runs, so a handler reads its operands
// through operand() and only the jumps set the cursor.
bool Evaluator::run() {
    running_ = ok_ = true;
    while (running_) {
        const std::size_t at = regs_.cursor;
        if (stack_.size() - regs_.base > kStackLimit || at >= regs_.code.size()) {
            fail();
            break;
        }
        const std::uint8_t opcode = regs_.code[at];
        const int operands = opcode < kOpcodeCount ? kOperandBytes[opcode] : -1;
        if (operands < 0 || at + 1 + static_cast<std::size_t>(operands) > regs_.code.size()) {
            fail();
            break;
        }
        regs_.instruction = at;
        regs_.cursor = at + 1 + static_cast<std::size_t>(operands);
        dispatch(static_cast<Opcode>(opcode));
    }
    const bool result = ok_ && stack_.size() == regs_.base + 1;
    running_ = ok_ = true;
    return result;
}

std::optional<CellValue> Evaluator::evaluate(model::Workbook& book,
                                             std::span<const std::uint8_t> code,
                                             const FormulaOrigin& origin, bool dereference,
                                             TaskFrame* frame) {
    Registers fresh;
    fresh.book = &book;
    fresh.code = code;
    fresh.origin = origin;
    fresh.frame = frame;
    fresh.base = stack_.size();
    fresh.callersBase = callers_.size();
    // However the run ends, also when a handler runs out of memory and std::bad_alloc passes
    // through to the entry point: what is left above the base is released and the caller's
    // registers come back, so that this (shared) evaluator stays usable.
    struct Unwind {
        Evaluator& e;
        Registers saved;
        ~Unwind() {
            while (e.stack_.size() > e.regs_.base) {
                CellValue leftover = e.pop();
                model::releaseValue(leftover, nullptr);
            }
            e.callers_.resize(e.regs_.callersBase);
            e.regs_ = saved;
        }
    } unwind{*this, std::exchange(regs_, fresh)};
    std::optional<CellValue> result;
    if (run()) {
        if (dereference)
            dereferenceTop();
        result = pop();
    }
    return result;
}

bool Evaluator::evaluateFormula(model::Workbook& book, std::int32_t record) {
    model::Formula& formula = model::formulaStore()[record];
    if (formula.code == model::kNoHandle)
        return false;
    std::optional<CellValue> result =
        evaluate(book, model::formulaPool().code(formula.code), formula.origin(), true);
    if (!result)
        return false;
    if (result->isNumeric() && !std::isfinite(result->asDouble()))
        *result = CellValue::error(ErrorValue::Num);
    model::Formula& stored = model::formulaStore()[record];
    CellValue old = stored.result;
    model::releaseValue(old, nullptr);
    stored.result = *result;
    return true;
}

// ---- the stack ----------------------------------------------------------------------------

void Evaluator::push(const CellValue& value) {
    stack_.push_back(value);
}

CellValue Evaluator::pop() {
    if (stack_.size() <= regs_.base) {
        // A handler took more than it was given (only malformed code can do this).
        fail();
        return CellValue::empty();
    }
    const CellValue value = stack_.back();
    stack_.pop_back();
    return value;
}

CellValue Evaluator::cellValue(int sheet, int column, int row) const {
    if (sheet < 0 || sheet >= regs_.book->sheetCount())
        return CellValue::error(ErrorValue::Ref);
    CellValue value;
    regs_.book->sheet(sheet).valueAt(column, row, value);
    if (value.kind == ValueKind::Text) {
        model::stringPool().addRef(value.asInteger());
        value = CellValue::text(visibleText(value.asInteger()));
    }
    return value;
}

std::optional<CellValue> Evaluator::cellFromRange(const Reference& reference, bool qualified) {
    const model::RangeRef& r = reference.range;
    if (reference.book != 0 || reference.firstSheet >= regs_.book->sheetCount())
        return CellValue::error(ErrorValue::Ref);
    const bool oneSheet = reference.firstSheet == reference.lastSheet;
    if (r.firstRow == r.lastRow && r.firstColumn == r.lastColumn && (oneSheet || !qualified))
        return cellValue(reference.firstSheet, r.firstColumn, r.firstRow);
    const bool allColumns = std::abs(r.lastColumn - r.firstColumn) == model::kLastColumn;
    const bool allRows = std::abs(r.lastRow - r.firstRow) == model::kLastRow;
    if (allColumns && !allRows)
        return cellValue(reference.firstSheet, regs_.origin.column,
                         std::min(r.firstRow, r.lastRow));
    if (allRows)
        return cellValue(reference.firstSheet, std::min(r.firstColumn, r.lastColumn),
                         regs_.origin.row);
    return CellValue::error(ErrorValue::Ref);
}

// Replaces a reference on the top by the value it stands for.
void Evaluator::dereferenceTop() {
    if (stack_.size() <= regs_.base || !isReference(top().kind))
        return;
    const CellValue reference = pop();
    const Reference r = referenceOf(reference, regs_.origin.sheet);
    switch (reference.kind) {
    case ValueKind::CellReference:
        push(cellValue(regs_.origin.sheet, r.range.firstColumn, r.range.firstRow));
        return;
    case ValueKind::QualifiedCellReference:
        if (r.book != 0 || r.firstSheet != r.lastSheet || r.firstSheet >= regs_.book->sheetCount())
            push(CellValue::error(ErrorValue::Ref));
        else
            push(cellValue(r.firstSheet, r.range.firstColumn, r.range.firstRow));
        return;
    default:
        push(*cellFromRange(r, reference.kind == ValueKind::QualifiedRangeReference));
        return;
    }
}

ValueKind Evaluator::topKind(bool dereference) {
    if (stack_.size() <= regs_.base)
        return ValueKind::Empty;
    if (dereference)
        dereferenceTop();
    return top().kind;
}

// ---- argument access ----------------------------------------------------------------------

double Evaluator::takeNumber() {
    lastWasDate_ = false;
    // Most operands are plain numbers already: take them without the general conversion.
    if (stack_.size() > regs_.base && top().kind == ValueKind::Number) {
        const double number = top().asDouble();
        stack_.pop_back();
        return number;
    }
    dereferenceTop();
    CellValue value = pop();
    switch (value.kind) {
    case ValueKind::Boolean:
        return value.asInteger() != 0 ? 1 : 0;
    case ValueKind::Error:
        regs_.pendingError = value.asInteger();
        return 0;
    case ValueKind::Text: {
        const display::ParsedInput parsed = display::parseInput(
            model::stringPool().text(value.asInteger()), display::InputMode::NumbersOnly);
        model::releaseValue(value, nullptr);
        if (parsed.kind == display::InputKind::Value && parsed.value.kind == ValueKind::Number)
            return parsed.value.asDouble();
        regs_.pendingError = static_cast<int>(ErrorValue::Val);
        return 0;
    }
    case ValueKind::DateTime:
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
    if (stack_.size() > regs_.base && top().kind == ValueKind::Boolean) {
        pop();
        lastWasDate_ = false;
        return 0;
    }
    if (stack_.size() > regs_.base && top().kind == ValueKind::Text) {
        CellValue value = pop();
        const std::optional<double> date =
            display::parseDateNumber(model::stringPool().text(value.asInteger()));
        model::releaseValue(value, nullptr);
        lastWasDate_ = date.has_value();
        if (!date)
            regs_.pendingError = static_cast<int>(ErrorValue::Val);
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
        regs_.pendingError = value.asInteger();
        return false;
    case ValueKind::Text: {
        const std::u16string_view text = model::stringPool().text(value.asInteger());
        const bool isTrue = model::equalsIgnoringCase(text, u"true");
        const bool isFalse = model::equalsIgnoringCase(text, u"false");
        model::releaseValue(value, nullptr);
        if (!isTrue && !isFalse)
            regs_.pendingError = static_cast<int>(ErrorValue::Val);
        return isTrue;
    }
    case ValueKind::Number:
    case ValueKind::DateTime:
        return value.asDouble() != 0;
    case ValueKind::Empty:
        return false;
    default:
        model::releaseValue(value, nullptr);
        regs_.pendingError = static_cast<int>(ErrorValue::Val);
        return false;
    }
}

std::int32_t Evaluator::takeInteger() {
    dereferenceTop();
    CellValue value = pop();
    switch (value.kind) {
    case ValueKind::Boolean:
    case ValueKind::Integer:
        return value.asInteger();
    case ValueKind::Error:
        regs_.pendingError = value.asInteger();
        return 0;
    case ValueKind::Text:
        model::releaseValue(value, nullptr);
        regs_.pendingError = static_cast<int>(ErrorValue::Val);
        return 0;
    case ValueKind::Number:
    case ValueKind::DateTime: {
        const double x = value.asDouble();
        const double nudged = std::trunc(x >= 0 ? x + kIntegerNudge : x - kIntegerNudge);
        if (!(std::fabs(nudged) < 2147483648.0)) {
            regs_.pendingError = static_cast<int>(ErrorValue::Num);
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
    switch (value.kind) {
    case ValueKind::Empty:
        return model::kNoHandle;
    case ValueKind::Error:
        regs_.pendingError = value.asInteger();
        return model::kNoHandle;
    case ValueKind::Text:
        return value.asInteger();
    case ValueKind::Number:
    case ValueKind::DateTime:
        // An overflow met on the way is the error Num, as it would be in a cell, not its text.
        if (!std::isfinite(value.asDouble())) {
            regs_.pendingError = static_cast<int>(ErrorValue::Num);
            return model::kNoHandle;
        }
        [[fallthrough]];
    default: {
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
    if (value.kind == ValueKind::Error)
        return value.asInteger();
    model::releaseValue(value, nullptr);
    return 0;
}

CellValue Evaluator::takeValue() {
    return pop();
}

bool Evaluator::takeRange(RangeCursor& cursor) {
    if (stack_.size() <= regs_.base || !isReference(top().kind))
        return false;
    const CellValue value = pop();
    cursor = RangeCursor(*regs_.book, referenceOf(value, regs_.origin.sheet));
    return true;
}

Reference Evaluator::takeReference() {
    if (stack_.size() <= regs_.base || !isReference(top().kind)) {
        CellValue value = pop();
        model::releaseValue(value, nullptr);
        regs_.pendingError = static_cast<int>(ErrorValue::Ref);
        return Reference{};
    }
    const CellValue value = pop();
    Reference reference = referenceOf(value, regs_.origin.sheet);
    reference.range = ordered(reference.range);
    return reference;
}

Reference Evaluator::takeLocalReference() {
    const Reference reference = takeReference();
    if (reference.book != 0)
        regs_.pendingError = static_cast<int>(ErrorValue::Ref);
    return reference;
}

model::RangeRef Evaluator::takeIntegerRange() {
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
        model::releaseValue(value, nullptr);
    }
}

bool Evaluator::takePendingError() {
    if (regs_.pendingError < 0)
        return true;
    pushErrorCode(regs_.pendingError);
    regs_.pendingError = -1;
    return false;
}

void Evaluator::pushNumber(double value) {
    push(CellValue::number(value));
}
void Evaluator::pushDateNumber(double value) {
    push(CellValue::dateTime(value));
}
void Evaluator::pushBoolean(bool value) {
    push(CellValue::boolean(value));
}
void Evaluator::pushInteger(std::int32_t value) {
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
    if (value.kind == ValueKind::Text)
        model::stringPool().addRef(value.asInteger());
    push(value);
}

void Evaluator::pushReference(ValueKind kind, const Reference& reference) {
    push(referenceValue(kind, reference));
}

void Evaluator::callFunction(int index, int argumentCount) {
    regs_.argumentCount = argumentCount;
    if (const FunctionHandler handler = functionHandler(index)) {
        handler(*this);
        return;
    }
    discard(argumentCount);
    pushError(ErrorValue::Name);
}

} // namespace vexa::formula
