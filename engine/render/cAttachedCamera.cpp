/*
 * Mounts a camera on a moving object and makes it react to speed, nitro and collisions. Unless
 * frozen, resolve takes the speed from how far the target moved since the previous step, shakes
 * the look direction, builds the transform from the target's axes and works out a field of view
 * from two curves. That value goes into the script environment's fov member, which
 * getProjectionMatrix reads when it next builds the matrix.
 */
#include "engine/render/cAttachedCamera.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"

#include <algorithm>
#include <cmath>

namespace {

// The environment's type codes of a native struct and of a float.
constexpr uint32_t kParameterStruct = 13;
constexpr uint32_t kParameterFloat = 7;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kKmhPerMetreSecond = 3.6f;
// The speed drop in one step that counts as a collision, and the shake strength's range.
constexpr float kCollisionDrop = 9.0f;
constexpr float kMinStrength = 1.0f;
constexpr float kMaxStrength = 8.0f;

// A small random offset, about +-1e-4, drawn from the engine's generator.
float shakeNoise()
{
    return static_cast<float>(kvRand() % 2000 - 1000) * 1e-7f;
}

} // namespace

cAttachedCamera::cAttachedCamera()
{
    classId = ClassID::CAMERA_ATTACHED;
    environment = kernelNew<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT);
    if (environment) {
        environment->addParameter(kParameterStruct, NATIVE_STRUCT_NAME);
        // Without the registered struct there is no member to publish into.
        if (environment->getParameterType("fov") == kParameterFloat)
            fovMember = static_cast<float*>(environment->getParameter("fov"));
        // FLT_MAX stands for no value: getProjectionMatrix uses its own argument until setFov or
        // resolve writes here.
        if (fovMember)
            *fovMember = FLT_MAX;
    }
}

cAttachedCamera::~cAttachedCamera()
{
    followObject(target, nullptr, targetMatrix, 0);
    releaseObject(environment);
}

void cAttachedCamera::insert(cDependencyGraph* graph, int word)
{
    graph->queueLink(this, singletonNode(ClassID::SPACE_PARTITION_MANAGER), word, 0);
}

void cAttachedCamera::remove(cDependencyGraph* graph)
{
    graph->removeLink(this, singletonNode(ClassID::SPACE_PARTITION_MANAGER));
}

float* cAttachedCamera::getProjectionMatrix(float aspectRatio, float fovArgument, float nearDistance,
                                            float farDistance)
{
    if (readsLastProjection(aspectRatio, fovArgument, nearDistance, farDistance))
        return &projectionMatrix[0][0];
    usedFov = fovMember && *fovMember != FLT_MAX ? *fovMember : fovArgument;
    aspect = aspectRatio;
    // Cotangent of half the angle, in radians: a fov of pi/2 gives 1, and an aspect ratio of 2
    // then gives 0.5 across.
    const float scale = 1.0f / std::tan(usedFov * 0.5f);
    buildPerspective(scale / aspectRatio, scale, nearDistance, farDistance);
    return &projectionMatrix[0][0];
}

void cAttachedCamera::setFov(float value)
{
    if (fovMember)
        *fovMember = value;
}

void cAttachedCamera::storePoint(std::vector<tCurvePoint>& curve, int index, const tCurvePoint& point)
{
    // The curve's count is eight bits wide: entry 255 would make it wrap.
    if (!KV_ASSERT(RENDER, index >= 0 && index < 255))
        return;
    // Entries skipped below the index are filled with key 0, so they have to be set before lookUp
    // can rely on rising keys.
    if (curve.size() <= static_cast<size_t>(index))
        curve.resize(index + 1u, tCurvePoint{0.0f, 0.0f, 0.0f});
    curve[index] = point;
}

void cAttachedCamera::setCurvePoint(int index, float speed, float fovDegrees, float blur)
{
    storePoint(speedCurve, index, {speed, fovDegrees, blur});
}

void cAttachedCamera::setNitroCurvePoint(int index, float nitroKey, float fovFactor, float blurFactor)
{
    storePoint(nitroCurve, index, {nitroKey, fovFactor, blurFactor});
}

void cAttachedCamera::setObject(IObject* object)
{
    followObject(target, object, targetMatrix, cTransform::UPDATE_WORLD_MATRIX);
}

void cAttachedCamera::setNitro(float value, float smoothingValue)
{
    nitro = value;
    smoothing = smoothingValue;
}

void cAttachedCamera::setShakeFactor(float x, float y)
{
    shakeX = x;
    shakeY = y;
}

void cAttachedCamera::setFadeShake(float time, float x, float y, float collisionX, float collisionY)
{
    fadeTime = time;
    fadeShakeX = x;
    fadeShakeY = y;
    collisionShakeX = collisionX;
    collisionShakeY = collisionY;
}

void cAttachedCamera::armShake()
{
    // A collision shake still running is left to finish; otherwise the fade shake starts afresh.
    // resolve accepts a collision only while shakeTimer runs, so this call also opens the time in
    // which one can register.
    if (!collision || shakeTimer == 0.0f) {
        shakeTimer = fadeTime;
        collision = 0;
    }
}

