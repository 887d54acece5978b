#include "engine/game/IGame.h"

#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/cWin32Global.h"

IGame::IGame() : perspective(nullptr), view(nullptr)
{
    classId = ClassID::GAME;
}

void IGame::quit()
{
    if (auto* scheduler = gKernel ? gKernel->getInstance<cScheduler>(ClassID::SCHEDULER) : nullptr)
        scheduler->quit();
}

// The view and renderer sides of the switch come with the window module and the renderer.
void IGame::goFullScreen()
{
    if (auto* global = gKernel ? gKernel->getInstance<cWin32Global>(ClassID::GLOBAL) : nullptr)
        global->setFullScreen(true);
}

void IGame::goWindowed(int32_t, int32_t)
{
    if (auto* global = gKernel ? gKernel->getInstance<cWin32Global>(ClassID::GLOBAL) : nullptr)
        global->setFullScreen(false);
}

tLetterbox computeLetterbox(uint16_t screenWidth, uint16_t screenHeight, uint16_t gameWidth, uint16_t gameHeight)
{
    tLetterbox box{};
    if (gameWidth == 0 || gameHeight == 0 || screenHeight == 0) {
        box.width = screenWidth;
        box.height = screenHeight;
        return box;
    }
    const float gameAspect = static_cast<float>(gameWidth) / static_cast<float>(gameHeight);
    const float screenAspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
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
