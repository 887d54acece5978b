/*
 * Moves a camera between the poses of fixed cameras and lets it sway while at rest. setNextCamera
 * and addCameraToQueue only record poses and reset the clock; resolve, called once per update,
 * advances elapsed and places the transform. While elapsed is below duration it flies, along a
 * straight line when the queue is empty and along the spline otherwise; after that drift takes
 * over. currentPosition and currentAngles hold the pose without the idle offset, which drift adds
 * only when it places the transform.
 */
#include "engine/render/cMenuCamera.h"

#include "engine/base/IFixedCamera.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kvRandom.h"

#include <algorithm>
#include <cmath>

namespace {

// Minus pi / 180: degrees to radians with the sense of rotation reversed.
constexpr float kMenuDegreesToAngle = -0.017453292f;
// The spline's knot times over the eased transition.
constexpr float KNOTS[cMenuCamera::MAX_QUEUE] = {0.0f, 0.5f, 0.8f, 1.0f};

float deltaSeconds()
{
    auto* clock = gKernel ? gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER) : nullptr;
    return clock ? clock->getDeltaSeconds() : 0.0f;
}

// The curve runs from p1 at u = 0 to p2 at u = 1; p0 and p3 only shape its tangents. The
// polynomial is nested so that no powers of u are needed.
glm::vec3 catmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, float u)
{
    return 0.5f * ((((3.0f * p1 - p0 - 3.0f * p2 + p3) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3)) * u +
                    (p2 - p0)) * u + 2.0f * p1);
}

glm::vec3 normalizedOrZero(const glm::vec3& v)
{
    const float length = glm::length(v);
    return length > 0.0f ? v / length : glm::vec3(0.0f);
}

// An idle offset under a millionth of a unit is none. Anything smaller could underflow when
// squared, and the crash report traps underflows.
float flushed(float offset)
{
    return std::fabs(offset) < 1e-6f ? 0.0f : offset;
}

// A factor from 0.5 to 1.45 in steps of 0.05.
float randomScale()
{
    return 1.0f + static_cast<float>(kvRand() % 20 - 10) * 0.05f;
}

// Both the class id and the cast must agree, so callers can use the IFixedCamera cast without
// testing it again.
bool isFixedCamera(ICamera* camera)
{
    return camera && camera->classId == ClassID::CAMERA_FIXED && dynamic_cast<IFixedCamera*>(camera);
}

} // namespace

cMenuCamera::cMenuCamera() : timer(singletonNode(ClassID::TIMER))
{
    classId = ClassID::CAMERA_MENU;
    setName("menu camera");
}

void cMenuCamera::insert(cDependencyGraph* graph, int)
{
    if (!KV_ASSERT(RENDER, timer != NULL) || inserted)
        return;
    graph->queueLink(timer, this, 1, 0);
    graph->queueLink(this, singletonNode(ClassID::SPACE_PARTITION_MANAGER), 1, 0);
    inserted = 1;
}

void cMenuCamera::remove(cDependencyGraph* graph)
{
    // The links are removed by their end nodes, so timer must still be the node that insert
    // linked.
    if (!KV_ASSERT(RENDER, timer != NULL) || !inserted)
        return;
    graph->removeLink(timer, this);
    graph->removeLink(this, singletonNode(ClassID::SPACE_PARTITION_MANAGER));
    inserted = 0;
}

float* cMenuCamera::getProjectionMatrix(float aspectRatio, float fovValue, float nearDistance, float farDistance)
{
    ICamera* targetCamera = target;
    // Without a target the camera's own matrix is returned and the values are not kept.
    if (!KV_ASSERT(RENDER, targetCamera != NULL))
        return &projectionMatrix[0][0];
    if (aspectRatio != FLT_MAX)
        aspect = aspectRatio;
    if (fovValue != FLT_MAX)
        fovArgument = fovValue;
    return target->getProjectionMatrix(aspectRatio, fovValue, nearDistance, farDistance);
}

glm::mat3 cMenuCamera::rotationOf(const glm::vec3& angles)
{
    // An x angle of 90 is the neutral pose: (90, 0, 0) gives three zero turns. Note the order, x,
    // z, y.
    return rotationFromAngles(kMenuDegreesToAngle * (angles.x - 90.0f), kMenuDegreesToAngle * angles.z,
                              kMenuDegreesToAngle * angles.y);
}

