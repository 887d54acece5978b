// The perspective's layout, frame and mouse handling against a renderer that records its calls.

#include "windowTestSupport.h"

#include "engine/base/ICursor.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/window/cPersp.h"
#include "engine/window/cView2D.h"
#include "engine/window/cView3D.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace windowtest;

namespace {

using tCalls = std::vector<std::string>;

// Stands in for the mouse cursor. It has no quad or material of its own, keeps the positions it is
// given, and hands out a matrix and a visibility flag that the tests can check or change.
class cTestCursor : public ICursor {
public:
    IGeometry* getGeometry() override { return nullptr; }
    IMaterial* getMaterial() override { return nullptr; }
    // Gives the address of the member itself, so a test can tell by pointer that the renderer was
    // handed this cursor's matrix and not a copy.
    float* getMatrix() override { return matrix; }
    void setPosition(const glm::vec4& value) override { positions.push_back(value); }
    void setScale(float) override {}
    void setVisible(uint8_t value) override { visible = value; }
    uint8_t isVisible() override { return visible; }
    void setGeometry(IGeometry*) override {}
    void setMaterial(IMaterial*) override {}

    float matrix[16] = {};
    // Starts visible, so a frame draws the cursor until a test clears the flag.
    uint8_t visible = 1;
    std::vector<glm::vec4> positions;
};

// A perspective made with the recording renderer in the registry.
class Perspective : public ::testing::Test {
protected:
    // The renderer goes into the registry before the perspective is made, because the
    // perspective's constructor already asks it for a window.
    Perspective()
    {
        registry.kernel.instance(ClassID::RENDER) = &renderer;
        perspective = std::make_unique<cPerspective>();
    }
    // Deleting the perspective calls the renderer and reads the views' targets, so it has to go
    // while both still exist. Left to member order, the views, declared after it, would be
    // destroyed first.
    ~Perspective() override
    {
        perspective.reset();
        // The renderer is a fixture member declared after the registry and is destroyed before it,
        // so the registry must not keep its address.
        registry.kernel.instance(ClassID::RENDER) = nullptr;
    }

    // A view with a script, placed at a rectangle in a slot.
    cView2D* place(uint8_t slot, int16_t x, int16_t y, uint16_t width, uint16_t height)
    {
        // Views and scripts are held by pointer, so the addresses given to the perspective stay
        // good when a later call makes the vectors grow.
        views.push_back(std::make_unique<cView2D>());
        scripts.push_back(std::make_unique<cRecordingScriptComponent>());
        cView2D* view = views.back().get();
        view->x = x;
        view->y = y;
        view->width = width;
        view->height = height;
        view->setScriptComponent(&scripts.back()->component);
        // Comes last because setView creates the render target from the rectangle the view has at
        // that moment.
        perspective->setView(slot, view);
        return view;
    }
    // The index counts calls of place(), not slots: after place(0, ...) and place(2, ...) the view
    // in slot 2 has index 1.
    tCalls& scriptCalls(size_t index) { return scripts[index]->script->calls; }
    // Takes window coordinates; the scripts receive them relative to their view's corner.
    void mouse(int16_t x, int16_t y, uint8_t buttons) { perspective->handleMouseevent(x, y, buttons, 0, 0); }

