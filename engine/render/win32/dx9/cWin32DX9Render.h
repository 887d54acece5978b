#pragma once

#include "engine/render/IRender.h"
#include "engine/render/win32/dx9/cShaderConstantTable.h"
#include "platform/gfx/gfxTypes.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class ILightComponent;
class cRenderTarget;
class cWin32DX9GeometryRenderData;
class cWin32DX9RenderResourceContainer;
class cWin32DX9RenderTargetData;
class cWin32DX9TextureRenderData;

namespace platform {
class cGfxDevice;
class cGfxQuery;
class cGfxSurface;
class cGfxSwapChain;
class cGfxSystem;
class cGfxVertexBuffer;
class cGfxTexture;
class cGfxVertexDeclaration;
} // namespace platform

// One render window as the renderer keeps it; the perspective's window record points to it.
struct tSimpleRenderWindowData {
    platform::tWindow* hwnd = nullptr;
    // The swap chain presented to the window: NULL for the first window until a second window
    // exists; then the first window holds the device's own chain and every other one its own.
    platform::cGfxSwapChain* swapChain = nullptr;
    float width = 0.0f;
    float height = 0.0f;
};

// The renderer on the graphics device (platform/gfx): the RENDER singleton. It holds the
// values of the predefined shader constants and the caches of the pipeline state, compiles
// shaders and makes device textures and buffers when resources are bound, and records every
// device object in its resource container.
//
// Construction needs no window: the device comes with the first render window. Until then the
// renderer keeps values but binds and draws nothing.
class cWin32DX9Render : public IRender {
public:
    static constexpr int MAX_NUM_VIEW_FRUSTUM_SPLIT = 4;
    static constexpr int MAX_MOTION_BLUR_MATRICES = 30;
    static constexpr int NUM_LIGHT_BANKS = 3;
    static constexpr float DEFAULT_FOV = 1.0471976f;
    // Shader compile flags.
    static constexpr uint32_t COMPILE_FLAGS = platform::D3DXSHADER_OPTIMIZATION_LEVEL3;
    // rendertargetSize and texelOffset while no render target is current.
    static constexpr float NO_TARGET_WIDTH = 1024.0f;
    static constexpr float NO_TARGET_HEIGHT = 768.0f;
    // What the effect draws hold: particles per particle geometry (the sort arrays are fixed),
    // points per spark geometry, strips per polygon emitter.
    static constexpr uint32_t MAX_PARTICLES = 1000;
    static constexpr uint32_t MAX_SPARK_POINTS = 1000;
    static constexpr uint32_t MAX_POLYGON_STRIPS = 500;

    // The window styles the renderer keeps: a fixed frame (caption, system menu, minimise box),
    // a sizing frame, and the frameless full-screen window.
    static constexpr uint32_t WINDOW_STYLE_FIXED = 0x00CA0000;
    static constexpr uint32_t WINDOW_STYLE_RESIZABLE = 0x00CF0000;
    static constexpr uint32_t WINDOW_STYLE_POPUP = 0x80000000;
    // The frame counter counts presented frames below this and starts again at 0.
    static constexpr uint32_t FRAME_COUNTER_LIMIT = 40000;
    // A device reset that answers "lost" is tried again after a pause, this many times in all.
    static constexpr int MAX_RESET_ATTEMPTS = 100;
    static constexpr int RESET_RETRY_MS = 50;
    // The render-target list keeps an 8-bit count: ids run from 1 to 255.
    static constexpr uint32_t MAX_RENDER_TARGETS = 255;
    static constexpr uint8_t MAX_QUERY = 100;

    // The shaders whose source the renderer holds. Each is one text with a vertex part under
    // VERTEX_SHADER and a pixel part under PIXEL_SHADER, entry point "main".
    static const char* const DISPLAY_RENDER_TARGET_SHADER;
    static const char* const DISPLAY_VIDEO_TEXTURE_SHADER;
    static const char* const ERROR_SHADER;
    static const char* const WINDOW_BUTTON_SHADER;

