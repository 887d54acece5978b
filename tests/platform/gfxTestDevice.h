/*
 * Gives each graphics test a fresh device and the path from shader text to checked pixels. A test
 * compiles a pair, binds it with useShaders, draws, and compares what it reads back with the
 * colour constants. All drawing goes through one vertex buffer that SetUp makes and each draw call
 * refills from its start. The buffer and device belong to the fixture, but a compiled pair belongs
 * to the test, which has to release it.
 */
#pragma once

// A hidden 64 x 64 window with a device, and what the graphics tests share: compiling a pair
// of stages, drawing quads, reading pixels back.

#include "platform/gfx/cGfxBlob.h"
#include "platform/gfx/cGfxBuffer.h"
#include "platform/gfx/cGfxConstantTable.h"
#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxShader.h"
#include "platform/gfx/cGfxShaderCompiler.h"
#include "platform/gfx/cGfxSurface.h"
#include "platform/gfx/cGfxSystem.h"
#include "platform/gfx/cGfxTexture.h"
#include "platform/gfx/cGfxVertexDeclaration.h"
#include "platform/window/platformWindow.h"

#include "support/cHeadlessDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace gfxtest {

using namespace platform;

// Position, diffuse colour, one texture coordinate: D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1.
struct tVertex {
    // The order is fixed by the vertex format: position, colour, then texture coordinate. That is
    // 12 + 4 + 8 = 24 bytes, and draw passes this size as the stride.
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};
// Has to change together with tVertex, since both the buffer's creation and draw rely on the two
// matching.
constexpr uint32_t VERTEX_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Positions in clip space, passed through; the colour from the vertices times "tint".
inline const char* const PASS_THROUGH_SHADER = R"(
float4 tint;
struct VS_OUTPUT
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};
#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float4 color : COLOR0, float2 uv : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = position;
    output.color = color;
    output.uv = uv;
    return output;
}
#endif
#ifdef PIXEL_SHADER
float4 main(VS_OUTPUT input) : COLOR0
{
    return input.color * tint;
}
#endif
)";

// Opaque colours in the 0xAARRGGBB order that readSurface returns, so a pixel can be compared with
// them directly.
inline constexpr D3DCOLOR RED = 0xFFFF0000;
inline constexpr D3DCOLOR GREEN = 0xFF00FF00;
inline constexpr D3DCOLOR BLUE = 0xFF0000FF;
inline constexpr D3DCOLOR BLACK = 0xFF000000;

