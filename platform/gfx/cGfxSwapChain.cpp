/*
 * Pairs one sampled back buffer with the present parameters it was made from. create settles
 * missing sizes and the format before it makes the buffer, and present hands the whole chain to
 * the device, which does the drawing.
 */
#include "platform/gfx/cGfxSwapChain.h"

#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxSurface.h"
#include "platform/window/platformWindow.h"

namespace platform {

cGfxSwapChain::cGfxSwapChain(cGfxDevice* device, const D3DPRESENT_PARAMETERS& parameters)
    : cGfxResource(device), parameters(parameters)
{
}

cGfxSwapChain::~cGfxSwapChain()
{
    releaseGL();
    // Gives up only the chain's own reference; a caller that still holds one from getBackBuffer
    // keeps the surface.
    if (backBuffer)
        backBuffer->release();
}

void cGfxSwapChain::releaseGL()
{
}

cGfxSwapChain* cGfxSwapChain::create(cGfxDevice* device, const D3DPRESENT_PARAMETERS& source)
{
    if (!device || !source.hDeviceWindow)
        return nullptr;
    // The gaps are filled in a copy, which getPresentParameters later returns. With width 0,
    // height 600 and a window 800 wide, the result is 800 by 600; an empty window still gives at
    // least 1.
    D3DPRESENT_PARAMETERS parameters = source;
    if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0) {
        int x = 0, y = 0, width = 0, height = 0;
        getWindowRect(parameters.hDeviceWindow, x, y, width, height);
        if (parameters.BackBufferWidth == 0)
            parameters.BackBufferWidth = static_cast<uint32_t>(width > 0 ? width : 1);
        if (parameters.BackBufferHeight == 0)
            parameters.BackBufferHeight = static_cast<uint32_t>(height > 0 ? height : 1);
    }
    if (parameters.BackBufferFormat == D3DFMT_UNKNOWN)
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (parameters.BackBufferFormat != D3DFMT_X8R8G8B8 && parameters.BackBufferFormat != D3DFMT_A8R8G8B8)
        return nullptr;
    parameters.BackBufferCount = 1;
    auto* chain = new cGfxSwapChain(device, parameters);
    chain->backBuffer = cGfxSurface::createRenderbuffer(device, parameters.BackBufferWidth, parameters.BackBufferHeight,
                                                        parameters.BackBufferFormat, D3DUSAGE_RENDERTARGET, true);
    if (!chain->backBuffer) {
        // The destructor copes with the null back buffer, so the ordinary release cleans up.
        chain->release();
        return nullptr;
    }
    return chain;
}

HRESULT cGfxSwapChain::present(const RECT* source, const RECT* destination, tWindow* overrideWindow,
                               const void* dirtyRegion, uint32_t)
{
    cGfxDevice* device = getDevice();
    // Only a present of the full buffer to the chain's own window is accepted.
    if (!device || source || destination || overrideWindow || dirtyRegion)
        return D3DERR_INVALIDCALL;
    device->presentSwapChain(this);
    return D3D_OK;
}

HRESULT cGfxSwapChain::getBackBuffer(uint32_t index, D3DBACKBUFFER_TYPE, cGfxSurface** surface)
{
    if (!surface || index != 0)
        return D3DERR_INVALIDCALL;
    *surface = backBuffer;
    // The caller receives a reference of its own and must release it.
    backBuffer->addRef();
    return D3D_OK;
}

HRESULT cGfxSwapChain::getPresentParameters(D3DPRESENT_PARAMETERS* result) const
{
    if (!result)
        return D3DERR_INVALIDCALL;
    *result = parameters;
    return D3D_OK;
}

} // namespace platform
