/*
 * Sets up the renderer for one draw and issues it. The draw functions share one pattern: world
 * matrix, geometry and material, then the item's own data, then prepareDraw, then the draw itself.
 * setMaterial does the most work: it applies a render-state preset from the tables and binds
 * textures and shader, passing over much of what is already active. Each path sets the same item
 * fields, if only to null or white, so that nothing carries over from the draw before.
 */
#include "engine/render/IRender.h"

#include "engine/base/IMaterial.h"
#include "engine/base/tRenderState.h"
#include "engine/kernel/ILog.h"

namespace {

// One pipeline-state preset. A field that is UNSET is not applied: the cached value stays.
constexpr uint8_t UNSET = 0xFF;

// The presets that blend carry a blend function and the others leave it UNSET; likewise only the
// preset with alpha test on carries an alpha function. What an earlier preset left there has no
// effect while the feature is off.
struct tPreset {
    bool alphaTest;
    uint8_t alphaFunction;  // with alphaReference; UNSET: not set
    uint8_t alphaReference;
    bool alphaBlend;
    uint8_t blendSource;    // UNSET: blend function not set
    uint8_t blendDestination;
    uint8_t cull;
    bool zTest;
    bool zWrite;
    bool maskBeforeBlend;   // P7 sets the colour write mask before the blend function
};

constexpr uint8_t SA = IRender::BLEND_SRC_ALPHA;
constexpr uint8_t ISA = IRender::BLEND_INV_SRC_ALPHA;
constexpr uint8_t ONE = IRender::BLEND_ONE;
constexpr uint8_t CCW = IRender::CULL_CCW;
constexpr uint8_t NONE = IRender::CULL_NONE;

// P1 ... P15.
constexpr tPreset PRESETS[] = {
    {false, UNSET, 0, false, UNSET, UNSET, CCW, true, true, false},     // P1
    {false, UNSET, 0, false, UNSET, UNSET, CCW, false, false, false},   // P2
    {false, UNSET, 0, true, SA, ISA, NONE, true, false, false},         // P3
    {false, UNSET, 0, true, SA, ISA, CCW, true, true, false},           // P4
    {true, IRender::ALPHA_FUNC_GREATER_EQUAL, 128, false, UNSET, UNSET, CCW, true, true, false},  // P5
    {false, UNSET, 0, true, SA, ISA, CCW, true, false, false},          // P6
    {false, UNSET, 0, true, SA, ISA, NONE, true, true, true},           // P7
    {false, UNSET, 0, true, SA, ISA, CCW, true, false, false},          // P8
    {false, UNSET, 0, true, ONE, ONE, CCW, true, false, false},         // P9
    {false, UNSET, 0, true, ONE, ONE, NONE, true, false, false},        // P10
    {false, UNSET, 0, false, UNSET, UNSET, CCW, false, true, false},    // P11
    {false, UNSET, 0, true, ONE, ONE, CCW, false, false, false},        // P12
    {false, UNSET, 0, true, ONE, ONE, NONE, true, false, false},        // P13
    {false, UNSET, 0, true, SA, ISA, CCW, false, true, false},          // P14
    {false, UNSET, 0, true, ONE, ONE, CCW, false, true, false},         // P15
};

// The preset (1 ... 15) of each render-state number 0 ... 23; 0: none.
constexpr uint8_t PRESET_OF_STATE[NUM_RENDERSTATES + 1] = {
    0, 1, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 8, 12, 8, 12, 6, 12, 13, 14, 11, 15, 0,
};

} // namespace

void IRender::setTexture(ITexture* texture, uint8_t channel)
{
    if (!KV_ASSERT(RENDER, channel < MAX_TEXTURE_CHANNEL))
        return;
    // The comparison spares a call when the channel already holds the texture. Null is a usual
    // value here: setMaterial passes it to empty a channel.
    if (getChannelTexture(channel) != texture)
        setChannelTexture(channel, texture);
}

void IRender::applyRenderStatePreset(uint8_t state)
{
    if (state > NUM_RENDERSTATES)
        return;
    // State 6, for example, gives preset 5, which is PRESETS[4]: alpha test on with
    // greater-or-equal and reference 128, blending off, culling CCW, depth test and write on.
    // States 0 and 23 have no preset and raise the assertion, while larger numbers have already
    // returned silently.
    const uint8_t preset = PRESET_OF_STATE[state];
    if (preset == 0) {
        LOG_ASSERT_TEXT(RENDER, "FAILED");
        return;
    }
    const tPreset& p = PRESETS[preset - 1];
    setAlphaTestEnable(p.alphaTest);
    if (p.alphaFunction != UNSET)
        setAlphaFunc(p.alphaFunction, p.alphaReference);
    setAlphaBlendEnable(p.alphaBlend);
    if (p.maskBeforeBlend)
        setColorWriteMask(WRITE_ALL);
    if (p.blendSource != UNSET)
        setBlendFunc(p.blendSource, p.blendDestination);
    if (!p.maskBeforeBlend)
        setColorWriteMask(WRITE_ALL);
    setCullMode(p.cull);
    setZEnable(p.zTest);
    setZWriteEnable(p.zWrite);
}

