/*
 * Drives a racing car once per resolve, passing data between the car's block, the AI's block and
 * the physics car. For an AI-driven car the wheel slips, score and pose go into the AI block, the
 * AI script runs in place of the car's own, and its pedals and steering come back into the car
 * block. After that the pose is refreshed, freshly loaded handling is applied, the rubber band
 * sets the drive modifier and a requested reset is carried out. The rubber band runs after the AI,
 * so the AI works with the modifier left by the previous resolve. Both blocks are fetched through
 * their environments and may be null, which the steps check before use.
 */
#include "engine/game/cindervale/cCindervaleScriptComponent.h"

#include "engine/base/IPhysics.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cGraph.h"
#include "engine/game/cModuleScript.h"
#include "engine/game/cindervale/cCindervale.h"
#include "engine/game/cindervale/cCindervaleCarControlScript.h"
#include "engine/game/cindervale/cCindervaleCarScoreItems.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cindervaleScriptHelpers.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/render/cAttachedCamera.h"
#include "engine/script/IScript.h"
#include "engine/script/cScriptSystem.h"

#include <glm/glm.hpp>

#include <cfloat>
#include <cmath>

namespace {

using tAiStruct = cCindervaleScriptComponent::tAiStruct;

IDependencyNode* singletonNode(ClassID id)
{
    // A missing kernel, or an instance that is no dependency node, gives null, and the callers
    // then skip that link.
    return gKernel ? dynamic_cast<IDependencyNode*>(gKernel->instance(id)) : nullptr;
}

glm::vec3 nodePosition(void* node)
{
    glm::vec4 position(0.0f);
    // The cast from void* is unchecked, so the pointer must have been stored as an IGraphNode*; a
    // pointer to another base of the same object would be misread.
    static_cast<IGraphNode*>(node)->getPosition(position);
    return glm::vec3(position);
}

// The single node a map point leads to, NULL when it has none or several.
IGraphNode* nextNodeOf(IGraphNode* node)
{
    // A fork counts as no next node because nothing here could choose a branch; walks along the
    // track end there.
    return node && node->getNumLinks() == 1 ? node->getLinks()[0] : nullptr;
}

// The car's position (3 floats) and rotation rows (9 floats); the physics car answers four
// floats a vector.
void readPose(ICarPhysicsComponent* car, float* position, float* rotation)
{
    float position4[4] = {};
    car->getPosition(position4);
    for (int k = 0; k < 3; k++)
        position[k] = position4[k];
    // The fourth float of each row is dropped: for r = 1 and c = 2, rows[6] goes to rotation[5].
    float rows[12] = {};
    car->getRotation(rows);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            rotation[r * 3 + c] = rows[r * 4 + c];
}

} // namespace

cCindervaleScriptComponent::cCindervaleScriptComponent()
{
    classId = ClassID::CAR_SCRIPT_COMPONENT;
}

cCindervaleScriptComponent::~cCindervaleScriptComponent()
{
    // The script that created the environment also deletes it, so the AI script must still be
    // alive when this component is destroyed.
    if (aiScript && aiEnvironment)
        aiScript->deleteEnvironment(aiEnvironment);
    aiEnvironment = nullptr;
}

void cCindervaleScriptComponent::insert(cDependencyGraph* graph, int word)
{
    if (!graph)
        return;
    // A singleton that does not exist is skipped, so the component can still be inserted without a
    // timer or input system. The same two ids are used in remove, and a change to one list needs
    // the other.
    for (ClassID id : {ClassID::TIMER, ClassID::INPUT})
        if (IDependencyNode* node = singletonNode(id))
            graph->queueLink(node, this, word, 0);
    cCarControlScriptComponent::insert(graph, word);
}

void cCindervaleScriptComponent::remove(cDependencyGraph* graph)
{
    if (!graph)
        return;
    for (ClassID id : {ClassID::TIMER, ClassID::INPUT})
        if (IDependencyNode* node = singletonNode(id))
            graph->removeLink(node, this);
    cCarControlScriptComponent::remove(graph);
}

