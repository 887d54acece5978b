#pragma once

#include "engine/base/IRenderResource.h"
#include "engine/base/ITexture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The castle games' capture flash: a texture held only in memory, 32-bit 0xAARRGGBB texels in
// rows from the top, one surface, no mip levels, every byte zero (transparent) when made. The
// level rules paint the captured pixels white and set state flag 4 (RESOURCE_DYNAMIC) so that
// the renderer uploads the pixels again; the game's material "whiteFlash" draws it. The first
// castle game makes it 1024 x 1024, the third 2048 x 1024.
class cBrastelWhiteFlashTexture : public ITexture, public IRenderResource {
public:
    explicit cBrastelWhiteFlashTexture(uint16_t width = 1024, uint16_t height = 1024);

    void print() override {}
    void echo() override {}
    // Marks the texture loaded; the pixels stay as they are.
    void preload() override { stateFlags |= RESOURCE_LOADED; }
    int32_t getFormat() override { return ARGB32; }
    uint16_t getWidth() override { return width; }
    uint16_t getHeight() override { return height; }
    // The one pixel block, whatever level and surface are asked for.
    uint8_t* getData(uint8_t, uint8_t) override { return pixels.data(); }
    uint32_t getSize() override { return static_cast<uint32_t>(pixels.size()); }
    uint8_t getNumSurface() override { return 1; }
    uint8_t getNumMipMap() override { return 0; }

private:
    uint16_t width;
    uint16_t height;
    std::vector<uint8_t> pixels;
};
