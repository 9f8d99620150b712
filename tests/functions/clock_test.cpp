// Now and Today read a replaceable clock; a fixed one makes their results known. Expected
// serials computed with /usr/bin/python3: days since 30 December 1899 plus the time of day.

#include "functions/clock.h"
#include "functions/eval_session.h"
#include "functions/functions.h"

#include <gtest/gtest.h>

namespace vexa::functions {
namespace {

class FixedClock final : public Clock {
public:
    explicit FixedClock(display::DateFields fields) : fields_(fields) {}
    display::DateFields localTime() const override { return fields_; }
    std::uint32_t tickCount() const override { return 1234; }

private:
    display::DateFields fields_;
};

display::DateFields fields(int year, int month, int day, int hour, int minute, int second,
                           int millisecond) {
    display::DateFields f;
    f.year = static_cast<std::uint16_t>(year);
    f.month = static_cast<std::uint16_t>(month);
    f.day = static_cast<std::uint16_t>(day);
    f.hour = static_cast<std::uint16_t>(hour);
    f.minute = static_cast<std::uint16_t>(minute);
    f.second = static_cast<std::uint16_t>(second);
    f.millisecond = static_cast<std::uint16_t>(millisecond);
    return f;
}

struct ClockCase {
    display::DateFields now;
    const char* formula;
    std::string expected; // KIND<TAB>VALUE as vexa eval --raw prints it
};

class ClockFunctions : public testing::Test {
protected:
    void SetUp() override { startEngine(display::LocaleSettings{}); }
    void TearDown() override { setClock(nullptr); }
};

TEST_F(ClockFunctions, NowAndTodayReadTheInstalledClock) {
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
        const FixedClock fixed(c.now);
        setClock(&fixed);
        EvalSession session;
        EXPECT_EQ(session.evaluate(model::utf16FromUtf8(c.formula), {0, 0}).raw, c.expected);
        setClock(nullptr);
    }
}

TEST_F(ClockFunctions, TheSystemClockIsBackAfterReset) {
    const FixedClock fixed(fields(2000, 1, 1, 0, 0, 0, 0));
    setClock(&fixed);
    EXPECT_EQ(clock().tickCount(), 1234u);
    setClock(nullptr);
    const display::DateFields now = clock().localTime();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(display::serialFromFields(now, true).has_value());
}

} // namespace
} // namespace vexa::functions
