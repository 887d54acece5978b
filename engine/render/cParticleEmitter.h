#pragma once

#include "engine/kernel/IBase.h"

class IMaterial;
class IObject;
class IRenderComponent;
class IRenderTarget;
class IScriptComponent;
class IScriptEnvironment;
class ITexture;
class cLodData;
class cParticleGeometry;
class cSparkEmitterGeometry;

// The effect emitters: drawable objects whose particles game scripts move. An emitter owns a
// fixed-size geometry and, given the script component that drives it, writes the addresses of
// the geometry's arrays and count into the script's parameter block; the script then writes
// particles in place each frame and the renderer draws as many as the count says. The engine
// simulates nothing.
//
// Each draws with a texture and a shader of the game's content: the particle emitter soft
// smoke ("particle"), the polygon emitter ground strips such as skid marks ("polygonemitter"),
// the spark emitter spark trails ("sparkemitter").
class cParticleEmitter : public IBase {
public:
    cParticleEmitter();
    // The renderer drops the geometry's and the material's device objects; everything made here
    // goes. A depth texture belongs to its render target and stays.
    ~cParticleEmitter() override;

    void print() override {}
    void echo() override {}
    virtual IObject* getObject() { return object; }
    // The script goes into the object's script slot; its parameters "particlePos",
    // "particleColor", "particleRotSize" and "nParticle" receive the arrays' and the count's
    // addresses, and "objectMatrix" follows the object's world matrix.
    virtual void setControlScript(IScriptComponent* script);
    // Particles fade against the target's depth (the shader's SOFT_PARTICLE define).
    virtual void setDepthRenderTarget(IRenderTarget* target);

    cParticleGeometry* getGeometry() const { return geometry; }
    IMaterial* getMaterial() const { return material; }

protected:
    cParticleEmitter(ClassID id, const char* textureFile, const char* shaderName, const char* renderComponentName);
    // What both kinds do with their script: the script slot, the positions, colours and count.
    // Answers the script's environment.
    IScriptEnvironment* takeScript(IScriptComponent* script);

    IObject* object = nullptr;
    cParticleGeometry* geometry = nullptr;
    IMaterial* material = nullptr;
    ITexture* texture = nullptr;
    cLodData* lodData = nullptr;
};

class cPolygonEmitter : public cParticleEmitter {
public:
    cPolygonEmitter();

    // "particlePos", "particleColor" and "nParticle".
    void setControlScript(IScriptComponent* script) override;
    // The polygon emitter has no depth target.
    void setDepthRenderTarget(IRenderTarget*) override {}
};

class cSparkEmitter : public IBase {
public:
    cSparkEmitter();
    ~cSparkEmitter() override;

    void print() override {}
    void echo() override {}
    // The spark emitter has no object: its script's "particlePos", "particleColor",
    // "particleSize" and "particleNum" receive the addresses.
    virtual void setControlScript(IScriptComponent* script);
    virtual IRenderComponent* getRenderComponent() { return renderComponent; }

    cSparkEmitterGeometry* getGeometry() const { return geometry; }

private:
    cSparkEmitterGeometry* geometry = nullptr;
    IRenderComponent* renderComponent = nullptr;
    IMaterial* material = nullptr;
    ITexture* texture = nullptr;
    cLodData* lodData = nullptr;
};

// Shared by the emitters: the material with the texture and the named shader from the shader
// manager, and the render component that draws the geometry with it.
IMaterial* makeEmitterMaterial(ITexture* texture, const char* shaderName);
IRenderComponent* makeEmitterRenderComponent(const char* name, cLodData* lodData);
// Drops the device objects of the geometry and the material, then both (and the texture).
void releaseEmitterResources(IBase* geometry, IMaterial* material, ITexture* texture);
