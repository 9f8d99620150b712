// The opcode handlers of the evaluator, one per instruction, in opcode order, and the loop
// that runs them. When a handler starts, the cursor already stands on the next instruction;
// the handler reads its own operands with operand(), and only the jumps move the cursor.

#include "evaluator.h"

#include "operators.h"
#include "reference.h"

#include <array>
#include <cmath>
#include <limits>

namespace vexa::formula {

using model::CellValue;
using model::ErrorValue;
using model::ValueKind;

namespace {

// Instructions that push one value and leave the stack below alone.
bool pushesOneOperand(Opcode opcode) {
    switch (opcode) {
    case Opcode::Number:
    case Opcode::Text:
    case Opcode::CellReference:
    case Opcode::Boolean:
    case Opcode::DateTime:
    case Opcode::ErrorValue:
        return true;
    default:
        return false;
    }
}

constexpr int kIfIndex = static_cast<int>(FunctionId::If);

constexpr std::array<std::size_t, 256> kInstructionLengthOrOverrun = [] {
    std::array<std::size_t, 256> lengths{};
    for (std::size_t opcode = 0; opcode < lengths.size(); ++opcode)
        lengths[opcode] = kOperandBytes[opcode] < 0
                              ? std::numeric_limits<std::uint32_t>::max()
                              : 1 + static_cast<std::size_t>(kOperandBytes[opcode]);
    return lengths;
}();

bool compareOrdered(Opcode base, int order) {
    switch (base) {
    case Opcode::Equal:
        return order == 0;
    case Opcode::Less:
        return order < 0;
    default:
        return order > 0;
    }
}

template <class T> int orderOf(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

void Evaluator::opEnd() {
    if (regs_->nameDepth == 0) {
        running_ = false;
        return;
    }
    // The end of a defined name: return to the formula that used it.
    const CellValue result = pop();
    const CellValue mark = pop();
    if (mark.kind != ValueKind::ReturnMark || callers_.size() <= regs_->callersBase) {
        CellValue lost = result;
        model::releaseValue(lost, nullptr);
        fail();
        return;
    }
    regs_->code = callers_.back();
    callers_.pop_back();
    regs_->cursor = static_cast<std::size_t>(mark.asInteger());
    --regs_->nameDepth;
    push(result);
}

void Evaluator::opNumber() {
    pushNumber(operand<double>());
}

void Evaluator::opCall() {
    const int index = operand<std::uint16_t>();
    int count = operand<std::uint8_t>(2);
    if (index >= kFunctionCount) {
        fail();
        return;
    }
    if (index == kIfIndex && count > kJumpFormCount) {
        // Reached only by the false path of a two-argument If: its value is FALSE.
        count -= kJumpFormCount;
        if (count < 3) {
            pushBoolean(false);
            return;
        }
    }
    callFunction(index, count);
    followActiveSheet();
}

// While a task runs, its unqualified references mean the active sheet, which a task function
// or a called task may have changed: only calls change it, so the origin follows after each.
void Evaluator::followActiveSheet() {
    if (regs_->frame && regs_->book->activeSheet())
        regs_->origin.sheet = regs_->book->activeSheet()->index();
}

void Evaluator::opValue() {
    pushCopy(operand<CellValue>());
}

void Evaluator::opShortInteger() {
    pushInteger(operand<std::uint16_t>());
}

namespace {

// False for a division by zero.
bool applyArithmetic(Opcode opcode, double left, double right, double& result) {
    switch (opcode) {
    case Opcode::Add:
        result = left + right;
        return true;
    case Opcode::Subtract:
        result = left - right;
        return true;
    case Opcode::Multiply:
        result = left * right;
        return true;
    default:
        result = right == 0 ? 0 : left / right;
        return right != 0;
    }
}

} // namespace

void Evaluator::arithmetic(Opcode opcode) {
    double result = 0;
    if (topTwoArePlainNumbers()) {
        // Most operands are plain numbers: the result takes the left operand's slot.
        const double right = top().asDouble();
        stack_.pop_back();
        const bool computed = applyArithmetic(opcode, top().asDouble(), right, result);
        top() = computed ? CellValue::number(result) : CellValue::error(ErrorValue::Div0);
        return;
    }
    const double right = takeNumber();
    const bool rightDate = lastWasDate_;
    const double left = takeNumber();
    const bool date = rightDate || lastWasDate_;
    if (!takePendingError())
        return;
    if (!applyArithmetic(opcode, left, right, result))
        pushError(ErrorValue::Div0);
    else
        push(date ? CellValue::dateTime(result) : CellValue::number(result));
}

void Evaluator::opAdd() {
    arithmetic(Opcode::Add);
}
void Evaluator::opSubtract() {
    arithmetic(Opcode::Subtract);
}
void Evaluator::opMultiply() {
    arithmetic(Opcode::Multiply);
}
void Evaluator::opDivide() {
    arithmetic(Opcode::Divide);
}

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
    model::stringPool().addRef(handle);
    pushOwnedText(handle);
}

// Whether the reference just pushed is an operand of the operator that comes next, which
// replaces it by the cell's value before anything else can see it: the next instruction is
// that operator, or pushes the right operand of a binary one without touching the stack below,
// or ends an evaluation whose result is dereferenced. The value of an If branch goes where the
// jump at the branch's end leads.
bool Evaluator::dereferencedByNextOperator() const {
    const std::span<const std::uint8_t> code = regs_->code;
    std::size_t consumer = regs_->cursor;
    if (consumer + instructionLength(Opcode::Jump) <= code.size() &&
        code[consumer] == std::uint8_t(Opcode::Jump))
        consumer =
            jumpTarget(Opcode::Jump, consumer, readOperand<std::int16_t>(code, consumer + 1));
    std::size_t at = consumer;
    if (at < code.size() && pushesOneOperand(static_cast<Opcode>(code[at])))
        at += instructionLength(static_cast<Opcode>(code[at]));
    if (at >= code.size())
        return false;
    const auto next = static_cast<Opcode>(code[at]);
    if (at != consumer)
        return takesTwoValueOperands(next);
    if (next == Opcode::End)
        return regs_->nameDepth == 0 && regs_->dereferenceResult;
    return takesValueOperands(next);
}

void Evaluator::opCellReference() {
    const CellPosition cell = resolve(operand<CellRef>(), regs_->origin);
    // The common case of arithmetic on cells: the value goes on the stack straight away,
    // sparing a reference that the operator would dereference at once.
    if (dereferencedByNextOperator()) {
        push(cellValue(regs_->origin.sheet, cell.column, cell.row));
        return;
    }
    Reference reference;
    reference.firstSheet = reference.lastSheet = regs_->origin.sheet;
    reference.range = model::RangeRef{
        static_cast<std::uint16_t>(cell.row), static_cast<std::int16_t>(cell.column),
        static_cast<std::uint16_t>(cell.row), static_cast<std::int16_t>(cell.column)};
    pushReference(ValueKind::CellReference, reference);
}

void Evaluator::opInteger() {
    pushInteger(static_cast<std::int32_t>(operand<std::uint32_t>()));
}

void Evaluator::opRangeReference() {
    Reference reference;
    reference.firstSheet = reference.lastSheet = regs_->origin.sheet;
    reference.range = resolveRange(operand<RangeRef>(), regs_->origin);
    pushReference(ValueKind::RangeReference, reference);
}

void Evaluator::opQualifiedCell() {
    const auto ref = operand<QualifiedRef>();
    Reference reference{ref.book, ref.firstSheet, ref.lastSheet, {}};
    const CellPosition cell = resolve(ref.area.first, regs_->origin);
    reference.range = model::RangeRef{
        static_cast<std::uint16_t>(cell.row), static_cast<std::int16_t>(cell.column),
        static_cast<std::uint16_t>(cell.row), static_cast<std::int16_t>(cell.column)};
    pushReference(ValueKind::QualifiedCellReference, reference);
}

void Evaluator::opQualifiedRange() {
    const auto ref = operand<QualifiedRef>();
    const Reference reference{ref.book, ref.firstSheet, ref.lastSheet,
                              resolveRange(ref.area, regs_->origin)};
    pushReference(ValueKind::QualifiedRangeReference, reference);
}

// Comparisons: the right operand decides the rule. The negated forms run their partner and
// turn its Boolean round.
void Evaluator::comparison(Opcode base) {
    dereferenceTop();
    switch (stack_.size() > regs_->base ? top().kind : ValueKind::Empty) {
    case ValueKind::Empty:
        compareWithEmpty(base);
        return;
    case ValueKind::Boolean: {
        const int right = takeBoolean();
        const int left = takeBoolean();
        if (takePendingError())
            pushBoolean(compareOrdered(base, orderOf(left, right)));
        return;
    }
    case ValueKind::Error:
        regs_->pendingError = top().asInteger();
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
    default:
        compareNumbers(base);
        return;
    }
}

void Evaluator::compareNumbers(Opcode base) {
    const double right = takeNumber();
    dereferenceTop();
    const bool leftIsText = stack_.size() > regs_->base && top().kind == ValueKind::Text;
    const double left = takeNumber();
    const bool notANumber = leftIsText && regs_->pendingError == static_cast<int>(ErrorValue::Val);
    if (base == Opcode::Equal) {
        if (notANumber) {
            regs_->pendingError = -1;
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
    case ValueKind::Empty:
        result = base == Opcode::Equal;
        break;
    case ValueKind::Boolean:
        result = base == Opcode::Equal     ? left.asInteger() == 0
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
    case ValueKind::Error:
        regs_->pendingError = left.asInteger();
        break;
    default:
        break;
    }
    discard(1);
    pushBoolean(result);
}

// An error value the partner pushed stands as the result. Otherwise its Boolean turns round,
// and an error it left pending stays pending for the next operation that takes one, just as
// after the partner alone.
void Evaluator::negatePartner() {
    if (stack_.size() > regs_->base && top().kind == ValueKind::Error)
        return;
    pushBoolean(!takeBoolean());
}

void Evaluator::opEqual() {
    comparison(Opcode::Equal);
}
void Evaluator::opLess() {
    comparison(Opcode::Less);
}
void Evaluator::opGreater() {
    comparison(Opcode::Greater);
}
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
    power();
}

void Evaluator::power() {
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
}

void Evaluator::opBoolean() {
    pushBoolean(operand<std::uint8_t>() != 0);
}

void Evaluator::opInvalidQualifiedCell() {
    pushError(ErrorValue::Ref);
}
void Evaluator::opInvalidQualifiedRange() {
    pushError(ErrorValue::Ref);
}
void Evaluator::opInvalidCell() {
    pushError(ErrorValue::Ref);
}
void Evaluator::opInvalidRange() {
    pushError(ErrorValue::Ref);
}

void Evaluator::opDateTime() {
    pushDateNumber(operand<double>());
}

void Evaluator::opJump() {
    regs_->cursor = jumpTarget(Opcode::Jump, regs_->instruction, operand<std::int16_t>());
}

void Evaluator::opJumpIfFalse() {
    const std::size_t target =
        jumpTarget(Opcode::JumpIfFalse, regs_->instruction, operand<std::int16_t>());
    // An error left pending by the condition's comparison is dropped: the branch follows the
    // condition's Boolean. Only a condition that is itself an error (or no Boolean) is one.
    regs_->pendingError = -1;
    const bool condition = takeBoolean();
    const std::int32_t error = regs_->pendingError;
    regs_->pendingError = -1;
    if (error >= 0 && skipIfWithError(target, error))
        return;
    if (!condition)
        regs_->cursor = target;
}

// An If whose condition is an error gives that error, as the eager If does.
bool Evaluator::skipIfWithError(std::size_t falseTarget, std::int32_t error) {
    const std::size_t end = ifErrorExit(regs_->code, falseTarget);
    if (end == 0)
        return false;
    pushErrorCode(error);
    regs_->cursor = end;
    return true;
}

void Evaluator::opName() {
    const int index = operand<std::uint16_t>();
    if (index >= regs_->book->nameCount() || regs_->book->name(index).code == model::kNoHandle) {
        pushError(ErrorValue::Name);
        return;
    }
    // The name's code runs inline with the origin of the formula that uses it.
    CellValue mark;
    mark.kind = ValueKind::ReturnMark;
    const auto position = static_cast<std::int32_t>(regs_->cursor);
    std::memcpy(mark.payload, &position, sizeof position);
    push(mark);
    callers_.push_back(regs_->code);
    regs_->code = model::formulaPool().code(regs_->book->name(index).code);
    regs_->cursor = 0;
    ++regs_->nameDepth;
}

void Evaluator::opDiscard() {
    discard(1);
    endStatement();
}

// ---- task instructions: they run through the frame of the running task ------------------

// The slot of the variable the instruction names (its first operand); null, and the run
// failed, outside a task or for a variable the task does not have.
CellValue* Evaluator::taskVariable() {
    CellValue* slot = regs_->frame ? regs_->frame->variable(operand<std::uint16_t>()) : nullptr;
    if (!slot)
        fail();
    return slot;
}

// A single-cell reference is stored as the cell's value; a range stays a reference.
void Evaluator::opStoreVariable() {
    CellValue* slot = taskVariable();
    if (!slot)
        return;
    const ValueKind kind = stack_.size() > regs_->base ? top().kind : ValueKind::Empty;
    if (kind == ValueKind::CellReference || kind == ValueKind::QualifiedCellReference)
        dereferenceTop();
    const CellValue value = takeValue();
    model::releaseValue(*slot, nullptr);
    *slot = value;
    endStatement();
}

void Evaluator::opLoadVariable() {
    if (const CellValue* slot = taskVariable())
        pushCopy(*slot);
}

void Evaluator::opRunTask() {
    if (!regs_->frame || !regs_->frame->runTask(operand<std::uint16_t>()))
        fail();
    followActiveSheet();
    endStatement();
}

// The limit and the increment stay on the stack for the whole loop (increment on top); each
// pass reads them again as numbers.
Evaluator::LoopBounds Evaluator::loopBounds() {
    LoopBounds bounds;
    bounds.increment = takeNumber();
    bounds.limit = takeNumber();
    pushNumber(bounds.limit);
    pushNumber(bounds.increment);
    return bounds;
}

double Evaluator::variableNumber(const CellValue& variable) {
    pushCopy(variable);
    return takeNumber();
}

// Leaves the loop past its end, dropping the limit and the increment, or runs the body.
void Evaluator::opForTest() {
    const CellValue* slot = taskVariable();
    if (!slot)
        return;
    const LoopBounds bounds = loopBounds();
    const double value = variableNumber(*slot);
    const bool past = (bounds.increment > 0 && value > bounds.limit) ||
                      (bounds.increment < 0 && value < bounds.limit);
    // A bound that was no number must not pass its error on to the first statement after.
    endStatement();
    if (!past)
        return;
    discard(2);
    regs_->cursor = jumpTarget(Opcode::ForTest, regs_->instruction,
                               operand<std::int16_t>(sizeof(std::uint16_t)));
}

// Adds the increment to the variable and goes back to the loop's test.
void Evaluator::opForStep() {
    CellValue* slot = taskVariable();
    if (!slot)
        return;
    const double increment = loopBounds().increment;
    const double value = variableNumber(*slot);
    model::releaseValue(*slot, nullptr);
    *slot = CellValue::number(value + increment);
    endStatement();
    regs_->cursor = jumpTarget(Opcode::ForStep, regs_->instruction,
                               operand<std::int16_t>(sizeof(std::uint16_t)));
}

// ---- running code -------------------------------------------------------------------------

// A switch generated from the opcode list in the same file as the handlers lets the compiler
// inline the small ones.
[[gnu::always_inline]] inline void Evaluator::dispatch(Opcode opcode) {
    switch (opcode) {
#define VEXA_OPCODE(value, name, operandBytes, pops, pushes, usedIn, effect)                       \
    case Opcode::name:                                                                             \
        op##name();                                                                                \
        return;
#include "opcodes.def"
#undef VEXA_OPCODE
    }
}

// Runs from the cursor until End; answers whether exactly one value was left. The loop steps
// over each instruction's operands before its handler runs, so a handler reads its operands
// through operand() and only the jumps set the cursor.
template <bool kTask> bool Evaluator::run() {
    running_ = ok_ = true;
    while (running_) {
        if constexpr (kTask) {
            if (taskBudget_ == 0 && (taskBudget_ = regs_->frame->checkpoint()) == 0) {
                fail();
                break;
            }
            --taskBudget_;
        }
        const std::size_t at = regs_->cursor;
        if (stack_.size() - regs_->base > kStackLimit || at >= regs_->code.size()) {
            fail();
            break;
        }
        const std::uint8_t opcode = regs_->code[at];
        // An invalid opcode's length reaches past any code, so one comparison refuses both it
        // and an instruction cut short by the end of the code.
        const std::size_t next = at + kInstructionLengthOrOverrun[opcode];
        if (next > regs_->code.size()) {
            fail();
            break;
        }
        regs_->instruction = at;
        regs_->cursor = next;
        dispatch(static_cast<Opcode>(opcode));
    }
    // What the run must leave on the stack is its caller's to check: a formula its one result,
    // a recorded program nothing, a task anything (Return may leave loop bounds behind).
    const bool result = ok_;
    running_ = ok_ = true;
    return result;
}

template bool Evaluator::run<false>();
template bool Evaluator::run<true>();

} // namespace vexa::formula
