#include "gfxTestDevice.h"

#include "platform/gfx/gfxGL.h"

namespace gfxtest {
namespace {

// Two colour textures bound as targets 0 and 1; `restore` gives target 0 the back buffer again.
class GfxRenderTarget : public GfxTest {
protected:
    cGfxTexture* textures[2] = {};
    cGfxSurface* targets[2] = {};

    void bindTwoTargets()
    {
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(device->createTexture(SIZE, SIZE, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                            &textures[i]),
                      D3D_OK);
            textures[i]->getSurfaceLevel(0, &targets[i]);
            ASSERT_EQ(device->setRenderTarget(static_cast<uint32_t>(i), targets[i]), D3D_OK);
        }
    }

    void restore()
    {
        cGfxSurface* backBuffer = nullptr;
        device->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        device->setRenderTarget(0, backBuffer);
        device->setRenderTarget(1, nullptr);
        backBuffer->release();
        for (int i = 0; i < 2; ++i) {
            targets[i]->release();
            textures[i]->release();
        }
    }
};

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
    bindTwoTargets();
    if (HasFatalFailure())
        return;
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

    restore();
    shaders.release();
}

// A stage with one output over two targets: the second keeps what it holds (GL alone would
// write undefined values there), and the next clear and two-output draw reach both again.
TEST_F(GfxRenderTarget, ATargetTheStageDoesNotWriteKeepsItsPixels)
{
    const char* both = R"(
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
    output.first = float4(0, 0, 1, 1);
    output.second = float4(0, 1, 0, 1);
    return output;
}
#endif
)";
    bindTwoTargets();
    if (HasFatalFailure())
        return;
    tShaderPair single = passThrough();
    tShaderPair pair = compilePair(both);
    useShaders(single);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLUE, 1.0f, 0);
    drawRectangle(-1, 1, 1, -1, 0.5f, RED);
    EXPECT_EQ(readSurface(targets[0])[10 * SIZE + 10], RED);
    EXPECT_EQ(readSurface(targets[1])[10 * SIZE + 10], BLUE);

    device->clear(0, nullptr, D3DCLEAR_TARGET, BLACK, 1.0f, 0);
    EXPECT_EQ(readSurface(targets[1])[10 * SIZE + 10], BLACK) << "a clear reaches every target";
    useShaders(pair);
    drawRectangle(-1, 1, 0, -1, 0.5f, 0);
    EXPECT_EQ(readSurface(targets[0])[10 * SIZE + 10], BLUE);
    EXPECT_EQ(readSurface(targets[1])[10 * SIZE + 10], GREEN);

    restore();
    single.release();
    pair.release();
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

// Each part of a render target texture in a colour of its own: the left half red, the right
// half green, the top left quarter blue.
cGfxTexture* quarteredTarget(cGfxDevice* device, cGfxSurface*& surface)
{
    cGfxTexture* texture = nullptr;
    EXPECT_EQ(device->createTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    if (!texture)
        return nullptr;
    texture->getSurfaceLevel(0, &surface);
    cGfxSurface* backBuffer = nullptr;
    device->getRenderTarget(0, &backBuffer);
    device->setRenderTarget(0, surface);
    const D3DRECT left{0, 0, 16, 32}, right{16, 0, 32, 32}, quarter{0, 0, 16, 16};
    device->clear(1, &left, D3DCLEAR_TARGET, RED, 1.0f, 0);
    device->clear(1, &right, D3DCLEAR_TARGET, GREEN, 1.0f, 0);
    device->clear(1, &quarter, D3DCLEAR_TARGET, BLUE, 1.0f, 0);
    device->setRenderTarget(0, backBuffer);
    backBuffer->release();
    return texture;
}

TEST_F(GfxRenderTarget, StretchRectCopiesAnAreaTopRowFirstAndScalesIt)
{
    cGfxSurface* source = nullptr;
    cGfxTexture* texture = quarteredTarget(device, source);
    ASSERT_NE(source, nullptr);
    cGfxSurface* backBuffer = nullptr;
    device->getRenderTarget(0, &backBuffer);
    device->clear(0, nullptr, D3DCLEAR_TARGET, BLACK, 1.0f, 0);

    // The whole source one to one at (8, 4).
    const RECT at{8, 4, 40, 36};
    ASSERT_EQ(device->stretchRect(source, nullptr, backBuffer, &at, D3DTEXF_POINT), D3D_OK);
    std::vector<uint32_t> pixels = readBackBuffer();
    EXPECT_EQ(pixels[4 * SIZE + 8], BLUE);
    EXPECT_EQ(pixels[19 * SIZE + 23], BLUE);
    EXPECT_EQ(pixels[20 * SIZE + 8], RED);
    EXPECT_EQ(pixels[4 * SIZE + 24], GREEN);
    EXPECT_EQ(pixels[35 * SIZE + 39], GREEN);
    EXPECT_EQ(pixels[3 * SIZE + 8], BLACK);
    EXPECT_EQ(pixels[4 * SIZE + 7], BLACK);
    EXPECT_EQ(pixels[36 * SIZE + 39], BLACK);
    EXPECT_EQ(pixels[35 * SIZE + 40], BLACK);

    // The blue quarter over the whole back buffer: the render states play no part.
    device->setRenderState(D3DRS_COLORWRITEENABLE, 0);
    const RECT quarter{0, 0, 16, 16};
    ASSERT_EQ(device->stretchRect(source, &quarter, backBuffer, nullptr, D3DTEXF_POINT), D3D_OK);
    pixels = readBackBuffer();
    for (uint32_t index : {0u, SIZE - 1, SIZE * SIZE / 2 + SIZE / 2, SIZE * SIZE - 1})
        EXPECT_EQ(pixels[index], BLUE) << index;

    // Bad arguments copy nothing.
    cGfxSurface* depth = nullptr;
    ASSERT_EQ(device->createDepthStencilSurface(32, 32, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, 1, &depth), D3D_OK);
    cGfxSurface* plain = nullptr;
    ASSERT_EQ(device->createOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain), D3D_OK);
    cGfxTexture* floatTexture = nullptr;
    ASSERT_EQ(device->createTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT, &floatTexture),
              D3D_OK);
    cGfxSurface* floating = nullptr;
    floatTexture->getSurfaceLevel(0, &floating);
    const RECT outside{16, 16, 48, 48}, empty{4, 4, 4, 8};
    const struct {
        const char* what;
        cGfxSurface* from;
        const RECT* fromArea;
        cGfxSurface* to;
        const RECT* toArea;
        D3DTEXTUREFILTERTYPE filter;
    } refused[] = {
        {"no source", nullptr, nullptr, backBuffer, nullptr, D3DTEXF_POINT},
        {"onto itself", backBuffer, nullptr, backBuffer, nullptr, D3DTEXF_POINT},
        {"area beyond the source", source, &outside, backBuffer, nullptr, D3DTEXF_POINT},
        {"empty area", source, nullptr, backBuffer, &empty, D3DTEXF_POINT},
        {"depth surface", depth, nullptr, backBuffer, nullptr, D3DTEXF_POINT},
        {"system memory", plain, nullptr, backBuffer, nullptr, D3DTEXF_POINT},
        {"floating-point to fixed-point", floating, nullptr, backBuffer, nullptr, D3DTEXF_POINT},
        {"unknown filter", source, nullptr, backBuffer, nullptr, static_cast<D3DTEXTUREFILTERTYPE>(7)},
    };
    for (const auto& c : refused)
        EXPECT_EQ(device->stretchRect(c.from, c.fromArea, c.to, c.toArea, c.filter), D3DERR_INVALIDCALL) << c.what;
    EXPECT_EQ(readBackBuffer(), pixels);
    floating->release();
    floatTexture->release();
    plain->release();
    depth->release();
    backBuffer->release();
    source->release();
    texture->release();
}

