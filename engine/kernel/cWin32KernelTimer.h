/*
 * Each update() reads the platform clock once and works out all times and deltas from it, so the
 * getters give the same answers until the next update().
 */
#pragma once

#include "engine/kernel/IKernelTimer.h"

// The kernel's frame clock on the platform's steady microsecond clock.
class cWin32KernelTimer : public IKernelTimer {
public:
    cWin32KernelTimer();

    void update() override;
    // A rate, not a duration: 60 makes each delta 1/60 second, and 0 or less turns it off. Only
    // the delta in seconds is affected.
    void setFixedStep(float stepsPerSecond) override { fixedStep = stepsPerSecond; }
    void setTimeScale(float scale) override { timeScale = scale; }
    uint32_t getMilliseconds() override { return milliseconds; }
    uint64_t getMicroseconds() override { return microseconds; }
    float getSeconds() override { return seconds; }
    uint32_t getDeltaMilliseconds() override { return deltaMilliseconds; }
    uint64_t getDeltaMicroseconds() override { return deltaMicroseconds; }
    float getDeltaSeconds() override { return deltaSeconds; }
    // Deltas become whole multiples of this: with 0.5, a sum of 1.25 gives 1.0 and carries 0.25.
    void setWrapTime(float wrapSeconds) override { wrapTime = wrapSeconds; }

    // What the wrap-time quantum carried into the next frame, in seconds.
    float getCarry() const { return carry; }

private:
    uint64_t startMicroseconds;
    uint64_t microseconds = 0;
    uint32_t milliseconds = 0;
    uint32_t deltaMilliseconds = 0;
    uint64_t deltaMicroseconds = 0;
    float deltaSeconds = 0.0f;
    float seconds = 0.0f;
    float fixedStep = 0.0f;
    float wrapTime;
    float carry = 0.0f;
    float timeScale = 1.0f;
};
