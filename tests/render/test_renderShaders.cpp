// Shaders through the renderer: material shaders with the predefined constants, the error
// shader for one that does not compile, lazy constant upload, and the built-in shaders.

#include "engine/render/win32/dx9/cWin32DX9RenderResourceContainer.h"
#include "platform/gfx/cGfxBlob.h"
#include "platform/gfx/cGfxBuffer.h"
#include "platform/gfx/cGfxConstantTable.h"
#include "platform/gfx/cGfxShader.h"
#include "platform/gfx/cGfxShaderCompiler.h"
#include "platform/gfx/cGfxTexture.h"

#include "render/renderTestSupport.h"

namespace {

using namespace rendertest;

// Compiles shaders, draws quads with them and reads pixels back, each expected colour being worked
// out from the constants, texels and matrices of the draw. The first group goes through the
// renderer with material shaders and also looks into the record the renderer keeps on a bound
// shader, with its handles and constant tables. The second takes the renderer's built-in texts,
// compiles both stages by hand and draws with the device directly. In both, one source text holds
// the two stages, and a define picks the one being compiled.
class RenderShaders : public RenderDeviceTest {};

// Texture through tex2D, the matrices through mul(v, M), and four predefined constants.
const char* const MATERIAL_SHADER = R"(
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 materialDiffuse;
float fade;
float4 uvOffset;
sampler2D tex0;
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float4 diffuse : COLOR0;
};
#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    output.uv = uv;
    output.diffuse = materialDiffuse;
    return output;
}
#endif
#ifdef PIXEL_SHADER
float4 main(VS_OUTPUT input) : COLOR0
{
    return tex2D(tex0, input.uv + uvOffset.xy) * input.diffuse * fade;
}
#endif
)";

TEST_F(RenderShaders, MaterialShaderDrawsItsTextureWhereItsMatricesPutIt)
{
    // 2 x 2 texels B, G, R, A: top left (200, 200, 100), the others (40, 80, 240).
    cFileTexture* texture = addTexture(ITexture::ARGB32, 2, 2);
    texture->surfaces[0] = {{100, 200, 200, 255, 240, 80, 40, 255, 240, 80, 40, 255, 240, 80, 40, 255}};
    // Four texels of four bytes.
    texture->size = 16;
    cMaterial* material = addMaterial(addShader(MATERIAL_SHADER));
    material->addTexture(texture, IMaterial::ADDRESS_CLAMP);
    renderer->setFade(0.5f);
    const float diffuse[4] = {1.0f, 0.5f, 1.0f, 1.0f};

    // The quad covers x = 24 to 39 and y = 8 to 23, so the pixels read below lie just inside and
    // just outside its edges.
    draw(addQuad(16), material, translation(24, 8), diffuse);

    // Texel colour x (1, 0.5, 1) x 0.5.
    EXPECT_TRUE(nearColor(pixel(25, 9), 0xFF643232));
    // Here the texel is red 40, green 80, blue 240; times (1, 0.5, 1) and the fade of 0.5 that
    // gives 20, 20, 120, or 0x14, 0x14, 0x78.
    EXPECT_TRUE(nearColor(pixel(38, 22), 0xFF141478));
    // Nothing outside the translated quad.
    EXPECT_TRUE(nearColor(pixel(23, 9), 0xFF000000));
    EXPECT_TRUE(nearColor(pixel(40, 9), 0xFF000000));
    EXPECT_TRUE(nearColor(pixel(25, 24), 0xFF000000));
    // Binding leaves its note in the texture's own info text.
    EXPECT_TRUE(texture->info.find("Successfully binded!") != std::string::npos);
}

