// Device textures by format, channel textures, placeholders and their substitutes, dynamic and
// reloaded textures, and unbinding a material's resources.

#include "engine/base/IShader.h"
#include "engine/base/cFileVolumeTexture.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "engine/render/win32/dx9/cWin32DX9RenderResourceContainer.h"
#include "platform/gfx/cGfxTexture.h"

#include "render/renderTestSupport.h"

namespace {

using namespace rendertest;

// These 16-bit values hold red in the top five bits, green in the middle six and blue in the low
// five. Yellow is therefore red | green (0xF800 | 0x07E0 = 0xFFE0) and cyan is green | blue
// (0x07FF).
constexpr uint16_t RED565 = 0xF800;
constexpr uint16_t GREEN565 = 0x07E0;
constexpr uint16_t BLUE565 = 0x001F;
constexpr uint16_t WHITE565 = 0xFFFF;
constexpr uint16_t YELLOW565 = 0xFFE0;
constexpr uint16_t CYAN565 = 0x07FF;

// One DXT1 block of a single colour (every texel takes colour 0; colour 1 is black).
void appendDxt1Block(std::vector<uint8_t>& out, uint16_t color)
{
    // The colour goes in low byte first, so RED565 becomes 0x00, 0xF8. The last four bytes hold
    // two index bits per texel, and zero picks colour 0.
    const uint8_t block[8] = {uint8_t(color), uint8_t(color >> 8), 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), block, block + 8);
}

// One DXT5 block: alpha 255 everywhere, then the colour block.
void appendDxt5Block(std::vector<uint8_t>& out, uint16_t color)
{
    // Both alpha end points are 255 and the six index bytes are zero, so all 16 texels take the
    // first end point.
    const uint8_t alpha[8] = {255, 255, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), alpha, alpha + 8);
    appendDxt1Block(out, color);
}

// The colours of the four 4 x 4 quarters of the 8 x 8 test pictures: top left, top right,
// bottom left, bottom right.
constexpr uint32_t QUARTERS[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
// Same order as QUARTERS. Blocks are stored row by row, so entry i can be appended directly as
// block i of the 2 x 2 block picture.
constexpr uint16_t QUARTERS565[4] = {RED565, GREEN565, BLUE565, WHITE565};

// Fixture for the tests below: it builds small textures in memory, puts them on a material and
// reaches the device record behind a texture.
class RenderTextures : public RenderDeviceTest {
protected:
    // The 8 x 8 picture of QUARTERS in a format.
    cFileTexture* quarters(int32_t format)
    {
        cFileTexture* texture = addTexture(format, 8, 8);
        std::vector<std::vector<uint8_t>>& levels = texture->surfaces[0];
        if (format == ITexture::RGB24 || format == ITexture::ARGB32) {
            const int bytes = format == ITexture::RGB24 ? 3 : 4;
            // The uncompressed formats get a single level, so numMipMap is left untouched on this
            // path.
            levels.resize(1);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    // Integer division turns a texel into its quarter: x 5, y 2 gives 0 * 2 + 1 =
                    // 1, the top right one.
                    const uint32_t color = QUARTERS[(y / 4) * 2 + x / 4];
                    // Texels are laid out blue first. RGB24 copies only the first three of these
                    // bytes, which drops the alpha.
                    const uint8_t bgra[4] = {blue(color), green(color), red(color), 255};
                    levels[0].insert(levels[0].end(), bgra, bgra + bytes);
                }
        } else {
            // Three levels: 8 x 8 (2 x 2 blocks), 4 x 4 and 2 x 2 (one block each).
            auto append = format == ITexture::DXT5 ? appendDxt5Block : appendDxt1Block;
            levels.resize(3);
            for (uint16_t color : QUARTERS565)
                append(levels[0], color);
            // The smaller levels are plain white, so sampling one of them by mistake would turn
            // the red, green and blue quarters white and fail the colour checks.
            append(levels[1], WHITE565);
            append(levels[2], WHITE565);
            texture->numMipMap = 2;
        }
        // The size covers all levels: 192 bytes for RGB24, 256 for ARGB32, 32 + 8 + 8 = 48 for
        // DXT1 and 96 for DXT5.
        for (const std::vector<uint8_t>& level : levels)
            texture->size += static_cast<uint32_t>(level.size());
        return texture;
    }

    cMaterial* textured(ITexture* texture, const char* source = TEXTURE_SHADER)
    {
        // A new shader and material are made on each call, and the texture is the material's
        // first, which puts it on channel 0.
        cMaterial* material = addMaterial(addShader(source));
        material->addTexture(texture, IMaterial::ADDRESS_CLAMP);
        return material;
    }

    // A cross-cast from the texture interface to the resource interface. The result is used
    // unchecked, so the texture passed in must implement both.
    void* renderDataOf(ITexture* texture) { return dynamic_cast<IRenderResource*>(texture)->getRenderData(); }
};

