/*
 * Reads named frame ranges through a temporary config reader, turns the frames into seconds and
 * adds them to the skin animation component. The component must be set before the load, since
 * without one the entries are read but go nowhere.
 */
#include "engine/base/cAnimConfigResource.h"

#include "engine/base/cConfigReader.h"
#include "engine/base/cSkinAnimComponent.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cstdio>
#include <cstdlib>

void cAnimConfigResource::addBaseNamed(const char*, IBase*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cAnimConfigResource::load()
{
    auto* configReader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!KV_ASSERT(BASE, configReader != NULL))
        return;
    configReader->load(filename, false);
    auto* target = dynamic_cast<cSkinAnimComponent*>(base);

    int nanim = configReader->getInt("nanim", 5);
    float fps = configReader->getFloat("fps", 30.0f);
    // A component holds at most 255 animations, and frames become seconds only at a positive
    // rate: a file cannot make the load run on or produce times that are not numbers.
    if (nanim > cSkinAnimComponent::MAX_ANIMATIONS)
        nanim = cSkinAnimComponent::MAX_ANIMATIONS;
    // Written as a negation so that a rate that is not a number falls back to 30 too.
    if (!(fps > 0.0f))
        fps = 30.0f;
    for (int i = 0; i < nanim; ++i) {
        char key[64];
        char defaultName[32];
        if (i < 5)
            std::snprintf(defaultName, sizeof(defaultName), "%s", DEFAULT_NAMES[i]);
        else
            std::snprintf(defaultName, sizeof(defaultName), "anim_%d", i);
        std::snprintf(key, sizeof(key), "anim_%d_name", i);
        char* name = configReader->getString(key, defaultName);
        std::snprintf(key, sizeof(key), "anim_%d_start", i);
        // An entry without frames gets the single frame step i to i + 1: at 30 fps, entry 2 runs
        // from 2/30 to 3/30 of a second.
        const int start = configReader->getInt(key, i);
        std::snprintf(key, sizeof(key), "anim_%d_end", i);
        const int end = configReader->getInt(key, i + 1);
        if (target && name)
            target->addAnimation(name, static_cast<float>(start) / fps, static_cast<float>(end) / fps);
        // The string is freed on every pass, added or not; free accepts NULL.
        std::free(name);
    }
    releaseObject(configReader);
}
