// Financial functions: the annuity family, discounted cash flows and depreciation. Signs follow
// the cash-flow convention: money paid out is negative.

#include "collection.h"
#include "families.h"

#include <cmath>
#include <vector>

namespace vexa::functions {
namespace {

constexpr double kNewtonTolerance = 1e-7;
constexpr int kRateTests = 21;
constexpr int kIrrSteps = 20;
constexpr std::size_t kIrrMaxFlows = 99;

// The optional trailing arguments of an annuity function (fv or pv, and type), taken last
// first from the given positions; any nonzero type means payments at the beginning.
struct AnnuityTail {
    double amount = 0;
    double type = 0;
};

AnnuityTail takeAnnuityTail(Evaluator& e, int amountPosition) {
    AnnuityTail tail;
    if (e.argumentCount() >= amountPosition + 1)
        tail.type = e.takeNumber() != 0 ? 1 : 0;
    if (e.argumentCount() >= amountPosition)
        tail.amount = e.takeNumber();
    return tail;
}

// ---- the annuity formulas ------------------------------------------------------------------

double futureValue(double r, double n, double pmt, double pv, double type) {
    if (r == 0)
        return -(pmt * n + pv);
    const double g = std::pow(1 + r, n);
    return -(pv * g + pmt * (1 + r * type) * (g - 1) / r);
}

double presentValue(double r, double n, double pmt, double fv, double type) {
    if (r == 0)
        return -fv - pmt * n;
    const double g = std::pow(1 + r, n);
    return -(fv + pmt * (1 + r * type) * (g - 1) / r) / g;
}

double payment(double r, double n, double pv, double fv, double type) {
    if (r == 0)
        return -(pv + fv) / n;
    const double g = std::pow(1 + r, n);
    return -r * (pv * g + fv) / ((1 + r * type) * (g - 1));
}

double periods(double r, double pmt, double pv, double fv, double type) {
    if (r == 0)
        return -(pv + fv) / pmt;
    const double k = pmt * (1 + r * type) / r;
    return std::log((1 - fv / k) / (1 + pv / k)) / std::log(1 + r);
}

// The interest part of payment `per`: the rate times the balance after per + type − 1 periods.
double interestPayment(double r, double per, double n, double pv, double fv, double type) {
    return r * futureValue(r, per + type - 1, payment(r, n, pv, fv, type), pv, type);
}

// ---- Fv, Pv, Pmt, Nper --------------------------------------------------------------------
// Three leading arguments (rate, then two of periods, payment and present value, in the
// order each function names them), then the optional amount and type; the formula does the
// rest.
template <double (*Formula)(double, double, double, double, double)>
void annuity(Evaluator& e) {
    const AnnuityTail tail = takeAnnuityTail(e, 4);
    const double third = e.takeNumber();
    const double second = e.takeNumber();
    const double rate = e.takeNumber();
    if (!e.takePendingError())
        return;
    e.pushNumber(Formula(rate, second, third, tail.amount, tail.type));
}

// ---- IPmt, PPmt ----------------------------------------------------------------------------
// The principal part of payment `per`: the whole payment less its interest part.
double principalPayment(double r, double per, double n, double pv, double fv, double type) {
    return payment(r, n, pv, fv, type) - interestPayment(r, per, n, pv, fv, type);
}

// Rate, period, periods and present value, then the optional amount and type.
template <double (*Formula)(double, double, double, double, double, double)>
void periodPayment(Evaluator& e) {
    const AnnuityTail tail = takeAnnuityTail(e, 5);
    const double present = e.takeNumber();
    const double n = e.takeNumber();
    const double per = e.takeNumber();
    const double r = e.takeNumber();
    if (!e.takePendingError())
        return;
    e.pushNumber(Formula(r, per, n, present, tail.amount, tail.type));
}

// ---- Rate ----------------------------------------------------------------------------------
// Newton's method on f(x) = pv·(1 + x)^n + pmt·(1 + x·t)·((1 + x)^n − 1)/x + fv. At x = 0 the
// step is not a number and no later test can pass, so the result is "!!Num".
struct AnnuityEquation {
    double n;
    double pmt;
    double pv;
    double fv;
    double type;

