#pragma once

#include "engine/base/IRenderResourceBinder.h"
#include "engine/base/IRenderSettings.h"
#include "engine/kernel/IBase.h"
#include "engine/render/tLightData.h"

#include <cstdint>

class IGeometry;
class IHistoryComponent;
class IMaterial;
class IPerspective;
class IRenderResource;
class IRenderTarget;
class IScreenObject;
class IShader;
class ITexture;
class IWindowComponent;
struct tDamageData;
struct tPerspectiveWindowData;
struct tSkinData;

// The one interface through which the engine draws. Render targets, cameras, window components,
// effect objects and the resource managers bind resources, set per-draw state and issue draws
// through it; none of them touches the device. The implementation is the RENDER singleton.
//
// Setters compare with the value they hold and do nothing when it is the same; a change marks
// the shader constants that depend on it, so that prepareDraw uploads only what changed.
// Matrices are 16 floats, four rows, the translation in row 3.
class IRender : public IBase, public IRenderResourceBinder, public IRenderSettings {
public:
    static constexpr uint8_t MAX_TEXTURE_CHANNEL = 16;
    // setRenderState: no render state active.
    static constexpr uint8_t NO_RENDER_STATE = 255;
    // setQuery: no occlusion query; ids run from 0 to 99.
    static constexpr uint8_t NO_QUERY = 255;

    // Value codes of the state setters.
    enum tBlendFactor : uint8_t { BLEND_SRC_ALPHA = 0, BLEND_INV_SRC_ALPHA = 1, BLEND_ONE = 2, BLEND_ZERO = 3 };
    enum tCullMode : uint8_t { CULL_CW = 0, CULL_CCW = 1, CULL_NONE = 2 };
    // Any other value works as ALPHA_FUNC_GREATER_EQUAL.
    enum tAlphaFunc : uint8_t { ALPHA_FUNC_GREATER_EQUAL = 0, ALPHA_FUNC_ALWAYS = 1 };
    enum tTextureFilter : uint8_t { FILTER_LINEAR = 0, FILTER_POINT = 1, FILTER_NONE = 2 };
    enum tTextureAddressMode : uint8_t { ADDRESS_WRAP = 0, ADDRESS_CLAMP = 1, ADDRESS_MIRROR = 2 };
    enum tColorWriteMask : uint8_t { WRITE_RED = 1, WRITE_GREEN = 2, WRITE_BLUE = 4, WRITE_ALPHA = 8, WRITE_ALL = 15 };

    // The type a render target is created with.
    enum tRenderTargetType : uint8_t {
        RENDER_TARGET_PLAIN = 0,
        RENDER_TARGET_PLAIN_1 = 1,
        RENDER_TARGET_FLOAT1 = 2,              // one float channel
        RENDER_TARGET_FLOAT2 = 3,              // two float channels; advances the motion-blur history
        RENDER_TARGET_SHADOW_MAP = 4,          // cascaded shadow map
        RENDER_TARGET_SHADOW_MAP_V2 = 5,       // cascaded shadow map, second form
        RENDER_TARGET_PLAIN_6 = 6,
        RENDER_TARGET_CUBE = 7,
        RENDER_TARGET_CUBE_FACE = 8,
        RENDER_TARGET_PLAIN_9 = 9,
        RENDER_TARGET_FLOAT4 = 10,             // four float channels
        RENDER_TARGET_HISTORY = 11,            // plain colour; advances the motion-blur history
        RENDER_TARGET_MULTI = 12,              // container of several targets drawn at once
        RENDER_TARGET_GRAY_BUFFER = 13,
        RENDER_TARGET_WHITE = 14,              // container of gray buffers
        RENDER_TARGET_INVALID = 15,
    };

    IRender() { classId = ClassID::RENDER; }

    // Slots 0 to 2 are IBase's destructor, print and echo.

