/*
 * Turns pushes at points of a body into one frame's change of position and rotation: applyForce
 * adds up force and torque, integrate spends and clears them.
 */
#include "engine/game/ostrane/cOstraneRigidBody.h"

#include <cmath>

namespace {

glm::vec3 unit(const glm::vec3& v)
{
    const float length = glm::length(v);
    return length > 0.0f ? v / length : glm::vec3(0.0f);
}

} // namespace

void cOstraneRigidBody::applyForce(const glm::vec4& force, const glm::vec4& point)
{
    const glm::vec3 local = glm::vec3(point - centre);
    const glm::vec3 r = local.x * glm::vec3(rotation[0]) + local.y * glm::vec3(rotation[1]) +
                        local.z * glm::vec3(rotation[2]);
    const glm::vec3 f(force);
    float e = glm::dot(unit(f), unit(r));
    // e is the cosine between force and lever arm; only its square counts, so -1 may become 1.
    // With e at 0.6, s is 0.8: the cross product is scaled by 0.8 and 0.2 of the force pushes.
    if (std::fabs(e) > 0.999f)
        e = 1.0f;
    const float s = std::sqrt(1.0f - e * e);
    torqueSum += glm::vec4(glm::cross(r, f) * s, 0.0f);
    forceSum += glm::vec4(f * (1.0f - s), 0.0f);
}

void cOstraneRigidBody::integrate(float dt)
{
    if (dt > MAX_STEP)
        return;
    velocity += forceSum / mass * dt;
    angularVelocity += torqueSum / inertia * dt;

    const glm::vec3 w = glm::vec3(angularVelocity) * dt;
    // rotation += rotation x W, with W the skew matrix of w (rows).
    const glm::vec3 skew[3] = {glm::vec3(0.0f, -w.z, w.y), glm::vec3(w.z, 0.0f, -w.x), glm::vec3(-w.y, w.x, 0.0f)};
    glm::vec3 rows[3];
    for (int r = 0; r < 3; ++r) {
        const glm::vec3 row(rotation[r]);
        rows[r] = row + row.x * skew[0] + row.y * skew[1] + row.z * skew[2];
    }
    position += velocity * dt;

    // The linear step above leaves the rows slightly too long and skewed; row 0 keeps its
    // direction and the other two are rebuilt at right angles to it.
    rows[0] = unit(rows[0]);
    rows[2] = unit(glm::cross(rows[0], rows[1]));
    rows[1] = unit(glm::cross(rows[2], rows[0]));
    for (int r = 0; r < 3; ++r)
        rotation[r] = glm::vec4(rows[r], 0.0f);

    velocity = angularVelocity = forceSum = torqueSum = glm::vec4(0.0f);
}
