#include "engine/game/cindervale/cCindervaleAiControlScript.h"

#include "engine/base/IPhysics.h"
#include "engine/base/cGraph.h"
#include "engine/game/cModuleScript.h"
#include "engine/game/cindervale/cindervaleScriptHelpers.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kvRandom.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {


// How far the sensor rays look: the segment the physics casts.
constexpr float RAY_LENGTH = 1000.0f;
constexpr float RAY_SIDE_OFFSET = 0.8f;
constexpr uint32_t MASK_CARS_AND_SIDES = 108;
constexpr uint32_t MASK_SIDES_WITHOUT_OTHER_CARS = 100;
constexpr uint32_t MASK_SIDES = 96;
constexpr float STANDSTILL_SPEED = 10.0f;
constexpr float FLYING_START_SPEED = 10.27f;
// Less steering than this is none. The wheel's smoothing halves the last value on a straight every
// 60th of a second, and would reach the denormal range within some 150 of them: with the crash
// report the floating-point underflow exception is unmasked, and that ends the game.
constexpr float LEAST_STEERING = 1e-6f;
// The corner of the level with the death corner, in x and y.
constexpr float DEATH_CORNER_X[2] = {-327.0f, -174.0f};
constexpr float DEATH_CORNER_Y[2] = {-88.0f, 149.0f};
constexpr int32_t CINDERVALE_AI_CONTROL_RACE_TYPE_RUN_OUT = 2;
constexpr int32_t RACE_TYPE_SUDDEN_DEATH = 11;
constexpr int32_t NITRO_SCORE_FLOOR = 3000;
// The steering wheel moves half way to the new steer in a frame of this length, and as far in
// the same time at any frame rate: a wheel halved per frame would turn six times as fast at 60
// frames a second as at 10, and the car would take another line.
constexpr float STEER_HALVING_SECONDS = 1.0f / 60.0f;
// After this many halvings nothing of the old steer is left that the wheel would keep (it keeps
// none below LEAST_STEERING): a longer frame (seconds, on a busy machine) takes the new steer
// whole, where the power of two would underflow and trap under the crash report.
constexpr float MOST_STEER_HALVINGS = 64.0f;

