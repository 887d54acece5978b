/*
 * Gives scripts the frame time, config files bound to an environment, arithmetic guarded against
 * 0, and access to an object's components and transform. No function keeps state of its own; they
 * work on their arguments and on kernel singletons. A missing singleton, object or component is
 * answered with 0, null, false or no change. A config from loadCindervaleScriptConfig is handed
 * back through releaseCindervaleConfig.
 */
#include "engine/game/cindervale/cindervaleScriptHelpers.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/cNearData.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/common/castleObjects.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cKernel.h"

#include <cmath>

float cindervaleFrameSeconds()
{
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    return timer ? timer->getDeltaSeconds() : 0.0f;
}

IConfigResource* loadCindervaleScriptConfig(const char* path, IScriptEnvironment* environment)
{
    auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER);
    IConfigResource* resource = loader ? loader->load(path) : nullptr;
    if (!resource)
        return nullptr;
    // load() takes no target, so the environment has to be set as the base before it runs.
    resource->setBase(environment);
    resource->load();
    return resource;
}

void releaseCindervaleConfig(IConfigResource*& resource)
{
    if (resource)
        releaseObject(resource);
    // The caller's own pointer is cleared, so a second release does nothing.
    resource = nullptr;
}

void normaliseVector3(float* v)
{
    const float squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (squared <= 0.0f)
        return;
    // (3, 0, 4) has the square 25 and the factor 0.2, giving (0.6, 0, 0.8).
    const float inverse = 1.0f / std::sqrt(squared);
    v[0] *= inverse;
    v[1] *= inverse;
    v[2] *= inverse;
}

float cindervaleQuotient(float numerator, float denominator, float whenZero)
{
    return denominator != 0.0f ? numerator / denominator : whenZero;
}

float* nearFactorOf(IObject* object)
{
    auto* space = object ? dynamic_cast<cSpacePartitionComponent*>(
                               object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT))
                         : nullptr;
    if (!space)
        return nullptr;
    cNearData* record = space->getNearData();
    // Callers write through the returned pointer, and on the shared record that would fade every
    // object using it. The new record takes over the old factor, or 1 where there was none, so the
    // object does not change its look at this moment.
    if (!record || record == gDefaultNearData)
        record = attachFadeRecord(object, record ? record->factor : 1.0f);
    return record ? &record->factor : nullptr;
}

IRenderComponent* renderComponentOfObject(IObject* object)
{
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

void setObjectRows(IObject* object, const float rows[3][3])
{
    cTransform* transform = object ? object->getTransform() : nullptr;
    if (!transform)
        return;
    const glm::vec4 matrixRows[3] = {glm::vec4(rows[0][0], rows[0][1], rows[0][2], 0.0f),
                                     glm::vec4(rows[1][0], rows[1][1], rows[1][2], 0.0f),
                                     glm::vec4(rows[2][0], rows[2][1], rows[2][2], 0.0f)};
    transform->setRotationMatrix(matrixRows);
}

bool worldPositionOf(IObject* object, float position[3])
{
    cTransform* transform = object ? object->getTransform() : nullptr;
    if (!transform)
        return false;
    // A target is written as it is registered.
    transform->registerUpdatePointer(position, cTransform::UPDATE_WORLD_POSITION);
    // Taken back at once, since the transform would otherwise go on writing to the caller's array
    // after its lifetime.
    transform->unRegisterUpdatePointer(position);
    return true;
}