TEST_F(RenderTextures, EachFormatBindsAndSamplesItsPicture)
{
    const int32_t formats[] = {ITexture::RGB24, ITexture::ARGB32, ITexture::DXT1, ITexture::DXT5};
    cGeometry* quad = addQuad(32);
    for (int32_t format : formats) {
        // Without a fresh clear, a draw that did nothing would still show the previous format's
        // picture and pass.
        clear(0xFF000000);
        cFileTexture* texture = quarters(format);
        draw(quad, textured(texture), translation(0, 0));
        // The quad shows 8 texels over 32 pixels, so a quarter is 16 pixels wide and 8 and 24 are
        // the quarter centres, clear of any blending at the borders. The index is row * SIZE +
        // column.
        const std::vector<uint32_t> pixels = readBackBuffer();
        EXPECT_TRUE(nearColor(pixels[8 * SIZE + 8], QUARTERS[0])) << "format " << format;
        EXPECT_TRUE(nearColor(pixels[8 * SIZE + 24], QUARTERS[1])) << "format " << format;
        EXPECT_TRUE(nearColor(pixels[24 * SIZE + 8], QUARTERS[2])) << "format " << format;
        EXPECT_TRUE(nearColor(pixels[24 * SIZE + 24], QUARTERS[3])) << "format " << format;
        EXPECT_TRUE(renderer->getResourceContainer()->hasResource(texture));
        EXPECT_TRUE(texture->info.find("Successfully binded!") != std::string::npos);
    }
}

