#pragma once

#include "platform/gfx/cGfxObject.h"
#include "platform/gfx/gfxTypes.h"

#include <string>

namespace platform {

class cGfxDevice;

// The entry to the graphics layer, as the Direct3D object is: one adapter (0), one device
// type, the capabilities the layer promises, and the device on a window. One device exists at
// a time.
class cGfxSystem : public cGfxObject {
public:
    static cGfxSystem* create();

    uint32_t getAdapterCount() const { return 1; }
    HRESULT getDeviceCaps(uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps) const;
    // Driver: the video driver; Description: the GL renderer once a device has existed.
    HRESULT getAdapterIdentifier(uint32_t adapter, uint32_t flags, D3DADAPTER_IDENTIFIER9* identifier) const;
    HRESULT getAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) const;
    // Makes the GL context on the focus window and the device with its swap chain (the
    // presentation's window, or the focus window). The vertex-processing flags are accepted
    // and make no difference. D3DERR_NOTAVAILABLE when no suitable GL context can be had.
    HRESULT createDevice(uint32_t adapter, D3DDEVTYPE type, tWindow* focusWindow, uint32_t behaviourFlags,
                         D3DPRESENT_PARAMETERS* parameters, cGfxDevice** device);

private:
    cGfxSystem() = default;
};

// The capabilities of every device of the layer.
void fillDeviceCaps(D3DCAPS9& caps);

// What GL said about itself when the last device was made: its renderer and version strings
// ("" before any device).
void getRendererStrings(std::string& renderer, std::string& version);

} // namespace platform
