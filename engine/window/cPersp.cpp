/*
 * Lays out views in the slots of one render window, draws them and turns mouse input into script
 * calls. setView gives a view its render target, insert links those targets to the perspective in
 * the dependency graph, and resolve shows them in slot order with the cursor last. Changes of
 * position and size end in the slot versions of the setters, which pass the new rectangle on to
 * the target. The mouse handler compares each event with the hovered view, event kind and position
 * kept from the one before, and edge dragging reads the same state.
 */
#include "engine/window/cPersp.h"

#include "engine/base/ICursor.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/render/IRender.h"
#include "engine/script/cScriptSystem.h"
#include "engine/window/IWindowComponent.h"
#include "platform/input/platformMouse.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Indexed by tEventKind from EVENT_OVER to EVENT_RELEASE, so the order must follow that enum;
// EVENT_NONE has no entry.
const char* const EVENT_FUNCTIONS[] = {"onMouseOver", "onMouseClick", "onMouseMove", "onMouseRelease"};

bool contains(const IWindowComponent* view, int16_t x, int16_t y)
{
    // The right and bottom edges are outside: x 10 with width 100 covers 10 .. 109, so views side
    // by side never both match.
    return view->x <= x && x < view->x + view->width && view->y <= y && y < view->y + view->height;
}

bool isView3D(IWindowComponent* view)
{
    // The class id lives in the IBase part, which IWindowComponent does not derive from; the cast
    // finds it through the whole object.
    const auto* base = dynamic_cast<IBase*>(view);
    return base && base->classId == ClassID::VIEW3D;
}

} // namespace

cPerspective::cPerspective()
{
    classId = ClassID::PERSPECTIVE;
    setName("perspective");
    renderer = gKernel ? dynamic_cast<IRender*>(gKernel->instance(ClassID::RENDER)) : nullptr;
    if (renderer)
        renderer->createRenderWindow(&window, this);
}

cPerspective::~cPerspective()
{
    // The test comes before the decrement, so the unsigned index stops after slot 0 instead of
    // wrapping.
    for (size_t slot = views.size(); slot-- > 0;) {
        IWindowComponent* view = views[slot];
        IRenderTarget* target = view ? view->getRenderTarget() : nullptr;
        if (!target)
            continue;
        // The views outlive the perspective: they must not keep a target that is gone.
        view->setRenderTarget(nullptr);
        if (renderer) {
            renderer->unBindRenderTarget(target);
            renderer->releaseRenderTarget(target);
        }
    }
    if (renderer)
        renderer->destroyRenderWindow(&window);
}

void cPerspective::insert(cDependencyGraph* graph, int word)
{
    for (IWindowComponent* view : views) {
        IRenderTarget* target = view ? view->getRenderTarget() : nullptr;
        if (!target)
            continue;
        graph->queueLink(target, this, 1, 0);
        target->insert(graph, word);
    }
}

void cPerspective::remove(cDependencyGraph* graph)
{
    for (IWindowComponent* view : views) {
        if (IRenderTarget* target = view ? view->getRenderTarget() : nullptr)
            graph->removeLink(target, this);
    }
}

bool cPerspective::resolve()
{
    if (renderer) {
        renderer->beginRenderWindow(&window);
        for (IWindowComponent* view : views) {
            if (IRenderTarget* target = view ? view->getRenderTarget() : nullptr)
                renderer->displayRenderTarget(target);
        }
        if (ICursor* cursor = getCursor(); cursor && cursor->isVisible())
            renderer->drawScreenObject(&cursorDrawing);
        renderer->presentFrame();
        // Done after presenting, so the window that activate() wants shown has already had a frame
        // drawn.
        if (pendingWindowUpdate) {
            renderer->updateRenderWindow(&window);
            pendingWindowUpdate = 0;
        }
    }
    validate();
    return true;
}

IGeometry* cPerspective::cCursorDrawing::getGeometry()
{
    return cursor ? cursor->getGeometry() : nullptr;
}