    // Render windows and the device.
    virtual void createRenderWindow(tPerspectiveWindowData* window, IPerspective* perspective) = 0;
    virtual void updateRenderWindow(tPerspectiveWindowData* window) = 0;
    virtual void destroyRenderWindow(tPerspectiveWindowData* window) = 0;
    // The video texture and its quad.
    virtual void createVideoTexture(uint16_t width, uint16_t height) = 0;
    virtual void drawVideoFrame(const void* pixels) = 0;
    virtual void releaseVideoTexture() = 0;
    // Render targets.
    virtual IRenderTarget* createRenderTarget(int32_t x, int32_t y, uint16_t width, uint16_t height, uint8_t type) = 0;
    virtual void resizeRenderTarget(IRenderTarget* target, int32_t x, int32_t y, uint16_t width, uint16_t height) = 0;
    virtual void unusedSlot11(int32_t, int32_t, int32_t, int32_t) {}
    // NULL: the window's back buffer.
    virtual void setRenderTarget(IRenderTarget* target) = 0;
    virtual void releaseRenderTarget(IRenderTarget* target) = 0;
    // Scene-wide matrices.
    virtual void setViewMatrix(const float* matrix) = 0;
    virtual void setProjectionMatrix(const float* matrix) = 0;
    // split: 0 to 3.
    virtual void setShadowSplitMatrix(const float* matrix, uint8_t split) = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual void setVerticalSync(bool on) = 0;
    // The frame.
    virtual void beginRenderWindow(tPerspectiveWindowData* window) = 0;
    virtual void displayRenderTarget(IRenderTarget* target) = 0;
    virtual void drawScreenObject(IScreenObject* object) = 0;
    virtual void presentFrame() = 0;
    // Device objects of resources.
    virtual void bindRenderTarget(IRenderTarget* target) = 0;
    virtual void unBindRenderTarget(IRenderTarget* target) = 0;
    void bindGeometry(IGeometry* geometry) override = 0;
    void unBindGeometry(IGeometry* geometry) override = 0;
    void unBindShader(IShader* shader) override = 0;
    virtual void bindWindowComponent(IWindowComponent* component) = 0;
    virtual void unusedSlot29(void*) {}
    // Scene-wide parameters.
    virtual void setFov(float radians) = 0;
    virtual float getFov() = 0;
    virtual void setShadowZBias(float bias) = 0;
    virtual void setFogColor(float r, float g, float b) = 0;
    virtual void setSkyFog(float distance, float height, float start) = 0;
    virtual void setObjectFog(float distance, float height, float start) = 0;
    virtual void setFade(float fade) = 0;
    virtual void setBloom(float factor, float minimum, float maximum) = 0;
    virtual void setSpecularBloom(float factor, float minimum, float maximum) = 0;
    virtual void setColorCorrection(float colorFactor, float correctionFactor) = 0;
    virtual void setMotionBlurFactor(float scale) = 0;
    virtual void setGlobalVertexColorBlend(float blend) = 0;
    virtual void setObjectDistance(float distance) = 0;
    // Captures.
    virtual void takeScreenshot(const char* name) = 0;
    virtual void saveRenderTargetTextureToFile(IRenderTarget* target, const char* fileName) = 0;
    virtual void setFrameDump(bool on) = 0;
    // FLT_MAX leaves a value as it is.
    virtual void setShadowParams(float hardness, float fadeFactor) = 0;
    // Occlusion queries: the id, or NO_QUERY.
    virtual uint8_t addVertexToQuery(const float* position, IRenderTarget* target) = 0;
    virtual void removeQueryVertex(uint8_t queryId, IRenderTarget* target) = 0;
    virtual void refreshQueryVertex(uint8_t queryId, const float* position) = 0;
    virtual bool vertexIsVisible(uint8_t queryId) = 0;
    virtual void setClearColor(uint8_t r, uint8_t g, uint8_t b) = 0;
    // Lets the target use the depth surface of the source.
    virtual void linkRenderData(IRenderResource* source, IRenderResource* target) = 0;
    virtual void setMotionBlurPaused(bool paused) = 0;
    virtual float getAspectRatio() = 0;
    virtual void setDepthOfField(float zFocus, float focalLength, float scale, float maxCircleOfConfusion) = 0;
    // A mask applied to every later colour write mask.
    virtual void setColorWriteChannels(bool red, bool green, bool blue, bool alpha) = 0;
    virtual void setShadowSplitDistances(float split1, float split2, float split3, float split4) = 0;
    virtual void clearDepth() = 0;
    virtual void printRenderTarget(IRenderTarget* target) = 0;
    virtual int32_t unusedSlot60() { return 0; }
    // Depth biases forced while a second-form shadow map is current.
    virtual void setShadowDepthBias(float bias, float slopeBias) = 0;
    // Drawn in place of PLACEHOLDER_TEXTURE1 ... 4.
    virtual void setSubstituteTexture1(ITexture* texture) = 0;
    virtual void setSubstituteTexture2(ITexture* texture) = 0;
    virtual void setSubstituteTexture3(ITexture* texture) = 0;
    virtual void setSubstituteTexture4(ITexture* texture) = 0;
    virtual void unusedSlot66(void*) {}
    void bindShader(IShader* shader) override = 0;
    void bindTexture(ITexture* texture) override = 0;
    void unBindTexture(ITexture* texture) override = 0;
    // Per-draw state.
    virtual void setActiveMaterial(IMaterial* material) = 0;
    virtual void setActiveShader(IShader* shader) = 0;
    virtual IMaterial* getActiveMaterial() = 0;
    virtual IShader* getActiveShader() = 0;
    // A tRenderState number, or NO_RENDER_STATE.
    virtual void setRenderState(uint8_t state) = 0;
    virtual uint8_t getRenderState() = 0;
    virtual void setAlphaTestEnable(bool on) = 0;
    virtual void setAlphaBlendEnable(bool on) = 0;
    virtual void setBlendFunc(uint8_t source, uint8_t destination) = 0;
    virtual void setColorWriteMask(uint8_t mask) = 0;
    virtual void setCullMode(uint8_t mode) = 0;
    virtual void setDepthBias(float bias) = 0;
    virtual void setSlopeScaleDepthBias(float bias) = 0;
    virtual void setZEnable(bool on) = 0;
    virtual void setZWriteEnable(bool on) = 0;
    virtual void setAlphaFunc(uint8_t function, uint8_t reference) = 0;
    virtual void setLightingEnable(bool on) = 0;
    virtual ITexture* getChannelTexture(uint8_t channel) = 0;
    virtual void setChannelTexture(uint8_t channel, ITexture* texture) = 0;
    virtual void setTextureFilter(uint8_t channel, uint8_t magnification, uint8_t minification, uint8_t mip) = 0;
    virtual void setTextureAddressMode(uint8_t channel, uint8_t mode) = 0;
    // NULL: the identity.
    virtual void setWorldMatrix(const float* matrix) = 0;
    virtual void setDiffuseColor(float r, float g, float b, float a) = 0;
    virtual void setActiveGeometry(IGeometry* geometry) = 0;
    virtual void setLightData(tLightData* lightData) = 0;
    virtual void setSkinData(tSkinData* skinData) = 0;
    // Three floats (u offset, v offset, a third value), or NULL.
    virtual void setUvData(const float* uvData) = 0;
    virtual void setDamageData(tDamageData* damageData) = 0;
    virtual void setHistoryComponent(IHistoryComponent* component) = 0;
    virtual void setWindowComponent(IWindowComponent* component) = 0;
    virtual void setQuery(uint8_t queryId) = 0;
    // Uploads what changed since the last draw: samplers and shader constants.
    virtual void prepareDraw() = 0;
    virtual void drawGeometry() = 0;
    virtual void doRenderIntermediate() = 0;
    virtual void doRenderQuery() = 0;
    virtual void drawWindowQuad() = 0;

