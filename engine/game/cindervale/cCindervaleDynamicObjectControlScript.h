#pragma once

#include "engine/game/cModuleScript.h"
#include "engine/game/cindervale/cCindervaleDynamicObjectControlScriptNativeStruct.h"
#include "engine/script/IScriptResource.h"

// The track's loose objects: one the player's car has hit is pushed for a second, first up, then
// along the car's direction, harder the faster the car went; every dynamic object near the car
// is tinted, more strongly the closer it is.
class cCindervaleDynamicObjectControlScript : public cModuleScript {
public:
    using tStruct = cCindervaleDynamicObjectControlScriptNativeStruct::tStruct;
    static constexpr float PUSH_DISTANCE = 20.0f;
    static constexpr float TINT_DISTANCE = 65.0f;
    static constexpr float PUSH_TIME_STEP = 0.02f;

    IScriptEnvironment* createEnvironment() override;
    void deleteEnvironment(IScriptEnvironment* environment) override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;

    static tStruct* dataOf(IScriptEnvironment* environment);
};

class cCindervaleDynamicObjectControlScriptResource : public IScriptResource {
public:
    cCindervaleDynamicObjectControlScriptResource() : IScriptResource(new cCindervaleDynamicObjectControlScript) {}
};
