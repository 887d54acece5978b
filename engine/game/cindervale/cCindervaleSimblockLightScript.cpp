/*
 * Runs the lights from a record kept in the script environment, so the script object holds no
 * state of its own. createEnvironment makes room for the lit flags, and init, which needs the
 * blocks and lights already filled in, lets each light's transform write its world position into a
 * shared buffer. step reads that buffer to scale the lights. kill ends the registrations and frees
 * what belongs to a run, while the flags last until deleteEnvironment.
 */
#include "engine/game/cindervale/cCindervaleSimblockLightScript.h"

#include "engine/base/ICamera.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cindervaleScriptHelpers.h"
#include "engine/kernel/ILog.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr uint32_t ROOM = cCindervaleSimblockLightScriptNativeStruct::MAX_SIMBLOCK;

cTransform* transformOf(IObject* object)
{
    return object ? object->getTransform() : nullptr;
}

// The simblocks the script handles: the lit-flag array's element count, never past its room.
uint32_t handled(const cCindervaleSimblockLightScript::tStruct& data)
{
    // The smallest of the three counts keeps every loop inside the flag array: 100 blocks with
    // room for 80 give 80. After kill has set nSimblock to 0 the result is 0 and the loops do
    // nothing.
    return std::min({data.simblockLightActive.nElem, data.simblockLightActive.nAllocatedElem, data.nSimblock});
}

} // namespace

cCindervaleSimblockLightScript::tStruct* cCindervaleSimblockLightScript::dataOf(IScriptEnvironment* environment)
{
    return environment
               ? static_cast<tStruct*>(environment->getParameter(cCindervaleSimblockLightScriptNativeStruct::NAME))
               : nullptr;
}

IScriptEnvironment* cCindervaleSimblockLightScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(cCindervaleSimblockLightScriptNativeStruct::NAME);
    if (tStruct* data = dataOf(environment)) {
        data->simblockLightActive.nAllocatedElem = ROOM;
        data->simblockLightActive.elemSize = sizeof(int32_t);
        // The flags start at 0, which means not lit; init turns them on. If the allocation fails
        // the pointer stays null and step treats every light as unlit.
        data->simblockLightActive.data = std::calloc(ROOM, sizeof(int32_t));
    }
    return environment;
}

void cCindervaleSimblockLightScript::deleteEnvironment(IScriptEnvironment* environment)
{
    // The flags must be freed while the environment still exists, since the record is reached
    // through it.
    if (tStruct* data = dataOf(environment)) {
        std::free(data->simblockLightActive.data);
        data->simblockLightActive.data = nullptr;
    }
    cModuleScript::deleteEnvironment(environment);
}

void cCindervaleSimblockLightScript::init(IScriptEnvironment* environment)
{
    tStruct* data = dataOf(environment);
    if (!data)
        return;
    data->simblockLightActive.nElem = data->nSimblock;
    if (data->simblockLightActive.nElem > data->simblockLightActive.nAllocatedElem) {
        LOG_WRN(GAME, "cCindervaleSimblockLightScript::init: %s",
                "simblockLightActive.nElem > stmp->simblockLightActive.nAllocatedElem");
        data->simblockLightActive.nElem = data->simblockLightActive.nAllocatedElem;
    }
    const uint32_t n = handled(*data);
    // Four floats, 16 bytes, per light: 12 lights take 192 bytes. The size stays a multiple of the
    // alignment, and the minimum of 16 avoids a request for zero bytes when there are no lights.
    data->simblockLightObjectWorldPositions =
        static_cast<float*>(std::aligned_alloc(16, std::max<size_t>(16, static_cast<size_t>(n) * 16)));
    auto* active = static_cast<int32_t*>(data->simblockLightActive.data);
    for (uint32_t i = 0; i < n; i++) {
        if (active)
            active[i] = 1;
        float* target = data->simblockLightObjectWorldPositions + i * 4;
        target[0] = target[1] = target[2] = target[3] = 0.0f;
        if (cTransform* transform = transformOf(data->simblockLightObjects ? data->simblockLightObjects[i] : nullptr)) {
            // The transform keeps this address, so the buffer must neither move nor be freed
            // before kill has unregistered it.
            transform->registerUpdatePointer(target, cTransform::UPDATE_WORLD_POSITION_ALIGNED);
            transform->update();
        }
    }
    data->configResource = loadCindervaleScriptConfig("ini\\simblockLight.ini", environment);
}

