#pragma once

#include <cstdint>

// The renderer's record of one render window; only the renderer looks into it.
struct tSimpleRenderWindowData;

// A perspective's window as the renderer makes it: the perspective owns the record, the
// renderer fills renderWindowData when it creates the window and reads the rest whenever it
// updates it.
struct tPerspectiveWindowData {
    tSimpleRenderWindowData* renderWindowData = nullptr;
    // The client area in pixels.
    uint16_t width = 800;
    uint16_t height = 600;
    // The window's outer position on the desktop.
    int32_t x = 0;
    int32_t y = 0;
    // Set: the renderer shows and focuses the window whenever it updates it.
    uint8_t visible = 0;
    // Set: the window has a sizing frame; otherwise a fixed frame with caption and minimise box.
    uint8_t resizable = 0;
};
