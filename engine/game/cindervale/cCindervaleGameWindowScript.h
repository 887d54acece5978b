#pragma once

#include "engine/game/cindervale/cCindervaleGameWindowScriptNativeStruct.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>

// The engine of the racing game's in-race windows (pause, yes/no, after summary): a group of
// the HUD scene and a row of buttons, each a HUD label. The arrows and the mouse move the
// highlight, Enter or a click chooses, Esc chooses the preset button; choosing closes the
// window and calls the function its owner gave for the button. The owner opens and closes the
// window through the block's visible.
class cCindervaleGameWindowScript : public IScript {
public:
    using tBlock = cCindervaleGameWindowScriptNativeStruct::tStruct;
    // What buttonCallbacks hold: called with the button's parameter.
    using tButtonCallback = void (*)(void* parameter);

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    static tBlock* blockOf(IScriptEnvironment* environment);
    // Whether the button is a restart button ("restart" or "_rest" in its name).
    static bool isRestartButton(const char* name);

private:
    static void setActiveButton(tBlock* block);
    static void calculatePagePointBoundingBoxes(tBlock* block);
    static void handleMouseMove(tBlock* block);
    static void handleMouseClick(tBlock* block);
    static void choose(tBlock* block, int32_t button);
    static bool usable(tBlock* block, int32_t button);
};

class cCindervaleGameWindowScriptResource : public IScriptResource {
public:
    cCindervaleGameWindowScriptResource() : IScriptResource(new cCindervaleGameWindowScript) {}
};
