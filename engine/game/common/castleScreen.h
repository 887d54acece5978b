#pragma once

#include <glm/glm.hpp>

#include <cstdint>

class IRenderTarget;
class IWindowComponent;

// Between window pixels and the castle games' world, through a view of the window and the
// render target whose camera shows the world in it.

// The world point under a window pixel (x right, y down): the pixel less the view's position,
// normalised to the view, back through the target's camera. Without target or view, the pixel
// itself.
glm::vec4 worldPointAtPixel(IRenderTarget* target, IWindowComponent* view, float x, float y);

// The window pixel of a world point, each coordinate truncated and kept in 16 bits.
void pixelOfWorldPoint(IRenderTarget* target, IWindowComponent* view, const glm::vec4& point, uint16_t& x,
                       uint16_t& y);

// The system mouse pointer onto the world point; nothing without target, view or input system.
void moveSystemPointerTo(IRenderTarget* target, IWindowComponent* view, const glm::vec4& point);

// The window pixel in a screen layout of width x height units over the view (a HUD's own
// coordinates, y down as in the window); the pixel itself without a view.
glm::vec2 layoutPointAtPixel(IWindowComponent* view, float x, float y, float width, float height);
