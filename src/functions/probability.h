#pragma once
// The numeric machinery of the statistical and financial functions: the truncated factorial,
// the log-gamma series, the incomplete beta function, the Simpson integrals of the normal,
// chi-square and gamma distributions, the standard normal inverse, and the bracketing and
// bisection that invert a distribution. The distributions are computed with these methods,
// not with the C library's special functions, so that every result follows the same
// constants, interval counts and stopping rules.

#include <cmath>
#include <optional>

namespace vexa::functions::probability {

// ---- constants -----------------------------------------------------------------------------

inline constexpr double kSimpsonTolerance = 1e-11; // Simpson refinement; normal and chi inverses
inline constexpr double kFractionTolerance = 1e-7; // beta fraction; beta, t, F, gamma inverses
inline constexpr double kLogNormalTolerance = 1e-13;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kOneThird = 0.3333333333333333;
inline constexpr int kLimitedBisectionSteps = 10001;

// ---- factorial and binomial coefficient ----------------------------------------------------

// 2 × 3 × … × m over the integers m ≤ x, with x capped at 172 (so from 171 on the product is
// infinite); 1 for x < 2. Fractional parts are ignored.
double factorial(double x);
// factorial(n) ÷ (factorial(k) × factorial(n − k)), without any domain check.
double combinations(double n, double k);

// ---- special functions ---------------------------------------------------------------------

// Lanczos-style series for ln Γ(x), x > 0.
double lnGammaSeries(double x);
// The regularised incomplete beta function I_x(a, b); 0 for x outside (0, 1].
double incompleteBeta(double x, double a, double b);
// The standard normal integral Φ(z) by refined Simpson integration (not capped).
double normalIntegral(double z);
// Φ(z) capped at 1, as every normal-based function reports it.
inline double normalProbability(double z) { return std::fmin(normalIntegral(z), 1.0); }
// Acklam's rational approximation of the standard normal inverse; not a number for p = 0
// and p = 1.
double normalInverse(double p);
// Γ(x) as the integral of t^(x−1)·e^(−t), split at 1.
double gammaFunction(double x);
// ∫₀ˣ t^(alpha−1)·e^(−t/beta) dt by refined Simpson integration.
double gammaKernelIntegral(double x, double alpha, double beta);
// The chi-square upper tail 1 − ∫₀ˣ t^(df/2−1)·e^(−t/2) dt ÷ scale, with the normalisation
// scale = 2^(df/2)·Γ(df/2) computed once by the caller; 1 for x ≤ 0.
double chiSquareUpperTail(double x, double df, double scale);
// The normalisation 2^(df/2)·Γ(df/2) of the chi-square integral.
double chiSquareScale(double df);

// ---- inversion by bracketing and bisection -------------------------------------------------

enum class Trend { Rising, Falling };

// What an inversion looks for: the argument where a function of the given trend meets the
// target within the tolerance; maxSteps bounds the bisection (0: the open bound below).
struct Target {
    double value;
    Trend trend;
    double tolerance;
    int maxSteps;

    // Whether a function value lies at or past the target in the function's direction.
    bool reachedFromBelow(double f) const { return trend == Trend::Rising ? f >= value : f <= value; }
    bool reachedFromAbove(double f) const { return trend == Trend::Rising ? f <= value : f >= value; }
};

// The stepping of the bracket's ends is bounded: integral steps are searched by doubling and
// halving over the step count, which reaches the same end as stepping one by one; beyond this
// many steps the end is never found.
inline constexpr double kMaxBracketSteps = 4503599627370496.0; // 2^52
inline constexpr int kMaxMoves = 4000;
inline constexpr int kMaxHalvings = 1100; // from any double to 0
// The bisections without a prescribed limit stop after this many steps: a bracket at most
// 2^52 wide is then narrower than 2^−148, below the spacing of doubles for any result above
// about 1e−29, while a distribution whose every evaluation is a long Simpson refinement (a
// gamma integral with a shape near 0) would otherwise take over a thousand steps to stop
// moving.
inline constexpr int kOpenBisectionSteps = 200;

// start + k·step for the smallest whole k ≥ 0 at which `reached` holds (reached must hold for
// every later k once it holds); none when no k up to kMaxBracketSteps does.
template <class Reached> std::optional<double> stepUntil(Reached&& reached, double start, double step) {
    if (reached(start))
        return start;
    double missed = 0;
    double k = 1;
    while (!reached(start + k * step)) {
        missed = k;
        k *= 2;
        if (k > kMaxBracketSteps)
            return std::nullopt;
    }
    while (k - missed > 1) {
        const double middle = std::floor((missed + k) * 0.5);
        if (reached(start + middle * step))
            k = middle;
        else
            missed = middle;
    }
    return start + k * step;
}

// start·2^−k for the smallest whole k ≥ 0 at which `reached` holds (it must keep holding
// for larger k): the end that halving one step at a time reaches, found by doubling and
// halving over k; none when not even 0 reaches it.
template <class Reached> std::optional<double> halveUntil(Reached&& reached, double start) {
    if (reached(start))
        return start;
    int missed = 0;
    int k = 1;
    while (!reached(std::ldexp(start, -k))) {
        missed = k;
        k *= 2;
        if (k > 2 * kMaxHalvings)
            return std::nullopt;
    }
    while (k - missed > 1) {
        const int middle = (missed + k) / 2;
        if (reached(std::ldexp(start, -middle)))
            k = middle;
        else
            missed = middle;
    }
    return std::ldexp(start, -k);
}

// Moves x halfway toward `limit` until `reached` holds; none when the moves stop changing x
// without success.
template <class Reached> std::optional<double> approachUntil(Reached&& reached, double start, double limit) {
    double x = start;
    for (int move = 0; move < kMaxMoves; ++move) {
        if (reached(x))
            return x;
        x = (x + limit) * 0.5;
    }
    return std::nullopt;
}

// Bisects [lo, hi] until f(mid) is within the tolerance of the target, the step limit is met
// or the midpoint no longer moves; the result is the last midpoint.
template <class F> double bisect(F&& f, const Target& target, double lo, double hi) {
    double mid = (lo + hi) * 0.5;
    for (int step = 1;; ++step) {
        const double value = f(mid);
        if (!(std::fabs(value - target.value) > target.tolerance))
            return mid;
        if (step >= (target.maxSteps != 0 ? target.maxSteps : kOpenBisectionSteps))
            return mid;
        if (target.reachedFromBelow(value))
            hi = mid;
        else
            lo = mid;
        const double next = (lo + hi) * 0.5;
        if (next == mid)
            return mid;
        mid = next;
    }
}

} // namespace vexa::functions::probability
