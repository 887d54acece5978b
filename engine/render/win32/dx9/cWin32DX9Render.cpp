/*
 * Sets up, resets and tears down the renderer's graphics device, and clears the cached state that
 * depends on it. The constructor leaves the renderer without a device; initDevice adopts one,
 * takes over its presentation settings and finishes with reset, which drops the device objects,
 * resets the device and builds them again. releaseDevice takes them down for good and also runs
 * from the destructor. These paths share inScene, which keeps beginScene and endScene paired.
 * forgetChannelState, forgetChannelTextures and forgetDrawState only clear the renderer's own
 * members and make no device calls.
 */
#include "engine/render/win32/dx9/cWin32DX9Render.h"

#include "engine/base/IGeometry.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IRenderResource.h"
#include "engine/base/ITexture.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "engine/render/win32/dx9/cWin32DX9RenderResourceContainer.h"
#include "engine/window/tPerspWindowData.h"
#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxSurface.h"
#include "platform/gfx/cGfxSwapChain.h"
#include "platform/gfx/cGfxSystem.h"
#include "platform/gfx/cGfxTexture.h"

#include <chrono>
#include <new>
#include <thread>

using namespace platform;

namespace {

// Takes the pointer by reference, so the caller's own variable becomes NULL and a second call on
// it does nothing.
template <class T>
void releaseGfx(T*& object)
{
    if (object)
        object->release();
    object = nullptr;
}

} // namespace

cWin32DX9Render::cWin32DX9Render()
{
    presentParameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    presentParameters.BackBufferCount = 1;
    presentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    // With the discard effect the back buffer's contents are undefined after a present, so a frame
    // cannot build on the one before it.
    presentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParameters.Windowed = 1;
    // The device makes its own depth surface along with the back buffer; reset fetches it into
    // defaultDepthSurface.
    presentParameters.EnableAutoDepthStencil = 1;
    presentParameters.AutoDepthStencilFormat = D3DFMT_D24X8;
    presentParameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    setStateCachesToDefaults();
    forgetChannelState();
    container = new cWin32DX9RenderResourceContainer;
    d3d = cGfxSystem::create();
    KV_ASSERT(RENDER, d3d != NULL);
    errorTexture = kernelSingleton<ITexture>(ClassID::ERROR_TEXTURE);
    placeholderTextures[0] = kernelSingleton<ITexture>(ClassID::PLACEHOLDER_TEXTURE1);
    placeholderTextures[1] = kernelSingleton<ITexture>(ClassID::PLACEHOLDER_TEXTURE2);
    placeholderTextures[2] = kernelSingleton<ITexture>(ClassID::PLACEHOLDER_TEXTURE3);
    placeholderTextures[3] = kernelSingleton<ITexture>(ClassID::PLACEHOLDER_TEXTURE4);
    // The world matrix starts as the identity through the setter, as every later one does.
    setWorldMatrix(nullptr);
}

cWin32DX9Render::~cWin32DX9Render()
{
    // The device objects go first, because releaseDevice still uses the container that is deleted
    // last.
    releaseDevice();
    if (d3d)
        d3d->release();
    delete container;
}

void cWin32DX9Render::print()
{
    container->print();
    // The device reports bytes; the shift by 20 turns them into megabytes, so 536870912 prints as
    // 512.
    if (device)
        LOG_PRINT(RENDER, "Available texture mem: %u MB", device->getAvailableTextureMem() >> 20);
}

// ---------------------------------------------------------------------------------------------
// The device

// The error resources are loaded; the reset that follows binds them, with the device's other
// objects (binding them here as well would build them twice).
void cWin32DX9Render::preloadErrorResources()
{
    setLightingEnable(false);
    if (auto* errorMaterial = kernelSingleton<IMaterial>(ClassID::ERROR_MATERIAL))
        errorMaterial->preload();
    if (auto* errorGeometry = kernelSingleton<IGeometry>(ClassID::ERROR_GEOMETRY))
        errorGeometry->preload();
}

