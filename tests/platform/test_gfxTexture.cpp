/*
 * Loads texels into textures of several formats, draws with a shader that samples them, and
 * compares the colours read back from a render target. The fixture owns that target and one shader
 * pair per texture kind; load fills a level or a cube face from memory, and sample draws one
 * constant coordinate and returns the resulting colour. Flat, cube and volume textures, compressed
 * blocks, automatic mip chains and float render targets all take this path, so what is checked is
 * what a shader sees and not the stored bytes. Expected values are written as A8R8G8B8, mostly
 * with a small tolerance for rounding.
 */
#include "gfxTestDevice.h"

#include "platform/gfx/gfxImage.h"

#include <algorithm>
#include <array>
#include <vector>

namespace gfxtest {
namespace {

// Samples a texture at a coordinate given as a constant, into a 4 x 4 A8R8G8B8 target, so the
// whole sample (alpha too) can be read back. KIND picks the sampler type.
const char* const SAMPLING_SHADER = R"(
float4 coordinate;
#if KIND == 0
sampler2D tex0;
#elif KIND == 1
samplerCUBE tex0;
#else
sampler3D tex0;
#endif
#ifdef VERTEX_SHADER
float4 main(float4 position : POSITION) : POSITION { return position; }
#endif
#ifdef PIXEL_SHADER
float4 main() : COLOR0
{
#if KIND == 0
    return tex2Dlod(tex0, coordinate);
#elif KIND == 1
    return texCUBE(tex0, coordinate.xyz);
#else
    return tex3D(tex0, coordinate.xyz);
#endif
}
#endif
)";

// Adds to the base fixture a 4 x 4 target that keeps alpha, and shader pairs that are compiled on
// first use. Each test creates and releases its own texture.
class GfxTexture : public GfxTest {
protected:
    void SetUp() override
    {
        // The base comes first, because the device used on the next line is set up there.
        GfxTest::SetUp();
        ASSERT_EQ(device->createTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
                  D3D_OK);
        target->getSurfaceLevel(0, &targetSurface);
    }

    void TearDown() override
    {
        // The objects made on the device are released before the base fixture is torn down.
        for (auto& pair : shaders)
            pair.release();
        // SetUp can stop at its ASSERT before the surface or even the texture exists, so both are
        // checked.
        if (targetSurface)
            targetSurface->release();
        if (target)
            target->release();
        GfxTest::TearDown();
    }

    // The values serve twice, as the KIND number compiled into the shader and as the index into
    // shaders, so their order must match the #if chain in SAMPLING_SHADER.
    enum tKind { FLAT, CUBE, VOLUME };

    // The sample of the texture at the coordinate (the level in w for flat textures).
    uint32_t sample(tKind kind, cGfxBaseTexture* texture, std::array<float, 4> coordinate)
    {
        tShaderPair& pair = shaders[kind];
        // Each kind is compiled at its first sample in a test and reused for the later ones.
        if (!pair.pixel) {
            // A named variable, because the macro only holds a pointer into this string, which
            // must live until compilePair returns.
            const std::string value = std::to_string(kind);
            pair = compilePair(SAMPLING_SHADER, {{"KIND", value.c_str()}});
        }
        useShaders(pair);
        cGfxConstantTable* table = pair.pixelTable;
        table->setVector(table->getConstantByName(0, "coordinate"), coordinate.data());
        // The sampler's register is looked up rather than assumed, as the shader does not fix one.
        const int sampler = table->getSamplerIndex(table->getConstantByName(0, "tex0"));
        EXPECT_GE(sampler, 0);
        device->setTexture(static_cast<uint32_t>(sampler), texture);
        // Point filtering between levels makes a whole number in w select exactly one level,
        // without blending in its neighbour.
        device->setSamplerState(static_cast<uint32_t>(sampler), D3DSAMP_MIPFILTER, D3DTEXF_POINT);
        cGfxSurface* backBuffer = nullptr;
        // Fetching the target adds a reference, which is released below once the target has been
        // put back.
        device->getRenderTarget(0, &backBuffer);
        device->setRenderTarget(0, targetSurface);
        // With the depth test off, nothing left in a depth buffer can reject the draw.
        device->setRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        fullScreen(0);
        device->setRenderTarget(0, backBuffer);
        backBuffer->release();
        // Unbound here, so the device no longer uses the texture when the test releases or changes
        // it.
        device->setTexture(static_cast<uint32_t>(sampler), nullptr);
        // The coordinate is the same for the whole draw, so all 16 pixels hold one colour and the
        // first is enough.
        return readSurface(targetSurface)[0];
    }

