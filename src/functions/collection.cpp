// Gathering the numbers of a function's arguments.

#include "collection.h"

#include "model/memory.h"

namespace vexa::functions {

// ---- admittedNumber ------------------------------------------------------------------------
std::optional<double> admittedNumber(const CellValue& value, const Admission& admission) {
    switch (value.kind) {
    case ValueKind::Number: return value.asDouble();
    // Integer values count as numbers under every admission, like Number values.
    case ValueKind::Integer: return value.asInteger();
    case ValueKind::DateTime:
        if (admission.dates)
            return value.asDouble();
        return std::nullopt;
    case ValueKind::Text:
        if (admission.textAndBooleans)
            return 0.0;
        return std::nullopt;
    case ValueKind::Boolean:
        // TRUE becomes 1 and FALSE 0; any nonzero payload counts as TRUE.
        if (admission.textAndBooleans)
            return value.asInteger() != 0 ? 1.0 : 0.0;
        return std::nullopt;
    // Errors and every other kind give none.
    default: return std::nullopt;
    }
}

// ---- NumberBuffer --------------------------------------------------------------------------
// The room comes through the model's allocation funnel, so that a failure is the program's
// Out of memory like every other allocation.
NumberBuffer::NumberBuffer()
    : values_(static_cast<double*>(model::allocateZeroed(kRoom * sizeof(double)))) {}

NumberBuffer::~NumberBuffer() { model::freeBlock(values_); }

void NumberBuffer::add(double x) {
    // A number past the room, or any number when allocation failed, is only counted. For example,
    // the 8001st add leaves values() at 8000 entries and count() at 8001, and usable() then
    // rejects the set.
    if (values_ && count_ < kRoom)
        values_[count_] = x;
    ++count_;
}

// ---- collectReference ----------------------------------------------------------------------
std::optional<RangeShape> collectReference(Evaluator& e, NumberBuffer& buffer) {
    RangeCursor cursor;
    // A non-reference argument is still taken off the evaluator and released, even though it is
    // discarded.
    if (!e.takeRange(cursor)) {
        CellValue v = e.takeValue();
        if (v.kind == ValueKind::Error)
            e.setPendingErrorCode(v.asInteger());
        model::releaseValue(v, nullptr);
        return std::nullopt;
    }
    const RangeShape shape{cursor.rowCount(), cursor.columnCount()};
    CellValue v;
    while (cursor.next(v)) {
        // Only plain Number cells are buffered; Integer, date, text and boolean cells are skipped
        // here.
        if (v.kind == ValueKind::Number)
            buffer.add(v.asDouble());
        else if (v.kind == ValueKind::Error)
            e.setPendingErrorCode(v.asInteger());
    }
    return shape;
}

// ---- collectList ---------------------------------------------------------------------------
void collectList(Evaluator& e, NumberBuffer& buffer) {
    forEachArgument(
        e,
        [&](const CellValue& v) {
            if (v.kind == ValueKind::Number)
                buffer.add(v.asDouble());
            else if (v.kind == ValueKind::Error)
                e.setPendingErrorCode(v.asInteger());
        },
        [&] { buffer.add(e.takeNumber()); });
}

// ---- meanOf --------------------------------------------------------------------------------
double meanOf(std::span<const double> values) {
    double sum = 0;
    for (double x : values)
        sum += x;
    // An empty span gives 0/0, which is NaN in IEEE arithmetic.
    return sum / static_cast<double>(values.size());
}

} // namespace vexa::functions
