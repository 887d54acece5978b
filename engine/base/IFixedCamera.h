#pragma once

#include <glm/glm.hpp>

// What the fixed camera (class id CAMERA_FIXED) adds to ICamera: a pose given by a position and
// three angles in degrees. Levels place their cameras through it.
class IFixedCamera {
public:
    virtual ~IFixedCamera() = default;

    // Stored; the pose is rebuilt at once.
    virtual void setPosition(const glm::vec4& position) = 0;
    // Stored only; the pose does not use it.
    virtual void setViewDirection(const glm::vec4& direction) = 0;
    // Angles x, y, z in degrees; angle x = 90 means no turn about x. The pose is rebuilt at once.
    virtual void setRotation(float x, float y, float z) = 0;
    // The three angles with w 0.
    virtual glm::vec4 getRotation() = 0;
};
