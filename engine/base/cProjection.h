#pragma once

#include "engine/kernel/IBase.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

// A camera's projection, pushed to registered targets like a transform's matrices: each target
// gets the matrix built with its own aspect ratio. Nothing is written until a setter is called.
class cProjection : public IBase {
public:
    enum tMode : uint32_t { ORTHOGRAPHIC = 0, PERSPECTIVE = 1, NOT_SET = 2 };
    // What is written at a target, 16 floats each. Type 4 is refused with an assertion.
    enum tTargetType : uint32_t {
        TARGET_PROJECTION = 0,
        TARGET_INVERSE_PROJECTION = 1,
        TARGET_PROJECTION2 = 2,
        TARGET_INVERSE_PROJECTION2 = 3,
        TARGET_REFUSED = 4,
    };

    cProjection();

    // Width, height and far distance; the near plane is at 0. Writes every target.
    virtual void setOrthographic(float width, float height, float farDistance);
    // Vertical field of view in radians, far and near distance, in this order. Writes every target.
    virtual void setPerspective(float fov, float farDistance, float nearDistance);
    // Appends the target; nothing is written until the next setter call.
    virtual void registerUpdatePointer(uint32_t type, float* target, float aspect);
    // Removes the first record of the target, keeping the order of the others.
    virtual void unregisterUpdatePointer(float* target);

    uint32_t getMode() const { return mode; }
    uint32_t getNUpdatePointers() const { return static_cast<uint32_t>(targets.size()); }

    // The left-handed perspective matrix (depth 0 at near, 1 at far) and the orthographic one.
    static glm::mat4 perspectiveMatrix(float fov, float farDistance, float nearDistance, float aspect);
    static glm::mat4 orthographicMatrix(float width, float height, float farDistance);

private:
    struct tTarget {
        uint32_t type;
        float aspect;
        float* target;
    };

    void writeTargets();

    float p1 = 0.0f;
    float p2 = 0.0f;
    float p3 = 0.0f;
    uint32_t mode = NOT_SET;
    std::vector<tTarget> targets;
};
