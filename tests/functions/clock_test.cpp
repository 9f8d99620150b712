// Now and Today read a replaceable clock; a fixed one makes their results known. Expected
// serials computed with /usr/bin/python3: days since 30 December 1899 plus the time of day.

#include "engine/engine.h"
#include "engine/eval_session.h"
#include "platform/platform.h"
#include "support/fixed_clock.h"

#include <gtest/gtest.h>

namespace vexa::functions {
namespace {

using test::FixedClock;

// Builds a LocalTime field by field without validating it, so the cases can install readings that
// are no real date or time, such as 29 February 2023 or hour 24.
platform::LocalTime fields(int year, int month, int day, int hour, int minute, int second,
                           int millisecond) {
    return platform::LocalTime{year, month, day, hour, minute, second, millisecond};
}

// One case: the reading the fixed clock returns, the formula evaluated at origin {0, 0}, and the
// raw text expected back.
struct ClockCase {
    platform::LocalTime now;
    const char* formula;
    std::string expected; // KIND<TAB>VALUE as vexa eval --raw prints it
};

class ClockFunctions : public testing::Test {
protected:
    void SetUp() override { engine::start(display::LocaleSettings{}); }
    // The clock is reset here as well as in the loop, so a case that stops early does not leave
    // its fixed clock installed for the next test.
    void TearDown() override { platform::setClock(nullptr); }
};

TEST_F(ClockFunctions, NowAndTodayReadTheInstalledClock) {
    // Worked number for the first row: 13:45:30.250 is 49530.25 seconds, and 49530.25 / 86400 =
    // 0.573266782405…. Added to day 45351, that gives the Now serial, while Today keeps only
    // 45351; 1 March 1900 at noon gives 61.5.
    const ClockCase cases[] = {
        {fields(2024, 2, 29, 13, 45, 30, 250), "=Now()", "date\t45351.573266782405"},
        {fields(2024, 2, 29, 13, 45, 30, 250), "=Today()", "date\t45351"},
        {fields(2024, 2, 29, 0, 0, 0, 0), "=Now()", "date\t45351"},
        {fields(1900, 3, 1, 12, 0, 0, 0), "=Now()", "date\t61.5"},
        {fields(1900, 3, 1, 12, 0, 0, 0), "=Today()", "date\t61"},
        {fields(2005, 1, 2, 23, 59, 59, 999), "=Day(Now())", "number\t2"},
        {fields(2005, 1, 2, 23, 59, 59, 999), "=Year(Today())", "number\t2005"},
        // A clock reading no calendar date or time fails strict validation.
        {fields(2023, 2, 29, 0, 0, 0, 0), "=Now()", "error\t!!Val"},
        {fields(2023, 2, 29, 0, 0, 0, 0), "=Today()", "error\t!!Val"},
        {fields(2024, 1, 1, 24, 0, 0, 0), "=Now()", "error\t!!Val"},
        {fields(2024, 13, 1, 0, 0, 0, 0), "=Today()", "error\t!!Val"},
        {fields(10000, 1, 1, 0, 0, 0, 0), "=Today()", "error\t!!Val"},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.formula);
        // Each case gets its own clock and session, and the clock is reset before the fixed clock
        // leaves scope at the end of the iteration.
        const FixedClock fixed(c.now);
        platform::setClock(&fixed);
        engine::EvalSession session;
        EXPECT_EQ(session.evaluate(model::utf16FromUtf8(c.formula), {0, 0}).raw, c.expected);
        platform::setClock(nullptr);
    }
}

TEST_F(ClockFunctions, TheSystemClockIsBackAfterReset) {
    const FixedClock fixed(fields(2000, 1, 1, 0, 0, 0, 0));
    platform::setClock(&fixed);
    // Tick count 1234 comes from the fixed clock, which shows that setClock installed it.
    EXPECT_EQ(platform::clock().tickCount(), 1234u);
    platform::setClock(nullptr);
    // After the reset the reading comes from the system clock, so only ranges and a lower bound on
    // the year can be checked.
    const platform::LocalTime now = platform::clock().localTime();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
    EXPECT_TRUE(now.hour >= 0 && now.hour < 24 && now.minute >= 0 && now.minute < 60);
}

} // namespace
} // namespace vexa::functions
