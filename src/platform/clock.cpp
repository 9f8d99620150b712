/*
 * Supplies the process-wide clock: a system clock that reads the local wall time through the C
 * library and a millisecond tick count from the steady clock, plus a replaceable current clock
 * that clock() returns. setClock stores only the pointer, so a replacement must outlive its use,
 * and passing null brings back the system clock.
 */
#include "platform.h"

#include <chrono>
#include <ctime>

namespace vexa::platform {
namespace {

// ---- SystemClock ---------------------------------------------------------------------------
// The local time zone of the process, as the C library knows it.
class SystemClock final : public Clock {
public:
    LocalTime localTime() const override {
        using namespace std::chrono;
        const auto now = system_clock::now();
        const std::time_t seconds = system_clock::to_time_t(now);
        std::tm local{};
        localtime_r(&seconds, &local);
        const auto sinceSecond = now - system_clock::from_time_t(seconds);
        LocalTime time;
        // tm_year counts from 1900 and tm_mon from zero.
        time.year = local.tm_year + 1900;
        time.month = local.tm_mon + 1;
        time.day = local.tm_mday;
        time.hour = local.tm_hour;
        time.minute = local.tm_min;
        // A leap second reads as the last second of its minute.
        time.second = local.tm_sec > 59 ? 59 : local.tm_sec;
        // The modulo keeps the value below 1000 should the leftover reach a whole second.
        time.millisecond = static_cast<int>(duration_cast<milliseconds>(sinceSecond).count() % 1000);
        return time;
    }

    std::uint32_t tickCount() const override {
        using namespace std::chrono;
        const auto elapsed = steady_clock::now().time_since_epoch();
        // Only the low 32 bits are kept, so the count wraps about every 49.7 days.
        return static_cast<std::uint32_t>(duration_cast<milliseconds>(elapsed).count());
    }
};

const SystemClock systemClockInstance;
// Never null: setClock maps null back to the system instance.
const Clock* current = &systemClockInstance;

} // namespace

// ---- systemClock ---------------------------------------------------------------------------
const Clock& systemClock() {
    return systemClockInstance;
}

// ---- clock ---------------------------------------------------------------------------------
const Clock& clock() {
    return *current;
}

// ---- setClock ------------------------------------------------------------------------------
void setClock(const Clock* replacement) {
    current = replacement ? replacement : &systemClockInstance;
}

} // namespace vexa::platform