// The second of two items with the same geometry and material: whether only its world
// matrix differs (the renderer then skips the setters) or some per-item value differs too, it
// draws with its own values, as the first item did with its.
TEST_F(RenderShaders, TheNextItemOfARunDrawsWithItsOwnMatrixAndValues)
{
    // 2 x 1 texels: left red, right blue.
    cFileTexture* texture = addTexture(ITexture::ARGB32, 2, 1);
    // In B, G, R, A order the first four bytes are opaque red and the next four opaque blue.
    texture->surfaces[0] = {{0, 0, 255, 255, 255, 0, 0, 255}};
    texture->size = 8;
    cMaterial* material = addMaterial(addShader(MATERIAL_SHADER));
    material->addTexture(texture, IMaterial::ADDRESS_CLAMP);
    renderer->setFade(1.0f);
    cGeometry* quad = addQuad(16);
    const float white[4] = {1, 1, 1, 1};
    const float green[4] = {0, 1, 0, 1};
    float uv[3] = {0, 0, 0};
    // Near the quad's left edge u is about 0.1, in the red texel. Shifted by 0.75 it is about
    // 0.85, in the blue one, and clamping keeps it from wrapping round to red.
    const float towardsRight[3] = {0.75f, 0, 0};

    struct tCase {
        const char* name;
        const float* diffuse;
        const float* uvData;
        float changeUvTo;  // written into uv before the second draw when not negative
        uint32_t expected;  // the second quad's left part
    };
    // Green times the red texel gives black in the second case. In the third both draws pass the
    // same uv pointer with other contents, so a renderer that compared only pointers would keep
    // the old offset and draw red.
    const tCase cases[] = {
        {"the world matrix alone", white, uv, -1.0f, 0xFFFF0000},
        {"another colour", green, uv, -1.0f, 0xFF000000},
        {"the same uv data changed", white, uv, 0.75f, 0xFF0000FF},
        {"other uv data", white, towardsRight, -1.0f, 0xFF0000FF},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        uv[0] = 0.0f;
        // Ends the run of the case before; otherwise the first draw here would itself be a next
        // item with the same geometry and material.
        renderer->setMaterial(nullptr);
        clear(0xFF000000);
        draw(quad, material, translation(0, 0), white, uv);
        if (c.changeUvTo >= 0.0f)
            uv[0] = c.changeUvTo;
        // Drawn 32 pixels to the right, so both quads stay readable and the gap between them shows
        // that neither was stretched or moved.
        draw(quad, material, translation(32, 0), c.diffuse, c.uvData);
        EXPECT_TRUE(nearColor(pixel(2, 8), 0xFFFF0000)) << "the first item";
        EXPECT_TRUE(nearColor(pixel(33, 8), c.expected));
        EXPECT_TRUE(nearColor(pixel(24, 8), 0xFF000000)) << "nothing between";
    }
}

TEST_F(RenderShaders, AShaderThatDoesNotCompileDrawsMagentaAndHearsTheCompiler)
{
    // The parameter list is broken outside any #ifdef, so both stages fail on it.
    cTestShader* shader = addShader("float4 main( : COLOR0 { return 1; }");
    cMaterial* material = addMaterial(shader);

    draw(addQuad(16), material, translation(8, 8));

    EXPECT_TRUE(nearColor(pixel(12, 12), 0xFFFF00FF));
    // Two messages for each stage, the vertex stage first: a fixed line saying which one failed,
    // then the compiler's own text.
    ASSERT_EQ(shader->messages.size(), 4u);
    EXPECT_EQ(shader->messages[0], "Failed to compile vertex shader!");
    EXPECT_FALSE(shader->messages[1].empty());
    EXPECT_EQ(shader->messages[2], "Failed to compile pixel shader!");
    EXPECT_FALSE(shader->messages[3].empty());
    // The shader counts as bound although neither stage compiled; the error shader draws in its
    // place.
    EXPECT_TRUE(shader->getStateFlags() & IRenderResource::RESOURCE_BINDED);
}

// A shader whose file could not be read has no text.
class cShaderWithoutSource : public cTestShader {
public:
    cShaderWithoutSource() : cTestShader("") {}
    // The base class is given a text, but the renderer asks through this method and gets null.
    const char* getSource() override { return nullptr; }
};

TEST_F(RenderShaders, AShaderWithoutTextDrawsMagenta)
{
    cShaderWithoutSource shader;
    cMaterial* material = addMaterial(&shader);
    draw(addQuad(16), material, translation(8, 8));
    EXPECT_TRUE(nearColor(pixel(12, 12), 0xFFFF00FF));
    EXPECT_EQ(shader.messages.size(), 4u);
    // The shader is a local of this test, so the renderer has to let go of it before it is
    // destroyed.
    renderer->unBindShader(&shader);
}

