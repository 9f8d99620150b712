#pragma once
// Gathering the numbers of a function's arguments: which values count as numbers for which
// functions, and the 8000-value buffer of the functions that sort or pair their data.

#include "function_support.h"

#include <cstddef>
#include <optional>
#include <span>

namespace vexa::functions {

// Which values besides plain numbers count, and how.
struct Admission {
    bool dates = false;           // date numbers count as their serial
    bool textAndBooleans = false; // text counts as 0, TRUE as 1, FALSE as 0
};

// The number a cell or a direct argument stands for under an admission; none when it does
// not count. Errors never count (the caller makes them pending).
std::optional<double> admittedNumber(const CellValue& value, const Admission& admission);

// Walks every argument, last first: cells of references and direct arguments that count are
// given to `use` with whether they were date numbers; error cells and error arguments become
// pending; everything else is skipped.
template <class Use> void forEachAdmitted(Evaluator& e, const Admission& admission, Use&& use) {
    const auto visit = [&](const CellValue& v) {
        if (v.kind == ValueKind::Error)
            e.setPendingErrorCode(v.asInteger());
        else if (const std::optional<double> x = admittedNumber(v, admission))
            use(*x, v.kind == ValueKind::DateTime);
    };
    forEachArgument(e, visit, [&] {
        CellValue v = e.takeValue();
        visit(v);
        model::releaseValue(v, nullptr);
    });
}

// The collection buffer: room for 8000 numbers; a data set must hold 1 to 7999 of them.
// Numbers beyond the room are counted but not stored.
class NumberBuffer {
public:
    static constexpr std::size_t kRoom = 8000;

    NumberBuffer();
    NumberBuffer(const NumberBuffer&) = delete;
    NumberBuffer& operator=(const NumberBuffer&) = delete;
    ~NumberBuffer();

    void add(double x);
    // Whether the buffer could be allocated.
    bool allocated() const { return values_ != nullptr; }
    std::size_t count() const { return count_; }
    // Whether the count is one a data set may have (1 to 7999) and the buffer exists.
    bool usable() const { return allocated() && count_ >= 1 && count_ < kRoom; }
    std::span<double> values() { return {values_, count_ < kRoom ? count_ : kRoom}; }
    std::span<const double> values() const { return {values_, count_ < kRoom ? count_ : kRoom}; }

private:
    double* values_;
    std::size_t count_ = 0;
};

// The rectangle a reference argument covered.
struct RangeShape {
    int rows = 0;
    int columns = 0;
};

// Takes one argument into the buffer when it is a reference (its plain-number cells, error
// cells pending) and gives its rectangle; any other argument is discarded (an error value
// becoming pending) and the answer is none.
std::optional<RangeShape> collectReference(Evaluator& e, NumberBuffer& buffer);

// Takes every argument into the buffer, last first: plain-number cells of references, and
// each direct argument taken as a number.
void collectList(Evaluator& e, NumberBuffer& buffer);

// The mean of the buffered numbers.
double meanOf(std::span<const double> values);

} // namespace vexa::functions
