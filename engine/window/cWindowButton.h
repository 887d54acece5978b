#pragma once

#include "engine/base/IRenderResource.h"
#include "engine/kernel/IDependencyNode.h"
#include "engine/window/IWindowComponent.h"

#include <cstdint>

// A window component that the renderer draws itself, with the built-in window-button shader.
// Its second part is a dependency node that does no work of its own; the registry hands out
// that part. The renderer keeps the button's quad in its render data (the render-resource
// part, which the component's render-data operations share). Nothing in the engine makes or
// places buttons yet: whoever does adds them to a render target's 2-D list.
class cWindowButton : public IWindowComponent, public IDependencyNode, public IRenderResource {
public:
    cWindowButton();

    // The renderer's per-element data and the render-resource flags (bit 2: bound).
    void setRenderData(void* data) override { renderData = data; }
    void* getRenderData() override { return renderData; }
    void setStateFlags(uint8_t flags) override { stateFlags = flags; }
    uint8_t getStateFlags() override { return stateFlags; }

    bool resolve() override { return true; }
};
