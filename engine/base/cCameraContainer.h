#pragma once

#include "engine/base/ICameraContainer.h"

#include <string>
#include <vector>

// The camera container of a level (made through the class registry). Shadow-map targets take
// no camera; gray-buffer and white targets are left out of the space partition manager's
// camera pairs.
class cCameraContainer : public ICameraContainer {
public:
    cCameraContainer();
    ~cCameraContainer() override = default;

    uint8_t getNumCameras() override { return static_cast<uint8_t>(cameras.size()); }
    ICamera* getCamera(uint8_t idx) override;
    const char* getCameraName(uint8_t idx) override;
    ICamera* getCameraByName(const char* name) override;
    uint8_t nextCamera() override;
    uint8_t getCameraIndex(ICamera* camera) override;
    void addCamera(ICamera* camera, uint8_t inputIndex, const char* name) override;
    void removeCamera(ICamera* camera) override;
    void addRenderTarget(IRenderTarget* target) override;
    void removeRenderTarget(IRenderTarget* target) override;
    void setSpacePartitionManager(ISpacePartitionManager* manager) override;
    void setFirstCameraListener(ICameraListener* listener) override { firstListener = listener; }
    void setSecondCameraListener(ICameraListener* listener) override { secondListener = listener; }
    void switchCamera(ICamera* camera) override;
    void setDefaultInputIndex(uint8_t index) override { defaultInputIndex = index; }

    ICamera* getActiveCamera() const { return activeCamera; }
    uint8_t getActiveIndex() const { return aCamera; }
    uint8_t getInputIndex(uint8_t idx) const { return idx < inputIndices.size() ? inputIndices[idx] : NO_INPUT; }

private:
    struct tName {
        std::string text;
        bool present;
    };

    void activate(ICamera* camera);
    // The scene culls the target for the camera; recorded, so that only pairs this container
    // made are taken back (targets and the scene may come before or after the first camera).
    void pairWithScene(ICamera* camera, IRenderTarget* target);
    void unpairFromScene(ICamera* camera, IRenderTarget* target);

    struct tScenePair {
        ICamera* camera;
        IRenderTarget* target;
    };
    std::vector<tScenePair> scenePairs;

    ISpacePartitionManager* spacePartitionManager = nullptr;
    std::vector<IRenderTarget*> renderTargets;
    std::vector<ICamera*> cameras;
    std::vector<tName> cameraNames;
    std::vector<uint8_t> inputIndices;
    ICameraListener* firstListener = nullptr;
    ICameraListener* secondListener = nullptr;
    uint8_t aCamera = 0;
    uint8_t defaultInputIndex = NO_INPUT;
    ICamera* activeCamera = nullptr;
};
