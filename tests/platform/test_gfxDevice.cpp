#include "gfxTestDevice.h"
#include "lightsShader.h"

#include "platform/gfx/cGfxQuery.h"
#include "platform/gfx/cGfxSwapChain.h"
#include "platform/gfx/gfxGL.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <malloc.h>

namespace gfxtest {
namespace {

using GfxDevice = GfxTest;

TEST_F(GfxDevice, DrawsATriangleWithAnHlslShader)
{
    tShaderPair shaders = passThrough();
    useShaders(shaders);
    ASSERT_EQ(device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLUE, 1.0f, 0), D3D_OK);
    // The upper-left half of the screen, clockwise on the screen: a front face.
    draw(D3DPT_TRIANGLELIST, {{-1, 1, 0.5f, RED, 0, 0}, {1, 1, 0.5f, RED, 0, 0}, {-1, -1, 0.5f, RED, 0, 0}}, 1);
    const std::vector<uint32_t> pixels = readBackBuffer();
    EXPECT_EQ(pixels[2 * SIZE + 2], RED);
    EXPECT_EQ(pixels[2 * SIZE + 60], RED);
    EXPECT_EQ(pixels[60 * SIZE + 2], RED);
    EXPECT_EQ(pixels[60 * SIZE + 60], BLUE);
    shaders.release();
}

TEST_F(GfxDevice, MulWithATranslationInRowThreeMovesThePoint)
{
    const char* source = R"(
float4x4 matWorldViewProj;
#ifdef VERTEX_SHADER
float4 main(float4 position : POSITION) : POSITION { return mul(position, matWorldViewProj); }
#endif
#ifdef PIXEL_SHADER
float4 main() : COLOR0 { return float4(1, 0, 0, 1); }
#endif
)";
    tShaderPair shaders = compilePair(source);
    useShaders(shaders);
    // Scaled to a quarter, then moved right and down by half the screen.
    const float matrix[16] = {0.25f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, 0.5f, -0.5f, 0, 1};
    ASSERT_EQ(shaders.vertexTable->setMatrix(shaders.vertexTable->getConstantByName(0, "matWorldViewProj"), matrix),
              D3D_OK);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    fullScreen(RED);
    const std::vector<uint32_t> pixels = readBackBuffer();
    // The quad now spans clip x 0.25..0.75 and y -0.25..-0.75: pixels 40..55 across and down.
    EXPECT_EQ(pixels[48 * SIZE + 48], RED);
    EXPECT_EQ(pixels[41 * SIZE + 41], RED);
    EXPECT_EQ(pixels[54 * SIZE + 54], RED);
    EXPECT_EQ(pixels[38 * SIZE + 48], BLACK);
    EXPECT_EQ(pixels[48 * SIZE + 57], BLACK);
    EXPECT_EQ(pixels[32 * SIZE + 32], BLACK);
    shaders.release();
}

// Each member of each element of a structure array reaches the shader at its own place.
TEST_F(GfxDevice, StructureArrayMembersSetByNameReachTheShader)
{
    tShaderPair shaders = compilePair(LIGHTS_SHADER);
    ASSERT_NE(shaders.pixelTable, nullptr);
    cGfxConstantTable* table = shaders.pixelTable;
    auto handle = [table](const char* name) { return table->getConstantByName(0, name); };
    const float color[4] = {1, 0.5f, 0.25f, 9};
    const float scale[2] = {0, 1};
    const float direction[4] = {0, 0.1f, 0, 0};
    // Only its position row reaches the colour: blue 0.1.
    const float transform[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.1f, 0};
    ASSERT_EQ(table->setVector(handle("lights[1].color"), color), D3D_OK);
    ASSERT_EQ(table->setFloat(handle("lights[2].energy"), 0.8f), D3D_OK);
    ASSERT_EQ(table->setFloatArray(handle("lights[0].scale"), scale, 2), D3D_OK);
    ASSERT_EQ(table->setVector(handle("lights[2].direction"), direction), D3D_OK);
    ASSERT_EQ(table->setMatrix(handle("lights[1].transform"), transform), D3D_OK);
    // Members of other elements that would spoil the colour were they written in the wrong place.
    const float stray[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    ASSERT_EQ(table->setVector(handle("lights[0].color"), stray), D3D_OK);
    ASSERT_EQ(table->setVector(handle("lights[1].direction"), stray), D3D_OK);
    ASSERT_EQ(table->setFloat(handle("lights[1].energy"), 0.5f), D3D_OK);
    useShaders(shaders);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    fullScreen(RED);
    // (1, 0.5, 0.25) x 0.8 + (0, 0.1, 0.1): 0.8, 0.5, 0.3.
    EXPECT_TRUE(nearColor(readBackBuffer()[32 * SIZE + 32], 0xFFCC804C));
    shaders.release();
}

// Direct3D 9's half-pixel offset, in the viewport's origin where the driver takes a fractional
// one and in the vertex stages otherwise: the tests below run with both.
class GfxHalfPixel : public GfxTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        cGfxDevice::allowHalfPixelInViewport(GetParam());
        GfxTest::SetUp();
        cGfxDevice::allowHalfPixelInViewport(true);
        ASSERT_NE(device, nullptr);
        if (!GetParam())
            ASSERT_FALSE(device->halfPixelInViewport());
        else if (!device->halfPixelInViewport())
            GTEST_SKIP() << "the driver takes no viewport origin between pixels";
    }
};
INSTANTIATE_TEST_SUITE_P(GfxDevice, GfxHalfPixel, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "InTheViewport" : "InTheVertexStage";
                         });

