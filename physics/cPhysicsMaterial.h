#pragma once

#include "engine/base/IPhysics.h"

#include <string>

// A surface's friction and restitution. Bullet has one friction per body: the dynamic friction
// is the sliding one, which is what a body on the move feels. Anisotropy and the V values are
// kept for whoever asks, not simulated.
class cPhysicsMaterial : public IPhysicsMaterial {
public:
    explicit cPhysicsMaterial(const char* name);

    bool isConfigured() override { return configured; }
    void setAnisotropic(bool value) override;
    void setDirOfAnisotropy(const glm::vec4& direction) override;
    void setDynamicFriction(float value) override;
    void setStaticFriction(float value) override;
    void setDynamicFrictionV(float value) override;
    void setStaticFrictionV(float value) override;
    void setRestitution(float value) override;
    void setFrictionCombineMode(int32_t mode) override;
    void setRestitutionCombineMode(int32_t mode) override;

    // The combined value of two touching materials, by the first one's mode (the larger mode
    // wins when they differ, so that the pair answers the same in either order).
    static float combine(float a, int32_t modeA, float b, int32_t modeB);

    const std::string& getName() const { return name; }
    float getFriction() const { return dynamicFriction; }
    float getRestitution() const { return restitution; }
    int32_t getFrictionCombineMode() const { return frictionCombineMode; }
    int32_t getRestitutionCombineMode() const { return restitutionCombineMode; }

private:
    std::string name;
    bool configured = false;
    bool anisotropic = false;
    glm::vec4 dirOfAnisotropy{0.0f};
    // Until a configuration says otherwise: a surface with some grip that does not bounce.
    float dynamicFriction = 0.5f;
    float staticFriction = 0.5f;
    float dynamicFrictionV = 0.0f;
    float staticFrictionV = 0.0f;
    float restitution = 0.0f;
    int32_t frictionCombineMode = COMBINE_AVERAGE;
    int32_t restitutionCombineMode = COMBINE_AVERAGE;
};