    // The constant gradient table (24 rows of four) and screen-aligned matrix.
    static const float GRADIENT_TABLE[96];
    static const float SCREEN_ALIGNED_MATRIX[16];
    // The six horizontal blur tap offsets.
    static const float TAP_OFFSETS[6];

    struct tPointLightBank {
        ILightComponent* light = nullptr;
        float energy = 0.0f;
        glm::vec3 position{0.0f};
        glm::vec3 color{0.0f};
        glm::vec3 attenuation{0.0f};
    };
    struct tDistantLightBank {
        ILightComponent* light = nullptr;
        float energy = 0.0f;
        glm::vec3 direction{0.0f};
        glm::vec3 position{0.0f};
        glm::vec3 color{0.0f};
        glm::vec3 attenuation{0.0f};
    };

    // The values the predefined shader constants are uploaded from. Matrices are stored as the
    // engine writes them: glm column k holds row k.
    struct tParameterBlock {
        glm::mat4 view{1.0f};
        glm::mat4 projection{1.0f};
        glm::mat4 previousView{1.0f};
        glm::mat4 historyView{1.0f};
        glm::mat4 historyProjection{1.0f};
        glm::mat4 world{1.0f};
        glm::mat4 previousWorld{1.0f};
        glm::mat4 shadowSplits[MAX_NUM_VIEW_FRUSTUM_SPLIT] = {glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f),
                                                             glm::mat4(1.0f)};
        glm::vec4 splitDistances{0.0f};
        glm::mat4 motionBlurMatrices[MAX_MOTION_BLUR_MATRICES] = {};
        uint8_t nMotionBlurMatrices = 0;
        glm::mat4 currentViewProjection{1.0f};
        glm::mat4 inverseViewProjection{1.0f};
        glm::mat4 previousViewProjection{1.0f};

        glm::vec3 fogColor{0.0f, 0.0f, 1.0f};
        glm::vec3 skyFog{0.0f};     // distance, height, start
        glm::vec3 objectFog{0.0f};  // distance, height, start
        glm::vec3 bloom{1.0f, 0.0f, 1.0f};          // factor, minimum, maximum
        glm::vec3 specularBloom{1.0f, 0.0f, 1.0f};
        float colorFactor = 1.0f;
        float colorCorrectFactor = 1.0f;
        float fade = 1.0f;
        float motionBlurScale = 1.0f;
        float globalVertexColorBlend = 1.0f;
        float objectDistance = 1.0f;
        float shadowHardness = 0.5f;
        float shadowFadeFactor = 4.0f;
        float shadowZBias = 0.0f;
        float zFocus = 1.0f;
        float focalLength = 1.0f;
        float dofScale = 1.0f;
        float maxCoC = 1.0f;
        bool motionBlurPaused = false;
        float storedDeltaTime = 0.0f;
        glm::vec2 renderTargetUvMax{0.0f};
        glm::vec2 depthRenderTargetUvMax{1.0f, 1.0f};

        // The last material's values.
        float materialHardness = 0.0f;
        float materialReflection = 0.0f;
        float materialReflectionFactor = 0.0f;
        float detailScaleX = 0.0f;
        float detailScaleY = 0.0f;
        float rimStrength = 0.0f;
        float rimSpecular = 0.0f;
        float rimReflection = 0.0f;
        float vertexColorBlend = 0.0f;
        float specularGlowFactor = 0.0f;
        float normalMapTile = 0.0f;
        glm::vec3 materialDiffuse{0.0f};
        glm::vec4 materialSpecular{0.0f};

        glm::vec4 diffuseColor{1.0f};
        glm::vec4 uvData{0.0f};
        tSkinData* skinData = nullptr;
        tDamageData* damageData = nullptr;
        tLightData* lightData = nullptr;
        IHistoryComponent* historyComponent = nullptr;
        float stencilValue = 0.0f;

