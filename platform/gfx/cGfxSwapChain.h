#pragma once

#include "platform/gfx/cGfxObject.h"
#include "platform/gfx/gfxTypes.h"

namespace platform {

class cGfxSurface;

// The back buffer of one window. The device draws into the back buffer as into any render
// target (top row first); presenting copies it into the window upside down, as GL's window
// rows run from the bottom, and swaps.
class cGfxSwapChain : public cGfxResource {
public:
    // Rectangles, window override and region are not supported and must be NULL.
    HRESULT present(const RECT* source, const RECT* destination, tWindow* overrideWindow, const void* dirtyRegion,
                    uint32_t flags);
    HRESULT getBackBuffer(uint32_t index, D3DBACKBUFFER_TYPE type, cGfxSurface** surface);
    HRESULT getPresentParameters(D3DPRESENT_PARAMETERS* parameters) const;

    // Inside the layer. NULL when the back buffer cannot be made.
    static cGfxSwapChain* create(cGfxDevice* device, const D3DPRESENT_PARAMETERS& parameters);
    tWindow* getWindow() const { return parameters.hDeviceWindow; }
    cGfxSurface* getBackBufferSurface() const { return backBuffer; }
    void releaseGL() override;

private:
    cGfxSwapChain(cGfxDevice* device, const D3DPRESENT_PARAMETERS& parameters);
    ~cGfxSwapChain() override;

    D3DPRESENT_PARAMETERS parameters;
    cGfxSurface* backBuffer = nullptr;
};

} // namespace platform