    // The chosen fields make up the text that the slot test counts: function, kind, then message.
    cCaptureLog log{ILog::FIELD_KIND | ILog::FIELD_FUNCTION | ILog::FIELD_TEXT};
    cWindowTestKernel registry;
    cRecordingRender renderer;
    std::unique_ptr<cPerspective> perspective;
    std::vector<std::unique_ptr<cView2D>> views;
    std::vector<std::unique_ptr<cRecordingScriptComponent>> scripts;
};

TEST_F(Perspective, NewPerspectiveAsksForItsWindowAt800x600)
{
    // take() hands over the calls recorded since the last take, here the one made by the
    // constructor in the fixture.
    EXPECT_EQ(renderer.take(), tCalls{"createRenderWindow"});
    const tPerspectiveWindowData* window = perspective->getWindowData();
    EXPECT_EQ(window->width, 800);
    EXPECT_EQ(window->height, 600);
    EXPECT_EQ(window->x, 0);
    EXPECT_EQ(window->y, 0);
    EXPECT_EQ(window->visible, 0);
    EXPECT_EQ(window->resizable, 0);
    EXPECT_STREQ(perspective->getName(), "perspective");
    EXPECT_EQ(perspective->classId, ClassID::PERSPECTIVE);
}

// Setting slot 2 of an empty perspective makes three slots, with 0 and 1 left empty. The first
// view placed also gets the focus.
TEST_F(Perspective, SetViewGrowsTheSlotsAndGivesTheViewATargetAndItself)
{
    // Drops the window creation recorded by the fixture, so that later checks see the calls of
    // setView alone.
    renderer.take();
    cView3D view;
    view.x = 10;
    view.y = 20;
    view.width = 300;
    view.height = 200;
    EXPECT_EQ(perspective->setView(2, &view), nullptr);
    EXPECT_EQ(perspective->getNumViews(), 3);
    EXPECT_EQ(perspective->getView(0), nullptr);
    EXPECT_EQ(perspective->getView(1), nullptr);
    EXPECT_EQ(perspective->getFocusView(), &view);
    EXPECT_EQ(perspective->findViewSlot(&view), 2);
    EXPECT_EQ(view.getPerspective(), perspective.get());
    ASSERT_EQ(renderer.targets.size(), 1u);
    EXPECT_EQ(view.getRenderTarget(), renderer.targets[0].get());
    EXPECT_EQ(renderer.take(), tCalls{"createRenderTarget 300x200 at (10, 20) type 1"});

    // A view that has a target keeps it; the previous occupant comes back.
    cView2D other;
    // Lends the first view's target to the second one, so setView finds a target in place and
    // creates none.
    other.setRenderTarget(renderer.targets[0].get());
    EXPECT_EQ(perspective->setView(2, &other), &view);
    EXPECT_TRUE(renderer.take().empty());
    // Replacing a view in its slot does not move the focus: it stays on the view that was taken
    // out.
    EXPECT_EQ(perspective->getFocusView(), &view);
    EXPECT_EQ(perspective->findViewSlot(&view), cPerspective::NO_SLOT);
    // The perspective reads its views' targets when deleted: it goes before these views.
    perspective.reset();
}

// In the normal layout each view takes the full window size but keeps its own position, so the
// view at (50, 60) becomes 1024x768 there. The empty slot 1 is passed over.
TEST_F(Perspective, WindowSizeInNormalLayoutSizesEveryView)
{
    cView2D* first = place(0, 0, 0, 100, 100);
    place(2, 50, 60, 100, 100);
    renderer.take();

    // The window already has this size from its construction, so nothing reaches the renderer, and
    // the 100x100 views are not resized either.
    perspective->setWindowSize(800, 600);
    EXPECT_TRUE(renderer.take().empty());

    perspective->setWindowSize(1024, 768);
    EXPECT_EQ(renderer.take(), (tCalls{"updateRenderWindow 1024x768 at (0, 0)", "resizeRenderTarget target0 1024x768 at (0, 0)",
                                       "resizeRenderTarget target1 1024x768 at (50, 60)"}));
    EXPECT_EQ(first->width, 1024);
    EXPECT_EQ(first->height, 768);

    // While the layout is edited the user may resize the window, and a new window size no longer
    // touches the views.
    perspective->setLayoutMode(cPerspective::LAYOUT_EDITING);
    EXPECT_EQ(perspective->getWindowData()->resizable, 1);
    perspective->setWindowSize(640, 480);
    EXPECT_EQ(renderer.take(), tCalls{"updateRenderWindow 640x480 at (0, 0)"});
    EXPECT_EQ(first->width, 1024);
    perspective->setLayoutMode(cPerspective::LAYOUT_NORMAL);
    EXPECT_EQ(perspective->getWindowData()->resizable, 0);
}

TEST_F(Perspective, ViewRectanglesFollowTheirSlotsAndBadSlotsAreReported)
{
    cView2D* view = place(0, 0, 0, 10, 10);
    renderer.take();
    perspective->setViewPosition(view, 5, 6);
    perspective->setViewSize(uint8_t{0}, 30, 40);
    // Position and size are set apart, but every change sends the whole rectangle: the second call
    // still carries (5, 6).
    EXPECT_EQ(renderer.take(), (tCalls{"resizeRenderTarget target0 10x10 at (5, 6)", "resizeRenderTarget target0 30x40 at (5, 6)"}));
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
    perspective->getViewPosition(view, x, y);
    perspective->getViewSize(uint8_t{0}, width, height);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 40);
    // A slot out of range overwrites the outputs with zero; they held 30 and 40 from the read
    // before.
    perspective->getViewSize(uint8_t{7}, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    // One slot exists here, so slot 3 fails the range check, and a view that sits in no slot is
    // reported through the same check.
    cView2D stranger;
    perspective->setViewPosition(&stranger, 1, 1);
    perspective->setViewSize(uint8_t{3}, 1, 1);
    perspective->setViewFocus(3);
    EXPECT_EQ(log.count("cPerspective::setViewPosition ASSERT ASSERT slotId < nView"), 1) << log.all();
    EXPECT_EQ(log.count("cPerspective::setViewSize ASSERT ASSERT slotId < nView"), 1) << log.all();
    EXPECT_EQ(log.count("cPerspective::setViewFocus ASSERT ASSERT slotId < nView"), 1) << log.all();
    // Filling slot 2 grows the row to three. Slot 1 now passes the range check but is empty, which
    // is the second thing setViewFocus reports.
    place(2, 0, 0, 1, 1);
    perspective->setViewFocus(1);
    EXPECT_EQ(log.count("cPerspective::setViewFocus ASSERT ASSERT views[slotId] != NULL"), 1) << log.all();
    EXPECT_TRUE(renderer.take().size() == 1);   // the new view's target only
}

TEST_F(Perspective, FrameShowsEveryViewTargetThenTheCursorThenPresents)
{
    place(0, 0, 0, 10, 10);
    // Slot 1 stays empty and is skipped in the frame. Targets are numbered by creation, so target1
    // belongs to slot 2.
    place(2, 0, 0, 10, 10);
    cTestCursor cursor;
    perspective->setCursor(&cursor);
    renderer.take();
    // Made invalid first, so that being valid afterwards is the work of resolve().
    perspective->invalidate();
    EXPECT_TRUE(perspective->resolve());
    EXPECT_TRUE(perspective->isValid());
    EXPECT_EQ(renderer.take(), (tCalls{"beginRenderWindow", "displayRenderTarget target0", "displayRenderTarget target1",
                                       "drawScreenObject", "presentFrame"}));
    // The renderer draws the cursor's quad at the cursor's matrix.
    ASSERT_NE(renderer.screenObject, nullptr);
    EXPECT_EQ(renderer.screenObject->getWorldMatrix(), cursor.matrix);
    // A hidden cursor leaves out only its own draw call. The perspective was not invalidated
    // again, yet resolve() still renders a full frame.
    cursor.visible = 0;
    perspective->resolve();
    EXPECT_EQ(renderer.take(), (tCalls{"beginRenderWindow", "displayRenderTarget target0", "displayRenderTarget target1",
                                       "presentFrame"}));
}

TEST_F(Perspective, ActivationShowsAVisibleWindowWithTheNextFrame)
{
    perspective->setWindowVisible(1);
    perspective->activate();
    renderer.take();
    perspective->resolve();
    // The window is shown after the frame is presented, so it appears with a picture already in
    // it. The next frame does not repeat the update.
    EXPECT_EQ(renderer.take(), (tCalls{"beginRenderWindow", "presentFrame", "updateRenderWindow 800x600 at (0, 0) visible"}));
    perspective->resolve();
    EXPECT_EQ(renderer.take(), (tCalls{"beginRenderWindow", "presentFrame"}));
}

TEST_F(Perspective, GraphLinksEveryViewTargetBeforeThePerspective)
{
    place(0, 0, 0, 10, 10);
    place(1, 0, 0, 10, 10);
    cDependencyGraph graph;
    perspective->insert(&graph, 7);
    // insert() only asks for links; the dependent and blocker counts are checked once the requests
    // are applied.
    graph.applyLinkRequests();
    for (auto& target : renderer.targets) {
        EXPECT_EQ(target->inserts, std::vector<int>{7});
        ASSERT_NE(target->getGraphData(), nullptr);
        // The one dependent of each target is the perspective, which in turn waits for both
        // targets.
        EXPECT_EQ(target->getGraphData()->nDependent, 1);
    }
    ASSERT_NE(perspective->getGraphData(), nullptr);
    EXPECT_EQ(perspective->getGraphData()->nBlocker, 2);
    // The graph is local and goes before the fixture's perspective, so the perspective is taken
    // out of it here.
    perspective->remove(&graph);
    EXPECT_EQ(perspective->getGraphData(), nullptr);
}

TEST_F(Perspective, DestructionReleasesTargetsLastSlotFirstAndTheWindow)
{
    cView2D* first = place(0, 0, 0, 10, 10);
    place(1, 0, 0, 10, 10);
    renderer.take();
    perspective.reset();
    EXPECT_EQ(renderer.take(), (tCalls{"unBindRenderTarget target1", "releaseRenderTarget target1", "unBindRenderTarget target0",
                                       "releaseRenderTarget target0", "destroyRenderWindow"}));
    // The view outlives the perspective and must not keep a pointer to the released target.
    EXPECT_EQ(first->getRenderTarget(), nullptr);
}

// The view starts at (100, 50), so window point (110, 60) reaches the script as (10, 10). Only the
// change of button state is told: the two repeated events with the button held stay silent.
TEST_F(Perspective, PressHoldAndReleaseClickOnceAndReleaseOnce)
{
    place(0, 100, 50, 200, 100);
    mouse(110, 60, 0);
    mouse(110, 60, 1);
    mouse(110, 60, 1);
    mouse(110, 60, 1);
    mouse(110, 60, 0);
    EXPECT_EQ(scriptCalls(0), (tCalls{"onMouseOver(x=10.000000; y=10.000000; buttonState=0;)",
                                      "onMouseClick(x=10.000000; y=10.000000; buttonState=1;)",
                                      "onMouseRelease(x=10.000000; y=10.000000; buttonState=0;)"}));
}

// Five events give four messages. A button change at the same place is a click, a new place with
// the button down is a move, and the last event, which changes nothing, is dropped.
TEST_F(Perspective, MovesSendOverWithoutButtonsAndMoveWithThem)
{
    place(0, 0, 0, 200, 100);
    mouse(10, 10, 0);
    mouse(12, 10, 0);
    mouse(12, 10, 2);
    mouse(15, 11, 2);
    mouse(15, 11, 2);
    EXPECT_EQ(scriptCalls(0), (tCalls{"onMouseOver(x=10.000000; y=10.000000; buttonState=0;)",
                                      "onMouseOver(x=12.000000; y=10.000000; buttonState=0;)",
                                      "onMouseClick(x=12.000000; y=10.000000; buttonState=2;)",
                                      "onMouseMove(x=15.000000; y=11.000000; buttonState=2;)"}));
}

TEST_F(Perspective, HigherSlotWinsWhereViewsOverlapAndLeavingIsClampedIntoTheView)
{
    place(0, 0, 0, 100, 100);
    place(1, 50, 50, 100, 100);
    // The point lies in both views; slot 1 takes it, and 60 - 50 gives the local 10.
    mouse(60, 60, 0);
    EXPECT_TRUE(scriptCalls(0).empty());
    EXPECT_EQ(scriptCalls(1), tCalls{"onMouseOver(x=10.000000; y=10.000000; buttonState=0;)"});
    // Relative to slot 1 this is (-30, -20), clamped to (0, 0). The view entered gets an over
    // message although the button state changed in the same event.
    mouse(20, 30, 4);
    EXPECT_EQ(scriptCalls(1).back(), "onMouseLeave(x=0.000000; y=0.000000; buttonState=4;)");
    EXPECT_EQ(scriptCalls(0), tCalls{"onMouseOver(x=20.000000; y=30.000000; buttonState=4;)"});
    // Outside both views. The far side clamps to size minus one, so a 100-pixel view reports 99.
    mouse(500, 400, 0);
    EXPECT_EQ(scriptCalls(0).back(), "onMouseLeave(x=99.000000; y=99.000000; buttonState=0;)");
    EXPECT_EQ(perspective->getHoveredView(), nullptr);
}

TEST_F(Perspective, ScriptThatRefusesToLeaveKeepsItsViewHovered)
{
    cView2D* view = place(0, 0, 0, 100, 100);
    place(1, 200, 0, 100, 100);
    // A negative answer to the leave message is the refusal: the hovered view stays, and the view
    // under the mouse hears nothing.
    scripts[0]->script->answers["onMouseLeave"] = -1;
    mouse(10, 10, 0);
    mouse(210, 10, 0);
    EXPECT_EQ(perspective->getHoveredView(), view);
    EXPECT_TRUE(scriptCalls(1).empty());
    scripts[0]->script->answers.clear();
    // The same point is sent again and is not dropped as unchanged, so the pending change of view
    // now goes through.
    mouse(210, 10, 0);
    EXPECT_EQ(scriptCalls(1), tCalls{"onMouseOver(x=10.000000; y=10.000000; buttonState=0;)"});
}

TEST_F(Perspective, DeactivationLeavesTheHoveredViewWithAnEmptyText)
{
    place(0, 0, 0, 100, 100);
    mouse(10, 10, 0);
    perspective->deactivate();
    // No mouse event caused this leave, so the message carries no coordinates or buttons.
    EXPECT_EQ(scriptCalls(0).back(), "onMouseLeave()");
    EXPECT_EQ(perspective->getHoveredView(), nullptr);
}

TEST_F(Perspective, CursorFollowsTheMouse)
{
    cTestCursor cursor;
    perspective->setCursor(&cursor);
    // No view is placed: the cursor moves on its own account, in window coordinates.
    mouse(33, 44, 0);
    ASSERT_EQ(cursor.positions.size(), 1u);
    EXPECT_EQ(cursor.positions[0], glm::vec4(33, 44, 1, 0));
}

TEST_F(Perspective, LayoutEditingDragsTheRightEdgeOfALaterView)
{
    cView2D* first = place(0, 0, 0, 100, 100);
    cView2D* second = place(1, 100, 0, 100, 100);
    perspective->setLayoutMode(cPerspective::LAYOUT_EDITING);
    // Press 5 pixels left of the right edge, hold, then drag right.
    mouse(195, 50, 0);
    mouse(195, 50, 1);
    mouse(195, 50, 1);
    EXPECT_EQ(perspective->getDragFlags(), cPerspective::DRAG_RIGHT);
    mouse(215, 50, 1);
    // The mouse went from 195 to 215, and those 20 pixels are added to the width of 100.
    EXPECT_EQ(second->width, 120);
    EXPECT_EQ(second->height, 100);
    // Dragged back past its left edge it stops at 5 pixels.
    mouse(100, 50, 1);
    EXPECT_EQ(second->width, cPerspective::MIN_VIEW_SIZE);
    // No script heard anything while the edge moved.
    EXPECT_EQ(scriptCalls(1).back(), "onMouseClick(x=95.000000; y=50.000000; buttonState=1;)");
    mouse(100, 50, 0);
    // Letting go of the button ends the drag, so the next press starts afresh.
    EXPECT_EQ(perspective->getDragFlags(), 0);

    // The first view's edge does not move.
    mouse(95, 50, 0);
    // Again 5 pixels left of a right edge, the same grip that moved the second view.
    mouse(95, 50, 1);
    mouse(95, 50, 1);
    mouse(130, 50, 1);
    EXPECT_EQ(perspective->getDragFlags(), 0);
    EXPECT_EQ(first->width, 100);
}

} // namespace
