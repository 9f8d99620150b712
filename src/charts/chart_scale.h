#pragma once
// The value scale of a chart: round steps from the largest and smallest value, the ticks
// below and above the origin, and the tick labels. Pure functions of their arguments.

#include <string>

namespace vexa::charts {

struct ValueScale {
    // step = mantissa × 10^exponent, computed once: every tick value is a whole number of
    // steps, so labels never drift by accumulated rounding.
    int mantissa = 1; // 1, 2, 5 or 10
    int exponent = 0;
    double originSteps = 0; // origin = originSteps × step, a whole number
    int ticksBelow = 0;
    int ticksAbove = 0;
    int decimals = 0; // of the labels

    double step() const;
    double origin() const;
    // The value of tick k, -ticksBelow <= k <= ticksAbove.
    double tick(int k) const;
    int tickCount() const { return ticksBelow + ticksAbove; }
};

// The scale over values from smallest to largest (both finite). A Bar scale starting above
// zero begins one step lower; without auto scale the axis starts at zero. A single value
// other than 0 gives no ticks.
ValueScale computeScale(double largest, double smallest, bool autoScale, bool bar);

// The label of a tick value: the label decimals, or five significant digits when the step
// needs more than eight characters. Never "-0".
std::u16string scaleLabel(const ValueScale& scale, double value);

} // namespace vexa::charts