// A texture drawn one texel to one pixel from a quad at (x - 0.5, y - 0.5), the way the
// renderer places its quads, samples each texel's centre: even linear filtering gives the
// texel's own colour (within the 1/128 pixel the device keeps off exact ties). A present
// before (which draws over the window with a viewport of its own) changes nothing.
TEST_P(GfxHalfPixel, AQuadAtHalfPixelsMapsTexelsOntoPixelsExactly)
{
    const char* source = R"(
float4x4 matWorldViewProj;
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
    output.position = mul(position, matWorldViewProj);
    output.uv = uv;
    return output;
}
#endif
#ifdef PIXEL_SHADER
float4 main(VS_OUTPUT input) : COLOR0 { return tex2D(tex0, input.uv); }
#endif
)";
    tShaderPair shaders = compilePair(source);
    useShaders(shaders);
    const std::vector<float> matrix = pixelMatrix(SIZE, SIZE);
    shaders.vertexTable->setMatrix(shaders.vertexTable->getConstantByName(0, "matWorldViewProj"), matrix.data());

    cGfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    uint32_t texels[16];
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = 0xFF000000 | (i * 16) << 16 | (255 - i * 16) << 8 | (i % 4) * 60;
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->lockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
    for (uint32_t row = 0; row < 4; ++row)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, &texels[row * 4], 16);
    ASSERT_EQ(texture->unlockRect(0), D3D_OK);
    const int sampler = shaders.pixelTable->getSamplerIndex(shaders.pixelTable->getConstantByName(0, "tex0"));
    ASSERT_GE(sampler, 0);
    device->setTexture(static_cast<uint32_t>(sampler), texture);
    device->setSamplerState(static_cast<uint32_t>(sampler), D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->setSamplerState(static_cast<uint32_t>(sampler), D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->setSamplerState(static_cast<uint32_t>(sampler), D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->setSamplerState(static_cast<uint32_t>(sampler), D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

    fullScreen(RED);
    ASSERT_EQ(device->present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    const float x = 10, y = 20;
    draw(D3DPT_TRIANGLESTRIP,
         {{x - 0.5f, y - 0.5f, 0.5f, 0, 0, 0},
          {x + 4 - 0.5f, y - 0.5f, 0.5f, 0, 1, 0},
          {x - 0.5f, y + 4 - 0.5f, 0.5f, 0, 0, 1},
          {x + 4 - 0.5f, y + 4 - 0.5f, 0.5f, 0, 1, 1}},
         2);
    const std::vector<uint32_t> pixels = readBackBuffer();
    for (uint32_t row = 0; row < 4; ++row) {
        for (uint32_t column = 0; column < 4; ++column)
            EXPECT_TRUE(nearColor(pixels[(20 + row) * SIZE + 10 + column], texels[row * 4 + column], 1))
                << row << "," << column;
    }
    EXPECT_EQ(pixels[19 * SIZE + 10], BLACK);
    EXPECT_EQ(pixels[20 * SIZE + 14], BLACK);
    device->setTexture(static_cast<uint32_t>(sampler), nullptr);
    texture->release();
    shaders.release();
}

// Direct3D matches the stages' registers by semantic whatever their sizes: a pixel stage may
// read fewer components than the vertex stage wrote, or a semantic it did not write (zero).
TEST_F(GfxDevice, StagesMatchBySemanticWhateverTheSizes)
{
    const char* source = R"(
#ifdef VERTEX_SHADER
struct VS_OUTPUT
{
    float4 position : POSITION;
    float4 first : TEXCOORD0;
    float2 second : TEXCOORD3;
};
VS_OUTPUT main(float4 position : POSITION)
{
    VS_OUTPUT output;
    output.position = position;
    output.first = float4(0.25, 0.5, 0.75, 1.0);
    output.second = float2(1.0, 0.5);
    return output;
}
#endif
#ifdef PIXEL_SHADER
float4 main(float2 first : TEXCOORD0, float4 second : TEXCOORD3, float3 missing : TEXCOORD5) : COLOR0
{
    return float4(first.y + missing.x, second.y + second.z, second.w - first.x, 1);
}
#endif
)";
    tShaderPair shaders = compilePair(source);
    useShaders(shaders);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    fullScreen(0);
    // (0.5 + 0, 0.5 + 0, 1 - 0.25): the missing z of a written semantic is 0, its w 1.
    EXPECT_TRUE(nearColor(backBufferPixel(5, 5), 0xFF8080BF, 1));
    shaders.release();
}

TEST_F(GfxDevice, VposCountsWholePixelsFromTheTopLeft)
{
    const char* source = R"(
#ifdef VERTEX_SHADER
float4 main(float4 position : POSITION) : POSITION { return position; }
#endif
#ifdef PIXEL_SHADER
float4 main(float2 pixel : VPOS) : COLOR0 { return float4(pixel.x / 255.0, pixel.y / 255.0, 0, 1); }
#endif
)";
    tShaderPair shaders = compilePair(source);
    useShaders(shaders);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    fullScreen(0);
    EXPECT_EQ(backBufferPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(backBufferPixel(10, 20), 0xFF0A1400u);
    EXPECT_EQ(backBufferPixel(63, 1), 0xFF3F0100u);
    shaders.release();
}

// Two quads in the shared vertex buffer, the left half red (vertices 0-3), the right half
// green (4-7), set as the stream to draw.
void setTwoQuads(cGfxDevice* device, cGfxVertexBuffer* vertices)
{
    const std::vector<tVertex> quads = {
        {-1, 1, 0.5f, RED, 0, 0},   {0, 1, 0.5f, RED, 0, 0},   {-1, -1, 0.5f, RED, 0, 0},   {0, -1, 0.5f, RED, 0, 0},
        {0, 1, 0.5f, GREEN, 0, 0},  {1, 1, 0.5f, GREEN, 0, 0}, {0, -1, 0.5f, GREEN, 0, 0},  {1, -1, 0.5f, GREEN, 0, 0}};
    void* data = nullptr;
    vertices->lock(0, 0, &data, D3DLOCK_DISCARD);
    std::memcpy(data, quads.data(), quads.size() * sizeof(tVertex));
    vertices->unlock();
    device->setFVF(VERTEX_FVF);
    device->setStreamSource(0, vertices, 0, sizeof(tVertex));
}

// Indexed triangle lists as the renderer draws geometry: 16-bit indices, and 32-bit ones that
// only reach the vertices through the base vertex.
TEST_F(GfxDevice, IndexedDrawsTakeSixteenAndThirtyTwoBitIndices)
{
    tShaderPair shaders = passThrough();
    useShaders(shaders);
    // Two quads: the left half red, the right half green.
    setTwoQuads(device, vertices);
    void* data = nullptr;

    // Two unused indices first: the draw starts at index 2.
    const uint16_t narrow[8] = {7, 7, 0, 1, 2, 2, 1, 3};
    cGfxIndexBuffer* indices16 = nullptr;
    ASSERT_EQ(device->createIndexBuffer(sizeof(narrow), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices16),
              D3D_OK);
    indices16->lock(0, 0, &data, 0);
    std::memcpy(data, narrow, sizeof(narrow));
    indices16->unlock();
    const uint32_t wide[6] = {70000, 70001, 70002, 70002, 70001, 70003};
    cGfxIndexBuffer* indices32 = nullptr;
    ASSERT_EQ(device->createIndexBuffer(sizeof(wide), D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_DEFAULT, &indices32),
              D3D_OK);
    indices32->lock(0, 0, &data, 0);
    std::memcpy(data, wide, sizeof(wide));
    indices32->unlock();

    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    ASSERT_EQ(device->setIndices(indices16), D3D_OK);
    ASSERT_EQ(device->drawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 2, 2), D3D_OK);
    EXPECT_EQ(backBufferPixel(10, 32), RED);
    EXPECT_EQ(backBufferPixel(50, 32), BLACK);
    ASSERT_EQ(device->setIndices(indices32), D3D_OK);
    ASSERT_EQ(device->drawIndexedPrimitive(D3DPT_TRIANGLELIST, 4 - 70000, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(backBufferPixel(50, 32), GREEN);
    EXPECT_EQ(backBufferPixel(10, 32), RED);
    device->setIndices(nullptr);
    EXPECT_EQ(device->drawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);

    indices16->release();
    indices32->release();
    shaders.release();
}

// GL keeps a 32-bit buffer narrowed to 16 bits while every index fits; a lock that writes one
// that does not widens it, a whole lock that fits narrows it again. Each draw starts at index 2,
// so an offset counted in the wrong width draws the wrong quad.
TEST_F(GfxDevice, ThirtyTwoBitIndicesDrawTheSameWhetherGLHoldsThemNarrowedOrNot)
{
    tShaderPair shaders = passThrough();
    useShaders(shaders);
    setTwoQuads(device, vertices);

    cGfxIndexBuffer* indices = nullptr;
    ASSERT_EQ(device->createIndexBuffer(8 * sizeof(uint32_t), D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_DEFAULT,
                                        &indices),
              D3D_OK);
    ASSERT_EQ(device->setIndices(indices), D3D_OK);
    auto write = [&](uint32_t first, std::vector<uint32_t> values) {
        void* at = nullptr;
        ASSERT_EQ(indices->lock(first * 4, static_cast<uint32_t>(values.size() * 4), &at, 0), D3D_OK);
        std::memcpy(at, values.data(), values.size() * 4);
        indices->unlock();
    };
    auto draw = [&](int32_t baseVertex) {
        device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
        ASSERT_EQ(device->drawIndexedPrimitive(D3DPT_TRIANGLELIST, baseVertex, 0, 4, 2, 2), D3D_OK);
    };
    struct tStep {
        uint32_t first;
        std::vector<uint32_t> values;
        int32_t baseVertex;
        bool wideInGL;
        D3DCOLOR left, right;
    };
    const tStep steps[] = {
        {0, {70000, 70000, 0, 1, 2, 2, 1, 3}, 0, true, RED, BLACK},         // wide from the start
        {0, {9, 9, 0, 1, 2, 2, 1, 3}, 0, false, RED, BLACK},                // a whole lock that fits
        {2, {4, 5, 6, 6, 5, 7}, 0, false, BLACK, GREEN},                    // a part that fits
        {2, {70004, 70005, 70006, 70006, 70005, 70007}, 4 - 70004, true, BLACK, GREEN},  // one that does not
        {2, {0, 1, 2, 2, 1, 3}, 0, true, RED, BLACK},                       // a part stays wide
        {0, {0, 0, 4, 5, 6, 6, 5, 7}, 0, false, BLACK, GREEN},              // whole again: narrow
    };
    for (const tStep& step : steps) {
        SCOPED_TRACE(step.values[2]);
        write(step.first, step.values);
        EXPECT_EQ(indices->isWideInGL(), step.wideInGL);
        draw(step.baseVertex);
        EXPECT_EQ(backBufferPixel(10, 32), step.left);
        EXPECT_EQ(backBufferPixel(50, 32), step.right);
    }
    D3DINDEXBUFFER_DESC description{};
    ASSERT_EQ(indices->getDesc(&description), D3D_OK);
    EXPECT_EQ(description.Format, D3DFMT_INDEX32);
    EXPECT_EQ(description.Size, 8u * sizeof(uint32_t));

    device->setIndices(nullptr);
    indices->release();
    shaders.release();
}

// The renderer's query pass: fixed function, colour writes off, one point per query.
TEST_F(GfxDevice, AnOcclusionQueryCountsThePointWhenItIsInFrontOnly)
{
    tShaderPair shaders = passThrough();
    useShaders(shaders);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    fullScreen(RED, 0.5f);

    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                          D3DDECL_END};
    cGfxVertexDeclaration* declaration = nullptr;
    ASSERT_EQ(device->createVertexDeclaration(elements, &declaration), D3D_OK);
    cGfxVertexBuffer* points = nullptr;
    ASSERT_EQ(device->createVertexBuffer(1200, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &points),
              D3D_OK);
    const float positions[2][3] = {{0.1f, 0.1f, 0.7f}, {0.1f, 0.1f, 0.3f}};
    void* data = nullptr;
    ASSERT_EQ(points->lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    std::memcpy(data, positions, sizeof(positions));
    points->unlock();

    cGfxQuery* queries[2] = {};
    for (auto& query : queries) {
        ASSERT_EQ(device->createQuery(D3DQUERYTYPE_OCCLUSION, &query), D3D_OK);
        uint32_t count = 0;
        EXPECT_EQ(query->getData(&count, 4, D3DGETDATA_FLUSH), D3DERR_INVALIDCALL) << "never issued";
    }
    device->setRenderState(D3DRS_COLORWRITEENABLE, 0);
    device->setRenderState(D3DRS_ZWRITEENABLE, 0);
    device->setVertexShader(nullptr);
    device->setPixelShader(nullptr);
    device->setTransform(D3DTS_WORLD, IDENTITY);
    device->setTransform(D3DTS_VIEW, IDENTITY);
    device->setTransform(D3DTS_PROJECTION, IDENTITY);
    device->setVertexDeclaration(declaration);
    device->setStreamSource(0, points, 0, 12);
    for (uint32_t id = 0; id < 2; ++id) {
        ASSERT_EQ(queries[id]->issue(D3DISSUE_BEGIN), D3D_OK);
        device->drawPrimitive(D3DPT_POINTLIST, id, 1);
        ASSERT_EQ(queries[id]->issue(D3DISSUE_END), D3D_OK);
    }
    uint32_t counts[2] = {99, 99};
    for (uint32_t id = 0; id < 2; ++id) {
        HRESULT result;
        while ((result = queries[id]->getData(&counts[id], 4, D3DGETDATA_FLUSH)) == S_FALSE) {
        }
        EXPECT_EQ(result, D3D_OK);
    }
    EXPECT_EQ(counts[0], 0u) << "behind the quad";
    EXPECT_EQ(counts[1], 1u) << "in front: one pixel";
    EXPECT_EQ(backBufferPixel(35, 29), RED) << "nothing written";

    for (auto& query : queries)
        query->release();
    points->release();
    declaration->release();
    shaders.release();
}

TEST_F(GfxDevice, TheFixedFunctionStageTransformsAndColoursByVertexAndTexture)
{
    device->setVertexShader(nullptr);
    device->setPixelShader(nullptr);
    // A quarter-size quad moved into the lower right by the world matrix.
    const float world[16] = {0.25f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, 0.5f, -0.5f, 0, 1};
    device->setTransform(D3DTS_WORLD, world);
    device->setTransform(D3DTS_VIEW, IDENTITY);
    device->setTransform(D3DTS_PROJECTION, IDENTITY);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    fullScreen(GREEN);
    EXPECT_EQ(backBufferPixel(48, 48), GREEN);
    EXPECT_EQ(backBufferPixel(16, 16), BLACK);

    cGfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    texture->lockRect(0, &locked, nullptr, 0);
    *static_cast<uint32_t*>(locked.pBits) = 0xFF808080;
    texture->unlockRect(0);
    device->setTexture(0, texture);
    fullScreen(GREEN, 0.25f);
    EXPECT_TRUE(nearColor(backBufferPixel(48, 48), 0xFF008000, 1));
    device->setTexture(0, nullptr);
    texture->release();
}

TEST_F(GfxDevice, StatesTouchGLOnlyWhenTheyChange)
{
    tShaderPair shaders = passThrough();
    useShaders(shaders);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    const std::vector<tVertex> quad = {{-1, 1, 0.5f, RED, 0, 0}, {1, 1, 0.5f, RED, 1, 0}, {-1, -1, 0.5f, RED, 0, 1}};
    void* data = nullptr;
    vertices->lock(0, 0, &data, D3DLOCK_DISCARD);
    std::memcpy(data, quad.data(), quad.size() * sizeof(tVertex));
    vertices->unlock();
    device->setFVF(VERTEX_FVF);
    device->setStreamSource(0, vertices, 0, sizeof(tVertex));
    const auto callsOfADraw = [&] {
        const uint64_t before = gl::callCount;
        device->drawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
        return gl::callCount - before;
    };
    callsOfADraw();
    EXPECT_EQ(callsOfADraw(), 1u) << "the same draw again: only the draw call";

    // The same values again, and a change undone before the draw.
    device->setRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->setRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->setRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->setRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device->setSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->setSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->setFVF(VERTEX_FVF);
    device->setStreamSource(0, vertices, 0, sizeof(tVertex));
    useShaders(shaders);
    EXPECT_EQ(callsOfADraw(), 1u);

    // A real change: enable and factors, once.
    device->setRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->setRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->setRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(callsOfADraw(), 3u);
    EXPECT_EQ(callsOfADraw(), 1u);
    // A sampler state: one parameter of one sampler object.
    device->setSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    EXPECT_EQ(callsOfADraw(), 2u);
    // A pixel constant: the stage's globals are set in the program, once.
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    shaders.pixelTable->setVector(shaders.pixelTable->getConstantByName(0, "tint"), half);
    EXPECT_EQ(callsOfADraw(), 2u);
    EXPECT_EQ(callsOfADraw(), 1u);
    shaders.release();
}

namespace {

// A vertex stage with a block of 4 KB: a shift from one of 256 vectors, chosen per draw, and
// a pixel stage with a tint of its own.
const char* const LARGE_BLOCK_SHADER = R"(
float4 tint;
float4 pick;
float4 shifts[256];
struct VS_OUTPUT
{
    float4 position : POSITION;
    float4 color : COLOR0;
};
#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float4 color : COLOR0)
{
    VS_OUTPUT output;
    output.position = position + shifts[(int)pick.x];
    output.color = color;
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

} // namespace

// A software driver frees and takes again megabytes every frame: with a device, freed memory
// stays in the heap and blocks of megabytes come from it, so no page faults in again.
TEST_F(GfxDevice, WithADeviceTheHeapKeepsWhatItWasGiven)
{
    constexpr size_t BLOCK = 8u << 20;
    const struct mallinfo2 before = mallinfo2();
    void* block = std::malloc(BLOCK);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, BLOCK);
    EXPECT_EQ(mallinfo2().hblks, before.hblks) << "not a mapping of its own";
    const size_t grown = mallinfo2().arena;
    std::free(block);
    EXPECT_EQ(mallinfo2().arena, grown) << "nothing given back to the system";
}

TEST_F(GfxDevice, ThePixelStageReadsNoBlockThatDrawsBindAgain)
{
    tShaderPair shaders = compilePair(LARGE_BLOCK_SHADER);
    ASSERT_NE(shaders.vertex, nullptr);
    useShaders(shaders);
    const float white[4] = {1, 1, 1, 1}, zero[4] = {0, 0, 0, 0};
    shaders.pixelTable->setVector(shaders.pixelTable->getConstantByName(0, "tint"), white);
    const D3DXHANDLE pick = shaders.vertexTable->getConstantByName(0, "pick");
    shaders.vertexTable->setVector(pick, zero);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    draw(D3DPT_TRIANGLELIST, {{-1, 1, 0.5f, RED, 0, 0}, {3, 1, 0.5f, RED, 0, 0}, {-1, -3, 0.5f, RED, 0, 0}}, 1);
    EXPECT_TRUE(nearColor(backBufferPixel(32, 32), RED));

    GLint program = 0, blocks = 0;
    gl::glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    gl::glGetProgramiv(static_cast<GLuint>(program), GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    EXPECT_GE(blocks, 1) << "the vertex stage's constants come in a block";
    for (GLint block = 0; block < blocks; ++block) {
        GLint fromPixels = 1;
        gl::glGetActiveUniformBlockiv(static_cast<GLuint>(program), static_cast<GLuint>(block),
                                      GL_UNIFORM_BLOCK_REFERENCED_BY_FRAGMENT_SHADER, &fromPixels);
        EXPECT_EQ(fromPixels, 0) << "block " << block;
    }

    // A vertex constant: its block is written into the ring and bound there, nothing else.
    const auto callsOfADraw = [&] {
        const uint64_t before = gl::callCount;
        device->drawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
        return gl::callCount - before;
    };
    const float one[4] = {1, 0, 0, 0};
    shaders.vertexTable->setVector(pick, one);
    EXPECT_EQ(callsOfADraw(), 4u) << "map, unmap, bind the range, draw";
    shaders.vertexTable->setVector(pick, zero);
    EXPECT_EQ(callsOfADraw(), 4u);
    // A pixel constant: one uniform of the program.
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    shaders.pixelTable->setVector(shaders.pixelTable->getConstantByName(0, "tint"), grey);
    EXPECT_EQ(callsOfADraw(), 2u);
    EXPECT_EQ(callsOfADraw(), 1u);
    shaders.release();
}

namespace {

// World, view and projection as a scene draws with them, and a colour.
const char* const TRANSFORM_SHADER = R"(
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 diffuse;
struct VS_OUTPUT
{
    float4 position : POSITION;
    float4 color : COLOR0;
};
#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float4 color : COLOR0)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    output.color = color * diffuse;
    return output;
}
#endif
#ifdef PIXEL_SHADER
float4 main(VS_OUTPUT input) : COLOR0
{
    return input.color;
}
#endif
)";

struct tUniformSet {
    GLint location;
    GLsizei count;
};
std::vector<tUniformSet> uniformSets;
PFNGLUNIFORM4FVPROC realUniform4fv = nullptr;

void APIENTRY recordUniform4fv(GLint location, GLsizei count, const GLfloat* values)
{
    uniformSets.push_back({location, count});
    realUniform4fv(location, count, values);
}

// While it lives, the vectors the device sets are recorded in uniformSets (emptied first).
struct tRecordedUniforms {
    tRecordedUniforms()
    {
        uniformSets.clear();
        realUniform4fv = gl::glUniform4fv.pointer;
        gl::glUniform4fv.pointer = recordUniform4fv;
    }
    ~tRecordedUniforms() { gl::glUniform4fv.pointer = realUniform4fv; }
    tRecordedUniforms(const tRecordedUniforms&) = delete;
    tRecordedUniforms& operator=(const tRecordedUniforms&) = delete;
};

// The recorded sets of the current program's globals: the device's own uniforms left out.
std::vector<tUniformSet> recordedGlobals()
{
    GLint program = 0;
    gl::glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    const GLint fixup = gl::glGetUniformLocation(static_cast<GLuint>(program), POSITION_FIXUP_UNIFORM);
    const GLint alphaTest = gl::glGetUniformLocation(static_cast<GLuint>(program), ALPHA_TEST_UNIFORM);
    std::vector<tUniformSet> sets;
    for (const tUniformSet& set : uniformSets)
        if (set.location != fixup && set.location != alphaTest)
            sets.push_back(set);
    return sets;
}

// The transform pair's vertex constants with a white colour and the identity for view and
// projection: the world matrix alone places what is drawn.
void drawWhiteThroughIdentityViewAndProjection(cGfxConstantTable* table)
{
    const float white[4] = {1, 1, 1, 1};
    table->setVector(table->getConstantByName(0, "diffuse"), white);
    table->setMatrix(table->getConstantByName(0, "matView"), IDENTITY);
    table->setMatrix(table->getConstantByName(0, "matProj"), IDENTITY);
}

} // namespace

// A program keeps its uniforms: a draw sets only the vectors of the vertex stage's globals
// that differ from what that program holds, so a world matrix changed alone goes without the
// view and projection set again beside it.
TEST_F(GfxDevice, ADrawSetsOnlyTheGlobalsThatChanged)
{
    tShaderPair shaders = compilePair(TRANSFORM_SHADER);
    ASSERT_NE(shaders.vertex, nullptr);
    EXPECT_TRUE(shaders.vertex->getStage().plainGlobals);
    useShaders(shaders);
    cGfxConstantTable* table = shaders.vertexTable;
    const D3DXHANDLE world = table->getConstantByName(0, "matWorld");
    const D3DXHANDLE view = table->getConstantByName(0, "matView");
    const D3DXHANDLE projection = table->getConstantByName(0, "matProj");
    const float white[4] = {1, 1, 1, 1};
    table->setVector(table->getConstantByName(0, "diffuse"), white);
    // The world matrix moves the target's content 10 to the right, the view moves it back;
    // each differs from the identity in every row and column.
    const float moved[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 20, 0, 0, 2};
    const float back[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -5, 0, 0, 0.5f};

    // The draws of a scene: each sets all three matrices; the vectors set are recorded, the
    // device's own uniforms left out.
    const auto setsOfADraw = [&](const float* worldMatrix, const float* viewMatrix) {
        table->setMatrix(world, worldMatrix);
        table->setMatrix(view, viewMatrix);
        table->setMatrix(projection, IDENTITY);
        {
            const tRecordedUniforms recording;
            device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
            fullScreen(0xFF00FF00);
        }
        return recordedGlobals();
    };
    const auto vector = [&](int row) {
        GLint program = 0;
        gl::glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        const std::string name = std::string(VERTEX_GLOBALS_UNIFORM) + "[" + std::to_string(row) + "]";
        return gl::glGetUniformLocation(static_cast<GLuint>(program), name.c_str());
    };

    std::vector<tUniformSet> sets = setsOfADraw(IDENTITY, IDENTITY);
    ASSERT_EQ(sets.size(), 1u) << "the first draw sets them all, in one go";
    EXPECT_EQ(sets[0].location, vector(0));
    EXPECT_EQ(sets[0].count, 13);
    EXPECT_TRUE(nearColor(backBufferPixel(32, 32), GREEN));

    sets = setsOfADraw(moved, IDENTITY);
    ASSERT_EQ(sets.size(), 1u) << "the world matrix alone";
    EXPECT_EQ(sets[0].location, vector(0));
    EXPECT_EQ(sets[0].count, 4);
    EXPECT_EQ(backBufferPixel(32, 32), BLACK);

    // Moved across the ground, a box changes the x and z rows of its world matrix as the
    // vectors hold it, not the y row between them: still one call.
    const float across[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 30, 0, 7, 2};
    sets = setsOfADraw(across, IDENTITY);
    ASSERT_EQ(sets.size(), 1u) << "rows 0 and 2 with row 1 between them";
    EXPECT_EQ(sets[0].location, vector(0));
    EXPECT_EQ(sets[0].count, 3);
    sets = setsOfADraw(moved, IDENTITY);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].count, 3);

    sets = setsOfADraw(moved, back);
    ASSERT_EQ(sets.size(), 1u) << "the view matrix alone";
    EXPECT_EQ(sets[0].location, vector(4));
    EXPECT_EQ(sets[0].count, 4);
    EXPECT_TRUE(nearColor(backBufferPixel(32, 32), GREEN));

    EXPECT_TRUE(setsOfADraw(moved, back).empty()) << "the same values again";

    // The alpha-tested program of the pair holds values of its own: it gets them all once,
    // and the first program, back again, still has the latest.
    device->setRenderState(D3DRS_ALPHATESTENABLE, 1);
    device->setRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->setRenderState(D3DRS_ALPHAREF, 128);
    sets = setsOfADraw(moved, back);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].count, 13);
    EXPECT_TRUE(nearColor(backBufferPixel(32, 32), GREEN));
    sets = setsOfADraw(IDENTITY, IDENTITY);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].count, 8) << "world and view";
    device->setRenderState(D3DRS_ALPHATESTENABLE, 0);
    sets = setsOfADraw(IDENTITY, IDENTITY);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].location, vector(0));
    EXPECT_EQ(sets[0].count, 8);
    EXPECT_TRUE(nearColor(backBufferPixel(32, 32), GREEN));
    shaders.release();
}

