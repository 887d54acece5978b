#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

class ICamera;
class IRenderTarget;
class ISpacePartitionManager;

// Told the active camera whenever the camera container switches (NULL when the last camera goes).
class ICameraListener {
public:
    virtual ~ICameraListener() = default;
    virtual void setCamera(ICamera* camera) = 0;
};

// The cameras of a level, by index and name, and the switching between them: the active camera
// is given to every render target of the container, to the scene's space partition manager and
// to two optional listeners, and its input component becomes the active one of input scope 0.
class ICameraContainer : public IBase {
public:
    static constexpr uint8_t NO_INPUT = 255;
    static constexpr uint8_t NO_CAMERA = 255;

    ICameraContainer() { classId = ClassID::CAMERA_CONTAINER; }

    virtual uint8_t getNumCameras() = 0;
    virtual ICamera* getCamera(uint8_t idx) = 0;
    virtual const char* getCameraName(uint8_t idx) = 0;
    // The first camera of exactly that name, or NULL.
    virtual ICamera* getCameraByName(const char* name) = 0;
    // Activates the next camera, after the last the first; answers its index.
    virtual uint8_t nextCamera() = 0;
    // 255 when the camera is not in the container.
    virtual uint8_t getCameraIndex(ICamera* camera) = 0;
    // inputIndex: the camera's input component in scope 0 (255 none). A camera already there
    // takes the new input index, and the name when one is given.
    virtual void addCamera(ICamera* camera, uint8_t inputIndex, const char* name) = 0;
    virtual void removeCamera(ICamera* camera) = 0;
    virtual void addRenderTarget(IRenderTarget* target) = 0;
    virtual void removeRenderTarget(IRenderTarget* target) = 0;
    // Set once.
    virtual void setSpacePartitionManager(ISpacePartitionManager* manager) = 0;
    virtual void setFirstCameraListener(ICameraListener* listener) = 0;
    virtual void setSecondCameraListener(ICameraListener* listener) = 0;
    virtual void switchCamera(ICamera* camera) = 0;
    // Activated for cameras without an input component.
    virtual void setDefaultInputIndex(uint8_t index) = 0;
};
