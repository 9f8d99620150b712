// Statistical functions: the probability distributions and their inverses, computed with the
// series, continued fraction, Simpson integrals and bisections of probability.h.

#include "families.h"
#include "function_support.h"
#include "probability.h"

#include <algorithm>
#include <cmath>

namespace vexa::functions {
namespace {

namespace p = probability;

// Degrees of freedom must stay below 10^10 (computed as 10 raised to 10).
const double kDegreesCeiling = std::pow(10.0, 10.0);

// A cumulative switch: the argument truncated to an integer, nonzero meaning true.
bool takeCumulative(Evaluator& e) { return e.takeInteger() != 0; }

// Pushes a number, or "!!Num" when a domain check failed.
void pushChecked(Evaluator& e, bool valid, double value) {
    if (valid)
        e.pushNumber(value);
    else
        e.pushError(ErrorValue::Num);
}

// Pushes an inversion's result, or "!!Num" when its bracket could not be reached.
void pushFound(Evaluator& e, std::optional<double> found) {
    if (found)
        e.pushNumber(*found);
    else
        e.pushError(ErrorValue::Num);
}

// Brackets the target by stepping the upper end by `step` from `start` and halving the lower
// end from `start`, then bisects; none when a bracket end is never reached.
template <class F> std::optional<double> invertStepAndHalve(F&& f, const p::Target& target, double start) {
    const auto hi = p::stepUntil([&](double x) { return target.reachedFromBelow(f(x)); }, start, 1);
    const auto lo = p::halveUntil([&](double x) { return target.reachedFromAbove(f(x)); }, start);
    if (!hi || !lo)
        return std::nullopt;
    return p::bisect(f, target, *lo, *hi);
}

// Brackets the standard normal integral by unit steps up and down from 0, then bisects.
std::optional<double> invertNormal(double probability, double tolerance) {
    const p::Target target{probability, p::Trend::Rising, tolerance, 0};
    const auto hi = p::stepUntil([&](double z) { return target.reachedFromBelow(p::normalIntegral(z)); }, 0, 1);
    const auto lo = p::stepUntil([&](double z) { return target.reachedFromAbove(p::normalIntegral(z)); }, 0, -1);
    if (!hi || !lo)
        return std::nullopt;
    return p::bisect(p::normalIntegral, target, *lo, *hi);
}

// ---- Normdist ------------------------------------------------------------------------------
// The integral is taken of the standardised argument: a narrow or distant distribution would
// otherwise fall between the points of the Simpson grid.
void normDist(Evaluator& e) {
    const bool cumulative = takeCumulative(e);
    const double sd = e.takeNumber();
    const double mean = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(sd > 0))
        return e.pushError(ErrorValue::Num);
    if (cumulative)
        return e.pushNumber(p::normalProbability((x - mean) / sd));
    const double density = std::exp(-0.5 * (x - mean) * (x - mean) / (sd * sd)) / std::sqrt(p::kTwoPi) / sd;
    e.pushNumber(std::min(density, 1.0));
}

// ---- Normsdist -----------------------------------------------------------------------------
void normSDist(Evaluator& e) {
    const double z = e.takeNumber();
    if (!e.takePendingError())
        return;
    e.pushNumber(p::normalProbability(z));
}

// ---- Norminv -------------------------------------------------------------------------------
// Probabilities 0 and 1 lie at infinity; like Normsinv they give "!!Num" rather than the
// point where the integral first comes within the tolerance of them.
void normInv(Evaluator& e) {
    const double sd = e.takeNumber();
    const double mean = e.takeNumber();
    const double probability = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(probability > 0 && probability < 1 && sd > 0))
        return e.pushError(ErrorValue::Num);
    const std::optional<double> z = invertNormal(probability, p::kSimpsonTolerance);
    pushFound(e, z ? std::optional<double>(mean + *z * sd) : std::nullopt);
}

// ---- Normsinv ------------------------------------------------------------------------------
void normSInv(Evaluator& e) {
    const double probability = e.takeNumber();
    if (!e.takePendingError())
        return;
    pushChecked(e, probability >= 0 && probability <= 1, p::normalInverse(probability));
}

