#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

class IShader;
class ITexture;

// What the renderer needs besides geometry to draw a surface: textures with their address
// modes, a shader, a render state (tRenderState), lighting and effect values, and the material
// id by which render targets sort what they draw. A material does not own its textures or its
// shader.
class IMaterial : public IBase {
public:
    // Texture address modes.
    enum : int32_t { ADDRESS_REPEAT = 0, ADDRESS_CLAMP = 1, ADDRESS_MIRROR = 2 };
    // A material holds at most this many textures: the count is one byte.
    static constexpr int MAX_TEXTURES = 255;

    IMaterial() { classId = ClassID::MATERIAL; }

    virtual void preload() = 0;
    virtual void addTexture(ITexture* texture, int32_t addressMode) = 0;
    virtual uint8_t getNTexture() = 0;
    virtual int32_t getTextureAddressMode(uint8_t index) = 0;
    virtual ITexture* getTexture(uint8_t index) = 0;
    virtual IShader* getShader() = 0;
    virtual void setShader(IShader* shader) = 0;
    virtual void setHardness(float value) = 0;
    virtual void setReflection(float value) = 0;
    virtual void setReflectionFactor(float value) = 0;
    virtual void setDetailMapScaleX(float value) = 0;
    virtual void setDetailMapScaleY(float value) = 0;
    virtual void setDiffuseR(float value) = 0;
    virtual void setDiffuseG(float value) = 0;
    virtual void setDiffuseB(float value) = 0;
    virtual void setSpecularR(float value) = 0;
    virtual void setSpecularG(float value) = 0;
    virtual void setSpecularB(float value) = 0;
    virtual void setRimStrength(float value) = 0;
    virtual void setRimSpecular(float value) = 0;
    virtual void setRimReflection(float value) = 0;
    virtual void setVertexColorBlend(float value) = 0;
    virtual void setSpecularGlowFactor(float value) = 0;
    virtual void setNormalMapTile(float value) = 0;
    virtual void setDepthBias(float value) = 0;
    virtual void setDepthBiasSlopeScaled(float value) = 0;
    virtual float getHardness() = 0;
    virtual float getReflectionFactor() = 0;
    virtual float getReflection() = 0;
    virtual float getDetailMapScaleX() = 0;
    virtual float getDetailMapScaleY() = 0;
    virtual float getDiffuseR() = 0;
    virtual float getDiffuseG() = 0;
    virtual float getDiffuseB() = 0;
    virtual float getSpecularR() = 0;
    virtual float getSpecularG() = 0;
    virtual float getSpecularB() = 0;
    virtual float getRimStrength() = 0;
    virtual float getRimSpecular() = 0;
    virtual float getRimReflection() = 0;
    virtual float getVertexColorBlend() = 0;
    virtual float getSpecularGlowFactor() = 0;
    virtual float getNormalMapTile() = 0;
    virtual float getDepthBias() = 0;
    virtual float getDepthBiasSlopeScaled() = 0;
    virtual void setRenderState(int32_t state) = 0;
    virtual int32_t getRenderState() = 0;
    virtual uint8_t getMaterialId() = 0;
};

// Preloads each texture, then the shader, that is neither loaded nor bound.
void preloadMaterialResources(IMaterial* material);
