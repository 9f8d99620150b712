// Statistical functions over data: counting and averaging, dispersion and shape, order
// statistics, and the statistics of paired data sets.

#include "collection.h"
#include "families.h"
#include "probability.h"

#include "model/model.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vexa::functions {
namespace {

constexpr Admission kPlainNumbers{};
constexpr Admission kNumbersAndDates{true, false};
constexpr Admission kWithTextAndBooleans{false, true};
constexpr Admission kEverything{true, true};

// Pushes a number, as a date number when a date number went into it.
void pushMaybeDate(Evaluator& e, double value, bool date) {
    if (date)
        e.pushDateNumber(value);
    else
        e.pushNumber(value);
}

// A text value with no characters.
bool isEmptyText(const CellValue& v) {
    return v.kind == ValueKind::Text &&
           (v.asInteger() == model::kNoHandle || model::stringPool().text(v.asInteger()).empty());
}

// ---- Count ---------------------------------------------------------------------------------
// Plain-number cells and plain-number arguments; errors are counted past, never propagated.
void count(Evaluator& e) {
    double n = 0;
    forEachArgument(
        e, [&](const CellValue& v) { n += v.kind == ValueKind::Number ? 1 : 0; },
        [&] {
            CellValue v = e.takeValue();
            n += v.kind == ValueKind::Number || v.kind == ValueKind::Integer ? 1 : 0;
            model::releaseValue(v, nullptr);
        });
    e.pushNumber(n);
}

// ---- CountA --------------------------------------------------------------------------------
// Every non-empty cell and every argument that is not empty, errors included.
void countA(Evaluator& e) {
    double n = 0;
    forEachArgument(
        e, [&](const CellValue&) { n += 1; },
        [&] {
            CellValue v = e.takeValue();
            n += v.kind != ValueKind::Empty ? 1 : 0;
            model::releaseValue(v, nullptr);
        });
    e.pushNumber(n);
}

// ---- Countblank ----------------------------------------------------------------------------
// The cells of the rectangle that hold nothing, an empty text or an error (an error counts
// as blank); a direct argument is one cell.
void countBlank(Evaluator& e) {
    RangeCursor cursor;
    if (!e.takeRange(cursor)) {
        CellValue v = e.takeValue();
        e.pushNumber(v.kind == ValueKind::Empty || isEmptyText(v) ? 1 : 0);
        model::releaseValue(v, nullptr);
        return;
    }
    const formula::Reference& r = cursor.reference();
    const double sheets = std::abs(r.lastSheet - r.firstSheet) + 1;
    double filled = 0;
    CellValue v;
    while (cursor.next(v))
        filled += v.kind != ValueKind::Error && !isEmptyText(v) ? 1 : 0;
    e.pushNumber(static_cast<double>(cursor.rowCount()) * cursor.columnCount() * sheets - filled);
}

// ---- Average, AverageA ---------------------------------------------------------------------
// The mean of the admitted numbers; a date number when a date number was among them.
template <bool textual> void average(Evaluator& e) {
    double sum = 0;
    double n = 0;
    bool date = false;
    forEachAdmitted(e, textual ? kWithTextAndBooleans : kNumbersAndDates, [&](double x, bool d) {
        sum += x;
        n += 1;
        date = date || d;
    });
    if (!e.takePendingError())
        return;
    if (n == 0)
        return e.pushError(ErrorValue::Div0);
    pushMaybeDate(e, sum / n, date);
}

// ---- Max, Min, MaxA, MinA ------------------------------------------------------------------
// The largest or smallest admitted number (0 when there is none); a date number when a date
// number was met.
template <bool largest, bool textual> void extreme(Evaluator& e) {
    double best = 0;
    bool any = false;
    bool date = false;
    forEachAdmitted(e, textual ? kEverything : kNumbersAndDates, [&](double x, bool d) {
        if (!any || (largest ? x > best : x < best))
            best = x;
        any = true;
        date = date || d;
    });
    if (!e.takePendingError())
        return;
    pushMaybeDate(e, best, date);
}

// ---- Var, VarP, Stdev, StdevP and their A forms --------------------------------------------
// n·Σx² − (Σx)² over n·(n − 1) or n². The difference is computed as written; rounding can
// make it slightly negative for equal values, which would give a negative variance and a
// square root that is not a number, so it is held at 0.
enum class Spread { Sample, Population };

template <Spread spread, bool root, bool textual> void dispersion(Evaluator& e) {
    double n = 0;
    double sum = 0;
    double squares = 0;
    forEachAdmitted(e, textual ? kWithTextAndBooleans : kPlainNumbers, [&](double x, bool) {
        n += 1;
        sum += x;
        squares += x * x;
    });
    if (!e.takePendingError())
        return;
    if (n < (spread == Spread::Sample ? 2 : 1))
        return e.pushError(ErrorValue::Div0);
    const double spreadSum = std::max(n * squares - sum * sum, 0.0);
    const double variance = spreadSum / (spread == Spread::Sample ? n * (n - 1) : n * n);
    e.pushNumber(root ? std::sqrt(variance) : variance);
}

// ---- the list functions: Median, Mode, Avedev, Devsq, Geomean, Harmean, Kurt, Skew ---------
// Each collects its arguments into the buffer (direct arguments taken as numbers) and
// computes from the buffered values; `compute` pushes the result.
using ListComputation = void (*)(Evaluator&, std::span<double>);

template <ListComputation compute> void overList(Evaluator& e) {
    NumberBuffer buffer;
    collectList(e, buffer);
    if (!e.takePendingError())
        return;
    if (!buffer.usable())
        return e.pushError(ErrorValue::Num);
    compute(e, buffer.values());
}

// Like overList, but no values at all give 0 instead of the buffer's error.
template <ListComputation compute> void overListOrZero(Evaluator& e) {
    NumberBuffer buffer;
    collectList(e, buffer);
    if (!e.takePendingError())
        return;
    if (buffer.allocated() && buffer.count() == 0)
        return e.pushNumber(0);
    if (!buffer.usable())
        return e.pushError(ErrorValue::Num);
    compute(e, buffer.values());
}

// ---- Median --------------------------------------------------------------------------------
void median(Evaluator& e, std::span<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    e.pushNumber(n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) * 0.5);
}

