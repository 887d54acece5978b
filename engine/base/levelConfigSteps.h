#pragma once

// The steps that the level, light and environment configuration kinds share: the renderer's
// global image values, the sun's position, and the directional lights with the shadow caster.

#include <cstdint>
#include <vector>

class IBase;
class IObject;
class cConfigReader;
class cLight;

// Fog, bloom, colour correction, vertex-colour blend and shadow hardness, every key with its
// default: each load sets all of them.
void applyImageKeys(cConfigReader& reader);
// Places the sun object at ("sun_posX", "sun_posY", "sun_posZ") and moves its query vertex.
void applySunPosition(cConfigReader& reader, IObject* sunObject);

// The directional lights of a level ("numLight" of "light<i>_...") and the light that casts
// the sun's shadow. Lights stand in the scene manager while they live.
class cDirectionalLights {
public:
    // Light and shadow indices are eight bits: "numLight" is held to this.
    static constexpr int MAX_LIGHTS = 255;

    cDirectionalLights() = default;
    // Takes the light from every camera, deletes the shadow caster and every light.
    ~cDirectionalLights();
    cDirectionalLights(const cDirectionalLights&) = delete;
    cDirectionalLights& operator=(const cDirectionalLights&) = delete;

    // Reads the lights. With rebuild every light is made anew (the light kind); otherwise the
    // list is resized and the lights below the old count are kept (the environment kind). The
    // sun object, when given, turns along the specular light. Every camera gets the shadow
    // caster. Answers the shadow direction.
    void load(cConfigReader& reader, const char* fileName, bool rebuild, IObject* sunObject,
              const std::vector<IBase*>& cameras);

    uint32_t getNLight() const { return static_cast<uint32_t>(lights.size()); }
    cLight* getLight(uint32_t index) const { return index < lights.size() ? lights[index] : nullptr; }
    cLight* getShadowCaster() const { return shadowCaster; }
    // The direction of the shadow caster read by the last load.
    const float* getShadowDirection() const { return shadowDirection; }
    // Forgets a camera that goes away before the lights.
    void setCameras(const std::vector<IBase*>& cameras) { lightCameras = cameras; }

private:
    // Out of the scene manager and deleted.
    static void deleteLight(cLight* light);

    std::vector<cLight*> lights;
    cLight* shadowCaster = nullptr;
    std::vector<IBase*> lightCameras;
    float shadowDirection[3] = {0.0f, 1.0f, 0.0f};
};