// A draw after the world matrix alone was written sets the rows that write changed, and only
// those; written twice between draws, back to the values the program holds, it sets nothing.
TEST_F(GfxDevice, AWorldMatrixWrittenAloneSetsTheRowsItChanged)
{
    tShaderPair shaders = compilePair(TRANSFORM_SHADER);
    ASSERT_NE(shaders.vertex, nullptr);
    useShaders(shaders);
    cGfxConstantTable* table = shaders.vertexTable;
    const D3DXHANDLE world = table->getConstantByName(0, "matWorld");
    drawWhiteThroughIdentityViewAndProjection(table);
    const float moved[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 20, 0, 0, 2};
    const float across[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 30, 0, 7, 2};
    const float raised[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 30, 5, 7, 2};
    const float negativeZero[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 30, 5, -0.0f, 2};
    const float zero[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 30, 5, 0, 2};
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    fullScreen(0xFF00FF00);
    GLint program = 0;
    gl::glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    const GLint row0 = gl::glGetUniformLocation(static_cast<GLuint>(program), (std::string(VERTEX_GLOBALS_UNIFORM) + "[0]").c_str());

    const struct {
        std::vector<const float*> writes;  // the world matrices written before the draw
        GLint firstRow;  // of the one call expected, -1 for none
        GLsizei count;
        uint32_t shown;  // the pixel at (32, 32), 0 where not looked at
    } cases[] = {
        {{moved}, 0, 4, BLACK},  // each row differs from the identity
        {{across}, 0, 3, 0},  // x and z of the translation, the y row between them
        {{raised}, 1, 1, 0},
        {{raised}, -1, 0, 0},  // the same values again
        {{moved, raised}, -1, 0, 0},  // moved away and back
        {{negativeZero}, 2, 1, 0},  // the bytes differ, the values compare equal
        {{zero}, 2, 1, 0},
        {{IDENTITY}, 0, 4, 0xFF00FF00},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        for (const float* matrix : cases[i].writes)
            table->setMatrix(world, matrix);
        {
            const tRecordedUniforms recording;
            device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
            fullScreen(0xFF00FF00);
        }
        const std::vector<tUniformSet> sets = recordedGlobals();
        if (cases[i].firstRow < 0) {
            EXPECT_TRUE(sets.empty()) << "case " << i;
        } else {
            ASSERT_EQ(sets.size(), 1u) << "case " << i;
            EXPECT_EQ(sets[0].location, row0 + cases[i].firstRow) << "case " << i;
            EXPECT_EQ(sets[0].count, cases[i].count) << "case " << i;
        }
        if (cases[i].shown == BLACK) {
            EXPECT_EQ(backBufferPixel(32, 32), BLACK) << "case " << i;
        } else if (cases[i].shown != 0) {
            EXPECT_TRUE(nearColor(backBufferPixel(32, 32), cases[i].shown)) << "case " << i;
        }
    }
    shaders.release();
}