    // Loads a level of a texture (or of a cube face) from bytes as the renderer does.
    void load(cGfxSurface* surface, const void* bytes, D3DFORMAT format, uint32_t pitch, uint32_t width,
              uint32_t height)
    {
        // The source rectangle covers the level from its first texel; width and height are counted
        // in texels for the block formats too.
        const RECT area{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        // A failing ASSERT leaves only this function, so the test goes on and its colour checks
        // run on a level that was not filled.
        ASSERT_EQ(loadSurfaceFromMemory(surface, nullptr, nullptr, bytes, format, pitch, nullptr, &area, D3DX_DEFAULT,
                                        0),
                  D3D_OK);
    }

    cGfxTexture* target = nullptr;
    cGfxSurface* targetSurface = nullptr;
    // Indexed by tKind; a pair without a pixel shader has not been compiled yet.
    tShaderPair shaders[3];
};

// One DXT1 block: two RGB565 end colours, then 2-bit indices, a byte per row, pixel 0 lowest.
std::array<uint8_t, 8> dxt1Block(uint16_t color0, uint16_t color1, std::array<uint8_t, 4> rows)
{
    // Each colour is stored low byte first: 0xF800 becomes 0x00, 0xF8.
    return {static_cast<uint8_t>(color0), static_cast<uint8_t>(color0 >> 8), static_cast<uint8_t>(color1),
            static_cast<uint8_t>(color1 >> 8), rows[0], rows[1], rows[2], rows[3]};
}

// In RGB565 red takes the top 5 bits, green the middle 6 and blue the low 5, so each constant is
// one channel at its maximum.
constexpr uint16_t RED565 = 0xF800;
constexpr uint16_t GREEN565 = 0x07E0;
constexpr uint16_t BLUE565 = 0x001F;

// Gives the coordinate of a texel's centre, where linear filtering too returns that texel alone:
// index 2 of 4 is 2.5 / 4 = 0.625.
float texelCentre(int index, int size)
{
    return (static_cast<float>(index) + 0.5f) / static_cast<float>(size);
}

TEST_F(GfxTexture, ADxt1BlockDecodesRowByRowFromTheTop)
{
    cGfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_DEFAULT, &texture), D3D_OK);
    // Rows: colour 0, colour 1, two thirds of 0, one third of 0.
    const auto block = dxt1Block(RED565, BLUE565, {0x00, 0x55, 0xAA, 0xFF});
    cGfxSurface* level = nullptr;
    texture->getSurfaceLevel(0, &level);
    // The pitch counts bytes per row of blocks, not of texels: one DXT1 block of 8 bytes spans the
    // 4 texels.
    load(level, block.data(), D3DFMT_DXT1, 4 * 2, 4, 4);
    level->release();
    // Index 2 is two thirds red and one third blue, 170 and 85 or 0xAA and 0x55; index 3 has the
    // shares the other way round.
    const uint32_t expected[4] = {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA};
    // All texels of a row are alike, so any column would do; the row is what tells a flipped or
    // shuffled block from a good one.
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(nearColor(sample(FLAT, texture, {texelCentre(2, 4), texelCentre(row, 4), 0, 0}), expected[row], 3, true))
            << "row " << row;
    texture->release();
}

TEST_F(GfxTexture, ADxt1BlockWithTheSmallerColourFirstHasTransparentTexels)
{
    cGfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_DEFAULT, &texture), D3D_OK);
    // Here the first colour is the smaller number, 0x001F against 0xF800, which turns index 3 into
    // transparent black. Row 0 uses that index; the other rows use index 0, plain blue.
    const auto block = dxt1Block(BLUE565, RED565, {0xFF, 0x00, 0x00, 0x00});
    cGfxSurface* level = nullptr;
    texture->getSurfaceLevel(0, &level);
    load(level, block.data(), D3DFMT_DXT1, 8, 4, 4);
    level->release();
    EXPECT_EQ(alpha(sample(FLAT, texture, {texelCentre(0, 4), texelCentre(0, 4), 0, 0})), 0);
    EXPECT_TRUE(nearColor(sample(FLAT, texture, {texelCentre(0, 4), texelCentre(1, 4), 0, 0}), 0xFF0000FF, 3, true));
    texture->release();
}

