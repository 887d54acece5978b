/*
 * Checks that surfaces saved as BMP or TGA, to disk or to memory, hold the pixels they were saved
 * from, and that raw pixels in memory reach a texture. The decoders read header fields byte by
 * byte and return 0xAARRGGBB values with the top row first, so the results compare directly with
 * what the device reads back. The fixture gives each test its own temporary folder and a pattern
 * whose top and left differ. Refused calls are checked by their error codes.
 */
#include "gfxTestDevice.h"

#include "platform/gfx/gfxImage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace gfxtest {
namespace {

uint32_t read16(const std::vector<uint8_t>& bytes, size_t at)
{
    // The shift binds tighter than the or, so the low byte comes first: bytes 0x34, 0x12 give
    // 0x1234.
    return bytes[at] | bytes[at + 1] << 8;
}

uint32_t read32(const std::vector<uint8_t>& bytes, size_t at)
{
    // read16 returns an unsigned value, so a top byte of 0x80 or more shifts into bit 31 without
    // signed overflow.
    return read16(bytes, at) | read16(bytes, at + 2) << 16;
}

// The pixels of an uncompressed BMP of 24 or 32 bits as 0xAARRGGBB (alpha 0xFF for 24 bits),
// top row first.
std::vector<uint32_t> decodeBmp(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height)
{
    // ASSERT macros need a void function, so the checks here are EXPECTs and decoding goes on
    // after a mismatch. The header is indexed directly, so the file must hold at least that much.
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(read32(file, 2), file.size());
    const uint32_t offset = read32(file, 10);
    width = read32(file, 18);
    height = read32(file, 22);
    const uint32_t bits = read16(file, 28);
    EXPECT_EQ(read32(file, 30), 0u) << "uncompressed";
    const uint32_t bytesPerPixel = bits / 8;
    // BMP rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes, rounded up
    // to 12.
    const uint32_t rowBytes = (width * bytesPerPixel + 3) & ~3u;
    std::vector<uint32_t> pixels(width * height);
    for (uint32_t row = 0; row < height; ++row) {
        // With a positive height the file stores the bottom row first, so row 0 is taken from the
        // last stored line.
        const uint8_t* line = &file[offset + (height - 1 - row) * rowBytes];
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* pixel = line + x * bytesPerPixel;
            pixels[row * width + x] = (bytesPerPixel == 4 ? uint32_t(pixel[3]) << 24 : 0xFF000000u) |
                                      pixel[2] << 16 | pixel[1] << 8 | pixel[0];
        }
    }
    return pixels;
}

// The pixels of an uncompressed 32-bit TGA, top row first.
std::vector<uint32_t> decodeTga(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height)
{
    EXPECT_EQ(file[0], 0) << "no id";
    EXPECT_EQ(file[2], 2) << "uncompressed true colour";
    width = read16(file, 12);
    height = read16(file, 14);
    EXPECT_EQ(file[16], 32);
    EXPECT_EQ(file[17], 0x28) << "top row first, 8 alpha bits";
    EXPECT_EQ(file.size(), 18 + width * height * 4) << "no footer";
    std::vector<uint32_t> pixels(width * height);
    // The file stores blue, green, red, alpha, which a little-endian machine reads as 0xAARRGGBB,
    // and rows already run from the top, so one copy is enough.
    std::memcpy(pixels.data(), &file[18], pixels.size() * 4);
    return pixels;
}

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // The iterator pair copies the whole stream. A file that cannot be opened gives an empty
    // vector, which callers rule out before they index it.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class GfxImage : public GfxTest {
protected:
    void SetUp() override
    {
        GfxTest::SetUp();
        char pattern[] = "/tmp/kv_gfx_image_XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern is a writable array and is copied to
        // folder only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        GfxTest::TearDown();
    }

    // Blue with a red band at the top, green on the left.
    void drawPattern()
    {
        tShaderPair shaders = passThrough();
        useShaders(shaders);
        device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
        // Clip space is 2 units high, so the band from 1 down to 0.75 covers the top eighth. The
        // green strip below it, from -1 to -0.5, covers the left quarter.
        drawRectangle(-1, 1, 1, 0.75f, 0.5f, 0xFFFF0000);
        drawRectangle(-1, 0.75f, -0.5f, -1, 0.4f, 0xFF00FF00);
        shaders.release();
    }

    std::filesystem::path folder;
};

