// Logical functions and the information functions that test a value's kind.

#include "families.h"
#include "function_support.h"

namespace vexa::functions {
namespace {

// ---- takeTrueCount -------------------------------------------------------------------------
// Every argument as a boolean, last first: how many of them are true. A reference stands for
// the one value it reduces to; ranges are not walked.
int takeTrueCount(Evaluator& e) {
    int count = 0;
    for (int k = e.argumentCount(); k > 0; --k)
        count += e.takeBoolean() ? 1 : 0;
    return count;
}

// ---- And -----------------------------------------------------------------------------------
void andFunction(Evaluator& e) {
    const int arguments = e.argumentCount();
    const int trueCount = takeTrueCount(e);
    if (e.takePendingError())
        e.pushBoolean(trueCount == arguments);
}

// ---- Or ------------------------------------------------------------------------------------
void orFunction(Evaluator& e) {
    const int trueCount = takeTrueCount(e);
    if (e.takePendingError())
        e.pushBoolean(trueCount > 0);
}

// ---- Not -----------------------------------------------------------------------------------
void notFunction(Evaluator& e) {
    const bool value = e.takeBoolean();
    if (e.takePendingError())
        e.pushBoolean(!value);
}

// ---- If ------------------------------------------------------------------------------------
// The eager form, for code that holds both branches already evaluated (compiled formulas
// jump instead). The chosen value passes unchanged, references included.
void ifFunction(Evaluator& e) {
    CellValue falseValue = e.argumentCount() >= 3 ? e.takeValue() : CellValue::boolean(false);
    CellValue trueValue = e.takeValue();
    const bool condition = e.takeBoolean();
    CellValue& chosen = condition ? trueValue : falseValue;
    model::releaseValue(condition ? falseValue : trueValue, nullptr);
    if (!e.takePendingError()) {
        model::releaseValue(chosen, nullptr);
        return;
    }
    e.pushValue(chosen);
}

// ---- True, False ---------------------------------------------------------------------------
void trueFunction(Evaluator& e) {
    e.pushBoolean(true);
}
void falseFunction(Evaluator& e) {
    e.pushBoolean(false);
}

// ---- pushKindTest --------------------------------------------------------------------------
// The shared shape of the Is functions: the argument reduced to one value, tested, dropped.
template <class Test> void pushKindTest(Evaluator& e, Test test) {
    const ValueKind kind = e.topKind(true);
    const std::int32_t error = kind == ValueKind::Error ? e.takeError() : -1;
    if (kind != ValueKind::Error)
        e.discard(1);
    e.pushBoolean(test(kind, error));
}

bool isPlainNumber(ValueKind kind) {
    return kind == ValueKind::Number || kind == ValueKind::Integer;
}
constexpr std::int32_t kNotAvailable = static_cast<std::int32_t>(ErrorValue::NA);

// ---- IsBlank, IsError, IsErr, IsNA, IsLogical, IsNumber, IsText, IsNonText -----------------
void isBlank(Evaluator& e) {
    pushKindTest(e, [](ValueKind kind, std::int32_t) { return kind == ValueKind::Empty; });
}
void isError(Evaluator& e) {
    pushKindTest(e, [](ValueKind kind, std::int32_t) { return kind == ValueKind::Error; });
}
void isErr(Evaluator& e) {
    pushKindTest(e, [](ValueKind kind, std::int32_t error) {
        return kind == ValueKind::Error && error != kNotAvailable;
    });
}
void isNA(Evaluator& e) {
    pushKindTest(e, [](ValueKind, std::int32_t error) { return error == kNotAvailable; });
}
void isLogical(Evaluator& e) {
    pushKindTest(e, [](ValueKind kind, std::int32_t) { return kind == ValueKind::Boolean; });
}
void isNumber(Evaluator& e) {
    pushKindTest(e, [](ValueKind kind, std::int32_t) { return isPlainNumber(kind); });
}
void isText(Evaluator& e) {
    pushKindTest(e, [](ValueKind kind, std::int32_t) { return kind == ValueKind::Text; });
}
void isNonText(Evaluator& e) {
    pushKindTest(e, [](ValueKind kind, std::int32_t) { return kind != ValueKind::Text; });
}

// ---- IsRef ---------------------------------------------------------------------------------
// Looks at the argument before it is reduced.
void isRef(Evaluator& e) {
    const bool reference = formula::isReference(e.topKind(false));
    e.discard(1);
    e.pushBoolean(reference);
}

// ---- NA ------------------------------------------------------------------------------------
void na(Evaluator& e) {
    e.pushError(ErrorValue::NA);
}

// ---- N -------------------------------------------------------------------------------------
// A reference stands for its cell's value. Only plain numbers keep their value; an error
// gives its code, so that N never propagates one.
void n(Evaluator& e) {
    const ValueKind kind = e.topKind(true);
    CellValue value = e.takeValue();
    switch (kind) {
    case ValueKind::Boolean:
    case ValueKind::Error:
    case ValueKind::Integer:
        e.pushNumber(value.asInteger());
        return;
    case ValueKind::Number:
        e.pushNumber(value.asDouble());
        return;
    default:
        model::releaseValue(value, nullptr);
        e.pushNumber(0);
        return;
    }
}

// ---- Type ----------------------------------------------------------------------------------
// A reference stands for its cell's value; a date number is a number.
void type(Evaluator& e) {
    const ValueKind kind = e.topKind(true);
    e.discard(1);
    switch (kind) {
    case ValueKind::Number:
    case ValueKind::Integer:
    case ValueKind::DateTime:
        e.pushNumber(1);
        return;
    case ValueKind::Text:
        e.pushNumber(2);
        return;
    case ValueKind::Boolean:
        e.pushNumber(4);
        return;
    case ValueKind::Error:
        e.pushNumber(16);
        return;
    default:
        e.pushNumber(0);
        return;
    }
}

} // namespace

void installLogicalFunctions() {
    install(FunctionId::And, &andFunction);
    install(FunctionId::Or, &orFunction);
    install(FunctionId::Not, &notFunction);
    install(FunctionId::If, &ifFunction);
    install(FunctionId::True, &trueFunction);
    install(FunctionId::False, &falseFunction);
    install(FunctionId::IsBlank, &isBlank);
    install(FunctionId::IsError, &isError);
    install(FunctionId::IsErr, &isErr);
    install(FunctionId::IsNA, &isNA);
    install(FunctionId::IsLogical, &isLogical);
    install(FunctionId::IsNumber, &isNumber);
    install(FunctionId::IsText, &isText);
    install(FunctionId::IsNonText, &isNonText);
    install(FunctionId::IsRef, &isRef);
    install(FunctionId::NA, &na);
    install(FunctionId::N, &n);
    install(FunctionId::Type, &type);
}

} // namespace vexa::functions
