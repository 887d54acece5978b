#pragma once

#include "engine/kernel/IComponent.h"

#include <cstdint>

class ILodData;
struct cNearData;

// The bone palette a skinned object hands its render component: one 4 x 4 matrix per bone.
struct tSkinData {
    uint32_t nBones;
    float* matrices;
};

// What the scene objects ask of the drawable part of an object (slot 1). The renderer's
// render component implements it and adds the rest of its operations.
class IRenderComponent : public IComponent {
public:
    // The world matrix (16 floats) that the object's transform writes (update type 2).
    virtual float* getMatrixPointer() = 0;
    // The motion-blur history component of the object (slot 8), or NULL.
    virtual void setHistoryComponent(IComponent* history) = 0;
    virtual void setSkinData(tSkinData* skinData) = 0;
    // The surface's geometries and materials by distance, or NULL.
    virtual void setLodData(ILodData* lodData) = 0;
    virtual ILodData* getLodData() = 0;
    // The lights the object is drawn with: the near data its space partition component shares
    // (NULL: unlit).
    virtual void setLightData(cNearData* lightData) = 0;
    // A hidden component is not drawn. The replay system records and replays this flag.
    virtual void setHidden(bool hidden) = 0;
    virtual bool isHidden() = 0;
    // The colour the object is drawn with (1, 1, 1, 1 plain).
    virtual void setColor(float r, float g, float b, float a) = 0;
    // While the replay system plays a component back it freezes it, so that game code cannot
    // change its hide flag; only the replay render component keeps the flag (its setHidden then
    // does nothing), every other kind ignores it.
    virtual void setFrozen(bool frozen) { (void)frozen; }
};