TEST_F(GfxImage, TheBackBufferSavedAsBmpAndTgaReopensWithItsPixels)
{
    drawPattern();
    const std::vector<uint32_t> pixels = readBackBuffer();
    cGfxSurface* backBuffer = nullptr;
    device->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    // Backslashes as content writes them: the platform maps them.
    const std::string bmp = folder.string() + "\\shot.bmp";
    ASSERT_EQ(saveSurfaceToFile(bmp.c_str(), D3DXIFF_BMP, backBuffer, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(saveSurfaceToFile((folder / "shot.tga").c_str(), D3DXIFF_TGA, backBuffer, nullptr, nullptr), D3D_OK);
    backBuffer->release();

    uint32_t width = 0, height = 0;
    // Opened with a real separator, so this fails if the backslash ended up as part of the file
    // name.
    const std::vector<uint8_t> bmpFile = readFile(folder / "shot.bmp");
    ASSERT_FALSE(bmpFile.empty());
    EXPECT_EQ(read16(bmpFile, 28), 24u) << "no alpha in the back buffer";
    EXPECT_EQ(decodeBmp(bmpFile, width, height), pixels);
    EXPECT_EQ(width, SIZE);
    EXPECT_EQ(height, SIZE);
    const std::vector<uint8_t> tgaFile = readFile(folder / "shot.tga");
    ASSERT_FALSE(tgaFile.empty());
    EXPECT_EQ(decodeTga(tgaFile, width, height), pixels);
    // Equality alone would still hold if the readback and the files were flipped alike, so these
    // pin known places of the pattern.
    EXPECT_EQ(pixels[0], 0xFFFF0000u) << "the top row is first";
    EXPECT_EQ(pixels[40 * SIZE + 2], 0xFF00FF00u);
    EXPECT_EQ(pixels[40 * SIZE + 40], 0xFF0000FFu);
}

TEST_F(GfxImage, ATargetSavedIntoMemoryIsATgaWithItsAlpha)
{
    cGfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    cGfxSurface* surface = nullptr;
    texture->getSurfaceLevel(0, &surface);
    device->setRenderTarget(0, surface);
    // Four different bytes, so swapped channels or a lost alpha would show.
    device->clear(0, nullptr, D3DCLEAR_TARGET, 0x80402010, 1.0f, 0);
    cGfxBlob* blob = nullptr;
    ASSERT_EQ(saveSurfaceToFileInMemory(&blob, D3DXIFF_TGA, surface, nullptr, nullptr), D3D_OK);
    const auto* bytes = static_cast<const uint8_t*>(blob->getBufferPointer());
    const std::vector<uint8_t> file(bytes, bytes + blob->getBufferSize());
    // An 18-byte header and 32 pixels of 4 bytes: 146 bytes.
    EXPECT_EQ(blob->getBufferSize(), 18u + 8 * 4 * 4);
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = decodeTga(file, width, height);
    EXPECT_EQ(width, 8u);
    EXPECT_EQ(height, 4u);
    EXPECT_EQ(pixels[31], 0x80402010u);
    // The bytes were copied into file above, and the same pointer receives the next blob.
    blob->release();

    // A part of the surface, as BMP with its alpha.
    const RECT area{2, 1, 5, 3};
    // Right and bottom are exclusive: 5 - 2 by 3 - 1 gives 3 by 2 pixels, so index 5 is the last
    // one.
    ASSERT_EQ(saveSurfaceToFileInMemory(&blob, D3DXIFF_BMP, surface, nullptr, &area), D3D_OK);
    const auto* bmpBytes = static_cast<const uint8_t*>(blob->getBufferPointer());
    const std::vector<uint32_t> part = decodeBmp({bmpBytes, bmpBytes + blob->getBufferSize()}, width, height);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(part[5], 0x80402010u);
    blob->release();

    cGfxSurface* backBuffer = nullptr;
    device->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    // Target 0 goes back to the back buffer before the test drops its references to the texture.
    device->setRenderTarget(0, backBuffer);
    backBuffer->release();
    surface->release();
    texture->release();
}

TEST_F(GfxImage, WhatCannotBeSavedIsRefused)
{
    cGfxSurface* depth = nullptr;
    device->getDepthStencilSurface(&depth);
    cGfxBlob* blob = nullptr;
    EXPECT_EQ(saveSurfaceToFileInMemory(&blob, D3DXIFF_TGA, depth, nullptr, nullptr), D3DERR_INVALIDCALL);
    depth->release();
    cGfxSurface* backBuffer = nullptr;
    device->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    // The area starts inside the surface and ends beyond it: it is refused, not clipped to the
    // edge.
    const RECT outside{60, 60, 70, 70};
    EXPECT_EQ(saveSurfaceToFileInMemory(&blob, D3DXIFF_TGA, backBuffer, nullptr, &outside), D3DERR_INVALIDCALL);
    // Neither refusal has touched the pointer, so there is nothing to release.
    EXPECT_EQ(blob, nullptr);
    // The arguments are valid here but the folder does not exist, so the result is E_FAIL rather
    // than an invalid call, and the folder is not created.
    EXPECT_EQ(saveSurfaceToFile((folder / "missing" / "x.bmp").c_str(), D3DXIFF_BMP, backBuffer, nullptr, nullptr),
              E_FAIL);
    backBuffer->release();
}

TEST_F(GfxImage, PixelsFromMemoryGoThroughASystemSurfaceIntoATexture)
{
    cGfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), D3D_OK);
    cGfxSurface* staging = nullptr;
    // updateSurface copies from system memory to the default pool, so the pixels are loaded into
    // this surface first.
    ASSERT_EQ(device->createOffscreenPlainSurface(2, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging), D3D_OK);
    const uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const RECT area{0, 0, 2, 2};
    // The pitch of 6 is two pixels of 3 bytes, with no padding between the rows.
    ASSERT_EQ(loadSurfaceFromMemory(staging, nullptr, nullptr, rgb, D3DFMT_R8G8B8, 6, nullptr, &area, D3DX_DEFAULT, 0),
              D3D_OK);
    cGfxSurface* level = nullptr;
    texture->getSurfaceLevel(0, &level);
    ASSERT_EQ(device->updateSurface(staging, nullptr, level, nullptr), D3D_OK);
    const std::vector<uint32_t> pixels = readSurface(level);
    // D3DFMT_R8G8B8 has blue first in memory, so bytes 1, 2, 3 become 0x030201, and the missing
    // alpha is filled with 0xFF.
    EXPECT_EQ(pixels[0], 0xFF030201u);
    EXPECT_EQ(pixels[3], 0xFF0C0B0Au);
    // Sizes that differ, colour keys and unknown conversions are refused.
    const RECT bigger{0, 0, 3, 2};
    EXPECT_EQ(loadSurfaceFromMemory(level, nullptr, nullptr, rgb, D3DFMT_R8G8B8, 6, nullptr, &bigger, D3DX_DEFAULT, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(loadSurfaceFromMemory(level, nullptr, nullptr, rgb, D3DFMT_R8G8B8, 6, nullptr, &area, D3DX_DEFAULT,
                                    0xFF000000),
              D3DERR_INVALIDCALL);
    // This has to be refused before any pixel is read: two rows at a pitch of 8 span 16 bytes, and
    // rgb holds 12.
    EXPECT_EQ(loadSurfaceFromMemory(level, nullptr, nullptr, rgb, D3DFMT_R32F, 8, nullptr, &area, D3DX_DEFAULT, 0),
              D3DERR_INVALIDCALL);
    level->release();
    staging->release();
    texture->release();
}

} // namespace
} // namespace gfxtest
