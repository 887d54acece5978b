#pragma once

#include "platform/gfx/cGfxObject.h"
#include "platform/gfx/cGfxStateCache.h"
#include "platform/gfx/gfxTypes.h"

#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace platform {

struct tGLContext;
class cGfxBaseTexture;
class cGfxConstantTable;
class cGfxCubeTexture;
class cGfxIndexBuffer;
class cGfxPixelShader;
class cGfxQuery;
class cGfxShader;
class cGfxShaderCode;
class cGfxSurface;
class cGfxSwapChain;
class cGfxTexture;
class cGfxVertexBuffer;
class cGfxVertexDeclaration;
class cGfxVertexShader;
class cGfxVolumeTexture;

// The device: Direct3D 9's device model on an OpenGL 3.3 core context of one window. Made by
// cGfxSystem::createDevice. The calls are Direct3D's, by the same names in camelCase, with the
// same arguments and results; what the layer leaves out answers D3DERR_INVALIDCALL.
//
// Conventions kept from Direct3D: depth 0..1, the image's top row first (for the back buffer,
// render targets, textures and read-backs), pixel centres on whole coordinates, front faces
// clockwise on the screen, row-vector matrices.
//
// The device is never lost; `reset` resizes the back buffers and sets every state back to its
// default, as Direct3D's does, and keeps every object alive. Objects may outlive the device:
// they then hold no GL names and draw nothing.
class cGfxDevice : public cGfxObject {
public:
    HRESULT testCooperativeLevel() const { return D3D_OK; }
    // Bytes (rounded to megabytes); an estimate, GL does not tell.
    uint32_t getAvailableTextureMem() const;
    HRESULT getDeviceCaps(D3DCAPS9* caps) const;

