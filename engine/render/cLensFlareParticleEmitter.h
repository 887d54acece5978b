#pragma once

#include "engine/base/cNearData.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class IMaterial;
class IObject;
class IRenderTarget;
class IScriptComponent;
class ITexture;
class cLodData;
class cParticleGeometry;

// The parameter block of the lens-flare script. The game writes the sun's matrix, the query id,
// the scene and HUD cameras and the scales; the emitter writes the rest.
struct tLensFlareScriptRecord {
    static constexpr int NUM_LENSFLARE = 4;

    int32_t queryID;
    float* sunWorldMatrix;
    float* visibility;
    void* camera;
    void* hudCamera;
    float* particlePos;
    float* particleRotSize;
    float* uv;
    uint32_t* numParticlesPtr;
    float imageScale[NUM_LENSFLARE];
    float lengthScale[NUM_LENSFLARE];
};

class cLensFlareScriptNativeStruct : public NativeStruct {
public:
    cLensFlareScriptNativeStruct();
};

// Lays the four flares out on the screen line from the camera through the sun, in the HUD
// camera's space, and fades them with the sun's query like the sun's glow. Works on the
// particle geometry of the emitter that made it.
class cLensFlareScript : public IScript {
public:
    explicit cLensFlareScript(cParticleGeometry* geometry);

    IScriptEnvironment* createEnvironment() override;
    // Four particles, each showing its quarter of the texture.
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

private:
    cParticleGeometry* geometry;
    // The sun's position at the last move of the query point.
    glm::vec3 lastSunPosition{0.0f};
    bool sunPositionKnown = false;
};

class cLensFlareScriptResource : public IScriptResource {
public:
    explicit cLensFlareScriptResource(cParticleGeometry* geometry);
};

// The lens flare: four flare images of one texture, laid out and faded by the lens-flare
// script that the emitter runs on its own object (the PARTICLE_EMITTER kind for the renderer's
// lens-flare draw state).
class cLensFlareParticleEmitter : public IBase {
public:
    cLensFlareParticleEmitter();
    ~cLensFlareParticleEmitter() override;

    void print() override {}
    void echo() override {}
    virtual IObject* getObject() { return object; }
    // Not supported: the emitter runs its own script.
    virtual void setControlScript(IScriptComponent* script);
    virtual void setDepthRenderTarget(IRenderTarget* target);
    // "textures\<name>", the four flare images side by side.
    void setTexture(const char* name);

    IScriptComponent* getScriptComponent() const { return scriptComponent; }
    IMaterial* getMaterial() const { return material; }
    cParticleGeometry* getGeometry() const { return geometry; }
    float getVisibility() const { return nearData.factor; }

private:
    IObject* object = nullptr;
    cParticleGeometry* geometry = nullptr;
    IMaterial* material = nullptr;
    ITexture* texture = nullptr;
    std::vector<ITexture*> laterTextures;
    cLodData* lodData = nullptr;
    cLensFlareScriptResource* resource = nullptr;
    IScriptComponent* scriptComponent = nullptr;
    cNearData nearData;
};
