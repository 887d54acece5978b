#pragma once

#include "engine/base/IMaterial.h"

#include <vector>

// The material drawn where no other is available: the error texture with the built-in error
// shader, and fixed values that no setter changes. The kernel singleton of ERROR_MATERIAL, but
// it carries the class id MATERIAL so that code treats it like any other material.
class cErrorMaterial : public IMaterial {
public:
    // Takes the ERROR_TEXTURE singleton, which must exist already.
    cErrorMaterial();
    // Deletes its shader; the error texture stays.
    ~cErrorMaterial() override;

    void print() override {}
    void echo() override {}
    void preload() override { preloadMaterialResources(this); }
    // The address mode is not kept: every texture repeats.
    void addTexture(ITexture* texture, int32_t addressMode) override;
    uint8_t getNTexture() override { return static_cast<uint8_t>(textures.size()); }
    int32_t getTextureAddressMode(uint8_t) override { return ADDRESS_REPEAT; }
    ITexture* getTexture(uint8_t index) override;
    IShader* getShader() override { return shader; }
    void setShader(IShader* value) override;
    void setHardness(float) override {}
    void setReflection(float) override {}
    void setReflectionFactor(float) override {}
    void setDetailMapScaleX(float) override {}
    void setDetailMapScaleY(float) override {}
    void setDiffuseR(float) override {}
    void setDiffuseG(float) override {}
    void setDiffuseB(float) override {}
    void setSpecularR(float) override {}
    void setSpecularG(float) override {}
    void setSpecularB(float) override {}
    void setRimStrength(float) override {}
    void setRimSpecular(float) override {}
    void setRimReflection(float) override {}
    void setVertexColorBlend(float) override {}
    void setSpecularGlowFactor(float) override {}
    void setNormalMapTile(float) override {}
    void setDepthBias(float) override {}
    void setDepthBiasSlopeScaled(float) override {}
    float getHardness() override { return 128.0f; }
    float getReflectionFactor() override { return 0.0f; }
    float getReflection() override { return 1.0f; }
    float getDetailMapScaleX() override { return 0.0f; }
    float getDetailMapScaleY() override { return 0.0f; }
    float getDiffuseR() override { return 1.0f; }
    float getDiffuseG() override { return 1.0f; }
    float getDiffuseB() override { return 1.0f; }
    float getSpecularR() override { return 1.0f; }
    float getSpecularG() override { return 1.0f; }
    float getSpecularB() override { return 1.0f; }
    float getRimStrength() override { return 1.0f; }
    float getRimSpecular() override { return 1.0f; }
    float getRimReflection() override { return 0.0f; }
    float getVertexColorBlend() override { return 1.0f; }
    float getSpecularGlowFactor() override { return 1.0f; }
    float getNormalMapTile() override { return 1.0f; }
    float getDepthBias() override { return 0.0f; }
    float getDepthBiasSlopeScaled() override { return 0.0f; }
    void setRenderState(int32_t state) override;
    // The shader's render state, or FLAT without a shader.
    int32_t getRenderState() override;
    uint8_t getMaterialId() override { return 0; }

private:
    std::vector<ITexture*> textures;
    IShader* shader = nullptr;
};

// Factory of ERROR_MATERIAL.
IBase* newErrorMaterial();
