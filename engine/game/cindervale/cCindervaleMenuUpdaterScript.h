#pragma once

#include "engine/game/cModuleScript.h"
#include "engine/game/cindervale/cCindervaleMenuUpdaterScriptNativeStruct.h"
#include "engine/script/IScriptResource.h"

// Runs once a frame after the timer and the menu camera: keeps the active page's group in front
// of the moving camera, lays out the page's labels and puts the pointer arrows on their targets.
// It holds nothing of its own; everything is reached through its block.
class cCindervaleMenuUpdaterScript : public cModuleScript {
public:
    using tStruct = cCindervaleMenuUpdaterScriptNativeStruct::tStruct;

    IScriptEnvironment* createEnvironment() override;
    // The menu camera from the menu script's block.
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;

    static tStruct* dataOf(IScriptEnvironment* environment);
};

class cCindervaleMenuUpdaterScriptResource : public IScriptResource {
public:
    cCindervaleMenuUpdaterScriptResource() : IScriptResource(new cCindervaleMenuUpdaterScript) {}
};