void cCindervaleSimblockLightScript::step(IScriptEnvironment* environment)
{
    tStruct* data = dataOf(environment);
    // A running cut scene overrides the pause, so the lights go on moving in it.
    if (!data || (data->paused && !data->cutSceneRunning))
        return;
    data->lightFlashTime += cindervaleFrameSeconds();
    if (!(data->lightFlashTime > data->simblockLightFlashTime))
        return;
    // The surplus is dropped, so steps fall on whole frames: with a flash time of 0.1 s and frames
    // of 0.04 s the lights move on every third frame, at 0.12 s.
    data->lightFlashTime = 0.0f;
    data->lightPosIdx = (data->lightPosIdx + 1) % NUM_LIGHT_HEIGHTS;
    if (!KV_ASSERT_AS(GAME, data->activeCameraPtr != nullptr, "stmp->activeCameraPtr != NULL"))
        return;
    ICamera* camera = *data->activeCameraPtr;
    // Without a camera yet the lights keep their scale and only step.
    const float* view = camera ? camera->getViewMatrix() : nullptr;
    const glm::vec3 eye = view ? glm::vec3(view[12], view[13], view[14]) : glm::vec3(0.0f);
    const auto* active = static_cast<const int32_t*>(data->simblockLightActive.data);
    const uint32_t n = handled(*data);
    for (uint32_t i = 0; i < n; i++) {
        IObject* light = data->simblockLightObjects ? data->simblockLightObjects[i] : nullptr;
        const bool lit = active && active[i] != 0;
        if (lit && light) {
            const float* at = data->simblockLightObjectWorldPositions + i * 4;
            const float d = glm::length(glm::vec3(at[0], at[1], at[2]) - eye);
            // Never below 1 unless the maximum itself is lower, as that limit is applied last.
            // With a factor of 0.05, a distance of 60 gives 3, while a distance of 10 gives 0.5
            // and is raised to 1.
            const float s = std::min(data->simblockLightMaxScale, std::max(1.0f, d * data->simblockLightScaleFactor));
            if (cTransform* transform = transformOf(light)) {
                transform->setPosition(glm::vec4(0.0f, LIGHT_HEIGHTS[data->lightPosIdx], 0.0f, 1.0f));
                // Only the first two axes grow; the third keeps its length.
                const float rows[3][3] = {{s, 0.0f, 0.0f}, {0.0f, s, 0.0f}, {0.0f, 0.0f, 1.0f}};
                setObjectRows(light, rows);
            }
        }
        // Visibility is set only when the lights step, so a flag cleared in between takes effect
        // at the next step.
        if (IRenderComponent* render = renderComponentOfObject(light))
            render->setHidden(!lit);
    }
}

void cCindervaleSimblockLightScript::kill(IScriptEnvironment* environment)
{
    tStruct* data = dataOf(environment);
    if (!data)
        return;
    releaseCindervaleConfig(data->configResource);
    const uint32_t n = handled(*data);
    // Unregistering has to come before the free below, or the transforms would go on writing into
    // released memory. It also needs the count before nSimblock is reset.
    for (uint32_t i = 0; i < n && data->simblockLightObjectWorldPositions; i++)
        if (cTransform* transform = transformOf(data->simblockLightObjects ? data->simblockLightObjects[i] : nullptr))
            transform->unRegisterUpdatePointer(data->simblockLightObjectWorldPositions + i * 4);
    std::free(data->simblockLightObjectWorldPositions);
    data->simblockLightObjectWorldPositions = nullptr;
    std::free(data->simblockObjects);
    std::free(data->simblockLightObjects);
    data->simblockObjects = data->simblockLightObjects = nullptr;
    data->nSimblock = 0;
}
