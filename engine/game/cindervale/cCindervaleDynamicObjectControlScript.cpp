/*
 * Pushes the objects the car has hit and tints those near it, working on one block per
 * environment. createEnvironment gives the block four arrays, init empties the hit lists, and
 * deleteEnvironment frees the arrays. Each step first walks the hit objects, whose entries pair by
 * index with the times in objectPathModifyTimeArray, and then the dynamic objects, looking each
 * near one up among the hit ones to choose how it fades. The car's pose and speed must be in the
 * block before step runs.
 */
#include "engine/game/cindervale/cCindervaleDynamicObjectControlScript.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cindervaleScriptHelpers.h"
#include "engine/kernel/kernelHelpers.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t ROOM = cCindervaleDynamicObjectControlScriptNativeStruct::ARRAY_ROOM;
// The tint colour: (1, 0.635, 0.22); a collided object fades its alpha as well.
constexpr float TINT[3] = {1.0f, 0.63529414f, 0.21960784f};

// Callers index the result from 0 to 3, which relies on the four tArray fields standing side by
// side in tStruct. Moving one of them, or putting a field between them, breaks both the allocation
// and the freeing.
IScript::tArray* arraysOf(cCindervaleDynamicObjectControlScript::tStruct& data)
{
    return &data.collidedObjectArray;
}

// On failure position keeps its old value, so callers skip the object.
bool positionOf(IObject* object, glm::vec3& position)
{
    float at[3];
    if (!worldPositionOf(object, at))
        return false;
    position = glm::vec3(at[0], at[1], at[2]);
    return true;
}

bool isCollided(const cCindervaleDynamicObjectControlScript::tStruct& data, IObject* object)
{
    const auto* collided = static_cast<IObject* const*>(data.collidedObjectArray.data);
    for (uint32_t i = 0; collided && i < data.collidedObjectArray.nElem; i++)
        if (collided[i] == object)
            return true;
    return false;
}

} // namespace

cCindervaleDynamicObjectControlScript::tStruct* cCindervaleDynamicObjectControlScript::dataOf(IScriptEnvironment* environment)
{
    return environment ? static_cast<tStruct*>(
                             environment->getParameter(cCindervaleDynamicObjectControlScriptNativeStruct::NAME))
                       : nullptr;
}

IScriptEnvironment* cCindervaleDynamicObjectControlScript::createEnvironment()
{
    IScriptEnvironment* environment =
        createNativeStructEnvironment(cCindervaleDynamicObjectControlScriptNativeStruct::NAME);
    if (tStruct* data = dataOf(environment)) {
        // Object pointers take their native size; the times are floats.
        const uint32_t sizes[4] = {sizeof(IObject*), sizeof(float), sizeof(float), sizeof(IObject*)};
        IScript::tArray* arrays = arraysOf(*data);
        for (int a = 0; a < 4; a++) {
            arrays[a].elemSize = sizes[a];
            arrays[a].nAllocatedElem = ROOM;
            arrays[a].nElem = 0;
            // Zeroed memory makes an unused push time read as 0, the start of a push.
            arrays[a].data = std::calloc(ROOM, sizes[a]);
        }
    }
    return environment;
}

void cCindervaleDynamicObjectControlScript::deleteEnvironment(IScriptEnvironment* environment)
{
    // The arrays are freed before the base call because their pointers are reached through the
    // environment. Only the lists go; the objects they point to are left alone.
    if (tStruct* data = dataOf(environment)) {
        IScript::tArray* arrays = arraysOf(*data);
        for (int a = 0; a < 4; a++) {
            std::free(arrays[a].data);
            arrays[a].data = nullptr;
        }
    }
    cModuleScript::deleteEnvironment(environment);
}

void cCindervaleDynamicObjectControlScript::init(IScriptEnvironment* environment)
{
    // Dropping the counts keeps the memory for reuse, and the list of dynamic objects stays as it
    // is.
    if (tStruct* data = dataOf(environment))
        data->collidedObjectArray.nElem = data->objectCollisionTimeArray.nElem = 0;
}