// ---- Standardize ---------------------------------------------------------------------------
void standardize(Evaluator& e) {
    const double sd = e.takeNumber();
    const double mean = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    pushChecked(e, sd > 0, (x - mean) / sd);
}

// ---- Lognormdist ---------------------------------------------------------------------------
void logNormDist(Evaluator& e) {
    const double sd = e.takeNumber();
    const double mean = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(x > 0 && sd > 0))
        return e.pushError(ErrorValue::Num);
    e.pushNumber(p::normalProbability((std::log(x) - mean) / sd));
}

// ---- Loginv --------------------------------------------------------------------------------
// As Norminv, probabilities 0 and 1 give "!!Num".
void logInv(Evaluator& e) {
    const double sd = e.takeNumber();
    const double mean = e.takeNumber();
    const double probability = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(probability > 0 && probability < 1 && sd > 0))
        return e.pushError(ErrorValue::Num);
    const std::optional<double> z = invertNormal(probability, p::kLogNormalTolerance);
    pushFound(e, z ? std::optional<double>(std::exp(*z * sd + mean)) : std::nullopt);
}

// ---- Confidence ----------------------------------------------------------------------------
void confidence(Evaluator& e) {
    const double size = std::trunc(e.takeNumber());
    const double sd = e.takeNumber();
    const double alfa = e.takeNumber();
    if (!e.takePendingError())
        return;
    pushChecked(e, alfa > 0 && alfa < 1 && sd > 0 && size >= 1,
                p::normalInverse(1 - alfa / 2) * sd / std::sqrt(size));
}

// The optional bounds A and B of the beta functions (0 and 1 when not written), taken last
// first from argument positions 4 and 5.
struct BetaBounds {
    double a = 0;
    double b = 1;
};

BetaBounds takeBetaBounds(Evaluator& e) {
    BetaBounds bounds;
    if (e.argumentCount() >= 5)
        bounds.b = e.takeNumber();
    if (e.argumentCount() >= 4)
        bounds.a = e.takeNumber();
    return bounds;
}

double betaAt(double x, double alfa, double beta, const BetaBounds& bounds) {
    return p::incompleteBeta((x - bounds.a) / (bounds.b - bounds.a), alfa, beta);
}

// ---- Betadist ------------------------------------------------------------------------------
void betaDist(Evaluator& e) {
    const BetaBounds bounds = takeBetaBounds(e);
    const double beta = e.takeNumber();
    const double alfa = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    pushChecked(e, alfa > 0 && beta > 0 && bounds.a <= x && x <= bounds.b,
                betaAt(x, alfa, beta, bounds));
}

// ---- Betainv -------------------------------------------------------------------------------
// The bracket starts at the middle of [A, B] and its ends move halfway toward A and B; an
// interval with A ≥ B holds no distribution and gives "!!Num".
void betaInv(Evaluator& e) {
    const BetaBounds bounds = takeBetaBounds(e);
    const double beta = e.takeNumber();
    const double alfa = e.takeNumber();
    const double probability = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(probability >= 0 && probability <= 1 && alfa > 0 && beta > 0 && bounds.a < bounds.b))
        return e.pushError(ErrorValue::Num);
    const auto f = [&](double x) { return betaAt(x, alfa, beta, bounds); };
    const p::Target target{probability, p::Trend::Rising, p::kFractionTolerance, p::kLimitedBisectionSteps};
    const double start = (bounds.a + bounds.b) / 2;
    const auto hi = p::approachUntil([&](double x) { return target.reachedFromBelow(f(x)); }, start, bounds.b);
    const auto lo = p::approachUntil([&](double x) { return target.reachedFromAbove(f(x)); }, start, bounds.a);
    pushFound(e, hi && lo ? std::optional<double>(p::bisect(f, target, *lo, *hi)) : std::nullopt);
}

// The two-tailed t probability I_w(df/2, 1/2) with w = df ÷ (df + x²).
double twoTailedT(double x, double df) { return p::incompleteBeta(df / (df + x * x), df / 2, 0.5); }

// ---- Tdist ---------------------------------------------------------------------------------
void tDist(Evaluator& e) {
    const std::int32_t type = e.takeInteger();
    const double df = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(df >= 1) || (type != 1 && type != 2))
        return e.pushError(ErrorValue::Num);
    const double b = twoTailedT(x, std::floor(df));
    e.pushNumber(type == 1 ? b / 2 : b);
}

