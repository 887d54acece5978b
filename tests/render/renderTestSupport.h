#pragma once

// What the renderer tests share: a class registry with the error resources and placeholder
// textures, a hidden window with a device handed to a renderer, shaders and materials built
// in the test, a quad geometry in window pixels, and reading pixels back.

#include "engine/base/IRenderResource.h"
#include "engine/base/IShader.h"
#include "engine/base/cErrorGeometry.h"
#include "engine/base/cErrorMaterial.h"
#include "engine/base/cErrorTexture.h"
#include "engine/base/cFileTexture.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cMaterial.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cPlaceholderTexture.h"
#include "engine/render/win32/dx9/cWin32DX9Render.h"
#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxSurface.h"
#include "platform/gfx/cGfxSystem.h"
#include "platform/window/platformWindow.h"

#include "support/cCaptureLog.h"
#include "support/cHeadlessDevice.h"
#include "support/textureShader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace rendertest {

using namespace platform;

// Colours as the readback gives them (ARGB).
inline constexpr uint32_t BLACK = 0xFF000000;
inline constexpr uint32_t RED = 0xFFFF0000;
inline constexpr uint32_t GREEN = 0xFF00FF00;

// A shader whose source the test gives; it keeps the renderer's messages.
class cTestShader : public IShader, public IRenderResource {
public:
    explicit cTestShader(std::string text, int32_t state = FLAT_STATE) : source(std::move(text)), renderState(state)
    {
        stateFlags = RESOURCE_LOADED;
    }
    static constexpr int32_t FLAT_STATE = 3;

    void preload() override { stateFlags |= RESOURCE_LOADED; }
    void addDefine(const char* define) override { defines.add(define); }
    const char* const* getDefines() override { return defines.data(); }
    uint8_t getNumDefines() override { return defines.count(); }
    const char* getSource() override { return source.c_str(); }
    int32_t getRenderState() override { return renderState; }
    void setRenderDebugMessage(const char* text) override { messages.push_back(text ? text : ""); }

    std::string source;
    int32_t renderState;
    cShaderDefineList defines;
    std::vector<std::string> messages;
};

// Positions through matWorld, matView and matProj; each pixel has the colour the vertex stage
// computes from `inputs` (the vertex inputs after the position) and `constants`.
inline std::string colorShader(const std::string& constants, const std::string& inputs, const std::string& color)
{
    return "float4x4 matWorld;\nfloat4x4 matView;\nfloat4x4 matProj;\n" + constants +
           "struct VS_OUTPUT\n{\n    float4 position : POSITION;\n    float4 color : COLOR0;\n};\n"
           "#ifdef VERTEX_SHADER\n"
           "VS_OUTPUT main(float4 position : POSITION" + inputs + ")\n{\n"
           "    VS_OUTPUT output;\n"
           "    output.position = mul(mul(mul(position, matWorld), matView), matProj);\n"
           "    output.color = " + color + ";\n"
           "    return output;\n}\n#endif\n"
           "#ifdef PIXEL_SHADER\nfloat4 main(float4 color : COLOR0) : COLOR0\n{\n    return color;\n}\n#endif\n";
}

// The colour is the material's diffuse colour times the item's (a vertex-stage constant).
inline const std::string TINT_SHADER_TEXT = colorShader("float4 materialDiffuse;\n", "", "materialDiffuse");
inline const char* const TINT_SHADER = TINT_SHADER_TEXT.c_str();

// Positions as TINT_SHADER; the colour of channel 0's texture times the diffuse colour.
inline const std::string TEXTURE_SHADER_TEXT = textureShader();
inline const char* const TEXTURE_SHADER = TEXTURE_SHADER_TEXT.c_str();

inline uint8_t red(uint32_t color) { return static_cast<uint8_t>(color >> 16); }
inline uint8_t green(uint32_t color) { return static_cast<uint8_t>(color >> 8); }
inline uint8_t blue(uint32_t color) { return static_cast<uint8_t>(color); }

// Red, green and blue equal within a tolerance.
inline ::testing::AssertionResult nearColor(uint32_t actual, uint32_t expected, int tolerance = 3)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof(text), "0x%08X is not near 0x%08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// The registry the renderer takes its singletons from. Installed as gKernel for its life.
class cRenderTestKernel {
public:
    cRenderTestKernel() : previous(gKernel)
    {
        initKernelObjectLists();
        gKernel = &kernel;
        kernel.instance(ClassID::ERROR_TEXTURE) = &errorTexture;
        kernel.instance(ClassID::ERROR_GEOMETRY) = &errorGeometry;
        errorMaterial = std::make_unique<cErrorMaterial>();
        kernel.instance(ClassID::ERROR_MATERIAL) = errorMaterial.get();
        kernel.instance(ClassID::PLACEHOLDER_TEXTURE1) = &placeholders[0];
        kernel.instance(ClassID::PLACEHOLDER_TEXTURE2) = &placeholders[1];
        kernel.instance(ClassID::PLACEHOLDER_TEXTURE3) = &placeholders[2];
        kernel.instance(ClassID::PLACEHOLDER_TEXTURE4) = &placeholders[3];
    }
    ~cRenderTestKernel()
    {
        errorMaterial.reset();
        kernel.clear();
        gKernel = previous;
        freeKernelObjectLists();
    }

    cKernel kernel;
    cErrorTexture errorTexture;
    cErrorGeometry errorGeometry;
    std::unique_ptr<cErrorMaterial> errorMaterial;
    cPlaceholderTexture placeholders[4];

private:
    cKernel* previous;
};

