#include "engine/base/cReplayConfigResource.h"

#include "engine/base/ICamera.h"
#include "engine/base/ICameraTV.h"
#include "engine/base/IFreeCamera.h"
#include "engine/base/cConfigReader.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// The key for camera i: "tvCam%dPosX" and the like.
std::string key(const char* format, int i)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, i);
    return text;
}

} // namespace

cReplayConfigResource::~cReplayConfigResource()
{
    for (ICamera* camera : tvCameras)
        releaseObject(camera);
    for (ICamera* camera : freeCameras)
        releaseObject(camera);
}

void cReplayConfigResource::load()
{
    auto* configReader = gKernel ? gKernel->create<cConfigReader>(ClassID::CONFIG_READER) : nullptr;
    if (!KV_ASSERT(BASE, configReader != NULL))
        return;
    configReader->load(filename, false);

    cameraNamesToRecord.clear();
    cameraNames.clear();
    cameras.clear();

    const int nCameraToRecord = configReader->getInt("nCameraToRecord", 0);
    for (int i = 0; i < nCameraToRecord; ++i) {
        const std::string name = configReader->getText(key("cameraToRecord%d", i).c_str(), "null");
        if (name != "null")
            cameraNamesToRecord.push_back(name);
    }

    // TV cameras are kept across reloads: their number is read only while there are none.
    if (tvCameras.empty()) {
        tvCameras.assign(static_cast<size_t>(std::max(configReader->getInt("nTVCamera", 0), 0)), nullptr);
    }
    for (size_t i = 0; i < tvCameras.size(); ++i) {
        const int n = static_cast<int>(i);
        const std::string name = configReader->getText(key("tvCam%dName", n).c_str(), "null");
        const glm::vec4 position(configReader->getFloat(key("tvCam%dPosX", n).c_str(), 0.0f),
                                 configReader->getFloat(key("tvCam%dPosY", n).c_str(), 0.0f),
                                 configReader->getFloat(key("tvCam%dPosZ", n).c_str(), 0.0f), 0.0f);
        if (!tvCameras[i])
            tvCameras[i] = kernelNew<ICamera>(ClassID::CAMERA_TV);
        auto* tvCamera = dynamic_cast<ICameraTV*>(tvCameras[i]);
        if (!tvCamera)
            continue;
        tvCamera->setPosition(position);
        cameras.push_back(tvCameras[i]);
        cameraNames.push_back(name);
    }

    const int nFreeCamera = configReader->getInt("nFreeCamera", 0);
    for (int i = 0; i < nFreeCamera; ++i) {
        const std::string name = configReader->getText(key("freeCamera%dName", i).c_str(), "null");
        const glm::vec4 position(configReader->getFloat(key("freeCamera%dPosX", i).c_str(), 0.0f),
                                 configReader->getFloat(key("freeCamera%dPosY", i).c_str(), 0.0f),
                                 configReader->getFloat(key("freeCamera%dPosZ", i).c_str(), 0.0f), 0.0f);
        glm::vec4 rows[3];
        for (int row = 0; row < 3; ++row) {
            float values[3];
            for (int column = 0; column < 3; ++column) {
                char rotationKey[64];
                std::snprintf(rotationKey, sizeof(rotationKey), "freeCamera%dRot%d%d", i, row, column);
                values[column] = configReader->getFloat(rotationKey, 0.0f);
            }
            rows[row] = glm::vec4(values[0], values[1], values[2], 0.0f);
        }
        if (static_cast<size_t>(i) >= freeCameras.size())
            freeCameras.push_back(kernelNew<ICamera>(ClassID::CAMERA_FREE));
        ICamera* camera = freeCameras[i];
        auto* freeCamera = dynamic_cast<IFreeCamera*>(camera);
        if (!freeCamera)
            continue;
        freeCamera->setPosition(position);
        freeCamera->setRotationMatrix(rows);
        freeCamera->setInputEnabled(0);
        cameras.push_back(camera);
        cameraNames.push_back(name);
    }

    recordCameraSwitch = configReader->getInt("recordCameraSwitch", 0) == 1;
    releaseObject(configReader);
}

const char* cReplayConfigResource::getCameraNameToRecord(int32_t idx)
{
    const int32_t nCameraToRecord = getNumCamerasToRecord();
    if (!KV_ASSERT(BASE, idx < nCameraToRecord) || idx < 0)
        return nullptr;
    return cameraNamesToRecord[idx].c_str();
}

ICamera* cReplayConfigResource::getCamera(int32_t idx)
{
    const int32_t nCamera = getNumCameras();
    if (!KV_ASSERT(BASE, idx < nCamera) || idx < 0)
        return nullptr;
    return cameras[idx];
}

const char* cReplayConfigResource::getCameraName(int32_t idx)
{
    const int32_t nCamera = getNumCameras();
    if (!KV_ASSERT(BASE, idx < nCamera) || idx < 0)
        return nullptr;
    return cameraNames[idx].c_str();
}

IBase* newReplayConfigResource()
{
    return new (std::nothrow) cReplayConfigResource();
}