bool cWin32DX9Render::initDevice(cGfxDevice* newDevice)
{
    // A second device is refused rather than swapped in; releaseDevice has to run before another
    // one can be taken.
    if (!newDevice || device)
        return false;
    device = newDevice;
    // The renderer holds a reference of its own, which releaseDevice gives back.
    device->addRef();

    // The settings the device was really made with replace the constructor's, since reset passes
    // presentParameters back to the device. If the chain cannot be fetched, the constructor's
    // values stay.
    cGfxSwapChain* swapChain = nullptr;
    if (SUCCEEDED(device->getSwapChain(0, &swapChain))) {
        swapChain->getPresentParameters(&presentParameters);
        swapChain->release();
    }
    KV_ASSERT(RENDER, SUCCEEDED(device->getDeviceCaps(&caps)));
    // Versions compare as plain numbers within one stage: vertex shader 1.1 is 0xFFFE0101, below
    // 0xFFFE0200 for 2.0. One stage below 2.0 is enough, and the legacy flag then replaces the
    // optimization flag instead of joining it.
    if (caps.VertexShaderVersion < D3DVS_VERSION(2, 0) || caps.PixelShaderVersion < D3DPS_VERSION(2, 0)) {
        shaderCompileFlags = D3DXSHADER_USE_LEGACY_D3DX9_31_DLL;
        LOG_MSG(RENDER, "Shader model 2.0 not supported!");
    }

    preloadErrorResources();
    device->beginScene();
    // Must be set before reset, which reads it to close this scene and then opens a new one.
    inScene = true;
    reset();
    return true;
}

void cWin32DX9Render::releaseDevice()
{
    if (!device)
        return;
    // The error resources are unbound while the container still holds its records, so this comes
    // before releaseAll.
    if (auto* errorMaterial = kernelSingleton<IMaterial>(ClassID::ERROR_MATERIAL))
        unBindMaterialResources(errorMaterial, this);
    if (auto* errorGeometry = kernelSingleton<IGeometry>(ClassID::ERROR_GEOMETRY))
        unBindGeometry(errorGeometry);
    // Everything else goes with the device, the error texture too; the textures that were drawn
    // with the error texture's record lose it at the same time (it is deleted once).
    container->releaseAll();
    forgetRenderTargetDeviceObjects();
    releaseQueriesAndVideo();
    forgetDrawState();
    forgetChannelState();
    releaseBuiltInShaders();
    windowButtonShader.release();
    windowButtonShaderCompiled = false;
    releaseGfx(defaultColorSurface);
    releaseGfx(defaultDepthSurface);
    releaseWindowSwapChains();
    activeRenderWindow = nullptr;
    if (inScene)
        device->endScene();
    inScene = false;
    releaseGfx(device);
}

int32_t cWin32DX9Render::reset()
{
    if (!device)
        return 0;
    // Direct3D 9 refuses a reset while default-pool resources, extra swap chains or references to
    // the old back buffer exist, so all the releases down to the swap chains have to come before
    // device->reset.
    container->releaseAll();
    forgetRenderTargetDeviceObjects();
    releaseQueryDeviceObjects();
    if (inScene)
        device->endScene();
    inScene = false;
    releaseGfx(defaultColorSurface);
    releaseGfx(defaultDepthSurface);
    releaseBuiltInShaders();
    releaseWindowSwapChains();

    matchPresentParametersToFirstWindow();
    HRESULT result = device->reset(&presentParameters);
    // A lost device comes back after a while; anything else will not.
    for (int attempt = 1; result == D3DERR_DEVICELOST && attempt < MAX_RESET_ATTEMPTS; ++attempt) {
        // This blocks the calling thread. The first try counts as one of the 100, so at most 99
        // pauses of 50 ms follow, about five seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(RESET_RETRY_MS));
        result = device->reset(&presentParameters);
    }
    KV_ASSERT(RENDER, !FAILED(result));
    createWindowSwapChains();

    // Has to come before the binding below: caches kept across the reset would describe states and
    // bindings the device no longer has.
    forgetDeviceStateCaches();

    // Both calls hand over a reference, released at the next reset or in releaseDevice.
    device->getRenderTarget(0, &defaultColorSurface);
    device->getDepthStencilSurface(&defaultDepthSurface);

    compileBuiltInShaders();
    if (auto* errorMaterial = kernelSingleton<IMaterial>(ClassID::ERROR_MATERIAL))
        bindMaterialResources(errorMaterial, this);
    if (auto* errorGeometry = kernelSingleton<IGeometry>(ClassID::ERROR_GEOMETRY))
        bindGeometry(errorGeometry);
    bindRenderTargetsAgain();
    recreateQueryDeviceObjects();

    device->beginScene();
    inScene = true;
    return 1;
}

