#pragma once

class cAnimCurve;

// What the animated camera (class id ANIMATED_CAMERA) adds to ICamera for the level: the
// curve its key frames go into (channels 0 to 2 position, 3 to 5 rotation).
class IAnimatedCamera {
public:
    virtual ~IAnimatedCamera() = default;

    // NULL when no curve could be made.
    virtual cAnimCurve* getCurve() = 0;
};
