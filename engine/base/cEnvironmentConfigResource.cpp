/*
 * Collects scene objects by name, then reads one configuration file and applies its values to
 * them. Objects have to be added before the load, which uses only what is stored by then. One
 * reader serves every step, from image keys and sun position through lights and lens flare to
 * material replacements, and is released at the end. The lights load before the level receives its
 * light direction, because that direction is taken from them.
 */
#include "engine/base/cEnvironmentConfigResource.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cMaterialManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cstdio>
#include <cstring>

void cEnvironmentConfigResource::setBase(IBase*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

// Names must match exactly. Sun cameras accumulate up to a limit, while a repeated name of another
// kind replaces the earlier object. A null name, or a null lens flare environment, ends in the
// failure branch.
void cEnvironmentConfigResource::addBaseNamed(const char* name, IBase* object)
{
    if (name && std::strcmp(name, "sunCamera") == 0) {
        if (KV_ASSERT(BASE, sunCameras.size() < MAX_SUN_CAMERAS))
            sunCameras.push_back(object);
    } else if (name && std::strcmp(name, "sunObject") == 0) {
        sunObject = dynamic_cast<IObject*>(object);
    } else if (name && std::strcmp(name, "whiteCamera") == 0) {
        whiteCamera = object;
    } else if (name && std::strcmp(name, "lensFlareScriptEnvironment") == 0 && object) {
        IBase* base = object;
        KV_ASSERT(BASE, base->classId == ClassID::SCRIPT_ENVIRONMENT);
        lensFlareEnvironment = dynamic_cast<IScriptEnvironment*>(object);
    } else if (name && std::strcmp(name, "level") == 0) {
        level = dynamic_cast<ILevel*>(object);
    } else {
        LOG_ASSERT_TEXT(BASE, "FAILED");
    }
}

void cEnvironmentConfigResource::load()
{
    auto* configReader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!KV_ASSERT(BASE, configReader != NULL))
        return;
    configReader->load(filename, false);
    applyImageKeys(*configReader);
    applySunPosition(*configReader, sunObject);

    // Works on a copy, so the white camera joins the list for this load only and a second load
    // does not add it twice.
    std::vector<IBase*> cameras = sunCameras;
    if (whiteCamera)
        cameras.push_back(whiteCamera);
    lights.load(*configReader, filename, false, sunObject, cameras);
    if (level) {
        const float* direction = lights.getShadowDirection();
        level->setLightDirection(direction[0], direction[1], direction[2]);
    }

    applyLensFlare(*configReader);
    applyMaterialChanges(*configReader);
    releaseObject(configReader);
}

void cEnvironmentConfigResource::applyLensFlare(cConfigReader& reader)
{
    if (!lensFlareEnvironment)
        return;
    auto* lengthScale = static_cast<float*>(lensFlareEnvironment->getParameter("lengthScale"));
    auto* imageScale = static_cast<float*>(lensFlareEnvironment->getParameter("imageScale"));
    // Both checks run before the test, so two missing parameters are both reported.
    const bool lengthOk = KV_ASSERT(BASE, lengthScale != NULL);
    const bool imageOk = KV_ASSERT(BASE, imageScale != NULL);
    if (!lengthOk || !imageOk)
        return;
    // Arrays shorter than the four flares are written only as far as they reach.
    const uint32_t lengthCount = lensFlareEnvironment->getParameterSize("lengthScale") / sizeof(float);
    const uint32_t imageCount = lensFlareEnvironment->getParameterSize("imageScale") / sizeof(float);
    for (int j = 0; j < NUM_LENSFLARE; ++j) {
        char key[64];
        // For j = 2 the keys end in "Scale2"; an absent key gives length 0 and image scale 0.1.
        std::snprintf(key, sizeof(key), "lensFlare_lengthScale%d", j);
        const float length = reader.getFloat(key, 0.0f);
        std::snprintf(key, sizeof(key), "lensFlare_imageScale%d", j);
        const float image = reader.getFloat(key, 0.1f);
        // With a 12-byte array the count is 3, so the values for flare 3 are read but not stored.
        if (static_cast<uint32_t>(j) < lengthCount)
            lengthScale[j] = length;
        if (static_cast<uint32_t>(j) < imageCount)
            imageScale[j] = image;
    }
}

void cEnvironmentConfigResource::applyMaterialChanges(cConfigReader& reader)
{
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    // This call also parses the block, so it has to come before the pairs are copied. A missing or
    // malformed block gives 0 and the loop does not run.
    const uint32_t n = reader.getNumStringOpernadPair("materialchanges");
    for (uint32_t i = 0; i < n; ++i) {
        // 256 bytes hold the reader's longest operand, 255 characters, and its terminating zero.
        char left[256] = {};
        char right[256] = {};
        reader.getStringOpernadPair("materialchanges", i, left, sizeof(left), right, sizeof(right));
        if (materials)
            materials->addMaterialReplacement(left, right);
    }
}
