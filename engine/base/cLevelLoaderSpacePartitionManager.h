#pragma once

#include "engine/base/scene/ISpacePartitionManager.h"

#include <cfloat>
#include <cstdint>
#include <vector>

// Stands for the scene's space partition manager while a level builds: the components and
// lights that the level's objects add are recorded and reach the real manager when the level
// commits, so that nothing of a half-built level is culled. Camera pairs are recorded and
// removed but never passed on.
class cLevelLoaderSpacePartitionManager : public ISpacePartitionManager {
public:
    // The float setting's value for "not set".
    static constexpr float FLOAT_SETTING_UNSET = FLT_MAX;

    struct tComponentRecord {
        cSpacePartitionComponent* component;
        uint32_t argument;
    };
    struct tCameraRecord {
        ICamera* camera;
        IRenderTarget* renderTarget;
    };

    explicit cLevelLoaderSpacePartitionManager(ISpacePartitionManager* spacePartitionManager);

    bool resolve() override { return false; }

    void addSpacePartitionComponent(cSpacePartitionComponent* component, uint8_t individual) override;
    void removeSpacePartitionComponent(cSpacePartitionComponent* component) override;
    void addCamera(ICamera* camera, IRenderTarget* renderTarget) override;
    void removeCamera(ICamera* camera, IRenderTarget* renderTarget) override;
    void addLight(ILightComponent* light) override;
    void addSecondLight(IComponent* component) override;
    // Drops the component from both light lists.
    void removeLight(IComponent* component) override;
    void clear() override {}
    void resetVisibility() override {}
    void setFloatSetting(float value) override { floatSetting = value; }
    void getBounds(const glm::vec4*, glm::vec4&, glm::vec4&, int, float) override {}
    void getShadowCasterBounds(ICamera*, glm::vec4&, glm::vec4&, void*) override {}
    void setPointerSetting(void* setting) override { pointerSetting = setting; }

    // Replays the components, the two light lists and the set settings into the real manager
    // and empties what it replayed.
    void commitChanges();

    uint32_t getNumComponents() const { return static_cast<uint32_t>(components.size()); }
    uint32_t getNumCameras() const { return static_cast<uint32_t>(cameras.size()); }

private:
    std::vector<tComponentRecord> components;
    ISpacePartitionManager* spacePartitionManager;
    std::vector<ILightComponent*> lights;
    std::vector<IComponent*> secondLights;
    std::vector<tCameraRecord> cameras;
    float floatSetting = FLOAT_SETTING_UNSET;
    void* pointerSetting = nullptr;
};