// ---- Mode ----------------------------------------------------------------------------------
// The value of the longest run of equal values, scanning from the largest down; a later run
// wins only when strictly longer, so ties go to the larger value.
void mode(Evaluator& e, std::span<double> v) {
    std::sort(v.begin(), v.end());
    double best = v.back();
    std::size_t bestRun = 0;
    for (std::size_t end = v.size(); end > 0;) {
        std::size_t start = end - 1;
        while (start > 0 && v[start - 1] == v[end - 1])
            --start;
        if (end - start > bestRun) {
            bestRun = end - start;
            best = v[start];
        }
        end = start;
    }
    e.pushNumber(best);
}

// ---- Avedev --------------------------------------------------------------------------------
void aveDev(Evaluator& e, std::span<double> v) {
    const double mean = meanOf(v);
    double sum = 0;
    for (double x : v)
        sum += std::fabs(x - mean);
    e.pushNumber(sum / static_cast<double>(v.size()));
}

// Σ(x − mean)^power.
double centralSum(std::span<const double> v, double mean, int power) {
    double sum = 0;
    for (double x : v)
        sum += std::pow(x - mean, power);
    return sum;
}

// ---- Devsq ---------------------------------------------------------------------------------
void devSq(Evaluator& e, std::span<double> v) { e.pushNumber(centralSum(v, meanOf(v), 2)); }

// ---- Geomean -------------------------------------------------------------------------------
// The product is formed directly, so it can overflow for long lists of large values.
void geoMean(Evaluator& e, std::span<double> v) {
    double product = 1;
    for (double x : v) {
        if (x <= 0)
            return e.pushError(ErrorValue::Num);
        product *= x;
    }
    e.pushNumber(std::pow(product, 1 / static_cast<double>(v.size())));
}

// ---- Harmean -------------------------------------------------------------------------------
void harMean(Evaluator& e, std::span<double> v) {
    double reciprocals = 0;
    for (double x : v) {
        if (x <= 0)
            return e.pushError(ErrorValue::Num);
        reciprocals += 1 / x;
    }
    e.pushNumber(static_cast<double>(v.size()) / reciprocals);
}

// The sample standard deviation about a known mean.
double sampleDeviation(std::span<const double> v, double mean) {
    return std::sqrt(centralSum(v, mean, 2) / static_cast<double>(v.size() - 1));
}

