/*
 * Answers questions about the one adapter and turns a window into a GL context with a device on
 * it. createDevice makes the context, loads the GL entry points, checks version and extensions,
 * and only then notes the renderer strings and builds the device. Those strings are shared through
 * this file, so the adapter's description changes once a context has passed the checks. The
 * capabilities are fixed numbers and need no context.
 */
#include "platform/gfx/cGfxSystem.h"

#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxSwapChain.h"
#include "platform/gfx/gfxGL.h"
#include "platform/system/platformSystem.h"
#include "platform/window/platformWindow.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace platform {

using namespace gl;

namespace {

// What GL said about itself when the last device was made.
std::string rendererName;
std::string rendererVersion;

// Answers what is missing, or an empty text when the context has what the layer needs.
std::string checkContext()
{
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Reads the version as two digits, so 3.3 is 33. Clip control is core from 4.5 on, so the
    // extension is asked for only from 3.3 to 4.4.
    if (major * 10 + minor < 33)
        return "OpenGL 3.3";
    if (major * 10 + minor < 45 && !hasExtension("GL_ARB_clip_control"))
        return "GL_ARB_clip_control";
    if (!hasExtension("GL_EXT_texture_compression_s3tc"))
        return "GL_EXT_texture_compression_s3tc";
    return {};
}

// Cuts a text that is too long and still ends it with a zero, as the identifier's fields have
// fixed sizes.
void copyText(char* target, size_t size, const std::string& text)
{
    std::snprintf(target, size, "%s", text.c_str());
}

} // namespace

void fillDeviceCaps(D3DCAPS9& caps)
{
    // Zeroed first, so a capability not set below reads as unsupported.
    caps = {};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = 0;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxVolumeExtent = 256;
    caps.MaxPrimitiveCount = 0xFFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = cGfxDevice::MAX_STREAMS;
    caps.NumSimultaneousRTs = cGfxDevice::MAX_RENDER_TARGETS;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
}

void getRendererStrings(std::string& renderer, std::string& version)
{
    renderer = rendererName;
    version = rendererVersion;
}

cGfxSystem* cGfxSystem::create()
{
    return new cGfxSystem();
}

HRESULT cGfxSystem::getDeviceCaps(uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps) const
{
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !caps)
        return D3DERR_INVALIDCALL;
    fillDeviceCaps(*caps);
    return D3D_OK;
}

HRESULT cGfxSystem::getAdapterIdentifier(uint32_t adapter, uint32_t, D3DADAPTER_IDENTIFIER9* identifier) const
{
    if (adapter != 0 || !identifier)
        return D3DERR_INVALIDCALL;
    *identifier = {};
    copyText(identifier->Driver, sizeof(identifier->Driver), getVideoDriverName());
    // Before any context has passed the checks there is no renderer name, so a fixed text stands
    // in.
    copyText(identifier->Description, sizeof(identifier->Description),
             rendererName.empty() ? "OpenGL 3.3 core" : rendererName + " (" + rendererVersion + ")");
    copyText(identifier->DeviceName, sizeof(identifier->DeviceName), "display0");
    return D3D_OK;
}

HRESULT cGfxSystem::getAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) const
{
    if (adapter != 0 || !mode)
        return D3DERR_INVALIDCALL;
    int width = 0, height = 0, refreshRate = 0;
    if (!getScreenMode(width, height, refreshRate))
        return D3DERR_NOTAVAILABLE;
    *mode = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(refreshRate),
             D3DFMT_X8R8G8B8};
    return D3D_OK;
}

HRESULT cGfxSystem::createDevice(uint32_t adapter, D3DDEVTYPE type, tWindow* focusWindow, uint32_t,
                                 D3DPRESENT_PARAMETERS* parameters, cGfxDevice** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    // The out pointer is already null here, so each later failure leaves the caller with null and
    // not with an old pointer.
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !focusWindow || !parameters)
        return D3DERR_INVALIDCALL;
    if (contextAlive)
        return D3DERR_NOTAVAILABLE;
    // The software driver's memory from the first allocation on.
    keepHeapMemory();
    tGLContext* context = createGLContext(focusWindow);
    if (!context)
        return D3DERR_NOTAVAILABLE;
    const char* missingEntryPoint = nullptr;
    const bool loaded = loadEntryPoints(missingEntryPoint);
    // checkContext calls GL itself, so it runs only once the entry points are loaded; otherwise
    // the missing entry point is what gets reported.
    const std::string missing = loaded ? checkContext() : std::string(missingEntryPoint);
    if (!missing.empty()) {
        std::fprintf(stderr, "gfx: the GL context lacks %s\n", missing.c_str());
        destroyGLContext(context);
        return D3DERR_NOTAVAILABLE;
    }
    // Copied into strings of our own, which stay readable after the context is gone.
    rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    rendererVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Works on a copy, so the caller's parameters change only when the device has been made.
    D3DPRESENT_PARAMETERS chosen = *parameters;
    if (!chosen.hDeviceWindow)
        chosen.hDeviceWindow = focusWindow;
    *device = cGfxDevice::create(focusWindow, context, chosen);
    if (!*device)
        return D3DERR_NOTAVAILABLE;
    // As on Direct3D, the caller learns the sizes taken from the window.
    cGfxSwapChain* chain = nullptr;
    (*device)->getSwapChain(0, &chain);
    chain->getPresentParameters(parameters);
    chain->release();
    return D3D_OK;
}

} // namespace platform
