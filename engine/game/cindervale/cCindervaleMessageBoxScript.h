#pragma once

#include "engine/game/cindervale/cCindervaleMessageBoxScriptNativeStruct.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

// The tutorial's message box: up to seven lines on HUD labels over the paused race, with a
// hint to press Enter; Enter closes it and gives the keys back to the player's car.
class cCindervaleMessageBoxScript : public IScript {
public:
    using tBlock = cCindervaleMessageBoxScriptNativeStruct::tStruct;
    static constexpr int NUM_LINES = cCindervaleMessageBoxScriptNativeStruct::NUM_MESSAGEBOX_LINES;

    cCindervaleMessageBoxScript();

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    static tBlock* blockOf(IScriptEnvironment* environment);
};

class cCindervaleMessageBoxScriptResource : public IScriptResource {
public:
    cCindervaleMessageBoxScriptResource() : IScriptResource(new cCindervaleMessageBoxScript) {}
};
