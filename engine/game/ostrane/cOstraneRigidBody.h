#pragma once

#include <glm/glm.hpp>

// The ship's small rigid body: forces of one frame are summed, integrated once over the frame's
// time and cleared with the velocities, so no motion carries over from frame to frame. One
// scalar moment of inertia.
class alignas(16) cOstraneRigidBody {
public:
    // Frames longer than this leave the body alone and keep the pushes for the next one.
    static constexpr float MAX_STEP = 1.0f;

    // A force (world axes) at a point in body coordinates: across the lever arm it only turns
    // the body, along it only pushes, in between it does some of both.
    void applyForce(const glm::vec4& force, const glm::vec4& point);
    void integrate(float dt);

    float mass = 1.0f;
    float inertia = 1000.0f;
    glm::vec4 centre{0.0f};
    glm::vec4 velocity{0.0f};
    glm::vec4 angularVelocity{0.0f};
    glm::vec4 forceSum{0.0f};
    glm::vec4 torqueSum{0.0f};
    glm::vec4 position{0.0f};
    // Rows: the body's x, y and z axes in world coordinates.
    glm::vec4 rotation[3] = {glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 1, 0)};
};
