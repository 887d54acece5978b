#pragma once

#include <glm/glm.hpp>

#include <cstdint>

// What the free camera (class id CAMERA_FREE) adds to ICamera: the fly-through camera that
// replays and configuration files place.
class IFreeCamera {
public:
    virtual ~IFreeCamera() = default;

    // Stored and given to the transform at once.
    virtual void setPosition(const glm::vec4& position) = 0;
    // Three rows of axes, given to the transform; the next resolve replaces them with the
    // rotation from the camera's own angles.
    virtual void setRotationMatrix(const glm::vec4* rows) = 0;
    // Whether keys and the mouse steer the camera (pad axes always do).
    virtual void setInputEnabled(uint8_t enabled) = 0;
    // Distance per key event.
    virtual void setSpeed(float speed) = 0;
};