void cWin32DX9Render::matchPresentParametersToFirstWindow()
{
    if (renderWindows.empty())
        return;
    const tSimpleRenderWindowData* first = renderWindows[0]->renderWindowData;
    // The window size is kept as float and the cast drops the fraction: 1023.9 becomes 1023.
    presentParameters.BackBufferWidth = static_cast<uint32_t>(first->width);
    presentParameters.BackBufferHeight = static_cast<uint32_t>(first->height);
    // Without a window handle the earlier hDeviceWindow stays in force.
    if (first->hwnd)
        presentParameters.hDeviceWindow = first->hwnd;
}

void cWin32DX9Render::forgetDeviceStateCaches()
{
    forgetDrawState();
    // forgetDrawState leaves the active geometry alone, so it is cleared separately here.
    activeGeometry = nullptr;
    activeGeometryData = nullptr;
    setStateCachesToDefaults();
    forgetChannelState();
    forgetChannelTextures();
}

bool cWin32DX9Render::keepsDefaultSurfaces()
{
    // Compares surface pointers, not contents. The references gained by asking are dropped again
    // before returning. Needs a device.
    cGfxSurface* color = nullptr;
    cGfxSurface* depth = nullptr;
    device->getRenderTarget(0, &color);
    device->getDepthStencilSurface(&depth);
    const bool kept = color == defaultColorSurface && depth == defaultDepthSurface;
    releaseGfx(color);
    releaseGfx(depth);
    return kept;
}

float cWin32DX9Render::getAspectRatio()
{
    if (!presentParameters.Windowed)
        return fullscreenAspectRatio;
    // The height is 0 until a device or window supplies one; the square ratio avoids a division by
    // zero.
    if (presentParameters.BackBufferHeight == 0)
        return 1.0f;
    // Both sides are cast first, as integer division would turn 1024 by 768 into 1 instead of
    // 1.333.
    return static_cast<float>(presentParameters.BackBufferWidth) / static_cast<float>(presentParameters.BackBufferHeight);
}

void cWin32DX9Render::setCurrentRenderTargetInfo(uint8_t type, uint32_t width, uint32_t height,
                                                 bool holdsHistoryTarget)
{
    forgetChannelState();
    forgetChannelTextures();
    // Opaque white, so a colour set for the previous target does not tint draws into this one.
    parameters.diffuseColor = glm::vec4(1.0f);
    forgetDrawState();
    currentTargetType = type;
    currentTargetWidth = width;
    currentTargetHeight = height;
    currentTargetHoldsHistoryTarget = holdsHistoryTarget;
}

void cWin32DX9Render::forgetChannelState()
{
    // A fresh tChannelState holds 255 in its fields, the mark for sampler state that is not known.
    for (tChannelState& state : channelStates)
        state = tChannelState{};
    activeRenderState = NO_RENDER_STATE;
}

void cWin32DX9Render::forgetChannelTextures()
{
    for (ITexture*& texture : channelTextures)
        texture = nullptr;
    // Cleared with the textures, since a bit left set would announce a change on a channel that no
    // longer has one.
    changedChannels = 0;
}

void cWin32DX9Render::forgetDrawState()
{
    // These pointers are dropped without a release; the objects behind them are untouched.
    activeMaterial = nullptr;
    activeShader = nullptr;
    activeShaderRecord = nullptr;
    parameters.lightData = nullptr;
    parameters.skinData = nullptr;
    parameters.historyComponent = nullptr;
    // Whatever drew since may have replaced the window quad's shaders and stream.
    activeWindowComponent = nullptr;
    activeWindowQuad = nullptr;
}

// ---------------------------------------------------------------------------------------------

IBase* newWin32DX9Render()
{
    // If memory for the renderer runs out, the factory returns NULL and the constructor does not
    // run.
    return new (std::nothrow) cWin32DX9Render();
}