void cCindervaleScriptComponent::setAiScript(IScript* value)
{
    // The old environment has to go before aiScript is overwritten, since it is deleted through
    // the script that made it. Passing null leaves no AI environment, and getAiData then answers
    // null.
    if (aiScript && aiEnvironment)
        aiScript->deleteEnvironment(aiEnvironment);
    aiScript = value;
    aiEnvironment = aiScript ? aiScript->createEnvironment() : nullptr;
}

cCindervaleScriptComponent::tStruct* cCindervaleScriptComponent::getCarData()
{
    return cCindervaleCarControlScript::dataOf(environment);
}

tAiStruct* cCindervaleScriptComponent::getAiData()
{
    // The parameter type is checked first because getParameter's result is cast blindly; an
    // environment without this struct yields null instead of a wrong pointer.
    if (!aiEnvironment || aiEnvironment->getParameterType(cCindervaleAiControlScriptNativeStruct::NAME) !=
                              IScript::SCRIPT_PARAMETER_STRUCT)
        return nullptr;
    return static_cast<tAiStruct*>(aiEnvironment->getParameter(cCindervaleAiControlScriptNativeStruct::NAME));
}

void cCindervaleScriptComponent::applyHandlingParameters()
{
    cCindervaleScriptComponent::tStruct* d = getCarData();
    if (!d)
        return;
    // The AI gets its copy even when no physics car is set, so its driving limits match the block
    // in either case.
    if (tAiStruct* ai = getAiData()) {
        ai->brakeDistance = d->brakeDistance;
        ai->acceleration = d->acceleration;
        ai->steerDistance = d->steerDistance;
        ai->maxSpeed = d->maxSpeed;
    }
    if (car) {
        car->setCentreOfMass(d->centreOfMassX, d->centreOfMassY, d->centreOfMassZ);
        car->setBodyDimension(d->bodyDimensionX, d->bodyDimensionY, d->bodyDimensionZ);
        car->setBodyLocalPose(d->bodyLocalPoseX, d->bodyLocalPoseY, d->bodyLocalPoseZ);
        car->setWheelMass(d->wheelMass);
        car->setWheelRadius(d->wheelRadius);
        car->setWheelbase(d->wheelbase);
        car->setTrackFront(d->trackFront);
        car->setTrackRear(d->trackRear);
        car->setMass(d->mass);
        // One multiplier scales both axles: with springmultiplier 1.5 and springFront 20, the
        // front spring is set to 30, while damper, target and travel pass unscaled.
        car->setSuspensionFront(d->damperFront, d->springmultiplier * d->springFront, d->targetValueFront,
                                d->suspensionTravelFront);
        car->setSuspensionRear(d->damperRear, d->springmultiplier * d->springRear, d->targetValueRear,
                               d->suspensionTravelRear);
        car->setLongitudalTireFront(d->longitudalExtremumSlipFront, d->longitudalExtremumValueFront,
                                    d->longitudalAsymptoteSlipFront, d->longitudalAsymptoteValueFront,
                                    d->longitudalStiffnessFront);
        car->setLongitudalTireRear(d->longitudalExtremumSlipRear, d->longitudalExtremumValueRear,
                                   d->longitudalAsymptoteSlipRear, d->longitudalAsymptoteValueRear,
                                   d->longitudalStiffnessRear);
        car->setLateralTireFront(d->lateralExtremumSlipFront, d->lateralExtremumValueFront, d->lateralAsymptoteSlipFront,
                                 d->lateralAsymptoteValueFront, d->lateralStiffnessFront);
        car->setLateralTireRear(d->lateralExtremumSlipRear, d->lateralExtremumValueRear, d->lateralAsymptoteSlipRear,
                                d->lateralAsymptoteValueRear, d->lateralStiffnessRear);
        // The value is cut to an int and then to its low 8 bits, so 2.9 becomes 2 and 257 becomes
        // 1.
        car->setLateralTireFunctionFront(static_cast<uint8_t>(static_cast<int>(d->lateralTireFunctionChangingParamFront)),
                                         d->lateralFrontMultiplier, d->maxSpeed);
        car->setLateralTireFunctionRear(static_cast<uint8_t>(static_cast<int>(d->lateralTireFunctionChangingParamRear)),
                                        d->lateralRearMultiplier, d->maxSpeed);
        // Reset comes after the setters, so it runs with the complete new handling in place and
        // not with a mix of old and new values.
        car->reset();
    }
    // Style 2 means a random pick: the remainder by 2 replaces it in the AI block, while the car
    // block keeps 2, so the next load draws again. Other styles are copied as they are.
    if (tAiStruct* ai = getAiData())
        ai->drivingStyle = d->drivingStyle == 2 ? kvRand() % 2 : d->drivingStyle;
}

