#include "engine/game/cindervale/cCindervaleFollowCamera.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cindervaleScriptHelpers.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/render/IRender.h"
#include "engine/script/IScript.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

namespace {

constexpr float STEP = 0.02f;
// Collision masks of the two obstacle rays.
constexpr uint32_t OBSTACLE_MASK = 64;
constexpr uint32_t GROUND_MASK = 4;
// The cars of the race, the players' and the computer's (groups 2 and 3).
constexpr uint32_t CAR_MASK = 4 | 8;
// A car's collision box holds its body below the windows; its cabin stands up to 0.6 above the
// box (the sample cars'). A camera over another car keeps this far above the box, clear of the
// roof by more than the near plane; behind a car on level ground it stands higher anyway.
constexpr float CLEAR_OF_CAR = 0.8f;
// Where the look for a car below the camera starts: above the top of a box the camera is in.
constexpr float CAR_PROBE_HEIGHT = 2.0f;

float shakeNoise()
{
    return static_cast<float>(kvRand() % 2000 - 1000) * 1e-7f;
}

float sign(float value)
{
    return value < 0.0f ? -1.0f : 1.0f;
}

glm::vec3 cindervaleFollowCameraSafeNormalize(const glm::vec3& v)
{
    const float length = glm::length(v);
    return length > 0.0f ? v / length : v;
}

// (lag x older + newer) / (lag + 1). A camera file's lag of -1 would divide by 0: no lag then.
template <class T> T lagged(const T& older, const T& newer, float lag)
{
    const float weight = lag + 1.0f;
    return weight != 0.0f ? (older * lag + newer) / weight : newer;
}

} // namespace

cCindervaleFollowCameraNativeStruct::cCindervaleFollowCameraNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    NATIVE_STRUCT_MEMBER(tStruct, fov, "float");
    NATIVE_STRUCT_MEMBER(tStruct, motionBlurFactor, "float");
    NATIVE_STRUCT_MEMBER(tStruct, deltaTime, "float");
    addTailPadding();
}

cCindervaleFollowCamera::cCindervaleFollowCamera()
{
    lag = 1.0f;
    turn = 0.0f;
    environment = kernelNew<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT);
    if (environment) {
        environment->addParameter(IScript::SCRIPT_PARAMETER_STRUCT, cCindervaleFollowCameraNativeStruct::NAME);
        if (environment->getParameterType(cCindervaleFollowCameraNativeStruct::NAME) == IScript::SCRIPT_PARAMETER_STRUCT)
            block = static_cast<cCindervaleFollowCameraNativeStruct::tStruct*>(
                environment->getParameter(cCindervaleFollowCameraNativeStruct::NAME));
    }
    if (block)
        block->fov = FLT_MAX;
}

cCindervaleFollowCamera::~cCindervaleFollowCamera()
{
    releaseObject(environment);
}

bool cCindervaleFollowCamera::resolve()
{
    if (environment)
        environment->commit();
    if (auto* render = kernelSingleton<IRender>(ClassID::RENDER); render && block)
        render->setMotionBlurFactor(block->motionBlurFactor);
    valid = 1;
    return true;
}

float* cCindervaleFollowCamera::getProjectionMatrix(float aspectRatio, float fovArgument, float nearDistance,
                                                    float farDistance)
{
    if (readsLastProjection(aspectRatio, fovArgument, nearDistance, farDistance))
        return &projectionMatrix[0][0];
    usedFov = block && block->fov != FLT_MAX ? block->fov : fovArgument;
    aspect = aspectRatio;
    // A camera file's field of view of 0 would see nothing: a right angle then.
    const float scale = cindervaleQuotient(1.0f, std::tan(usedFov * 0.5f), 1.0f);
    buildPerspective(scale / aspectRatio, scale, nearDistance, farDistance);
    return &projectionMatrix[0][0];
}

void cCindervaleFollowCamera::setFov(float value)
{
    if (block)
        block->fov = value;
}

void cCindervaleFollowCamera::setLag(float value, float pitchValue)
{
    lag = value;
    pitchLag = pitchValue;
}

void cCindervaleFollowCamera::storePoint(std::vector<tCurvePoint>& curve, uint8_t index, tCurvePoint point)
{
    if (!KV_ASSERT(GAME, index < MAX_CURVE_POINTS))
        return;
    // A zero displacement would put the camera into the car.
    if (point.displacement == 0.0f)
        point.displacement = 0.0001f;
    if (curve.size() <= index)
        curve.resize(index + 1u, tCurvePoint{});
    curve[index] = point;
}

void cCindervaleFollowCamera::setCurvePoint(uint8_t index, float speed, float fovDegrees, float blur,
                                            float displacement, float height, float idleMovement)
{
    storePoint(speedCurve, index, {speed, fovDegrees, blur, displacement, height, idleMovement});
}

