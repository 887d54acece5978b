// The mouse from the desktop's events through the message pump and the input system to the
// script of the view under the cursor.

#include "windowTestSupport.h"

#include "engine/kernel/cWin32Global.h"
#include "engine/kernel/cWin32Input.h"
#include "engine/window/cPersp.h"
#include "engine/window/cView2D.h"

#include "support/cCaptureLog.h"
#include "support/sdlEvents.h"

#include <gtest/gtest.h>

using namespace windowtest;

namespace {

class PerspectiveInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry.kernel.install(ClassID::GLOBAL, kernelFactory<cWin32Global>, true);
        registry.kernel.install(ClassID::INPUT, kernelFactory<cWin32Input>, true);
        registry.kernel.install(ClassID::RENDER, kernelFactory<cWin32DX9Render>, true);
        input = registry.kernel.getInstance<cWin32Input>(ClassID::INPUT);
        input->getScope(0);
        input->setActiveScope(0);
        perspective = std::make_unique<cPerspective>();
        window = perspective->getWindowData()->renderWindowData->hwnd;
        ASSERT_NE(window, nullptr);
        view.x = 100;
        view.y = 50;
        view.width = 200;
        view.height = 100;
        view.setScriptComponent(&script.component);
        perspective->setView(0, &view);
    }
    void TearDown() override
    {
        perspective.reset();
        registry.kernel.uninstall(ClassID::RENDER);
        registry.kernel.uninstall(ClassID::INPUT);
        registry.kernel.uninstall(ClassID::GLOBAL);
    }

    // One pass of the main loop as far as the mouse goes.
    void pass()
    {
        pumpMessages();
        input->resolve();
    }

    cCaptureLog log;
    cWindowTestKernel registry;
    cWin32Input* input = nullptr;
    std::unique_ptr<cPerspective> perspective;
    platform::tWindow* window = nullptr;
    cRecordingScriptComponent script;
    cView2D view;
};

TEST_F(PerspectiveInput, ClickInAViewReachesItsScript)
{
    // The window gets the focus: the input system now reads the mouse for this perspective.
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    pumpMessages();
    ASSERT_EQ(input->getPerspective(), perspective.get());

    sdlEvents::pushMouseMotion(window, 130, 70, 30, 20);
    pass();
    sdlEvents::pushMouseButton(window, SDL_BUTTON_LEFT, true, 130, 70);
    pass();
    pass();
    sdlEvents::pushMouseButton(window, SDL_BUTTON_LEFT, false, 130, 70);
    pass();
    ASSERT_GE(script.script->calls.size(), 3u);
    EXPECT_EQ(script.script->calls[0], "onMouseOver(x=30.000000; y=20.000000; buttonState=0;)");
    EXPECT_EQ(script.script->calls[1], "onMouseClick(x=30.000000; y=20.000000; buttonState=1;)");
    EXPECT_EQ(script.script->calls[2], "onMouseRelease(x=30.000000; y=20.000000; buttonState=0;)");

    // Losing the focus leaves the view.
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    pumpMessages();
    EXPECT_EQ(script.script->calls.back(), "onMouseLeave()");
    EXPECT_EQ(input->getPerspective(), nullptr);
}

} // namespace