IMaterial* cPerspective::cCursorDrawing::getMaterial()
{
    return cursor ? cursor->getMaterial() : nullptr;
}

const float* cPerspective::cCursorDrawing::getWorldMatrix()
{
    return cursor ? cursor->getMatrix() : nullptr;
}

IWindowComponent* cPerspective::setView(uint8_t slot, IWindowComponent* view)
{
    // The count is 8-bit and 255 answers "no slot": the last usable slot is 254.
    if (slot == NO_SLOT) {
        LOG_ASSERT_TEXT(WINDOW, "slotId < 0xFF");
        return nullptr;
    }
    // Slots skipped by the growth stay NULL, which is why the loops that use the views check for
    // it.
    if (slot >= views.size())
        views.resize(slot + 1u, nullptr);
    // Placing NULL first leaves the focus empty, so the next real view still takes it.
    if (!focusView)
        focusView = view;
    IWindowComponent* previous = views[slot];
    views[slot] = view;
    // A view that already has a target keeps both it and its perspective; the steps below are for
    // a view without one.
    if (!view || view->getRenderTarget())
        return previous;
    IRenderTarget* target =
        renderer ? renderer->createRenderTarget(view->x, view->y, view->width, view->height, isView3D(view) ? 1 : 0)
                 : nullptr;
    view->setRenderTarget(target);
    view->setPerspective(this);
    return previous;
}

uint8_t cPerspective::findViewSlot(IWindowComponent* view)
{
    // Looking for NULL finds the first empty slot, if there is one.
    for (size_t slot = 0; slot < views.size(); ++slot) {
        if (views[slot] == view)
            return static_cast<uint8_t>(slot);
    }
    return NO_SLOT;
}

void cPerspective::moveRenderTarget(IWindowComponent* view)
{
    IRenderTarget* target = view->getRenderTarget();
    if (renderer && target)
        renderer->resizeRenderTarget(target, view->x, view->y, view->width, view->height);
}

void cPerspective::setViewPosition(uint8_t slotId, int16_t x, int16_t y)
{
    const size_t nView = views.size();
    // A view that was not found arrives as slot 255. The count is at most 255, so the comparison
    // fails and nothing is moved.
    if (!KV_ASSERT(WINDOW, slotId < nView) || !views[slotId])
        return;
    views[slotId]->x = x;
    views[slotId]->y = y;
    moveRenderTarget(views[slotId]);
}

void cPerspective::setViewPosition(IWindowComponent* view, int16_t x, int16_t y)
{
    setViewPosition(findViewSlot(view), x, y);
}

void cPerspective::getViewPosition(uint8_t slot, int16_t& x, int16_t& y)
{
    // NO_SLOT is past the count too, so a view that is not placed reads as 0, 0.
    const IWindowComponent* view = getView(slot);
    x = view ? view->x : 0;
    y = view ? view->y : 0;
}

void cPerspective::getViewPosition(IWindowComponent* view, int16_t& x, int16_t& y)
{
    getViewPosition(findViewSlot(view), x, y);
}

void cPerspective::getViewSize(uint8_t slot, uint16_t& width, uint16_t& height)
{
    const IWindowComponent* view = getView(slot);
    width = view ? view->width : 0;
    height = view ? view->height : 0;
}

void cPerspective::getViewSize(IWindowComponent* view, uint16_t& width, uint16_t& height)
{
    getViewSize(findViewSlot(view), width, height);
}

void cPerspective::setViewSize(uint8_t slotId, uint16_t width, uint16_t height)
{
    const size_t nView = views.size();
    if (!KV_ASSERT(WINDOW, slotId < nView) || !views[slotId])
        return;
    views[slotId]->width = width;
    views[slotId]->height = height;
    moveRenderTarget(views[slotId]);
}

void cPerspective::setViewSize(IWindowComponent* view, uint16_t width, uint16_t height)
{
    setViewSize(findViewSlot(view), width, height);
}