    HRESULT reset(D3DPRESENT_PARAMETERS* parameters);
    // Shows the back buffer of swap chain 0. Rectangles, window override and region are not
    // supported and must be NULL.
    HRESULT present(const RECT* source, const RECT* destination, tWindow* overrideWindow, const void* dirtyRegion);
    HRESULT getSwapChain(uint32_t index, cGfxSwapChain** swapChain);
    // A swap chain for another window; the device's context draws into it.
    HRESULT createAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, cGfxSwapChain** swapChain);
    HRESULT getBackBuffer(uint32_t swapChain, uint32_t index, D3DBACKBUFFER_TYPE type, cGfxSurface** surface);
    HRESULT beginScene();
    HRESULT endScene();

    HRESULT createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                          D3DPOOL pool, cGfxTexture** texture);
    HRESULT createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              cGfxCubeTexture** texture);
    HRESULT createVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                D3DFORMAT format, D3DPOOL pool, cGfxVolumeTexture** texture);
    HRESULT createRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               uint32_t multiSampleQuality, BOOL lockable, cGfxSurface** surface);
    HRESULT createDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, uint32_t multiSampleQuality, BOOL discard,
                                      cGfxSurface** surface);
    HRESULT createOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                        cGfxSurface** surface);
    // Copies a system-memory surface into a texture level of the same format.
    HRESULT updateSurface(cGfxSurface* source, const RECT* sourceArea, cGfxSurface* destination,
                          const POINT* destinationPoint);
    // Copies an area of a colour surface in video memory into an area of another, scaled to
    // fit with the filter (point or linear). No render state applies.
    HRESULT stretchRect(cGfxSurface* source, const RECT* sourceArea, cGfxSurface* destination,
                        const RECT* destinationArea, D3DTEXTUREFILTERTYPE filter);
    HRESULT createVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                               cGfxVertexBuffer** buffer);
    HRESULT createIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              cGfxIndexBuffer** buffer);
    HRESULT createVertexDeclaration(const D3DVERTEXELEMENT9* elements, cGfxVertexDeclaration** declaration);
    HRESULT createVertexShader(const cGfxShaderCode* code, cGfxVertexShader** shader);
    HRESULT createPixelShader(const cGfxShaderCode* code, cGfxPixelShader** shader);
    HRESULT createQuery(D3DQUERYTYPE type, cGfxQuery** query);

    // Setting colour target 0 also sets the viewport to the whole surface.
    HRESULT setRenderTarget(uint32_t index, cGfxSurface* surface);
    HRESULT getRenderTarget(uint32_t index, cGfxSurface** surface);
    HRESULT setDepthStencilSurface(cGfxSurface* surface);
    HRESULT getDepthStencilSurface(cGfxSurface** surface);
    HRESULT setViewport(const D3DVIEWPORT9* viewport);
    HRESULT getViewport(D3DVIEWPORT9* viewport) const;
    // Whether Direct3D 9's half-pixel offset goes into the viewport's origin (a driver that
    // takes a fractional one) instead of every vertex stage, which then adds the depth bias
    // alone. Chosen when the device is made; devices made after allowHalfPixelInViewport(false)
    // keep to the vertex stages (for tests of that path).
    bool halfPixelInViewport() const { return halfPixelViewport; }
    static void allowHalfPixelInViewport(bool allowed);
    // Clears the viewport (or the given rectangles inside it) of every colour target, whatever
    // the write masks say.
    HRESULT clear(uint32_t count, const D3DRECT* rectangles, uint32_t flags, D3DCOLOR color, float z,
                  uint32_t stencil);

    // Float states (depth biases) carry the float's bits.
    HRESULT setRenderState(D3DRENDERSTATETYPE state, uint32_t value);
    HRESULT getRenderState(D3DRENDERSTATETYPE state, uint32_t* value) const;
    // sampler: 0..15, or D3DVERTEXTEXTURESAMPLER0 + 0..3.
    HRESULT setSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value);
    HRESULT getSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t* value) const;
    HRESULT setTexture(uint32_t sampler, cGfxBaseTexture* texture);
    HRESULT getTexture(uint32_t sampler, cGfxBaseTexture** texture);
    // Used while no vertex shader is set: positions go through world x view x projection.
    HRESULT setTransform(D3DTRANSFORMSTATETYPE state, const float* matrix);
    HRESULT getTransform(D3DTRANSFORMSTATETYPE state, float* matrix) const;

    HRESULT setVertexDeclaration(cGfxVertexDeclaration* declaration);
    HRESULT setFVF(uint32_t fvf);
    HRESULT setStreamSource(uint32_t stream, cGfxVertexBuffer* buffer, uint32_t offset, uint32_t stride);
    HRESULT setIndices(cGfxIndexBuffer* buffer);
    // NULL puts the fixed-function stage in place: positions through the transforms, the
    // vertex colour (white without one) times the texture of sampler 0 when one is set.
    HRESULT setVertexShader(cGfxVertexShader* shader);
    HRESULT setPixelShader(cGfxPixelShader* shader);
    HRESULT drawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitiveCount);
    HRESULT drawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex, uint32_t minIndex,
                                 uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount);
    // The last draw again, when it was indexed and no setter has run since, with a 4x4 matrix
    // of the vertex stage's values set first (the next item's world matrix): what
    // setMatrix and drawIndexedPrimitive with the same arguments would do, without looking
    // the set-up up again. False, having done nothing, when the set-up does not stand or the
    // vertex stage's values go to GL in a block: the caller takes the full way.
    bool drawIndexedAgain(cGfxConstantTable* vertexTable, D3DXHANDLE matrix, const float* values);

    // Inside the layer.
    static constexpr uint32_t MAX_RENDER_TARGETS = 4;
    // Constants reach GL through a ring of buffers, each written front to back with blocks
    // that draws then read in place; a full buffer is left behind a fence and the next one
    // taken, once GL has finished the draws that read it (long since, as a rule). Made at the
    // first draw that needs one.
    static constexpr uint32_t CONSTANT_RING_SIZE = 3;
    static constexpr uint32_t CONSTANT_BUFFER_SIZE = 1u << 20;
    static constexpr uint32_t MAX_STREAMS = 4;
    // Queued draws are handed to the driver at least this often (see drawQueued).
    static constexpr uint32_t DRAWS_PER_FLUSH = 500;
    static cGfxDevice* create(tWindow* window, tGLContext* context, const D3DPRESENT_PARAMETERS& parameters);
    tGLContext* getContext() const { return context; }
    void linkResource(cGfxResource* resource);
    void unlinkResource(cGfxResource* resource);
    // Binds a texture on the layer's own unit, for uploads and read-backs.
    void bindUploadTexture(uint32_t target, uint32_t name);
    // Binds the layer's read framebuffer (empty of attachments it does not need) and answers it.
    uint32_t bindReadFramebuffer();
    // Makes the surface's pending whole clear (see clear), if it has one.
    void settleClear(cGfxSurface* surface);
    // Makes the swap chain's window current and shows its back buffer.
    void presentSwapChain(cGfxSwapChain* swapChain);
    void forgetShader(const cGfxShader* shader);
    // The window the context draws into now.
    tWindow* getCurrentWindow() const { return currentWindow; }