// The device's own uniforms of a program (the half-pixel position fix-up with the depth bias,
// the alpha test) are set again when what they are made of changed (the viewport's size, the
// depth bias, the alpha test's states), and not at all by a draw that changed none of it.
TEST_P(GfxHalfPixel, TheFixupsFollowTheirStatesAndADrawThatChangedNoneSetsNone)
{
    tShaderPair shaders = passThrough();
    useShaders(shaders);
    device->setRenderState(D3DRS_ALPHATESTENABLE, 1);
    device->setRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->setRenderState(D3DRS_ALPHAREF, 16);
    // The fix-up uniforms a full-screen draw sets, each with the values it set.
    const auto fixupsOfADraw = [&]() {
        {
            const tRecordedUniforms recording;
            fullScreen(0xFF00FF00);
        }
        GLint program = 0;
        gl::glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        const GLint position = gl::glGetUniformLocation(static_cast<GLuint>(program), POSITION_FIXUP_UNIFORM);
        const GLint alphaTest = gl::glGetUniformLocation(static_cast<GLuint>(program), ALPHA_TEST_UNIFORM);
        std::string sets;
        for (const tUniformSet& set : uniformSets)
            sets += set.location == position ? "position;" : set.location == alphaTest ? "alpha;" : "";
        GLfloat held[2][4] = {};
        gl::glGetUniformfv(static_cast<GLuint>(program), position, held[0]);
        gl::glGetUniformfv(static_cast<GLuint>(program), alphaTest, held[1]);
        return std::make_pair(sets, std::vector<float>{held[0][0], held[0][1], held[0][2], held[1][2]});
    };
    constexpr float HALF = 63.0f / 128.0f;
    auto [sets, held] = fixupsOfADraw();
    EXPECT_EQ(sets, "position;alpha;") << "the program's first draw";
    EXPECT_EQ(sets = fixupsOfADraw().first, "") << "nothing changed";

    // The offset in the viewport's origin leaves the viewport's size out of the uniform.
    const D3DVIEWPORT9 half{0, 0, SIZE / 2, SIZE / 4, 0.0f, 1.0f};
    device->setViewport(&half);
    std::tie(sets, held) = fixupsOfADraw();
    const bool inViewport = device->halfPixelInViewport();
    EXPECT_EQ(sets, inViewport ? "" : "position;");
    EXPECT_FLOAT_EQ(held[0], inViewport ? 0.0f : 2.0f * HALF / (SIZE / 2));
    EXPECT_FLOAT_EQ(held[1], inViewport ? 0.0f : -2.0f * HALF / (SIZE / 4));
    device->setViewport(&half);
    EXPECT_EQ(fixupsOfADraw().first, "") << "the same viewport set again";

    device->setRenderState(D3DRS_DEPTHBIAS, floatBits(0.25f));
    std::tie(sets, held) = fixupsOfADraw();
    EXPECT_EQ(sets, "position;");
    EXPECT_FLOAT_EQ(held[2], 0.25f);

    device->setRenderState(D3DRS_ALPHAREF, 32);
    std::tie(sets, held) = fixupsOfADraw();
    EXPECT_EQ(sets, "alpha;");
    EXPECT_FLOAT_EQ(held[3], 32.0f);
    device->setRenderState(D3DRS_DEPTHBIAS, 0);
    shaders.release();
}

