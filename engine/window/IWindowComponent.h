#pragma once

#include <cstdint>

class IPerspective;
class IRenderTarget;
class IScriptComponent;
struct tWindowComponentInfo;

// A rectangular 2-D element of a window, in pixels. The views that a perspective places in its
// window and the window button are window components; the renderer binds and draws them from
// the 2-D lists of render targets, keeping its data in their render data and state flags.
//
// The operations past the render data are the views' (render target, perspective, script
// component, coordinate conversions); components that are no view keep the defaults, which do
// nothing and answer NULL.
class IWindowComponent {
public:
    // What the renderer draws a component as. It refuses to bind an unknown one.
    enum tRenderType : int32_t {
        WINDOW_COMPONENT_UNKNOWN = 0,
        WINDOW_COMPONENT_BUTTON = 1,
    };

    IWindowComponent() = default;
    virtual ~IWindowComponent() = default;

    // Views hold no render data of their own: these report and answer 0.
    virtual void setRenderData(void* data);
    virtual void* getRenderData();
    virtual void setStateFlags(uint8_t flags);
    virtual uint8_t getStateFlags();
    virtual void unusedSlot5(void*) {}
    virtual void setRenderTarget(IRenderTarget* target) { (void)target; }
    virtual void setPerspective(IPerspective* perspective) { (void)perspective; }
    virtual IRenderTarget* getRenderTarget() { return nullptr; }
    virtual IPerspective* getPerspective() { return nullptr; }
    virtual void setScriptComponent(IScriptComponent* component) { (void)component; }
    virtual IScriptComponent* getScriptComponent() { return nullptr; }
    // Two floats converted in place between pixels of the component and coordinates
    // normalised to its rectangle (0 to 1 across it).
    virtual void toNormalized(float* point) { (void)point; }
    virtual void toPixels(float* point) { (void)point; }

    uint16_t width = 1;
    uint16_t height = 1;
    // Pixels from the window's left and top edges.
    int16_t x = 0;
    int16_t y = 0;
    int32_t renderType = WINDOW_COMPONENT_UNKNOWN;
};

// What the renderer reads of a window component: its rectangle, its render type and its
// render-resource part (NULL for components the renderer keeps no data for). The window module
// installs it as the renderer's reader.
bool readWindowComponent(IWindowComponent* component, tWindowComponentInfo* info);
