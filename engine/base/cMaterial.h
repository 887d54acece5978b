/*
 * Stores what a surface is drawn with: lighting and effect values, textures with their address
 * modes, a shader, a render state and an id. The values start from the defaults below and are
 * overwritten when cMaterialConfigResource::load runs with this material as its base. The material
 * manager then sets the id, adds the textures and sets the shader, in that order. Texture and
 * shader pointers are borrowed, so whoever deletes the material has to give the textures back
 * first.
 */
#pragma once

#include "engine/base/IMaterial.h"
#include "engine/base/tRenderState.h"

#include <vector>

// The material the class registry makes for MATERIAL; the material manager fills it from its
// ini file.
class cMaterial : public IMaterial {
public:
    cMaterial() = default;
    // Frees only its arrays: textures and shader belong to their caches.
    ~cMaterial() override = default;

    void print() override;
    void echo() override {}
    void preload() override { preloadMaterialResources(this); }
    void addTexture(ITexture* texture, int32_t addressMode) override;
    // The cast loses nothing, because addTexture refuses to go beyond 255 textures.
    uint8_t getNTexture() override { return static_cast<uint8_t>(textures.size()); }
    int32_t getTextureAddressMode(uint8_t index) override;
    ITexture* getTexture(uint8_t index) override;
    IShader* getShader() override { return shader; }
    // Swaps the pointer and nothing else: the shader held before is not released. Null is allowed
    // and makes getRenderState fall back to 0.
    void setShader(IShader* value) override { shader = value; }
    void setHardness(float value) override { hardness = value; }
    void setReflection(float value) override { reflection = value; }
    void setReflectionFactor(float value) override { reflectionFactor = value; }
    void setDetailMapScaleX(float value) override { detailMapScaleX = value; }
    void setDetailMapScaleY(float value) override { detailMapScaleY = value; }
    void setDiffuseR(float value) override { diffuseR = value; }
    void setDiffuseG(float value) override { diffuseG = value; }
    void setDiffuseB(float value) override { diffuseB = value; }
    void setSpecularR(float value) override { specularR = value; }
    void setSpecularG(float value) override { specularG = value; }
    void setSpecularB(float value) override { specularB = value; }
    void setRimStrength(float value) override { rimStrength = value; }
    void setRimSpecular(float value) override { rimSpecular = value; }
    void setRimReflection(float value) override { rimReflection = value; }
    void setVertexColorBlend(float value) override { vertexColorBlend = value; }
    void setSpecularGlowFactor(float value) override { specularGlowFactor = value; }
    void setNormalMapTile(float value) override { normalMapTile = value; }
    void setDepthBias(float value) override { depthBias = value; }
    void setDepthBiasSlopeScaled(float value) override { depthBiasSlopeScaled = value; }
    float getHardness() override { return hardness; }
    float getReflectionFactor() override { return reflectionFactor; }
    float getReflection() override { return reflection; }
    float getDetailMapScaleX() override { return detailMapScaleX; }
    float getDetailMapScaleY() override { return detailMapScaleY; }
    float getDiffuseR() override { return diffuseR; }
    float getDiffuseG() override { return diffuseG; }
    float getDiffuseB() override { return diffuseB; }
    float getSpecularR() override { return specularR; }
    float getSpecularG() override { return specularG; }
    float getSpecularB() override { return specularB; }
    float getRimStrength() override { return rimStrength; }
    float getRimSpecular() override { return rimSpecular; }
    float getRimReflection() override { return rimReflection; }
    float getVertexColorBlend() override { return vertexColorBlend; }
    float getSpecularGlowFactor() override { return specularGlowFactor; }
    float getNormalMapTile() override { return normalMapTile; }
    float getDepthBias() override { return depthBias; }
    float getDepthBiasSlopeScaled() override { return depthBiasSlopeScaled; }
    // Setting NUM_RENDERSTATES hands the choice back to the shader. The material manager may call
    // this after the ini value was set, and the last call wins.
    void setRenderState(int32_t state) override { renderState = state; }
    // With NUM_RENDERSTATES the shader's render state, or 0 without a shader.
    int32_t getRenderState() override;
    uint8_t getMaterialId() override { return materialId; }

    // Only the material manager gives ids.
    void setMaterialId(uint8_t id) { materialId = id; }

private:
    // These defaults last until a material file is loaded, which sets each float here again with
    // the reader's own defaults for missing keys. The two sets differ.
    float reflection = 1.0f;
    float hardness = 128.0f;
    float diffuseR = 1.0f;
    float diffuseG = 1.0f;
    float diffuseB = 1.0f;
    float specularR = 1.0f;
    float specularG = 1.0f;
    float specularB = 1.0f;
    // Stays 0 on a material without a file; a file that lacks the key gives 24.
    float detailMapScaleX = 0.0f;
    float detailMapScaleY = 0.0f;
    float rimStrength = 1.0f;
    float rimSpecular = 1.0f;
    float rimReflection = 1.0f;
    float vertexColorBlend = 0.0f;
    float specularGlowFactor = 0.0f;
    float reflectionFactor = 1.0f;
    // Stays 1 without a file; a file that lacks the key gives 2.8.
    float normalMapTile = 1.0f;
    float depthBias = 0.0f;
    float depthBiasSlopeScaled = 0.0f;
    // Runs parallel to textures: entry i is the address mode of texture i, so the two must grow
    // together.
    std::vector<int32_t> addressModes;
    // Entries may be null, so users of getTexture have to check what they get.
    std::vector<ITexture*> textures;
    IShader* shader = nullptr;
    int32_t renderState = NUM_RENDERSTATES;
    // Remains 0 until setMaterialId is called, so 0 alone does not tell whether an id was given.
    uint8_t materialId = 0;
};