        tPointLightBank pointLights[NUM_LIGHT_BANKS];
        tDistantLightBank distantLights[NUM_LIGHT_BANKS];
        ILightComponent* firstDistantLight = nullptr;
        ILightComponent* firstPointLight = nullptr;
        float visibility = 0.0f;
    };

    cWin32DX9Render();
    ~cWin32DX9Render() override;

    void print() override;
    void echo() override {}

    void createRenderWindow(tPerspectiveWindowData* window, IPerspective* perspective) override;
    void updateRenderWindow(tPerspectiveWindowData* window) override;
    void destroyRenderWindow(tPerspectiveWindowData* window) override;
    void createVideoTexture(uint16_t width, uint16_t height) override;
    void drawVideoFrame(const void* pixels) override;
    void releaseVideoTexture() override;
    IRenderTarget* createRenderTarget(int32_t x, int32_t y, uint16_t width, uint16_t height, uint8_t type) override;
    void resizeRenderTarget(IRenderTarget* target, int32_t x, int32_t y, uint16_t width, uint16_t height) override;
    void setRenderTarget(IRenderTarget* target) override;
    void releaseRenderTarget(IRenderTarget* target) override;
    void setViewMatrix(const float* matrix) override;
    void setProjectionMatrix(const float* matrix) override;
    void setShadowSplitMatrix(const float* matrix, uint8_t split) override;
    void setFullscreen(bool fullscreen) override;
    void setVerticalSync(bool on) override;
    void beginRenderWindow(tPerspectiveWindowData* window) override;
    void displayRenderTarget(IRenderTarget* target) override;
    bool copyToBackBuffer(cRenderTarget* target, platform::cGfxBaseTexture* texture);
    void drawScreenObject(IScreenObject* object) override;
    void presentFrame() override;
    void bindRenderTarget(IRenderTarget* target) override;
    void unBindRenderTarget(IRenderTarget* target) override;
    void bindGeometry(IGeometry* geometry) override;
    void unBindGeometry(IGeometry* geometry) override;
    void unBindShader(IShader* shader) override;
    void bindWindowComponent(IWindowComponent* component) override;
    void setFov(float radians) override { fov = radians; }
    float getFov() override { return fov; }
    void setShadowZBias(float bias) override;
    void setFogColor(float r, float g, float b) override;
    void setSkyFog(float distance, float height, float start) override;
    void setObjectFog(float distance, float height, float start) override;
    void setFade(float fade) override;
    void setBloom(float factor, float minimum, float maximum) override;
    void setSpecularBloom(float factor, float minimum, float maximum) override;
    void setColorCorrection(float colorFactor, float correctionFactor) override;
    void setMotionBlurFactor(float scale) override;
    void setGlobalVertexColorBlend(float blend) override;
    void setObjectDistance(float distance) override;
    void takeScreenshot(const char* name) override;
    void saveRenderTargetTextureToFile(IRenderTarget* target, const char* fileName) override;
    void setFrameDump(bool on) override;
    void setShadowParams(float hardness, float fadeFactor) override;
    uint8_t addVertexToQuery(const float* position, IRenderTarget* target) override;
    void removeQueryVertex(uint8_t queryId, IRenderTarget* target) override;
    void refreshQueryVertex(uint8_t queryId, const float* position) override;
    bool vertexIsVisible(uint8_t queryId) override;
    void setClearColor(uint8_t r, uint8_t g, uint8_t b) override;
    void linkRenderData(IRenderResource* source, IRenderResource* target) override;
    void setMotionBlurPaused(bool paused) override;
    float getAspectRatio() override;
    void setDepthOfField(float zFocus, float focalLength, float scale, float maxCircleOfConfusion) override;
    void setColorWriteChannels(bool red, bool green, bool blue, bool alpha) override;
    void setShadowSplitDistances(float split1, float split2, float split3, float split4) override;
    void clearDepth() override;
    void printRenderTarget(IRenderTarget* target) override;
    void setShadowDepthBias(float bias, float slopeBias) override;
    void setSubstituteTexture1(ITexture* texture) override { substituteTextures[0] = texture; }
    void setSubstituteTexture2(ITexture* texture) override { substituteTextures[1] = texture; }
    void setSubstituteTexture3(ITexture* texture) override { substituteTextures[2] = texture; }
    void setSubstituteTexture4(ITexture* texture) override { substituteTextures[3] = texture; }
    void bindShader(IShader* shader) override;
    void bindTexture(ITexture* texture) override;
    void unBindTexture(ITexture* texture) override;
    void setActiveMaterial(IMaterial* material) override;
    void setActiveShader(IShader* shader) override;
    IMaterial* getActiveMaterial() override { return activeMaterial; }
    IShader* getActiveShader() override { return activeShader; }
    void setRenderState(uint8_t state) override { activeRenderState = state; }
    uint8_t getRenderState() override { return activeRenderState; }
    void setAlphaTestEnable(bool on) override;
    void setAlphaBlendEnable(bool on) override;
    void setBlendFunc(uint8_t source, uint8_t destination) override;
    void setColorWriteMask(uint8_t mask) override;
    void setCullMode(uint8_t mode) override;
    void setDepthBias(float bias) override;
    void setSlopeScaleDepthBias(float bias) override;
    void setZEnable(bool on) override;
    void setZWriteEnable(bool on) override;
    void setAlphaFunc(uint8_t function, uint8_t reference) override;
    void setLightingEnable(bool on) override;
    ITexture* getChannelTexture(uint8_t channel) override;
    void setChannelTexture(uint8_t channel, ITexture* texture) override;
    void setTextureFilter(uint8_t channel, uint8_t magnification, uint8_t minification, uint8_t mip) override;
    void setTextureAddressMode(uint8_t channel, uint8_t mode) override;
    void setWorldMatrix(const float* matrix) override;
    void setDiffuseColor(float r, float g, float b, float a) override;
    void setActiveGeometry(IGeometry* geometry) override;
    void setLightData(tLightData* lightData) override;
    void setSkinData(tSkinData* skinData) override;
    void setUvData(const float* uvData) override;
    void setDamageData(tDamageData* damageData) override;
    void setHistoryComponent(IHistoryComponent* component) override;
    void setWindowComponent(IWindowComponent* component) override;
    void setQuery(uint8_t queryId) override;
    void prepareDraw() override;
    void drawGeometry() override;
    // prepareDraw's second half: the textures and the constants changed since the last draw.
    void uploadChangedConstants();
    void renderItem(const float* worldMatrix, const float* diffuseColor, tLightData* lightData, tSkinData* skinData,
                    const float* uvData, tDamageData* damageData, IHistoryComponent* historyComponent,
                    IGeometry* geometry, IMaterial* material) override;
    void doRenderIntermediate() override;
    void doRenderQuery() override;
    void drawWindowQuad() override;

    // Takes a device made on the first window (one reference) and sets it up: lighting off,
    // the error material and geometry bound, then a reset. False when the renderer has one.
    bool initDevice(platform::cGfxDevice* device);
    // Drops every device object and the device.
    void releaseDevice();
    // Rebuilds every device object and sets the device and the caches to their defaults;
    // 0 without a device.
    int32_t reset();
    // The device's back buffer takes the first window's size, and the window.
    void matchPresentParametersToFirstWindow();
    // After a device reset: the caches of the device's states, bindings and draw set-up are
    // forgotten, as the device has gone back to its defaults.
    void forgetDeviceStateCaches();
    // Whether the device still draws into the back buffer and depth surface the renderer holds.
    bool keepsDefaultSurfaces();
    // Fills the handles of the record that are still 0 from the table.
    void setupPredefinedConstantHandles(platform::cGfxConstantTable* table, cShaderConstantTable* record);
    void updateDynamicTexture(ITexture* texture);
    void updateDynamicGeometry(IGeometry* geometry);
    // The window-button shaders, compiled once for the window components' quads.
    bool compileWindowButtonShader();

    // What the renderer keeps of the current render target: its type (RENDER_TARGET_INVALID:
    // the back buffer), its size and whether it is a container that holds a history target.
    void setCurrentRenderTargetInfo(uint8_t type, uint32_t width, uint32_t height, bool holdsHistoryTarget);
    uint8_t getCurrentRenderTargetType() const { return currentTargetType; }

    // The window being drawn: the one the last beginRenderWindow began; NULL before.
    const tSimpleRenderWindowData* getActiveRenderWindow() const { return activeRenderWindow; }
    uint8_t getNumRenderWindows() const { return static_cast<uint8_t>(renderWindows.size()); }
    uint32_t getFrameCounter() const { return frameCounter; }
    uint32_t getWindowStyle() const { return windowStyle; }
    const platform::D3DPRESENT_PARAMETERS& getPresentParameters() const { return presentParameters; }
    // Render targets (cWin32DX9RenderTargets.cpp). NULL: the window's back buffer.
    IRenderTarget* getCurrentRenderTarget() const;
    // Targets made over the renderer's life, released ones included.
    uint32_t getNRenderTarget() const { return static_cast<uint32_t>(renderTargets.size()); }
    // NULL for a released target's entry.
    IRenderTarget* getRenderTargetAt(uint32_t index) const
    {
        return index < renderTargets.size() ? renderTargets[index] : nullptr;
    }
    uint32_t getClearColor() const { return clearColor; }
    // What presentFrame does for the queries and captures (cWin32DX9RenderQueries.cpp,
    // cWin32DX9RenderCaptures.cpp): waits for every query's count, then saves the frame while
    // the frame dump is on.
    void fetchQueryResults();
    void dumpFrame();
    uint8_t getNQuery() const { return nQuery; }

    platform::cGfxDevice* getDevice() const { return device; }
    cWin32DX9RenderResourceContainer* getResourceContainer() const { return container; }
    const tParameterBlock& getParameters() const { return parameters; }
    IGeometry* getActiveGeometry() const { return activeGeometry; }
    uint32_t getShaderCompileFlags() const { return shaderCompileFlags; }

