#pragma once

#include "engine/base/IRenderResource.h"
#include "engine/base/ITexture.h"

// A texture that stands for "whatever the renderer's substitute texture of this slot is": the
// singletons PLACEHOLDER_TEXTURE1 ... 4. A material may name one; the renderer draws the
// substitute set with setSubstituteTexture1 ... 4 in its place. It has no data, and it answers
// loaded and bound, so that nothing ever loads or binds it.
class cPlaceholderTexture : public ITexture, public IRenderResource {
public:
    cPlaceholderTexture() = default;

    void preload() override {}
    int32_t getFormat() override { return 0; }
    uint16_t getWidth() override { return 0; }
    uint16_t getHeight() override { return 0; }
    uint8_t* getData(uint8_t, uint8_t) override { return nullptr; }
    uint32_t getSize() override { return 0; }
    uint8_t getNumSurface() override { return 0; }
    uint8_t getNumMipMap() override { return 0; }

    void setRenderData(void*) override {}
    void* getRenderData() override { return nullptr; }
    void setStateFlags(uint8_t) override {}
    uint8_t getStateFlags() override { return RESOURCE_LOADED | RESOURCE_BINDED; }
    void setRenderDebugMessage(const char*) override {}
};

// Factory of PLACEHOLDER_TEXTURE1 ... 4.
IBase* newPlaceholderTexture();
