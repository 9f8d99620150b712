// The numeric machinery of the distributions: series, continued fraction, Simpson integrals
// and the normal inverse.

#include "probability.h"

#include <algorithm>
#include <array>

namespace vexa::functions::probability {
namespace {

constexpr double kFactorialCap = 172;
constexpr int kMaxFractionTerms = 1000000;
constexpr int kFinestSimpson = 10000;

// ---- Simpson integration -------------------------------------------------------------------

// Composite Simpson's rule with n intervals (made even). An integrand that leaves out its
// term at 0 answers 0 there.
template <class F> double simpson(F&& f, double a, double b, int n) {
    if (n % 2 != 0)
        ++n;
    const double h = (b - a) / n;
    double sum = f(a) + 4 * f(b - h) + f(b);
    for (int i = 0; i < (n - 2) / 2; ++i)
        sum += 4 * f(a + (2 * i + 1) * h) + 2 * f(a + (2 * i + 2) * h);
    return sum * h * kOneThird;
}

// The interval counts a refinement tries: first, then second, second + step, … up to the
// finest count.
struct Refinement {
    int first;
    int second;
    int step;
};
constexpr Refinement kNormalRefinement{100, 2000, 1000};
constexpr Refinement kKernelRefinement{100, 200, 100};
constexpr Refinement kGammaRefinement{1000, 2000, 1000};

// Simpson estimates with more and more intervals until two successive ones agree within the
// Simpson tolerance; the finest estimate when they never do.
template <class F> double refinedSimpson(F&& f, double a, double b, const Refinement& refinement) {
    double previous = simpson(f, a, b, refinement.first);
    for (int n = refinement.second; n <= kFinestSimpson; n += refinement.step) {
        const double current = simpson(f, a, b, n);
        if (std::fabs(current - previous) <= kSimpsonTolerance)
            return current;
        previous = current;
    }
    return previous;
}

// ---- the normal integral -------------------------------------------------------------------

double standardDensity(double t) { return std::exp(-0.5 * t * t) / std::sqrt(kTwoPi); }

// The density beyond 40 standard deviations is 0 in double arithmetic, so the central part
// of the integral stops there: its Simpson grid then stays fine for any argument.
constexpr double kDensityEnd = 40;

// ∫ from −∞ to lim (lim < 0) of the density, through t = 1/u over u from 1/lim to 0. Where
// the density underflows the term is 0 (u² may underflow too, which would make it 0 ÷ 0).
double tailIntegral(double lim) {
    const auto substituted = [](double u) {
        const double density = u == 0 ? 0 : standardDensity(1 / u);
        return density == 0 ? 0 : density / (u * u);
    };
    return refinedSimpson(substituted, 1 / lim, 0, kNormalRefinement);
}

// ---- the gamma kernels ---------------------------------------------------------------------

// t^(p−1)·e^(−t/scale); 0 at t = 0 (the term the integrals leave out) and wherever the
// exponential underflows, where the power could overflow.
double kernel(double t, double p, double scale) {
    if (t == 0)
        return 0;
    const double decay = std::exp(-t / scale);
    return decay == 0 ? 0 : std::pow(t, p - 1) * decay;
}

// Beyond this point the kernel is below e^−60 of its value at the reference point (its mode,
// or the scale when it has none), so the integral may stop there: a grid over [0, x] for a
// huge x would otherwise miss the kernel's mass.
double kernelEnd(double p, double scale) {
    const auto logKernel = [&](double t) { return (p - 1) * std::log(t) - t / scale; };
    const double reference = std::max(scale, (p - 1) * scale);
    const double floor = logKernel(reference) - 60;
    double t = 2 * reference;
    while (logKernel(t) > floor && t < 1e300)
        t *= 2;
    return t;
}

// ---- the incomplete beta continued fraction ------------------------------------------------

// The continued fraction of I_x(a, b), evaluated until successive approximants differ by less
// than the fraction tolerance (bounded so that a fraction that cannot settle still ends).
double betaFraction(double a, double b, double x) {
    const double qab = a + b;
    const double qap = a + 1;
    const double qam = a - 1;
    double am = 1;
    double bm = 1;
    double az = 1;
    double bz = 1 - qab * x / qap;
    for (int m = 1; m <= kMaxFractionTerms; ++m) {
        const double em = m;
        const double tem = 2.0 * m;
        double d = em * (b - em) * x / ((qam + tem) * (a + tem));
        const double ap = az + d * am;
        const double bp = bz + d * bm;
        d = -(a + em) * (qab + em) * x / ((qap + tem) * (a + tem));
        const double app = ap + d * az;
        const double bpp = bp + d * bz;
        const double aold = az;
        am = ap / bpp;
        bm = bp / bpp;
        az = app / bpp;
        bz = 1;
        if (!(std::fabs(az - aold) >= kFractionTolerance))
            return az;
    }
    return az;
}

// ---- Acklam's coefficients -----------------------------------------------------------------

constexpr double kLowRegion = 0.02425;
constexpr double kHighRegion = 0.97575;
constexpr std::array<double, 6> kCentralNumerator{-39.6968302866538, 220.946098424521,
                                                  -275.928510446969, 138.357751867269,
                                                  -30.6647980661472, 2.50662827745924};
constexpr std::array<double, 5> kCentralDenominator{-54.4760987982241, 161.585836858041,
                                                    -155.698979859887, 66.8013118877197,
                                                    -13.2806815528857};
constexpr std::array<double, 6> kTailNumerator{-0.00778489400243029, -0.322396458041136,
                                               -2.40075827716184,    -2.54973253934373,
                                               4.37466414146497,     2.93816398269878};
constexpr std::array<double, 4> kTailDenominator{0.00778469570904146, 0.32246712907004,
                                                 2.445134137143, 3.75440866190742};

// c[0]·q^(N−1) + … + c[N−1] by Horner's scheme; with `one` a final ·q + 1 is added.
template <std::size_t N> double horner(const std::array<double, N>& c, double q, bool one) {
    double sum = c[0];
    for (std::size_t i = 1; i < N; ++i)
        sum = sum * q + c[i];
    return one ? sum * q + 1 : sum;
}

// The lower-tail fraction in q = √(−2·ln p).
double lowerTail(double q) {
    return horner(kTailNumerator, q, false) / horner(kTailDenominator, q, true);
}

} // namespace

// ---- factorial -----------------------------------------------------------------------------
double factorial(double x) {
    const double m = std::min(x, kFactorialCap);
    double product = 1;
    for (double k = 2; k <= m; ++k)
        product *= k;
    return product;
}

// ---- combinations --------------------------------------------------------------------------
double combinations(double n, double k) {
    return factorial(n) / (factorial(k) * factorial(n - k));
}

// ---- lnGammaSeries -------------------------------------------------------------------------
double lnGammaSeries(double x) {
    static constexpr std::array<double, 6> kCoefficients{76.18009173,    -86.50532033,
                                                         24.01409822,    -1.231739516,
                                                         0.00120858003, -0.00000536382};
    double y = x - 1;
    double tmp = y + 5.5;
    tmp -= (y + 0.5) * std::log(tmp);
    double series = 1;
    for (double c : kCoefficients) {
        y += 1;
        series += c / y;
    }
    return -tmp + std::log(2.50662827465 * series);
}

// ---- incompleteBeta ------------------------------------------------------------------------
double incompleteBeta(double x, double a, double b) {
    if (!(x > 0 && x <= 1))
        return 0;
    const double bt = x == 1 ? 0
                             : std::exp(lnGammaSeries(a + b) - lnGammaSeries(a) - lnGammaSeries(b)) *
                                   std::pow(x, a) * std::pow(1 - x, b);
    if (x < (a + 1) / (a + b + 2))
        return bt * betaFraction(a, b, x) / a;
    return 1 - bt * betaFraction(b, a, 1 - x) / b;
}

// ---- normalIntegral ------------------------------------------------------------------------
// Above −1 the integral is the Simpson integral from −1 plus the tail below −1; at or below −1
// it is the tail alone. (The tail's substitution needs lim ≤ −1: closer to 0 its interval in
// u grows without bound.)
double normalIntegral(double z) {
    if (z <= -1)
        return tailIntegral(z);
    const double central =
        refinedSimpson(standardDensity, -1, std::min(z, kDensityEnd), kNormalRefinement);
    return central + tailIntegral(-1);
}

// ---- normalInverse -------------------------------------------------------------------------
double normalInverse(double p) {
    if (p < kLowRegion)
        return lowerTail(std::sqrt(-2 * std::log(p)));
    if (p > kHighRegion)
        return -lowerTail(std::sqrt(-2 * std::log(1 - p)));
    const double q = p - 0.5;
    const double r = q * q;
    return horner(kCentralNumerator, r, false) * q / horner(kCentralDenominator, r, true);
}

// ---- gammaFunction -------------------------------------------------------------------------
double gammaFunction(double x) {
    const auto near = [x](double t) { return kernel(t, x, 1); };
    const auto far = [x](double u) {
        const double k = u == 0 ? 0 : kernel(1 / u, x, 1);
        return k == 0 ? 0 : k / (u * u);
    };
    return refinedSimpson(near, 0, 1, kGammaRefinement) + refinedSimpson(far, 0, 1, kGammaRefinement);
}

// ---- gammaKernelIntegral -------------------------------------------------------------------
double gammaKernelIntegral(double x, double alpha, double beta) {
    const auto f = [&](double t) { return kernel(t, alpha, beta); };
    return refinedSimpson(f, 0, std::min(x, kernelEnd(alpha, beta)), kKernelRefinement);
}

// ---- chiSquareScale ------------------------------------------------------------------------
double chiSquareScale(double df) { return std::pow(2.0, df / 2) * gammaFunction(df / 2); }

// ---- chiSquareUpperTail --------------------------------------------------------------------
double chiSquareUpperTail(double x, double df, double scale) {
    if (x <= 0)
        return 1;
    return 1 - gammaKernelIntegral(x, df / 2, 2) / scale;
}

} // namespace vexa::functions::probability
