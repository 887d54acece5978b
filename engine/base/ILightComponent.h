#pragma once

#include "engine/kernel/IComponent.h"

// What the scene objects and the scene manager ask of the light part of an object (slot 4).
// The renderer's light component implements it and adds the rest of its operations.
class ILightComponent : public IComponent {
public:
    // The world matrix (16 floats) that the object's transform writes (update type 2).
    virtual float* getMatrixPointer() = 0;
};
