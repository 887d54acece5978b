/*
 * Steers the ship. Each step picks a target script, updates the near or far state from the
 * distance to it, turns the key floats into forces on the rigid body and copies the resulting pose
 * into the parameter block. createEnvironment lays out that block and binds the input component to
 * its floats, so key values reach step without a call between the two. The rigid body holds the
 * pose between frames.
 */
#include "engine/game/ostrane/cOstraneAnubisScript.h"

#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/IScriptSystem.h"
#include "engine/game/ostrane/cOstraneShipInputComponent.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cmath>
#include <cstring>

namespace {

// Entry i here belongs to entry i of KEY_CODES, so both arrays must keep the same order and
// length: index 2 ties "keyTurnLeft" to KEY_LEFT.
const char* const KEY_FLOATS[] = {"keyTurnUp", "keyTurnDown", "keyTurnLeft", "keyTurnRight", "keyAccelerate",
                                  "keyBrake"};
const uint16_t KEY_CODES[] = {cOstraneShipInputComponent::KEY_UP, cOstraneShipInputComponent::KEY_DOWN,
                              cOstraneShipInputComponent::KEY_LEFT, cOstraneShipInputComponent::KEY_RIGHT,
                              cOstraneShipInputComponent::KEY_Y, cOstraneShipInputComponent::KEY_H};

float floatOf(IScriptEnvironment* environment, const char* name)
{
    const float* value = floatParameter(environment, name);
    return value ? *value : 0.0f;
}

// The script the ship measures its distance to.
IScriptComponent* findTarget()
{
    // Searched anew on every step, so no pointer goes stale when scripts come or go. Without a
    // kind 2 resource the last component is the answer; where that is the ship's own, the distance
    // is 0 and state stays or becomes 1.
    auto* system = kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM);
    if (!system)
        return nullptr;
    const uint32_t count = system->getNumScriptComponents();
    for (uint32_t i = 0; i < count; ++i) {
        IScriptComponent* component = system->getScriptComponent(i);
        auto* resource = component ? dynamic_cast<cOstraneAnubisScriptResource*>(component->getResource()) : nullptr;
        if (resource && resource->getKind() == 2)
            return component;
    }
    return count > 0 ? system->getScriptComponent(count - 1) : nullptr;
}

} // namespace

cOstraneAnubisScript::cOstraneAnubisScript()
    : inputComponent(std::make_unique<cOstraneShipInputComponent>()), rigidBody(std::make_unique<cOstraneRigidBody>())
{
    // The frame time and the key floats must be fresh before step reads them, and the object takes
    // the pose only after step has written it.
    blockers = {LINK_TIMER, LINK_INPUT_COMPONENT};
    dependents = {LINK_OBJECT};
}

cOstraneAnubisScript::~cOstraneAnubisScript() = default;

IScriptEnvironment* cOstraneAnubisScript::createEnvironment()
{
    auto* environment = gKernel ? gKernel->create<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT) : nullptr;
    if (!environment)
        return nullptr;
    environment->addParameter(SCRIPT_PARAMETER_ROTATION, "rot");
    environment->addParameter(SCRIPT_PARAMETER_POSITION, "pos");
    environment->addParameter(SCRIPT_PARAMETER_INT32, "state");
    for (const char* name : KEY_FLOATS)
        environment->addParameter(SCRIPT_PARAMETER_FLOAT, name);
    // Bound once every parameter is there: the block does not move any more.
    if (inputComponent)
        for (int i = 0; i < 6; ++i) {
            auto* value = static_cast<float*>(environment->getParameter(KEY_FLOATS[i]));
            *value = 0.0f;
            inputComponent->bindKey(KEY_CODES[i], value);
        }
    *static_cast<int32_t*>(environment->getParameter("state")) = 0;
    return environment;
}

void cOstraneAnubisScript::init(IScriptEnvironment* environment)
{
    // Resets only the block; the rigid body keeps its own pose, which the next flying step copies
    // over these values.
    static const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(environment->getParameter("rot"), IDENTITY, sizeof(IDENTITY));
    std::memset(environment->getParameter("pos"), 0, 3 * sizeof(float));
    *static_cast<int32_t*>(environment->getParameter("state")) = 1;
}

void cOstraneAnubisScript::step(IScriptEnvironment* environment)
{
    IScriptComponent* target = findTarget();
    if (!KV_ASSERT(GAME, target != NULL))
        return;
    const auto* pos = static_cast<const float*>(environment->getParameter("pos"));
    IScriptEnvironment* targetEnvironment = target->getEnvironment();
    const auto* targetPos =
        targetEnvironment ? static_cast<const float*>(targetEnvironment->getParameter("pos")) : nullptr;
    auto* state = static_cast<int32_t*>(environment->getParameter("state"));
    if (!pos || !state)
        return;
    const float d = targetPos ? glm::length(glm::vec3(pos[0], pos[1], pos[2]) -
                                            glm::vec3(targetPos[0], targetPos[1], targetPos[2]))
                              : 0.0f;
    // The gap between the two limits stops the state from flickering: at a distance of 10000
    // either state stays as it is. A frame that switches returns before the physics; one that does
    // not goes on to the flight code, in either state.
    if (*state == 0 && d < NEAR_DISTANCE) {
        *state = 1;
        return;
    }
    // A NaN distance also counts as far, because the test is negated.
    if (*state == 1 && !(d < FAR_DISTANCE)) {
        *state = 0;
        return;
    }

    cOstraneRigidBody& body = *rigidBody;
    const glm::vec4 row0 = body.rotation[0], row1 = body.rotation[1], row2 = body.rotation[2];
    const float up = floatOf(environment, "keyTurnUp");
    const float down = floatOf(environment, "keyTurnDown");
    const float left = floatOf(environment, "keyTurnLeft");
    const float right = floatOf(environment, "keyTurnRight");

    // The force lies along the body's y axis and acts at a point on its z axis, a right angle, so
    // all of it turns the ship and none pushes. Equal key values cancel out.
    const glm::vec4 pitch = (up - down) * row1 * PITCH_FORCE;
    if (glm::length(pitch) > 0.0f)
        body.applyForce(pitch, glm::vec4(0, 0, -1, 0));
    // Both roll keys together have no direction: no roll.
    if (right != left) {
        // Reduces the difference to its sign, so the roll is equally strong for any size of it.
        const float n = (right - left) / std::fabs(right - left);
        body.applyForce(n * row0 * ROLL_FORCE, glm::vec4(0, 1, 0, 0));
    }
    // Force and lever arm lie on one axis, so there is no torque. In 0.02 seconds a mass of 1
    // gains a speed of 1000 and moves 20 units.
    body.applyForce(row2 * THRUST, glm::vec4(0, 0, -1, 0));

    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    body.integrate(timer ? timer->getDeltaSeconds() : 0.0f);

    auto* rot = static_cast<float*>(environment->getParameter("rot"));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rot[r * 3 + c] = body.rotation[r][c];
    auto* writablePos = static_cast<float*>(environment->getParameter("pos"));
    for (int i = 0; i < 3; ++i)
        writablePos[i] = body.position[i];
}

// Any kind gets a ship script of its own; in this file the kind matters only to findTarget and
// getInputComponent.
cOstraneAnubisScriptResource::cOstraneAnubisScriptResource(int32_t kind)
    : IScriptResource(new cOstraneAnubisScript), kind(kind)
{
}

IInputComponent* cOstraneAnubisScriptResource::getInputComponent()
{
    if (kind != 0)
        return nullptr;
    auto* ship = static_cast<cOstraneAnubisScript*>(script);
    return ship ? ship->getInputComponent() : nullptr;
}