TEST_F(RenderShaders, ConstantsUploadOnlyWhenTheirValueChanged)
{
    // The pixel's red is the fade constant itself, so reading a pixel tells which value the device
    // holds. Only the pixel stage uses it, hence its handle belongs to the pixel table.
    cTestShader* shader = addShader(R"(
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float fade;
#ifdef VERTEX_SHADER
float4 main(float4 position : POSITION) : POSITION { return mul(mul(mul(position, matWorld), matView), matProj); }
#endif
#ifdef PIXEL_SHADER
float4 main() : COLOR0 { return float4(fade, 0, 0, 1); }
#endif
)");
    cMaterial* material = addMaterial(shader);
    cGeometry* quad = addQuad(16);
    renderer->setFade(1.0f);
    draw(quad, material, translation(0, 0));
    EXPECT_TRUE(nearColor(pixel(4, 4), 0xFFFF0000));

    // Behind the renderer's back: the value it uploaded is changed in the table. A draw that
    // changes nothing the constant depends on does not upload it again.
    auto* record = static_cast<cShaderConstantTable*>(shader->getRenderData());
    ASSERT_NE(record, nullptr);
    // A zero handle would mean that the shader has no such constant, and the steps below would
    // test nothing.
    ASSERT_NE(record->handles[FADE], 0u);
    record->pixelConstantTable->setFloat(record->handles[FADE], 0.0f);
    draw(quad, material, translation(16, 0));
    // Black, because the 0 written into the table is still there; an upload would have brought
    // back the renderer's 1 and a red quad.
    EXPECT_TRUE(nearColor(pixel(20, 4), 0xFF000000));

    // A change through the setter uploads it.
    renderer->setFade(1.0f);
    // The fade was 1 before as well. Calling the setter is enough to have the constant uploaded,
    // even with the value it already had.
    draw(quad, material, translation(32, 0));
    EXPECT_TRUE(nearColor(pixel(36, 4), 0xFFFF0000));

    // Making the shader active again uploads every constant it uses.
    record->pixelConstantTable->setFloat(record->handles[FADE], 0.0f);
    // Without a material no shader is active, so the next draw has to activate this one again and
    // overwrite the 0 in the table.
    renderer->setMaterial(nullptr);
    draw(quad, material, translation(48, 0));
    EXPECT_TRUE(nearColor(pixel(52, 4), 0xFFFF0000));
}

