#pragma once

#include "engine/base/IRenderResource.h"
#include "engine/base/ITexture.h"

#include <vector>

// The texture drawn in place of one that failed: orange and black diagonal stripes. The
// kernel singleton of ERROR_TEXTURE, but it carries the class id TEXTURE so that code treats
// it like any other texture.
class cErrorTexture : public ITexture, public IRenderResource {
public:
    static constexpr uint16_t SIZE = 128;

    cErrorTexture() = default;

    void print() override {}
    void echo() override {}
    void preload() override;
    int32_t getFormat() override { return format; }
    uint16_t getWidth() override { return width; }
    uint16_t getHeight() override { return height; }
    uint8_t* getData(uint8_t miplevel, uint8_t surface) override;
    uint32_t getSize() override { return uint32_t{width} * height * 4; }
    uint8_t getNumSurface() override { return 1; }
    uint8_t getNumMipMap() override { return 0; }
    void setRenderDebugMessage(const char*) override {}

    int32_t format = UNDEFINED;
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> pixels;
};
