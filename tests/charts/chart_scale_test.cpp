// The value scale: round steps, the origin, the ticks on either side and their labels.

#include "charts/chart_scale.h"

#include "display/display.h"

#include "support/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vexa::charts {
namespace {

using test::u8;

// Joins the label of every tick from the lowest, -ticksBelow, up to ticksAbove, with single
// spaces; the empty check keeps a space off the front. With ticksBelow 1, ticksAbove 3, step 10
// and origin 0 the ticks are -10, 0, 10, 20 and 30.
std::string labels(const ValueScale& scale) {
    std::string text;
    for (int k = -scale.ticksBelow; k <= scale.ticksAbove; ++k)
        text += (text.empty() ? "" : " ") + u8(scaleLabel(scale, scale.tick(k)));
    return text;
}

class ChartScale : public ::testing::Test {
protected:
    // Installs default locale settings before each test, so scaleLabel formats numbers the same
    // way whatever ran before.
    void SetUp() override { display::install(display::LocaleSettings{}); }
};

TEST_F(ChartScale, StepsAreRoundAndTicksCoverTheValues) {
    // Each row gives the inputs and the expected scale. A bar chart pulls the origin to 0: {50,
    // 10} starts at 10 without bar and at 0 with it. Without autoScale, {1010, 1000} gets origin 0
    // and step 500; with it, origin 1000 and step 5.
    const struct {
        double largest;
        double smallest;
        bool autoScale;
        bool bar;
        double origin;
        double step;
        int below;
        int above;
        int decimals;
        const char* labels;
    } cases[] = {
        {50, 10, true, false, 10, 10, 0, 4, 0, "10 20 30 40 50"},
        {50, 10, true, true, 0, 10, 0, 5, 0, "0 10 20 30 40 50"},
        {-5, -20, true, false, -5, 5, 3, 0, 0, "-20 -15 -10 -5"},
        {30, -10, true, false, 0, 10, 1, 3, 0, "-10 0 10 20 30"},
        {0, 0, true, false, 0, 1, 0, 1, 0, "0 1"},
        {1010, 1000, false, false, 0, 500, 0, 3, 0, "0 500 1000 1500"},
        {1010, 1000, true, false, 1000, 5, 0, 2, 0, "1000 1005 1010"},
        {40, 10, true, true, 0, 10, 0, 4, 0, "0 10 20 30 40"},
        {0.3, 0.1, true, false, 0.1, 0.05, 0, 4, 2, "0.10 0.15 0.20 0.25 0.30"},
        {0.7, 0.1, true, false, 0, 0.2, 0, 4, 1, "0.0 0.2 0.4 0.6 0.8"},
        {4e10, 1e10, true, false, 1e10, 1e10, 0, 3, 0, "1e+10 2e+10 3e+10 4e+10"},
        {0.0000004, 0, true, false, 0, 0.0000001, 0, 4, 7, "0 1e-07 2e-07 3e-07 4e-07"},
        // The top of a negative scale is 0, never -0.
        {0, -5, true, false, 0, 1, 5, 0, 0, "-5 -4 -3 -2 -1 0"},
        {0, -0.3, true, false, 0, 0.1, 3, 0, 1, "-0.3 -0.2 -0.1 0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labels);
        const ValueScale scale = computeScale(c.largest, c.smallest, c.autoScale, c.bar);
        // Doubles are compared exactly, so a computed step such as 0.05 must equal the literal bit
        // for bit.
        EXPECT_EQ(scale.origin(), c.origin);
        EXPECT_EQ(scale.step(), c.step);
        EXPECT_EQ(scale.ticksBelow, c.below);
        EXPECT_EQ(scale.ticksAbove, c.above);
        EXPECT_EQ(scale.decimals, c.decimals);
        EXPECT_EQ(labels(scale), c.labels);
    }
}

// The same value everywhere leaves no ticks: the chart then draws no plot at all.
TEST_F(ChartScale, ConstantValuesGiveNoTicks) {
    for (double value : {5.0, -5.0, 1e300, -123.456, 0.5, -1e-300}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(computeScale(value, value, true, false).tickCount(), 0);
    }
}

// Only asks that each case at the edges of the double range ends with a bounded, labelled scale;
// max minus -max alone already overflows to infinity.
TEST_F(ChartScale, ExtremeValuesFinish) {
    constexpr double kLargest = std::numeric_limits<double>::max();
    constexpr double kTiny = std::numeric_limits<double>::denorm_min();
    const struct {
        double largest;
        double smallest;
    } cases[] = {{kLargest, -kLargest},
                 {kTiny, 0},
                 {kTiny * 4, kTiny},
                 {1e-300, -1e-300},
                 {kLargest, kLargest / 2}};
    for (const auto& c : cases) {
        const ValueScale scale = computeScale(c.largest, c.smallest, true, true);
        EXPECT_GE(scale.mantissa, 1);
        EXPECT_LE(scale.tickCount(), 20);
        EXPECT_FALSE(labels(scale).empty());
    }
}

} // namespace
} // namespace vexa::charts
