/*
 * Reads a configuration file through a temporary config reader and passes its values to the camera
 * set by setBase. Missing keys fall back to defaults, and without a usable camera the values are
 * read but applied to nothing.
 */
#include "engine/base/cWhiteCameraConfigResource.h"

#include "engine/base/IWhiteCamera.h"
#include "engine/base/cConfigReader.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cstdio>

void cWhiteCameraConfigResource::setBase(IBase* object)
{
    base = object;
    if (base)
        KV_ASSERT(BASE, base->classId == ClassID::CAMERA_WHITE);
}

void cWhiteCameraConfigResource::addBaseNamed(const char*, IBase*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cWhiteCameraConfigResource::load()
{
    auto* configReader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!KV_ASSERT(BASE, configReader != NULL))
        return;
    configReader->load(filename, false);
    auto* camera = dynamic_cast<IWhiteCamera*>(base);
    // The cast keeps the lowest 8 bits: 256 becomes 0 and 257 becomes 1.
    const auto x = static_cast<uint8_t>(configReader->getInt("resolution_x", 1));
    const auto y = static_cast<uint8_t>(configReader->getInt("resolution_y", 1));
    const auto z = static_cast<uint8_t>(configReader->getInt("resolution_z", 1));
    const float depthLimit = configReader->getFloat("zDistance", 0.9f);
    if (camera) {
        camera->setResolution(x, y, z);
        camera->setDepthLimit(depthLimit);
    }
    for (uint8_t i = 0; i < IWhiteCamera::NUM_LAYER_DEPTHS; ++i) {
        char key[32];
        // Layer 3, for example, reads zDistance_3 and then shadowZBias_3 through the same buffer.
        std::snprintf(key, sizeof(key), "zDistance_%d", i);
        const float depth = configReader->getFloat(key, LEAVE_ALONE);
        std::snprintf(key, sizeof(key), "shadowZBias_%d", i);
        const float bias = configReader->getFloat(key, LEAVE_ALONE);
        if (!camera)
            continue;
        // The exact comparison works because an absent key returns LEAVE_ALONE unchanged; a file
        // value of exactly 2.0 therefore also leaves the layer as it is.
        if (depth != LEAVE_ALONE)
            camera->setLayerDepth(depth, i);
        if (bias != LEAVE_ALONE)
            camera->setLayerBias(bias, i);
    }
    releaseObject(configReader);
}
