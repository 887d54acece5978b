#include "gfxTestDevice.h"

namespace gfxtest {
namespace {

constexpr D3DCOLOR RED = 0xFFFF0000;
constexpr D3DCOLOR GREEN = 0xFF00FF00;
constexpr D3DCOLOR BLUE = 0xFF0000FF;
constexpr D3DCOLOR BLACK = 0xFF000000;

using GfxRenderTarget = GfxTest;

// Samples tex0 at the vertices' texture coordinates.
const char* const TEXTURED_SHADER = R"(
sampler2D tex0;
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};
#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = position;
    output.uv = uv;
    return output;
}
#endif
#ifdef PIXEL_SHADER
float4 main(VS_OUTPUT input) : COLOR0 { return tex2D(tex0, input.uv); }
#endif
)";

TEST_F(GfxRenderTarget, ATextureTargetWithItsDepthSurfaceDrawsAndIsSampledTopRowFirst)
{
    cGfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    cGfxSurface* depth = nullptr;
    ASSERT_EQ(device->createDepthStencilSurface(32, 32, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, 1, &depth), D3D_OK);
    cGfxSurface* target = nullptr;
    ASSERT_EQ(texture->getSurfaceLevel(0, &target), D3D_OK);
    cGfxSurface* backBuffer = nullptr;
    cGfxSurface* backDepth = nullptr;
    device->getRenderTarget(0, &backBuffer);
    device->getDepthStencilSurface(&backDepth);

    ASSERT_EQ(device->setRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(device->setDepthStencilSurface(depth), D3D_OK);
    D3DVIEWPORT9 viewport{};
    device->getViewport(&viewport);
    EXPECT_EQ(viewport.Width, 32u);
    EXPECT_EQ(viewport.Height, 32u);
    tShaderPair colors = passThrough();
    useShaders(colors);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    // Green over the whole target in front, red on the top half behind it: only the depth
    // surface keeps the red out.
    fullScreen(GREEN, 0.2f);
    drawRectangle(-1, 1, 1, 0, 0.6f, RED);
    const std::vector<uint32_t> drawn = readSurface(target);
    EXPECT_EQ(drawn[4 * 32 + 4], GREEN);
    // Blue on the top half in front: the top of the target is its first row.
    drawRectangle(-1, 1, 1, 0, 0.1f, BLUE);
    const std::vector<uint32_t> topBlue = readSurface(target);
    EXPECT_EQ(topBlue[2 * 32 + 4], BLUE);
    EXPECT_EQ(topBlue[30 * 32 + 4], GREEN);

    // Drawn into the back buffer, the target's top stays at the top.
    device->setRenderTarget(0, backBuffer);
    device->setDepthStencilSurface(backDepth);
    tShaderPair textured = compilePair(TEXTURED_SHADER);
    useShaders(textured);
    device->setTexture(0, texture);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    fullScreen(0);
    const std::vector<uint32_t> shown = readBackBuffer();
    EXPECT_EQ(shown[4 * SIZE + 32], BLUE);
    EXPECT_EQ(shown[60 * SIZE + 32], GREEN);

    device->setTexture(0, nullptr);
    for (cGfxObject* object : std::initializer_list<cGfxObject*>{target, texture, depth, backBuffer, backDepth})
        object->release();
    colors.release();
    textured.release();
}

TEST_F(GfxRenderTarget, MultipleTargetsTakeTheirOwnOutputs)
{
    const char* source = R"(
struct PS_OUTPUT
{
    float4 first : COLOR0;
    float4 second : COLOR1;
};
#ifdef VERTEX_SHADER
float4 main(float4 position : POSITION) : POSITION { return position; }
#endif
#ifdef PIXEL_SHADER
PS_OUTPUT main()
{
    PS_OUTPUT output;
    output.first = float4(1, 0, 0, 1);
    output.second = float4(0, 1, 0, 0.5);
    return output;
}
#endif
)";
    cGfxTexture* textures[2] = {};
    cGfxSurface* targets[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(device->createTexture(SIZE, SIZE, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                        &textures[i]),
                  D3D_OK);
        textures[i]->getSurfaceLevel(0, &targets[i]);
        ASSERT_EQ(device->setRenderTarget(static_cast<uint32_t>(i), targets[i]), D3D_OK);
    }
    tShaderPair shaders = compilePair(source);
    useShaders(shaders);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLUE, 1.0f, 0);
    EXPECT_EQ(readSurface(targets[1])[0], BLUE) << "a clear reaches every target";
    drawRectangle(-1, 1, 0, -1, 0.5f, 0);
    const std::vector<uint32_t> first = readSurface(targets[0]);
    const std::vector<uint32_t> second = readSurface(targets[1]);
    EXPECT_EQ(first[10 * SIZE + 10], RED);
    EXPECT_TRUE(nearColor(second[10 * SIZE + 10], 0x8000FF00, 1, true));
    EXPECT_EQ(first[10 * SIZE + 50], BLUE);
    EXPECT_EQ(second[10 * SIZE + 50], BLUE);

    // Without the second target, the first still takes its output.
    device->setRenderTarget(1, nullptr);
    drawRectangle(0, 1, 1, -1, 0.5f, 0);
    EXPECT_EQ(readSurface(targets[0])[10 * SIZE + 50], RED);
    EXPECT_EQ(readSurface(targets[1])[10 * SIZE + 50], BLUE);

    cGfxSurface* backBuffer = nullptr;
    device->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    device->setRenderTarget(0, backBuffer);
    backBuffer->release();
    for (int i = 0; i < 2; ++i) {
        targets[i]->release();
        textures[i]->release();
    }
    shaders.release();
}

