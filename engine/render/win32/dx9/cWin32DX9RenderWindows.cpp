// The render windows and the frame: one window per perspective, the device made on the first
// one, swap chains for the others, full-screen and vertical-sync switches, and the order of
// one frame (beginRenderWindow ... presentFrame).

#include "engine/render/win32/dx9/cWin32DX9Render.h"

#include "engine/base/IGeometry.h"
#include "engine/base/IMaterial.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/window/IWindowComponent.h"
#include "engine/window/cPersp.h"
#include "engine/window/tPerspWindowData.h"
#include "platform/gfx/cGfxConstantTable.h"
#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxSurface.h"
#include "platform/gfx/cGfxSwapChain.h"
#include "platform/gfx/cGfxSystem.h"
#include "platform/window/platformWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace platform;

namespace {

constexpr const char* WINDOW_TITLE = "Kovrane D3D";

cWin32Global* windowGlobal()
{
    return gKernel ? dynamic_cast<cWin32Global*>(gKernel->instance(ClassID::GLOBAL)) : nullptr;
}

} // namespace

uint32_t cWin32DX9Render::windowStyleFor(const tPerspectiveWindowData* window) const
{
    return window->resizable ? WINDOW_STYLE_RESIZABLE : WINDOW_STYLE_FIXED;
}

void cWin32DX9Render::createRenderWindow(tPerspectiveWindowData* perspectiveWindowData, IPerspective* perspective)
{
    if (!perspectiveWindowData)
        return;
    // A record with a window keeps it: a second window for it could never be destroyed.
    if (!KV_ASSERT(RENDER, perspectiveWindowData->renderWindowData == NULL))
        return;
    // The window count is 8-bit.
    if (renderWindows.size() >= 0xFF) {
        LOG_ASSERT_TEXT(RENDER, "nRenderWindow < 0xFF");
        return;
    }
    renderWindows.push_back(perspectiveWindowData);
    windowStyle = windowStyleFor(perspectiveWindowData);

    auto* simpleRenderWindowData = new tSimpleRenderWindowData;
    simpleRenderWindowData->width = static_cast<float>(perspectiveWindowData->width);
    simpleRenderWindowData->height = static_cast<float>(perspectiveWindowData->height);
    perspectiveWindowData->renderWindowData = simpleRenderWindowData;

    const uint32_t flags = WINDOW_HIDDEN | (perspectiveWindowData->resizable ? WINDOW_RESIZABLE : 0u);
    simpleRenderWindowData->hwnd = createWindow(WINDOW_TITLE, perspectiveWindowData->x, perspectiveWindowData->y,
                                                perspectiveWindowData->width, perspectiveWindowData->height, flags);
    if (cWin32Global* global = windowGlobal())
        global->addPerspective(perspective, simpleRenderWindowData->hwnd);
    KV_ASSERT(RENDER, simpleRenderWindowData->hwnd != NULL);

    tWindow* hwnd = simpleRenderWindowData->hwnd;
    setWindowRect(hwnd, perspectiveWindowData->x, perspectiveWindowData->y, perspectiveWindowData->width,
                  perspectiveWindowData->height);
    showWindow(hwnd);
    focusWindow(hwnd);

    // This window's presentation; the reset below gives the device the first window's again.
    presentParameters.BackBufferWidth = perspectiveWindowData->width;
    presentParameters.BackBufferHeight = perspectiveWindowData->height;
    presentParameters.hDeviceWindow = hwnd;

    if (!device) {
        // Capabilities, lighting, the error resources, the scene and the reset come with it.
        createDeviceOnWindow(hwnd);
        return;
    }

    // The capabilities were read with the device; they are the same for every window.
    tSimpleRenderWindowData* first = renderWindows[0]->renderWindowData;
    if (!first->swapChain)
        device->getSwapChain(0, &first->swapChain);
    HRESULT result = device->createAdditionalSwapChain(&presentParameters, &simpleRenderWindowData->swapChain);
    KV_ASSERT(RENDER, SUCCEEDED(result));

    preloadErrorResources();
    showWindow(hwnd);
    focusWindow(hwnd);
    if (!inScene)
        device->beginScene();
    inScene = true;
    reset();
}