void cCindervaleFollowCamera::setNitroCurvePoint(uint8_t index, float nitro, float fovScale, float blur,
                                                 float displacement, float height)
{
    storePoint(nitroCurve, index, {nitro, fovScale, blur, displacement, height, 1.0f});
}

void cCindervaleFollowCamera::setCollisionShake(float fadeTime, float x, float y, float frontalX, float frontalY)
{
    collisionFadeTime = fadeTime;
    collisionFactorX = x;
    collisionFactorY = y;
    frontalFactorX = frontalX;
    frontalFactorY = frontalY;
}

void cCindervaleFollowCamera::setIdleMovement(float x, float y, float speed)
{
    idleAmplitudeX = x;
    idleAmplitudeY = y;
    idleSpeed = speed;
}

cCindervaleFollowCamera::tCurvePoint cCindervaleFollowCamera::lookUp(const std::vector<tCurvePoint>& curve, float key,
                                                                     float empty)
{
    if (curve.empty())
        return {key, empty, empty, empty, empty, empty};
    if (key < curve.front().key)
        return curve.front();
    if (key >= curve.back().key)
        return curve.back();
    for (size_t i = 1; i < curve.size(); i++) {
        if (curve[i].key <= key)
            continue;
        const tCurvePoint& a = curve[i - 1];
        const tCurvePoint& b = curve[i];
        const float span = b.key - a.key;
        const float t = span != 0.0f ? (key - a.key) / span : 0.0f;
        auto mix = [t](float x, float y) { return x + (y - x) * t; };
        return {key, mix(a.fov, b.fov), mix(a.blur, b.blur), mix(a.displacement, b.displacement),
                mix(a.height, b.height), mix(a.idle, b.idle)};
    }
    return curve.back();
}

void cCindervaleFollowCamera::restartShake()
{
    if (isFrontalShakeActive())
        return;
    frontalShake = false;
    shakeTimer = collisionFadeTime;
}

void cCindervaleFollowCamera::startBlend(const float* frame)
{
    blendDuration = 1.0f;
    blendElapsed = 0.0f;
    blendStart = matrixOf(frame);
    blendSnapshot = worldMatrix;
    moveTransform(blendStart[3], glm::mat3(blendStart));
}

float cCindervaleFollowCamera::heightClearOfOtherCars(const glm::vec3& at) const
{
    IPhysics* physics = getPhysics();
    if (!physics)
        return at.y;
    // Straight down from above the camera to the least height it keeps over a car's box.
    glm::vec4 hit(0.0f);
    IComponent* hitComponent = nullptr;
    const glm::vec4 from(at.x, at.y + CAR_PROBE_HEIGHT, at.z, 1.0f);
    if (!physics->raycast(from, glm::vec4(0.0f, -(CAR_PROBE_HEIGHT + CLEAR_OF_CAR), 0.0f, 0.0f), &hit,
                          &hitComponent, CAR_MASK))
        return at.y;
    // The followed car itself (the camera above it when it rolls) is no other car.
    if (object && hitComponent && hitComponent == object->getComponent(IObject::PHYSICS_COMPONENT_SLOT))
        return at.y;
    return std::max(at.y, hit.y + CLEAR_OF_CAR);
}

