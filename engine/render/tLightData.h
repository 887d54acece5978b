#pragma once

#include <cstdint>

class ILightComponent;

// The lights that light one drawn object, as its light components hand them to the renderer.
// The renderer reads the first light of each list into its first bank, so a list that holds
// the specular light holds it first.
struct tLightData {
    ILightComponent** distantLights = nullptr;
    ILightComponent** pointLights = nullptr;
    float visibility = 1.0f;
    uint8_t nDistantLights = 0;
    uint8_t nPointLights = 0;
};