void cWin32DX9Render::createDeviceOnWindow(tWindow* window)
{
    static constexpr uint32_t MODES[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    HRESULT result = D3DERR_NOTAVAILABLE;
    cGfxDevice* created = nullptr;
    for (uint32_t mode : MODES) {
        D3DPRESENT_PARAMETERS parameters = presentParameters;
        result = d3d ? d3d->createDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, mode, &parameters, &created)
                     : D3DERR_NOTAVAILABLE;
        if (SUCCEEDED(result) && created)
            break;
        created = nullptr;
    }
    if (!created) {
        // Nothing can be drawn without a device: the program ends, and says why.
        D3DADAPTER_IDENTIFIER9 identifier{};
        if (!d3d || FAILED(d3d->getAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier))) {
            LOG_ERR(RENDER, "Couldn't create Device!\nError code: %X\n\nUnable to get adapter identifier!",
                    static_cast<unsigned>(result));
        } else {
            const auto version = static_cast<uint64_t>(identifier.DriverVersion);
            LOG_ERR(RENDER,
                    "Couldn't create Device!\nError code: %X\n\nGPU [vendor:%lX]-[device:%lX]: %s\nGPU driver: "
                    "%ld.%ld.%ld.%ld (%s)",
                    static_cast<unsigned>(result), static_cast<unsigned long>(identifier.VendorId),
                    static_cast<unsigned long>(identifier.DeviceId), identifier.Description,
                    static_cast<long>((version >> 48) & 0xFFFF), static_cast<long>((version >> 32) & 0xFFFF),
                    static_cast<long>((version >> 16) & 0xFFFF), static_cast<long>(version & 0xFFFF),
                    identifier.Driver);
        }
        std::fflush(stdout);
        std::exit(EXIT_FAILURE);
    }
    initDevice(created);
    created->release();
    // What draws, for the console: one line for the desktop, one for GL.
    std::string renderer, version;
    getRendererStrings(renderer, version);
    LOG_MSG(RENDER, "Video driver: %s, window system: %s", getVideoDriverName(), getWindowSystemName(window));
    LOG_MSG(RENDER, "OpenGL renderer: %s, version %s", renderer.c_str(), version.c_str());
}

void cWin32DX9Render::updateRenderWindow(tPerspectiveWindowData* perspectiveWindowData)
{
    if (!perspectiveWindowData || !KV_ASSERT(RENDER, perspectiveWindowData->renderWindowData != NULL))
        return;
    tSimpleRenderWindowData* data = perspectiveWindowData->renderWindowData;
    cWin32Global* global = windowGlobal();
    // In full screen the window covers the display whatever its frame.
    if (!global || !global->isFullScreen()) {
        const uint32_t style = windowStyleFor(perspectiveWindowData);
        if (style != windowStyle) {
            windowStyle = style;
            setWindowResizable(data->hwnd, perspectiveWindowData->resizable != 0);
        }
    }
    setWindowRect(data->hwnd, perspectiveWindowData->x, perspectiveWindowData->y, perspectiveWindowData->width,
                  perspectiveWindowData->height);
    data->width = static_cast<float>(perspectiveWindowData->width);
    data->height = static_cast<float>(perspectiveWindowData->height);
    presentParameters.BackBufferWidth = perspectiveWindowData->width;
    presentParameters.BackBufferHeight = perspectiveWindowData->height;
    reset();
    if (perspectiveWindowData->visible) {
        showWindow(data->hwnd);
        focusWindow(data->hwnd);
    }
}

void cWin32DX9Render::destroyRenderWindow(tPerspectiveWindowData* perspectiveWindowData)
{
    if (!perspectiveWindowData || !perspectiveWindowData->renderWindowData)
        return;
    tSimpleRenderWindowData* data = perspectiveWindowData->renderWindowData;
    auto entry = std::find(renderWindows.begin(), renderWindows.end(), perspectiveWindowData);
    if (entry != renderWindows.end()) {
        *entry = renderWindows.back();
        renderWindows.pop_back();
    }
    if (activeRenderWindow == data)
        activeRenderWindow = nullptr;
    if (data->swapChain) {
        data->swapChain->release();
        data->swapChain = nullptr;
    }
    hideWindow(data->hwnd);
    if (renderWindows.empty()) {
        // The last window takes the device with it (the error resources' device objects too),
        // before the window its context draws into goes.
        releaseDevice();
        destroyWindow(data->hwnd);
    } else {
        destroyWindow(data->hwnd);
        // The device goes on with the windows that are left: its context draws into the first,
        // which presents the device's own chain from now on.
        if (device)
            makeGLContextCurrent(renderWindows[0]->renderWindowData->hwnd, device->getContext());
        reset();
    }
    delete data;
    perspectiveWindowData->renderWindowData = nullptr;
}

void cWin32DX9Render::releaseWindowSwapChains()
{
    for (tPerspectiveWindowData* window : renderWindows) {
        tSimpleRenderWindowData* data = window->renderWindowData;
        if (data && data->swapChain) {
            data->swapChain->release();
            data->swapChain = nullptr;
        }
    }
}

void cWin32DX9Render::createWindowSwapChains()
{
    if (!device || renderWindows.size() < 2)
        return;
    for (size_t i = 0; i < renderWindows.size(); ++i) {
        tSimpleRenderWindowData* data = renderWindows[i]->renderWindowData;
        if (i == 0) {
            device->getSwapChain(0, &data->swapChain);
            continue;
        }
        // Each chain shows in its own window; the device keeps the first window's sizes.
        D3DPRESENT_PARAMETERS parameters = presentParameters;
        parameters.BackBufferWidth = static_cast<uint32_t>(data->width);
        parameters.BackBufferHeight = static_cast<uint32_t>(data->height);
        parameters.hDeviceWindow = data->hwnd;
        const HRESULT result = device->createAdditionalSwapChain(&parameters, &data->swapChain);
        KV_ASSERT(RENDER, SUCCEEDED(result));
    }
}

