#pragma once

#include "engine/base/IRenderComponent.h"
#include "engine/render/tLightData.h"

#include <cstddef>
#include <cstdint>
#include <new>

class IHistoryComponent;
struct tDamageData;

// The drawable part of an object (component slot 1): the unit render targets list and draw. It
// holds the object's world matrix and world position (written by the object's transform), the
// LOD data that supplies geometry and material by distance, the per-draw data blocks, the
// motion-blur history, a colour, the hidden flag, the render mode and two masks with one bit
// per render target: membership (added to the target) and listing (listed there for drawing).
// It does no per-frame work of its own.
// Laid out for the drawing loop, which touches thousands a frame: on a line of its own each
// (64-byte aligned), the world matrix fills the second line, the colour and the per-draw
// pointers the third, and the world position (the sort key's), the hidden flag and the render
// mode share the fourth; the first, with the masks, is not read a frame. Three lines a draw,
// and one for a sort key made apart from the draw.
// Components of this size (this class and derived ones that add nothing) are made in slabs of
// slots, each in the first slab with room at its lowest free slot: a level's components stand
// side by side in the order they were made, not between the objects and transforms made with
// them, so a frame's walk over thousands of them touches few pages and lines.
class alignas(64) cRenderComponent : public IRenderComponent {
public:
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, std::size_t size, std::align_val_t alignment) noexcept;
    // When a constructor throws after the nothrow form.
    static void operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept;

    // What a render target does with the component.
    enum tRenderMode : int32_t {
        RENDER_MODE_NORMAL = 0,
        RENDER_MODE_INTERMEDIATE = 1,  // as debug line geometry, without per-draw data
        RENDER_MODE_HOOKED = 2,        // the renderer's per-component hook first, then normally
    };

    cRenderComponent();
    // Withdraws the world position from the object's transform.
    ~cRenderComponent() override;

    // Once: the link object -> component.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    // Registers the world position with the object's transform.
    void setObject(IObject* object) override;

    void setLodData(ILodData* data) override { lodData = data; }
    // Final, as the others the drawing loop asks of every component: called without the
    // object's virtual table, which would be one more line of memory a draw.
    ILodData* getLodData() final { return lodData; }
    void setLightData(tLightData* data) override { lightData = data; }
    void setSkinData(tSkinData* data) override { skinData = data; }
    void setDamageData(tDamageData* data) { damageData = data; }
    // Three floats (u offset, v offset, 0), owned by the script that made them, or NULL.
    void setUvData(float* data) { uvData = data; }
    // NULL or a component that is no history component: none.
    void setHistoryComponent(IComponent* history) override;
    // A new component of the registry's RENDER_COMPONENT kind with the same LOD data.
    virtual cRenderComponent* clone();
    float* getMatrixPointer() final { return worldMatrix; }
    int32_t getRenderMode() const { return renderMode; }
    void setRenderMode(int32_t mode) { renderMode = mode; }
    void setHidden(bool value) override { hidden = value ? 1 : 0; }
    bool isHidden() final { return hidden != 0; }
    void setColor(float r, float g, float b, float a) override;
    void setAlpha(float alpha) { color[3] = alpha; }
    // Mode 2 becomes 0, any other mode 2.
    void toggleRenderMode() { renderMode = renderMode == RENDER_MODE_HOOKED ? RENDER_MODE_NORMAL : RENDER_MODE_HOOKED; }

    IObject* getObject() const { return object; }
    const float* getColor() const { return color; }
    const float* getWorldPosition() const { return worldPosition; }
    tLightData* getLightData() const { return lightData; }
    tSkinData* getSkinData() const { return skinData; }
    tDamageData* getDamageData() const { return damageData; }
    const float* getUvData() const { return uvData; }
    IHistoryComponent* getHistoryComponent() const { return historyComponent; }

    // The render targets' bits: the target bit is set in membership when the component is added
    // and in listing while the target lists it.
    uint64_t membershipMask = 0;
    uint64_t listingMask = 0;

protected:
    uint8_t inserted = 0;
    alignas(64) float worldMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    alignas(16) float color[4] = {1, 1, 1, 1};
    ILodData* lodData = nullptr;
    float* uvData = nullptr;
    tLightData* lightData = nullptr;
    tSkinData* skinData = nullptr;
    tDamageData* damageData = nullptr;
    IHistoryComponent* historyComponent = nullptr;
    alignas(16) float worldPosition[4] = {0, 0, 0, 1};
    IObject* object = nullptr;
    int32_t renderMode = RENDER_MODE_NORMAL;
    uint8_t hidden = 0;
};