// A lockable depth texture as the depth surface: its level locks to the depth values.
TEST_F(GfxRenderTarget, DepthIsWrittenZeroToOneAndTheBiasIsAddedAsIs)
{
    cGfxTexture* depthTexture = nullptr;
    ASSERT_EQ(device->createTexture(SIZE, SIZE, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D32F_LOCKABLE, D3DPOOL_DEFAULT,
                                    &depthTexture),
              D3D_OK);
    cGfxSurface* depth = nullptr;
    depthTexture->getSurfaceLevel(0, &depth);
    ASSERT_EQ(device->setDepthStencilSurface(depth), D3D_OK);
    tShaderPair shaders = passThrough();
    useShaders(shaders);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    drawRectangle(-1, 1, 0, -1, 0.25f, RED);
    device->setRenderState(D3DRS_DEPTHBIAS, floatBits(0.25f));
    drawRectangle(0, 1, 1, -1, 0.25f, RED);
    device->setRenderState(D3DRS_DEPTHBIAS, 0);
    device->setRenderState(D3DRS_ZWRITEENABLE, 0);
    drawRectangle(-1, 1, 1, 0, 0.125f, GREEN);

    D3DLOCKED_RECT locked{};
    ASSERT_EQ(depth->lockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto depthAt = [&](int x, int y) {
        float value;
        std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        return value;
    };
    EXPECT_FLOAT_EQ(depthAt(10, 40), 0.25f);
    EXPECT_NEAR(depthAt(50, 40), 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(depthAt(10, 10), 0.25f) << "z writes were off";
    depth->unlockRect();
    EXPECT_EQ(backBufferPixel(10, 10), GREEN);

    cGfxSurface* backDepth = nullptr;
    device->setDepthStencilSurface(nullptr);
    depth->release();
    depthTexture->release();
    shaders.release();
    (void)backDepth;
}

TEST_F(GfxRenderTarget, ClearsStayInsideTheViewport)
{
    device->clear(0, nullptr, D3DCLEAR_TARGET, BLUE, 1.0f, 0);
    const D3DVIEWPORT9 viewport{8, 16, 10, 20, 0.0f, 1.0f};
    ASSERT_EQ(device->setViewport(&viewport), D3D_OK);
    // The write mask does not hold a clear back.
    device->setRenderState(D3DRS_COLORWRITEENABLE, 0);
    device->clear(0, nullptr, D3DCLEAR_TARGET, RED, 1.0f, 0);
    const std::vector<uint32_t> pixels = readBackBuffer();
    EXPECT_EQ(pixels[16 * SIZE + 8], RED);
    EXPECT_EQ(pixels[35 * SIZE + 17], RED);
    EXPECT_EQ(pixels[15 * SIZE + 8], BLUE);
    EXPECT_EQ(pixels[16 * SIZE + 7], BLUE);
    EXPECT_EQ(pixels[36 * SIZE + 17], BLUE);
    EXPECT_EQ(pixels[35 * SIZE + 18], BLUE);
}

} // namespace
} // namespace gfxtest
