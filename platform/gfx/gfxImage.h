#pragma once

// What the renderer used of D3DX for surfaces: loading pixels from memory into a surface and
// saving a surface as a BMP or TGA file, on disk or in memory.

#include "platform/gfx/gfxTypes.h"

#include <cstdint>
#include <vector>

namespace platform {

class cGfxBlob;
class cGfxSurface;

// Copies an area of pixels in memory into an area of the surface (the whole surface when
// destinationArea is NULL), converting R8G8B8, X8R8G8B8 and A8R8G8B8 into X8R8G8B8 or
// A8R8G8B8 and copying any other format as it is. Both areas have the same size (no
// scaling); palettes and colour keys are not supported (NULL, 0). A block format's pitch
// smaller than one row of blocks is taken as that row (small mip levels are given so).
HRESULT loadSurfaceFromMemory(cGfxSurface* destination, const void* destinationPalette, const RECT* destinationArea,
                              const void* source, D3DFORMAT sourceFormat, uint32_t sourcePitch,
                              const void* sourcePalette, const RECT* sourceArea, uint32_t filter, D3DCOLOR colorKey);

// BMP: 24 bits for surfaces without alpha, 32 for those with it, rows from the bottom as BMP
// has them. TGA: uncompressed 32-bit BGRA, top row first (descriptor 0x28), no id and no
// footer, so the pixels are the bytes after the 18-byte header. The file name goes through the
// platform's path mapping. A file not written whole is removed, and errno tells why.
HRESULT saveSurfaceToFile(const char* fileName, D3DXIMAGE_FILEFORMAT format, cGfxSurface* surface,
                          const void* palette, const RECT* sourceArea);
HRESULT saveSurfaceToFileInMemory(cGfxBlob** buffer, D3DXIMAGE_FILEFORMAT format, cGfxSurface* surface,
                                  const void* palette, const RECT* sourceArea);

// A TGA file of BGRA pixels, top row first, as saveSurfaceToFile writes it.
std::vector<uint8_t> encodeTga(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height);

} // namespace platform