void cCindervaleScriptComponent::runAiControl()
{
    cCindervaleScriptComponent::tStruct* d = getCarData();
    tAiStruct* ai = getAiData();
    if (!d || !aiScript || !ai)
        return;
    ai->wheelSlipFrontLeft = d->wheelSlipFrontLeft;
    ai->wheelSlipFrontRight = d->wheelSlipFrontRight;
    ai->wheelSlipRearLeft = d->wheelSlipRearLeft;
    ai->wheelSlipRearRight = d->wheelSlipRearRight;
    // Stays null when the car has no scoring environment; the AI then sees a score of 0 and can
    // count as charged only through a nitro key already held.
    const float* score = d->scoringEnvironment ? floatParameter(d->scoringEnvironment, "score") : nullptr;
    // Runs before the charged test below, because a key left set would make that test true even
    // with no points.
    if (score && *score == 0.0f)
        ai->aiNitroKey = 0.0f;
    if (d->nitroLevel == 0.0f)
        ai->nitroUseTime = 0.0f;
    // An int32 member: read as a float it is a denormal, which traps.
    const auto* pointsNeeded = d->scoringEnvironment ? static_cast<const int32_t*>(d->scoringEnvironment->getParameter(
                                                           "pointsNeededToChargeNitro"))
                                                     : nullptr;
    // The comparison is strict: with 500 points needed, a score of 500 is not enough and 501 is. A
    // key that is already down keeps the nitro available after the score has dropped below the
    // threshold.
    const bool charged =
        (pointsNeeded && score && static_cast<float>(*pointsNeeded) < *score) || ai->aiNitroKey != 0.0f;
    // If the player's car is known, its drive modifier must also be exactly 1, so nitro is
    // withheld from the AI while that car is being sped up or slowed down.
    ai->canUseNitro = charged && (!ai->playerCarData || ai->playerCarData->drivemodifier == 1.0f) ? 1 : 0;
    ai->score = score ? static_cast<int32_t>(*score) : 0;
    // Cleared after canUseNitro was worked out, so a key held when the nitro ran out still counts
    // in this step's answer.
    if (d->nitroLevel == 0.0f)
        ai->aiNitroKey = 0.0f;
    ai->drivemodifier = d->drivemodifier;
    if (car) {
        float velocity[4] = {};
        car->getLinearVelocity(velocity);
        ai->carSpeed = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
        readPose(car, ai->carPosition, ai->carRotation);
    }
    // The inputs above are written straight into the AI's block, so the commit has to come before
    // the script is executed.
    aiEnvironment->commit();
    // The AI runs as if it were this component, with its own script and block.
    if (auto* scripts = kernelSingleton<cScriptSystem>(ClassID::SCRIPT_SYSTEM)) {
        // The script system is given this component, so the members are swapped for the call and
        // must be restored afterwards. Until then getCarData would look in the AI's environment,
        // which is why d was fetched before the swap.
        IScript* ownScript = script;
        IScriptEnvironment* ownEnvironment = environment;
        script = aiScript;
        environment = aiEnvironment;
        scripts->execute(this);
        script = ownScript;
        environment = ownEnvironment;
    }
    // Set only after the early return above, so the flag stays at the 0 given by resolve when
    // there is no AI script or block to run.
    d->aiDrive = 1;
    if (d->effectScriptEnvironment)
        if (float* nitroKey = floatParameter(d->effectScriptEnvironment, "nitroKey"))
            *nitroKey = ai->aiNitroKey;
    d->gasPedal = ai->aiGasPedal;
    d->brakePedal = ai->aiBrakePedal;
    d->steerAngle = ai->aiSteeringWheel;
    d->keyNitroControl = ai->aiNitroKey;
}