// Block textures of any size, with every level down to 1 x 1: each level reaches the device
// whole and in place. Every block's bytes differ, so a level read with another level's row
// length comes back skewed.
TEST_F(RenderTextures, BlockTexturesOfOddSizesUploadEveryLevelAsStored)
{
    // The sizes include ones that are not multiples of four, very wide or tall shapes whose short
    // side reaches 1 early, and a cube map with six faces.
    struct Case {
        int32_t format;
        uint16_t width, height;
    } cases[] = {{ITexture::DXT1, 129, 66}, {ITexture::DXT5, 129, 66}, {ITexture::DXT1, 6, 100},
                 {ITexture::DXT5, 30, 5},   {ITexture::DXT1_CUBEMAP, 20, 20}, {ITexture::DXT5, 256, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + ": " + std::to_string(c.width) + " x " + std::to_string(c.height));
        const uint32_t blockBytes = c.format == ITexture::DXT5 ? 16 : 8;
        const bool cube = c.format == ITexture::DXT1_CUBEMAP;
        cFileTexture* texture = addTexture(c.format, c.width, c.height);
        texture->numSurface = cube ? 6 : 1;
        uint32_t levels = 1;
        // Counts levels until the longer side is 1: for 129, 129 >> 7 is 1, so there are 8 levels
        // and numMipMap becomes 7, the number of levels after the first.
        while ((std::max(c.width, c.height) >> (levels - 1)) > 1)
            ++levels;
        texture->numMipMap = static_cast<uint8_t>(levels - 1);
        uint32_t seed = 1;
        for (int face = 0; face < texture->numSurface; ++face)
            for (uint32_t level = 0; level < levels; ++level) {
                // The shorter side shifts down to 0 before the longer one reaches 1, as in 66 >>
                // 7, and is held at 1.
                const uint32_t w = std::max(1, c.width >> level), h = std::max(1, c.height >> level);
                // A partly covered block is still stored whole, hence the rounding up: 6 x 100 in
                // DXT1 takes 2 x 25 blocks, 400 bytes.
                std::vector<uint8_t> blocks((w + 3) / 4 * ((h + 3) / 4) * blockBytes);
                for (uint8_t& byte : blocks) {
                    // A fixed pseudo-random sequence, with unsigned wrap-around. The seed runs on
                    // across levels and faces so their contents differ, and it restarts at 1 for
                    // each case so a failure repeats exactly.
                    seed = seed * 1103515245u + 12345u;
                    byte = static_cast<uint8_t>(seed >> 16);
                }
                // The size has to be added before the move below, which takes the contents of
                // blocks away.
                texture->size += static_cast<uint32_t>(blocks.size());
                texture->surfaces[face].push_back(std::move(blocks));
            }

        renderer->bindTexture(texture);
        auto* data = static_cast<cWin32DX9TextureRenderData*>(renderDataOf(texture));
        // Stops the test here if the upload failed, since the loops below read through the device
        // texture.
        ASSERT_TRUE(texture->info.find("Successfully binded!") != std::string::npos) << texture->info;
        for (int face = 0; face < texture->numSurface; ++face)
            for (uint32_t level = 0; level < levels; ++level) {
                const std::vector<uint8_t>& stored = texture->surfaces[face][level];
                const uint32_t rowBytes = (std::max(1, c.width >> level) + 3) / 4 * blockBytes;
                // The level as the device holds it.
                cGfxSurface* surface = nullptr;
                // The record keeps one texture pointer for all kinds, so the cast must match the
                // kind that was bound.
                ASSERT_EQ(cube ? static_cast<cGfxCubeTexture*>(data->texture)
                                     ->getCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, &surface)
                               : static_cast<cGfxTexture*>(data->texture)->getSurfaceLevel(level, &surface),
                          D3D_OK);
                D3DLOCKED_RECT locked{};
                ASSERT_EQ(surface->lockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
                // The single comparison of the whole level below relies on this: padding at the
                // end of a row would shift the rows after it.
                EXPECT_EQ(static_cast<uint32_t>(locked.Pitch), rowBytes);
                // Compared while the lock is held, as the pointer is no longer valid after
                // unlockRect.
                const bool same = std::memcmp(locked.pBits, stored.data(), stored.size()) == 0;
                surface->unlockRect();
                // Fetching the surface added a reference, which is given back here.
                surface->release();
                EXPECT_TRUE(same) << "face " << face << ", level " << level;
            }
        renderer->unBindTexture(texture);
    }
}

// Samples a cube or volume texture at the direction or coordinate given as uv data.
const char* const LOOKUP_SHADER = R"(
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 uvOffset;
#ifdef CUBE
samplerCUBE tex0;
#else
sampler3D tex0;
#endif
#ifdef VERTEX_SHADER
float4 main(float4 position : POSITION) : POSITION { return mul(mul(mul(position, matWorld), matView), matProj); }
#endif
#ifdef PIXEL_SHADER
float4 main() : COLOR0
{
#ifdef CUBE
    return texCUBE(tex0, uvOffset.xyz);
#else
    return tex3D(tex0, uvOffset.xyz);
#endif
}
#endif
)";

