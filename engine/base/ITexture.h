#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

// An image resource the renderer uploads and samples. Textures only hold pixel data in memory;
// the renderer makes its device textures from that data when it binds them.
class ITexture : public IBase {
public:
    // Format codes; 5 is not used.
    enum : int32_t {
        UNDEFINED = 0,      // nothing loaded
        RGB24 = 1,          // 3 bytes per pixel: B, G, R
        ARGB32 = 2,         // 4 bytes per pixel: B, G, R, A
        DXT1 = 3,           // 8 bytes per 4x4 block
        DXT5 = 4,           // 16 bytes per 4x4 block, also for DXT5 cube maps
        DXT1_CUBEMAP = 6,   // DXT1 blocks, six surfaces
        VOLUME_RGB24 = 7,   // B, G, R texels, width x height x depth with depth = width
        RENDER_TARGET = 8,  // the texture view of a render target: no pixel data of its own
    };

    ITexture() { classId = ClassID::TEXTURE; }

    // Reads the pixel data into memory and marks the texture loaded.
    virtual void preload() = 0;
    virtual int32_t getFormat() = 0;
    virtual uint16_t getWidth() = 0;
    virtual uint16_t getHeight() = 0;
    // The bytes of one level of one surface.
    virtual uint8_t* getData(uint8_t miplevel, uint8_t surface) = 0;
    // Bytes of the pixel data of all levels and surfaces.
    virtual uint32_t getSize() = 0;
    // 1, or 6 for a cube map.
    virtual uint8_t getNumSurface() = 0;
    // Levels below the top level: a texture has getNumMipMap() + 1 levels.
    virtual uint8_t getNumMipMap() = 0;
};