void cPerspective::setViewFocus(uint8_t slotId)
{
    const size_t nView = views.size();
    if (!KV_ASSERT(WINDOW, slotId < nView) || !KV_ASSERT(WINDOW, views[slotId] != NULL))
        return;
    focusView = views[slotId];
}

void cPerspective::setLayoutMode(int32_t mode)
{
    layoutMode = mode;
    // Another mode is stored but leaves the sizing frame as it was.
    if (mode == LAYOUT_NORMAL)
        window.resizable = 0;
    else if (mode == LAYOUT_EDITING)
        window.resizable = 1;
}

void cPerspective::setWindowPosition(int32_t x, int32_t y)
{
    if (x == window.x && y == window.y)
        return;
    window.x = x;
    window.y = y;
    if (renderer)
        renderer->updateRenderWindow(&window);
}

void cPerspective::setWindowSize(uint16_t width, uint16_t height)
{
    // Updating the window resizes it, which reports its size back here.
    if (resizing || (width == window.width && height == window.height))
        return;
    resizing = 1;
    window.width = width;
    window.height = height;
    if (renderer)
        renderer->updateRenderWindow(&window);
    // In editing mode the views keep the sizes they were dragged to.
    if (layoutMode == LAYOUT_NORMAL) {
        for (size_t slot = 0; slot < views.size(); ++slot) {
            if (views[slot])
                setViewSize(static_cast<uint8_t>(slot), width, height);
        }
    }
    resizing = 0;
}

void cPerspective::setWindowVisible(uint8_t flag)
{
    window.visible = flag;
    if (renderer)
        renderer->updateRenderWindow(&window);
}

void cPerspective::activate()
{
    // With no hovered view, the first event over a view counts as EVENT_OVER, even with a button
    // held.
    hoveredView = nullptr;
    lastEventKind = EVENT_NONE;
    // The window is shown and focused by the next frame, from the main loop.
    if (window.visible)
        pendingWindowUpdate = 1;
    if (getCursor())
        platform::setCursorVisible(false);
}

void cPerspective::deactivate()
{
    // No mouse position belongs to this event, so the parameter text is empty. The script's answer
    // is ignored: it cannot keep the hover here as it can in handleMouseevent.
    if (hoveredView && hoveredView->getScriptComponent()) {
        if (auto* scripts = gKernel ? gKernel->getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM) : nullptr)
            scripts->callFunction(hoveredView->getScriptComponent(), "onMouseLeave", "");
    }
    hoveredView = nullptr;
    dragFlags = 0;
    if (getCursor())
        platform::setCursorVisible(true);
}

int cPerspective::callScript(IWindowComponent* view, const char* function, float x, float y, uint8_t buttonState)
{
    auto* scripts = gKernel ? gKernel->getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM) : nullptr;
    if (!scripts)
        return 0;
    char parameters[128];
    // For the point 3, 4 with the left button this gives "x=3.000000; y=4.000000; buttonState=1;".
    std::snprintf(parameters, sizeof(parameters), "x=%f; y=%f; buttonState=%d;", x, y, buttonState);
    return scripts->callFunction(view->getScriptComponent(), function, parameters);
}

