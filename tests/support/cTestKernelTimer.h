/*
 * Serves time and delta from two public floats in seconds and converts them on each call. The two
 * are independent: update() does not add delta to seconds, so the test moves both itself.
 */
#pragma once

#include "engine/kernel/IKernelTimer.h"

#include <cstdint>

// A frame clock whose time and delta the test sets.
class cTestKernelTimer : public IKernelTimer {
public:
    void update() override {}
    void setFixedStep(float) override {}
    void setTimeScale(float) override {}
    // The cast drops the fraction: 1.2345 seconds gives 1234. Seconds must not be negative, as
    // that has no defined conversion to an unsigned type.
    uint32_t getMilliseconds() override { return static_cast<uint32_t>(seconds * 1000.0f); }
    uint64_t getMicroseconds() override { return static_cast<uint64_t>(seconds * 1e6f); }
    float getSeconds() override { return seconds; }
    uint32_t getDeltaMilliseconds() override { return static_cast<uint32_t>(delta * 1000.0f); }
    uint64_t getDeltaMicroseconds() override { return static_cast<uint64_t>(delta * 1e6f); }
    float getDeltaSeconds() override { return delta; }
    void setWrapTime(float) override {}

    float seconds = 0.0f;
    float delta = 0.0f;
};
