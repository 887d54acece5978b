/*
 * Holds a constant table that ties Direct3D formats to GL formats, sizes and channel facts, and
 * answers questions from it. A caller gets a record from findFormat, then hands it to formatPitch
 * and formatRows, whose product is the byte size of an image, block formats included. The table
 * lives as long as the program, so a record's address may be kept.
 */
#include "platform/gfx/gfxFormat.h"

#include "platform/gfx/gfxGL.h"

namespace platform {

namespace {

// A8R8G8B8 is the 32-bit word 0xAARRGGBB: in memory B, G, R, A, which GL reads as BGRA.
// X8R8G8B8 goes to a GL format without alpha, so samples and read-backs answer alpha 1.
constexpr tFormatInfo formats[] = {
    {D3DFMT_R8G8B8, 0, GL_BGR, GL_UNSIGNED_BYTE, 3, false, 0, false, 0, 0},
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, false, 0, false, 0, 0},
    {D3DFMT_X8R8G8B8, GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, false, 0, false, 0, 0},
    {D3DFMT_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, 0, false, GL_ONE, GL_ONE},
    {D3DFMT_G16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false, 0, false, 0, GL_ONE},
    {D3DFMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, 0, false, 0, 0},
    {D3DFMT_R32F, GL_R32F, GL_RED, GL_FLOAT, 4, false, 0, false, GL_ONE, GL_ONE},
    {D3DFMT_G32R32F, GL_RG32F, GL_RG, GL_FLOAT, 8, false, 0, false, 0, GL_ONE},
    {D3DFMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false, 0, false, 0, 0},
    {D3DFMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 8, true, 0, false, 0, 0},
    {D3DFMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 16, true, 0, false, 0, 0},
    {D3DFMT_D16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, false, 16, false, 0, 0},
    {D3DFMT_D24X8, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, false, 24, false, 0, 0},
    {D3DFMT_D24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, false, 24, true, 0, 0},
    {D3DFMT_D32, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, false, 32, false, 0, 0},
    {D3DFMT_D32F_LOCKABLE, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, false, 32, false, GL_RED, GL_RED},
};

} // namespace

const tFormatInfo* findFormat(D3DFORMAT format)
{
    // A linear scan is enough for so few entries; formats are unique, so the first match is the
    // only one.
    for (const tFormatInfo& info : formats) {
        if (info.format == format)
            return &info;
    }
    return nullptr;
}

uint32_t formatPitch(const tFormatInfo& info, uint32_t width)
{
    // A partly covered block still takes a whole one: DXT1 at width 5 gives (5 + 3) / 4 = 2
    // blocks, 16 bytes.
    if (info.compressed)
        return ((width + 3) / 4) * info.bytesPerPixel;
    return width * info.bytesPerPixel;
}

uint32_t formatRows(const tFormatInfo& info, uint32_t height)
{
    // Height 1 or 2 of a block format still has one row of blocks.
    return info.compressed ? (height + 3) / 4 : height;
}

} // namespace platform
