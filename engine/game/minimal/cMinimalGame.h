#pragma once

#include "engine/game/IGame.h"

#include <cstdint>

class IConfigResource;
class IRenderTarget;
class cBoxObject;
class cCameraContainer;
class cDependencyGraph;
class cFreeCamera;
class cMinimalGame;

// The one minimal game of the process, and the camera container its init makes.
extern cMinimalGame* minimalApplication;
extern cCameraContainer* gMinimalCameraContainer;

// The smallest complete scene (game number 8): a free-flying camera over eight boxes with an
// environment configuration, and the developer keys. ESC tears the scene down in the next pass
// of the main loop, then ends the loop.
class cMinimalGame : public IGame {
public:
    static constexpr uint16_t WIDTH = 1366;
    static constexpr uint16_t HEIGHT = 768;
    static constexpr const char* ENVIRONMENT_FILE = "ini\\environment\\environment_01_thinlayer.ini";

    cMinimalGame();
    // Runs kill when ESC has not (the window was closed), so nothing of the scene is left.
    ~cMinimalGame() override;

    void print() override {}
    void echo() override {}
    void init(const char* commandLine, IPerspective* perspective, IWindowComponent* view) override;
    void kill() override;

    IWindowComponent* viewCopy = nullptr;
    IRenderTarget* renderTarget = nullptr;
    IPerspective* perspectiveCopy = nullptr;
    cFreeCamera* camera = nullptr;
    cDependencyGraph* graph = nullptr;
    uint32_t boxCount = 0;
    cBoxObject** boxes = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    const char* intermediateRenderName = "AnimCurveEditorIntermediateRender";
    uint8_t cameraInputIndex = 0xFF;
    IConfigResource* environment = nullptr;

private:
    void createCamera();
    void createBoxes();
    void removeCamera();
    void removeBoxes();
};

// What ESC does in the minimal game: the argument is the game. The exit waits for the next pass.
void minimalGameEscapeKey(void* game);
