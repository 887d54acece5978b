#pragma once

#include "engine/render/cRenderTarget.h"

// A cascaded sun shadow map (type 4): the map takes the sun camera and hands the renderer the
// split depths; its cascades (sub targets, up to four) each take a split's light camera and
// draw the shadow casters' depth into one colour channel of the map's surface (cascade 0 red,
// 1 green, 2 blue). Both the map and its cascades list every component.
class cRenderTargetCascadedShadowMap : public cRenderTarget {
public:
    static constexpr uint8_t MAX_NUM_VIEW_FRUSTUM_SPLIT = 4;

    cRenderTargetCascadedShadowMap() = default;
    // The split cameras have no transform to withdraw the view matrix from.
    ~cRenderTargetCascadedShadowMap() override;

    bool resolve() override;
    // Also to every cascade.
    void addRenderComponent(IRenderComponent* component) override;
    void removeRenderComponent(IRenderComponent* component) override;
    // Stored only: the camera's matrices are read as they are when the target draws.
    void setCamera(ICamera* camera) override;
    // At most four cascades; a cascade's index is its position.
    void addSubRenderTarget(IRenderTarget* target) override;

    uint8_t getCascadeIndex() const { return cascadeIndex; }
    cRenderTargetCascadedShadowMap* getParentMap() const { return parentMap; }

    // The cascade's texture matrix, V x P x (scale 0.5, -0.5, 1) x (translate 0.5, 0.5, 0):
    // clip space onto texture coordinates.
    static glm::mat4 textureMatrix(const float* view, const float* projection);

protected:
    // The camera's matrices to the renderer; answers the texture matrix (NULL camera: none).
    bool setCascadeMatrices(glm::mat4& texture);
    // The list in order, unsorted: the LOD data's shadow geometry and material (key -3), normal
    // render mode only.
    void drawShadowCasters();

    cRenderTargetCascadedShadowMap* parentMap = nullptr;
    uint8_t cascadeIndex = 0;
};

// The second form (type 5): every target of this kind draws depth only, into its own depth
// texture, with its camera, and keeps its texture matrix for the targets that sample it. Each
// construction takes the next of the cascade indices 0, 1, 2.
class cRenderTargetCascadedShadowMap_v2 : public cRenderTargetCascadedShadowMap {
public:
    cRenderTargetCascadedShadowMap_v2();

    bool resolve() override;
    const float* getSplitMatrix() override { return &splitMatrix[0][0]; }

private:
    static uint8_t nextCascadeIndex;

    glm::mat4 splitMatrix{1.0f};
};
