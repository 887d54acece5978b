/*
 * Moves pixels between memory, surfaces and image files. Loading checks both areas, then either
 * passes the source bytes straight to the surface's writePixels when the formats agree or first
 * converts them to packed 32-bit BGRA. Saving runs the other way: encode reads the area through
 * readArea as BGRA and builds a complete BMP or TGA in memory, which the two public functions then
 * write to disk or wrap in a blob. The functions share no state, and unsupported arguments are
 * answered with D3DERR_INVALIDCALL.
 */
#include "platform/gfx/gfxImage.h"

#include "platform/files/platformFiles.h"
#include "platform/gfx/cGfxBlob.h"
#include "platform/gfx/cGfxSurface.h"
#include "platform/gfx/gfxFormat.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Four bytes per pixel in the order B, G, R and then alpha or an unused byte.
bool isColor32(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

bool isColor(D3DFORMAT format)
{
    return isColor32(format) || format == D3DFMT_R8G8B8;
}

// Low byte first, as BMP and TGA store numbers on any host: 0x1234 becomes 34 12. Bits above the
// lower 16 are dropped.
void put16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}

// The area's pixels as BGRA, top row first.
bool readArea(cGfxSurface* surface, const RECT* sourceArea, std::vector<uint8_t>& pixels, uint32_t& width,
              uint32_t& height)
{
    std::vector<uint8_t> whole;
    // The copy below counts on 4 bytes per pixel and rows of the full surface width without
    // padding.
    if (!surface || !surface->readPixels(whole))
        return false;
    const RECT area = sourceArea ? *sourceArea
                                 : RECT{0, 0, static_cast<int32_t>(surface->getWidth()),
                                        static_cast<int32_t>(surface->getHeight())};
    // Right and bottom are exclusive, so they may equal the surface size. Empty or reversed areas
    // are refused, and the signs are checked first because the casts would turn negative values
    // into large ones.
    if (area.left < 0 || area.top < 0 || area.left >= area.right || area.top >= area.bottom ||
        static_cast<uint32_t>(area.right) > surface->getWidth() ||
        static_cast<uint32_t>(area.bottom) > surface->getHeight())
        return false;
    width = static_cast<uint32_t>(area.right - area.left);
    height = static_cast<uint32_t>(area.bottom - area.top);
    pixels.resize(static_cast<size_t>(width) * height * 4);
    // Cuts the area out of the full image. With a surface 8 wide and an area starting at left 2,
    // top 1, row 0 is read from byte (1 * 8 + 2) * 4 = 40.
    for (uint32_t row = 0; row < height; ++row) {
        std::memcpy(&pixels[static_cast<size_t>(row) * width * 4],
                    &whole[(static_cast<size_t>(area.top + row) * surface->getWidth() + area.left) * 4], width * 4);
    }
    return true;
}

std::vector<uint8_t> encodeBmp(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, bool alpha)
{
    const uint32_t bytesPerPixel = alpha ? 4 : 3;
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes make 15, rounded up to 16.
    const uint32_t rowBytes = (width * bytesPerPixel + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * height;
    std::vector<uint8_t> file;
    // 54 is the 14-byte file header plus the 40-byte info header. A 2x2 image without alpha has
    // rows of 8 bytes, so the file takes 54 + 16 = 70.
    file.reserve(54 + imageBytes);
    file.push_back('B');
    file.push_back('M');
    put32(file, 54 + imageBytes);
    put32(file, 0);
    put32(file, 54);
    put32(file, 40);
    put32(file, width);
    // A positive height tells readers that the bottom row comes first, which the loop below has to
    // match.
    put32(file, height);
    put16(file, 1);
    put16(file, bytesPerPixel * 8);
    put32(file, 0);  // uncompressed
    put32(file, imageBytes);
    put32(file, 2835);  // 72 dots per inch
    put32(file, 2835);
    put32(file, 0);
    put32(file, 0);
    // The test comes before the decrement, so the unsigned counter visits height - 1 down to 0 and
    // stops without wrapping.
    for (uint32_t row = height; row-- > 0;) {
        const size_t start = file.size();
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* pixel = &pixels[(static_cast<size_t>(row) * width + x) * 4];
            // The pixels are already in BMP's order B, G, R; without alpha the fourth byte is
            // simply left out.
            file.insert(file.end(), pixel, pixel + bytesPerPixel);
        }
        file.resize(start + rowBytes, 0);
    }
    return file;
}

HRESULT encode(D3DXIMAGE_FILEFORMAT format, cGfxSurface* surface, const void* palette, const RECT* sourceArea,
               std::vector<uint8_t>& file)
{
    // Checked before the surface is read, so a request that cannot be met costs no read-back.
    if (palette || (format != D3DXIFF_BMP && format != D3DXIFF_TGA))
        return D3DERR_INVALIDCALL;
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    if (!readArea(surface, sourceArea, pixels, width, height))
        return D3DERR_INVALIDCALL;
    if (format == D3DXIFF_BMP) {
        const D3DFORMAT surfaceFormat = surface->getFormatInfo().format;
        // Any format other than these two is written with 32 bits per pixel.
        const bool alpha = surfaceFormat != D3DFMT_X8R8G8B8 && surfaceFormat != D3DFMT_R8G8B8;
        file = encodeBmp(pixels, width, height, alpha);
    } else {
        file = encodeTga(pixels, width, height);
    }
    return D3D_OK;
}

} // namespace