cAttachedCamera::tCurvePoint cAttachedCamera::lookUp(const std::vector<tCurvePoint>& curve, float key)
{
    // The curve must not be empty and its keys must rise. Keys outside the range take the end
    // points; between (0, 60) and (100, 80) key 25 gives t = 0.25 and a fov of 65.
    if (key <= curve.front().key)
        return curve.front();
    for (size_t i = 1; i < curve.size(); ++i) {
        const tCurvePoint& a = curve[i - 1];
        const tCurvePoint& b = curve[i];
        if (key <= b.key) {
            const float span = b.key - a.key;
            const float t = span > 0.0f ? (key - a.key) / span : 1.0f;
            return {key, a.fov + (b.fov - a.fov) * t, a.blur + (b.blur - a.blur) * t};
        }
    }
    return curve.back();
}

bool cAttachedCamera::resolve()
{
    if (frozen) {
        valid = 1;
        return false;
    }
    auto* physics = gKernel ? gKernel->getInstance<IPhysics>(ClassID::PHYSICS) : nullptr;
    const float dt = physics ? physics->getTimeStep() : 0.0f;
    // Speed divides by dt, so a zero step, or no physics, leaves the camera and the stored
    // previous values alone.
    if (dt == 0.0f) {
        valid = 1;
        return true;
    }

    const glm::vec3 targetPosition(targetMatrix[3]);
    // Moving 0.5 units in 0.02 s is 25 per second, or 90 km/h.
    const float speed = glm::length(targetPosition - previousPosition) / dt * kKmhPerMetreSecond;
    const glm::vec3 position = targetPosition + offset.x * glm::vec3(targetMatrix[0]) +
                               offset.y * glm::vec3(targetMatrix[1]) + offset.z * glm::vec3(targetMatrix[2]);
    glm::vec3 look = reverse ? -direction : direction;
    const float r1 = shakeNoise();
    const float r2 = shakeNoise();

    // Nitro shake is the base; a running shakeTimer replaces it and pauseTimer clears either.
    float ax = shakeX * nitro;
    float ay = shakeY * nitro;
    const float drop = previousSpeed - speed;
    if (drop > kCollisionDrop && shakeTimer > 0.0f) {
        // A drop from 100 to 60 km/h gives strength 4; a drop below 10 is held at 1, one above 80
        // at 8.
        const float strength = std::clamp(drop * 0.1f, kMinStrength, kMaxStrength);
        if (collision) {
            collisionStrength = std::max(collisionStrength, strength);
        } else {
            collision = 1;
            collisionStrength = strength;
        }
        // f is taken against a single fade time, so it starts near 2 here and the collision shake
        // lasts twice as long as a fade shake.
        shakeTimer = 2.0f * fadeTime;
    }
    if (shakeTimer > 0.0f) {
        shakeTimer = std::max(shakeTimer - dt, 0.0f);
        const float f = fadeTime > 0.0f ? shakeTimer / fadeTime : 0.0f;
        if (collision) {
            ax = collisionShakeX * f * collisionStrength;
            ay = collisionShakeY * f * collisionStrength;
            // The look offset below is multiplied by speed; dividing here cancels that, so a
            // collision of the same strength shakes as hard at 20 km/h as at 200.
            if (speed > 1e-5f) {
                ax /= speed;
                ay /= speed;
            }
        } else {
            ax = fadeShakeX * f;
            ay = fadeShakeY * f;
        }
    }
    if (pauseTimer > 0.0f) {
        pauseTimer = std::max(pauseTimer - dt, 0.0f);
        ax = ay = 0.0f;
    }
    look.x += ax * r1 * speed;
    look.y += ay * r2 * speed;

    // Looking straight up or down (the default direction) leaves no right from the vertical:
    // the target's x axis stands in.
    const glm::vec3 across = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), look);
    const glm::vec3 right = glm::length(across) > 1e-6f ? glm::normalize(across) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 up = glm::normalize(glm::cross(look, right));
    // The mounted axes in the target's frame, then in the world.
    moveTransform(glm::vec4(position, 1.0f), glm::mat3(targetMatrix) * glm::mat3(right, up, look));

    // The speed curve holds degrees; the nitro curve's fov slot holds a plain factor, 1 when that
    // curve is empty.
    const float speedFov = speedCurve.empty() ? 0.0f : lookUp(speedCurve, speed).fov * kDegreesToRadians;
    const float nitroFactor = nitroCurve.empty() ? 1.0f : lookUp(nitroCurve, nitro).fov;
    // A weighted mean with the old factor: smoothing 3, old 1 and new 1.4 give 4.4 / 4 = 1.1,
    // while smoothing 0 takes the new factor at once. At -1 the divisor would be zero, so the old
    // factor is kept.
    if (smoothing + 1.0f != 0.0f)
        smoothedFovFactor = (smoothedFovFactor * smoothing + nitroFactor) / (smoothing + 1.0f);
    // This replaces whatever setFov stored, on each step that gets this far.
    if (fovMember)
        *fovMember = smoothedFovFactor * speedFov;

    previousPosition = targetPosition;
    previousSpeed = speed;
    if (environment)
        environment->commit();
    valid = 1;
    return true;
}