// Σ((x − mean)/s)^power with s the sample standard deviation; none when s is 0.
std::optional<double> standardisedSum(std::span<const double> v, int power) {
    const double mean = meanOf(v);
    const double s = sampleDeviation(v, mean);
    if (s == 0)
        return std::nullopt;
    double sum = 0;
    for (double x : v)
        sum += std::pow((x - mean) / s, power);
    return sum;
}

// ---- Kurt ----------------------------------------------------------------------------------
void kurt(Evaluator& e, std::span<double> v) {
    const double n = static_cast<double>(v.size());
    const std::optional<double> sum = n < 4 ? std::nullopt : standardisedSum(v, 4);
    if (!sum)
        return e.pushNumber(0);
    e.pushNumber(n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * *sum -
                 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3)));
}

// ---- Skew ----------------------------------------------------------------------------------
void skew(Evaluator& e, std::span<double> v) {
    const double n = static_cast<double>(v.size());
    const std::optional<double> sum = n < 3 ? std::nullopt : standardisedSum(v, 3);
    if (!sum)
        return e.pushNumber(0);
    e.pushNumber(n / ((n - 1) * (n - 2)) * *sum);
}

// ---- the order statistics over a reference: Large, Small, Percentile, Trimmean -------------
// The second argument is taken as a number, the first must be a reference; `compute` works
// on the sorted values and pushes the result.
using OrderComputation = void (*)(Evaluator&, std::span<const double>, double);

template <OrderComputation compute> void overSortedReference(Evaluator& e) {
    const double parameter = e.takeNumber();
    NumberBuffer buffer;
    const bool reference = collectReference(e, buffer).has_value();
    if (!e.takePendingError())
        return;
    if (!reference || !buffer.usable())
        return e.pushError(ErrorValue::Num);
    std::sort(buffer.values().begin(), buffer.values().end());
    compute(e, buffer.values(), parameter);
}

// ---- Large ---------------------------------------------------------------------------------
void large(Evaluator& e, std::span<const double> v, double n) {
    const double k = std::trunc(n);
    if (k < 1 || k > static_cast<double>(v.size()))
        return e.pushError(ErrorValue::Num);
    e.pushNumber(v[v.size() - static_cast<std::size_t>(k)]);
}

// ---- Small ---------------------------------------------------------------------------------
void small(Evaluator& e, std::span<const double> v, double n) {
    const double k = std::trunc(n);
    if (k < 1 || k > static_cast<double>(v.size()))
        return e.pushError(ErrorValue::Num);
    e.pushNumber(v[static_cast<std::size_t>(k) - 1]);
}

// ---- Percentile ----------------------------------------------------------------------------
void percentile(Evaluator& e, std::span<const double> v, double k) {
    if (!(k >= 0 && k <= 1))
        return e.pushError(ErrorValue::Num);
    const double position = static_cast<double>(v.size() - 1) * k;
    const auto below = static_cast<std::size_t>(std::floor(position));
    const auto above = static_cast<std::size_t>(std::ceil(position));
    e.pushNumber(v[below] + (position - static_cast<double>(below)) * (v[above] - v[below]));
}

// ---- Trimmean ------------------------------------------------------------------------------
void trimMean(Evaluator& e, std::span<const double> v, double percentage) {
    if (!(percentage >= 0 && percentage <= 1))
        return e.pushError(ErrorValue::Num);
    const double n = static_cast<double>(v.size());
    const double dropped = 2 * std::floor(n * percentage / 2);
    if (dropped >= n)
        return e.pushNumber(0);
    const auto each = static_cast<std::size_t>(dropped / 2);
    e.pushNumber(meanOf(v.subspan(each, v.size() - 2 * each)));
}

// ---- Percentrank ---------------------------------------------------------------------------
// The position of x among the sorted values, interpolated between neighbours, as a fraction
// of count − 1 and cut to `decimal` digits. The cut allows 1e−11 for the binary fraction
// (0.57 × 100 is 56.999…, which must not become 0.56). A single value equal to x ranks 1
// (its position 0 ÷ 0 would not be a number).
constexpr double kCutTolerance = 1e-11;

