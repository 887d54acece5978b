/*
 * Reads the time through one replaceable function pointer, so each reading comes from the clock
 * set last.
 */
#include "platform/time/platformTime.h"

#include <chrono>

namespace platform {

namespace {

uint64_t steadyMicroseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast cuts fractions off: 1,999 ns reads as 1.
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

// Never null, as the setter swaps null for the default, so getMicroseconds calls it unchecked.
tMicrosecondClock gClock = steadyMicroseconds;

} // namespace

uint64_t getMicroseconds()
{
    return gClock();
}

void setMicrosecondClock(tMicrosecondClock clock)
{
    gClock = clock ? clock : steadyMicroseconds;
}

} // namespace platform
