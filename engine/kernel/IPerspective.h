#pragma once

#include "engine/kernel/IDependencyNode.h"
#include "engine/kernel/IInputListener.h"

#include <cstdint>

// What the window and the input system ask of a perspective (one top-level window and the
// layout of its views): where the window is, how big, whether it has the focus, and what the
// keyboard and the mouse do in it.
class IPerspective : public IDependencyNode, public IInputListener {
public:
    virtual void setWindowPosition(int32_t x, int32_t y) = 0;
    virtual void setWindowSize(uint16_t width, uint16_t height) = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;
};
