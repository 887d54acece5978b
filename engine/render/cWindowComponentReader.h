#pragma once

#include <cstdint>

class IRenderResource;
class IWindowComponent;

// What the renderer reads of a window component: its rectangle in window pixels, its render
// type and the render-resource part that keeps the renderer's data and state flags.
struct tWindowComponentInfo {
    // Render types.
    static constexpr int32_t WINDOW_COMPONENT_UNKNOWN = 0;
    static constexpr int32_t WINDOW_BUTTON = 1;

    int16_t x = 0;
    int16_t y = 0;
    uint16_t width = 1;
    uint16_t height = 1;
    int32_t renderType = WINDOW_COMPONENT_UNKNOWN;
    IRenderResource* resource = nullptr;
};

// The window module teaches the renderer to read its components, which live above the
// renderer. Until a reader is installed the renderer binds and draws no window component.
class cWindowComponentReader {
public:
    // Fills the info; false when the component cannot be read.
    using tRead = bool (*)(IWindowComponent* component, tWindowComponentInfo* info);

    static void install(tRead read) { reader = read; }
    static bool read(IWindowComponent* component, tWindowComponentInfo* info)
    {
        return component && info && reader && reader(component, info);
    }

private:
    static inline tRead reader = nullptr;
};
