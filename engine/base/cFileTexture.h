#pragma once

#include "engine/base/IRenderResource.h"
#include "engine/base/ITexture.h"

#include <array>
#include <string>
#include <vector>

class cBinaryFile;
class cByteReader;

// A texture read from a DDS, TGA, BMP or PSD image, or from a kvt file that holds one of them
// whole. The reader is chosen by the name's extension, or for kvt by the first bytes.
class cFileTexture : public ITexture, public IRenderResource {
public:
    static constexpr int MAX_SURFACES = 6;

    // The name may be NULL; it is the key of the texture cache.
    explicit cFileTexture(const char* fileName);
    ~cFileTexture() override;

    void print() override;
    void echo() override {}
    void preload() override;
    int32_t getFormat() override { return format; }
    uint16_t getWidth() override { return width; }
    uint16_t getHeight() override { return height; }
    uint8_t* getData(uint8_t miplevel, uint8_t surface) override;
    uint32_t getSize() override { return size; }
    uint8_t getNumSurface() override { return numSurface; }
    uint8_t getNumMipMap() override { return numMipMap; }
    // Collects the renderer's messages, one per line, for print.
    void setRenderDebugMessage(const char* text) override;

    int32_t format = UNDEFINED;
    uint16_t width = 0;
    uint16_t height = 0;
    // Per surface, its levels from the top one down.
    std::array<std::vector<std::vector<uint8_t>>, MAX_SURFACES> surfaces;
    uint32_t size = 0;
    std::string fileName;
    uint8_t numSurface = 0;
    uint8_t numMipMap = 0;
    std::string info;

private:
    // Drops the pixel data and takes the description back to "nothing loaded".
    void clearImage();
    // The file under the name, a DDS beside a missing PSD, or the same file in the texture
    // folder; NULL when none opens.
    cBinaryFile* openTextureFile();

    bool loadKvt(const std::vector<uint8_t>& bytes);
    bool loadDds(cByteReader& in);
    bool loadTga(cByteReader& in);
    bool loadBmp(cByteReader& in);
    bool loadPsd(cByteReader& in);
    // Holds one picture of one level.
    void setImage(int32_t imageFormat, uint32_t imageWidth, uint32_t imageHeight, std::vector<uint8_t> pixels);
};