// ---- Tinv ----------------------------------------------------------------------------------
void tInv(Evaluator& e) {
    const double df = e.takeNumber();
    const double probability = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(probability > 0 && probability <= 1 && df >= 1))
        return e.pushError(ErrorValue::Num);
    const double degrees = std::floor(df);
    const p::Target target{probability, p::Trend::Falling, p::kFractionTolerance, p::kLimitedBisectionSteps};
    pushFound(e, invertStepAndHalve([&](double t) { return twoTailedT(t, degrees); }, target, 0.5));
}

// Whether a floored count of degrees of freedom lies in [1, 10^10).
bool validDegrees(double df) { return df >= 1 && df < kDegreesCeiling; }

// The F upper tail I_w(df2/2, df1/2) with w = df2 ÷ (df2 + df1·x).
double fUpperTail(double x, double df1, double df2) {
    return p::incompleteBeta(df2 / (df2 + df1 * x), df2 / 2, df1 / 2);
}

// ---- Fdist ---------------------------------------------------------------------------------
void fDist(Evaluator& e) {
    const double df2 = e.takeNumber();
    const double df1 = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(x >= 0 && validDegrees(df1) && validDegrees(df2)))
        return e.pushError(ErrorValue::Num);
    e.pushNumber(fUpperTail(x, std::floor(df1), std::floor(df2)));
}

// ---- Finv ----------------------------------------------------------------------------------
void fInv(Evaluator& e) {
    const double df2 = std::floor(e.takeNumber());
    const double df1 = std::floor(e.takeNumber());
    const double probability = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(probability > 0 && probability <= 1 && validDegrees(df1) && validDegrees(df2)))
        return e.pushError(ErrorValue::Num);
    const p::Target target{probability, p::Trend::Falling, p::kFractionTolerance, p::kLimitedBisectionSteps};
    pushFound(e, invertStepAndHalve([&](double x) { return fUpperTail(x, df1, df2); }, target, 0.5));
}

// ---- Chidist -------------------------------------------------------------------------------
void chiDist(Evaluator& e) {
    const double df = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(x >= 0 && validDegrees(df)))
        return e.pushError(ErrorValue::Num);
    const double degrees = std::floor(df);
    const double scale = p::chiSquareScale(degrees);
    pushChecked(e, std::isfinite(scale), p::chiSquareUpperTail(x, degrees, scale));
}

// ---- Chiinv --------------------------------------------------------------------------------
void chiInv(Evaluator& e) {
    const double df = e.takeNumber();
    const double probability = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(probability >= 0 && probability <= 1 && validDegrees(df)))
        return e.pushError(ErrorValue::Num);
    const double degrees = std::floor(df);
    const double scale = p::chiSquareScale(degrees);
    if (!std::isfinite(scale))
        return e.pushError(ErrorValue::Num);
    const p::Target target{probability, p::Trend::Falling, p::kSimpsonTolerance, 0};
    pushFound(e, invertStepAndHalve([&](double x) { return p::chiSquareUpperTail(x, degrees, scale); },
                                    target, 1));
}

// β^α·Γ(α), the normalisation of the gamma distribution. The prescribed Γ integral overflows
// from about 171.6 on (and the chi-square's from 343 degrees of freedom); a normalisation
// that is not finite would turn every probability into 0 or 1, so it gives "!!Num" instead.
double gammaScale(double alfa, double beta) { return std::pow(beta, alfa) * p::gammaFunction(alfa); }

// ---- Gammadist -----------------------------------------------------------------------------
void gammaDist(Evaluator& e) {
    const bool cumulative = takeCumulative(e);
    const double beta = e.takeNumber();
    const double alfa = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(x >= 0 && alfa > 0 && beta > 0))
        return e.pushError(ErrorValue::Num);
    const double scale = gammaScale(alfa, beta);
    if (!std::isfinite(scale))
        return e.pushError(ErrorValue::Num);
    const double value = cumulative ? p::gammaKernelIntegral(x, alfa, beta)
                                    : std::pow(x, alfa - 1) * std::exp(-x / beta);
    e.pushNumber(value / scale);
}

