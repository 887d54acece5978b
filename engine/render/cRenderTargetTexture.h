#pragma once

#include "engine/base/IRenderResource.h"
#include "engine/base/ITexture.h"

#include <cstdint>

// The texture view of a render target, so that materials can sample what the target drew. It
// holds no pixels: the renderer puts the device texture into its render data when it binds the
// target. Its size is the next power of two at or above the target's.
class cRenderTargetTexture : public ITexture, public IRenderResource {
public:
    cRenderTargetTexture();

    void preload() override {}
    int32_t getFormat() override { return RENDER_TARGET; }
    uint16_t getWidth() override { return width; }
    uint16_t getHeight() override { return height; }
    // A view has no data in memory: each of these reports the call and answers 0.
    uint8_t* getData(uint8_t miplevel, uint8_t surface) override;
    uint32_t getSize() override;
    uint8_t getNumSurface() override;
    uint8_t getNumMipMap() override;

    // Always loaded and bound: the renderer never binds a view on its own.
    uint8_t getStateFlags() override { return RESOURCE_LOADED | RESOURCE_BINDED; }
    void setStateFlags(uint8_t flags) override;

    // Sizes of the target; the view keeps their powers of two.
    void setTargetWidth(uint16_t targetWidth) { width = nextPowerOfTwo(targetWidth); }
    void setTargetHeight(uint16_t targetHeight) { height = nextPowerOfTwo(targetHeight); }
    bool isCube() const { return cube != 0; }
    void setCube(bool value) { cube = value ? 1 : 0; }

    static uint16_t nextPowerOfTwo(uint16_t value);

private:
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t cube = 0;
};