// A quad in its own coordinates: (0, 0) to (size, size) at depth z, uv (0, 0) at the first
// corner, wound clockwise on a y-down screen.
inline std::unique_ptr<cGeometry> makeQuad(float size, float z = 0.5f, bool clockwise = true)
{
    auto quad = std::make_unique<cGeometry>();
    const float corners[4][2] = {{0, 0}, {size, 0}, {0, size}, {size, size}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    quad->addUVSet();
    for (int i = 0; i < 4; ++i) {
        const float position[3] = {corners[i][0], corners[i][1], z};
        const uint32_t vertex = quad->addVertex(position);
        quad->addVertexProperty(vertex, 3, 2, uvs[i]);
    }
    if (clockwise) {
        quad->addTriangle(0, 1, 2);
        quad->addTriangle(2, 1, 3);
    } else {
        quad->addTriangle(0, 2, 1);
        quad->addTriangle(2, 3, 1);
    }
    quad->setStateFlags(IRenderResource::RESOURCE_LOADED);
    return quad;
}

// A translation, rows first with the position in row 3.
inline std::vector<float> translation(float x, float y, float z = 0.0f)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

inline constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A hidden window with a device, handed to a renderer whose view is the identity and whose
// projection takes window pixels (x right, y down, z 0..1 as given) to clip space.
class RenderDeviceTest : public ::testing::Test {
protected:
    static constexpr uint32_t SIZE = 64;

    void SetUp() override
    {
        ASSERT_TRUE(headless.open("render test", SIZE, SIZE));
        window = headless.window;
        gfx = headless.gfx;
        device = headless.device;
        renderer = std::make_unique<cWin32DX9Render>();
        ASSERT_TRUE(renderer->initDevice(device));
        renderer->setViewMatrix(IDENTITY);
        const float pixels[16] = {2.0f / SIZE, 0, 0, 0, 0, -2.0f / SIZE, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
        renderer->setProjectionMatrix(pixels);
        clear(0xFF000000);
    }

    void TearDown() override
    {
        // The renderer drops every device object the resources hold before they go.
        renderer.reset();
        materials.clear();
        shaders.clear();
        geometries.clear();
        textures.clear();
        headless.device = device; // a test may have released it already
        headless.close();
    }

    void clear(uint32_t color, float z = 1.0f)
    {
        device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, z, 0);
    }

    cTestShader* addShader(const char* source, int32_t renderState = cTestShader::FLAT_STATE)
    {
        shaders.push_back(std::make_unique<cTestShader>(source, renderState));
        return shaders.back().get();
    }

    cMaterial* addMaterial(IShader* shader, int32_t renderState = NUM_RENDERSTATES)
    {
        materials.push_back(std::make_unique<cMaterial>());
        cMaterial* material = materials.back().get();
        material->setShader(shader);
        material->setRenderState(renderState);
        return material;
    }

    cGeometry* addQuad(float size, float z = 0.5f, bool clockwise = true)
    {
        geometries.push_back(makeQuad(size, z, clockwise));
        return geometries.back().get();
    }

    // A texture of the given format filled by the test; loaded, not bound.
    cFileTexture* addTexture(int32_t format, uint16_t width, uint16_t height)
    {
        textures.push_back(std::make_unique<cFileTexture>(nullptr));
        cFileTexture* texture = textures.back().get();
        texture->format = format;
        texture->width = width;
        texture->height = height;
        texture->numSurface = 1;
        texture->setStateFlags(IRenderResource::RESOURCE_LOADED);
        return texture;
    }

    // One item as a render component is drawn, after binding what it needs.
    void draw(IGeometry* geometry, IMaterial* material, const std::vector<float>& world,
              const float* diffuse = nullptr, const float* uvData = nullptr)
    {
        static constexpr float WHITE[4] = {1, 1, 1, 1};
        if (!(geometry->getStateFlags() & IRenderResource::RESOURCE_BINDED))
            renderer->bindGeometry(geometry);
        bindMaterialResources(material, renderer.get());
        renderComponent(world.data(), renderer.get(), diffuse ? diffuse : WHITE, nullptr, nullptr, uvData, nullptr,
                        nullptr, geometry, material);
    }

    // The back buffer as 0xAARRGGBB, top row first.
    std::vector<uint32_t> readBackBuffer()
    {
        std::vector<uint32_t> pixels(SIZE * SIZE);
        cGfxSurface* backBuffer = nullptr;
        EXPECT_EQ(device->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
        if (!backBuffer)
            return pixels;
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(backBuffer->lockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        if (locked.pBits) {
            for (uint32_t row = 0; row < SIZE; ++row)
                std::memcpy(&pixels[row * SIZE], static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, SIZE * 4);
            backBuffer->unlockRect();
        }
        backBuffer->release();
        return pixels;
    }
    uint32_t pixel(uint32_t x, uint32_t y) { return readBackBuffer()[y * SIZE + x]; }

    uint32_t renderState(D3DRENDERSTATETYPE state)
    {
        uint32_t value = 0;
        device->getRenderState(state, &value);
        return value;
    }

    cRenderTestKernel registry;
    tWindow* window = nullptr;
    cGfxSystem* gfx = nullptr;
    cGfxDevice* device = nullptr;
    cHeadlessDevice headless;
    std::unique_ptr<cWin32DX9Render> renderer;
    std::vector<std::unique_ptr<cTestShader>> shaders;
    std::vector<std::unique_ptr<cMaterial>> materials;
    std::vector<std::unique_ptr<cGeometry>> geometries;
    std::vector<std::unique_ptr<cFileTexture>> textures;
};

} // namespace rendertest