    // Puts the texture on the channel unless the channel holds it already.
    void setTexture(ITexture* texture, uint8_t channel);
    // Makes the material active: its render-state preset (only when the render state changes),
    // its textures on channels 0 up with their address modes, nothing on the channels above,
    // and its shader. NULL leaves no material, shader or render state active.
    void setMaterial(IMaterial* material);
    // Applies the pipeline-state preset of a render-state number (nothing above 23).
    void applyRenderStatePreset(uint8_t state);

    // Draws one item (renderComponent's work): the per-item setters in their fixed order,
    // prepareDraw, drawGeometry. A renderer may leave out setters that would change nothing.
    virtual void renderItem(const float* worldMatrix, const float* diffuseColor, tLightData* lightData,
                            tSkinData* skinData, const float* uvData, tDamageData* damageData,
                            IHistoryComponent* historyComponent, IGeometry* geometry, IMaterial* material);
};

// Drawing one item: the per-item setters in their fixed order, prepareDraw, then the draw of
// the item's kind. Pointers to data the item does not have are NULL.
void renderComponent(const float* worldMatrix, IRender* renderer, const float* diffuseColor, tLightData* lightData,
                     tSkinData* skinData, const float* uvData, tDamageData* damageData,
                     IHistoryComponent* historyComponent, IGeometry* geometry, IMaterial* material);
// A debug line geometry.
void renderIntermediate(const float* worldMatrix, IRender* renderer, IGeometry* lineGeometry, IMaterial* material);
// The query points of one target.
void renderQuery(IRender* renderer, uint8_t queryId);
void renderWindowComponent(IRender* renderer, IWindowComponent* component);
