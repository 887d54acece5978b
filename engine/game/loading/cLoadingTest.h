#pragma once

#include "engine/game/IGame.h"

class ILevel;
class IRenderTarget;
class cFreeCamera;
class cLevel;

// The render target of the view while the loading test runs.
extern IRenderTarget* gLoadingTestRenderTarget;

// The test bed of level loading (start-up type 10): loads "levels/level0.kvl", a level of the
// third castle game, through the level loader's queue without that game, having registered the
// scripts and native structs the level names, and looks at it through a free camera.
class cLoadingTest : public IGame {
public:
    static constexpr const char* LEVEL_FILE = "levels/level0.kvl";
    // What the giants' configuration file becomes, in this data tree.
    static constexpr const char* GIANT_INI = "ini/monster/giant.ini";

    cLoadingTest() = default;
    // Takes the camera and the level down again.
    ~cLoadingTest() override;

    void print() override {}
    void echo() override {}
    void init(const char* commandLine, IPerspective* perspective, IWindowComponent* view) override;
    void kill() override {}

    // The loader calls it with the loaded level: each giant learns its configuration file.
    static void levelLoaded(ILevel* level, void* game);

    cFreeCamera* getCamera() const { return camera; }
    cLevel* getQueuedLevel() const { return level; }
    bool isLoaded() const { return loaded; }

private:
    cFreeCamera* camera = nullptr;
    cLevel* level = nullptr;
    bool loaded = false;
};
