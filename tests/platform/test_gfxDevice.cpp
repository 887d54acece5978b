#include "gfxTestDevice.h"

#include "platform/gfx/cGfxQuery.h"
#include "platform/gfx/cGfxSwapChain.h"
#include "platform/gfx/gfxGL.h"

namespace gfxtest {
namespace {

constexpr D3DCOLOR RED = 0xFFFF0000;
constexpr D3DCOLOR GREEN = 0xFF00FF00;
constexpr D3DCOLOR BLUE = 0xFF0000FF;
constexpr D3DCOLOR BLACK = 0xFF000000;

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

} // namespace
} // namespace gfxtest
