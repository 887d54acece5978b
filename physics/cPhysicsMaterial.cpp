/*
 * Stores the surface values a body reads and works out the shared value for two touching surfaces.
 * Each setter also marks the material as configured, and nothing clears that mark.
 */
#include "physics/cPhysicsMaterial.h"

#include <algorithm>

cPhysicsMaterial::cPhysicsMaterial(const char* name) : name(name ? name : "")
{
}

void cPhysicsMaterial::setAnisotropic(bool value)
{
    anisotropic = value;
    configured = true;
}

void cPhysicsMaterial::setDirOfAnisotropy(const glm::vec4& direction)
{
    dirOfAnisotropy = direction;
    configured = true;
}

void cPhysicsMaterial::setDynamicFriction(float value)
{
    dynamicFriction = value;
    configured = true;
}

void cPhysicsMaterial::setStaticFriction(float value)
{
    staticFriction = value;
    configured = true;
}

void cPhysicsMaterial::setDynamicFrictionV(float value)
{
    dynamicFrictionV = value;
    configured = true;
}

void cPhysicsMaterial::setStaticFrictionV(float value)
{
    staticFrictionV = value;
    configured = true;
}

void cPhysicsMaterial::setRestitution(float value)
{
    restitution = value;
    configured = true;
}

void cPhysicsMaterial::setFrictionCombineMode(int32_t mode)
{
    // An unknown mode is ignored and the old one stays, yet the material still counts as
    // configured.
    if (mode >= COMBINE_AVERAGE && mode <= COMBINE_MAX)
        frictionCombineMode = mode;
    configured = true;
}

void cPhysicsMaterial::setRestitutionCombineMode(int32_t mode)
{
    if (mode >= COMBINE_AVERAGE && mode <= COMBINE_MAX)
        restitutionCombineMode = mode;
    configured = true;
}

// Taking the larger mode makes the order of the two surfaces irrelevant. For 0.5 and 0.3, two
// averaging surfaces give 0.4, while COMBINE_MAX on either side gives 0.5.
float cPhysicsMaterial::combine(float a, int32_t modeA, float b, int32_t modeB)
{
    switch (std::max(modeA, modeB)) {
    case COMBINE_MIN: return std::min(a, b);
    case COMBINE_MULTIPLY: return a * b;
    case COMBINE_MAX: return std::max(a, b);
    default: return (a + b) * 0.5f;
    }
}
