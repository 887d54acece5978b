/*
 * Builds what drawing needs in a fixed order, video, hidden window, graphics system, device, and
 * takes it down in reverse. open() stops at the first step that fails and leaves what it already
 * made in the members; close(), called by hand or by the destructor, then releases just that part.
 * Tests draw through the public members, which the object goes on owning.
 */
#pragma once

#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxSystem.h"
#include "platform/window/platformWindow.h"

#include <cstdint>

// A hidden window with a graphics device on it, for tests and benchmarks that draw: windowed,
// 32-bit back buffer of the window's size, 24-bit depth, no vertical sync.
class cHeadlessDevice {
public:
    cHeadlessDevice() = default;
    cHeadlessDevice(const cHeadlessDevice&) = delete;
    cHeadlessDevice& operator=(const cHeadlessDevice&) = delete;
    ~cHeadlessDevice() { close(); }

    bool open(const char* title, uint32_t width, uint32_t height)
    {
        if (!platform::openVideo())
            return false;
        // Set only once openVideo() has succeeded, so that close() pairs closeVideo() with it even
        // if a later step fails.
        videoOpen = true;
        window = platform::createWindow(title, 0, 0, width, height, platform::WINDOW_HIDDEN);
        if (!window)
            return false;
        gfx = platform::cGfxSystem::create();
        platform::D3DPRESENT_PARAMETERS parameters{};
        parameters.BackBufferWidth = width;
        parameters.BackBufferHeight = height;
        parameters.BackBufferFormat = platform::D3DFMT_X8R8G8B8;
        parameters.BackBufferCount = 1;
        parameters.SwapEffect = platform::D3DSWAPEFFECT_DISCARD;
        parameters.hDeviceWindow = window;
        parameters.Windowed = 1;
        parameters.EnableAutoDepthStencil = 1;
        parameters.AutoDepthStencilFormat = platform::D3DFMT_D24X8;
        parameters.PresentationInterval = platform::D3DPRESENT_INTERVAL_IMMEDIATE;
        // A null gfx answers false before the call is tried.
        return gfx && gfx->createDevice(platform::D3DADAPTER_DEFAULT, platform::D3DDEVTYPE_HAL, window,
                                        platform::D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                        &device) == platform::D3D_OK;
    }

    // Whatever holds device objects must have let go of them first.
    void close()
    {
        // Each member is cleared after its release, so a second close(), such as the destructor's
        // after one by hand, finds nothing to do.
        if (device)
            device->release();
        device = nullptr;
        if (gfx)
            gfx->release();
        gfx = nullptr;
        if (window)
            platform::destroyWindow(window);
        window = nullptr;
        if (videoOpen)
            platform::closeVideo();
        videoOpen = false;
    }

    platform::tWindow* window = nullptr;
    platform::cGfxSystem* gfx = nullptr;
    platform::cGfxDevice* device = nullptr;

private:
    bool videoOpen = false;
};