// A draw reaching past a viewport smaller than the target writes every pixel inside it and
// none outside, on each of its four edges.
TEST_P(GfxHalfPixel, ADrawReachingPastASmallerViewportStaysInsideIt)
{
    tShaderPair shaders = passThrough();
    useShaders(shaders);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    const D3DVIEWPORT9 inner{8, 16, 24, 20, 0.0f, 1.0f};
    ASSERT_EQ(device->setViewport(&inner), D3D_OK);
    drawRectangle(-1.5f, 1.5f, 1.5f, -1.5f, 0.5f, RED);
    const std::vector<uint32_t> pixels = readBackBuffer();
    for (uint32_t y = 0; y < SIZE; ++y) {
        for (uint32_t x = 0; x < SIZE; ++x) {
            const bool inside = x >= 8 && x < 32 && y >= 16 && y < 36;
            ASSERT_EQ(pixels[y * SIZE + x], inside ? RED : BLACK) << "pixel " << x << ", " << y;
        }
    }
    shaders.release();
}

// A draw after a draw with no setter between keeps the last draw's set-up and sends only what
// changes behind the setters' backs: constant values (the one uniform call) and buffer
// contents. Any setter between is seen by the next draw.
TEST_F(GfxDevice, ADrawWithNoSetterSinceTheLastSendsOnlyConstantsAndSettersBetweenAreSeen)
{
    tShaderPair shaders = compilePair(TRANSFORM_SHADER);
    useShaders(shaders);
    cGfxConstantTable* table = shaders.vertexTable;
    const D3DXHANDLE world = table->getConstantByName(0, "matWorld");
    drawWhiteThroughIdentityViewAndProjection(table);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    // A quad over the left half of the target, clockwise on the screen (a front face).
    const auto fill = [&](D3DCOLOR color) {
        const std::vector<tVertex> quad = {{-1, 1, 0.5f, color, 0, 0}, {0, 1, 0.5f, color, 1, 0},
                                           {-1, -1, 0.5f, color, 0, 1}, {0, -1, 0.5f, color, 1, 1}};
        void* data = nullptr;
        vertices->lock(0, 0, &data, D3DLOCK_DISCARD);
        std::memcpy(data, quad.data(), quad.size() * sizeof(tVertex));
        vertices->unlock();
    };
    const auto callsOfADraw = [&] {
        const uint64_t before = gl::callCount;
        device->drawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        return gl::callCount - before;
    };
    fill(RED);
    device->setFVF(VERTEX_FVF);
    device->setStreamSource(0, vertices, 0, sizeof(tVertex));
    table->setMatrix(world, IDENTITY);
    callsOfADraw();
    // Moved right by a half of the target (a clip-space unit): only the world matrix's
    // vector that changed, and the draw.
    const float right[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    table->setMatrix(world, right);
    fill(GREEN);
    EXPECT_EQ(callsOfADraw(), 2u);
    EXPECT_TRUE(nearColor(backBufferPixel(8, 32), RED));
    EXPECT_TRUE(nearColor(backBufferPixel(56, 32), GREEN));

    // A setter between two draws is seen by the second (read-backs forget the set-up too, so
    // each case draws once before its setter).
    const D3DVIEWPORT9 whole{0, 0, SIZE, SIZE, 0.0f, 1.0f}, top{0, 0, SIZE, SIZE / 2, 0.0f, 1.0f};
    struct tCase {
        const char* name;
        std::function<void(bool)> set;  // true: the change, false: back
        D3DCOLOR expectedTop, expectedBottom;
    };
    const tCase cases[] = {
        {"colour writes off", [&](bool on) { device->setRenderState(D3DRS_COLORWRITEENABLE, on ? 0 : 0xF); }, GREEN, GREEN},
        {"clockwise faces culled", [&](bool on) { device->setRenderState(D3DRS_CULLMODE, on ? D3DCULL_CW : D3DCULL_CCW); },
         GREEN, GREEN},
        {"the top half's viewport", [&](bool on) { device->setViewport(on ? &top : &whole); }, BLUE, GREEN},
        {"an alpha test that fails", [&](bool on) {
             device->setRenderState(D3DRS_ALPHATESTENABLE, on);
             device->setRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
             device->setRenderState(D3DRS_ALPHAREF, 0x80);
         }, GREEN, GREEN},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        fill(GREEN);
        callsOfADraw();
        c.set(true);
        fill(BLUE);
        callsOfADraw();
        EXPECT_TRUE(nearColor(backBufferPixel(56, 8), c.expectedTop));
        EXPECT_TRUE(nearColor(backBufferPixel(56, 56), c.expectedBottom));
        c.set(false);
    }
    shaders.release();
}

// The next item of a run differs in its world matrix alone: the device takes the matrix and
// repeats the last indexed call, two GL calls (the matrix's vector and the draw), while no
// setter has run since that call. Otherwise it refuses and writes nothing, so that the full
// way (the matrix set, then the draw) finds the matrix still to send.
TEST_F(GfxDevice, AnIndexedCallIsRepeatedWithANewMatrixOnlyWhileItsSetUpStands)
{
    tShaderPair shaders = compilePair(TRANSFORM_SHADER);
    ASSERT_NE(shaders.vertex, nullptr);
    useShaders(shaders);
    cGfxConstantTable* table = shaders.vertexTable;
    const D3DXHANDLE world = table->getConstantByName(0, "matWorld");
    drawWhiteThroughIdentityViewAndProjection(table);
    // The red quad over the left half of the target; moved right by a clip-space unit, it
    // covers the right half.
    setTwoQuads(device, vertices);
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    cGfxIndexBuffer* indices = nullptr;
    ASSERT_EQ(device->createIndexBuffer(sizeof(quad), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices),
              D3D_OK);
    void* data = nullptr;
    indices->lock(0, 0, &data, 0);
    std::memcpy(data, quad, sizeof(quad));
    indices->unlock();
    device->setIndices(indices);
    const float right[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};

    struct tCase {
        const char* name;
        std::function<void()> between;  // after the indexed draw, before the repeat
        bool repeated;
    };
    const tCase cases[] = {
        {"nothing", [] {}, true},
        {"a setter that changes nothing", [&] { device->setIndices(indices); }, false},
        {"a render state", [&] { device->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE); }, false},
        {"a draw that is not indexed", [&] { device->drawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); }, false},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
        table->setMatrix(world, IDENTITY);
        ASSERT_EQ(device->drawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        c.between();
        const uint64_t before = gl::callCount;
        EXPECT_EQ(device->drawIndexedAgain(table, world, right), c.repeated);
        EXPECT_EQ(gl::callCount - before, c.repeated ? 2u : 0u);
        EXPECT_TRUE(nearColor(backBufferPixel(8, 32), RED));
        EXPECT_EQ(backBufferPixel(56, 32), c.repeated ? RED : BLACK);
        // Refused, the matrix is still the one the program holds: a draw the full way shows it.
        ASSERT_EQ(device->drawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        EXPECT_EQ(backBufferPixel(56, 32), c.repeated ? RED : BLACK);
        device->setRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    }

    // Each repeat sets the rows its matrix changed, in one call as a draw the full way would,
    // and none for the same matrix again.
    table->setMatrix(world, IDENTITY);
    ASSERT_EQ(device->drawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    GLint program = 0;
    gl::glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    const GLint row0 = gl::glGetUniformLocation(static_cast<GLuint>(program), (std::string(VERTEX_GLOBALS_UNIFORM) + "[0]").c_str());
    const float across[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1};
    const struct {
        const float* matrix;
        GLint firstRow;  // of the one call expected, -1 for none
        GLsizei count;
    } repeats[] = {{right, 0, 1}, {right, -1, 0}, {across, 2, 1}, {IDENTITY, 0, 3}};
    for (size_t i = 0; i < std::size(repeats); ++i) {
        {
            const tRecordedUniforms recording;
            EXPECT_TRUE(device->drawIndexedAgain(table, world, repeats[i].matrix)) << "repeat " << i;
        }
        const std::vector<tUniformSet> sets = recordedGlobals();
        if (repeats[i].firstRow < 0) {
            EXPECT_TRUE(sets.empty()) << "repeat " << i;
            continue;
        }
        ASSERT_EQ(sets.size(), 1u) << "repeat " << i;
        EXPECT_EQ(sets[0].location, row0 + repeats[i].firstRow) << "repeat " << i;
        EXPECT_EQ(sets[0].count, repeats[i].count) << "repeat " << i;
    }

    // The values of another table than the draw's vertex stage's are not the draw's.
    ASSERT_EQ(device->drawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    tShaderPair other = compilePair(TRANSFORM_SHADER);
    ASSERT_NE(other.vertexTable, nullptr);
    EXPECT_FALSE(device->drawIndexedAgain(other.vertexTable, world, right));
    other.release();
    device->setIndices(nullptr);
    indices->release();
    shaders.release();
}

// A pixel stage without the alpha test has no discard in it, so that depth can be tested
// before shading: the test comes with a program of its own, linked once.
TEST_F(GfxDevice, AlphaTestingDrawsWithAProgramOfItsOwn)
{
    tShaderPair shaders = passThrough();
    useShaders(shaders);
    const auto programOf = [&](bool alphaTest, uint32_t function) {
        device->setRenderState(D3DRS_ALPHATESTENABLE, alphaTest);
        device->setRenderState(D3DRS_ALPHAFUNC, function);
        device->setRenderState(D3DRS_ALPHAREF, 128);
        device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
        fullScreen(0x40FF0000);
        GLint program = 0;
        gl::glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return program;
    };
    const GLint plain = programOf(false, D3DCMP_GREATEREQUAL);
    EXPECT_TRUE(nearColor(backBufferPixel(32, 32), 0xFFFF0000));
    const GLint tested = programOf(true, D3DCMP_GREATEREQUAL);
    EXPECT_NE(tested, plain);
    EXPECT_EQ(backBufferPixel(32, 32), BLACK) << "alpha 64 fails the test";
    EXPECT_EQ(programOf(true, D3DCMP_ALWAYS), plain) << "a test that passes everything needs none";
    EXPECT_EQ(programOf(false, D3DCMP_GREATEREQUAL), plain);
    EXPECT_EQ(programOf(true, D3DCMP_LESS), tested);
    EXPECT_TRUE(nearColor(backBufferPixel(32, 32), 0xFFFF0000));
    shaders.release();
}

// The pixel stage's globals are a plain array when they can be (all floats, the used ones
// within what any GL 3.3 pixel stage holds), else a block: either way they reach the stage.
TEST_F(GfxDevice, PixelGlobalsReachTheStageAsAnArrayOrAsABlock)
{
    const struct {
        const char* globals;
        const char* tinted;  // the pixel stage's result
        bool plain;
    } cases[] = {
        {"float4 tint;", "input.color * tint", true},
        {"float4 tint; int half;", "input.color * tint * (half ? 0.5 : 1.0)", false},
        {"float4 tint; bool half;", "input.color * tint * (half ? 0.5 : 1.0)", false},
        {"float4 far[300]; float4 tint;", "input.color * tint * far[299].x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.globals);
        const std::string source = std::string(c.globals) + R"(
struct VS_OUTPUT
{
    float4 position : POSITION;
    float4 color : COLOR0;
};
#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float4 color : COLOR0)
{
    VS_OUTPUT output;
    output.position = position;
    output.color = color;
    return output;
}
#endif
#ifdef PIXEL_SHADER
float4 main(VS_OUTPUT input) : COLOR0
{
    return )" + c.tinted + R"(;
}
#endif
)";
        tShaderPair shaders = compilePair(source.c_str());
        ASSERT_NE(shaders.pixel, nullptr);
        EXPECT_EQ(shaders.pixel->getStage().plainGlobals, c.plain);
        const float green[4] = {0, 1, 0, 1};
        shaders.pixelTable->setVector(shaders.pixelTable->getConstantByName(0, "tint"), green);
        if (const D3DXHANDLE half = shaders.pixelTable->getConstantByName(0, "half"))
            shaders.pixelTable->setFloat(half, 1.0f);
        if (const D3DXHANDLE far = shaders.pixelTable->getConstantByName(0, "far")) {
            std::vector<float> ones(300 * 4, 1.0f);
            shaders.pixelTable->setFloatArray(far, ones.data(), static_cast<uint32_t>(ones.size()));
        }
        useShaders(shaders);
        device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
        fullScreen(0xFFFFFFFF);
        const bool halved = std::strstr(c.globals, "half") != nullptr;
        EXPECT_TRUE(nearColor(backBufferPixel(32, 32), halved ? 0xFF008000 : GREEN, 2));
        shaders.release();
    }
}

TEST_F(GfxDevice, TheConstantRingReusesItsBuffersInTurn)
{
    tShaderPair shaders = compilePair(LARGE_BLOCK_SHADER);
    ASSERT_NE(shaders.vertex, nullptr);
    useShaders(shaders);
    const float white[4] = {1, 1, 1, 1};
    shaders.pixelTable->setVector(shaders.pixelTable->getConstantByName(0, "tint"), white);
    const D3DXHANDLE shifts = shaders.vertexTable->getConstantByName(0, "shifts");
    const D3DXHANDLE pick = shaders.vertexTable->getConstantByName(0, "pick");
    // Slot 1 moves the triangle off the target; the last draw of each colour takes slot 0.
    std::vector<float> table(256 * 4, 0.0f);
    table[4] = 10.0f;
    shaders.vertexTable->setFloatArray(shifts, table.data(), static_cast<uint32_t>(table.size()));

    // Each draw streams a block of more than 4 KB: the ring goes round several times.
    const uint32_t drawsPerBuffer = cGfxDevice::CONSTANT_BUFFER_SIZE / 4096;
    const uint32_t draws = drawsPerBuffer * cGfxDevice::CONSTANT_RING_SIZE * 3;
    std::vector<GLint> buffers;
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    for (uint32_t i = 0; i < draws; ++i) {
        const float slot[4] = {i + 1 == draws ? 0.0f : 1.0f, 0, 0, 0};
        shaders.vertexTable->setVector(pick, slot);
        draw(D3DPT_TRIANGLELIST, {{-1, 1, 0.5f, GREEN, 0, 0}, {3, 1, 0.5f, GREEN, 0, 0}, {-1, -3, 0.5f, GREEN, 0, 0}}, 1);
        GLint bound = 0;
        gl::glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &bound);
        if (buffers.empty() || buffers.back() != bound)
            buffers.push_back(bound);
    }
    // One buffer after the other, then the first again: no buffer is made or renewed on the way.
    ASSERT_GE(buffers.size(), 2u * cGfxDevice::CONSTANT_RING_SIZE);
    for (size_t i = cGfxDevice::CONSTANT_RING_SIZE; i < buffers.size(); ++i)
        EXPECT_EQ(buffers[i], buffers[i - cGfxDevice::CONSTANT_RING_SIZE]) << i;
    for (size_t i = 1; i < cGfxDevice::CONSTANT_RING_SIZE; ++i)
        EXPECT_NE(buffers[i], buffers[0]);
    // The last draw, long after the ring went round, read its own block.
    EXPECT_TRUE(nearColor(backBufferPixel(32, 32), GREEN));
    shaders.release();
}

TEST_F(GfxDevice, ResetResizesTheBackBufferAndPutsTheDefaultsBack)
{
    device->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->setSamplerState(3, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    cGfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    device->setTexture(3, texture);

    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = 32;
    parameters.BackBufferHeight = 48;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.hDeviceWindow = window;
    parameters.Windowed = 1;
    parameters.EnableAutoDepthStencil = 1;
    parameters.AutoDepthStencilFormat = D3DFMT_D24X8;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    ASSERT_EQ(device->reset(&parameters), D3D_OK);
    EXPECT_EQ(device->testCooperativeLevel(), D3D_OK);

    cGfxSurface* backBuffer = nullptr;
    device->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    D3DSURFACE_DESC description{};
    backBuffer->getDesc(&description);
    EXPECT_EQ(description.Width, 32u);
    EXPECT_EQ(description.Height, 48u);
    cGfxSurface* target = nullptr;
    device->getRenderTarget(0, &target);
    EXPECT_EQ(target, backBuffer);
    D3DVIEWPORT9 viewport{};
    device->getViewport(&viewport);
    EXPECT_EQ(viewport.Width, 32u);
    EXPECT_EQ(viewport.Height, 48u);
    uint32_t value = 0;
    device->getRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, D3DCULL_CCW);
    device->getSamplerState(3, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, D3DTEXF_POINT);
    cGfxBaseTexture* bound = nullptr;
    device->getTexture(3, &bound);
    EXPECT_EQ(bound, nullptr);

    // Objects made before the reset still work.
    tShaderPair shaders = passThrough();
    useShaders(shaders);
    device->setTexture(0, texture);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    fullScreen(GREEN);
    EXPECT_EQ(readSurface(backBuffer)[47 * 32 + 31], GREEN);
    device->setTexture(0, nullptr);

    // A reset to the same size and formats keeps the surfaces, and puts the defaults back all
    // the same.
    device->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(device->reset(&parameters), D3D_OK);
    EXPECT_EQ(parameters.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    cGfxSurface* kept = nullptr;
    device->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &kept);
    EXPECT_EQ(kept, backBuffer);
    cGfxSurface* keptTarget = nullptr;
    device->getRenderTarget(0, &keptTarget);
    EXPECT_EQ(keptTarget, backBuffer);
    device->getRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, D3DCULL_CCW);
    keptTarget->release();
    kept->release();

    target->release();
    backBuffer->release();
    texture->release();
    shaders.release();
}

namespace {

// Counts the calls that reach GL through an entry point a test swapped it into; the tag keeps
// entry points of one signature apart.
template <int tag, typename... tArgs>
struct tCallCounter {
    static inline int calls = 0;
    static inline void(APIENTRY* real)(tArgs...) = nullptr;
    static void APIENTRY count(tArgs... arguments)
    {
        ++calls;
        real(arguments...);
    }
    // Counts the calls through the entry point from 0 for its lifetime, then puts it back.
    template <typename tEntry>
    struct tScope {
        explicit tScope(tEntry& counted) : entry(counted)
        {
            real = entry.pointer;
            entry.pointer = count;
            calls = 0;
        }
        ~tScope() { entry.pointer = real; }
        tScope(const tScope&) = delete;
        tScope& operator=(const tScope&) = delete;
        tEntry& entry;
    };
};
using tCompileCounter = tCallCounter<0, GLuint>;
using tClearCounter = tCallCounter<1, GLbitfield>;
using tFlushCounter = tCallCounter<2>;

} // namespace

// The device hands queued draws to the driver every DRAWS_PER_FLUSH draws, so that a software
// rasterizer works on the first while the rest are queued; a present starts the count again.
TEST_F(GfxDevice, QueuedDrawsAreHandedToTheDriverEveryFewHundredDrawsAndAfterAPresent)
{
    tShaderPair shaders = passThrough();
    useShaders(shaders);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    const tFlushCounter::tScope counting(gl::glFlush);
    const uint32_t every = cGfxDevice::DRAWS_PER_FLUSH;
    const auto drawSmall = [&](uint32_t count, D3DCOLOR color) {
        for (uint32_t i = 0; i < count; ++i)
            drawRectangle(-1, 1, -0.5f, 0.5f, 0.5f, color);
    };
    drawSmall(every - 1, RED);
    const int beforeTheLimit = tFlushCounter::calls;
    drawSmall(every + 2, RED);
    const int afterTwoLimits = tFlushCounter::calls;
    device->present(nullptr, nullptr, nullptr, nullptr);
    const int afterThePresent = tFlushCounter::calls;
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    drawSmall(every - 1, GREEN);
    const int afterFewerThanTheLimit = tFlushCounter::calls;

    EXPECT_EQ(beforeTheLimit, 0);
    EXPECT_EQ(afterTwoLimits, 2);
    EXPECT_EQ(afterFewerThanTheLimit, afterThePresent) << "the present starts the count again";
    EXPECT_TRUE(nearColor(backBufferPixel(4, 4), GREEN)) << "every draw still drawn";
    EXPECT_EQ(backBufferPixel(60, 60), BLACK);
    shaders.release();
}

// GL compiles a vertex stage when a program with it first draws, once for all its programs:
// a renderer makes stages it may never draw with, and makes them again at every reset.
TEST_F(GfxDevice, AVertexStageIsCompiledByGLWhenItFirstDrawsAndOnceForAllItsPrograms)
{
    const tCompileCounter::tScope counting(gl::glCompileShader);
    tShaderPair first = passThrough();
    tShaderPair second = passThrough();
    const int made = tCompileCounter::calls;
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 1.0f, 0);
    useShaders(first);
    fullScreen(RED);
    const int firstDraw = tCompileCounter::calls;
    device->setPixelShader(second.pixel);
    fullScreen(GREEN);
    const int secondProgram = tCompileCounter::calls;

    EXPECT_EQ(made, 0) << "compiled when made";
    EXPECT_EQ(firstDraw, 2) << "the vertex and the pixel stage";
    EXPECT_EQ(secondProgram, 3) << "the second program's pixel stage alone";
    EXPECT_EQ(backBufferPixel(5, 5), GREEN);
    first.release();
    second.release();
}