float clamp01(float value)
{
    // NaN counts as 0.
    if (!(value > 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

// clamp01(room / distance) without dividing by a distance of 0 (a standing car's, which scales
// with its speed): the quotient would be infinite, 1 once clamped, for any room and NaN, 0, for
// none, and the division traps where the crash report unmasks the exceptions.
float roomShare(float room, float distance)
{
    if (distance == 0.0f)
        return room > 0.0f ? 1.0f : 0.0f;
    return clamp01(room / distance);
}

glm::vec3 row(const float* rotation, int r)
{
    return glm::vec3(rotation[r * 3], rotation[r * 3 + 1], rotation[r * 3 + 2]);
}

struct tRay {
    glm::vec3 origin;
    float distance = 0.0f;
    IComponent* hit = nullptr;
};

bool cast(IPhysics* physics, const glm::vec3& origin, const glm::vec3& direction, uint32_t mask, glm::vec3& hitPoint,
          IComponent** hitComponent)
{
    glm::vec4 point(0.0f);
    if (!physics->raycast(glm::vec4(origin, 1.0f), glm::vec4(direction * RAY_LENGTH, 0.0f), &point, hitComponent, mask))
        return false;
    hitPoint = glm::vec3(point);
    return true;
}

glm::vec3 nodePosition(IGraphNode* node)
{
    glm::vec4 position(0.0f);
    node->getPosition(position);
    return glm::vec3(position);
}

} // namespace

cCindervaleAiControlScript::cCindervaleAiControlScript()
{
    classId = ClassID::SCRIPT;
}

cCindervaleAiControlScript::tStruct* cCindervaleAiControlScript::dataOf(IScriptEnvironment* environment)
{
    if (!environment ||
        environment->getParameterType(cCindervaleAiControlScriptNativeStruct::NAME) != SCRIPT_PARAMETER_STRUCT)
        return nullptr;
    return static_cast<cCindervaleAiControlScript::tStruct*>(environment->getParameter(cCindervaleAiControlScriptNativeStruct::NAME));
}

IScriptEnvironment* cCindervaleAiControlScript::createEnvironment()
{
    auto* environment = gKernel ? gKernel->create<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT) : nullptr;
    if (!environment)
        return nullptr;
    environment->addParameter(SCRIPT_PARAMETER_STRUCT, cCindervaleAiControlScriptNativeStruct::NAME);
    if (cCindervaleAiControlScript::tStruct* ai = dataOf(environment))
        std::memset(static_cast<void*>(ai), 0, sizeof(cCindervaleAiControlScript::tStruct));
    return environment;
}

void cCindervaleAiControlScript::step(IScriptEnvironment* environment)
{
    cCindervaleAiControlScript::tStruct* ai = dataOf(environment);
    if (!ai)
        return;
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    step(*ai, kernelSingleton<IPhysics>(ClassID::PHYSICS), timer ? timer->getDeltaSeconds() : 0.0f);
}

void cCindervaleAiControlScript::step(cCindervaleAiControlScript::tStruct& ai, IPhysics* physics, float dt)
{
    if (ai.carReset == 1)
        ai.carReset = 0;
    if (ai.isFlyingStartActive)
        flyingStart(ai);
    else
        drive(ai, physics, dt);
}

void cCindervaleAiControlScript::drive(cCindervaleAiControlScript::tStruct& ai, IPhysics* physics, float dt)
{
    if (ai.carData && ai.carData->drivemodifier != FLT_MAX)
        ai.carData->newDriveModifier = FLT_MAX;
    if (!physics)
        return;

    const glm::vec3 P(ai.carPosition[0], ai.carPosition[1], ai.carPosition[2]);
    const glm::vec3 R0 = row(ai.carRotation, 0);
    const glm::vec3 R2 = row(ai.carRotation, 2);
    glm::vec3 m = P - prevPosition;
    if (glm::length(m) != 0.0f)
        m = glm::normalize(m);

    tRay rays[2];
    rays[0].origin = P + RAY_SIDE_OFFSET * R2;
    rays[1].origin = P - RAY_SIDE_OFFSET * R2;
    const uint32_t mask = ai.deathCornerOnMap ? MASK_SIDES_WITHOUT_OTHER_CARS : MASK_CARS_AND_SIDES;
    glm::vec3 hits[2];
    for (int r = 0; r < 2; ++r)
        if (!cast(physics, rays[r].origin, R0, mask, hits[r], &rays[r].hit))
            return;
    for (int r = 0; r < 2; ++r)
        rays[r].distance = glm::length(hits[r] - rays[r].origin);

    // Another car ahead counts only while it would still be there when this car arrives.
    for (tRay& ray : rays) {
        auto* other = dynamic_cast<ICarPhysicsComponent*>(ray.hit);
        if (!other || other->classId != ClassID::PHYSICS_CAR_COMPONENT)
            continue;
        float velocity[4] = {}, position[4] = {};
        other->getVelocity(velocity);
        other->getPosition(position);
        const glm::vec3 V(velocity[0], velocity[1], velocity[2]);
        const glm::vec3 Q(position[0], position[1], position[2]);
        glm::vec3 H;
        if (!cast(physics, ray.origin, R0, MASK_SIDES, H, nullptr))
            continue;
        const float selfTime = glm::length(H - P) / (ai.carSpeed + 0.0001f);
        const float otherTime = glm::length(H - Q) / (glm::length(V) + 0.0001f) * 1.1f;
        if (selfTime > otherTime)
            ray.distance = glm::length(H - ray.origin);
    }

    const bool inside = ai.deathCornerOnMap && P.x >= DEATH_CORNER_X[0] && P.x <= DEATH_CORNER_X[1] &&
                        P.y >= DEATH_CORNER_Y[0] && P.y <= DEATH_CORNER_Y[1];
    const float k = inside ? 2.5f : 0.4f;
    ai.inDeathCorner = inside ? 1 : 0;

    const float previousSteer = ai.aiSteeringWheel;
    const bool turning = std::fabs(previousSteer) > 0.1f && ai.steerDistance * k > prevMinDistance;

    // Looking into the bend with the ray on the inside of the turn.
    if (std::fabs(rays[0].distance - rays[1].distance) < 10.0f && turning) {
        const float f = clamp01(prevMinDistance / (ai.steerDistance * k));
        float angle = glm::radians((1.0f - f) * 40.0f);
        if (previousSteer < 0.0f)
            angle = -angle;
        tRay& ray = previousSteer < 0.0f ? rays[0] : rays[1];
        const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), angle, glm::vec3(0.0f, 1.0f, 0.0f));
        const glm::vec3 local = glm::vec3(turn * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
        const glm::vec3 direction = local.x * R0 + local.y * row(ai.carRotation, 1) + local.z * R2;
        glm::vec3 H;
        if (!cast(physics, ray.origin, direction, MASK_CARS_AND_SIDES, H, nullptr))
            return;
        ray.distance = glm::length(H - ray.origin);
    }
    const float distPlus = rays[0].distance;
    const float distMinus = rays[1].distance;
    const float minDist = std::min(distPlus, distMinus);

    const float s = clamp01(ai.carSpeed * 3.6f / (ai.maxSpeed * 2.0f));
    float slide = clamp01(std::fabs(glm::dot(m, R2)) * s);
    const float slip = clamp01((ai.wheelSlipFrontRight + ai.wheelSlipFrontLeft) * 0.5f + ai.wheelSlipRearRight +
                               ai.wheelSlipRearLeft);
    slide = clamp01(slip + slide);
    float gas = clamp01(ai.aiGasPedal + roomShare(minDist, ai.acceleration * s));
    gas = clamp01(gas - slide);
    float brake = 1.0f - roomShare(minDist, ai.brakeDistance * s);
    if (minDist > prevMinDistance) {
        brake = 0.0f;
        gas += dt;
    } else {
        gas -= brake;
    }
    gas = clamp01(gas);
    if (ai.carSpeed < STANDSTILL_SPEED) {
        gas = 1.0f;
        brake = 0.0f;
    }
    prevMinDistance = minDist;

    float steer;
    if (minDist < ai.steerDistance) {
        brake = 0.0f;
        const float x = 1.0f - clamp01(minDist / ai.steerDistance);
        steer = 1.0f - (x - slide) * (x - slide);
        if (distPlus > distMinus)
            steer = -steer;
    } else if (minDist < 2.0f * ai.steerDistance) {
        steer = 0.1f * clamp01(minDist / (2.0f * ai.steerDistance));
        if (distMinus > distPlus)
            steer = -steer;
    } else {
        steer = 0.0f;
    }
    if (turning && ai.carSpeed < STANDSTILL_SPEED) {
        if (inside) {
            steer = 1.0f;
        } else {
            const float more = clamp01(ai.carSpeed * 0.1f);
            steer = steer < 0.0f ? steer - more : steer + more;
        }
        steer = std::max(-1.0f, std::min(1.0f, steer));
    }

    if (ai.drivingStyle == 1)
        startNitro(ai);

    const float halvings = dt / STEER_HALVING_SECONDS;
    const float keep = !(halvings > 0.0f) ? 1.0f : halvings >= MOST_STEER_HALVINGS ? 0.0f : std::exp2(-halvings);
    steer = ai.steeringWheel * keep + steer * (1.0f - keep);
    if (std::fabs(steer) < LEAST_STEERING)
        steer = 0.0f;
    ai.steeringWheel = steer;
    steer *= 1.0f - clamp01(minDist / ai.steerDistance);
    ai.aiSteeringWheel = steer;

    if (ai.nitroUseTime > 0.0f) {
        ai.nitroUseTime = std::max(0.0f, ai.nitroUseTime - dt);
        ai.aiNitroKey = 1.0f;
    } else {
        ai.aiNitroKey = 0.0f;
    }
    ai.aiGasPedal = gas;
    ai.aiBrakePedal = brake;
    prevPosition = P;
}