private:
    struct tStream {
        cGfxVertexBuffer* buffer = nullptr;
        uint32_t offset = 0;
        uint32_t stride = 0;
    };
    // A linked pair of stages and what was last set in it: its uniforms keep their values
    // while other programs draw.
    // A stage's globals held as a plain array of the program.
    struct tPlainGlobals {
        std::vector<int32_t> rows;  // the location of each vector, -1 where the program reads none
        const cGfxConstantTable* table = nullptr;  // the values of which version were set
        uint64_t version = 0;
        std::vector<uint8_t> set;  // the values set
        // Nothing to set: the program reads no globals, or holds the table's values.
        bool holds(const cGfxConstantTable* values) const;
    };
    struct tProgram {
        bool linked = false;  // tried
        uint32_t name = 0;  // 0: linking failed
        int32_t positionFixup = -1;  // locations, -1 where the program has none
        int32_t alphaTest = -1;
        tPlainGlobals vertexGlobals;
        tPlainGlobals pixelGlobals;
        float positionFixupSet[4] = {};
        float alphaTestSet[4] = {};
        bool fixupsSet = false;
        uint32_t fixupsSerial = 0;  // what the values set were made of
        uint32_t fixupsWidth = 0;
        uint32_t fixupsHeight = 0;
    };
    struct tConstantBuffer {
        uint32_t name = 0;
        void* fence = nullptr;  // set when the ring moved on from it
    };

    cGfxDevice(tWindow* window, tGLContext* context);
    ~cGfxDevice() override;

    bool initialise(const D3DPRESENT_PARAMETERS& parameters);
    HRESULT applyPresentParameters(const D3DPRESENT_PARAMETERS& parameters);
    bool keepsSurfaces(const D3DPRESENT_PARAMETERS& parameters) const;
    void resetStates();
    bool prepareDraw();
    // The program and empty vertex array the present draws with, made at the first present.
    bool preparePresentProgram();
    void sendConstants(tProgram& program, cGfxVertexShader* vertex, cGfxPixelShader* pixel);
    // The plain globals of both stages that the program does not hold yet.
    void setChangedGlobals(tProgram& program, cGfxConstantTable* vertexTable, cGfxConstantTable* pixelTable);
    void prepareTextures();
    void drawQueued();
    tProgram* findProgram(cGfxVertexShader* vertex, cGfxPixelShader* pixel, bool alphaTest);
    bool prepareFixedFunction(bool vertexStage, bool pixelStage);
    void applyVertexInput();
    void applyViewport();
    void noteDrawWrites();
    uint32_t boundTargets() const;
    void useDrawBuffers(uint32_t targets);
    void dropPendingClear(cGfxSurface* surface);
    void setFixups(tProgram& program);
    void setGlobals(tPlainGlobals& globals, cGfxConstantTable* table);
    void setWrittenRows(tPlainGlobals& globals, cGfxConstantTable* table);
    uint32_t streamConstants(const void* data, uint32_t size);
    void nextConstantBuffer();
    void bindConstants(uint32_t binding, uint32_t offset, uint32_t size);
    void sendTable(uint32_t binding, cGfxConstantTable* table);
    void setActiveUnit(uint32_t unit);
    int textureUnit(uint32_t sampler) const;

    template <typename T>
    static void hold(T*& slot, T* object);

    tWindow* window;
    tGLContext* context;
    tWindow* currentWindow;
    cGfxResource* resources = nullptr;  // every live resource of the device, linked
    D3DPRESENT_PARAMETERS presentParameters{};
    cGfxSwapChain* swapChain = nullptr;
    cGfxSurface* autoDepthStencil = nullptr;
    bool inScene = false;

    cGfxStateCache states;
    std::array<cGfxSurface*, MAX_RENDER_TARGETS> renderTargets{};
    cGfxSurface* depthStencil = nullptr;
    D3DVIEWPORT9 viewport{};
    std::array<cGfxBaseTexture*, cGfxStateCache::SAMPLER_UNITS> textures{};
    uint32_t texturedUnits = 0;  // a bit a unit with a texture set
    // The set-up of the last draw, good until a setter runs.
    bool drawSetupKnown = false;
    tProgram* drawProgram = nullptr;
    cGfxVertexShader* drawVertexShader = nullptr;
    cGfxPixelShader* drawPixelShader = nullptr;
    // Their tables, and whether a stage's values go in a block: a draw that repeats the set-up
    // reads these here, not through the shaders and their stages.
    cGfxConstantTable* drawVertexTable = nullptr;
    cGfxConstantTable* drawPixelTable = nullptr;
    bool drawSendsBlocks = false;
    // The last draw's call when it was indexed (drawIndexedAgain repeats it).
    struct tIndexedCall {
        bool made = false;
        uint32_t mode = 0;  // GL enums
        int32_t count = 0;
        uint32_t type = 0;
        uintptr_t offset = 0;
        int32_t baseVertex = 0;
    };
    tIndexedCall lastIndexedCall;
    uint32_t drawsSinceFlush = 0;  // draws queued since the driver was handed its work
    std::array<tStream, MAX_STREAMS> streams{};
    cGfxIndexBuffer* indices = nullptr;
    cGfxVertexDeclaration* declaration = nullptr;
    cGfxVertexShader* vertexShader = nullptr;
    cGfxPixelShader* pixelShader = nullptr;
    std::array<std::array<float, 16>, 3> transforms{};  // world, view, projection
    bool transformsChanged = true;

    // What GL holds.
    uint32_t drawFramebuffer = 0;
    uint32_t readFramebuffer = 0;
    uint32_t copyFramebuffer = 0;  // the destination of stretchRect
    uint32_t vertexArray = 0;
    uint32_t presentProgram = 0;
    uint32_t presentVertexArray = 0;
    bool presentProgramFailed = false;
    uint32_t activeUnit = ~0u;
    uint32_t currentProgram = 0;
    std::array<tConstantBuffer, CONSTANT_RING_SIZE> constantRing{};
    uint32_t ringIndex = 0;
    uint32_t streamAlignment = 256;
    uint32_t streamOffset = CONSTANT_BUFFER_SIZE;  // full: the first block takes a buffer
    uint64_t streamGeneration = 1;  // counts the buffers taken; blocks sent in another are resent
    uint32_t boundUniformBuffer = 0;  // at the generic GL_UNIFORM_BUFFER binding
    struct tBoundRange {
        uint64_t generation = 0;
        uint32_t offset = 0;
        uint32_t size = 0;
    };
    std::array<tBoundRange, 2> boundRanges{};
    std::array<uint32_t, cGfxStateCache::SAMPLER_UNITS> unitTargets{};
    std::array<uint32_t, cGfxStateCache::SAMPLER_UNITS> unitNames{};
    uint32_t enabledAttributes = 0;
    bool vertexInputChanged = true;
    cGfxIndexBuffer* appliedIndices = nullptr;
    bool viewportChanged = true;
    bool halfPixelViewport = false;  // see halfPixelInViewport
    bool drawWritesNoted = false;  // the viewport's area noted as written in the attached surfaces
    D3DVIEWPORT9 appliedViewport{};
    float appliedClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float appliedClearDepth = 1.0f;
    uint32_t pendingClears = 0;  // pending clears (one released with its surface still counts: a draw looks again)
    uint32_t drawBuffers = 0;  // which colour targets GL draws into (see useDrawBuffers)

    // By pair of shader ids: the program without the alpha test and the one with it, each
    // linked when first drawn with.
    std::unordered_map<uint64_t, std::array<tProgram, 2>> programs;
    // The program that drew last, so an unchanged pair is not looked up again.
    uint64_t lastProgramKey = 0;
    bool lastProgramAlphaTest = false;
    tProgram* lastProgram = nullptr;
    std::map<uint32_t, cGfxVertexDeclaration*> fvfDeclarations;
    cGfxVertexShader* fixedVertexShader = nullptr;
    cGfxPixelShader* fixedPixelShader = nullptr;
    uint32_t fixedHandles[4] = {};  // matWorld, matView, matProj, ffTexture
    bool fixedTextureEnabled = false;
    bool fixedTextureKnown = false;
};

} // namespace platform