void cCindervaleScriptComponent::stepRubberBand(cCindervaleScriptComponent::tStruct& d)
{
    // A zero maxDistanceFromPlayerCar switches the rubber band off and also protects the division
    // below; the drive modifier is then left as it was.
    if (d.aiControl != 1 || d.maxDistanceFromPlayerCar == 0.0f)
        return;
    const tAiStruct* ai = getAiData();
    // The nitro in question is the player's, not this car's: while the player has some, the
    // backward limits made for nitro apply.
    const bool nitro = ai && ai->playerCarData && ai->playerCarData->nitroLevel != 0.0f;
    const float distance = d.distanceFromPlayerCar;
    const float ahead = d.desiredDistanceFromPlayerCar - 100.0f;
    const float behind = (nitro ? d.desiredDistanceFromPlayerBackwardNitro : d.desiredDistanceFromPlayerBackward) - 100.0f;
    const float range = nitro ? d.maxDistanceFromPlayerCarBackwardNitro : d.maxDistanceFromPlayerCarBackward;
    // Inside the band, both ends excluded, the car drives unmodified. A desired distance of 300
    // puts the forward end at 200.
    if (behind < distance && distance < ahead) {
        d.drivemodifier = 1.0f;
    } else {
        // A race file or free-play difficulty without a backward range gives 0 (the sample's free
        // play gives none): behind its band the car then gets the whole push, the quotient's limit.
        const float l = distance >= ahead ? (distance - ahead) / d.maxDistanceFromPlayerCar
                                          : cindervaleQuotient(distance - behind, range, 0.0f);
        // The clamp keeps the modifier between 0 and 2. With the forward end at 200 and
        // maxDistanceFromPlayerCar 100, a distance of 250 gives l = 0.5 and a modifier of 1.5;
        // from 400 on it is 0.
        d.drivemodifier = 2.0f - clampFloat(l, 0.0f, 2.0f);
    }
    // FLT_MAX stands for no override; another value replaces the computed modifier, even inside
    // the band.
    if (d.newDriveModifier != FLT_MAX)
        d.drivemodifier = d.newDriveModifier;
}

