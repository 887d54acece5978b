#pragma once

#include "engine/game/cindervale/cCindervaleAiControlScriptNativeStruct.h"
#include "engine/script/IScript.h"

#include <glm/glm.hpp>

class IPhysics;

// The driver of a computer-driven car: one script object per car, stepped by the car's script
// component once a frame while the car is AI-driven. It sees the road only through two rays
// cast straight ahead from the car's flanks and turns their free distances, the speed and the
// wheel slip into gas, brake and steering; during a flying start it steers along the map
// points instead. In some race modes it fires timed nitro bursts.
class cCindervaleAiControlScript : public IScript {
public:
    using tStruct = cCindervaleAiControlScriptNativeStruct::tStruct;

    cCindervaleAiControlScript();

    // The block "cCindervaleAiControlScriptNativeStruct", zeroed.
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    static tStruct* dataOf(IScriptEnvironment* environment);

    // One frame on the block; dt is the frame time.
    void step(tStruct& ai, IPhysics* physics, float dt);

    const glm::vec3& getPrevPosition() const { return prevPosition; }
    float getPrevMinDistance() const { return prevMinDistance; }

private:
    void drive(tStruct& ai, IPhysics* physics, float dt);
    void flyingStart(tStruct& ai);
    void startNitro(tStruct& ai);

    glm::vec3 prevPosition{0.0f};
    float prevMinDistance = 0.0f;
};