void cCindervaleAiControlScript::startNitro(cCindervaleAiControlScript::tStruct& ai)
{
    if (ai.canUseNitro == 0 || ai.drivemodifier < 1.0f)
        return;
    const bool scoreRace = ai.raceMode == RACE_TYPE_SUDDEN_DEATH || ai.raceMode == CINDERVALE_AI_CONTROL_RACE_TYPE_RUN_OUT;
    if (scoreRace) {
        // Without the player's score to beat no burst starts.
        const float* playerScore = ai.playerCarData && ai.playerCarData->scoringEnvironment
                                       ? floatParameter(ai.playerCarData->scoringEnvironment, "score")
                                       : nullptr;
        if (!playerScore || !(static_cast<float>(ai.score) > *playerScore) || ai.score <= NITRO_SCORE_FLOOR)
            return;
    }
    if (ai.nitroUseTime != 0.0f)
        return;
    ai.nitroUseTime = 3.0f + static_cast<float>(kvRand() % 3);
    if (!scoreRace && ai.carData && ai.carData->scoringEnvironment)
        if (float* prevNitroKey = floatParameter(ai.carData->scoringEnvironment, "prevNitroKey"))
            *prevNitroKey = 0.0f;
}

void cCindervaleAiControlScript::flyingStart(cCindervaleAiControlScript::tStruct& ai)
{
    auto* car = ai.carData;
    if (!car)
        return;
    if (car->drivemodifier != 1.0f)
        car->newDriveModifier = 1.0f;
    ai.aiBrakePedal = 0.0f;
    float factor = std::min(1.0f, ai.elapsedTime * 0.25f);
    if (std::isnan(factor))
        factor = 1.0f;
    const float target = factor * FLYING_START_SPEED;
    if (target > ai.carSpeed) {
        ai.aiGasPedal = 1.0f;
    } else {
        ai.aiGasPedal = 0.0f;
        ai.carSpeed = target;
    }

    const glm::vec3 P(ai.carPosition[0], ai.carPosition[1], ai.carPosition[2]);
    auto* c = static_cast<IGraphNode*>(car->currentMapPoint);
    auto* x = static_cast<IGraphNode*>(car->nextMapPoint);
    IGraphNode* t = nullptr;
    if (c && x) {
        if (c->getNumLinks() > 0 && c->getLinks()[0] == x && x->getNumLinks() > 0)
            t = x->getLinks()[0];
        else if (c->getNumLinkedNodes() > 0 && c->getLinkedNodes()[0] == x && x->getNumLinkedNodes() > 0)
            t = x->getLinkedNodes()[0];
    }
    if (c && x && t) {
        glm::vec3 segment = nodePosition(x) - nodePosition(c);
        const float segmentLength = glm::length(segment);
        if (segmentLength > 0.0f)
            segment /= segmentLength;
        const glm::vec3 side = glm::cross(segment, glm::vec3(0.0f, 1.0f, 0.0f));
        const glm::vec3 aim = nodePosition(x) + side * ai.offset;
        glm::vec3 toAim = aim - P;
        const float aimDistance = glm::length(toAim);
        if (aimDistance > 0.0f)
            toAim /= aimDistance;
        const float d = glm::dot(row(ai.carRotation, 2), toAim);
        // Two points of the path in one place (a path file's slip) make no segment to measure by.
        const float ratio = cindervaleQuotient(aimDistance, segmentLength, 1.0f);
        const float sign = d < 0.0f ? -1.0f : 1.0f;
        const float steer = -std::sqrt(std::fabs(d)) * sign * ratio;
        ai.aiSteeringWheel = steer;
        ai.steeringWheel = steer;
    }
    prevPosition = P;
}
