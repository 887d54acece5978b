#pragma once

// The one table that maps the Direct3D formats the renderer uses to GL formats. Internal to
// platform/gfx.

#include "platform/gfx/gfxTypes.h"

#include <GL/glcorearb.h>

namespace platform {

struct tFormatInfo {
    D3DFORMAT format;
    GLenum internalFormat;  // 0: only a source format (pixels in memory, never a GL object)
    GLenum dataFormat;      // how pixels in Direct3D's memory layout are handed to GL
    GLenum dataType;
    uint8_t bytesPerPixel;  // for block formats: bytes per 4x4 block
    bool compressed;
    uint8_t depthBits;      // depth formats only
    bool stencil;
    // Where Direct3D samples a channel the format lacks differently from GL: R32F samples as
    // (r, 1, 1, 1), a depth texture as (d, d, d, 1). 0 keeps GL's own.
    GLenum swizzleGreen;
    GLenum swizzleBlue;
};

// NULL for a format the layer does not know.
const tFormatInfo* findFormat(D3DFORMAT format);

// Bytes of one row of pixels (of blocks, for block formats) and number of such rows.
uint32_t formatPitch(const tFormatInfo& info, uint32_t width);
uint32_t formatRows(const tFormatInfo& info, uint32_t height);

} // namespace platform