// Gives the six faces different colours, then draws one small quad per axis direction and checks
// which face answers.
TEST_F(RenderTextures, ACubeMapShowsEachFaceInItsDirection)
{
    cFileTexture* texture = addTexture(ITexture::DXT1_CUBEMAP, 4, 4);
    texture->numSurface = 6;
    // Listed in the device's face order: +X, -X, +Y, -Y, +Z, -Z. The cases below follow the same
    // order.
    const uint16_t faces[6] = {RED565, GREEN565, BLUE565, WHITE565, YELLOW565, CYAN565};
    for (int face = 0; face < 6; ++face) {
        texture->surfaces[face].resize(1);
        appendDxt1Block(texture->surfaces[face][0], faces[face]);
        texture->size += 8;
    }
    cMaterial* material = addMaterial(addShader(LOOKUP_SHADER));
    // Selects the samplerCUBE branch of the shader source, so it has to be set before the shader
    // is compiled for the first draw.
    dynamic_cast<cTestShader*>(material->getShader())->addDefine("CUBE");
    material->addTexture(texture, IMaterial::ADDRESS_CLAMP);
    cGeometry* quad = addQuad(8);
    struct tCase {
        float direction[3];
        uint32_t color;
    };
    const tCase cases[] = {{{1, 0, 0}, 0xFFFF0000}, {{-1, 0, 0}, 0xFF00FF00}, {{0, 1, 0}, 0xFF0000FF},
                           {{0, -1, 0}, 0xFFFFFFFF}, {{0, 0, 1}, 0xFFFFFF00}, {{0, 0, -1}, 0xFF00FFFF}};
    float x = 0;
    for (const tCase& c : cases) {
        // The direction arrives as uvOffset, so the whole quad samples a single point of the cube.
        // The quads stand side by side, 8 pixels apart.
        draw(quad, material, translation(x, 0), nullptr, c.direction);
        x += 8;
    }
    auto* data = static_cast<cWin32DX9TextureRenderData*>(renderDataOf(texture));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->type, cWin32DX9TextureRenderData::CUBE);
    const std::vector<uint32_t> pixels = readBackBuffer();
    // Reads the centre of quad i: row 4, column 8 * i + 4, so face 2 is read at column 20.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(nearColor(pixels[4 * SIZE + 8 * i + 4], cases[i].color)) << "face " << i;
}

TEST_F(RenderTextures, AVolumeSliceShowsItsTexelsWithTheirBytesReversed)
{
    // 2 x 2 x 2 texels of three bytes, x fastest, then y, then the slice.
    cFileVolumeTexture volume(nullptr);
    volume.format = ITexture::VOLUME_RGB24;
    volume.width = 2;
    volume.height = 2;
    volume.pixels.assign(24, 0);
    const uint8_t slice1Texel[3] = {0x10, 0x80, 0xF0};  // x 0, y 0, slice 1
    const uint8_t slice0Texel[3] = {0x40, 0x20, 0x00};  // x 1, y 0, slice 0
    // A texel's index is x + 2 * y + 4 * slice, times three bytes: slice 1 starts at byte 12, and
    // x 1 of slice 0 at byte 3.
    std::copy(slice1Texel, slice1Texel + 3, volume.pixels.begin() + 4 * 3);
    std::copy(slice0Texel, slice0Texel + 3, volume.pixels.begin() + 1 * 3);
    volume.size = 24;
    // The pixels were filled in by hand, so the loaded state is set by hand too.
    volume.setStateFlags(IRenderResource::RESOURCE_LOADED);

    cMaterial* material = addMaterial(addShader(LOOKUP_SHADER));
    material->addTexture(&volume, IMaterial::ADDRESS_REPEAT);
    cGeometry* quad = addQuad(8);
    // With two texels per axis, 0.25 and 0.75 are the texel centres, so filtering mixes in no
    // neighbour.
    const float slice1[3] = {0.25f, 0.25f, 0.75f};
    const float slice0[3] = {0.75f, 0.25f, 0.25f};
    draw(quad, material, translation(0, 0), nullptr, slice1);
    draw(quad, material, translation(8, 0), nullptr, slice0);

    auto* data = static_cast<cWin32DX9TextureRenderData*>(volume.getRenderData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->type, cWin32DX9TextureRenderData::VOLUME);
    // The record is expected to say CLAMP although the material was given ADDRESS_REPEAT.
    EXPECT_EQ(data->flags, cWin32DX9TextureRenderData::CLAMP);
    // The device's red is the texel's first byte.
    EXPECT_TRUE(nearColor(pixel(4, 4), 0xFF1080F0));
    // Bytes 0x40, 0x20, 0x00 come back as red 0x40, green 0x20, blue 0. In the RGB24 pictures of
    // the other tests the first byte is blue instead.
    EXPECT_TRUE(nearColor(pixel(12, 4), 0xFF402000));
    // The volume is a local object, so the renderer lets go of it before it is destroyed.
    renderer->unBindTexture(&volume);
}

