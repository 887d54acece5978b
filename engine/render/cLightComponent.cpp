/*
 * Copies the light's colour and attenuation in and out as plain values; resolving computes
 * nothing.
 */
#include "engine/render/cLightComponent.h"

#include <cstring>

cLightComponent::cLightComponent()
{
    classId = ClassID::LIGHT_COMPONENT;
}

bool cLightComponent::resolve()
{
    valid = 1;
    return true;
}

void cLightComponent::setAttenuation(const float* values)
{
    // The size is the member array's, so the caller must supply all four floats.
    std::memcpy(attenuation, values, sizeof(attenuation));
}

void cLightComponent::setColor(const float* values)
{
    std::memcpy(color, values, sizeof(color));
}

void cLightComponent::getAttenuation(float* out)
{
    std::memcpy(out, attenuation, sizeof(attenuation));
}

void cLightComponent::getColor(float* out)
{
    std::memcpy(out, color, sizeof(color));
}
