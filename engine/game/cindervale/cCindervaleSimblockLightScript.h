#pragma once

#include "engine/game/cModuleScript.h"
#include "engine/game/cindervale/cCindervaleSimblockLightScriptNativeStruct.h"
#include "engine/script/IScriptResource.h"

// The running lights of the track blockers: every simblockLightFlashTime seconds each lit light
// steps down its block through four heights and is scaled with its distance from the active
// camera so that it stays visible from afar; a light whose flag is cleared (its block knocked
// over) is hidden.
class cCindervaleSimblockLightScript : public cModuleScript {
public:
    using tStruct = cCindervaleSimblockLightScriptNativeStruct::tStruct;
    static constexpr int NUM_LIGHT_HEIGHTS = 4;
    static constexpr float LIGHT_HEIGHTS[NUM_LIGHT_HEIGHTS] = {1.31f, 0.97f, 0.64f, 0.31f};

    IScriptEnvironment* createEnvironment() override;
    void deleteEnvironment(IScriptEnvironment* environment) override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;

    static tStruct* dataOf(IScriptEnvironment* environment);
};

class cCindervaleSimblockLightScriptResource : public IScriptResource {
public:
    cCindervaleSimblockLightScriptResource() : IScriptResource(new cCindervaleSimblockLightScript) {}
};