// The failed texture borrows the error texture's record instead of owning one, so unbinding it
// must drop the pointer without freeing what the error texture still uses.
TEST_F(RenderTextures, ATextureThatCannotBeMadeSharesTheErrorTexturesRecord)
{
    cFileTexture* broken = addTexture(ITexture::UNDEFINED, 4, 4);
    renderer->bindTexture(broken);
    IRenderResource* errorTexture = &registry.errorTexture;
    ASSERT_NE(errorTexture->getRenderData(), nullptr);
    EXPECT_EQ(broken->getRenderData(), errorTexture->getRenderData());
    // A failed bind still counts as bound; only the info text tells the two outcomes apart.
    EXPECT_TRUE(broken->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_TRUE(broken->info.find("Failed to bind!") != std::string::npos);

    // Drawn with the error texture: its stripes, not black.
    draw(addQuad(32), textured(broken), translation(0, 0));
    bool coloured = false;
    for (uint32_t color : readBackBuffer())
        coloured = coloured || red(color) > 200;
    EXPECT_TRUE(coloured);

    // Kept from before the unbinding, so the checks below can show that the record is still the
    // same one.
    auto* data = static_cast<cWin32DX9TextureRenderData*>(errorTexture->getRenderData());
    renderer->unBindTexture(broken);
    EXPECT_EQ(broken->getRenderData(), nullptr);
    EXPECT_EQ(errorTexture->getRenderData(), data);
    EXPECT_TRUE(renderer->getResourceContainer()->hasUnknown(data->texture));
    // The error texture and the placeholders are never unbound.
    renderer->unBindTexture(&registry.errorTexture);
    renderer->unBindTexture(&registry.placeholders[0]);
    EXPECT_EQ(errorTexture->getRenderData(), data);
}

TEST_F(RenderTextures, APlaceholderDrawsWhateverItsSubstituteIs)
{
    cFileTexture* substitute = quarters(ITexture::ARGB32);
    // Placeholder 1 is the one that setSubstituteTexture2 fills.
    cMaterial* material = textured(&registry.placeholders[1]);
    renderer->bindTexture(substitute);
    renderer->setSubstituteTexture2(substitute);
    draw(addQuad(32), material, translation(0, 0));
    EXPECT_EQ(renderer->getChannelTexture(0), substitute);
    EXPECT_TRUE(nearColor(pixel(24, 24), QUARTERS[3]));

    // Taking the material off and setting it again makes the renderer resolve the placeholder
    // anew. With no substitute left, channel 0 holds nothing.
    renderer->setMaterial(nullptr);
    renderer->setSubstituteTexture2(nullptr);
    renderer->setMaterial(material);
    EXPECT_EQ(renderer->getChannelTexture(0), nullptr);
    // Never bound: it answers bound and loaded itself.
    EXPECT_EQ(registry.placeholders[1].getRenderData(), nullptr);
}

TEST_F(RenderTextures, DynamicAndReloadedTexturesAreUploadedWhenTheyComeOntoAChannel)
{
    cFileTexture* changing = addTexture(ITexture::RGB24, 1, 1);
    // Bytes are blue, green, red, so this single texel is red.
    changing->surfaces[0] = {{0, 0, 255}};
    changing->size = 3;
    cFileTexture* other = addTexture(ITexture::RGB24, 1, 1);
    other->surfaces[0] = {{0, 0, 0}};
    other->size = 3;
    cMaterial* first = textured(changing);
    cMaterial* second = textured(other);
    cGeometry* quad = addQuad(8);

    draw(quad, first, translation(0, 0));
    EXPECT_TRUE(nearColor(pixel(4, 4), 0xFFFF0000));

    // Changing the stored pixels does not reach the device by itself; the flag set next asks for
    // the upload.
    changing->surfaces[0][0] = {0, 255, 0};
    changing->setStateFlags(changing->getStateFlags() | IRenderResource::RESOURCE_DYNAMIC);
    // Drawing with the other material moves the changed texture off channel 0, so that the next
    // draw brings it back on, which is when the upload happens. Each draw uses a new position, so
    // old pixels cannot satisfy a check.
    draw(quad, second, translation(8, 0));
    draw(quad, first, translation(16, 0));
    EXPECT_TRUE(nearColor(pixel(20, 4), 0xFF00FF00));
    // The upload clears the flag, so one request leads to one upload.
    EXPECT_FALSE(changing->getStateFlags() & IRenderResource::RESOURCE_DYNAMIC);

    changing->surfaces[0][0] = {255, 0, 0};
    changing->setStateFlags(changing->getStateFlags() | IRenderResource::RESOURCE_RELOAD);
    draw(quad, second, translation(24, 0));
    draw(quad, first, translation(32, 0));
    EXPECT_TRUE(nearColor(pixel(36, 4), 0xFF0000FF));
    // A reload also clears its own flag, and the texture ends up bound again.
    EXPECT_FALSE(changing->getStateFlags() & IRenderResource::RESOURCE_RELOAD);
    EXPECT_TRUE(changing->getStateFlags() & IRenderResource::RESOURCE_BINDED);
}

TEST_F(RenderTextures, UnbindingAMaterialsResourcesLeavesRenderTargetViewsAlone)
{
    cFileTexture* texture = quarters(ITexture::ARGB32);
    cFileTexture* targetView = addTexture(ITexture::RENDER_TARGET, 4, 4);
    cMaterial* material = textured(texture);
    material->addTexture(targetView, IMaterial::ADDRESS_CLAMP);
    bindMaterialResources(material, renderer.get());
    // Set by hand after the material's resources are bound, so the view is certain to count as
    // bound when the unbinding starts.
    targetView->setStateFlags(IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_BINDED);
    auto* shader = dynamic_cast<cTestShader*>(material->getShader());
    // Checked first, because the shader's unbound check below would prove nothing if it had never
    // been bound.
    ASSERT_TRUE(shader->getStateFlags() & IRenderResource::RESOURCE_BINDED);

    unBindMaterialResources(material, renderer.get());
    EXPECT_FALSE(texture->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_FALSE(shader->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_TRUE(targetView->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    // The bound flag was set by hand, so it is taken off by hand as well.
    targetView->setStateFlags(IRenderResource::RESOURCE_LOADED);
}

TEST_F(RenderTextures, ATextureUnboundWhileOnAChannelIsBoundAgainForTheNextDraw)
{
    cFileTexture* texture = quarters(ITexture::ARGB32);
    cMaterial* material = textured(texture);
    cGeometry* quad = addQuad(32);
    draw(quad, material, translation(0, 0));
    // Another material that shared the texture was released and unbound it.
    renderer->unBindTexture(texture);
    // Removes the first draw's picture, so the white pixel checked at the end can only come from
    // the second draw.
    clear(0xFF000000);
    // Channel 0 and the material are both emptied, so setting the material again has to put the
    // texture back on the channel and bind it.
    renderer->setTexture(nullptr, 0);
    renderer->setMaterial(nullptr);
    renderer->setMaterial(material);
    // Draws with the geometry and transforms left over from the first draw; only the material has
    // been set again.
    renderer->prepareDraw();
    renderer->drawGeometry();
    EXPECT_TRUE(texture->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_TRUE(nearColor(pixel(24, 24), QUARTERS[3]));
}

TEST_F(RenderTextures, ReloadingShaderFilesUnbindsThemThroughTheRenderer)
{
    // reloadShaderFiles takes no renderer, so it is given one through the kernel's RENDER entry.
    registry.kernel.instance(ClassID::RENDER) = renderer.get();
    IShader* errorShader = registry.errorMaterial->getShader();
    auto* resource = dynamic_cast<IRenderResource*>(errorShader);
    // Makes sure there is something to unbind before the reload.
    ASSERT_TRUE(resource->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    reloadShaderFiles();
    EXPECT_FALSE(resource->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_EQ(resource->getRenderData(), nullptr);
    // After the reload the shader is loaded but has no device data until it is bound again.
    EXPECT_TRUE(resource->getStateFlags() & IRenderResource::RESOURCE_LOADED);
    // The fixture owns the renderer, so the kernel must not keep pointing to it after the test.
    registry.kernel.instance(ClassID::RENDER) = nullptr;
}

} // namespace
