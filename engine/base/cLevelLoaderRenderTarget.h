#pragma once

#include "engine/base/IRenderTarget.h"

#include <cstdint>
#include <vector>

// Stands for one render target of a level while the level builds: render components added to
// it are recorded and reach the real target only when the level commits, so that nothing of a
// half-built level is drawn. Visibility and the type are passed through; every other operation
// does nothing.
class cLevelLoaderRenderTarget : public IRenderTarget {
public:
    explicit cLevelLoaderRenderTarget(IRenderTarget* renderTarget);
    // Forgets the records without passing them on.
    ~cLevelLoaderRenderTarget() override = default;

    bool resolve() override { return true; }

    void addWindowComponent(IWindowComponent*) override {}
    // Repeats are recorded as often as they come.
    void addRenderComponent(IRenderComponent* component) override;
    // A recorded component is dropped (every record of it); any other goes to the real target.
    void removeRenderComponent(IRenderComponent* component) override;
    void setRenderComponentVisible(IRenderComponent* component, uint8_t visible, float distance) override;
    void setRenderComponentsVisible(const tRenderComponentVisibility*, uint32_t) override {}
    void setCamera(ICamera*) override {}
    ITexture* getTexture() override { return nullptr; }
    ITexture* getDepthTexture() override { return nullptr; }
    ITexture* getAuxiliaryTexture() override { return nullptr; }
    void setType(int32_t) override {}
    int32_t getType() override;
    void setSortMode(int32_t) override {}
    void setX(int32_t) override {}
    void setY(int32_t) override {}
    int32_t getX() override { return 0; }
    int32_t getY() override { return 0; }
    void setWidth(uint16_t) override {}
    void setHeight(uint16_t) override {}
    uint16_t getWidth() override { return 0; }
    uint16_t getHeight() override { return 0; }
    uint8_t getId() override { return 0; }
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

    void setRenderData(void*) override {}
    void* getRenderData() override { return nullptr; }
    void setStateFlags(uint8_t) override {}
    uint8_t getStateFlags() override { return 0; }

    // The recorded components go to the real target in recording order and are forgotten.
    void commitChanges();

    IRenderTarget* getRenderTarget() const { return renderTarget; }
    uint32_t getNumRecords() const { return static_cast<uint32_t>(records.size()); }

private:
    IRenderTarget* renderTarget;
    std::vector<IRenderComponent*> records;
};