TEST_F(RenderShaders, BindingTwiceChangesNothingAndUnbindingReleasesTheShaders)
{
    cTestShader* shader = addShader(TINT_SHADER);
    cWin32DX9RenderResourceContainer* container = renderer->getResourceContainer();
    // Taken as a base, since the container may already hold objects of the renderer's own; only
    // differences are compared.
    const uint32_t unknowns = container->getNUnknown();
    renderer->bindShader(shader);
    void* record = shader->getRenderData();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(container->getNUnknown(), unknowns + 4);  // both shaders and both tables
    renderer->bindShader(shader);
    // The same record as before: the second bind neither compiled again nor replaced the tables.
    EXPECT_EQ(shader->getRenderData(), record);
    EXPECT_EQ(container->getNUnknown(), unknowns + 4);

    renderer->unBindShader(shader);
    EXPECT_EQ(shader->getRenderData(), nullptr);
    EXPECT_FALSE(shader->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_EQ(container->getNUnknown(), unknowns);
    EXPECT_FALSE(container->hasResource(shader));
}

TEST_F(RenderShaders, AShaderUnboundWhileInUseIsCompiledAgainForTheNextDraw)
{
    cTestShader* shader = addShader(TINT_SHADER);
    cMaterial* material = addMaterial(shader);
    cGeometry* quad = addQuad(16);
    const float green[4] = {0, 1, 0, 1};
    // Makes the shader the active one, which is the state the unbinding below has to cope with.
    draw(quad, material, translation(0, 0), green);
    // Another material that shared the shader was released and unbound it.
    renderer->unBindShader(shader);
    EXPECT_EQ(renderer->getActiveShader(), nullptr);
    renderer->setMaterial(nullptr);
    // Nothing binds the shader by hand here, so the draw itself must notice that it is unbound and
    // compile it again.
    renderComponent(translation(16, 0).data(), renderer.get(), green, nullptr, nullptr, nullptr, nullptr, nullptr,
                    quad, material);
    EXPECT_TRUE(shader->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_TRUE(nearColor(pixel(20, 4), 0xFF00FF00));
    EXPECT_FLOAT_EQ(renderer->getAspectRatio(), 1.0f);
}

TEST_F(RenderShaders, AConstantUsedByBothStagesKeepsTheVertexHandleAndIsReported)
{
    cCaptureLog log(ILog::FIELD_TEXT);
    cTestShader* shader = addShader(R"(
float fade;
#ifdef VERTEX_SHADER
float4 main(float4 position : POSITION) : POSITION { return position * fade; }
#endif
#ifdef PIXEL_SHADER
float4 main() : COLOR0 { return float4(fade, 0, 0, 1); }
#endif
)");
    renderer->bindShader(shader);
    auto* record = static_cast<cShaderConstantTable*>(shader->getRenderData());
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(log.contains("Shader constand defined in pixel and vertex shader too:<fade>"));
    // The record has one handle for each constant, not one for each stage, so when both stages use
    // fade only the vertex table's handle is kept.
    EXPECT_EQ(record->handles[FADE], record->vertexConstantTable->getConstantByName(0, "fade"));
}

TEST_F(RenderShaders, AShaderWithAnArrayOfLightStructuresDrawsWithTheEnginesConstants)
{
    cTestShader* shader = addShader(R"(
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 materialDiffuse;
struct tLight
{
    float3 position;
    float energy;
    float4 color;
};
tLight lights[4];
struct VS_OUTPUT
{
    float4 position : POSITION;
    float4 color : COLOR0;
};
#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    output.color = materialDiffuse;
    return output;
}
#endif
#ifdef PIXEL_SHADER
float4 main(float4 color : COLOR0) : COLOR0
{
    float4 light = 0;
    for (int i = 0; i < 4; ++i)
        light += lights[i].color * lights[i].energy;
    return color + light;
}
#endif
)");
    // The test never sets the lights and expects their sum to add nothing, which leaves the
    // diffuse colour alone: 0, 0.5 and 1 become 0x00, 0x80 and 0xFF.
    const float diffuse[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    draw(addQuad(16), addMaterial(shader), translation(0, 0), diffuse);
    EXPECT_TRUE(shader->messages.empty()) << (shader->messages.empty() ? "" : shader->messages.back());
    EXPECT_TRUE(nearColor(pixel(4, 4), 0xFF0080FF));
}

TEST_F(RenderShaders, ShaderDefinesAreCompiledIn)
{
    cTestShader* shader = addShader(R"(
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
#ifdef VERTEX_SHADER
float4 main(float4 position : POSITION) : POSITION { return mul(mul(mul(position, matWorld), matView), matProj); }
#endif
#ifdef PIXEL_SHADER
float4 main() : COLOR0
{
#ifdef GREEN
    return float4(0, 1, 0, 1);
#else
    return float4(1, 0, 0, 1);
#endif
}
#endif
)");
    // Must come before the draw, since the first draw is what compiles the shader.
    shader->addDefine("GREEN");
    draw(addQuad(16), addMaterial(shader), translation(0, 0));
    EXPECT_TRUE(nearColor(pixel(4, 4), 0xFF00FF00));
}

// The built-in texts, compiled and drawn on the device as the renderer uses them.
class BuiltInShaders : public RenderDeviceTest {
protected:
    struct tPair {
        cGfxVertexShader* vertex = nullptr;
        cGfxPixelShader* pixel = nullptr;
        cGfxConstantTable* vertexTable = nullptr;
        cGfxConstantTable* pixelTable = nullptr;
        // Releases whatever compile managed to create; members of a failed stage are still null
        // and are skipped. Pass a pair by reference, because a copy would release the same objects
        // twice.
        ~tPair()
        {
            for (cGfxObject* object : std::initializer_list<cGfxObject*>{vertex, pixel, vertexTable, pixelTable})
                if (object)
                    object->release();
        }
    };

    // Builds both stages from one text, fills the pair and sets the shaders on the device, ready
    // for drawQuad. A profile left null is replaced by the one the device asks for. On a failed
    // stage the test is marked as failed and that stage's members stay unset, so callers check the
    // table before using it.
    void compile(const char* source, tPair& pair, const char* vertexProfile = nullptr,
                 const char* pixelProfile = nullptr)
    {
        for (const bool pixel : {false, true}) {
            // Defines the one name that selects this stage's main; the null pair ends the list.
            const D3DXMACRO macros[] = {{pixel ? "PIXEL_SHADER" : "VERTEX_SHADER", "1"}, {nullptr, nullptr}};
            cGfxShaderCode* code = nullptr;
            cGfxBlob* errors = nullptr;
            const char* profile = pixel ? (pixelProfile ? pixelProfile : getPixelShaderProfile(device))
                                        : (vertexProfile ? vertexProfile : getVertexShaderProfile(device));
            const HRESULT result = compileShader(source, static_cast<uint32_t>(std::strlen(source)), macros, nullptr,
                                                 "main", profile, 0, &code, &errors, pixel ? &pair.pixelTable : &pair.vertexTable);
            EXPECT_EQ(result, D3D_OK) << (errors ? static_cast<const char*>(errors->getBufferPointer()) : "");
            // Released whatever the result, as a compiler can hand back warnings along with
            // working code.
            if (errors)
                errors->release();
            // There is no code to make a shader from, but the other stage is still tried, so one
            // run reports the errors of both.
            if (FAILED(result))
                continue;
            if (pixel)
                EXPECT_EQ(device->createPixelShader(code, &pair.pixel), D3D_OK);
            else
                EXPECT_EQ(device->createVertexShader(code, &pair.vertex), D3D_OK);
            code->release();
        }
        device->setVertexShader(pair.vertex);
        device->setPixelShader(pair.pixel);
    }

    // A quad in window pixels (x, y, z, u, v), drawn as a strip.
    void drawQuad(float x, float y, float size)
    {
        // Must match the vertex format set below: three floats of position and two of texture
        // coordinates, 20 bytes in all.
        struct tVertex {
            float x, y, z, u, v;
        };
        // Top left, top right, bottom left, bottom right: as a strip, the first three corners and
        // the last three form the two triangles.
        const tVertex quad[4] = {{x, y, 0.5f, 0, 0}, {x + size, y, 0.5f, 1, 0}, {x, y + size, 0.5f, 0, 1},
                                 {x + size, y + size, 0.5f, 1, 1}};
        cGfxVertexBuffer* buffer = nullptr;
        ASSERT_EQ(device->createVertexBuffer(sizeof(quad), D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer), D3D_OK);
        void* data = nullptr;
        buffer->lock(0, 0, &data, 0);
        std::memcpy(data, quad, sizeof(quad));
        buffer->unlock();
        device->setFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        device->setStreamSource(0, buffer, 0, sizeof(tVertex));
        EXPECT_EQ(device->drawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        buffer->release();
    }

    // A 1 x 1 texture of one colour on sampler 0.
    cGfxTexture* solidTexture(D3DCOLOR color)
    {
        cGfxTexture* texture = nullptr;
        EXPECT_EQ(device->createTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        D3DLOCKED_RECT locked{};
        texture->lockRect(0, &locked, nullptr, 0);
        // A D3DCOLOR has the layout of one A8R8G8B8 texel, and with a single texel the row pitch
        // does not matter.
        std::memcpy(locked.pBits, &color, 4);
        texture->unlockRect(0);
        // Stays set on the sampler for the quad that follows; the caller releases the returned
        // texture after drawing.
        device->setTexture(0, texture);
        return texture;
    }

    // Takes window pixels to clip space for row vectors: x becomes x * 2 / SIZE - 1 and y becomes
    // 1 - y * 2 / SIZE, so y points down. In a window of 64 pixels, (8, 8) goes to (-0.75, 0.75).
    // Depth is passed through.
    static constexpr float PIXELS[16] = {2.0f / SIZE, 0, 0, 0, 0, -2.0f / SIZE, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
};

TEST_F(BuiltInShaders, TheRendererCompilesThemAtEveryReset)
{
    cCaptureLog log(ILog::FIELD_TEXT);
    // A reset compiles the built-in shaders again, so a text that no longer compiles shows in the
    // log.
    EXPECT_EQ(renderer->reset(), 1);
    EXPECT_TRUE(renderer->compileWindowButtonShader());
    EXPECT_FALSE(log.contains("Failed to compile")) << log.all();
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
}

TEST_F(BuiltInShaders, DisplayRenderTargetDrawsItsTextureThroughTheWindowMatrix)
{
    tPair pair;
    compile(cWin32DX9Render::DISPLAY_RENDER_TARGET_SHADER, pair);
    ASSERT_NE(pair.vertexTable, nullptr);
    pair.vertexTable->setMatrix(pair.vertexTable->getConstantByName(0, "matWorldViewProj"), PIXELS);
    cGfxTexture* texture = solidTexture(0xFF3060C0);
    // Covers pixels 8 to 23 both ways, so the first pixel read below is inside and the second, at
    // x = 30, is outside.
    drawQuad(8, 8, 16);
    texture->release();
    EXPECT_TRUE(nearColor(pixel(12, 12), 0xFF3060C0));
    EXPECT_TRUE(nearColor(pixel(30, 12), 0xFF000000));
}

TEST_F(BuiltInShaders, DisplayVideoTextureScalesItsTextureByFade)
{
    tPair pair;
    compile(cWin32DX9Render::DISPLAY_VIDEO_TEXTURE_SHADER, pair);
    ASSERT_NE(pair.pixelTable, nullptr);
    pair.vertexTable->setMatrix(pair.vertexTable->getConstantByName(0, "matWorldViewProj"), PIXELS);
    // Half of 0xC0, 0xA0 and 0x40 is 0x60, 0x50 and 0x20, the colour expected below.
    pair.pixelTable->setFloat(pair.pixelTable->getConstantByName(0, "fade"), 0.5f);
    cGfxTexture* texture = solidTexture(0xFFC0A040);
    drawQuad(8, 8, 16);
    texture->release();
    EXPECT_TRUE(nearColor(pixel(12, 12), 0xFF605020));
}

TEST_F(BuiltInShaders, ErrorAndWindowButtonShadersDrawTheirColourThroughThreeMatrices)
{
    // With row vectors the shift stands in the last row: 16 pixels to the right. The quad at 0 to
    // 7 lands on 16 to 23, so a shader that ignored matWorld would colour (4, 4) and miss (20, 4).
    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 16, 0, 0, 1};
    struct tCase {
        const char* source;
        const char* vertexProfile;
        const char* pixelProfile;
        D3DCOLOR color;
    };
    // The error shader is compiled with the device's profiles, the window button shader with fixed
    // 2.0 ones.
    const tCase cases[] = {
        {cWin32DX9Render::ERROR_SHADER, nullptr, nullptr, 0xFFFF00FF},
        {cWin32DX9Render::WINDOW_BUTTON_SHADER, "vs_2_0", "ps_2_0", 0xFF0000FF},
    };
    for (const tCase& c : cases) {
        clear(0xFF000000);
        // Made anew for each case, so the shaders and tables of one are released before the next
        // is compiled.
        tPair pair;
        compile(c.source, pair, c.vertexProfile, c.pixelProfile);
        ASSERT_NE(pair.vertexTable, nullptr);
        pair.vertexTable->setMatrix(pair.vertexTable->getConstantByName(0, "matWorld"), translate);
        pair.vertexTable->setMatrix(pair.vertexTable->getConstantByName(0, "matView"), IDENTITY);
        pair.vertexTable->setMatrix(pair.vertexTable->getConstantByName(0, "matProj"), PIXELS);
        drawQuad(0, 0, 8);
        EXPECT_TRUE(nearColor(pixel(20, 4), c.color)) << c.source;
        EXPECT_TRUE(nearColor(pixel(4, 4), 0xFF000000)) << c.source;
    }
}

} // namespace
