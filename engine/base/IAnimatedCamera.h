#pragma once

#include "engine/base/cReplaySystem.h"

#include <cstdint>

class cAnimCurve;

// What the animated camera (class id ANIMATED_CAMERA) adds to ICamera for the level and the
// curve editor: the curve its key frames go into (channels 0 to 2 position, 3 to 5 rotation),
// its time, which a replay may set as one of its time listeners, and its follow switch.
class IAnimatedCamera : public IReplayTimeListener {
public:
    virtual ~IAnimatedCamera() = default;

    // NULL when no curve could be made.
    virtual cAnimCurve* getCurve() = 0;
    // Seconds along the curve.
    void setTime(float seconds) override = 0;
    // On, the camera holds the time it is given (by a replay, by the curve editor) instead of
    // running with the kernel clock.
    virtual void setFollowCurve(uint8_t value) = 0;
};