void IRender::setMaterial(IMaterial* material)
{
    // Only the pointer is compared, so a change made to the active material is picked up here only
    // after another one has been set in between.
    if (material == getActiveMaterial())
        return;
    if (!material) {
        // With the old number forgotten, a following material whose state differs from
        // NO_RENDER_STATE applies its preset again. Textures are not touched on this path.
        setRenderState(NO_RENDER_STATE);
        setActiveMaterial(nullptr);
        setActiveShader(nullptr);
        return;
    }

    const int32_t state = material->getRenderState();
    if (state != getRenderState()) {
        setRenderState(static_cast<uint8_t>(state));
        // The range is tested on the signed value, because the cast would turn -1 into 255 and 256
        // into 0. Materials that share a state number do not get here and keep the preset already
        // applied.
        if (state >= 0 && state <= NUM_RENDERSTATES)
            applyRenderStatePreset(static_cast<uint8_t>(state));
    }

    const uint8_t nTexture = material->getNTexture();
    for (uint8_t i = 0; i < nTexture; ++i) {
        // Modes other than clamp and mirror fall back to wrap.
        const int32_t mode = material->getTextureAddressMode(i);
        // Channels above the last exist in no cache: setTexture reports them.
        if (i < MAX_TEXTURE_CHANNEL)
            setTextureAddressMode(i, mode == IMaterial::ADDRESS_CLAMP    ? ADDRESS_CLAMP
                                     : mode == IMaterial::ADDRESS_MIRROR ? ADDRESS_MIRROR
                                                                         : ADDRESS_WRAP);
        setTexture(material->getTexture(i), i);
    }
    // With 3 textures, channels 0 to 2 are bound above and the others are emptied here, so none of
    // the previous material's textures remain.
    for (uint32_t channel = nTexture; channel < MAX_TEXTURE_CHANNEL; ++channel)
        setTexture(nullptr, static_cast<uint8_t>(channel));

    setActiveMaterial(material);
    IShader* shader = material->getShader();
    if (getActiveShader() != shader)
        setActiveShader(shader);
}

void IRender::renderItem(const float* worldMatrix, const float* diffuseColor, tLightData* lightData,
                         tSkinData* skinData, const float* uvData, tDamageData* damageData,
                         IHistoryComponent* historyComponent, IGeometry* geometry, IMaterial* material)
{
    setWorldMatrix(worldMatrix);
    setActiveGeometry(geometry);
    setMaterial(material);
    setLightData(lightData);
    setSkinData(skinData);
    setUvData(uvData);
    setDamageData(damageData);
    setHistoryComponent(historyComponent);
    setWindowComponent(nullptr);
    setQuery(IRender::NO_QUERY);
    // diffuseColor must point to four floats, as it is read without a null test; the other
    // pointers are only passed on.
    setDiffuseColor(diffuseColor[0], diffuseColor[1], diffuseColor[2], diffuseColor[3]);
    // This follows all the setters, so that it works on the complete state of this item.
    prepareDraw();
    drawGeometry();
}

void renderComponent(const float* worldMatrix, IRender* renderer, const float* diffuseColor, tLightData* lightData,
                     tSkinData* skinData, const float* uvData, tDamageData* damageData,
                     IHistoryComponent* historyComponent, IGeometry* geometry, IMaterial* material)
{
    renderer->renderItem(worldMatrix, diffuseColor, lightData, skinData, uvData, damageData, historyComponent,
                         geometry, material);
}

namespace {

// Steps 4 to 7 of an item without data of its own.
void setNeutralItemData(IRender* renderer, IWindowComponent* component, uint8_t queryId)
{
    renderer->setLightData(nullptr);
    renderer->setSkinData(nullptr);
    renderer->setUvData(nullptr);
    renderer->setDamageData(nullptr);
    renderer->setHistoryComponent(nullptr);
    renderer->setWindowComponent(component);
    renderer->setQuery(queryId);
    renderer->setDiffuseColor(1.0f, 1.0f, 1.0f, 1.0f);
}

} // namespace

void renderIntermediate(const float* worldMatrix, IRender* renderer, IGeometry* lineGeometry, IMaterial* material)
{
    renderer->setWorldMatrix(worldMatrix);
    renderer->setActiveGeometry(lineGeometry);
    renderer->setMaterial(material);
    setNeutralItemData(renderer, nullptr, IRender::NO_QUERY);
    renderer->prepareDraw();
    renderer->doRenderIntermediate();
}

void renderQuery(IRender* renderer, uint8_t queryId)
{
    // A query carries no geometry, material or matrix. Clearing the material also means that the
    // next one set does not take the early return in setMaterial, even if it was active before the
    // query.
    renderer->setActiveGeometry(nullptr);
    renderer->setMaterial(nullptr);
    renderer->setWorldMatrix(nullptr);
    setNeutralItemData(renderer, nullptr, queryId);
    renderer->prepareDraw();
    renderer->doRenderQuery();
}

void renderWindowComponent(IRender* renderer, IWindowComponent* component)
{
    renderer->setActiveGeometry(nullptr);
    renderer->setMaterial(nullptr);
    renderer->setWorldMatrix(nullptr);
    // The counterpart of renderQuery: here the component is set and the query id is NO_QUERY,
    // there it is the other way round, so one item is never both.
    setNeutralItemData(renderer, component, IRender::NO_QUERY);
    renderer->prepareDraw();
    renderer->drawWindowQuad();
}
