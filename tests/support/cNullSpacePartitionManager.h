/*
 * Accepts components, cameras and lights and forgets them at once, so no order of adding and
 * removing matters and there is nothing for clear() to drop.
 */
#pragma once

#include "engine/base/scene/ISpacePartitionManager.h"

// A space partition manager that does nothing; tests override what they watch.
class cNullSpacePartitionManager : public ISpacePartitionManager {
public:
    bool resolve() override { return true; }
    void addSpacePartitionComponent(cSpacePartitionComponent*, uint8_t) override {}
    void removeSpacePartitionComponent(cSpacePartitionComponent*) override {}
    void addCamera(ICamera*, IRenderTarget*) override {}
    void removeCamera(ICamera*, IRenderTarget*) override {}
    void addLight(ILightComponent*) override {}
    void addSecondLight(IComponent*) override {}
    void removeLight(IComponent*) override {}
    void clear() override {}
    void resetVisibility() override {}
    void setFloatSetting(float) override {}
    // Writes to neither of the vectors taken by reference: they keep the caller's values, so code
    // that reads them afterwards needs an override.
    void getBounds(const glm::vec4*, glm::vec4&, glm::vec4&, int, float) override {}
    void getShadowCasterBounds(ICamera*, glm::vec4&, glm::vec4&, void*) override {}
    void setPointerSetting(void*) override {}
};
