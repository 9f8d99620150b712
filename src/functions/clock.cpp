/*
 * Supplies the local date, time and tick count through a replaceable Clock. A SystemClock reads
 * the process clock, and a file-level pointer names the clock in use. clock() dereferences that
 * pointer, and setClock swaps it, going back to the system clock on null.
 */
#include "clock.h"

#include <chrono>
#include <ctime>

namespace vexa::functions {
namespace {

// ---- SystemClock ---------------------------------------------------------------------------
// The local time zone of the process, as the C library knows it.
class SystemClock final : public Clock {
public:
    display::DateFields localTime() const override {
        using namespace std::chrono;
        const auto now = system_clock::now();
        const std::time_t seconds = system_clock::to_time_t(now);
        std::tm local{};
        // localtime_r, a POSIX call, fills the broken-down local time in the caller's struct
        // instead of shared static storage.
        localtime_r(&seconds, &local);
        const auto sinceSecond = now - system_clock::from_time_t(seconds);
        display::DateFields fields;
        // tm counts years from 1900 and months from 0, hence the offsets.
        fields.year = static_cast<std::uint16_t>(local.tm_year + 1900);
        fields.month = static_cast<std::uint16_t>(local.tm_mon + 1);
        fields.day = static_cast<std::uint16_t>(local.tm_mday);
        fields.hour = static_cast<std::uint16_t>(local.tm_hour);
        fields.minute = static_cast<std::uint16_t>(local.tm_min);
        // A leap second reads as the last second of its minute.
        fields.second = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
        // The part of the current second that to_time_t dropped becomes the milliseconds, kept
        // below 1000 by the remainder.
        fields.millisecond =
            static_cast<std::uint16_t>(duration_cast<milliseconds>(sinceSecond).count() % 1000);
        return fields;
    }

    std::uint32_t tickCount() const override {
        using namespace std::chrono;
        const auto elapsed = steady_clock::now().time_since_epoch();
        // The steady clock's millisecond count is cut to 32 bits, which gives the wrap at 2^32 ms
        // (about 49.7 days).
        return static_cast<std::uint32_t>(duration_cast<milliseconds>(elapsed).count());
    }
};

const SystemClock systemClock;
const Clock* current = &systemClock;

} // namespace

// ---- clock ---------------------------------------------------------------------------------
const Clock& clock() {
    return *current;
}

// ---- setClock ------------------------------------------------------------------------------
void setClock(const Clock* replacement) {
    // Null restores the system clock, so clock() always has a clock to dereference.
    current = replacement ? replacement : &systemClock;
}

} // namespace vexa::functions