// ---- Gammainv ------------------------------------------------------------------------------
void gammaInv(Evaluator& e) {
    const double beta = e.takeNumber();
    const double alfa = e.takeNumber();
    const double probability = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(probability >= 0 && probability <= 1 && alfa > 0 && beta > 0))
        return e.pushError(ErrorValue::Num);
    const double scale = gammaScale(alfa, beta);
    if (!std::isfinite(scale))
        return e.pushError(ErrorValue::Num);
    const p::Target target{probability, p::Trend::Rising, p::kFractionTolerance, 0};
    pushFound(e, invertStepAndHalve([&](double x) { return p::gammaKernelIntegral(x, alfa, beta) / scale; },
                                    target, 1));
}

// ---- Gammaln -------------------------------------------------------------------------------
void gammaLn(Evaluator& e) {
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    pushChecked(e, x > 0, x > 0 ? std::log(p::gammaFunction(x)) : 0);
}

// ---- Expondist -----------------------------------------------------------------------------
void exponDist(Evaluator& e) {
    const bool cumulative = takeCumulative(e);
    const double lambda = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    pushChecked(e, x >= 0 && lambda > 0,
                cumulative ? 1 - std::exp(-lambda * x) : lambda * std::exp(-lambda * x));
}

// ---- Weibull -------------------------------------------------------------------------------
void weibull(Evaluator& e) {
    const bool cumulative = takeCumulative(e);
    const double beta = e.takeNumber();
    const double alfa = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(x >= 0 && alfa > 0 && beta > 0))
        return e.pushError(ErrorValue::Num);
    const double decay = std::exp(-std::pow(x / beta, alfa));
    e.pushNumber(cumulative ? 1 - decay : alfa / std::pow(beta, alfa) * std::pow(x, alfa - 1) * decay);
}

// The binomial mass Combin(n, k)·p^k·(1 − p)^(n−k).
double binomialMass(double k, double n, double probability) {
    return p::combinations(n, k) * std::pow(probability, k) * std::pow(1 - probability, n - k);
}

// The masses for i = 0, 1, … while i ≤ k, added up. The sum stops early when it is no longer
// a number (from 171 trials on the factorials are infinite), so huge counts end at once.
double binomialCumulative(double k, double n, double probability) {
    double sum = 0;
    for (double i = 0; i <= k && !std::isnan(sum); ++i)
        sum += binomialMass(i, n, probability);
    return sum;
}

// ---- Binomdist -----------------------------------------------------------------------------
void binomDist(Evaluator& e) {
    const bool cumulative = takeCumulative(e);
    const double probability = e.takeNumber();
    const double trials = e.takeNumber();
    const double successes = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(successes >= 0 && successes <= trials && probability >= 0 && probability <= 1))
        return e.pushError(ErrorValue::Num);
    e.pushNumber(cumulative ? binomialCumulative(std::floor(successes), trials, probability)
                            : binomialMass(successes, trials, probability));
}

// ---- Critbinom -----------------------------------------------------------------------------
// The smallest k ≤ n whose cumulative binomial value reaches alfa. Should rounding keep the
// sum below alfa up to n, the answer is n, where the exact sum is 1; a sum that is not a
// number (from 171 trials on) gives "!!Num".
void critBinom(Evaluator& e) {
    const double alfa = e.takeNumber();
    const double probability = e.takeNumber();
    const double trials = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(trials >= 0 && probability >= 0 && probability <= 1 && alfa >= 0 && alfa <= 1))
        return e.pushError(ErrorValue::Num);
    double sum = 0;
    double k = 0;
    for (; k <= trials; ++k) {
        sum += binomialMass(k, trials, probability);
        if (std::isnan(sum))
            return e.pushError(ErrorValue::Num);
        if (sum >= alfa)
            return e.pushNumber(k);
    }
    e.pushNumber(k - 1);
}

