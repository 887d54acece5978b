#pragma once

#include <cstdint>

// Second interface of every resource the renderer draws with (textures, geometry, shaders,
// render targets, window components). The renderer keeps its device objects in the render
// data, which the resource stores but never looks into.
class IRenderResource {
public:
    enum tStateFlag : uint8_t {
        RESOURCE_LOADED = 1,   // the data is in memory
        RESOURCE_BINDED = 2,   // the renderer holds device objects for it
        RESOURCE_DYNAMIC = 4,  // uploaded again each time it is set for drawing
        RESOURCE_RELOAD = 8,   // reloaded: the renderer binds it again next time
    };

    virtual ~IRenderResource() = default;
    virtual void setRenderData(void* data) { renderData = data; }
    virtual void* getRenderData() { return renderData; }
    virtual void setStateFlags(uint8_t flags) { stateFlags = flags; }
    virtual uint8_t getStateFlags() { return stateFlags; }
    // A diagnostic text from the renderer (a failed shader compile); each class decides its use.
    virtual void setRenderDebugMessage(const char* text) { (void)text; }

protected:
    void* renderData = nullptr;
    uint8_t stateFlags = 0;
};
