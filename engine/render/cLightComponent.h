#pragma once

#include "engine/base/ILightComponent.h"

#include <cstdint>

// The light part of an object (component slot 4): colour, energy, attenuation, type and flags.
// The object's transform writes its world matrix: row 1 is the light's direction, row 3 its
// position. A plain data holder outside the dependency graph.
class alignas(16) cLightComponent : public ILightComponent {
public:
    enum tLightType : int32_t { DIRECTIONAL = 0, POINT = 1 };

    cLightComponent();

    // The light takes no part in the dependency graph.
    void insert(cDependencyGraph*, int) override {}
    void remove(cDependencyGraph*) override {}
    bool resolve() override;
    void setObject(IObject* owner) override { object = owner; }

    // Four floats each; the renderer uses the first three.
    void setAttenuation(const float* values);
    void setColor(const float* values) override;
    // Only kept: nothing reads it.
    void setLightParameter(float value) { lightParameter = value; }
    void setEnergy(float value) override { energy = value; }
    void setType(int32_t value) override { type = value; }
    void setSpecular(uint8_t value) override { specular = value; }
    void setShadowCaster(uint8_t value) override { shadowCaster = value; }
    void getAttenuation(float* out) override;
    void getColor(float* out) override;
    float getLightParameter() const { return lightParameter; }
    float getEnergy() override { return energy; }
    float* getMatrixPointer() override { return worldMatrix; }
    int32_t getType() const { return type; }
    uint8_t getSpecular() override { return specular; }
    uint8_t getShadowCaster() const { return shadowCaster; }
    IObject* getObject() const { return object; }

private:
    alignas(16) float worldMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    alignas(16) float color[4] = {1, 1, 1, 0};
    alignas(16) float attenuation[4] = {0, 0, 1, 0};
    int32_t type = DIRECTIONAL;
    float lightParameter = 10.0f;
    float energy = 1.0f;
    IObject* object = nullptr;
    uint8_t specular = 1;
    uint8_t shadowCaster = 0;
};