// The present draws the back buffer over the window, top row at the top, whatever states the
// frame left GL in, and the draws after it find their states as they set them.
TEST_F(GfxDevice, ThePresentShowsTheBackBufferUprightWhateverTheStatesAndKeepsThem)
{
    if (std::strcmp(getVideoDriverName(), "offscreen") != 0)
        GTEST_SKIP() << "reads the window back, which only the headless video driver keeps after the swap";
    // The window as 0xAARRGGBB, its top row first (GL's first row is its bottom one).
    const auto readWindow = [] {
        std::vector<uint32_t> rows(SIZE * SIZE), pixels(SIZE * SIZE);
        gl::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl::glReadPixels(0, 0, SIZE, SIZE, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
        for (uint32_t row = 0; row < SIZE; ++row)
            std::copy_n(&rows[(SIZE - 1 - row) * SIZE], SIZE, &pixels[row * SIZE]);
        return pixels;
    };
    tShaderPair shaders = passThrough();
    useShaders(shaders);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000040, 1.0f, 0);
    device->setRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    const D3DRECT top{0, 0, SIZE, SIZE / 4};
    device->clear(1, &top, D3DCLEAR_TARGET, RED, 1.0f, 0);
    // Additive blending into the red channel alone: the frame ends with GL in that state.
    device->setRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->setRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->setRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->setRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
    fullScreen(0xFFFFFFFF);
    ASSERT_EQ(backBufferPixel(5, SIZE - 5), 0xFFFF0040u);

    // Twice: a present that blended would add the second picture to the first.
    for (int present = 0; present < 2; ++present) {
        ASSERT_EQ(device->present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        const std::vector<uint32_t> shown = readWindow();
        EXPECT_EQ(shown[2 * SIZE + 5] & 0xFFFFFFu, RED & 0xFFFFFFu) << "the top of the window";
        EXPECT_EQ(shown[(SIZE - 3) * SIZE + 5] & 0xFFFFFFu, 0xFF0040u) << "the bottom of the window";
    }

    // The draws after it blend as before, into every channel now.
    device->setRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    fullScreen(0xFF000010);
    EXPECT_EQ(backBufferPixel(5, SIZE - 5), 0xFFFF0050u);
    shaders.release();
}

TEST_F(GfxDevice, AnAdditionalSwapChainDrawsIntoItsOwnWindow)
{
    tWindow* second = createWindow("second", 0, 0, 40, 30, WINDOW_HIDDEN);
    ASSERT_NE(second, nullptr);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.hDeviceWindow = second;
    parameters.Windowed = 1;
    cGfxSwapChain* chain = nullptr;
    ASSERT_EQ(device->createAdditionalSwapChain(&parameters, &chain), D3D_OK);
    cGfxSurface* secondBuffer = nullptr;
    ASSERT_EQ(chain->getBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &secondBuffer), D3D_OK);
    D3DSURFACE_DESC description{};
    secondBuffer->getDesc(&description);
    EXPECT_EQ(description.Width, 40u) << "the window's size";
    EXPECT_EQ(description.Height, 30u);
    cGfxSurface* firstBuffer = nullptr;
    device->getRenderTarget(0, &firstBuffer);

    device->setRenderTarget(0, secondBuffer);
    device->clear(0, nullptr, D3DCLEAR_TARGET, RED, 1.0f, 0);
    EXPECT_EQ(chain->present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
    EXPECT_EQ(device->getCurrentWindow(), second);
    device->setRenderTarget(0, firstBuffer);
    device->clear(0, nullptr, D3DCLEAR_TARGET, BLUE, 1.0f, 0);
    EXPECT_EQ(device->present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device->getCurrentWindow(), window);
    EXPECT_EQ(readSurface(secondBuffer)[0], RED);
    EXPECT_EQ(readSurface(firstBuffer)[0], BLUE);

    firstBuffer->release();
    secondBuffer->release();
    chain->release();
    destroyWindow(second);
}

TEST_F(GfxDevice, ObjectsReleasedAfterTheDeviceGiveUpQuietly)
{
    cGfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    tShaderPair shaders = passThrough();
    cGfxQuery* query = nullptr;
    device->createQuery(D3DQUERYTYPE_OCCLUSION, &query);
    device->setTexture(0, texture);
    device->release();
    device = nullptr;
    EXPECT_EQ(texture->getDevice(), nullptr);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->lockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    void* data = nullptr;
    EXPECT_EQ(vertices->lock(0, 0, &data, 0), D3D_OK);
    EXPECT_EQ(vertices->unlock(), D3D_OK);
    EXPECT_EQ(query->issue(D3DISSUE_BEGIN), D3DERR_INVALIDCALL);
    query->release();
    texture->release();
    shaders.release();
}

// The render states the renderer sets, each drawn over a known background and read back.
struct tStateCase {
    const char* name;
    std::vector<std::pair<D3DRENDERSTATETYPE, uint32_t>> states;
    D3DCOLOR color;       // of the quad
    bool clockwise;       // the quad's winding on the screen
    float z;
    uint32_t expected;
};

class GfxRenderStates : public GfxTest, public ::testing::WithParamInterface<tStateCase> {};

TEST_P(GfxRenderStates, ChangeWhatIsDrawn)
{
    const tStateCase& state = GetParam();
    tShaderPair shaders = passThrough();
    useShaders(shaders);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLUE, 1.0f, 0);
    // A red quad in front at depth 0.5 over the left half of the screen, with the defaults.
    drawRectangle(-1, 1, 0, -1, 0.5f, RED);
    for (const auto& [type, value] : state.states)
        ASSERT_EQ(device->setRenderState(type, value), D3D_OK);
    if (state.clockwise)
        drawRectangle(-1, 1, 1, -1, state.z, state.color);
    else
        drawRectangle(-1, -1, 1, 1, state.z, state.color);
    const std::vector<uint32_t> pixels = readBackBuffer();
    EXPECT_TRUE(nearColor(pixels[32 * SIZE + 16], state.expected)) << "over the red quad";
    shaders.release();
}

