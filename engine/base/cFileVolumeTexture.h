#pragma once

#include "engine/base/IRenderResource.h"
#include "engine/base/ITexture.h"

#include <string>
#include <vector>

class cByteReader;

// A cube-shaped volume read from a TGA picture that stacks its depth slices vertically: a
// strip w pixels wide and w x w high gives w x w x w texels.
class cFileVolumeTexture : public ITexture, public IRenderResource {
public:
    explicit cFileVolumeTexture(const char* fileName);
    ~cFileVolumeTexture() override;

    void print() override {}
    void echo() override {}
    void preload() override;
    int32_t getFormat() override;
    uint16_t getWidth() override { return width; }
    uint16_t getHeight() override { return height; }
    uint8_t* getData(uint8_t miplevel, uint8_t surface) override;
    uint32_t getSize() override { return size; }
    uint8_t getNumSurface() override { return 1; }
    uint8_t getNumMipMap() override { return 0; }
    void setRenderDebugMessage(const char*) override {}

    int32_t format = UNDEFINED;
    uint32_t size = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> pixels;
    std::string fileName;

private:
    bool loadStrip(cByteReader& in);
};