double rankPosition(std::span<const double> v, double x) {
    const auto equal = std::find(v.begin(), v.end(), x);
    if (equal != v.end())
        return static_cast<double>(equal - v.begin());
    const auto above = std::upper_bound(v.begin(), v.end(), x);
    const std::size_t i = static_cast<std::size_t>(above - v.begin());
    return static_cast<double>(i - 1) + (x - v[i - 1]) / (v[i] - v[i - 1]);
}

void percentRank(Evaluator& e) {
    const std::int32_t decimal = e.argumentCount() >= 3 ? e.takeInteger() : 3;
    const double x = e.takeNumber();
    NumberBuffer buffer;
    const bool reference = collectReference(e, buffer).has_value();
    if (!e.takePendingError())
        return;
    if (!reference || !buffer.usable())
        return e.pushError(ErrorValue::Num);
    std::span<double> v = buffer.values();
    std::sort(v.begin(), v.end());
    if (x < v.front() || x > v.back())
        return e.pushError(ErrorValue::NA);
    const double rank = v.size() == 1 ? 1 : rankPosition(v, x) / static_cast<double>(v.size() - 1);
    const double scale = std::pow(10.0, decimal);
    e.pushNumber(std::floor(rank * scale + kCutTolerance) / scale);
}

// ---- Rank ----------------------------------------------------------------------------------
// The 1-based place of the first value equal to the number, descending unless order is
// nonzero; 0 when the number is not among the values.
void rank(Evaluator& e) {
    const std::int32_t order = e.argumentCount() >= 3 ? e.takeInteger() : 0;
    NumberBuffer buffer;
    const bool reference = collectReference(e, buffer).has_value();
    const double number = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!reference)
        return e.pushError(ErrorValue::Val);
    if (!buffer.usable())
        return e.pushError(ErrorValue::Num);
    std::span<double> v = buffer.values();
    if (order == 0)
        std::sort(v.begin(), v.end(), std::greater<>());
    else
        std::sort(v.begin(), v.end());
    const auto found = std::find(v.begin(), v.end(), number);
    e.pushNumber(found == v.end() ? 0 : static_cast<double>(found - v.begin() + 1));
}

// ---- paired data ---------------------------------------------------------------------------

// How two reference arguments were collected.
enum class PairShape { Matched, NotReferences, Unmatched };

// Collects the second and then the first argument (they are taken last first).
PairShape collectPair(Evaluator& e, NumberBuffer& first, NumberBuffer& second) {
    const bool secondReference = collectReference(e, second).has_value();
    const bool firstReference = collectReference(e, first).has_value();
    if (!firstReference || !secondReference)
        return PairShape::NotReferences;
    if (first.count() != second.count() || !first.usable())
        return PairShape::Unmatched;
    return PairShape::Matched;
}

// Pushes the error of a pair that cannot be used: Val for a non-reference, NA for unmatched
// counts or counts outside 1 to 7999; true when the pair is usable.
bool pairUsable(Evaluator& e, PairShape shape) {
    if (shape == PairShape::NotReferences)
        e.pushError(ErrorValue::Val);
    else if (shape == PairShape::Unmatched)
        e.pushError(ErrorValue::NA);
    return shape == PairShape::Matched;
}

// The sums of paired x and y: raw (Σx, Σx², Σxy, …) and about the means.
struct PairSums {
    double n = 0;
    double meanX = 0;
    double meanY = 0;
    double sumXX = 0; // Σx²
    double sumYY = 0;
    double sumXY = 0;
    double devXX = 0; // Σ(x − x̄)²
    double devYY = 0;
    double devXY = 0; // Σ(x − x̄)(y − ȳ)
};

PairSums pairSums(std::span<const double> x, std::span<const double> y) {
    PairSums s;
    s.n = static_cast<double>(x.size());
    s.meanX = meanOf(x);
    s.meanY = meanOf(y);
    for (std::size_t i = 0; i < x.size(); ++i) {
        s.sumXX += x[i] * x[i];
        s.sumYY += y[i] * y[i];
        s.sumXY += x[i] * y[i];
        s.devXX += (x[i] - s.meanX) * (x[i] - s.meanX);
        s.devYY += (y[i] - s.meanY) * (y[i] - s.meanY);
        s.devXY += (x[i] - s.meanX) * (y[i] - s.meanY);
    }
    return s;
}

