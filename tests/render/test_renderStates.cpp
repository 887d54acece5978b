// Render-state presets and the pipeline-state setters: what reaches the device, and what it
// does to pixels.

#include "engine/base/tRenderState.h"

#include "render/renderTestSupport.h"

#include <cstring>
#include <functional>

namespace {

using namespace rendertest;

// Each call of tinted makes a new shader and a new material, so two calls with the same state
// still give two distinct materials, and switching between them is a real material change.
class RenderStates : public RenderDeviceTest {
protected:
    // A material of the render state; it draws in the item's colour.
    cMaterial* tinted(int32_t state) { return addMaterial(addShader(TINT_SHADER), state); }
    void drawTinted(cMaterial* material, IGeometry* geometry, float x, float y, const float* color)
    {
        draw(geometry, material, translation(x, y), color);
    }
};

// The device holds float-valued states such as the depth bias as raw 32-bit words, so the tests
// compare bit patterns; 0.25f becomes 0x3E800000. The memcpy gets the pattern without breaking the
// aliasing rules, as a pointer cast would.
uint32_t bits(float value)
{
    uint32_t result;
    std::memcpy(&result, &value, 4);
    return result;
}

// The preset follows from the material's state number, so neither a shader nor a draw is needed.
// Each row lists the device state after the switch, the defaults with the preset laid over them:
// the ALPHA_TEST row differs from the FLAT one in the three alpha-test columns alone.
TEST_F(RenderStates, EachRenderStateAppliesItsPreset)
{
    constexpr uint32_t SA = D3DBLEND_SRCALPHA, ISA = D3DBLEND_INVSRCALPHA, ONE = D3DBLEND_ONE, ZERO = D3DBLEND_ZERO;
    constexpr uint32_t CCW = D3DCULL_CCW, NONE = D3DCULL_NONE;
    struct tExpected {
        int32_t state;
        uint32_t alphaTest, alphaFunc, alphaRef, blend, source, destination, cull, zTest, zWrite;
    };
    constexpr uint32_t ALWAYS = D3DCMP_ALWAYS, GE = D3DCMP_GREATEREQUAL;
    // The device starts from its defaults for each state: what a preset leaves alone stays so.
    const tExpected table[] = {
        {1, 0, ALWAYS, 0, 0, ONE, ZERO, CCW, 1, 1},
        {NO_ZTEST_NO_ZWRITE, 0, ALWAYS, 0, 0, ONE, ZERO, CCW, 0, 0},
        {FLAT, 0, ALWAYS, 0, 0, ONE, ZERO, CCW, 1, 1},
        {POLYGON_EMITTER, 0, ALWAYS, 0, 1, SA, ISA, NONE, 1, 0},
        {5, 0, ALWAYS, 0, 1, SA, ISA, CCW, 1, 1},
        {ALPHA_TEST, 1, GE, 128, 0, ONE, ZERO, CCW, 1, 1},
        {ALPHA_BLEND, 0, ALWAYS, 0, 1, SA, ISA, CCW, 1, 0},
        {8, 0, ALWAYS, 0, 1, SA, ISA, NONE, 1, 1},
        {SPOT_SHADOW, 0, ALWAYS, 0, 1, SA, ISA, CCW, 1, 0},
        {ADDITIVE, 0, ALWAYS, 0, 1, ONE, ONE, CCW, 1, 0},
        {11, 0, ALWAYS, 0, 1, ONE, ONE, NONE, 1, 0},
        {NO_Z_TEST, 0, ALWAYS, 0, 0, ONE, ZERO, CCW, 0, 1},
        {NO_Z_TEST_ALPHA_BLEND, 0, ALWAYS, 0, 1, SA, ISA, CCW, 1, 0},
        {14, 0, ALWAYS, 0, 1, ONE, ONE, CCW, 0, 0},
        {TEXT_2D, 0, ALWAYS, 0, 1, SA, ISA, CCW, 1, 0},
        {LENS_FLARE, 0, ALWAYS, 0, 1, ONE, ONE, CCW, 0, 0},
        {PARTICLE, 0, ALWAYS, 0, 1, SA, ISA, CCW, 1, 0},
        {FLARE, 0, ALWAYS, 0, 1, ONE, ONE, CCW, 0, 0},
        {SPARK_EMITTER, 0, ALWAYS, 0, 1, ONE, ONE, NONE, 1, 0},
        {20, 0, ALWAYS, 0, 1, SA, ISA, CCW, 0, 1},
        {WINDOW, 0, ALWAYS, 0, 0, ONE, ZERO, CCW, 0, 1},
        {22, 0, ALWAYS, 0, 1, ONE, ONE, CCW, 0, 1},
    };
    // The reset before each row matters: without it, a state the preset leaves alone would show
    // the value of an earlier row, and the result would depend on the table's order.
    for (const tExpected& e : table) {
        renderer->reset();
        renderer->setMaterial(addMaterial(nullptr, e.state));
        EXPECT_EQ(renderer->getRenderState(), e.state);
        EXPECT_EQ(renderState(D3DRS_ALPHATESTENABLE), e.alphaTest) << e.state;
        EXPECT_EQ(renderState(D3DRS_ALPHAFUNC), e.alphaFunc) << e.state;
        EXPECT_EQ(renderState(D3DRS_ALPHAREF), e.alphaRef) << e.state;
        EXPECT_EQ(renderState(D3DRS_ALPHABLENDENABLE), e.blend) << e.state;
        EXPECT_EQ(renderState(D3DRS_SRCBLEND), e.source) << e.state;
        EXPECT_EQ(renderState(D3DRS_DESTBLEND), e.destination) << e.state;
        EXPECT_EQ(renderState(D3DRS_CULLMODE), e.cull) << e.state;
        EXPECT_EQ(renderState(D3DRS_ZENABLE), e.zTest) << e.state;
        EXPECT_EQ(renderState(D3DRS_ZWRITEENABLE), e.zWrite) << e.state;
        EXPECT_EQ(renderState(D3DRS_COLORWRITEENABLE), 15u) << e.state;
    }
}

// A state without a preset is reported in the log but does not stop the switch: the material still
// becomes the active one, and blending stays off.
TEST_F(RenderStates, RenderStatesZeroAndTwentyThreeApplyNoPreset)
{
    cCaptureLog log(ILog::FIELD_TEXT);
    cTestShader* ownState = addShader(TINT_SHADER, NUM_RENDERSTATES);
    // Without a shader a material answers 0; with a shader of its own 23 it answers 23.
    for (cMaterial* material : {addMaterial(nullptr), addMaterial(ownState)}) {
        log.lines.clear();
        renderer->setMaterial(material);
        EXPECT_EQ(log.count("ASSERT FAILED"), 1) << log.all();
        EXPECT_EQ(renderer->getActiveMaterial(), material);
        EXPECT_EQ(renderState(D3DRS_ALPHABLENDENABLE), 0u);
    }
}

// The same half-transparent green goes over the same red three times, so the presets alone make
// the difference. Alpha blending gives 0.5 * green + (1 - 0.5) * red, about 0x80 in both channels;
// additive adds the two unweighted, which is yellow; the opaque state ignores the 0.5 and leaves
// plain green.
TEST_F(RenderStates, BlendingPresetsMixWithWhatIsThere)
{
    const float red[4] = {1, 0, 0, 1};
    const float halfGreen[4] = {0, 1, 0, 0.5f};
    cGeometry* quad = addQuad(16);
    cMaterial* opaque = tinted(FLAT);
    cMaterial* alpha = tinted(ALPHA_BLEND);
    cMaterial* additive = tinted(ADDITIVE);
    cMaterial* replace = tinted(FLAT);

    // All six draws use one quad and hence one depth. The red pass writes that depth, so the quads
    // after it rely on the comparison letting an equal value through.
    for (float x : {0.0f, 16.0f, 32.0f})
        drawTinted(opaque, quad, x, 0, red);
    drawTinted(alpha, quad, 0, 0, halfGreen);
    drawTinted(additive, quad, 16, 0, halfGreen);
    drawTinted(replace, quad, 32, 0, halfGreen);

    EXPECT_TRUE(nearColor(pixel(4, 4), 0xFF808000));
    EXPECT_TRUE(nearColor(pixel(20, 4), 0xFFFFFF00));
    EXPECT_TRUE(nearColor(pixel(36, 4), 0xFF00FF00));
}

// Each 16-pixel column holds one pair of quads. The depth left by the first decides whether the
// second shows, unless the second does not test or the first did not write.
TEST_F(RenderStates, DepthPresetsTestAndWriteAsSpecified)
{
    const float red[4] = {1, 0, 0, 1};
    const float green[4] = {0, 1, 0, 1};
    cGeometry* near = addQuad(16, 0.2f);
    cGeometry* far = addQuad(16, 0.8f);
    cMaterial* flat = tinted(FLAT);
    cMaterial* noTest = tinted(NO_Z_TEST);
    cMaterial* noWrite = tinted(NO_ZTEST_NO_ZWRITE);

    // Depth test: a far quad stays behind a near one, unless the test is off.
    drawTinted(flat, near, 0, 0, red);
    drawTinted(flat, far, 0, 0, green);
    drawTinted(flat, near, 16, 0, red);
    drawTinted(noTest, far, 16, 0, green);
    // Depth write: a near quad that writes no depth hides nothing drawn after it.
    drawTinted(noWrite, near, 32, 0, red);
    // The nearer quad left the cleared depth in place, so 0.8 passes and green covers the red.
    drawTinted(flat, far, 32, 0, green);

    EXPECT_TRUE(nearColor(pixel(4, 4), 0xFFFF0000));
    EXPECT_TRUE(nearColor(pixel(20, 4), 0xFF00FF00));
    EXPECT_TRUE(nearColor(pixel(36, 4), 0xFF00FF00));
}

// The false argument winds the quad the other way round, which makes it a back face under
// counter-clockwise culling. FLAT drops it and the pixel keeps the black background; state 8 culls
// nothing and shows it.
TEST_F(RenderStates, CullingPresetsDropOrKeepBackFaces)
{
    const float red[4] = {1, 0, 0, 1};
    cGeometry* back = addQuad(16, 0.5f, false);
    drawTinted(tinted(FLAT), back, 0, 0, red);
    drawTinted(tinted(8), back, 16, 0, red);
    EXPECT_TRUE(nearColor(pixel(4, 4), 0xFF000000));
    EXPECT_TRUE(nearColor(pixel(20, 4), 0xFFFF0000));
}

// The renderer remembers the value it last set and skips the device call when asked for the same
// again. Writing to the device directly makes the remembered and the actual value differ, so a
// read afterwards tells whether the setter got through.
TEST_F(RenderStates, SettersTouchTheDeviceOnlyWhenTheirValueChanges)
{
    struct tCase {
        const char* name;
        D3DRENDERSTATETYPE state;
        std::function<void(IRender*)> setOn;
        std::function<void(IRender*)> setOff;
        uint32_t on;
        uint32_t off;
    };
    const tCase cases[] = {
        {"alpha blend", D3DRS_ALPHABLENDENABLE, [](IRender* r) { r->setAlphaBlendEnable(true); },
         [](IRender* r) { r->setAlphaBlendEnable(false); }, 1, 0},
        {"blend source", D3DRS_SRCBLEND, [](IRender* r) { r->setBlendFunc(IRender::BLEND_SRC_ALPHA, 2); },
         [](IRender* r) { r->setBlendFunc(IRender::BLEND_ZERO, 2); }, D3DBLEND_SRCALPHA, D3DBLEND_ZERO},
        {"cull", D3DRS_CULLMODE, [](IRender* r) { r->setCullMode(IRender::CULL_CW); },
         [](IRender* r) { r->setCullMode(IRender::CULL_NONE); }, D3DCULL_CW, D3DCULL_NONE},
        {"z test", D3DRS_ZENABLE, [](IRender* r) { r->setZEnable(true); },
         [](IRender* r) { r->setZEnable(false); }, 1, 0},
        {"depth bias", D3DRS_DEPTHBIAS, [](IRender* r) { r->setDepthBias(0.25f); },
         [](IRender* r) { r->setDepthBias(0.0f); }, bits(0.25f), 0},
        {"alpha reference", D3DRS_ALPHAREF, [](IRender* r) { r->setAlphaFunc(0, 200); },
         [](IRender* r) { r->setAlphaFunc(0, 10); }, 200, 10},
    };
    for (const tCase& c : cases) {
        c.setOn(renderer.get());
        EXPECT_EQ(renderState(c.state), c.on) << c.name;
        // Changed behind the renderer's back: the same value again does not reach the device.
        device->setRenderState(c.state, c.off);
        // Must not reach the device: a setter that wrote regardless would restore c.on and fail
        // the next check.
        c.setOn(renderer.get());
        EXPECT_EQ(renderState(c.state), c.off) << c.name;
        c.setOff(renderer.get());
        c.setOn(renderer.get());
        EXPECT_EQ(renderState(c.state), c.on) << c.name;
    }

    // The same check for a sampler: the first filter goes to magnification, the last to
    // mipmapping. Magnification is then altered on the device, and the repeated call leaves the
    // altered LINEAR standing.
    renderer->setTextureFilter(3, IRender::FILTER_POINT, IRender::FILTER_LINEAR, IRender::FILTER_NONE);
    uint32_t value = 0;
    device->getSamplerState(3, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, D3DTEXF_POINT);
    device->getSamplerState(3, D3DSAMP_MIPFILTER, &value);
    EXPECT_EQ(value, D3DTEXF_NONE);
    device->setSamplerState(3, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    renderer->setTextureFilter(3, IRender::FILTER_POINT, IRender::FILTER_LINEAR, IRender::FILTER_NONE);
    device->getSamplerState(3, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, D3DTEXF_LINEAR);

    renderer->setTextureAddressMode(2, IRender::ADDRESS_MIRROR);
    for (D3DSAMPLERSTATETYPE axis : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW}) {
        device->getSamplerState(2, axis, &value);
        EXPECT_EQ(value, D3DTADDRESS_MIRROR);
    }
}

// Target types differ in what they override. SHADOW_MAP_V2 replaces the requested culling, depth
// write and both biases with no culling, writing on and the values of setShadowDepthBias.
// SHADOW_MAP and GRAY_BUFFER also force culling off, but let depth write and depth bias through.
TEST_F(RenderStates, ShadowAndGrayTargetsOverrideCullDepthBiasAndZWrite)
{
    renderer->setShadowDepthBias(0.5f, 2.0f);
    renderer->setCurrentRenderTargetInfo(IRender::RENDER_TARGET_SHADOW_MAP_V2, 256, 256, false);
    renderer->setCullMode(IRender::CULL_CCW);
    renderer->setDepthBias(0.1f);
    renderer->setSlopeScaleDepthBias(0.3f);
    renderer->setZWriteEnable(false);
    EXPECT_EQ(renderState(D3DRS_CULLMODE), D3DCULL_NONE);
    EXPECT_EQ(renderState(D3DRS_DEPTHBIAS), bits(0.5f));
    EXPECT_EQ(renderState(D3DRS_SLOPESCALEDEPTHBIAS), bits(2.0f));
    EXPECT_EQ(renderState(D3DRS_ZWRITEENABLE), 1u);

    for (uint8_t type : {IRender::RENDER_TARGET_SHADOW_MAP, IRender::RENDER_TARGET_GRAY_BUFFER}) {
        renderer->setCurrentRenderTargetInfo(IRender::RENDER_TARGET_INVALID, 0, 0, false);
        // Asks for a culling mode other than none first, so that the D3DCULL_NONE read later comes
        // from the override and is not left over from the round before.
        renderer->setCullMode(IRender::CULL_CW);
        renderer->setCurrentRenderTargetInfo(type, 64, 64, false);
        renderer->setCullMode(IRender::CULL_CCW);
        renderer->setZWriteEnable(false);
        renderer->setDepthBias(0.1f);
        EXPECT_EQ(renderState(D3DRS_CULLMODE), D3DCULL_NONE) << int(type);
        EXPECT_EQ(renderState(D3DRS_ZWRITEENABLE), 0u) << int(type);
        EXPECT_EQ(renderState(D3DRS_DEPTHBIAS), bits(0.1f)) << int(type);
        renderer->setZWriteEnable(true);
    }
}

// The biases follow the distance on each draw, though the material stays the same. At distance 4
// they are 0.5 / 4 = 0.125 and 2 / 4 = 0.5; distance 0 cannot divide, so the material's values are
// used as they are. These quotients are exact in binary, which allows comparing bits.
TEST_F(RenderStates, MaterialDepthBiasesAreDividedByTheObjectDistanceAndKeptAtDistanceZero)
{
    const float white[4] = {1, 1, 1, 1};
    cGeometry* quad = addQuad(16);
    cMaterial* material = tinted(FLAT);
    material->setDepthBias(0.5f);
    material->setDepthBiasSlopeScaled(2.0f);
    const struct {
        float distance, bias, slope;
    } table[] = {{4.0f, 0.125f, 0.5f}, {0.0f, 0.5f, 2.0f}, {1.0f, 0.5f, 2.0f}};
    for (const auto& row : table) {
        renderer->setObjectDistance(row.distance);
        drawTinted(material, quad, 0, 0, white);
        EXPECT_EQ(renderState(D3DRS_DEPTHBIAS), bits(row.bias)) << "distance " << row.distance;
        EXPECT_EQ(renderState(D3DRS_SLOPESCALEDEPTHBIAS), bits(row.slope)) << "distance " << row.distance;
    }
}

// The channel switches are ANDed with the mask set afterwards. Red is bit value 1 and blue 4, so
// these two alone turn WRITE_ALL (15) into 5. With the four channels off, even the draw, whose
// FLAT preset would otherwise give 15, ends at 0 and leaves the pixel black.
TEST_F(RenderStates, ColorWriteChannelsMaskEveryLaterWriteMask)
{
    const float green[4] = {0, 1, 0, 1};
    renderer->setColorWriteChannels(true, false, true, false);
    renderer->setColorWriteMask(IRender::WRITE_ALL);
    EXPECT_EQ(renderState(D3DRS_COLORWRITEENABLE), 5u);

    renderer->setColorWriteChannels(false, false, false, false);
    drawTinted(tinted(FLAT), addQuad(16), 0, 0, green);
    EXPECT_EQ(renderState(D3DRS_COLORWRITEENABLE), 0u);
    EXPECT_TRUE(nearColor(pixel(4, 4), 0xFF000000));
}

// Setting the active material again is skipped, so a state changed by hand in between stays
// changed. A new target info forgets the active material and its render state, which makes the
// next setMaterial run in full.
TEST_F(RenderStates, ATargetSwitchMakesTheSameMaterialApplyItsPresetAgain)
{
    cMaterial* material = addMaterial(nullptr, ALPHA_BLEND);
    renderer->setMaterial(material);
    EXPECT_EQ(renderState(D3DRS_ALPHABLENDENABLE), 1u);
    // Something else turns blending off; the same material again changes nothing.
    renderer->setAlphaBlendEnable(false);
    renderer->setMaterial(material);
    EXPECT_EQ(renderState(D3DRS_ALPHABLENDENABLE), 0u);

    renderer->setCurrentRenderTargetInfo(IRender::RENDER_TARGET_INVALID, 0, 0, false);
    EXPECT_EQ(renderer->getRenderState(), IRender::NO_RENDER_STATE);
    EXPECT_EQ(renderer->getActiveMaterial(), nullptr);
    renderer->setMaterial(material);
    EXPECT_EQ(renderer->getRenderState(), ALPHA_BLEND);
    EXPECT_EQ(renderState(D3DRS_ALPHABLENDENABLE), 1u);
}

// Seventeen textures are one more than the channels can take: the last is refused with a single
// assertion, and the first sixteen keep the order in which they were added.
TEST_F(RenderStates, MaterialTexturesFillTheChannelsFromZeroAndClearTheRest)
{
    cCaptureLog log(ILog::FIELD_TEXT);
    std::vector<cFileTexture*> many;
    for (int i = 0; i < 17; ++i)
        many.push_back(addTexture(ITexture::ARGB32, 1, 1));
    cMaterial* full = addMaterial(nullptr, FLAT);
    for (cFileTexture* texture : many)
        full->addTexture(texture, IMaterial::ADDRESS_MIRROR);
    renderer->setMaterial(full);
    EXPECT_EQ(log.count("ASSERT channel < MAX_TEXTURE_CHANNEL"), 1);
    for (uint8_t channel = 0; channel < IRender::MAX_TEXTURE_CHANNEL; ++channel)
        EXPECT_EQ(renderer->getChannelTexture(channel), many[channel]);
    uint32_t value = 0;
    device->getSamplerState(15, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, D3DTADDRESS_MIRROR);

    cMaterial* two = addMaterial(nullptr, FLAT);
    two->addTexture(many[5], IMaterial::ADDRESS_CLAMP);
    two->addTexture(many[6], IMaterial::ADDRESS_REPEAT);
    renderer->setMaterial(two);
    EXPECT_EQ(renderer->getChannelTexture(0), many[5]);
    EXPECT_EQ(renderer->getChannelTexture(1), many[6]);
    // Channels beyond the new material's textures are emptied; otherwise the former material's
    // textures would stay bound there.
    for (uint8_t channel = 2; channel < IRender::MAX_TEXTURE_CHANNEL; ++channel)
        EXPECT_EQ(renderer->getChannelTexture(channel), nullptr);
    // Sampler 0 had MIRROR from the first material, so CLAMP shows that the address mode comes
    // with the texture.
    device->getSamplerState(0, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, D3DTADDRESS_CLAMP);
}

} // namespace