private:
    struct tBuiltInShader {
        platform::cGfxVertexShader* vertexShader = nullptr;
        platform::cGfxPixelShader* pixelShader = nullptr;
        platform::cGfxConstantTable* vertexConstantTable = nullptr;
        platform::cGfxConstantTable* pixelConstantTable = nullptr;
        void release();
    };
    // Per texture channel: the sampler state last set, 255 while not known.
    struct tChannelState {
        uint8_t magnification = 255;
        uint8_t minification = 255;
        uint8_t mip = 255;
        uint8_t addressMode = 255;
    };

    // The record of the active shader, or NULL.
    cShaderConstantTable* activeRecord() const { return activeShaderRecord; }
    void markDirty(uint32_t id);
    // Per-draw data given while no shader is active is kept, and reported.
    void assertShaderActive();
    void uploadConstant(cShaderConstantTable* record, uint32_t id);
    void bindSamplers(cShaderConstantTable* record);
    bool historyAdvances() const;
    float motionBlurFactor();

    // Both parts of a built-in text with the device's profiles (or the given ones); logs
    // failures under the shader's name.
    bool compileBuiltInShader(const char* source, const char* name, tBuiltInShader& shader,
                              const char* vertexProfile, const char* pixelProfile, bool namedMessages);
    void compileBuiltInShaders();
    void releaseBuiltInShaders();
    bool createTextureObject(ITexture* texture, cWin32DX9TextureRenderData* data);
    IGeometry* errorGeometryStandIn() const;

    // Effect geometry: vertices rebuilt from the emitter's data into the geometry's own vertex
    // buffer, then drawn.
    void renderMeshPolygonEmitter(IGeometry* geometry);
    void renderMeshParticle(IGeometry* geometry);
    void renderMeshSparkEmitter(IGeometry* geometry);
    // Vertices the active geometry's vertex buffer holds.
    uint32_t activeVertexCapacity() const;
    // The size in pixels of the window being drawn.
    void getActiveWindowSize(float& width, float& height) const;
    // Render windows. The first window's device, made with the three vertex-processing modes
    // in turn; when none works the process ends.
    void createDeviceOnWindow(platform::tWindow* window);
    void releaseWindowSwapChains();
    // Lighting off, and the error material and geometry loaded and bound: what a new device or a
    // new window starts with.
    void preloadErrorResources();
    // With two or more windows: the first window presents the device's own chain, every
    // other window a chain of its own size.
    void createWindowSwapChains();
    uint32_t windowStyleFor(const tPerspectiveWindowData* window) const;
    // Render targets: the device objects of one target at the given (power-of-two) size.
    void createRenderTargetInternal(uint32_t width, uint32_t height, cRenderTarget* target);
    // After the container released everything: the views forget their device textures and
    // every listed target is bound again.
    void forgetRenderTargetDeviceObjects();
    void bindRenderTargetsAgain();
    // Deletes what records of the target (and its sub targets) are left after its surfaces went.
    void forgetTextureViewRecords(cRenderTarget* target, bool withSubTargets);
    void releaseTextureViewRecord(IRenderResource* view, const char* missingText);
    cWin32DX9RenderTargetData* targetData(cRenderTarget* target) const;
    // The target whose depth surface this one draws with, or NULL.
    cRenderTarget* linkedSource(cRenderTarget* target) const;
    // Queries, video and capture objects that live with the device.
    void releaseQueriesAndVideo();
    // A device reset: the queries' device objects go and those that existed come back.
    void releaseQueryDeviceObjects();
    void recreateQueryDeviceObjects();
    bool createQueryBuffer();

    // The render-target switch forgets the per-draw state and the channel caches.
    void forgetChannelState();
    // No texture on any channel, none waiting to be bound.
    void forgetChannelTextures();
    void forgetDrawState();
    void setStateCachesToDefaults();

    platform::cGfxSystem* d3d = nullptr;
    platform::cGfxDevice* device = nullptr;
    platform::D3DPRESENT_PARAMETERS presentParameters{};
    platform::D3DCAPS9 caps{};
    platform::cGfxSurface* defaultColorSurface = nullptr;
    platform::cGfxSurface* defaultDepthSurface = nullptr;
    bool inScene = false;
    cWin32DX9RenderResourceContainer* container = nullptr;
    uint32_t shaderCompileFlags = COMPILE_FLAGS;
    uint32_t frameCounter = 0;
    float fov = DEFAULT_FOV;
    float fullscreenAspectRatio = 1.0f;
    // The windowed style of the last window made or updated; full screen restores it.
    uint32_t windowStyle = WINDOW_STYLE_FIXED;
    std::vector<tPerspectiveWindowData*> renderWindows;
    tSimpleRenderWindowData* activeRenderWindow = nullptr;
    // The window size the quads showing render targets are placed in, in pixels.
    uint32_t displayWidth = 0;
    uint32_t displayHeight = 0;

    uint8_t currentTargetType = RENDER_TARGET_INVALID;
    uint32_t currentTargetWidth = 0;
    uint32_t currentTargetHeight = 0;
    bool currentTargetHoldsHistoryTarget = false;

    // Built-in shaders; the video shader keeps its tables in a record of its own.
    tBuiltInShader displayRenderTargetShader;
    tBuiltInShader displayVideoTextureShader;
    cShaderConstantTable videoShaderRecord;
    tBuiltInShader errorShader;
    tBuiltInShader windowButtonShader;
    bool windowButtonShaderCompiled = false;

    // Per-draw values and the active objects.
    tParameterBlock parameters;
    IMaterial* activeMaterial = nullptr;
    IShader* activeShader = nullptr;
    cShaderConstantTable* activeShaderRecord = nullptr;
    IGeometry* activeGeometry = nullptr;
    cWin32DX9GeometryRenderData* activeGeometryData = nullptr;
    // The active geometry has no buffers: the error geometry's stand in.
    bool activeGeometryIsStandIn = false;
    IWindowComponent* activeWindowComponent = nullptr;
    // The active component's quad, set on stream 0; NULL while it has none.
    platform::cGfxVertexBuffer* activeWindowQuad = nullptr;
    uint8_t activeQuery = NO_QUERY;
    // The last item's draw, for the next item of its run (see renderItem): the device call
    // its geometry made and the distance its depth biases were made for. Forgotten by an item
    // that is not the next of a run and by a new target, so it lives for one run only.
    struct tRepeatDraw {
        IGeometry* geometry = nullptr;  // NULL: no call kept
        uint32_t baseVertex = 0;
        uint32_t vertexCount = 0;
        uint32_t startIndex = 0;
        uint32_t triangles = 0;
        bool biasesMade = false;
        float biasDistance = 0.0f;
        // The record of a shader whose only per-item value is the world matrix, in the vertex
        // stage, with that stage's table and the matrix's handle (see renderItem); NULL for
        // other shaders.
        cShaderConstantTable* worldAlone = nullptr;
        platform::cGfxConstantTable* worldTable = nullptr;
        platform::D3DXHANDLE worldHandle = 0;
    };
    tRepeatDraw repeatDraw;

    // Textures: channels, the error texture, placeholders and their substitutes.
    ITexture* channelTextures[MAX_TEXTURE_CHANNEL] = {};
    uint32_t changedChannels = 0;  // a bit a channel whose texture was set since the draw took it
    ITexture* errorTexture = nullptr;
    ITexture* placeholderTextures[4] = {};
    ITexture* substituteTextures[4] = {};

    // Pipeline-state caches: the codes last set on the device.
    bool alphaTestEnable = false;
    uint8_t alphaReference = 0;
    bool alphaBlendEnable = false;
    uint8_t colorWriteMask = WRITE_ALL;
    uint8_t alphaFunction = ALPHA_FUNC_ALWAYS;
    uint8_t blendSource = BLEND_ONE;
    uint8_t blendDestination = BLEND_ZERO;
    uint8_t cullMode = CULL_CCW;
    float depthBias = 0.0f;
    float slopeScaleDepthBias = 0.0f;
    bool zEnable = true;
    bool zWriteEnable = true;
    bool lightingEnable = true;
    uint8_t colorWriteChannels = 0xFF;
    uint8_t activeRenderState = NO_RENDER_STATE;
    tChannelState channelStates[MAX_TEXTURE_CHANNEL];
    float shadowDepthBias = 0.0f;
    float shadowSlopeScaleDepthBias = 0.0f;

    // Render targets: every target made, in id order; a released one leaves an empty entry.
    std::vector<IRenderTarget*> renderTargets;
    cRenderTarget* currentRenderTarget = nullptr;
    uint32_t clearColor = 0;
    // One float texture serves every gray buffer; made with the first, released with the last.
    platform::cGfxTexture* grayBufferTexture = nullptr;
    uint32_t grayBufferUsers = 0;
    struct tRenderDataLink {
        IRenderResource* target;
        IRenderResource* source;
    };
    std::vector<tRenderDataLink> renderDataLinks;

    // Occlusion queries on single points; an id's query is NULL while the id is free.
    uint8_t nQuery = 0;
    platform::cGfxQuery* queries[MAX_QUERY] = {};
    uint32_t queryResults[MAX_QUERY] = {};
    bool queryExisted[MAX_QUERY] = {};
    float queryPositions[MAX_QUERY][3] = {};
    platform::cGfxVertexBuffer* queryVertexBuffer = nullptr;
    platform::cGfxVertexDeclaration* queryDeclaration = nullptr;
    bool queryPositionsChanged = false;

    // The video texture and the quad that fills the window's width with it.
    platform::cGfxTexture* videoTexture = nullptr;
    platform::cGfxVertexBuffer* videoQuad = nullptr;
    uint16_t videoWidth = 0;
    uint16_t videoHeight = 0;

    bool frameDump = false;
};

// Factory of RENDER: the renderer, without a device.
IBase* newWin32DX9Render();