// n·Σxy − n²·x̄·ȳ and n·Σx² − n²·x̄²: the slope's numerator and denominator.
double slopeNumerator(const PairSums& s) { return s.n * s.sumXY - s.n * s.n * s.meanX * s.meanY; }
double slopeDenominator(const PairSums& s) { return s.n * s.sumXX - s.n * s.n * s.meanX * s.meanX; }

// Computes from the sums of a usable pair; `xFirst` says whether the first argument is x
// (reference1, reference2) or y (seriesY, seriesX). `compute` pushes the result.
using PairComputation = void (*)(Evaluator&, const PairSums&);

template <PairComputation compute, bool xFirst> void overPair(Evaluator& e) {
    NumberBuffer first;
    NumberBuffer second;
    const PairShape shape = collectPair(e, first, second);
    if (!e.takePendingError() || !pairUsable(e, shape))
        return;
    compute(e, xFirst ? pairSums(first.values(), second.values())
                      : pairSums(second.values(), first.values()));
}

// ---- Covar ---------------------------------------------------------------------------------
void covar(Evaluator& e, const PairSums& s) { e.pushNumber(s.devXY / s.n); }

// ---- Correl --------------------------------------------------------------------------------
// A series without variance has no correlation: "!!Div0".
void correl(Evaluator& e, const PairSums& s) {
    if (s.devXX == 0 || s.devYY == 0)
        return e.pushError(ErrorValue::Div0);
    e.pushNumber(s.devXY / std::sqrt(s.devXX * s.devYY));
}

// ---- Pearson -------------------------------------------------------------------------------
void pearson(Evaluator& e, const PairSums& s) {
    const double nn = s.n * s.n;
    const double product = (s.n * s.sumXX - nn * s.meanX * s.meanX) * (s.n * s.sumYY - nn * s.meanY * s.meanY);
    if (!(product > 0))
        return e.pushNumber(0);
    e.pushNumber(slopeNumerator(s) / std::sqrt(product));
}

// ---- Rsq -----------------------------------------------------------------------------------
void rsq(Evaluator& e, const PairSums& s) {
    if (s.devXX == 0 || s.devYY == 0)
        return e.pushNumber(0);
    e.pushNumber(s.devXY * s.devXY / (s.devXX * s.devYY));
}

// ---- Slope ---------------------------------------------------------------------------------
// An x series without variance has no slope: "!!Div0".
void slope(Evaluator& e, const PairSums& s) {
    const double denominator = slopeDenominator(s);
    if (denominator == 0)
        return e.pushError(ErrorValue::Div0);
    e.pushNumber(slopeNumerator(s) / denominator);
}

// ---- Intercept -----------------------------------------------------------------------------
void intercept(Evaluator& e, const PairSums& s) {
    const double denominator = slopeDenominator(s);
    if (denominator == 0)
        return e.pushError(ErrorValue::Div0);
    e.pushNumber(s.meanY - slopeNumerator(s) / denominator * s.meanX);
}

// ---- Steyx ---------------------------------------------------------------------------------
// √((Σ(y − ȳ)² − (Σ(x − x̄)(y − ȳ))² ÷ Σ(x − x̄)²) ÷ (n − 2)); fewer than three pairs or an x
// series without variance leave no error to estimate: "!!Div0".
void steyx(Evaluator& e, const PairSums& s) {
    if (s.n < 3 || s.devXX == 0)
        return e.pushError(ErrorValue::Div0);
    const double residual = (s.devYY - s.devXY * s.devXY / s.devXX) / (s.n - 2);
    e.pushNumber(residual > 0 ? std::sqrt(residual) : 0);
}

// ---- Forecast ------------------------------------------------------------------------------
void forecast(Evaluator& e) {
    NumberBuffer seriesX;
    NumberBuffer seriesY;
    const PairShape shape = collectPair(e, seriesY, seriesX);
    const double x = e.takeNumber();
    if (!e.takePendingError() || !pairUsable(e, shape))
        return;
    const PairSums s = pairSums(seriesX.values(), seriesY.values());
    const double denominator = slopeDenominator(s);
    if (denominator == 0)
        return e.pushError(ErrorValue::Div0);
    const double b = slopeNumerator(s) / denominator;
    e.pushNumber(s.meanY - b * s.meanX + b * x);
}

