#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

class IPerspective;
class IWindowComponent;

// A game module. The launcher builds it by start-up type, stores the main perspective and the
// main 3-D view in it and calls init with the process command line.
class IGame : public IBase {
public:
    IGame();

    virtual void init(const char* commandLine, IPerspective* perspective, IWindowComponent* view) = 0;
    // Releases what init built; the launcher never calls it.
    virtual void kill() = 0;
    // Ends the main loop after the current pass.
    virtual void quit();
    virtual void goFullScreen();
    virtual void goWindowed(int32_t width, int32_t height);
    virtual IBase* getCursor() { return nullptr; }
    virtual IBase* getLevel() { return nullptr; }
    virtual IBase* getRenderTarget() { return nullptr; }
    // The level's play has ended and waits on the player: a game over or a won castle shows its
    // dialog. The level editor opens the level again from its file when it stops such a play
    // test.
    virtual bool isPlayOver() { return false; }

    IPerspective* perspective;
    IWindowComponent* view;
};

// Where a view of the game's aspect goes on a desktop in full screen: as large as fits, centred,
// with equal bars left and right or above and below.
struct tLetterbox {
    uint16_t width;
    uint16_t height;
    int32_t x;
    int32_t y;
};
tLetterbox computeLetterbox(uint16_t screenWidth, uint16_t screenHeight, uint16_t gameWidth, uint16_t gameHeight);
