#pragma once

// Small textures for the material tests: a stand-in for a render target's texture view and
// a plain texture that is not a render resource.

#include "engine/base/IRenderResource.h"
#include "engine/base/ITexture.h"

class cTestTexture : public ITexture, public IRenderResource {
public:
    explicit cTestTexture(int32_t textureFormat = RENDER_TARGET) : format(textureFormat) {}
    void preload() override
    {
        ++preloads;
        stateFlags |= RESOURCE_LOADED;
    }
    int32_t getFormat() override { return format; }
    uint16_t getWidth() override { return 0; }
    uint16_t getHeight() override { return 0; }
    uint8_t* getData(uint8_t, uint8_t) override { return nullptr; }
    uint32_t getSize() override { return 0; }
    uint8_t getNumSurface() override { return 1; }
    uint8_t getNumMipMap() override { return 0; }
    void print() override { ++prints; }

    int32_t format;
    int preloads = 0;
    int prints = 0;
};
