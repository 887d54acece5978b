/*
 * Converts points between window pixels, the world seen by a target's camera and a HUD layout. The
 * way into the world subtracts the view's position, normalises and unprojects; the way back runs
 * the opposite steps in reverse order, so a change to one needs its match in the other. Moving the
 * system pointer builds on the way back.
 */
#include "engine/game/common/castleScreen.h"

#include "engine/base/IRenderTarget.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/cKernel.h"
#include "engine/window/IWindowComponent.h"

glm::vec4 worldPointAtPixel(IRenderTarget* target, IWindowComponent* view, float x, float y)
{
    float point[3] = {x, y, 0.0f};
    if (view) {
        // With the view at x 100, pixel 150 becomes 50, as toNormalized works from the view's own
        // corner.
        point[0] -= view->x;
        point[1] -= view->y;
        view->toNormalized(point);
    }
    if (target)
        target->unproject(point);
    return glm::vec4(point[0], point[1], point[2], 0.0f);
}

void pixelOfWorldPoint(IRenderTarget* target, IWindowComponent* view, const glm::vec4& point, uint16_t& x, uint16_t& y)
{
    float at[3] = {point.x, point.y, point.z};
    if (target)
        target->project(at);
    if (view)
        view->toPixels(at);
    const int32_t left = view ? view->x : 0;
    const int32_t top = view ? view->y : 0;
    // Added in 16 bits, as the window's coordinates are.
    x = static_cast<uint16_t>(static_cast<uint32_t>(truncateCoordinate(at[0])) + static_cast<uint32_t>(left));
    // The sum is unsigned and wraps: with the view at 0, a coordinate of -5 is stored as 65531.
    y = static_cast<uint16_t>(static_cast<uint32_t>(truncateCoordinate(at[1])) + static_cast<uint32_t>(top));
}

void moveSystemPointerTo(IRenderTarget* target, IWindowComponent* view, const glm::vec4& point)
{
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (!target || !view || !input)
        return;
    uint16_t x = 0, y = 0;
    pixelOfWorldPoint(target, view, point, x, y);
    input->setCursorPosition(x, y);
}

glm::vec2 layoutPointAtPixel(IWindowComponent* view, float x, float y, float width, float height)
{
    float point[2] = {x, y};
    if (!view)
        return glm::vec2(x, y);
    point[0] -= view->x;
    point[1] -= view->y;
    view->toNormalized(point);
    // A normalised x of 0.5 in a layout 800 units wide gives 400.
    return glm::vec2(point[0] * width, point[1] * height);
}