// ---- Prob ----------------------------------------------------------------------------------
// The probabilities must lie in (0, 1] and add up to 1; the sum is compared within 1e−11, as
// exact equality would reject 0.1, 0.2 and 0.7 for their binary rounding.
constexpr double kProbabilitySumTolerance = 1e-11;

void prob(Evaluator& e) {
    const bool upGiven = e.argumentCount() >= 4;
    const double up = upGiven ? e.takeNumber() : 0;
    const double low = e.takeNumber();
    NumberBuffer values;
    NumberBuffer probabilities;
    const PairShape shape = collectPair(e, values, probabilities);
    if (!e.takePendingError() || !pairUsable(e, shape))
        return;
    const double high = upGiven ? up : low;
    double total = 0;
    double inside = 0;
    for (std::size_t i = 0; i < values.count(); ++i) {
        const double p = probabilities.values()[i];
        if (!(p > 0 && p <= 1))
            return e.pushError(ErrorValue::Num);
        total += p;
        const double v = values.values()[i];
        inside += v >= low && v <= high ? p : 0;
    }
    if (std::fabs(total - 1) > kProbabilitySumTolerance)
        return e.pushError(ErrorValue::Num);
    e.pushNumber(inside);
}

// ---- Chitest -------------------------------------------------------------------------------
// χ² = Σ(y − x)² ÷ x over the pairs, with the chi-square upper tail at (rows − 1) × (columns −
// 1) degrees of freedom of the second range. A single row or column has no such product; it
// is tested against its cells − 1 degrees of freedom, as a one-way table.
double chiDegrees(const RangeShape& shape) {
    if (shape.rows == 1 || shape.columns == 1)
        return static_cast<double>(shape.rows) * shape.columns - 1;
    return static_cast<double>(shape.rows - 1) * (shape.columns - 1);
}

void chiTest(Evaluator& e) {
    NumberBuffer x;
    NumberBuffer y;
    const std::optional<RangeShape> shape = collectReference(e, y);
    const bool firstReference = collectReference(e, x).has_value();
    if (!e.takePendingError())
        return;
    if (!shape || !firstReference)
        return e.pushError(ErrorValue::Val);
    const double cells = static_cast<double>(shape->rows) * shape->columns;
    if (x.count() != y.count() || !x.usable() || static_cast<double>(y.count()) < cells)
        return e.pushError(ErrorValue::NA);
    double chi = 0;
    for (std::size_t i = 0; i < x.count(); ++i) {
        const double expected = x.values()[i];
        if (expected == 0)
            return e.pushError(ErrorValue::Div0);
        const double d = y.values()[i] - expected;
        chi += d * d / expected;
    }
    const double df = chiDegrees(*shape);
    if (df < 1)
        return e.pushError(ErrorValue::Num);
    e.pushNumber(probability::chiSquareUpperTail(chi, df, probability::chiSquareScale(df)));
}

// ---- Ftest ---------------------------------------------------------------------------------
// Two-tailed F test of the two sample variances.
double sampleVariance(std::span<const double> v) {
    return centralSum(v, meanOf(v), 2) / static_cast<double>(v.size() - 1);
}

void fTest(Evaluator& e) {
    NumberBuffer first;
    NumberBuffer second;
    const bool secondReference = collectReference(e, second).has_value();
    const bool firstReference = collectReference(e, first).has_value();
    if (!e.takePendingError())
        return;
    if (!firstReference || !secondReference)
        return e.pushError(ErrorValue::Val);
    if (!first.usable() || !second.usable() || first.count() < 2 || second.count() < 2)
        return e.pushError(ErrorValue::Div0);
    const double v1 = sampleVariance(first.values());
    const double v2 = sampleVariance(second.values());
    if (v1 == 0 || v2 == 0)
        return e.pushError(ErrorValue::Div0);
    const bool firstLarger = v1 >= v2;
    const double f = firstLarger ? v1 / v2 : v2 / v1;
    const double d1 = static_cast<double>((firstLarger ? first : second).count() - 1);
    const double d2 = static_cast<double>((firstLarger ? second : first).count() - 1);
    const double p = probability::incompleteBeta(d2 / (d2 + d1 * f), d2 / 2, d1 / 2);
    const double q = probability::incompleteBeta(d1 / (d1 + d2 / f), d1 / 2, d2 / 2);
    e.pushNumber(p + 1 - q);
}