INSTANTIATE_TEST_SUITE_P(
    GfxDevice, GfxRenderStates,
    ::testing::Values(
        tStateCase{"DefaultsDrawOverNearerDepthNot", {}, GREEN, true, 0.7f, RED},
        tStateCase{"DefaultsDrawInFront", {}, GREEN, true, 0.3f, GREEN},
        tStateCase{"ZDisabledDrawsBehind", {{D3DRS_ZENABLE, D3DZB_FALSE}}, GREEN, true, 0.7f, GREEN},
        tStateCase{"ZFunctionAlwaysDrawsBehind", {{D3DRS_ZFUNC, D3DCMP_ALWAYS}}, GREEN, true, 0.7f, GREEN},
        tStateCase{"AlphaBlendMixesBySourceAlpha",
                   {{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}},
                   0x8000FF00, true, 0.3f, 0xFF7F8000},
        tStateCase{"AdditiveBlendAdds",
                   {{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ONE}},
                   GREEN, true, 0.3f, 0xFFFFFF00},
        tStateCase{"BlendFactorsWaitForTheEnable",
                   {{D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ONE}}, GREEN, true, 0.3f, GREEN},
        tStateCase{"DefaultCullingDropsCounterClockwise", {}, GREEN, false, 0.3f, RED},
        tStateCase{"NoCullingDrawsCounterClockwise", {{D3DRS_CULLMODE, D3DCULL_NONE}}, GREEN, false, 0.3f, GREEN},
        tStateCase{"ClockwiseCullingDropsClockwise", {{D3DRS_CULLMODE, D3DCULL_CW}}, GREEN, true, 0.3f, RED},
        tStateCase{"ClockwiseCullingDrawsCounterClockwise", {{D3DRS_CULLMODE, D3DCULL_CW}}, GREEN, false, 0.3f,
                   GREEN},
        tStateCase{"ColorWriteMaskKeepsMaskedChannels", {{D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_GREEN}},
                   0xFF00FF00, true, 0.3f, 0xFFFFFF00},
        tStateCase{"AlphaTestDropsLowAlpha",
                   {{D3DRS_ALPHATESTENABLE, 1}, {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL}, {D3DRS_ALPHAREF, 128}},
                   0x7F00FF00, true, 0.3f, RED},
        tStateCase{"AlphaTestKeepsAlphaAtTheReference",
                   {{D3DRS_ALPHATESTENABLE, 1}, {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL}, {D3DRS_ALPHAREF, 128}},
                   0x8000FF00, true, 0.3f, GREEN},
        tStateCase{"DepthBiasMovesBehind", {{D3DRS_DEPTHBIAS, floatBits(0.3f)}}, GREEN, true, 0.3f, RED}),
    [](const ::testing::TestParamInfo<tStateCase>& info) { return std::string(info.param.name); });

} // namespace

