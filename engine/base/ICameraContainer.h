#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

class ICamera;
class IRenderTarget;
class ISpacePartitionManager;

// The cameras of a level by index and name; the active one is given to every render target,
// the scene's space partition manager and two listeners, and its input component becomes the
// active one of input scope 0.
class ICameraContainer : public IBase {
public:
    virtual uint8_t getNumCameras() = 0;
    virtual ICamera* getCamera(uint8_t idx) = 0;
    virtual const char* getCameraName(uint8_t idx) = 0;
    // Exact name, first match; NULL when none.
    virtual ICamera* getCameraByName(const char* name) = 0;
    virtual uint8_t nextCamera() = 0;
    // 255 when the camera is not in the container.
    virtual uint8_t getCameraIndex(ICamera* camera) = 0;
    virtual void addCamera(ICamera* camera, uint8_t inputIndex, const char* name) = 0;
    virtual void removeCamera(ICamera* camera) = 0;
    virtual void addRenderTarget(IRenderTarget* target) = 0;
    virtual void removeRenderTarget(IRenderTarget* target) = 0;
    virtual void setSpacePartitionManager(ISpacePartitionManager* manager) = 0;
    virtual void setFirstCameraListener(IBase* listener) = 0;
    virtual void setSecondCameraListener(IBase* listener) = 0;
    virtual void switchCamera(ICamera* camera) = 0;
    virtual void setDefaultInputIndex(uint8_t index) = 0;
};
