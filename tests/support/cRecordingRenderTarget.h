/*
 * Stands in for a render target where a test checks what was handed to it. A few calls store their
 * argument in public fields, which the test reads directly; the others do nothing or answer a
 * constant, so most setters have no effect on the matching getter.
 */
#pragma once

#include "engine/base/IRenderTarget.h"

#include <cstdint>
#include <vector>

class ICamera;

// A render target that draws nothing: it keeps its type, the camera it was given, the render
// components added to it and the words of its inserts into the graph.
class cRecordingRenderTarget : public IRenderTarget {
public:
    explicit cRecordingRenderTarget(int32_t type = 0) : type(type) {}
    bool resolve() override { return true; }
    // The graph is not touched, so nothing is linked; only the word is kept, one entry per call.
    void insert(cDependencyGraph*, int word) override { inserts.push_back(word); }
    void addWindowComponent(IWindowComponent*) override {}
    // Entries stay in call order, duplicates included, and removeRenderComponent() does not take
    // them out again.
    void addRenderComponent(IRenderComponent* component) override { components.push_back(component); }
    void removeRenderComponent(IRenderComponent*) override {}
    void setRenderComponentVisible(IRenderComponent*, uint8_t, float) override {}
    void setRenderComponentsVisible(const tRenderComponentVisibility*, uint32_t) override {}
    void setCamera(ICamera* value) override
    {
        camera = value;
        // Counts calls, not changes: setting the same camera twice gives 2, and so does setting a
        // camera and then null.
        ++nSetCamera;
    }
    ITexture* getTexture() override { return nullptr; }
    ITexture* getDepthTexture() override { return nullptr; }
    ITexture* getAuxiliaryTexture() override { return nullptr; }
    void setType(int32_t value) override { type = value; }
    int32_t getType() override { return type; }
    void setSortMode(int32_t) override {}
    void setX(int32_t) override {}
    void setY(int32_t) override {}
    int32_t getX() override { return 0; }
    int32_t getY() override { return 0; }
    void setWidth(uint16_t) override {}
    void setHeight(uint16_t) override {}
    // Width and height stay 1 whatever is set, so a ratio of the two is 1 and not a division by
    // zero.
    uint16_t getWidth() override { return 1; }
    uint16_t getHeight() override { return 1; }
    // Each target answers 1, so targets cannot be told apart by this id.
    uint8_t getId() override { return 1; }
    void setId(uint8_t) override {}
    void setUseDefaultDepthSurface(int32_t) override {}
    void addSubRenderTarget(IRenderTarget*) override {}
    uint8_t getNumSubRenderTargets() override { return 0; }
    IRenderTarget* getSubRenderTarget(uint8_t) override { return nullptr; }
    void setFrameCounterStopped(uint8_t) override {}
    void unproject(float*) override {}
    void project(float*) override {}
    void setSubstituteTexture(ITexture*) override {}
    void setShadowTarget1(IRenderTarget*) override {}
    void setShadowTarget2(IRenderTarget*) override {}
    void setShadowTarget3(IRenderTarget*) override {}

    int32_t type;
    ICamera* camera = nullptr;
    int nSetCamera = 0;
    std::vector<IRenderComponent*> components;
    std::vector<int> inserts;
};