TEST_F(GfxTexture, Dxt5CarriesItsAlphaBlockAndSmallLevelsLoadWithTheRenderersPitch)
{
    // 8 x 8 with two levels, each loaded with the renderer's pitch, width x 4 / 2^level.
    cGfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(8, 8, 2, 0, D3DFMT_DXT5, D3DPOOL_DEFAULT, &texture), D3D_OK);
    std::array<uint8_t, 16> block{};
    block[0] = 0x80;  // the first alpha; every alpha index is 0 and picks it
    // The colour half is an ordinary DXT1 block with index 0 throughout, hence pure green; it
    // fills bytes 8 to 15, behind the alpha half.
    const auto colour = dxt1Block(GREEN565, 0, {0, 0, 0, 0});
    std::copy(colour.begin(), colour.end(), block.begin() + 8);
    std::vector<uint8_t> level0;
    // An 8 x 8 level is 2 x 2 blocks, so the same 16 bytes are put down four times.
    for (int i = 0; i < 4; ++i)
        level0.insert(level0.end(), block.begin(), block.end());
    cGfxSurface* surface = nullptr;
    texture->getSurfaceLevel(0, &surface);
    // The pitch of 32 bytes is exactly two DXT5 blocks; at level 1 it is 16, exactly one.
    load(surface, level0.data(), D3DFMT_DXT5, 8 * 4, 8, 8);
    surface->release();
    // Another alpha for level 1, so the samples below show which level was read.
    block[0] = 0x40;
    texture->getSurfaceLevel(1, &surface);
    load(surface, block.data(), D3DFMT_DXT5, 8 * 4 / 2, 4, 4);
    surface->release();
    EXPECT_TRUE(nearColor(sample(FLAT, texture, {0.6f, 0.6f, 0, 0}), 0x8000FF00, 1, true));
    EXPECT_TRUE(nearColor(sample(FLAT, texture, {0.6f, 0.6f, 0, 1}), 0x4000FF00, 1, true));
    texture->release();
}

TEST_F(GfxTexture, Dxt1BlocksOfASmallLevelWithATooSmallPitchLoad)
{
    // 16 x 64: level 3 is 2 x 8, two block rows; width x 2 / 2^3 gives a pitch of 4, half a
    // block: the rows are taken as packed.
    cGfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(16, 64, 4, 0, D3DFMT_DXT1, D3DPOOL_DEFAULT, &texture), D3D_OK);
    const auto top = dxt1Block(RED565, 0, {0, 0, 0, 0});
    const auto bottom = dxt1Block(BLUE565, 0, {0, 0, 0, 0});
    std::vector<uint8_t> bytes(top.begin(), top.end());
    bytes.insert(bytes.end(), bottom.begin(), bottom.end());
    cGfxSurface* surface = nullptr;
    // Halved three times, 16 x 64 becomes 2 x 8: narrower than a block, yet each block row still
    // takes a full 8 bytes.
    texture->getSurfaceLevel(3, &surface);
    load(surface, bytes.data(), D3DFMT_DXT1, 16 * 2 / 8, 2, 8);
    surface->release();
    // 0.2 of 8 rows is 1.6, inside the upper block, and 0.8 is 6.4, inside the lower one. If the
    // pitch of 4 were followed, the second block would be read from the middle of the first.
    EXPECT_TRUE(nearColor(sample(FLAT, texture, {0.5f, 0.2f, 0, 3}), 0xFFFF0000, 3, true));
    EXPECT_TRUE(nearColor(sample(FLAT, texture, {0.5f, 0.8f, 0, 3}), 0xFF0000FF, 3, true));
    texture->release();
}

