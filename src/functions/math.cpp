// Math and trigonometry.

#include "families.h"
#include "function_support.h"
#include "probability.h"

#include <cmath>
#include <numbers>
#include <random>

namespace vexa::functions {
namespace {

// Also the margin that makes RoundUp and RoundDown with 0 digits forgive floating-point noise, as
// in roundAwayOrToward.
constexpr double kTolerance = 1e-11; // series, bisection and rounding tolerance
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRandomScale = 3.051944088384301e-05; // 1 / 32766: 32767 gives just above 1

// Gives 0 for zero, so callers that multiply a magnitude by it return 0 for a zero input, as
// even() does for Even(0).
double signOf(double x) { return x == 0 ? 0 : (x < 0 ? -1 : 1); }

// ---- one-argument functions ----------------------------------------------------------------
// Each takes a number; a domain check, where there is one, gives !!Num.

template <double (*F)(double)> void plainFunction(Evaluator& e) {
    // The number is taken before the check, so the stack is consumed even when no result is
    // pushed.
    const double x = e.takeNumber();
    if (e.takePendingError())
        e.pushNumber(F(x));
}

// Like plainFunction, but an argument outside InDomain gives the !!Num error instead of calling F.
template <double (*F)(double), bool (*InDomain)(double)> void checkedFunction(Evaluator& e) {
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (InDomain(x))
        e.pushNumber(F(x));
    else
        e.pushError(ErrorValue::Num);
}

double absolute(double x) { return x >= 0 ? x : -x; }
double sine(double x) { return std::sin(x); }
double cosine(double x) { return std::cos(x); }
double tangent(double x) { return std::tan(x); }
double arcSine(double x) { return std::asin(x); }
double arcCosine(double x) { return std::acos(x); }
double arcTangent(double x) { return std::atan(x); }
double hyperbolicSine(double x) { return std::sinh(x); }
double hyperbolicCosine(double x) { return std::cosh(x); }
double hyperbolicTangent(double x) { return std::tanh(x); }
double squareRoot(double x) { return std::sqrt(x); }
double exponential(double x) { return std::exp(x); }
double naturalLog(double x) { return std::log(x); }
double log10(double x) { return std::log10(x); }
double integerPart(double x) { return std::floor(x); }
double radians(double x) { return x * kRadiansPerDegree; }
double degrees(double x) { return x * kDegreesPerRadian; }
// Domain of Ln and Log10.
bool positive(double x) { return x > 0; }
// Domain of Acosh: below 1 the powers x^(-2k) in its series grow instead of shrinking.
bool atLeastOne(double x) { return x >= 1; }
// The interval is open: at ±1 the closed form in inverseHyperbolicTangent would divide by zero or
// take the log of zero.
bool insideUnit(double x) { return x > -1 && x < 1; }

// ---- Asinh ---------------------------------------------------------------------------------
// Bisection on sinh. Far from zero no midpoint comes within the tolerance, so the search also
// ends when the midpoint stops moving.
double inverseHyperbolicSine(double x) {
    // Steps out by whole units until sinh(hi) ≥ x; because sinh is increasing, [lo, hi] then
    // brackets the answer. For x = 2 this gives hi = 2 (sinh 2 ≈ 3.63) and lo = 0.
    double hi = 0;
    while (std::sinh(hi) < x)
        hi += 1;
    double lo = 0;
    while (std::sinh(lo) > x)
        lo -= 1;
    double mid = (hi + lo) * 0.5;
    while (std::fabs(std::sinh(mid) - x) > kTolerance) {
        if (std::sinh(mid) > x)
            hi = mid;
        else
            lo = mid;
        const double next = (hi + lo) * 0.5;
        // The midpoint stops moving once hi and lo are adjacent doubles.
        if (next == mid)
            break;
        mid = next;
    }
    return (hi + lo) * 0.5;
}

// ---- Acosh ---------------------------------------------------------------------------------
// ln(2x) minus the series of c_k x^(-2k), c_k = (2k-1)!! / (2k (2k)!!), computed afresh for
// each term; the series ends when a term is negligible or c_k underflows to zero.
double seriesCoefficient(int k) {
    double odd = 1;
    double even = 1;
    for (int i = 1; i <= k; ++i) {
        odd *= 2 * i - 1;
        even *= 2 * i;
    }
    // For k = 1 this is 1 / (2·1·2) = 0.25; for k = 2 it is 3 / (4·8) = 3/32, so Acosh(x) ≈ ln 2x
    // − 0.25/x² − (3/32)/x⁴ − …
    return odd / (2.0 * k * even);
}

double inverseHyperbolicCosine(double x) {
    // Returns the exact value without summing the series; at x = 1 its terms are the bare
    // coefficients.
    if (x == 1)
        return 0;
    double result = std::log(2 * x);
    for (int k = 1;; ++k) {
        const double c = seriesCoefficient(k);
        // Since x ≥ 1, the power is at most 1, so each term is no larger than its coefficient.
        const double term = c * std::pow(x, -2.0 * k);
        result -= term;
        if (c == 0 || std::fabs(term) <= kTolerance)
            break;
    }
    return result;
}

// ---- Atanh ---------------------------------------------------------------------------------
// x + x^3/3 + x^5/5 + ... Near +-1 the series needs ever more terms; past a bound on the work
// the closed form gives the value the series tends to.
constexpr int kMaxAtanhTerms = 100000;

double inverseHyperbolicTangent(double x) {
    double result = x;
    for (int q = 3; q < 2 * kMaxAtanhTerms; q += 2) {
        // For x = 0.5 the terms are 0.125/3, 0.03125/5, …, shrinking fast. Near ±1 they barely
        // shrink, and the loop runs until q reaches 2·kMaxAtanhTerms.
        const double term = std::pow(x, q) / q;
        result += term;
        if (std::fabs(term) <= kTolerance)
            return result;
    }
    return 0.5 * std::log((1 + x) / (1 - x));
}

void pi(Evaluator& e) { e.pushNumber(std::numbers::pi); }

void sign(Evaluator& e) {
    const double x = e.takeNumber();
    if (e.takePendingError())
        e.pushNumber(signOf(x));
}

// ---- Fact, Combin, Permut ------------------------------------------------------------------

void fact(Evaluator& e) {
    // Fractions are truncated by probability::factorial: Fact(4.7) = 2·3·4 = 24, and from 171 on
    // the result is infinite.
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (x < 0)
        e.pushError(ErrorValue::Num);
    else
        e.pushNumber(probability::factorial(x));
}

// Combin and Permut use the factorial on their raw arguments, fractions included.
template <bool Combinations> void choose(Evaluator& e) {
    // The last argument is on top, so k (the second argument) is taken before n.
    const double k = e.takeNumber();
    const double n = e.takeNumber();
    if (!e.takePendingError())
        return;
    // Checking n < k here keeps n − k non-negative for the factorial below.
    if (n < 0 || k < 0 || n < k) {
        e.pushError(ErrorValue::Num);
        return;
    }
    // Permut(5, 2) = 120 / 6 = 20. Fractions pass through: Combin(5.5, 2) = 120 / (2·6) = 10.
    if (Combinations)
        e.pushNumber(probability::combinations(n, k));
    else
        e.pushNumber(probability::factorial(n) / probability::factorial(n - k));
}

// ---- Rand ----------------------------------------------------------------------------------
// A 15-bit linear congruential generator, as small C libraries have it: values 0 to 32767.
std::uint32_t randomState = 1;

int nextRandom() {
    // Unsigned arithmetic wraps modulo 2^32, which is the modulus of the generator.
    randomState = randomState * 1103515245u + 12345u;
    // Dividing drops the low 16 bits and the modulus keeps the next 15. From state 1 the new state
    // is 1103527590, giving 16838.
    return static_cast<int>((randomState / 65536u) % 32768u);
}

// No arguments are taken; the result lies between 0 and just above 1.
void rand(Evaluator& e) { e.pushNumber(nextRandom() * kRandomScale); }

// ---- Log, Atan2, Power, Mod ----------------------------------------------------------------

void log(Evaluator& e) {
    // An optional base is the second argument, so it lies on top and must be taken before x.
    // Log(8, 2) = ln 8 / ln 2 = 3.
    const double base = e.argumentCount() >= 2 ? e.takeNumber() : 10;
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (base <= 0 || x <= 0)
        e.pushError(ErrorValue::Num);
    else
        e.pushNumber(std::log(x) / std::log(base));
}

void atan2(Evaluator& e) {
    // y is the second argument and x the first; both are passed to std::atan2 in (y, x) order.
    const double y = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (x == 0 && y == 0)
        e.pushError(ErrorValue::Div0);
    else
        e.pushNumber(std::atan2(y, x));
}

// The same rule as the operator "^".
void power(Evaluator& e) { e.power(); }

void mod(Evaluator& e) {
    const double divisor = e.takeNumber();
    // lastWasDate is read right after each take because it reports on the last value taken. Either
    // argument being a date makes the result a date.
    const bool divisorDate = e.lastWasDate();
    const double x = e.takeNumber();
    const bool date = divisorDate || e.lastWasDate();
    if (!e.takePendingError())
        return;
    if (divisor == 0) {
        e.pushError(ErrorValue::Div0);
        return;
    }
    // The result takes the divisor's sign: Mod(−7, 3) = −7 − (−3)·3 = 2, and Mod(7, −3) = 7 −
    // (−3)·(−3) = −2.
    const double result = x - std::floor(x / divisor) * divisor;
    if (date)
        e.pushDateNumber(result);
    else
        e.pushNumber(result);
}

// ---- Round, RoundUp, RoundDown, Trunc -------------------------------------------------------

// Halves go toward +infinity: Round(2.5) = 3, Round(-2.5) = -2.
void round(Evaluator& e) {
    const double digits = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    // Digits 2 give a unit of 0.01, and digits −1 give 10: Round(15, −1) = floor(20/10)·10 = 20.
    const double unit = std::pow(10.0, -digits);
    // A huge digits count makes the power underflow to 0, and 0 is pushed instead of dividing by
    // it.
    e.pushNumber(unit == 0 ? 0 : std::floor((x + unit * 0.5) / unit) * unit);
}

template <bool Up> void roundAwayOrToward(Evaluator& e) {
    // The rounding runs on the magnitude and the sign is put back, so Up goes away from zero and
    // Down toward zero. RoundUp(−3.141, 2) = −ceil(314.1)/100 = −3.15.
    const std::int32_t digits = e.takeInteger();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    const double magnitude = std::fabs(x);
    double rounded;
    if (digits != 0) {
        const double scale = std::pow(10.0, digits);
        rounded = (Up ? std::ceil(magnitude * scale) : std::floor(magnitude * scale)) / scale;
    } else {
        // Only with 0 digits does the tolerance apply: RoundUp(2.0000000000001, 0) gives 2,
        // because ceil sees a value just below 2.
        rounded = Up ? std::ceil(magnitude - kTolerance) : std::floor(magnitude + kTolerance);
    }
    e.pushNumber(signOf(x) * rounded);
}

void trunc(Evaluator& e) {
    // Digits default to 0 when absent. Trunc(−3.78, 1) = −floor(37.8)/10 = −3.7.
    const double digits = e.argumentCount() >= 2 ? e.takeNumber() : 0;
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    const double scale = std::pow(10.0, digits);
    e.pushNumber(signOf(x) * std::floor(std::fabs(x) * scale) / scale);
}

// ---- Even, Odd -----------------------------------------------------------------------------

void even(Evaluator& e) {
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    // The magnitude is rounded up to a whole number, then raised to the next even one. Even(−2.3):
    // u = 3, which is odd, so the result is −4. Even(0) stays 0.
    const double u = std::ceil(std::fabs(x));
    const bool isEven = std::ceil(u * 0.5) == u * 0.5;
    e.pushNumber(signOf(x) * (isEven ? u : u + 1));
}

void odd(Evaluator& e) {
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    // Needed because signOf(0) is 0, which would make the general formula below give 0 instead of
    // 1.
    if (x == 0) {
        e.pushNumber(1);
        return;
    }
    const double u = std::ceil(std::fabs(x));
    const bool isEven = std::ceil(u * 0.5) == u * 0.5;
    e.pushNumber(signOf(x) * (isEven ? u + 1 : u));
}

// ---- Ceiling, Floor ------------------------------------------------------------------------

void ceiling(Evaluator& e) {
    // The significance s is the second argument, so it is taken first. Ceiling(−2.5, −1) =
    // ceil(2.5)·(−1) = −3.
    const double s = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (s == 0)
        e.pushNumber(0);
    else if ((s < 0 && x > 0) || (s > 0 && x < 0))
        e.pushError(ErrorValue::Val);
    else
        e.pushNumber(std::ceil(x / s) * s);
}

void floor(Evaluator& e) {
    const double s = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    // Unlike Ceiling, a zero significance is an error here, and a sign mismatch gives !!Num rather
    // than !!Val. Floor(−2.5, −2) = floor(1.25)·(−2) = −2.
    if (s == 0)
        e.pushError(ErrorValue::Div0);
    else if (x != 0 && signOf(x) != signOf(s))
        e.pushError(ErrorValue::Num);
    else
        e.pushNumber(std::floor(x / s) * s);
}

// ---- Sum, Product, Sumsq -------------------------------------------------------------------

// Numbers and date numbers of referenced cells add up, error cells make the result their
// error, other cells are ignored; a direct argument is taken as a number.
void sum(Evaluator& e) {
    // The first callback handles each referenced cell and the second each direct argument, which
    // it takes from the stack itself.
    double total = 0;
    bool date = false;
    forEachArgument(
        e,
        [&](const CellValue& v) {
            if (v.isNumeric()) {
                total += v.asDouble();
                // Any date operand, in a cell or as an argument, makes the whole sum a date
                // number.
                date = date || v.kind == ValueKind::DateTime;
            } else if (v.kind == ValueKind::Error) {
                e.setPendingErrorCode(v.asInteger());
            }
        },
        [&] {
            total += e.takeNumber();
            date = date || e.lastWasDate();
        });
    // The check comes after every argument has been consumed, so an error cell still leaves the
    // stack fully drained.
    if (!e.takePendingError())
        return;
    if (date)
        e.pushDateNumber(total);
    else
        e.pushNumber(total);
}

// Only plain numbers count, in cells and as direct arguments; no number at all gives 0.
void product(Evaluator& e) {
    double result = 1;
    bool any = false;
    // Date cells are ignored here, unlike in sum, because only the Number kind multiplies.
    auto multiply = [&](const CellValue& v) {
        if (v.kind == ValueKind::Number) {
            result *= v.asDouble();
            any = true;
        } else if (v.kind == ValueKind::Error) {
            e.setPendingErrorCode(v.asInteger());
        }
    };
    forEachArgument(e, multiply, [&] {
        // A direct argument is taken as a raw value so the same kind test applies. Afterwards it
        // is released, because this function owns the value it took.
        CellValue v = e.takeValue();
        multiply(v);
        model::releaseValue(v, nullptr);
    });
    // With no plain number at all, the result is 0 rather than the empty product 1.
    if (e.takePendingError())
        e.pushNumber(any ? result : 0);
}

void sumsq(Evaluator& e) {
    double total = 0;
    forEachArgument(
        e,
        [&](const CellValue& v) {
            // Cells must be plain numbers, but direct arguments go through takeNumber.
            if (v.kind == ValueKind::Number)
                total += v.asDouble() * v.asDouble();
            else if (v.kind == ValueKind::Error)
                e.setPendingErrorCode(v.asInteger());
        },
        [&] {
            const double x = e.takeNumber();
            total += x * x;
        });
    if (e.takePendingError())
        e.pushNumber(total);
}

// ---- Sumproduct ----------------------------------------------------------------------------
// Each argument is an array: a reference's cells in column-major order, or one value. The
// products at each position are summed; a cell that is not a plain number makes its product 0.

struct ProductArray {
    bool isRange = false;
    formula::Reference reference;
    double value = 0;
    // The element count over rows, columns and sheets; the product is formed in 64 bits so that
    // large ranges do not overflow int.
    std::int64_t size() const {
        if (!isRange)
            return 1;
        const model::RangeRef& r = reference.range;
        return std::int64_t(r.lastRow - r.firstRow + 1) * (r.lastColumn - r.firstColumn + 1) *
               (reference.lastSheet - reference.firstSheet + 1);
    }
};

CellValue elementAt(Evaluator& e, const ProductArray& array, std::int64_t i) {
    if (!array.isRange)
        return CellValue::number(array.value);
    const model::RangeRef& r = array.reference.range;
    const int rows = r.lastRow - r.firstRow + 1;
    // Column-major: with 3 rows, index 4 is row firstRow + 1 of column firstColumn + 1.
    const int row = r.firstRow + static_cast<int>(i % rows);
    const int column = r.firstColumn + static_cast<int>(i / rows);
    return e.cellValue(array.reference.book, array.reference.firstSheet, column, row);
}

void sumproduct(Evaluator& e) {
    std::vector<ProductArray> arrays(static_cast<std::size_t>(e.argumentCount()));
    // Filled from the back because the last argument is on top of the stack.
    for (auto it = arrays.rbegin(); it != arrays.rend(); ++it) {
        if (formula::isReference(e.topKind(false))) {
            it->isRange = true;
            it->reference = e.takeReference();
        } else {
            it->value = e.takeNumber();
        }
    }
    if (!e.takePendingError())
        return;
    // Every array must have as many elements as the first, so a single value pairs only with a
    // one-cell range.
    const std::int64_t size = arrays.front().size();
    for (const ProductArray& array : arrays) {
        if (array.size() != size) {
            e.pushError(ErrorValue::Num);
            return;
        }
    }
    double total = 0;
    for (std::int64_t i = 0; i < size; ++i) {
        double product = 1;
        for (const ProductArray& array : arrays) {
            CellValue v = elementAt(e, array, i);
            // The first error met is the result; nothing further is summed.
            if (v.kind == ValueKind::Error) {
                e.pushErrorCode(v.asInteger());
                return;
            }
            product = v.kind == ValueKind::Number ? product * v.asDouble() : 0;
            model::releaseValue(v, nullptr);
            // A zero product skips reading the rest of the arrays at this position.
            if (product == 0)
                break;
        }
        total += product;
    }
    e.pushNumber(total);
}

// ---- Sumxmy2, Sumx2my2, Sumx2py2 -----------------------------------------------------------

double xmy2(double x, double y) { return (x - y) * (x - y); }
double x2my2(double x, double y) { return x * x - y * y; }
double x2py2(double x, double y) { return x * x + y * y; }

// The one plain number of a reference, for pairing with a single value; none otherwise.
std::optional<double> singleNumber(RangeCursor& cursor) {
    CellValue v;
    std::optional<double> number;
    int count = 0;
    while (cursor.next(v)) {
        ++count;
        if (v.kind == ValueKind::Number)
            number = v.asDouble();
    }
    // Exactly one cell is required, and it must be a number; a lone text cell leaves number empty.
    return count == 1 ? number : std::nullopt;
}

template <double (*Term)(double, double)> void sumOfPairs(Evaluator& e) {
    RangeCursor ys;
    RangeCursor xs;
    double y = 0;
    double x = 0;
    // The second argument is on top, so the y operand is taken before x; each is either a range
    // cursor or a number.
    const bool yRange = e.takeRange(ys);
    if (!yRange)
        y = e.takeNumber();
    const bool xRange = e.takeRange(xs);
    if (!xRange)
        x = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (xRange && yRange) {
        double total = 0;
        CellValue a;
        CellValue b;
        for (;;) {
            const bool hasX = xs.next(a);
            const bool hasY = ys.next(b);
            // Ranges of different lengths run out at different steps and give !!NA.
            if (hasX != hasY) {
                e.pushError(ErrorValue::NA);
                return;
            }
            if (!hasX)
                break;
            // If both cells are errors, the x cell's code is recorded. Pairs with any other
            // non-number are skipped.
            if (a.kind == ValueKind::Error || b.kind == ValueKind::Error)
                e.setPendingErrorCode(a.kind == ValueKind::Error ? a.asInteger() : b.asInteger());
            else if (a.kind == ValueKind::Number && b.kind == ValueKind::Number)
                total += Term(a.asDouble(), b.asDouble());
        }
        if (e.takePendingError())
            e.pushNumber(total);
        return;
    }
    if (xRange || yRange) {
        const std::optional<double> single = singleNumber(xRange ? xs : ys);
        if (!single) {
            e.pushError(ErrorValue::NA);
            return;
        }
        (xRange ? x : y) = *single;
    }
    // With two plain values this is a single term: Sumxmy2(5, 3) = (5 − 3)² = 4.
    e.pushNumber(Term(x, y));
}

} // namespace

// Replaces the generator state; the same seed then repeats the same Rand sequence.
void setRandomSeed(std::uint32_t seed) { randomState = seed; }

void installMathFunctions() {
    install(FunctionId::Abs, &plainFunction<absolute>);
    install(FunctionId::Sin, &plainFunction<sine>);
    install(FunctionId::Cos, &plainFunction<cosine>);
    install(FunctionId::Tan, &plainFunction<tangent>);
    install(FunctionId::Atan, &plainFunction<arcTangent>);
    install(FunctionId::Asin, &plainFunction<arcSine>);
    install(FunctionId::Acos, &plainFunction<arcCosine>);
    install(FunctionId::Sinh, &plainFunction<hyperbolicSine>);
    install(FunctionId::Cosh, &plainFunction<hyperbolicCosine>);
    install(FunctionId::Tanh, &plainFunction<hyperbolicTangent>);
    // Asinh has no domain check, because its bisection brackets any finite x.
    install(FunctionId::Asinh, &plainFunction<inverseHyperbolicSine>);
    install(FunctionId::Acosh, &checkedFunction<inverseHyperbolicCosine, atLeastOne>);
    install(FunctionId::Atanh, &checkedFunction<inverseHyperbolicTangent, insideUnit>);
    install(FunctionId::Sqrt, &plainFunction<squareRoot>);
    install(FunctionId::Exp, &plainFunction<exponential>);
    install(FunctionId::Ln, &checkedFunction<naturalLog, positive>);
    install(FunctionId::Log10, &checkedFunction<log10, positive>);
    install(FunctionId::Int, &plainFunction<integerPart>);
    install(FunctionId::Radians, &plainFunction<radians>);
    install(FunctionId::Degrees, &plainFunction<degrees>);
    install(FunctionId::Sign, &sign);
    install(FunctionId::Pi, &pi);
    install(FunctionId::Fact, &fact);
    install(FunctionId::Combin, &choose<true>);
    install(FunctionId::Permut, &choose<false>);
    install(FunctionId::Rand, &rand);
    install(FunctionId::Log, &log);
    install(FunctionId::Atan2, &atan2);
    install(FunctionId::Power, &power);
    install(FunctionId::Mod, &mod);
    install(FunctionId::Round, &round);
    install(FunctionId::RoundUp, &roundAwayOrToward<true>);
    install(FunctionId::RoundDown, &roundAwayOrToward<false>);
    install(FunctionId::Trunc, &trunc);
    install(FunctionId::Even, &even);
    install(FunctionId::Odd, &odd);
    install(FunctionId::Ceiling, &ceiling);
    install(FunctionId::Floor, &floor);
    install(FunctionId::Sum, &sum);
    install(FunctionId::Product, &product);
    install(FunctionId::Sumsq, &sumsq);
    install(FunctionId::Sumproduct, &sumproduct);
    install(FunctionId::Sumxmy2, &sumOfPairs<xmy2>);
    install(FunctionId::Sumx2my2, &sumOfPairs<x2my2>);
    install(FunctionId::Sumx2py2, &sumOfPairs<x2py2>);
    // Seeding happens on each call, after all installs; a later setRandomSeed call overrides it.
    setRandomSeed(std::random_device{}());
}

} // namespace vexa::functions
