#pragma once
// A clock that always reads the same time, so that results which depend on the date are known.

#include "platform/platform.h"

#include <cstdint>

namespace vexa::test {

class FixedClock final : public platform::Clock {
public:
    explicit FixedClock(platform::LocalTime time) : time_(time) {}
    platform::LocalTime localTime() const override { return time_; }
    std::uint32_t tickCount() const override { return 1234; }

private:
    platform::LocalTime time_;
};

// Installs a fixed clock for the life of the object, then brings back the clock it replaced.
class ScopedClock {
public:
    explicit ScopedClock(platform::LocalTime time) : saved_(&platform::clock()), clock_(time) {
        platform::setClock(&clock_);
    }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
    ~ScopedClock() { platform::setClock(saved_); }

private:
    const platform::Clock* saved_;
    FixedClock clock_;
};

} // namespace vexa::test