void cCindervaleDynamicObjectControlScript::step(IScriptEnvironment* environment)
{
    tStruct* data = dataOf(environment);
    if (!data)
        return;
    const glm::vec3 car(data->carPosition[0], data->carPosition[1], data->carPosition[2]);
    const glm::vec3 rows[3] = {glm::vec3(data->carRotation[0], data->carRotation[1], data->carRotation[2]),
                               glm::vec3(data->carRotation[3], data->carRotation[4], data->carRotation[5]),
                               glm::vec3(data->carRotation[6], data->carRotation[7], data->carRotation[8])};

    auto* collided = static_cast<IObject**>(data->collidedObjectArray.data);
    auto* times = static_cast<float*>(data->objectPathModifyTimeArray.data);
    // The smallest of the three bounds keeps the index inside both arrays, even if the hit count
    // exceeds the room.
    const uint32_t nCollided = std::min({data->collidedObjectArray.nElem, data->collidedObjectArray.nAllocatedElem,
                                         data->objectPathModifyTimeArray.nAllocatedElem});
    for (uint32_t i = 0; collided && times && i < nCollided; i++) {
        float& t = times[i];
        // Written as a negated comparison so that a NaN time is skipped too. Starting from 0,
        // steps of 0.02 give about 50 steps of pushing.
        if (!(t < 1.0f))
            continue;
        IObject* object = collided[i];
        auto* physics = object ? dynamic_cast<IPhysicsComponent*>(object->getComponent(IObject::PHYSICS_COMPONENT_SLOT))
                               : nullptr;
        glm::vec3 position;
        if (!physics || !positionOf(object, position))
            continue;
        if (glm::length(position - car) < PUSH_DISTANCE) {
            // Scaling the forces by the mass gives light and heavy objects the same acceleration.
            const float m = physics->getMass();
            const float up = m * data->dynamicObjectUpwardForce;
            const float back = m * data->dynamicObjectBackwardForce;
            // u is the share of the top speed, and k reaches its full value at a quarter of it. At
            // speed 30 of 120, u is 0.25 and k is 1.
            const float u = clampFloat(data->carVelocity / data->maxSpeed, 0.0f, 1.0f);
            const float k = clampFloat(u * 4.0f, 0.0f, 1.0f);
            const glm::vec3 s(0.0f, up * u, 0.0f);
            const glm::vec3 b(k * back, 0.0f, 0.0f);
            // Blends from the upward to the lengthwise force as t runs from 0 to 1. With u = 0.25
            // and k = 1, t = 0 gives (0, up / 16, 0) and t = 0.5 gives (back / 8, up / 32, 0).
            const glm::vec3 f = (s + (b - s) * t) / 4.0f;
            // Turns the force from the car's axes into world axes; each row is one car axis in the
            // world.
            const glm::vec3 world = f.x * rows[0] + f.y * rows[1] + f.z * rows[2];
            physics->addForceAtLocalPos(glm::vec4(world, 0.0f), glm::vec4(0.0f, -2.0f, 0.0f, 0.0f));
        } else {
            physics->setSleepMode(3, 0.0f, 0.0f);
        }
        // The time also runs while the object is out of push range, so one that is far away uses
        // up its push without being moved.
        t += PUSH_TIME_STEP;
    }

    auto* objects = static_cast<IObject**>(data->dynamicObjects.data);
    const uint32_t nObjects = std::min(data->dynamicObjects.nElem, data->dynamicObjects.nAllocatedElem);
    for (uint32_t i = 0; objects && i < nObjects; i++) {
        IObject* object = objects[i];
        glm::vec3 position;
        if (!positionOf(object, position))
            continue;
        const float d = glm::length(position - car);
        if (!(d < TINT_DISTANCE))
            continue;
        // The tint is taken away from white. At distance 32.5, g is 0.5 and the colour is about
        // (0.5, 0.68, 0.89); at the edge it is plain white, so an object entering or leaving the
        // range shows no jump.
        const float g = clampFloat(d / TINT_DISTANCE, 0.0f, 1.0f);
        // This is the strength of the fade, not the opacity: a hit object at distance 32.5 gets
        // alpha 0.5, any other keeps 1.
        const float alpha = isCollided(*data, object) ? 1.0f : 0.0f;
        if (IRenderComponent* render = renderComponentOfObject(object))
            render->setColor(1.0f - (1.0f - g) * TINT[0], 1.0f - (1.0f - g) * TINT[1], 1.0f - (1.0f - g) * TINT[2],
                             1.0f - (1.0f - g) * alpha);
    }
}