inline constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The matrix that takes window pixels (x right, y down) to clip space, rows first, with the
// translation in row 3 as the engine writes it.
inline std::vector<float> pixelMatrix(float width, float height)
{
    // Meant for a row vector times the matrix. In a 64 x 64 window, pixel (48, 16) gives x = 48 *
    // 2 / 64 - 1 = 0.5 and y = 16 * -2 / 64 + 1 = 0.5.
    return {2 / width, 0, 0, 0, 0, -2 / height, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
}

// Holds one reference to each object. Copying the struct adds none, so only one copy may be
// released.
struct tShaderPair {
    cGfxVertexShader* vertex = nullptr;
    cGfxPixelShader* pixel = nullptr;
    cGfxConstantTable* vertexTable = nullptr;
    cGfxConstantTable* pixelTable = nullptr;

    void release()
    {
        // Null members are skipped, so a pair left half built by a failed compile can be released
        // too. Clearing the struct afterwards makes a second call do nothing.
        for (cGfxObject* object : std::initializer_list<cGfxObject*>{vertex, pixel, vertexTable, pixelTable}) {
            if (object)
                object->release();
        }
        *this = {};
    }
};

// A float render state's value.
inline uint32_t floatBits(float value)
{
    // Copies the bits instead of converting the number, as render states are passed as 32-bit
    // integers: 1.0f becomes 0x3F800000, not 1.
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

inline uint8_t red(uint32_t color) { return static_cast<uint8_t>(color >> 16); }
inline uint8_t green(uint32_t color) { return static_cast<uint8_t>(color >> 8); }
inline uint8_t blue(uint32_t color) { return static_cast<uint8_t>(color); }
inline uint8_t alpha(uint32_t color) { return static_cast<uint8_t>(color >> 24); }

// Channels equal within a tolerance (for blending and filtering).
inline ::testing::AssertionResult nearColor(uint32_t actual, uint32_t expected, int tolerance = 2,
                                            bool withAlpha = false)
{
    // Goes through blue, green and red, and reaches alpha at shift 24 only when withAlpha is set.
    for (int shift = 0; shift < (withAlpha ? 32 : 24); shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        // A difference equal to the tolerance still passes: with 2, 0x80 against 0x82 is near and
        // 0x80 against 0x83 is not. The channels are signed ints so that the subtraction can go
        // below zero.
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof(text), "0x%08X is not near 0x%08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

class GfxTest : public ::testing::Test {
protected:
    static constexpr uint32_t SIZE = 64;

    void SetUp() override
    {
        ASSERT_TRUE(headless.open("gfx test", SIZE, SIZE));
        window = headless.window;
        gfx = headless.gfx;
        device = headless.device;
        // Room for 64 vertices, the most one draw call may pass. The dynamic usage is what permits
        // the discarding lock in draw.
        ASSERT_EQ(device->createVertexBuffer(64 * sizeof(tVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, VERTEX_FVF,
                                             D3DPOOL_DEFAULT, &vertices),
                  D3D_OK);
    }

    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when the buffer may not exist. It is released
        // before the device is closed.
        if (vertices)
            vertices->release();
        // Copies the test's pointer back, so a test that released the device and set it to null
        // does not leave the old pointer for close.
        headless.device = device; // a test may have released it already
        headless.close();
    }

    // Compiles both stages of a text and makes the shaders; fails the test on an error.
    tShaderPair compilePair(const char* source, const std::vector<D3DXMACRO>& extra = {})
    {
        tShaderPair pair;
        // The same text is compiled twice, vertex stage first. The macro defined for each pass
        // selects which main the compiler sees.
        for (const bool pixel : {false, true}) {
            std::vector<D3DXMACRO> macros = {{pixel ? "PIXEL_SHADER" : "VERTEX_SHADER", "1"}};
            macros.insert(macros.end(), extra.begin(), extra.end());
            // The compiler finds the end of the macro list by this null entry, so it must stay
            // last, after the extra macros.
            macros.push_back({nullptr, nullptr});
            cGfxShaderCode* code = nullptr;
            cGfxBlob* errors = nullptr;
            cGfxConstantTable* table = nullptr;
            const HRESULT result =
                compileShader(source, static_cast<uint32_t>(std::strlen(source)), macros.data(), nullptr, "main",
                              pixel ? getPixelShaderProfile(device) : getVertexShaderProfile(device), 0, &code,
                              &errors, &table);
            // An EXPECT rather than an ASSERT, because a fatal assertion cannot be used in a
            // function that returns a value.
            EXPECT_EQ(result, D3D_OK) << (errors ? static_cast<const char*>(errors->getBufferPointer()) : "");
            if (errors)
                errors->release();
            // The pair goes back with what was made so far: if the pixel stage fails, the vertex
            // shader and its table are still set and still need releasing.
            if (FAILED(result))
                return pair;
            if (pixel) {
                EXPECT_EQ(device->createPixelShader(code, &pair.pixel), D3D_OK);
                pair.pixelTable = table;
            } else {
                EXPECT_EQ(device->createVertexShader(code, &pair.vertex), D3D_OK);
                pair.vertexTable = table;
            }
            // The code is needed only to create the shader, while the constant table stays with
            // the pair.
            code->release();
        }
        return pair;
    }

    void useShaders(const tShaderPair& pair)
    {
        device->setVertexShader(pair.vertex);
        device->setPixelShader(pair.pixel);
    }

    // The pass-through pair with tint (1, 1, 1, 1); released by TearDown of the test's own.
    tShaderPair passThrough()
    {
        tShaderPair pair = compilePair(PASS_THROUGH_SHADER);
        const float white[4] = {1, 1, 1, 1};
        // Only the pixel stage uses tint, so it is set through that stage's table, which is null
        // if compiling failed.
        if (pair.pixelTable)
            pair.pixelTable->setVector(pair.pixelTable->getConstantByName(0, "tint"), white);
        return pair;
    }

    // Draws vertices from the shared buffer.
    void draw(D3DPRIMITIVETYPE type, const std::vector<tVertex>& list, uint32_t primitives)
    {
        void* data = nullptr;
        // The discarding lock drops the contents of the previous draw, so every call writes from
        // offset 0. A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(vertices->lock(0, static_cast<uint32_t>(list.size() * sizeof(tVertex)), &data, D3DLOCK_DISCARD),
                  D3D_OK);
        std::memcpy(data, list.data(), list.size() * sizeof(tVertex));
        ASSERT_EQ(vertices->unlock(), D3D_OK);
        device->setFVF(VERTEX_FVF);
        device->setStreamSource(0, vertices, 0, sizeof(tVertex));
        ASSERT_EQ(device->drawPrimitive(type, 0, primitives), D3D_OK);
    }

    // A rectangle in clip space at depth z, drawn as a strip, uv 0..1 from its top left.
    void drawRectangle(float left, float top, float right, float bottom, float z, D3DCOLOR color)
    {
        // In this corner order the strip's two triangles share the diagonal from top right to
        // bottom left. With left below right and bottom below top, both face the viewer clockwise.
        draw(D3DPT_TRIANGLESTRIP,
             {{left, top, z, color, 0, 0},
              {right, top, z, color, 1, 0},
              {left, bottom, z, color, 0, 1},
              {right, bottom, z, color, 1, 1}},
             2);
    }

    void fullScreen(D3DCOLOR color, float z = 0.5f) { drawRectangle(-1, 1, 1, -1, z, color); }

    // The pixels of a colour surface as 0xAARRGGBB, top row first.
    std::vector<uint32_t> readSurface(cGfxSurface* surface)
    {
        D3DSURFACE_DESC description{};
        surface->getDesc(&description);
        std::vector<uint32_t> pixels(description.Width * description.Height);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(surface->lockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // After a failed lock the pointer is still null from the initialisation, and the caller
        // gets a zero-filled image of the full size.
        if (!locked.pBits)
            return pixels;
        // Copied row by row because the pitch may be larger than the width times 4. The surface
        // must have four bytes per pixel.
        for (uint32_t row = 0; row < description.Height; ++row)
            std::memcpy(&pixels[row * description.Width], static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch,
                        description.Width * 4);
        surface->unlockRect();
        return pixels;
    }

    std::vector<uint32_t> readBackBuffer()
    {
        cGfxSurface* backBuffer = nullptr;
        EXPECT_EQ(device->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
        std::vector<uint32_t> pixels = readSurface(backBuffer);
        // getBackBuffer hands out a reference, which is given back once the pixels are copied.
        backBuffer->release();
        return pixels;
    }

    // Pixel (3, 2) is element 2 * 64 + 3 = 131. Each call reads the whole back buffer, so a test
    // that checks many pixels does better to keep one readBackBuffer result.
    uint32_t backBufferPixel(uint32_t x, uint32_t y) { return readBackBuffer()[y * SIZE + x]; }

    tWindow* window = nullptr;
    cGfxSystem* gfx = nullptr;
    cGfxDevice* device = nullptr;
    cHeadlessDevice headless;
    cGfxVertexBuffer* vertices = nullptr;
};

} // namespace gfxtest
