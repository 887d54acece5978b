#pragma once

#include <cstdint>

namespace platform {

// Microseconds of a steady clock that never goes back; only differences mean anything.
uint64_t getMicroseconds();

// Tests drive time through a clock of their own; NULL puts the steady clock back.
using tMicrosecondClock = uint64_t (*)();
void setMicrosecondClock(tMicrosecondClock clock);

} // namespace platform
