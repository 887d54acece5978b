#pragma once

#include "engine/kernel/IComponent.h"

#include <cstdint>

// What the scene objects and the scene manager ask of the light part of an object (slot 4).
// The renderer's light component implements it and adds the rest of its operations.
class ILightComponent : public IComponent {
public:
    // The world matrix (16 floats) that the object's transform writes (update type 2).
    // Row 1 is the light's direction, row 3 its position.
    virtual float* getMatrixPointer() = 0;
    // What the renderer reads of a light: four floats each (the renderer uses three).
    virtual void getAttenuation(float* out) = 0;
    virtual void getColor(float* out) = 0;
    virtual float getEnergy() = 0;
    // Whether the light is the one that makes the specular highlight.
    virtual uint8_t getSpecular() = 0;
    // 0 directional, 1 point.
    virtual void setType(int32_t type) = 0;
    // What the light configuration sets: four floats of colour, the energy, whether the light
    // makes the specular highlight and whether it casts the sun's shadow.
    virtual void setColor(const float* values) = 0;
    virtual void setEnergy(float value) = 0;
    virtual void setSpecular(uint8_t value) = 0;
    virtual void setShadowCaster(uint8_t value) = 0;
};