// ---- Ztest ---------------------------------------------------------------------------------
// 1 − Φ((mean − x) ÷ (σ ÷ √n)). A given σ must be positive ("!!Num"); without one the sample
// standard deviation is used, which needs two values that differ ("!!Div0").
void zTest(Evaluator& e) {
    const bool sigmaGiven = e.argumentCount() >= 3;
    const double givenSigma = sigmaGiven ? e.takeNumber() : 0;
    const double x = e.takeNumber();
    NumberBuffer buffer;
    const bool reference = collectReference(e, buffer).has_value();
    if (!e.takePendingError())
        return;
    if (!reference)
        return e.pushError(ErrorValue::Val);
    if (!buffer.usable())
        return e.pushError(ErrorValue::NA);
    if (sigmaGiven && !(givenSigma > 0))
        return e.pushError(ErrorValue::Num);
    const std::span<const double> v = buffer.values();
    const double mean = meanOf(v);
    const double sigma = sigmaGiven ? givenSigma : v.size() < 2 ? 0 : sampleDeviation(v, mean);
    if (sigma == 0)
        return e.pushError(ErrorValue::Div0);
    const double z = (mean - x) / (sigma / std::sqrt(static_cast<double>(v.size())));
    e.pushNumber(1 - probability::normalProbability(z));
}

} // namespace

void installStatisticalFunctions() {
    install(FunctionId::Count, &count);
    install(FunctionId::CountA, &countA);
    install(FunctionId::Countblank, &countBlank);
    install(FunctionId::Average, &average<false>);
    install(FunctionId::AverageA, &average<true>);
    install(FunctionId::Max, &extreme<true, false>);
    install(FunctionId::Min, &extreme<false, false>);
    install(FunctionId::MaxA, &extreme<true, true>);
    install(FunctionId::MinA, &extreme<false, true>);
    install(FunctionId::Var, &dispersion<Spread::Sample, false, false>);
    install(FunctionId::VarP, &dispersion<Spread::Population, false, false>);
    install(FunctionId::Stdev, &dispersion<Spread::Sample, true, false>);
    install(FunctionId::StdevP, &dispersion<Spread::Population, true, false>);
    install(FunctionId::VarA, &dispersion<Spread::Sample, false, true>);
    install(FunctionId::VarpA, &dispersion<Spread::Population, false, true>);
    install(FunctionId::StdevA, &dispersion<Spread::Sample, true, true>);
    install(FunctionId::StdevpA, &dispersion<Spread::Population, true, true>);
    install(FunctionId::Median, &overList<median>);
    install(FunctionId::Mode, &overList<mode>);
    install(FunctionId::Avedev, &overList<aveDev>);
    install(FunctionId::Devsq, &overList<devSq>);
    install(FunctionId::Geomean, &overListOrZero<geoMean>);
    install(FunctionId::Harmean, &overListOrZero<harMean>);
    install(FunctionId::Kurt, &overListOrZero<kurt>);
    install(FunctionId::Skew, &overListOrZero<skew>);
    install(FunctionId::Large, &overSortedReference<large>);
    install(FunctionId::Small, &overSortedReference<small>);
    install(FunctionId::Percentile, &overSortedReference<percentile>);
    install(FunctionId::Trimmean, &overSortedReference<trimMean>);
    install(FunctionId::Percentrank, &percentRank);
    install(FunctionId::Rank, &rank);
    install(FunctionId::Covar, &overPair<covar, true>);
    install(FunctionId::Correl, &overPair<correl, true>);
    install(FunctionId::Pearson, &overPair<pearson, true>);
    install(FunctionId::Rsq, &overPair<rsq, false>);
    install(FunctionId::Slope, &overPair<slope, false>);
    install(FunctionId::Intercept, &overPair<intercept, false>);
    install(FunctionId::Steyx, &overPair<steyx, false>);
    install(FunctionId::Forecast, &forecast);
    install(FunctionId::Prob, &prob);
    install(FunctionId::Chitest, &chiTest);
    install(FunctionId::Ftest, &fTest);
    install(FunctionId::Ztest, &zTest);
}

} // namespace vexa::functions
