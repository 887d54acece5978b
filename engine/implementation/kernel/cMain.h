#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

class IGame;
class IGameDescriptor;
class IPerspective;
class IWindowComponent;

// The launcher of the game modules: run holds the whole life of the program. It installs the
// engine's modules, sets up the window, the main view and the graph's fixed links, creates the
// game for its number, runs the main loop and tears everything down in reverse order.
class cMain : public IBase {
public:
    explicit cMain(int32_t gameNumber);
    ~cMain() override;

    virtual void setCommandLine(const char* text);
    virtual void run();

    // Where the window and the main view go for a game of the given size on a desktop.
    struct tLayout {
        uint16_t windowWidth, windowHeight;
        int32_t windowX, windowY;
        uint16_t viewWidth, viewHeight;
        int32_t viewX, viewY;
    };
    static tLayout computeLayout(uint16_t desktopWidth, uint16_t desktopHeight, uint16_t width, uint16_t height,
                                 bool fullScreen);

    // The descriptor and the game of a game number; NULL where a number has none (or this
    // build does not have its module yet).
    static IGameDescriptor* createDescriptor(int32_t gameNumber);
    static IGame* createGame(int32_t gameNumber);

    int32_t gameNumber;
    char* commandLine;
    // The main 3-D view: the window component that holds the view part the registry hands out.
    IWindowComponent* view;
    IPerspective* perspective;
    IGameDescriptor* descriptor;

private:
    void initEngine();
    void shutdownEngine();
};