TEST_F(GfxTexture, ADxt1CubeMapAnswersEachFaceTheDirectionPicks)
{
    cGfxCubeTexture* cube = nullptr;
    ASSERT_EQ(device->createCubeTexture(4, 1, 0, D3DFMT_DXT1, D3DPOOL_DEFAULT, &cube), D3D_OK);
    // +X: red top half, blue bottom half; the other faces one colour each.
    const uint16_t colours[6] = {RED565, GREEN565, 0xFFE0, 0x07FF, 0xF81F, 0xFFFF};
    for (uint32_t face = 0; face < 6; ++face) {
        // Face 0 has two colours so that its orientation shows as well; one plain colour could not
        // reveal a face loaded upside down.
        const auto block = face == 0 ? dxt1Block(RED565, BLUE565, {0x00, 0x00, 0x55, 0x55})
                                     : dxt1Block(colours[face], 0, {0, 0, 0, 0});
        cGfxSurface* surface = nullptr;
        ASSERT_EQ(cube->getCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &surface), D3D_OK);
        load(surface, block.data(), D3DFMT_DXT1, 8, 4, 4);
        surface->release();
    }
    // On the +x face the vertical coordinate is (1 - y / x) / 2, so y = 0.5 gives 0.25, in the red
    // half, and y = -0.5 gives 0.75, in the blue half.
    EXPECT_TRUE(nearColor(sample(CUBE, cube, {1, 0.5f, 0, 0}), 0xFFFF0000, 3, true)) << "+x towards +y: the top";
    EXPECT_TRUE(nearColor(sample(CUBE, cube, {1, -0.5f, 0, 0}), 0xFF0000FF, 3, true)) << "+x towards -y";
    EXPECT_TRUE(nearColor(sample(CUBE, cube, {-1, 0, 0, 0}), 0xFF00FF00, 3, true));
    EXPECT_TRUE(nearColor(sample(CUBE, cube, {0, 1, 0, 0}), 0xFFFFFF00, 3, true));
    EXPECT_TRUE(nearColor(sample(CUBE, cube, {0, -1, 0, 0}), 0xFF00FFFF, 3, true));
    EXPECT_TRUE(nearColor(sample(CUBE, cube, {0, 0, 1, 0}), 0xFFFF00FF, 3, true));
    EXPECT_TRUE(nearColor(sample(CUBE, cube, {0, 0, -1, 0}), 0xFFFFFFFF, 3, true));
    cube->release();
}

TEST_F(GfxTexture, AVolumeLocksByBoxAndSamplesBySlice)
{
    cGfxVolumeTexture* volume = nullptr;
    ASSERT_EQ(device->createVolumeTexture(2, 2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &volume), D3D_OK);
    D3DLOCKED_BOX locked{};
    // A null box locks the whole level.
    ASSERT_EQ(volume->lockBox(0, &locked, nullptr, 0), D3D_OK);
    // Two texels of 4 bytes make a row of 8, and two rows make a slice of 16. With no padding
    // between rows, the loop below can step through the four texels of a slice as one run.
    EXPECT_EQ(locked.RowPitch, 8);
    EXPECT_EQ(locked.SlicePitch, 16);
    // The fourth byte stays 0, as the renderer writes it: X8R8G8B8 ignores it.
    const uint32_t slices[2] = {0x00FF0000, 0x0000FF00};
    for (int slice = 0; slice < 2; ++slice) {
        for (int texel = 0; texel < 4; ++texel)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + slice * locked.SlicePitch + texel * 4, &slices[slice], 4);
    }
    ASSERT_EQ(volume->unlockBox(0), D3D_OK);
    // Alpha reads as 0xFF although the byte written was 0. The depths 0.25 and 0.75 are the
    // centres of the two slices.
    EXPECT_EQ(sample(VOLUME, volume, {0.25f, 0.25f, 0.25f, 0}), 0xFFFF0000u);
    EXPECT_EQ(sample(VOLUME, volume, {0.75f, 0.75f, 0.75f, 0}), 0xFF00FF00u);
    volume->release();
}