    double value(double x) const {
        const double g = std::pow(1 + x, n);
        return pv * g + pmt * (1 + x * type) * (g - 1) / x + fv;
    }
    double slope(double x) const {
        const double g = std::pow(1 + x, n);
        const double dg = n * std::pow(1 + x, n - 1);
        return pv * dg + pmt * type * (g - 1) / x + pmt * (1 + x * type) * (dg / x - (g - 1) / (x * x));
    }
    double newtonStep(double x) const { return x - value(x) / slope(x); }
};

void rate(Evaluator& e) {
    const double guess = e.argumentCount() >= 6 ? e.takeNumber() : 0.1;
    const AnnuityTail tail = takeAnnuityTail(e, 4);
    const double present = e.takeNumber();
    const double pay = e.takeNumber();
    const double n = e.takeNumber();
    if (!e.takePendingError())
        return;
    const AnnuityEquation equation{n, pay, present, tail.amount, tail.type};
    double x0 = guess;
    double x1 = equation.newtonStep(x0);
    for (int test = 0; test < kRateTests; ++test) {
        if (std::fabs(x1 - x0) <= kNewtonTolerance)
            return e.pushNumber(x1);
        x0 = x1;
        x1 = equation.newtonStep(x0);
    }
    e.pushError(ErrorValue::Num);
}

// ---- Npv -----------------------------------------------------------------------------------
// The values count in argument order, first to last, but arguments come last first: each
// argument's values are gathered apart and the groups are then read in reverse.
std::vector<double> plainNumbersOf(Evaluator& e) {
    std::vector<double> values;
    RangeCursor cursor;
    if (e.takeRange(cursor)) {
        CellValue v;
        while (cursor.next(v)) {
            if (v.kind == ValueKind::Number)
                values.push_back(v.asDouble());
            else if (v.kind == ValueKind::Error)
                e.setPendingErrorCode(v.asInteger());
        }
        return values;
    }
    CellValue v = e.takeValue();
    if (v.kind == ValueKind::Number)
        values.push_back(v.asDouble());
    else if (v.kind == ValueKind::Error)
        e.setPendingErrorCode(v.asInteger());
    model::releaseValue(v, nullptr);
    return values;
}

void npv(Evaluator& e) {
    std::vector<std::vector<double>> groups;
    for (int k = e.argumentCount(); k > 1; --k)
        groups.push_back(plainNumbersOf(e));
    const double r = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (r == -1)
        return e.pushError(ErrorValue::Div0);
    double d = 1;
    double sum = 0;
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        for (double value : *group) {
            d *= 1 + r;
            sum += value / d;
        }
    }
    e.pushNumber(sum);
}

// ---- Irr -----------------------------------------------------------------------------------
// Newton's method on the net present value as a polynomial in the discount factor
// u = 1 ÷ (1 + rate), evaluated with its derivative by Horner's scheme from the last flow.
struct Polynomial {
    double value;
    double derivative;
};

Polynomial presentValueAt(std::span<const double> flows, double u) {
    double value = 0;
    double derivative = 0;
    for (auto c = flows.rbegin(); c != flows.rend(); ++c) {
        derivative = derivative * u + value;
        value = value * u + *c;
    }
    return {value, derivative};
}

// The rate where the flows' present value is 0; none after kIrrSteps steps without
// convergence (a single flow has a zero derivative and never converges).
std::optional<double> internalRate(std::span<const double> flows, double guess) {
    double u = 1 / (1 + guess);
    for (int step = 0; step < kIrrSteps; ++step) {
        const Polynomial p = presentValueAt(flows, u);
        const double change = p.value / p.derivative;
        const double next = u - change;
        if (2 * std::fabs(change) / (std::fabs(u) + std::fabs(next)) <= kNewtonTolerance &&
            std::fabs(p.value) < kNewtonTolerance)
            return 1 / next - 1;
        u = next;
    }
    return std::nullopt;
}

void irr(Evaluator& e) {
    const double given = e.argumentCount() >= 2 ? e.takeNumber() : 0.1;
    NumberBuffer buffer;
    const bool reference = collectReference(e, buffer).has_value();
    if (!e.takePendingError())
        return;
    if (!reference || !buffer.usable() || buffer.count() > kIrrMaxFlows)
        return e.pushError(ErrorValue::Num);
    const std::optional<double> found = internalRate(buffer.values(), given == -1 ? -1.1 : given);
    if (!found)
        return e.pushError(ErrorValue::Num);
    e.pushNumber(*found);
}

// ---- Mirr ----------------------------------------------------------------------------------
// Σ v_i ÷ (1 + rate)^i over the values of one sign, positions from 1; 0 when the rate is −1.
double discountedSum(std::span<const double> values, double rate, bool positive) {
    if (rate == -1)
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (positive ? values[i] > 0 : values[i] < 0)
            sum += values[i] / std::pow(1 + rate, static_cast<double>(i + 1));
    }
    return sum;
}

