#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

// The frame clock. The scheduler updates it once per pass of the main loop; everything else
// reads the time since start and the frame's delta from it.
class IKernelTimer : public IBase {
public:
    virtual void update() = 0;
    // Steps per second; 0 turns the fixed step off.
    virtual void setFixedStep(float stepsPerSecond) = 0;
    // Scales the deltas, not the totals; 1.0 is real time.
    virtual void setTimeScale(float scale) = 0;
    virtual uint32_t getMilliseconds() = 0;
    virtual uint64_t getMicroseconds() = 0;
    virtual float getSeconds() = 0;
    virtual uint32_t getDeltaMilliseconds() = 0;
    virtual uint64_t getDeltaMicroseconds() = 0;
    virtual float getDeltaSeconds() = 0;
    // The delta in seconds becomes a whole multiple of this quantum; the largest float is off.
    virtual void setWrapTime(float seconds) = 0;
};
