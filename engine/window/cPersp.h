#pragma once

#include "engine/kernel/IPerspective.h"
#include "engine/render/IScreenObject.h"
#include "engine/window/tPerspWindowData.h"

#include <cstdint>
#include <vector>

class ICursor;
class IRender;
class IWindowComponent;

// One top-level render window and the layout of the views in it. The perspective owns the
// window record that the renderer turns into a window, places views in numbered slots, gives
// every view a render target, and once per frame, after those targets, draws the window: it
// begins the window's frame, shows each view's target, draws the cursor and presents.
//
// The mouse becomes script calls on the view under the cursor: "onMouseOver",
// "onMouseClick", "onMouseMove", "onMouseRelease" and "onMouseLeave", each with the text
// "x=%f; y=%f; buttonState=%d;" in pixels of that view. In layout-editing mode the window gets a
// sizing frame and the views other than the first can be resized by dragging their right or
// bottom edge.
class cPerspective : public IPerspective {
public:
    // findViewSlot: not placed.
    static constexpr uint8_t NO_SLOT = 255;
    enum tLayoutMode : int32_t { LAYOUT_NORMAL = 0, LAYOUT_EDITING = 1 };
    // What the last mouse event was to the view under the cursor.
    enum tEventKind : int32_t { EVENT_OVER = 0, EVENT_CLICK = 1, EVENT_MOVE = 2, EVENT_RELEASE = 3, EVENT_NONE = 4 };
    // Edges of the hovered view being dragged in layout-editing mode.
    enum tDragFlag : uint8_t { DRAG_RIGHT = 1, DRAG_BOTTOM = 2 };
    // Views narrower or lower than this cannot be dragged; edges grab within this distance.
    static constexpr int MIN_VIEW_SIZE = 5;
    static constexpr int EDGE_GRAB_DISTANCE = 10;

    // Asks the renderer, when there is one, for the window at once.
    cPerspective();
    // Releases every view's render target, last slot first, and the window. The views stay.
    ~cPerspective() override;

    // Links every view's render target before the perspective.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // Draws the window: every view's render target, then the cursor.
    bool resolve() override;

    // Grows the slots as needed; the first view placed takes the focus. A view without a
    // render target gets one of its rectangle (3-D for a VIEW3D view) and this perspective.
    // Answers the previous occupant, which is not deleted.
    virtual IWindowComponent* setView(uint8_t slot, IWindowComponent* view);
    virtual uint8_t findViewSlot(IWindowComponent* view);
    // Position and size changes move the view's render target with it.
    virtual void setViewPosition(uint8_t slot, int16_t x, int16_t y);
    virtual void setViewPosition(IWindowComponent* view, int16_t x, int16_t y);
    // 0, 0 for a slot past the count.
    virtual void getViewPosition(uint8_t slot, int16_t& x, int16_t& y);
    virtual void getViewPosition(IWindowComponent* view, int16_t& x, int16_t& y);
    virtual void getViewSize(uint8_t slot, uint16_t& width, uint16_t& height);
    virtual void getViewSize(IWindowComponent* view, uint16_t& width, uint16_t& height);
    virtual void setViewSize(uint8_t slot, uint16_t width, uint16_t height);
    virtual void setViewSize(IWindowComponent* view, uint16_t width, uint16_t height);
    virtual void setViewFocus(uint8_t slot);
    virtual void setFocusView(IWindowComponent* view) { focusView = view; }
    virtual void unusedSlot27(int32_t, int32_t) {}
    virtual void unusedSlot28(int32_t, int32_t) {}
    // Mode 0 clears and mode 1 sets the window's sizing frame (taken at its next update).
    virtual void setLayoutMode(int32_t mode);
    void setWindowPosition(int32_t x, int32_t y) override;
    // In layout mode 0 every view takes the window's new size.
    void setWindowSize(uint16_t width, uint16_t height) override;
    virtual uint16_t getWindowWidth() { return window.width; }
    virtual uint16_t getWindowHeight() { return window.height; }
    virtual void setWindowVisible(uint8_t flag);
    virtual void setCursor(ICursor* newCursor) { cursorDrawing.cursor = newCursor; }
    // Forgets the hovered view; the system cursor hides while the perspective has a cursor.
    void activate() override;
    void deactivate() override;

    void handleCharacter(uint16_t, uint8_t) override {}
    // x, y: the cursor in pixels of the window's client area; buttons: 1 left, 2 right, 4 middle.
    void handleMouseevent(int16_t x, int16_t y, uint8_t buttonState, int unused0, int unused1) override;

    tPerspectiveWindowData* getWindowData() { return &window; }
    uint8_t getNumViews() const { return static_cast<uint8_t>(views.size()); }
    // NULL for an empty slot or one past the count.
    IWindowComponent* getView(uint8_t slot) const { return slot < views.size() ? views[slot] : nullptr; }
    IWindowComponent* getFocusView() const { return focusView; }
    IWindowComponent* getHoveredView() const { return hoveredView; }
    ICursor* getCursor() const { return cursorDrawing.cursor; }
    int32_t getLayoutMode() const { return layoutMode; }
    uint8_t getDragFlags() const { return dragFlags; }

private:
    // The cursor as the renderer draws it: its quad, material and matrix.
    class cCursorDrawing : public IScreenObject {
    public:
        IGeometry* getGeometry() override;
        IMaterial* getMaterial() override;
        const float* getWorldMatrix() override;

        ICursor* cursor = nullptr;
    };

    // "x=%f; y=%f; buttonState=%d;" through the script system; 0 without one.
    int callScript(IWindowComponent* view, const char* function, float x, float y, uint8_t buttonState);
    void dragEdges(int16_t x, int16_t y);
    void moveRenderTarget(IWindowComponent* view);

    tPerspectiveWindowData window;
    std::vector<IWindowComponent*> views;
    IRender* renderer = nullptr;
    IWindowComponent* focusView = nullptr;
    cCursorDrawing cursorDrawing;
    int32_t layoutMode = LAYOUT_NORMAL;
    int32_t lastEventKind = EVENT_NONE;
    IWindowComponent* hoveredView = nullptr;
    uint8_t pendingWindowUpdate = 0;
    uint8_t resizing = 0;
    int16_t lastMouseX = 0;
    int16_t lastMouseY = 0;
    uint8_t dragFlags = 0;
};
