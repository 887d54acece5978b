/*
 * Stores the game's settings and passes many of them straight on to the sound system, the
 * renderer, the level-of-detail container or the registered sun cameras. Most setters keep the
 * value even when the receiving system is absent, but the volumes and the field of view are not
 * kept then. Texts are held as heap copies that the destructor frees, while the cameras are merely
 * pointed to.
 */
#include "engine/base/cOptions.h"

#include "engine/base/ICamera.h"
#include "engine/base/ILightCamera.h"
#include "engine/base/IRenderSettings.h"
#include "engine/base/ISoundVolume.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>

namespace {

// The copy is made before the old text is freed, so text may point into the field itself. NULL
// clears the field.
void replaceText(char*& field, const char* text)
{
    char* copy = text ? duplicateString(text) : nullptr;
    std::free(field);
    field = copy;
}

} // namespace

cOptions::cOptions()
{
    classId = ClassID::OPTIONS;
}

cOptions::~cOptions()
{
    std::free(raceName);
    std::free(joystickName);
    std::free(languageFileName);
    std::free(replayAutoPlayFile);
}

bool cOptions::hasJoystickName()
{
    return joystickName && joystickName[0] != '\0';
}

// Without a sound system nothing is stored, so a later call with the same values still counts as a
// change and reaches the sound system.
void cOptions::setVolumes(float global, float effects, float music)
{
    ISoundVolume* sound = getSoundVolume();
    if (!sound)
        return;
    if (global != globalVolume) {
        globalVolume = global;
        sound->setVolume(global, 0, nullptr);
    }
    // A changed effects volume is sent twice, the second time for "Nitro"; going from 0.8 to 0.5
    // sends 0.5 in both calls.
    if (effects != effectsVolume) {
        effectsVolume = effects;
        sound->setVolume(effects, 1, nullptr);
        sound->setVolume(effects, 3, "Nitro");
    }
    if (music != musicVolume) {
        musicVolume = music;
        sound->setVolume(music, 2, nullptr);
    }
}

void cOptions::getResolution(uint16_t* width, uint16_t* height)
{
    if (KV_ASSERT(BASE, width != NULL))
        *width = windowWidth;
    if (KV_ASSERT(BASE, height != NULL))
        *height = windowHeight;
}

const char* cOptions::getUserIntermediateRender(uint8_t idx)
{
    const size_t nUserIntermediateRenders = userIntermediateRenders.size();
    if (!KV_ASSERT(BASE, idx < nUserIntermediateRenders))
        return nullptr;
    return userIntermediateRenders[idx].c_str();
}

void cOptions::setRaceName(const char* name)
{
    const char* i_levelName = name;
    if (KV_ASSERT(BASE, i_levelName != NULL))
        replaceText(raceName, name);
}

// The camera is not given the stored shadow distances here; it receives them at the next call of
// their setters. It must be removed before it is deleted, because those setters visit every listed
// pointer.
void cOptions::addSunCamera(ICamera* camera)
{
    sunCameras.push_back(camera);
}

void cOptions::setResolution(uint16_t width, uint16_t height)
{
    windowWidth = width;
    windowHeight = height;
}

void cOptions::setLodModifiers(float lod, float off)
{
    lodModifier = lod;
    offModifier = off;
    if (auto* container = kernelSingleton<cLodDataContainer>(ClassID::LOD_DATA_CONTAINER)) {
        container->setLodModifier(lod);
        container->setOffModifier(off);
    }
}

void cOptions::setJoystickName(const char* name)
{
    replaceText(joystickName, name);
}

void cOptions::setActivateDepthOfFieldSetting(int32_t type)
{
    // A negative type is ignored quietly, while one of NUM_DOF_SETTING or more is also reported.
    // Either way the active setting stays as it was.
    if (!KV_ASSERT(BASE, type < NUM_DOF_SETTING) || type < 0)
        return;
    activeDofSetting = type;
    const tDepthOfField& dof = dofSettings[type];
    if (IRenderSettings* renderer = getRenderSettings())
        renderer->setDepthOfField(dof.zFocus, dof.focalLength, dof.scale, dof.maxCoC);
}

void cOptions::setDepthOfFieldSetting(int32_t type, float zFocus, float focalLength, float scale, float maxCoC)
{
    if (!KV_ASSERT(BASE, type < NUM_DOF_SETTING) || type < 0)
        return;
    dofSettings[type] = {zFocus, focalLength, scale, maxCoC};
    // The renderer hears only of changes to the active setting; others wait until they are
    // activated.
    if (type != activeDofSetting)
        return;
    if (IRenderSettings* renderer = getRenderSettings())
        renderer->setDepthOfField(zFocus, focalLength, scale, maxCoC);
}

// Drops every entry of the camera, so one added twice is gone after a single call.
void cOptions::removeSunCamera(ICamera* camera)
{
    sunCameras.erase(std::remove(sunCameras.begin(), sunCameras.end(), camera), sunCameras.end());
}

void cOptions::setShadowDistance(float distance)
{
    shadowDistance = distance;
    // Cameras that are not light cameras stay in the list but are skipped.
    for (ICamera* camera : sunCameras)
        if (auto* sun = dynamic_cast<ILightCamera*>(camera))
            sun->setShadowDistance(distance);
}

void cOptions::setShadowSplitDistance(float distance)
{
    shadowSplitDistance = distance;
    for (ICamera* camera : sunCameras)
        if (auto* sun = dynamic_cast<ILightCamera*>(camera))
            sun->setShadowSplitDistance(distance);
}

void cOptions::setShadowFadeFactor(float factor)
{
    shadowFadeFactor = factor;
    if (IRenderSettings* renderer = getRenderSettings())
        renderer->setShadowParams(FLT_MAX, factor);
}

void cOptions::setMotionBlurFactor(float factor)
{
    motionBlurFactor = factor;
    if (IRenderSettings* renderer = getRenderSettings())
        renderer->setMotionBlurFactor(factor);
}

// The angle is not kept here, so a call without a renderer has no effect.
void cOptions::setFov(float radians)
{
    if (IRenderSettings* renderer = getRenderSettings())
        renderer->setFov(radians);
}

void cOptions::setVerticalSync(uint8_t value)
{
    // Only a change is logged, but the renderer is told on every call.
    if (value != verticalSync)
        LOG_MSG(BASE, "Vertical sync %s.", value ? "on" : "off");
    verticalSync = value;
    if (IRenderSettings* renderer = getRenderSettings())
        renderer->setVerticalSync(value != 0);
}

void cOptions::setReplaySystemAutoPlayReplay(const char* name)
{
    replaceText(replayAutoPlayFile, name);
}

void cOptions::addUserIntermediateRender(const char* name)
{
    // Names are compared by their text, so adding the same name again changes nothing.
    if (!name || std::find(userIntermediateRenders.begin(), userIntermediateRenders.end(), name) !=
                     userIntermediateRenders.end())
        return;
    // The count is eight bits.
    const size_t nUserIntermediateRenders = userIntermediateRenders.size();
    // The 255th name is still taken and the next is refused, which keeps every index within 0 to
    // 254.
    if (KV_ASSERT(BASE, nUserIntermediateRenders < 255))
        userIntermediateRenders.emplace_back(name);
}

// NULL is reported and leaves the old name in place, unlike setJoystickName, where it clears the
// name.
void cOptions::setLanguageFileName(const char* name)
{
    const char* filename = name;
    if (KV_ASSERT(BASE, filename != NULL))
        replaceText(languageFileName, name);
}
