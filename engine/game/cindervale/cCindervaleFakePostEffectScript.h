#pragma once

#include "engine/game/cModuleScript.h"
#include "engine/game/cindervale/cCindervaleFakePostEffectNativeStruct.h"
#include "engine/script/IScriptResource.h"

// Two cheap full-screen effects of the race screen without post-processing: the screen border
// shrinks while nitro burns and grows back after, and the air lines turn and jitter every frame
// and fade in with the camera's speed.
class cCindervaleFakePostEffectScript : public cModuleScript {
public:
    using tStruct = cCindervaleFakePostEffectNativeStruct::tStruct;

    IScriptEnvironment* createEnvironment() override;
    // Loads "ini\fakePostEffect.ini" into the block.
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;

    static tStruct* dataOf(IScriptEnvironment* environment);
    // The air lines' visibility for a camera speed: 0 at or below the minimum speed, 1 at or
    // above the maximum (also when the two are equal), linear between.
    static float airLineVisibility(const tStruct& data);
};

class cCindervaleFakePostEffectScriptResource : public IScriptResource {
public:
    cCindervaleFakePostEffectScriptResource() : IScriptResource(new cCindervaleFakePostEffectScript) {}
};