TEST_F(GfxTexture, Rgb24PixelsLoadIntoA8R8G8B8WithTheirLevelsMade)
{
    cGfxTexture* texture = nullptr;
    // A level count of 0 together with D3DUSAGE_AUTOGENMIPMAP asks for the full chain.
    ASSERT_EQ(device->createTexture(2, 2, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    // The levels made automatically are not counted: as in Direct3D 9, the texture reports only
    // the one the caller may fill.
    EXPECT_EQ(texture->getLevelCount(), 1u);
    // R8G8B8 in memory: blue, green, red.
    const uint8_t pixels[12] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    cGfxSurface* surface = nullptr;
    texture->getSurfaceLevel(0, &surface);
    // Rows are packed at 6 bytes, without padding to a multiple of 4.
    load(surface, pixels, D3DFMT_R8G8B8, 2 * 3, 2, 2);
    surface->release();
    texture->generateMipSubLevels();
    EXPECT_EQ(sample(FLAT, texture, {texelCentre(0, 2), texelCentre(0, 2), 0, 0}), 0xFFFF0000u);
    EXPECT_EQ(sample(FLAT, texture, {texelCentre(1, 2), texelCentre(0, 2), 0, 0}), 0xFF00FF00u);
    EXPECT_EQ(sample(FLAT, texture, {texelCentre(0, 2), texelCentre(1, 2), 0, 0}), 0xFF0000FFu);
    // In each channel two of the four texels are 255 and two are 0, so the mean is 127.5, or 0x80
    // within the tolerance of 1. Alpha is full, as the source has none.
    EXPECT_TRUE(nearColor(sample(FLAT, texture, {0.5f, 0.5f, 0, 1}), 0xFF808080, 1, true));
    texture->release();
}

// The lower levels of an automatic chain are what GL's linear filter samples at each texel's
// centre in the level above: the mean of each 2 x 2 block when the sides halve, a blend of the
// two nearest texels along an odd side. Level 0's red channel is given, green and blue are 0.
struct tChainCase {
    const char* name;
    uint32_t width, height;
    // Row by row from the top, width times height values.
    std::vector<uint8_t> red;
    // The mip level to look at, and the texel's position counted within that level.
    uint32_t level, x, y;
    uint8_t expected;
};

TEST_F(GfxTexture, AutomaticLevelsSampleTheLevelAboveAtTheirTexelCentres)
{
    // The block's mean is (0 + 40 + 80 + 120) / 4 = 60, and the mean of the means (60 + 200 + 9 +
    // 9) / 4 = 69.5, taken as 70. From five texels to two, the first centre lies at 0.25 x 5 =
    // 1.25, a quarter of texel 0 and three quarters of texel 1: 30. The second lies at 3.75,
    // giving 0.75 x 120 + 0.25 x 160 = 130. Their mean is the last case, 80.
    const std::vector<tChainCase> cases = {
        {"a 2 x 2 block's mean", 4, 4, {0, 40, 200, 200, 80, 120, 200, 200, 9, 9, 9, 9, 9, 9, 9, 9}, 1, 0, 0, 60},
        {"the next block", 4, 4, {0, 40, 200, 200, 80, 120, 200, 200, 9, 9, 9, 9, 9, 9, 9, 9}, 1, 1, 0, 200},
        {"the mean of the means", 4, 4, {0, 40, 200, 200, 80, 120, 200, 200, 9, 9, 9, 9, 9, 9, 9, 9}, 2, 0, 0, 70},
        {"an odd square's middle texel", 3, 3, {0, 0, 0, 0, 255, 0, 0, 0, 0}, 1, 0, 0, 255},
        {"five to two, first", 5, 1, {0, 40, 80, 120, 160}, 1, 0, 0, 30},
        {"five to two, second", 5, 1, {0, 40, 80, 120, 160}, 1, 1, 0, 130},
        {"two to one after five", 5, 1, {0, 40, 80, 120, 160}, 2, 0, 0, 80},
    };
    for (const tChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        cGfxTexture* texture = nullptr;
        ASSERT_EQ(device->createTexture(c.width, c.height, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                        &texture),
                  D3D_OK);
        // Packs each red value into bits 16 to 23 under a full alpha.
        std::vector<uint32_t> texels(c.red.size());
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = 0xFF000000u | static_cast<uint32_t>(c.red[i]) << 16;
        cGfxSurface* surface = nullptr;
        texture->getSurfaceLevel(0, &surface);
        load(surface, texels.data(), D3DFMT_A8R8G8B8, c.width * 4, c.width, c.height);
        surface->release();
        texture->generateMipSubLevels();
        // A side never falls below one texel: the 5 x 1 texture has levels of 2 x 1 and 1 x 1,
        // where shifting the height alone would give 0.
        const uint32_t levelWidth = std::max(1u, c.width >> c.level), levelHeight = std::max(1u, c.height >> c.level);
        const uint32_t expected = 0xFF000000u | static_cast<uint32_t>(c.expected) << 16;
        EXPECT_TRUE(nearColor(sample(FLAT, texture,
                                     {texelCentre(static_cast<int>(c.x), static_cast<int>(levelWidth)),
                                      texelCentre(static_cast<int>(c.y), static_cast<int>(levelHeight)), 0,
                                      static_cast<float>(c.level)}),
                              expected, 1, true));
        texture->release();
    }
}

TEST_F(GfxTexture, LowerLevelsFollowANewLevelZeroBeforeTheNextDraw)
{
    cGfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(2, 2, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    cGfxSurface* surface = nullptr;
    texture->getSurfaceLevel(0, &surface);
    load(surface, white, D3DFMT_A8R8G8B8, 8, 2, 2);
    surface->release();
    // The chain is right at the first sample without a call to generateMipSubLevels, and this also
    // has the lower level built once before level 0 changes.
    EXPECT_EQ(sample(FLAT, texture, {0.5f, 0.5f, 0, 1}), 0xFFFFFFFFu);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->lockRect(0, &locked, nullptr, 0), D3D_OK);
    // Clears the first texel only, 4 bytes. Three white texels of four leave 255 x 3 / 4 = 191, or
    // 0xBF, in each channel including alpha; a stale level would still be white.
    std::memset(locked.pBits, 0, 4);
    ASSERT_EQ(texture->unlockRect(0), D3D_OK);
    EXPECT_TRUE(nearColor(sample(FLAT, texture, {0.5f, 0.5f, 0, 1}), 0xBFBFBFBF, 1, true));
    texture->release();
}

// Float targets: what a pixel stage writes into them, sampled back. The channels a format
// lacks sample as 1, as on Direct3D.
struct tFloatCase {
    const char* name;
    D3DFORMAT format;
    // The colour in A8R8G8B8 after sampling into the fixture's target.
    uint32_t expected;
};

// Joins the fixture with a parameter, so KeepWhatWasDrawn runs once for each format listed at the
// end.
class GfxFloatTargets : public GfxTexture, public ::testing::WithParamInterface<tFloatCase> {};

TEST_P(GfxFloatTargets, KeepWhatWasDrawn)
{
    // Four different values, so a swapped or missing channel shows in the result.
    const char* writer = R"(
#ifdef VERTEX_SHADER
float4 main(float4 position : POSITION) : POSITION { return position; }
#endif
#ifdef PIXEL_SHADER
float4 main() : COLOR0 { return float4(0.25, 0.5, 0.75, 0.125); }
#endif
)";
    cGfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, GetParam().format, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    cGfxSurface* surface = nullptr;
    texture->getSurfaceLevel(0, &surface);
    tShaderPair pair = compilePair(writer);
    useShaders(pair);
    cGfxSurface* backBuffer = nullptr;
    device->getRenderTarget(0, &backBuffer);
    // The texture under test is the target of this first draw; sample() then reads it into the
    // fixture's own target.
    device->setRenderTarget(0, surface);
    device->setRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    fullScreen(0);
    // Put back before sampling, because the texture must not stay bound as target while it is
    // read, and sample() restores whichever target it finds.
    device->setRenderTarget(0, backBuffer);
    backBuffer->release();
    EXPECT_TRUE(nearColor(sample(FLAT, texture, {0.5f, 0.5f, 0, 0}), GetParam().expected, 1, true));
    surface->release();
    texture->release();
    pair.release();
}

// The values 0.25, 0.5, 0.75 and 0.125 become 0x40, 0x80, 0xBF and 0x20 in 8 bits. A format with
// red alone therefore gives 0xFF40FFFF, and one with red and green 0xFF4080FF. The lambda names
// each run after its format, and such names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(GfxTexture, GfxFloatTargets,
                         ::testing::Values(tFloatCase{"R32F", D3DFMT_R32F, 0xFF40FFFF},
                                           tFloatCase{"G32R32F", D3DFMT_G32R32F, 0xFF4080FF},
                                           tFloatCase{"A32B32G32R32F", D3DFMT_A32B32G32R32F, 0x204080BF},
                                           tFloatCase{"R16F", D3DFMT_R16F, 0xFF40FFFF},
                                           tFloatCase{"G16R16F", D3DFMT_G16R16F, 0xFF4080FF},
                                           tFloatCase{"A16B16G16R16F", D3DFMT_A16B16G16R16F, 0x204080BF}),
                         [](const ::testing::TestParamInfo<tFloatCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace gfxtest