void mirr(Evaluator& e) {
    const double reinvestRate = e.takeNumber();
    const double financeRate = e.takeNumber();
    NumberBuffer buffer;
    const bool reference = collectReference(e, buffer).has_value();
    if (!e.takePendingError())
        return;
    if (!reference || !buffer.usable() || buffer.count() < 2)
        return e.pushError(ErrorValue::Num);
    const std::span<const double> v = buffer.values();
    const double positive = discountedSum(v, reinvestRate, true);
    const double denominator = discountedSum(v, financeRate, false) * (1 + financeRate);
    if (denominator == 0)
        return e.pushNumber(0);
    const double m = static_cast<double>(v.size());
    e.pushNumber(std::pow(-positive * std::pow(1 + reinvestRate, m) / denominator, 1 / (m - 1)) - 1);
}

// ---- Sln -----------------------------------------------------------------------------------
void sln(Evaluator& e) {
    const double life = e.takeNumber();
    const double salvage = e.takeNumber();
    const double cost = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (life == 0)
        return e.pushError(ErrorValue::Div0);
    e.pushNumber((cost - salvage) / life);
}

// ---- Syd -----------------------------------------------------------------------------------
void syd(Evaluator& e) {
    const double per = e.takeNumber();
    const double life = e.takeNumber();
    const double salvage = e.takeNumber();
    const double cost = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(life > 0 && per >= 0 && per <= life && salvage >= 0))
        return e.pushError(ErrorValue::Num);
    e.pushNumber((life - per + 1) * (cost - salvage) * 2 / ((life + 1) * life));
}

// ---- Ddb -----------------------------------------------------------------------------------
// Declining balance period by period; a fractional period counts its whole part, and a period
// below 1 has no whole period yet and so no depreciation (0).
struct Period {
    double dep;
    double value; // the balance after the period
};

// One period from the balance `value`: value × factor ÷ life, cut so that the balance does not
// fall below the salvage, and never negative.
Period depreciate(double value, double salvage, double life, double factor) {
    double dep = value * factor / life;
    double next = value - dep;
    if (next < salvage) {
        dep -= salvage - next;
        next = salvage;
    }
    return {dep < 0 ? 0 : dep, next};
}

// A period that leaves the balance unchanged is repeated by every later one, so the walk ends
// there (once the balance is held at the salvage this comes at once). Beyond a million periods
// at a rate below 1 the balance before the last period is taken from its closed form
// cost·(1 − factor ÷ life)^(k − 1) instead of walking.
constexpr double kWalkedPeriods = 1e6;

double decliningBalance(double cost, double salvage, double life, double period, double factor) {
    if (period > kWalkedPeriods && factor < life) {
        const double before = cost * std::pow(1 - factor / life, std::floor(period) - 1);
        return depreciate(before, salvage, life, factor).dep;
    }
    double value = cost;
    double dep = 0;
    for (double k = 1; k <= period; ++k) {
        const Period p = depreciate(value, salvage, life, factor);
        dep = p.dep;
        if (p.value == value)
            return dep;
        value = p.value;
    }
    return dep;
}

void ddb(Evaluator& e) {
    const double factor = e.argumentCount() >= 5 ? e.takeNumber() : 2;
    const double period = e.takeNumber();
    const double life = e.takeNumber();
    const double salvage = e.takeNumber();
    const double cost = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (!(factor > 0 && period > 0 && life > 0 && salvage >= 0 && cost >= 0 && life >= period))
        return e.pushError(ErrorValue::Num);
    e.pushNumber(decliningBalance(cost, salvage, life, period, factor));
}

} // namespace

void installFinancialFunctions() {
    install(FunctionId::Fv, &annuity<futureValue>);
    install(FunctionId::Pv, &annuity<presentValue>);
    install(FunctionId::Pmt, &annuity<payment>);
    install(FunctionId::Nper, &annuity<periods>);
    install(FunctionId::IPmt, &periodPayment<interestPayment>);
    install(FunctionId::PPmt, &periodPayment<principalPayment>);
    install(FunctionId::Rate, &rate);
    install(FunctionId::Npv, &npv);
    install(FunctionId::Irr, &irr);
    install(FunctionId::Mirr, &mirr);
    install(FunctionId::Sln, &sln);
    install(FunctionId::Syd, &syd);
    install(FunctionId::Ddb, &ddb);
}

} // namespace vexa::functions