void cCindervaleFollowCamera::update(const float* position, const float* rotationRows, float nitro, bool lookBehind,
                                     bool reverse)
{
    const glm::vec3 P(position[0], position[1], position[2]);
    const glm::vec3 r0(rotationRows[0], rotationRows[1], rotationRows[2]);
    const glm::vec3 r1(rotationRows[3], rotationRows[4], rotationRows[5]);
    const glm::vec3 r2(rotationRows[6], rotationRows[7], rotationRows[8]);
    // Columns are the car's axes: world = rotation x local.
    const glm::mat3 rotation(r0, r1, r2);
    const glm::mat3 toCar = glm::inverse(rotation);

    // 1-4: speed, curves, nitro scales, the end value and the published block.
    const float v = historyCount > 0 ? glm::length(P - carPositions[historyCount - 1]) * 180.0f : 0.0f;
    const tCurvePoint sp = lookUp(speedCurve, v, 0.0f);
    const tCurvePoint np = lookUp(nitroCurve, nitro, 1.0f);
    const float newScales[4] = {np.fov, np.blur, np.displacement, np.height};
    for (int k = 0; k < 4; k++)
        nitroScale[k] = lagged(nitroScale[k], newScales[k], nitroFade);
    const float fovRadians = nitroScale[0] * glm::radians(sp.fov);
    const float blur = lookBehind ? 0.0f : nitroScale[1] * sp.blur;
    const float disp = nitroScale[2] * sp.displacement;
    const float ypos = nitroScale[3] * sp.height;
    const float w = std::isnan(endValue) ? -1.0f : std::clamp(endValue, -1.0f, 1.0f);
    endValue = w;
    if (block) {
        block->fov = fovRadians;
        if (!holdStruct) {
            block->motionBlurFactor = blur;
            auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
            block->deltaTime = timer ? timer->getDeltaSeconds() : STEP;
        }
    }

    // 5-7: the look target and its motion in the car's frame.
    glm::vec3 T = P - glm::vec3(0.0f, 0.7f, 0.0f) + w * viewPoint.x * r0 + w * viewPoint.z * r2;
    const glm::vec3 H = historyCount > 0 ? lookTargets[0] : P;
    glm::vec3 motion = H - T;
    if (motion == glm::vec3(0.0f))
        motion.x = 0.000001f;
    glm::vec3 u = toCar * (motion / 2.0f) / 0.2f;
    pitch = lagged(pitch, cindervaleFollowCameraSafeNormalize(motion).y, pitchLag);
    const glm::vec3 un = cindervaleFollowCameraSafeNormalize(u);
    const float q = 1.0f - std::fabs(un.z);
    u.z = (1.0f - q * q) * turn * u.z;

    // 8-9: the offset behind (or in front of) the car, averaged with the older one.
    const float s = std::sin((w + 1.0f) * glm::half_pi<float>());
    glm::vec3 o(displacementVector.x * w, displacementVector.y * ypos + u.y,
                reverseSideAmplitude * side * s + displacementVector.z + u.z);
    const float c = std::fabs(u.x) > 5.0f ? 5.0f : u.x;
    o.x = displacementVector.x * w + sign(displacementVector.x * w + u.x) * 5.0f * (0.2f * c) * (0.2f * c);
    glm::vec3 F = o.x * r0 + o.y * r1 + o.z * r2;
    F = lagged(historyCount > 0 ? offsets[0] : glm::vec3(0.0f), F, lag);

    // 10: keep out of walls.
    if (IPhysics* physics = getPhysics()) {
        glm::vec4 hit(0.0f);
        if (physics->raycast(glm::vec4(T, 1.0f), glm::vec4(F, 0.0f), &hit, nullptr, OBSTACLE_MASK)) {
            const float d = glm::length(glm::vec3(hit) - T);
            if (glm::length(F) > d && d > 2.0f) {
                const glm::vec3 M = T + 6.0f * cindervaleFollowCameraSafeNormalize(glm::vec3(hit) - T);
                glm::vec4 hit2(0.0f);
                if (physics->raycast(glm::vec4(M, 1.0f), glm::vec4(T - M, 0.0f), &hit2, nullptr, GROUND_MASK)) {
                    F.y = glm::length(M - glm::vec3(hit2)) / 2.0f;
                    if (historyCount > 0)
                        F.y = (F.y + offsets[0].y) * 0.5f;
                }
            }
        }
    }

    // 11-12: the swing side and height, the camera position.
    if (w == 1.0f || w == -1.0f)
        side = u.z < 0.0f ? -1.0f : 1.0f;
    if (w != 1.0f)
        F.y += reverseHeightAmplitude * s;
    glm::vec3 Pc = T + 0.9f * disp * F;
    // Another car below the camera (one close behind while the car noses up a rise, tilts or is
    // pushed): the camera rises clear of it instead of standing in its cabin. The offset keeps
    // the rise, so the camera comes down again with its lag once the other car is gone.
    if (const float lifted = heightClearOfOtherCars(Pc); lifted > Pc.y) {
        const float scale = 0.9f * disp;
        // A speed curve that brings the camera onto the car (a scale near 0) would blow the
        // rise up in the offset, to be multiplied by the next step's larger scale.
        if (scale >= 0.1f)
            F.y += (lifted - Pc.y) / scale;
        Pc.y = lifted;
    }
    if (historyCount < 2) {
        offsets[historyCount] = F;
    } else {
        offsets[0] = offsets[1];
        offsets[1] = F;
    }

    // 13-14: the look direction with the shake.
    const glm::vec3 L = T + viewPoint.x * r0 + viewPoint.y * r1 + viewPoint.z * r2;
    glm::vec3 look = toCar * cindervaleFollowCameraSafeNormalize(L - Pc);
    const float a = shakeNoise();
    const float b = shakeNoise();
    float X = shakeFactorX * nitro;
    float Y = shakeFactorY * nitro;
    const float drop = previousSpeed - v;
    if (drop > 9.0f && shakeTimer > 0.0f) {
        const float strength = clampFloat(drop * 0.1f, 1.0f, 8.0f);
        shakeStrength = frontalShake ? std::max(shakeStrength, strength) : strength;
        frontalShake = true;
        shakeTimer = 2.0f * collisionFadeTime;
    }
    if (shakeTimer > 0.0f) {
        shakeTimer = std::max(shakeTimer - STEP, 0.0f);
        const float fade = collisionFadeTime != 0.0f ? shakeTimer / collisionFadeTime : 0.0f;
        if (frontalShake) {
            X = frontalFactorX * fade * shakeStrength;
            Y = frontalFactorY * fade * shakeStrength;
            if (v > 0.00001f) {
                X /= v;
                Y /= v;
            }
        } else {
            X = collisionFactorX * fade;
            Y = collisionFactorY * fade;
        }
    }
    if (suppressTimer > 0.0f) {
        suppressTimer -= STEP;
        X = Y = 0.0f;
    }
    look.x += X * a * v;
    look.y += Y * b * v;
    glm::vec3 forward = cindervaleFollowCameraSafeNormalize(rotation * look);

    // 15: looking behind.
    glm::vec3 storedTarget = T;
    if (lookBehind) {
        const glm::vec3 A = P - viewPoint.x * r0 + viewPoint.z * r2;
        const float height = ypos != 0.0f ? lookBehindDisplacement.y / ypos : 0.0f;
        Pc = A + lookBehindDisplacement.x * r0 + height * r1 + lookBehindDisplacement.z * r2;
        forward = -r0;
        storedTarget = A;
    }

    // 16-19: the frame, the blend, the idle drift.
    const glm::vec3 worldUp(0.0f, 1.0f, 0.0f);
    glm::vec3 right = cindervaleFollowCameraSafeNormalize(glm::cross(worldUp, forward));
    glm::vec3 up = cindervaleFollowCameraSafeNormalize(glm::cross(forward, right));
    if (blendDuration != 0.0f) {
        blendElapsed += STEP;
        const float t = 1.0f - std::pow(1.0f - std::min(blendElapsed / blendDuration, 1.0f), 4.0f);
        const glm::mat4 mixed = blendStart + t * (blendSnapshot - blendStart);
        right = glm::vec3(mixed[0]);
        up = glm::vec3(mixed[1]);
        forward = glm::vec3(mixed[2]);
        Pc = glm::vec3(mixed[3]);
        if (blendElapsed > blendDuration) {
            blendDuration = blendElapsed = 0.0f;
            idleAmplitudeX = idleAmplitudeY = 0.0f;
        }
    }
    if (idleAmplitudeX != 0.0f && idleAmplitudeY != 0.0f) {
        const glm::vec2 toTarget = idleTarget - idleStart;
        const glm::vec2 left = idleTarget - idleCurrent;
        const float along = glm::length(toTarget) > 0.0f && glm::length(left) > 0.0f
                                ? glm::dot(glm::normalize(toTarget), glm::normalize(left))
                                : 0.0f;
        if (along <= 0.01f) {
            static const glm::vec2 DIRECTIONS[8] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
            uint8_t next = static_cast<uint8_t>(kvRand() & 7);
            while (next == idleDirection)
                next = static_cast<uint8_t>(kvRand() & 7);
            idleDirection = next;
            idleTarget = DIRECTIONS[next] * glm::vec2(idleAmplitudeX, idleAmplitudeY);
            idleTarget.x *= (kvRand() % 20 - 10) * 0.05f + 1.0f;
            idleTarget.y *= (kvRand() % 20 - 10) * 0.05f + 1.0f;
            idleStart = idleCurrent;
        }
        idleCurrent += (idleTarget - idleStart) * idleSpeed * sp.idle * STEP;
        Pc += idleCurrent.x * right + idleCurrent.y * up;
    }
    moveTransform(glm::vec4(Pc, 1.0f), glm::mat3(right, up, forward));

    // 20: the end value moves towards the front while the car rolls backwards.
    if (u.x > 0.01f) {
        if (endValue <= 1.0f)
            endValue -= cindervaleQuotient(STEP, forwardToReverseTime, 2.0f);
        else if (reverse)
            endValue -= STEP;
    } else {
        endValue += endValue > 1.0f ? STEP * reverseTime : STEP;
    }
    reverseTime = std::max(reverseTime, 1.0f);
    endValue = std::isnan(endValue) ? -reverseToForwardLag : std::clamp(endValue, -reverseToForwardLag, forwardToReverseLag);

    // 21: the histories.
    if (historyCount < 2) {
        lookTargets[historyCount] = storedTarget;
        carPositions[historyCount] = P;
        historyCount++;
    } else {
        lookTargets[0] = lookTargets[1];
        carPositions[0] = carPositions[1];
        lookTargets[1] = storedTarget;
        carPositions[1] = P;
    }
    previousSpeed = v;
}