// A whole clear of renderbuffers (the back buffer, depth surfaces) waits for their first use:
// a copy over all of the back buffer makes it unneeded; a draw, a partial copy, a read or the
// present makes it first. The GL clears are counted at each step.
TEST_F(GfxDevice, AWholeClearOfTheBackBufferWaitsForItsFirstUse)
{
    cGfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(SIZE, SIZE, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    cGfxSurface* view = nullptr;
    texture->getSurfaceLevel(0, &view);
    cGfxSurface* backBuffer = nullptr;
    device->getRenderTarget(0, &backBuffer);
    device->setRenderTarget(0, view);
    device->clear(0, nullptr, D3DCLEAR_TARGET, GREEN, 1.0f, 0);
    device->setRenderTarget(0, backBuffer);

    const tClearCounter::tScope counting(gl::glClear);
    const auto clearsOf = [](const std::function<void()>& step) {
        tClearCounter::calls = 0;
        step();
        return tClearCounter::calls;
    };
    const auto clearBackBuffer = [&](D3DCOLOR color, float z) {
        device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, z, 0);
    };

    // A copy over all of it: the clear is never made.
    EXPECT_EQ(clearsOf([&] {
                  clearBackBuffer(RED, 1.0f);
                  device->stretchRect(view, nullptr, backBuffer, nullptr, D3DTEXF_POINT);
              }),
              0);
    EXPECT_EQ(backBufferPixel(5, 5), GREEN);

    // A copy over half of it: the clear first (the depth surface's waits on).
    const RECT half{0, 0, static_cast<int32_t>(SIZE / 2), static_cast<int32_t>(SIZE)};
    EXPECT_EQ(clearsOf([&] {
                  clearBackBuffer(RED, 1.0f);
                  device->stretchRect(view, &half, backBuffer, &half, D3DTEXF_POINT);
              }),
              1);
    EXPECT_EQ(backBufferPixel(5, 5), GREEN);
    EXPECT_EQ(backBufferPixel(SIZE - 5, 5), RED);

    // A read.
    EXPECT_EQ(clearsOf([&] { clearBackBuffer(BLUE, 1.0f); }), 0);
    EXPECT_EQ(clearsOf([&] { EXPECT_EQ(backBufferPixel(5, 5), BLUE); }), 1);

    // A draw: colour and depth first, so the depth of 0 keeps the rectangle out.
    device->setRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->setRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    EXPECT_EQ(clearsOf([&] {
                  clearBackBuffer(BLACK, 0.0f);
                  fullScreen(GREEN, 0.5f);
              }),
              2);
    EXPECT_EQ(backBufferPixel(32, 32), BLACK);
    EXPECT_EQ(clearsOf([&] {
                  clearBackBuffer(BLACK, 1.0f);
                  fullScreen(GREEN, 0.5f);
              }),
              2);
    EXPECT_TRUE(nearColor(backBufferPixel(32, 32), GREEN));

    // The present.
    EXPECT_EQ(clearsOf([&] {
                  clearBackBuffer(RED, 1.0f);
                  device->present(nullptr, nullptr, nullptr, nullptr);
              }),
              1);
    EXPECT_EQ(backBufferPixel(5, 5), RED);

    view->release();
    backBuffer->release();
    texture->release();
}

} // namespace gfxtest