void cCindervaleScriptComponent::resetOntoTrack(cCindervaleScriptComponent::tStruct& d)
{
    // Without two map points there is no segment to place the car on, and an online car is not
    // moved along the track either; both get just the physics reset.
    if (!d.currentMapPoint || !d.nextMapPoint || d.onlineCar) {
        if (car)
            car->reset();
    } else {
        auto* current = static_cast<IGraphNode*>(d.currentMapPoint);
        auto* next = static_cast<IGraphNode*>(d.nextMapPoint);
        const float distance = d.distanceFromPlayerCar;
        if (d.aiControl && d.wrongWayTime > 2.0f && distance < -200.0f) {
            // An AI car far behind is put back further along the track.
            float left = -distance - 200.0f;
            // On a closed track the links never end, and points lying on top of each other take
            // nothing off left, so the walk is capped at 1000 segments.
            int guard = 0;
            while (left > 0.0f && guard++ < 1000) {
                IGraphNode* after = nextNodeOf(next);
                if (!after)
                    break;
                left -= glm::length(nodePosition(next) - nodePosition(current));
                current = next;
                next = after;
            }
            // The new pair is stored so that the car's block names the segment the car is about to
            // be placed on.
            d.currentMapPoint = current;
            d.nextMapPoint = next;
        }
        const glm::vec3 a = nodePosition(current);
        const glm::vec3 b = nodePosition(next);
        const glm::vec3 segment = b - a;
        const float length = glm::length(segment);
        // Two points in the same place have no direction, and dividing by their zero length would
        // give NaN; the x axis stands in.
        const glm::vec3 direction = length > 0.0f ? segment / length : glm::vec3(1.0f, 0.0f, 0.0f);
        const float along = glm::dot(glm::vec3(d.worldPosition[0], d.worldPosition[1], d.worldPosition[2]) - a, direction);
        // The car's position is projected onto the segment and held within it. On a segment of
        // length 10, along = 4 lands 4 units after a, -3 lands on a, and 12 lands on b.
        glm::vec3 position = along <= 0.0f ? a : (along >= length ? b : a + along * direction);
        position.y += 1.0f;
        const glm::vec3 up(0.0f, 1.0f, 0.0f);
        const glm::vec3 side = glm::cross(direction, up);
        // Three rows of four floats, forward, up and side, in the same padded layout that readPose
        // takes apart.
        const float rows[12] = {direction.x, direction.y, direction.z, 0.0f, up.x, up.y, up.z, 0.0f,
                                side.x,      side.y,      side.z,      0.0f};
        const float place[4] = {position.x, position.y, position.z, 1.0f};
        if (car)
            car->setPose(place, rows);
        // The pose was read into the block earlier in resolve, so the new place is written back
        // here; otherwise the block would show the old one until the next resolve.
        d.worldPosition[0] = position.x;
        d.worldPosition[1] = position.y;
        d.worldPosition[2] = position.z;
    }
    // Cleared on both paths, since resolve would otherwise repeat the reset each time it runs.
    d.resetCar = 0;
    d.wrongWayTime = 0.0f;
    for (cCindervaleFollowCamera* camera : d.followCameras)
        if (camera)
            camera->suppressShake();
    // The entries are cast without a check and must have been stored as IBase pointers. A null
    // entry or another kind of camera fails the dynamic_cast and is skipped.
    for (uint32_t c = 0; c < d.nAttachedCamera && d.attachedCameras; c++)
        if (auto* attached = dynamic_cast<cAttachedCamera*>(reinterpret_cast<IBase*>(d.attachedCameras[c])))
            attached->setShakePause(1.5f);
}

bool cCindervaleScriptComponent::resolve()
{
    cCindervaleScriptComponent::tStruct* d = getCarData();
    if (environment)
        environment->commit();
    // A car without a block has nothing to step, yet the node still has to be marked valid and
    // report success.
    if (!d) {
        valid = 1;
        return true;
    }
    // The developers' key hands the car to the computer and back. The car keeps the score its
    // race earned: a score set here would show on the summary as points no race gave, and buy
    // the car seconds and places there.
    if (d->keyAiControl != 0.0f) {
        // Toggled before the AI step below, so the change of driver takes effect in this same
        // resolve.
        d->aiControl = d->aiControl ? 0 : 1;
        if (tAiStruct* ai = getAiData())
            ai->drivemodifier = 2.0f;
    }
    // The change-camera key is a one-step pulse: each press moves to the player's next camera.
    if (d->keyChangeCamera != 0.0f && cindervale)
        cindervale->changePlayerCamera(nullptr);
    d->aiDrive = 0;
    if (d->aiControl == 1) {
        runAiControl();
        if (tAiStruct* ai = getAiData())
            d->inDeathCorner = ai->inDeathCorner;
    }
    // Read after the AI step and before a reset, which needs the current position to find the
    // nearest place on the segment.
    if (car)
        readPose(car, d->worldPosition, d->worldRotation);
    // Works as a one-shot request: it is cleared at the end of the block, so the handling is
    // applied once per load and the physics car is not reset on each resolve.
    if (d->environmentLoaded) {
        applyHandlingParameters();
        applyScoreBonuses(*d);
        if (tAiStruct* ai = getAiData())
            ai->carReset = 1;
        d->resetEngine = 1;
        d->resetGPS = 1;
        d->environmentLoaded = 0;
    }
    // Follows the loading block, so the band already works with the values of a newly loaded car.
    stepRubberBand(*d);
    if (d->resetCar)
        resetOntoTrack(*d);
    valid = 1;
    return true;
}
