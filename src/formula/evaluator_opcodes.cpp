// The opcode handlers of the evaluator, one per instruction, in opcode order. The cursor
// stands on the first operand byte when a handler starts; each handler steps over its own
// operands.

#include "evaluator.h"

#include "reference.h"

#include <cmath>

namespace vexa::formula {

using model::CellValue;
using model::ErrorValue;
using model::ValueKind;

namespace {

constexpr int kIfIndex = static_cast<int>(FunctionId::If);

bool compareOrdered(Opcode base, int order) {
    switch (base) {
    case Opcode::Equal: return order == 0;
    case Opcode::Less: return order < 0;
    default: return order > 0;
    }
}

template <class T> int orderOf(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

} // namespace

void Evaluator::opEnd() {
    if (nameDepth_ == 0) {
        running_ = false;
        return;
    }
    // The end of a defined name: return to the formula that used it.
    const CellValue result = pop();
    const CellValue mark = pop();
    if (mark.kind != ValueKind::ReturnMark || callers_.empty()) {
        CellValue lost = result;
        model::releaseValue(lost, nullptr);
        fail();
        return;
    }
    code_ = callers_.back();
    callers_.pop_back();
    cursor_ = static_cast<std::size_t>(mark.asInteger());
    --nameDepth_;
    push(result);
}

void Evaluator::opNumber() {
    pushNumber(operand<double>());
    cursor_ += 8;
}

void Evaluator::opCall() {
    const int index = operand<std::uint16_t>();
    int count = operand<std::uint8_t>(2);
    cursor_ += 3;
    if (index >= kFunctionCount) {
        fail();
        return;
    }
    if (index == kIfIndex && count > 10) {
        // Reached only by the false path of a two-argument If: its value is FALSE.
        count -= 10;
        if (count < 3) {
            pushBoolean(false);
            return;
        }
    }
    callFunction(index, count);
}

void Evaluator::opValue() {
    CellValue value = operand<CellValue>();
    cursor_ += 12;
    if (value.kind == ValueKind::Text)
        model::stringPool().addRef(value.asInteger());
    push(value);
}

void Evaluator::opShortInteger() {
    pushInteger(operand<std::uint16_t>());
    cursor_ += 2;
}

void Evaluator::arithmetic(Opcode opcode) {
    const double right = takeNumber();
    const bool rightDate = lastWasDate_;
    const double left = takeNumber();
    const bool date = rightDate || lastWasDate_;
    if (!takePendingError())
        return;
    double result = 0;
    switch (opcode) {
    case Opcode::Add: result = left + right; break;
    case Opcode::Subtract: result = left - right; break;
    case Opcode::Multiply: result = left * right; break;
    default:
        if (right == 0) {
            pushError(ErrorValue::Div0);
            return;
        }
        result = left / right;
        break;
    }
    push(date ? CellValue::dateTime(result) : CellValue::number(result));
}

void Evaluator::opAdd() { arithmetic(Opcode::Add); }
void Evaluator::opSubtract() { arithmetic(Opcode::Subtract); }
void Evaluator::opMultiply() { arithmetic(Opcode::Multiply); }
void Evaluator::opDivide() { arithmetic(Opcode::Divide); }

void Evaluator::opUnaryPlus() {}

void Evaluator::opUnaryMinus() {
    const double value = takeNumber();
    const bool date = lastWasDate_;
    if (!takePendingError())
        return;
    push(date ? CellValue::dateTime(-value) : CellValue::number(-value));
}

void Evaluator::opText() {
    const auto handle = operand<std::int32_t>();
    cursor_ += 4;
    model::stringPool().addRef(handle);
    pushOwnedText(handle);
}

void Evaluator::opCellReference() {
    const CellPosition cell = resolve(operand<CellRef>(), origin_);
    cursor_ += 4;
    Reference reference;
    reference.firstSheet = reference.lastSheet = origin_.sheet;
    reference.range = model::RangeRef{static_cast<std::uint16_t>(cell.row),
                                      static_cast<std::int16_t>(cell.column),
                                      static_cast<std::uint16_t>(cell.row),
                                      static_cast<std::int16_t>(cell.column)};
    pushReference(ValueKind::CellReference, reference);
}

void Evaluator::opInteger() {
    pushInteger(static_cast<std::int32_t>(operand<std::uint32_t>()));
    cursor_ += 4;
}

void Evaluator::opRangeReference() {
    Reference reference;
    reference.firstSheet = reference.lastSheet = origin_.sheet;
    reference.range = resolveRange(operand<RangeRef>(), origin_);
    cursor_ += 8;
    pushReference(ValueKind::RangeReference, reference);
}

void Evaluator::opQualifiedCell() {
    const auto ref = operand<QualifiedRef>();
    cursor_ += 12;
    Reference reference{ref.book, ref.firstSheet, ref.lastSheet, {}};
    const CellPosition cell = resolve(ref.area.first, origin_);
    reference.range = model::RangeRef{static_cast<std::uint16_t>(cell.row),
                                      static_cast<std::int16_t>(cell.column),
                                      static_cast<std::uint16_t>(cell.row),
                                      static_cast<std::int16_t>(cell.column)};
    pushReference(ValueKind::QualifiedCellReference, reference);
}

void Evaluator::opQualifiedRange() {
    const auto ref = operand<QualifiedRef>();
    cursor_ += 12;
    const Reference reference{ref.book, ref.firstSheet, ref.lastSheet,
                              resolveRange(ref.area, origin_)};
    pushReference(ValueKind::QualifiedRangeReference, reference);
}

// Comparisons: the right operand decides the rule. The negated forms run their partner and
// turn its Boolean round.
void Evaluator::comparison(Opcode base) {
    dereferenceTop();
    switch (stack_.size() > base_ ? top().kind : ValueKind::Empty) {
    case ValueKind::Empty: compareWithEmpty(base); return;
    case ValueKind::Boolean: {
        const int right = takeBoolean();
        const int left = takeBoolean();
        if (takePendingError())
            pushBoolean(compareOrdered(base, orderOf(left, right)));
        return;
    }
    case ValueKind::Error:
        pendingError_ = top().asInteger();
        discard(2);
        pushBoolean(false);
        return;
    case ValueKind::Text: {
        const std::int32_t right = takeText();
        const std::int32_t left = takeText();
        if (takePendingError()) {
            const std::u16string_view a = model::stringPool().text(left);
            const std::u16string_view b = model::stringPool().text(right);
            pushBoolean(compareOrdered(base, model::compareTexts(a, b, false)));
        }
        model::stringPool().release(left);
        model::stringPool().release(right);
        return;
    }
    default: compareNumbers(base); return;
    }
}

void Evaluator::compareNumbers(Opcode base) {
    const double right = takeNumber();
    dereferenceTop();
    const bool leftIsText = stack_.size() > base_ && top().kind == ValueKind::Text;
    const double left = takeNumber();
    const bool notANumber = leftIsText && pendingError_ == static_cast<int>(ErrorValue::Val);
    if (base == Opcode::Equal) {
        if (notANumber) {
            pendingError_ = -1;
            pushBoolean(false);
            return;
        }
        if (!takePendingError())
            return;
    }
    pushBoolean(compareOrdered(base, orderOf(left, right)));
}

void Evaluator::compareWithEmpty(Opcode base) {
    discard(1);
    dereferenceTop();
    const CellValue& left = top();
    bool result = false;
    switch (left.kind) {
    case ValueKind::Empty: result = base == Opcode::Equal; break;
    case ValueKind::Boolean:
        result = base == Opcode::Equal   ? left.asInteger() == 0
                 : base == Opcode::Greater ? left.asInteger() != 0
                                           : false;
        break;
    case ValueKind::Number:
    case ValueKind::DateTime:
        result = compareOrdered(base, orderOf(left.asDouble(), 0.0));
        break;
    case ValueKind::Text: {
        const bool empty = model::stringPool().text(left.asInteger()).empty();
        result = base == Opcode::Equal ? empty : base == Opcode::Greater && !empty;
        break;
    }
    case ValueKind::Error: pendingError_ = left.asInteger(); break;
    default: break;
    }
    discard(1);
    pushBoolean(result);
}

// An error value the partner pushed stands as the result. Otherwise its Boolean turns round,
// and an error it left pending stays pending for the next operation that takes one, just as
// after the partner alone.
void Evaluator::negatePartner() {
    if (stack_.size() > base_ && top().kind == ValueKind::Error)
        return;
    pushBoolean(!takeBoolean());
}

void Evaluator::opEqual() { comparison(Opcode::Equal); }
void Evaluator::opLess() { comparison(Opcode::Less); }
void Evaluator::opGreater() { comparison(Opcode::Greater); }
void Evaluator::opLessOrEqual() {
    comparison(Opcode::Greater);
    negatePartner();
}
void Evaluator::opGreaterOrEqual() {
    comparison(Opcode::Less);
    negatePartner();
}
void Evaluator::opNotEqual() {
    comparison(Opcode::Equal);
    negatePartner();
}

void Evaluator::opConcatenate() {
    const std::int32_t right = takeText();
    const std::int32_t left = takeText();
    if (takePendingError()) {
        std::u16string joined(model::stringPool().text(left));
        joined += model::stringPool().text(right);
        pushText(joined);
    }
    model::stringPool().release(left);
    model::stringPool().release(right);
}

void Evaluator::opPower() {
    const double exponent = takeNumber();
    const double base = takeNumber();
    if (!takePendingError())
        return;
    if (base == 0 && exponent == 0)
        pushError(ErrorValue::Num);
    else
        pushNumber(base == 0 ? 0 : std::pow(base, exponent));
}

void Evaluator::opPercent() {
    const double value = takeNumber();
    if (takePendingError())
        pushNumber(value * 0.01);
}

void Evaluator::opParentheses() {}

void Evaluator::opErrorValue() {
    pushErrorCode(operand<std::uint16_t>() & 0xFF);
    cursor_ += 2;
}

void Evaluator::opBoolean() {
    pushBoolean(operand<std::uint8_t>() != 0);
    cursor_ += 1;
}

void Evaluator::opInvalidQualifiedCell() {
    cursor_ += 12;
    pushError(ErrorValue::Ref);
}
void Evaluator::opInvalidQualifiedRange() {
    cursor_ += 12;
    pushError(ErrorValue::Ref);
}
void Evaluator::opInvalidCell() {
    cursor_ += 4;
    pushError(ErrorValue::Ref);
}
void Evaluator::opInvalidRange() {
    cursor_ += 8;
    pushError(ErrorValue::Ref);
}

void Evaluator::opDateTime() {
    pushDateNumber(operand<double>());
    cursor_ += 8;
}

void Evaluator::opJump() {
    const std::size_t at = cursor_ - 1;
    cursor_ = at + 4 + static_cast<std::size_t>(operand<std::int16_t>());
}

void Evaluator::opJumpIfFalse() {
    const std::size_t at = cursor_ - 1;
    const auto offset = operand<std::int16_t>();
    cursor_ += 2;
    // An error left pending by the condition's comparison is dropped: the branch follows the
    // condition's Boolean. Only a condition that is itself an error (or no Boolean) is one.
    pendingError_ = -1;
    const bool condition = takeBoolean();
    const std::int32_t error = pendingError_;
    pendingError_ = -1;
    if (error >= 0 && skipIfWithError(at + 3 + offset, error))
        return;
    if (!condition)
        cursor_ = at + 3 + static_cast<std::size_t>(offset);
}

// An If whose condition is an error gives that error, as the eager If does: the false target
// of the jump form is preceded by the jump over the call, which leads past the call.
bool Evaluator::skipIfWithError(std::size_t falseTarget, std::int32_t error) {
    if (falseTarget < 3 || falseTarget > code_.size())
        return false;
    const std::size_t jump = falseTarget - 3;
    if (code_[jump] != static_cast<std::uint8_t>(Opcode::Jump))
        return false;
    const std::size_t end = jump + 4 + static_cast<std::size_t>(readOperand<std::int16_t>(code_, jump + 1));
    if (end < 4 || end > code_.size())
        return false;
    const std::size_t call = end - 4;
    const bool isIfCall = code_[call] == static_cast<std::uint8_t>(Opcode::Call) &&
                          readOperand<std::uint16_t>(code_, call + 1) == kIfIndex;
    if (!isIfCall)
        return false;
    pushErrorCode(error);
    cursor_ = end;
    return true;
}

void Evaluator::opName() {
    const int index = operand<std::uint16_t>();
    cursor_ += 2;
    if (index >= book_->nameCount() || book_->name(index).code == model::kNoHandle) {
        pushError(ErrorValue::Name);
        return;
    }
    // The name's code runs inline with the origin of the formula that uses it.
    CellValue mark;
    mark.kind = ValueKind::ReturnMark;
    const auto position = static_cast<std::int32_t>(cursor_);
    std::memcpy(mark.payload, &position, sizeof position);
    push(mark);
    callers_.push_back(code_);
    code_ = model::formulaPool().code(book_->name(index).code);
    cursor_ = 0;
    ++nameDepth_;
}

void Evaluator::opDiscard() { discard(1); }

// Task variables and loops belong to the task driver, which is not part of cell formulas.
void Evaluator::opStoreVariable() { fail(); }
void Evaluator::opLoadVariable() { fail(); }
void Evaluator::opRunTask() { fail(); }
void Evaluator::opForTest() { fail(); }
void Evaluator::opForStep() { fail(); }

} // namespace vexa::formula