// ---- Negbinomdist --------------------------------------------------------------------------
// The first argument counts failures, the second successes.
void negBinomDist(Evaluator& e) {
    const double probability = e.takeNumber();
    const double successes = e.takeNumber();
    const double failures = e.takeNumber();
    if (!e.takePendingError())
        return;
    const double f = std::floor(failures);
    const double s = std::floor(successes);
    pushChecked(e, probability >= 0 && probability <= 1 && failures + successes - 1 > 0,
                p::combinations(f + s - 1, s - 1) * std::pow(probability, s) *
                    std::pow(1 - probability, f));
}

// ---- Hypgeomdist ---------------------------------------------------------------------------
void hypGeomDist(Evaluator& e) {
    const double population = e.takeNumber();
    const double successesInPopulation = e.takeNumber();
    const double size = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    const bool valid = x >= 0 && x <= std::min(size, successesInPopulation) &&
                       x >= size - population + successesInPopulation && size >= 0 &&
                       size <= population && successesInPopulation >= 0 &&
                       successesInPopulation <= population;
    pushChecked(e, valid,
                p::combinations(successesInPopulation, x) *
                    p::combinations(population - successesInPopulation, size - x) /
                    p::combinations(population, size));
}

// ---- Poisson -------------------------------------------------------------------------------
// The cumulative sum stops where the factorial becomes infinite (it is capped at 172): later
// terms would add nothing, or an undefined ∞ ÷ ∞.
constexpr double kLastFiniteFactorial = 170;

double poissonCumulative(double x, double mean) {
    double sum = 1;
    for (double k = 1; k <= std::min(x, kLastFiniteFactorial); ++k)
        sum += std::pow(mean, k) / p::factorial(k);
    return std::exp(-mean) * sum;
}

void poisson(Evaluator& e) {
    const bool cumulative = takeCumulative(e);
    const double mean = e.takeNumber();
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(x > 0 && mean > 0))
        return e.pushError(ErrorValue::Num);
    const double k = std::floor(x);
    e.pushNumber(cumulative ? poissonCumulative(k, mean)
                            : std::exp(-mean) * std::pow(mean, k) / p::factorial(k));
}

// ---- Fisher --------------------------------------------------------------------------------
void fisher(Evaluator& e) {
    const double x = e.takeNumber();
    if (!e.takePendingError())
        return;
    e.pushNumber(0.5 * std::log((1 + x) / (1 - x)));
}

// ---- Fisherinv -----------------------------------------------------------------------------
// Where e^(2y) overflows the quotient would be ∞ ÷ ∞; its limit there is 1.
void fisherInv(Evaluator& e) {
    const double y = e.takeNumber();
    if (!e.takePendingError())
        return;
    const double g = std::exp(2 * y);
    e.pushNumber(std::isinf(g) ? 1 : (g - 1) / (g + 1));
}

} // namespace

void installDistributionFunctions() {
    install(FunctionId::Normdist, &normDist);
    install(FunctionId::Normsdist, &normSDist);
    install(FunctionId::Norminv, &normInv);
    install(FunctionId::Normsinv, &normSInv);
    install(FunctionId::Standardize, &standardize);
    install(FunctionId::Lognormdist, &logNormDist);
    install(FunctionId::Loginv, &logInv);
    install(FunctionId::Confidence, &confidence);
    install(FunctionId::Betadist, &betaDist);
    install(FunctionId::Betainv, &betaInv);
    install(FunctionId::Tdist, &tDist);
    install(FunctionId::Tinv, &tInv);
    install(FunctionId::Fdist, &fDist);
    install(FunctionId::Finv, &fInv);
    install(FunctionId::Chidist, &chiDist);
    install(FunctionId::Chiinv, &chiInv);
    install(FunctionId::Gammadist, &gammaDist);
    install(FunctionId::Gammainv, &gammaInv);
    install(FunctionId::Gammaln, &gammaLn);
    install(FunctionId::Expondist, &exponDist);
    install(FunctionId::Weibull, &weibull);
    install(FunctionId::Binomdist, &binomDist);
    install(FunctionId::Critbinom, &critBinom);
    install(FunctionId::Negbinomdist, &negBinomDist);
    install(FunctionId::Hypgeomdist, &hypGeomDist);
    install(FunctionId::Poisson, &poisson);
    install(FunctionId::Fisher, &fisher);
    install(FunctionId::Fisherinv, &fisherInv);
}

} // namespace vexa::functions
