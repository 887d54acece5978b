/*
 * Switches a game between full screen and a window, and works out where its view goes on the
 * desktop. Going full screen runs in order: switch the global, ask it for the screen size, fit the
 * view's present size into that, place window and view, then tell the renderer. Going windowed
 * tells the renderer before resizing. Each collaborator is looked up on every call, and its steps
 * are skipped when it is missing.
 */
#include "engine/game/IGame.h"

#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/render/IRender.h"
#include "engine/window/cPersp.h"

IGame::IGame() : perspective(nullptr), view(nullptr)
{
    classId = ClassID::GAME;
}

void IGame::quit()
{
    if (auto* scheduler = gKernel ? gKernel->getInstance<cScheduler>(ClassID::SCHEDULER) : nullptr)
        scheduler->quit();
}

namespace {

cWin32Global* windowGlobal()
{
    // The cast also gives null when the instance is absent or of another type, so callers test one
    // pointer only.
    return gKernel ? dynamic_cast<cWin32Global*>(gKernel->instance(ClassID::GLOBAL)) : nullptr;
}

IRender* renderer()
{
    return gKernel ? dynamic_cast<IRender*>(gKernel->instance(ClassID::RENDER)) : nullptr;
}

} // namespace

void IGame::goFullScreen()
{
    cWin32Global* global = windowGlobal();
    if (global)
        global->setFullScreen(true);
    uint16_t screenWidth = 0, screenHeight = 0;
    if (global)
        global->getScreenSize(screenWidth, screenHeight);

    // The game's aspect comes from the view's size at this moment, so it has to be read before
    // setViewSize changes it. Without a view both sizes stay 0 and the box is the whole screen.
    auto* windowPerspective = dynamic_cast<cPerspective*>(perspective);
    uint16_t viewWidth = 0, viewHeight = 0;
    if (windowPerspective && view)
        windowPerspective->getViewSize(view, viewWidth, viewHeight);
    const tLetterbox box = computeLetterbox(screenWidth, screenHeight, viewWidth, viewHeight);

    if (windowPerspective) {
        // The window covers the desktop from its corner; without a window manager nobody
        // else moves it there.
        windowPerspective->setWindowPosition(0, 0);
        windowPerspective->setWindowSize(screenWidth, screenHeight);
        if (view) {
            windowPerspective->setViewSize(view, box.width, box.height);
            // An offset is at most half of a 16-bit size, 32767, which still fits int16_t.
            windowPerspective->setViewPosition(view, static_cast<int16_t>(box.x), static_cast<int16_t>(box.y));
        }
    }
    if (IRender* render = renderer())
        render->setFullscreen(true);
}

// The window stays where it is on the desktop.
void IGame::goWindowed(int32_t width, int32_t height)
{
    if (cWin32Global* global = windowGlobal())
        global->setFullScreen(false);
    if (IRender* render = renderer())
        render->setFullscreen(false);
    if (auto* windowPerspective = dynamic_cast<cPerspective*>(perspective)) {
        windowPerspective->setWindowSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
        if (view) {
            windowPerspective->setViewSize(view, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
            windowPerspective->setViewPosition(view, 0, 0);
        }
    }
}

tLetterbox computeLetterbox(uint16_t screenWidth, uint16_t screenHeight, uint16_t gameWidth, uint16_t gameHeight)
{
    tLetterbox box{};
    // These zeros would divide by zero below; the whole screen is answered instead, with x and y
    // left at 0.
    if (gameWidth == 0 || gameHeight == 0 || screenHeight == 0) {
        box.width = screenWidth;
        box.height = screenHeight;
        return box;
    }
    const float gameAspect = static_cast<float>(gameWidth) / static_cast<float>(gameHeight);
    const float screenAspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    // A wider screen gets bars left and right: 1024x768 on 1920x1080 becomes 1440x1080 at x 240.
    // Otherwise they go above and below: on 1280x1024 it becomes 1280x960 at y 32.
    if (screenAspect > gameAspect) {
        box.height = screenHeight;
        box.width = static_cast<uint16_t>(static_cast<float>(screenHeight) * gameAspect);
    } else {
        box.width = screenWidth;
        box.height = static_cast<uint16_t>(static_cast<float>(screenWidth) / gameAspect);
    }
    box.x = (static_cast<int32_t>(screenWidth) - box.width) / 2;
    box.y = (static_cast<int32_t>(screenHeight) - box.height) / 2;
    return box;
}