void cMenuCamera::placeTransform(const glm::vec3& position)
{
    moveTransform(glm::vec4(position, 1.0f), rotationOf(currentAngles));
}

void cMenuCamera::setNextCamera(ICamera* camera)
{
    // Asking for the present target again must not restart the glide.
    if (camera == target)
        return;
    if (!KV_ASSERT(RENDER, camera != NULL) || !KV_ASSERT(RENDER, camera->classId == ClassID::CAMERA_FIXED) ||
        !isFixedCamera(camera))
        return;
    // The start is taken from the world matrix, because currentPosition leaves out the idle offset
    // and starting there would make a swaying camera jump.
    fromPosition = glm::vec3(worldMatrix[3]);
    fromAngles = currentAngles;
    target = camera;
    const glm::mat4 targetWorld = matrixOf(camera->getViewMatrix());
    toPosition = glm::vec3(targetWorld[3]);
    toAngles = glm::vec3(dynamic_cast<IFixedCamera*>(camera)->getRotation());
    camera->getProjectionMatrix(1.7786459f, 1.5707964f, 0.1f, 1000.0f);

    if (duration == 0.0f) {
        // Nothing shown yet: the camera jumps there.
        currentAngles = toAngles;
        currentPosition = toPosition;
        moveTransform(glm::vec4(toPosition, 1.0f), glm::mat3(targetWorld));
        // Equal values mean that the transition is done, and a duration other than zero sends the
        // next call into the eased branch.
        duration = 1.0f;
        elapsed = 1.0f;
    } else {
        // One second less what the interrupted transition still had to go. A spline's two
        // seconds can leave more than one: the camera then takes the full second rather than
        // none, which would leave it short of the new camera.
        duration = queueCount != 0 ? 1.0f : 1.0f - (duration - elapsed);
        // Interrupted at 0.25 of a one-second glide, 0.75 is left and the new glide takes 0.25
        // seconds. Interrupted before any time has passed, the result is 0 and becomes the full
        // second; a duration of zero would also divide by zero in resolve.
        if (!(duration > 0.0f))
            duration = 1.0f;
        elapsed = 0.0f;
    }
    queueCount = 0;
}

void cMenuCamera::addCameraToQueue(ICamera* camera)
{
    if (!KV_ASSERT(RENDER, camera != NULL) || !KV_ASSERT(RENDER, camera->classId == ClassID::CAMERA_FIXED) ||
        !isFixedCamera(camera))
        return;
    // The first camera also stores the present pose in place 0, so one call gives a count of 2.
    if (queueCount == 0) {
        queuePositions[0] = currentPosition;
        queueAngles[0] = currentAngles;
        queueCount = 1;
    }
    // A full queue ends at the newest camera: it takes the last place.
    if (queueCount < MAX_QUEUE)
        ++queueCount;
    queuePositions[queueCount - 1] = glm::vec3(matrixOf(camera->getViewMatrix())[3]);
    queueAngles[queueCount - 1] = glm::vec3(dynamic_cast<IFixedCamera*>(camera)->getRotation());
    target = camera;
    // Each added camera restarts the two seconds from place 0, so cameras added before the next
    // resolve share one flight.
    elapsed = 0.0f;
    duration = 2.0f;
}

void cMenuCamera::finishTransition()
{
    // The flight ends where it was going: the camera stands at its last camera at once (only
    // moving the timer on would leave it where the flight had reached, looking past the page).
    if (elapsed < duration) {
        currentPosition = queueCount != 0 ? queuePositions[queueCount - 1] : toPosition;
        currentAngles = queueCount != 0 ? queueAngles[queueCount - 1] : toAngles;
        // Without an offset the next drift begins at the pose itself.
        targetOffset = currentOffset = startOffset = glm::vec3(0.0f);
        placeTransform(currentPosition);
    }
    elapsed = duration;
    queueCount = 0;
}

void cMenuCamera::setIdleMovement(float x, float y, float speed)
{
    amplitudeX = x;
    amplitudeY = y;
    driftSpeed = speed;
}