void cWin32DX9Render::setFullscreen(bool fullscreen)
{
    cWin32Global* global = windowGlobal();
    auto* perspective = global && global->nPerspective() ? dynamic_cast<cPerspective*>(global->getActivePerspective())
                                                         : nullptr;
    tWindow* window = global ? global->getActiveWindow() : nullptr;
    if (fullscreen) {
        D3DDISPLAYMODE mode{};
        const HRESULT hr = d3d ? d3d->getAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode) : D3DERR_NOTAVAILABLE;
        KV_ASSERT(RENDER, SUCCEEDED(hr));
        presentParameters.FullScreen_RefreshRateInHz = mode.RefreshRate;
        presentParameters.Windowed = 0;
        if (perspective) {
            presentParameters.BackBufferWidth = perspective->getWindowWidth();
            presentParameters.BackBufferHeight = perspective->getWindowHeight();
            // The picture keeps the game's aspect, whatever the display's.
            const IWindowComponent* view = perspective->getView(0);
            if (view && view->height)
                fullscreenAspectRatio = static_cast<float>(view->width) / static_cast<float>(view->height);
        }
        setWindowFullscreen(window, true);
    } else {
        setWindowFullscreen(window, false);
        setWindowResizable(window, windowStyle == WINDOW_STYLE_RESIZABLE);
        presentParameters.Windowed = 1;
        presentParameters.FullScreen_RefreshRateInHz = 0;
    }
    showWindow(window);
    if (perspective)
        perspective->setWindowVisible(fullscreen ? 1 : 0);
}

void cWin32DX9Render::setVerticalSync(bool on)
{
    const uint32_t interval = on ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
    if (interval == presentParameters.PresentationInterval)
        return;
    presentParameters.PresentationInterval = interval;
    if (!device)
        return;
    // Only the swap interval changes: the device keeps its surfaces and every object made on it,
    // so nothing is released and made again (the options set it just after the device is made,
    // and built-in shaders compiled twice would delay the first frame). Its states go back to
    // their defaults, and the caches that mirror them with them.
    setRenderTarget(nullptr);
    if (inScene)
        device->endScene();
    inScene = false;
    matchPresentParametersToFirstWindow();
    const HRESULT result = device->reset(&presentParameters);
    if (FAILED(result) || !keepsDefaultSurfaces()) {
        reset();
        return;
    }
    forgetDeviceStateCaches();
    device->beginScene();
    inScene = true;
}

void cWin32DX9Render::beginRenderWindow(tPerspectiveWindowData* window)
{
    tSimpleRenderWindowData* data = window ? window->renderWindowData : nullptr;
    if (!data)
        return;
    if (device && data->swapChain) {
        setRenderTarget(nullptr);
        cGfxSurface* backBuffer = nullptr;
        if (SUCCEEDED(data->swapChain->getBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
            device->setRenderTarget(0, backBuffer);
            backBuffer->release();
        }
        // The renderer's default perspective: near 1, far 4000, scaled by 2 / fov (not the
        // cotangent of half the angle), as the content was made for.
        const float scale = 2.0f / fov;
        const float aspect = data->height > 0.0f ? data->width / data->height : 1.0f;
        const float projection[16] = {
            scale / aspect, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1.0002501f, 1, 0, 0, -1.0002501f, 0,
        };
        setProjectionMatrix(projection);
    } else if (device) {
        setRenderTarget(nullptr);
        device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    }
    activeRenderWindow = data;

    // Window pixels to clip space for the quads that show render targets: (x, y) goes to
    // (2x / width - 1, 1 - 2y / height).
    displayWidth = window->width;
    displayHeight = window->height;
    cGfxConstantTable* table = displayRenderTargetShader.vertexConstantTable;
    const D3DXHANDLE handle = table ? table->getConstantByName(0, "matWorldViewProj") : 0;
    if (handle && window->width && window->height) {
        const float pixels[16] = {
            2.0f / window->width, 0, 0, 0, 0, -2.0f / window->height, 0, 0, 0, 0, 0.00025000062f, 0,
            -1.0f, 1.0f, -0.0000025000063f, 1.0f,
        };
        table->setMatrix(handle, pixels);
    }
}

void cWin32DX9Render::presentFrame()
{
    if (!device)
        return;
    if (inScene)
        device->endScene();
    inScene = false;
    dumpFrame();
    if (activeRenderWindow && activeRenderWindow->swapChain)
        activeRenderWindow->swapChain->present(nullptr, nullptr, nullptr, nullptr, 0);
    else
        device->present(nullptr, nullptr, nullptr, nullptr);
    frameCounter = (frameCounter + 1) % FRAME_COUNTER_LIMIT;
    fetchQueryResults();
    device->beginScene();
    inScene = true;
}