std::vector<uint8_t> encodeTga(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height)
{
    // Type 2 is uncompressed true colour. These 12 bytes and the 6 that follow make the 18-byte
    // header; width and height have 16 bits each.
    std::vector<uint8_t> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(file, width);
    put16(file, height);
    file.push_back(32);
    file.push_back(0x28);  // top row first, 8 alpha bits
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

HRESULT loadSurfaceFromMemory(cGfxSurface* destination, const void* destinationPalette, const RECT* destinationArea,
                              const void* source, D3DFORMAT sourceFormat, uint32_t sourcePitch,
                              const void* sourcePalette, const RECT* sourceArea, uint32_t, D3DCOLOR colorKey)
{
    // The source area is required, since the source's size is not passed otherwise. The filter has
    // no name because areas of equal size need none.
    if (!destination || !source || !sourceArea || destinationPalette || sourcePalette || colorKey != 0)
        return D3DERR_INVALIDCALL;
    const tFormatInfo* sourceInfo = findFormat(sourceFormat);
    const tFormatInfo& destinationInfo = destination->getFormatInfo();
    if (!sourceInfo)
        return D3DERR_INVALIDCALL;
    const RECT target = destinationArea ? *destinationArea
                                        : RECT{0, 0, static_cast<int32_t>(destination->getWidth()),
                                               static_cast<int32_t>(destination->getHeight())};
    const RECT& from = *sourceArea;
    const int32_t width = from.right - from.left, height = from.bottom - from.top;
    // The source area is checked for sign, emptiness and equal size only. The caller must make
    // sure that the memory covers it.
    if (width <= 0 || height <= 0 || from.left < 0 || from.top < 0 || width != target.right - target.left ||
        height != target.bottom - target.top)
        return D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const uint8_t*>(source);

    // Equal formats need no conversion, and this is the only path for block, float and depth
    // formats.
    if (sourceFormat == destinationInfo.format) {
        const uint32_t rowBytes = formatPitch(*sourceInfo, static_cast<uint32_t>(from.right));
        // A 2x2 mip level of DXT1 still holds one 8-byte block, so a given pitch of 4 is raised to
        // 8. Other formats keep the caller's pitch.
        const uint32_t pitch = std::max(sourcePitch, sourceInfo->compressed ? rowBytes : 0u);
        // Block formats are addressed in whole blocks, so the area should start on a multiple of
        // 4: left 8 in DXT5 is block 2, byte 32.
        const uint32_t column = sourceInfo->compressed ? static_cast<uint32_t>(from.left) / 4 * sourceInfo->bytesPerPixel
                                                       : static_cast<uint32_t>(from.left) * sourceInfo->bytesPerPixel;
        const uint32_t top = sourceInfo->compressed ? static_cast<uint32_t>(from.top) / 4 : static_cast<uint32_t>(from.top);
        return destination->writePixels(target, bytes + top * pitch + column, pitch);
    }
    if (!isColor(sourceFormat) || !isColor32(destinationInfo.format))
        return D3DERR_INVALIDCALL;
    std::vector<uint8_t> converted(static_cast<size_t>(width) * height * 4);
    const uint32_t sourceBytes = sourceInfo->bytesPerPixel;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* line = bytes + static_cast<size_t>(from.top + row) * sourcePitch + static_cast<size_t>(from.left) * sourceBytes;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = &converted[(static_cast<size_t>(row) * width + x) * 4];
            // All three colour formats start with B, G, R, so only the fourth byte differs.
            std::memcpy(pixel, line + x * sourceBytes, 3);
            // R8G8B8 has no fourth byte and that of X8R8G8B8 is undefined, so both become opaque.
            pixel[3] = sourceFormat == D3DFMT_A8R8G8B8 ? line[x * sourceBytes + 3] : 0xFF;
        }
    }
    return destination->writePixels(target, converted.data(), static_cast<uint32_t>(width) * 4);
}

HRESULT saveSurfaceToFile(const char* fileName, D3DXIMAGE_FILEFORMAT format, cGfxSurface* surface,
                          const void* palette, const RECT* sourceArea)
{
    if (!fileName)
        return D3DERR_INVALIDCALL;
    std::vector<uint8_t> file;
    const HRESULT result = encode(format, surface, palette, sourceArea, file);
    if (FAILED(result))
        return result;
    // Encoding comes first, so a refused request never touches the file on disk.
    return writeWholeFile(fileName, file.data(), file.size()) ? D3D_OK : E_FAIL;
}

// The output is cleared before any encoding, so after a failed encode the caller finds NULL there;
// on success it receives a newly allocated blob that has taken over the file's bytes.
HRESULT saveSurfaceToFileInMemory(cGfxBlob** buffer, D3DXIMAGE_FILEFORMAT format, cGfxSurface* surface,
                                  const void* palette, const RECT* sourceArea)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    std::vector<uint8_t> file;
    const HRESULT result = encode(format, surface, palette, sourceArea, file);
    if (FAILED(result))
        return result;
    *buffer = new cGfxBlob(std::move(file));
    return D3D_OK;
}

} // namespace platform