// A clear cut to the viewport may clear the whole surface, which GL does far faster, only where
// everything outside the viewport holds the values it clears to: nothing was written there yet,
// or the last whole clear wrote these values and draws and clears since stayed inside.
TEST_F(GfxRenderTarget, AViewportClearTakesTheWholeSurfaceOnlyWhereOutsideHoldsItsValues)
{
    cGfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(SIZE, SIZE, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    cGfxSurface* target = nullptr;
    texture->getSurfaceLevel(0, &target);
    ASSERT_EQ(device->setRenderTarget(0, target), D3D_OK);
    device->setDepthStencilSurface(nullptr);
    tShaderPair colors = passThrough();
    useShaders(colors);
    const D3DVIEWPORT9 inner{0, 0, 40, 30, 0.0f, 1.0f}, other{40, 30, 24, 34, 0.0f, 1.0f};
    const auto clearCalls = [&](D3DCOLOR color) {
        const uint64_t before = gl::callCount;
        device->clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0);
        return gl::callCount - before;
    };
    const auto outsideIs = [&](D3DCOLOR color) {
        const std::vector<uint32_t> pixels = readSurface(target);
        return pixels[10 * SIZE + 50] == color && pixels[50 * SIZE + 10] == color && pixels[63 * SIZE + 63] == color;
    };

    // Nothing written yet: the clear takes it all, a single GL call besides its colour.
    device->setViewport(&inner);
    EXPECT_LE(clearCalls(BLUE), 2u);
    EXPECT_TRUE(outsideIs(BLUE));
    // Draws inside the viewport leave outside blue: blue again is whole, another colour is not.
    fullScreen(0xFFFFFFFF);
    EXPECT_LE(clearCalls(BLUE), 1u);
    EXPECT_GT(clearCalls(RED), 2u);
    EXPECT_TRUE(outsideIs(BLUE));
    EXPECT_GT(clearCalls(RED), 2u) << "outside is blue, not red";
    EXPECT_TRUE(outsideIs(BLUE));
    EXPECT_EQ(readSurface(target)[29 * SIZE + 39], RED);

    // A draw outside the viewport, then the viewport back: outside no longer holds the clear.
    device->setViewport(&other);
    device->clear(0, nullptr, D3DCLEAR_TARGET, BLUE, 1.0f, 0);
    fullScreen(GREEN);
    device->setViewport(&inner);
    EXPECT_GT(clearCalls(BLUE), 2u);
    EXPECT_EQ(readSurface(target)[63 * SIZE + 63], GREEN);

    // Whole again after a clear of the whole surface; written by other means, no longer.
    const D3DVIEWPORT9 whole{0, 0, SIZE, SIZE, 0.0f, 1.0f};
    device->setViewport(&whole);
    device->clear(0, nullptr, D3DCLEAR_TARGET, BLUE, 1.0f, 0);
    device->setViewport(&inner);
    EXPECT_LE(clearCalls(BLUE), 1u);
    const std::vector<uint32_t> texel(1, GREEN);
    ASSERT_EQ(target->writePixels({50, 50, 51, 51}, reinterpret_cast<const uint8_t*>(texel.data()), 4), D3D_OK);
    EXPECT_GT(clearCalls(BLUE), 2u);
    EXPECT_EQ(readSurface(target)[50 * SIZE + 50], GREEN);

    colors.release();
    target->release();
    texture->release();
}

} // namespace
} // namespace gfxtest
