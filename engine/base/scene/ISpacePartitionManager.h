#pragma once

#include "engine/kernel/IComponent.h"
#include "engine/kernel/IDependencyNode.h"

#include <glm/glm.hpp>

#include <cstdint>

class ICamera;
class ILightComponent;
class IRenderTarget;
class cSpacePartitionComponent;

// What the level (and the level loader's recording proxy) asks of the scene manager: which
// objects exist where, which camera draws into which render target, and the scene's lights.
class ISpacePartitionManager : public IDependencyNode {
public:
    ISpacePartitionManager() { classId = ClassID::SPACE_PARTITION_MANAGER; }

    // individual: the component is tested on its own for every camera instead of sitting in
    // the trees.
    virtual void addSpacePartitionComponent(cSpacePartitionComponent* component, uint8_t individual) = 0;
    virtual void removeSpacePartitionComponent(cSpacePartitionComponent* component) = 0;
    virtual void addCamera(ICamera* camera, IRenderTarget* renderTarget) = 0;
    virtual void removeCamera(ICamera* camera, IRenderTarget* renderTarget) = 0;
    virtual void addLight(ILightComponent* light) = 0;
    virtual void addSecondLight(IComponent* component) = 0;
    virtual void removeLight(IComponent* component) = 0;
    // Empties the trees; the next pass builds them again.
    virtual void clear() = 0;
    virtual void resetVisibility() = 0;
    virtual void setFloatSetting(float value) = 0;
    // The bounds of what a set of eight points sees; the quad-tree manager does nothing here.
    virtual void getBounds(const glm::vec4* points, glm::vec4& centre, glm::vec4& halfExtents, int value,
                           float limit) = 0;
    virtual void getShadowCasterBounds(ICamera* camera, glm::vec4& centre, glm::vec4& halfExtents, void* unused) = 0;
    // A pointer setting the level loader's proxy passes on; the quad-tree manager ignores it.
    virtual void setPointerSetting(void* setting) = 0;
};
