#pragma once
// The clock that Now and Today read: the local date and time and a tick count. The system
// clock answers by default; tests install a fixed one so that results do not depend on when
// they run.

#include "display/display.h"

#include <cstdint>

namespace vexa::functions {

class Clock {
public:
    virtual ~Clock() = default;
    // The local date and time, to the millisecond (the weekday field is not used).
    virtual display::DateFields localTime() const = 0;
    // Milliseconds since an arbitrary start, wrapping at 2^32.
    virtual std::uint32_t tickCount() const = 0;
};

// The clock in use: the system clock unless another was installed.
const Clock& clock();
// Installs a clock the caller keeps alive; null brings the system clock back.
void setClock(const Clock* replacement);

} // namespace vexa::functions