bool cMenuCamera::resolve()
{
    const float dt = deltaSeconds();
    if (elapsed < duration) {
        elapsed += dt;
        // Clamped so that t comes to exactly 1 and the last step lands on the target.
        if (elapsed >= duration) {
            elapsed = duration;
            targetOffset = currentOffset = startOffset = glm::vec3(0.0f);
        }
        const float remaining = 1.0f - elapsed / duration;
        // Cubic ease-out, quick at first and slow at the end: at half the time t is already 0.875.
        const float t = 1.0f - remaining * remaining * remaining;
        if (queueCount == 0) {
            currentPosition = fromPosition + (toPosition - fromPosition) * t;
            currentAngles = fromAngles + (toAngles - fromAngles) * t;
        } else {
            const uint8_t n = queueCount;
            uint8_t c = 1;
            // Finds the knot interval that holds t. With four poses and t = 0.6, c becomes 2 and u
            // is 0.1 / 0.3, a third of the way from pose 1 to pose 2.
            while (c < n && !(KNOTS[c - 1] <= t && t < KNOTS[c]))
                ++c;
            // Past its last knot the camera holds the final pose. A queue of two gets there at t =
            // 0.5, a full one at t = 1.
            if (c == n) {
                currentPosition = queuePositions[n - 1];
                currentAngles = queueAngles[n - 1];
            } else {
                const float u = (t - KNOTS[c - 1]) / (KNOTS[c] - KNOTS[c - 1]);
                // The first and last intervals lack an outer neighbour, so the end pose is used
                // twice.
                const uint8_t i0 = c == 1 ? c - 1 : c - 2;
                const uint8_t i3 = c + 1 == n ? c : c + 1;
                currentPosition = catmullRom(queuePositions[i0], queuePositions[c - 1], queuePositions[c],
                                             queuePositions[i3], u);
                currentAngles =
                    catmullRom(queueAngles[i0], queueAngles[c - 1], queueAngles[c], queueAngles[i3], u);
            }
        }
        placeTransform(currentPosition);
        valid = 1;
        return true;
    }
    drift(dt);
    // The finished queue is kept until the first resolve at rest; the next one then starts from
    // the present pose.
    queueCount = 0;
    valid = 1;
    return true;
}

void cMenuCamera::drift(float dt)
{
    if (amplitudeX == 0.0f || amplitudeY == 0.0f)
        return;
    // d1 points along the whole leg, d2 along what is left of it. Once the offset reaches or
    // passes the target they no longer agree; before the first leg both are zero, which also picks
    // a target.
    const glm::vec3 d1 = normalizedOrZero(targetOffset - startOffset);
    const glm::vec3 d2 = normalizedOrZero(targetOffset - currentOffset);
    if (glm::dot(d1, d2) <= 0.01f) {
        // The offset arrived: a new direction, never the last one again.
        uint8_t a;
        // lastDirection starts at 255, so the first draw accepts any of the eight.
        do
            a = static_cast<uint8_t>(kvRand() % 8);
        while (a == lastDirection);
        const float ax = amplitudeX, ay = amplitudeY;
        const glm::vec2 targets[8] = {{0, ay}, {ax, ay}, {ax, 0}, {ax, -ay}, {0, -ay}, {-ax, -ay}, {-ax, 0}, {-ax, ay}};
        targetOffset = glm::vec3(targets[a], 0.0f);
        targetOffset.x = flushed(targetOffset.x * randomScale());
        targetOffset.y = flushed(targetOffset.y * randomScale());
        startOffset = currentOffset;
        lastDirection = a;
        return;
    }
    // A long frame counts as at most 0.1 seconds, which limits how far the offset can overshoot.
    const float s = std::min(dt, 0.1f);
    currentOffset.x = flushed(currentOffset.x + (targetOffset.x - startOffset.x) * driftSpeed * s);
    currentOffset.y = flushed(currentOffset.y + (targetOffset.y - startOffset.y) * driftSpeed * s);
    glm::vec3 offset(currentOffset.x, currentOffset.y, 0.0f);
    // Above a height of 10 the sway is ten times as wide. Only the local copy is scaled, so the
    // arrival test is unaffected.
    if (currentPosition.y > 10.0f)
        offset *= 10.0f;
    // The offset is turned into the camera's own axes, and currentPosition stays unchanged so that
    // the sway never adds up.
    const glm::vec3 position = currentPosition + rotationOf(currentAngles) * offset;
    if (transform)
        transform->setPosition(glm::vec4(position, 1.0f));
}
