#include "chart_scale.h"

#include "display/display.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vexa::charts {
namespace {

// Below this share of the range a non-zero origin would hide little: the axis starts at 0.
constexpr double kSmallOriginShare = 0.2;
// The range is split into about this many steps before rounding.
constexpr double kStepsInRange = 3;
// The round mantissa that replaces a step's leading digit.
constexpr std::array<int, 10> kRoundMantissa = {1, 1, 2, 5, 5, 5, 5, 5, 10, 10};
// Doubles span about 10^±324: bringing a step into [1, 10) takes no more powers than that.
constexpr int kMostPowers = 400;
constexpr double kDigitTolerance = 1e-9;
// A step of more characters than this prints its labels with five significant digits.
constexpr std::size_t kLongestStepText = 8;
constexpr int kSignificantDigits = 5;

double powerOfTen(int exponent) {
    return std::pow(10.0, exponent);
}

// steps × mantissa × 10^exponent, dividing by an exact power for negative exponents so that
// 0.1 steps are as close to tenths as a double gets.
double scaled(double steps, int mantissa, int exponent) {
    const double value = exponent >= 0 ? steps * mantissa * powerOfTen(exponent)
                                       : steps * mantissa / powerOfTen(-exponent);
    return value + 0.0; // no negative zero
}

// The provisional origin: zero when the values straddle zero, else the end nearer to zero as
// a magnitude.
double provisionalOrigin(double largest, double smallest, bool autoScale) {
    if (!autoScale || (largest > 0 && smallest < 0))
        return 0;
    return smallest >= 0 ? smallest : -largest;
}

int ticksFor(double span, double step) {
    return span > 0 ? static_cast<int>(std::min(std::ceil(span / step), 1.0 * kMostPowers)) : 0;
}

} // namespace

double ValueScale::step() const {
    return scaled(1, mantissa, exponent);
}

double ValueScale::origin() const {
    return scaled(originSteps, mantissa, exponent);
}

double ValueScale::tick(int k) const {
    return scaled(originSteps + k, mantissa, exponent);
}

ValueScale computeScale(double largest, double smallest, bool autoScale, bool bar) {
    // One value other than 0 everywhere spans nothing to divide into steps: no ticks, and the
    // chart shows no plot. All zeros still get the axis 0..1.
    if (largest == smallest && largest != 0)
        return ValueScale{};
    double origin = provisionalOrigin(largest, smallest, autoScale);
    const double range = std::max(std::max(largest, 0.0), -std::min(smallest, 0.0));
    if (origin != 0 && origin / range < kSmallOriginShare)
        origin = 0;
    double step = (range - origin) / kStepsInRange;
    if (step == 0) {
        step = 1;
        largest = 1;
    }
    // A step a rounding error short of a digit counts as that digit: 0.3 / 3 is the double
    // just below 0.1 and must give 0.1, not 0.09.
    int powers = 0; // multiplications by ten that brought the step into [1, 10)
    while (step < 1 - kDigitTolerance && powers < kMostPowers) {
        step *= 10;
        ++powers;
    }
    while (step >= 10 - kDigitTolerance && powers > -kMostPowers) {
        step /= 10;
        --powers;
    }
    ValueScale scale;
    const double digit = std::clamp(std::floor(step + kDigitTolerance), 1.0, 9.0);
    scale.mantissa = kRoundMantissa[static_cast<std::size_t>(digit)];
    scale.exponent = -powers;
    scale.decimals = std::max(powers, 0);
    const double roundStep = scale.step();
    if (origin != 0) {
        double steps = std::floor(origin / roundStep);
        if (bar)
            steps = std::max(steps - 1, 0.0);
        scale.originSteps = steps;
        origin = scale.origin();
    }
    scale.ticksAbove = ticksFor(std::max(largest, 0.0) - origin, roundStep);
    scale.ticksBelow = ticksFor(-(origin + std::min(smallest, 0.0)), roundStep);
    if (scale.ticksBelow > 0)
        scale.originSteps = -scale.originSteps;
    return scale;
}

std::u16string scaleLabel(const ValueScale& scale, double value) {
    value += 0.0;
    const std::u16string stepText = display::fixedText(scale.step(), scale.decimals, false);
    if (stepText.size() > kLongestStepText)
        return display::significantText(value, kSignificantDigits);
    std::u16string text = display::fixedText(value, scale.decimals, false);
    // A value a hair below zero would print as "-0.00".
    if (text.front() == u'-' && text.find_first_not_of(u"-0.,") == std::u16string::npos)
        text.erase(0, 1);
    return text;
}

} // namespace vexa::charts