void cPerspective::dragEdges(int16_t x, int16_t y)
{
    // Runs before handleMouseevent updates its state, so the hovered view, event kind and mouse
    // position are those of the previous event.
    IWindowComponent* view = hoveredView;
    if (!view || (!views.empty() && views[0] == view)) {
        dragFlags = 0;
        return;
    }
    if (dragFlags) {
        int width = view->width, height = view->height;
        // The edge moves by the pointer's step since the last event: width 200 with x going from
        // 300 to 312 gives 212. Pulling it far to the left stops at 5.
        if (dragFlags & DRAG_RIGHT)
            width = std::max(MIN_VIEW_SIZE, x + width - lastMouseX);
        if (dragFlags & DRAG_BOTTOM)
            height = std::max(MIN_VIEW_SIZE, y + height - lastMouseY);
        if (width != view->width || height != view->height)
            setViewSize(view, static_cast<uint16_t>(std::min(width, 0xFFFF)), static_cast<uint16_t>(std::min(height, 0xFFFF)));
    } else if (lastEventKind == EVENT_CLICK) {
        // The grab starts on the event after the click, with the button still down. A right edge
        // at 100 + 200 = 300 is caught from x 291 to 309; near the corner both flags are set.
        if (std::abs(view->x + view->width - x) < EDGE_GRAB_DISTANCE)
            dragFlags |= DRAG_RIGHT;
        if (std::abs(view->y + view->height - y) < EDGE_GRAB_DISTANCE)
            dragFlags |= DRAG_BOTTOM;
    }
}

void cPerspective::handleMouseevent(int16_t x, int16_t y, uint8_t buttonState, int, int)
{
    // Resizing comes before the hit test: an edge dragged outwards has then already followed the
    // pointer, which stays inside the view instead of leaving it and ending the drag.
    if (layoutMode == LAYOUT_EDITING) {
        if (buttonState & platform::MOUSE_LEFT)
            dragEdges(x, y);
        else
            dragFlags = 0;
    }

    IWindowComponent* hit = nullptr;
    // The loop runs to the end on purpose: where views overlap, the highest slot gets the event.
    for (IWindowComponent* view : views) {
        if (view && contains(view, x, y))
            hit = view;
    }

    if (hoveredView && hoveredView != hit) {
        if (hoveredView->getScriptComponent()) {
            // The pointer is already outside, so the script gets the nearest pixel of the view: at
            // x 10 with width 100, a pointer at 150 gives 140, held to 99.
            const float inside[2] = {
                clampFloat(static_cast<float>(x - hoveredView->x), 0.0f, static_cast<float>(hoveredView->width - 1)),
                clampFloat(static_cast<float>(y - hoveredView->y), 0.0f, static_cast<float>(hoveredView->height - 1)),
            };
            // A script that refuses keeps its view hovered: the event ends here.
            if (callScript(hoveredView, "onMouseLeave", inside[0], inside[1], dragFlags ? 0 : buttonState) < 0)
                return;
        }
        hoveredView = nullptr;
        dragFlags = 0;
    }

    // A view that was just entered gets EVENT_OVER whatever the buttons are, as it is not the
    // hovered view yet.
    int32_t kind = EVENT_OVER;
    if (hit && hit == hoveredView) {
        // Pressing gives CLICK, further events with a button down MOVE, letting go RELEASE and the
        // next one OVER. Buttons are not told apart: changing from left to right without a gap
        // stays MOVE.
        const bool anyButton = buttonState != 0;
        if (lastEventKind == EVENT_CLICK || lastEventKind == EVENT_MOVE)
            kind = anyButton ? EVENT_MOVE : EVENT_RELEASE;
        else
            kind = anyButton ? EVENT_CLICK : EVENT_OVER;
    }

    const bool moved = x != lastMouseX || y != lastMouseY;
    // A resting pointer calls the script only when the kind changes, and not for a change to MOVE:
    // a button held still after its click stays silent. While an edge is dragged the script hears
    // nothing.
    if (hit && hit->getScriptComponent() && (moved || (kind != lastEventKind && kind != EVENT_MOVE)) && !dragFlags)
        callScript(hit, EVENT_FUNCTIONS[kind], static_cast<float>(x - hit->x), static_cast<float>(y - hit->y),
                   buttonState);

    // Stored even when no script was called, since the next event's kind and the step of a drag
    // are worked out from these.
    hoveredView = hit;
    lastEventKind = kind;
    lastMouseX = x;
    lastMouseY = y;
    if (ICursor* cursor = getCursor())
        cursor->setPosition(glm::vec4(static_cast<float>(x), static_cast<float>(y), 1.0f, 0.0f));
}
