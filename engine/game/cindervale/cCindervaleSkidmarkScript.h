#pragma once

#include "engine/game/cModuleScript.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>

// One wheel's skid marks: while "generate" is set and the wheel moves, a point is laid on the
// road each frame into a ring of RING_SIZE entries of the polygon emitter's buffers; strips are
// bounded by start and end markers, and every point fades over its last three seconds and is
// gone POINT_LIFE seconds after it was laid. The state lives in the script: one per wheel.
class cCindervaleSkidmarkScript : public cModuleScript {
public:
    static constexpr uint32_t RING_SIZE = 1000;
    static constexpr float POINT_LIFE = 10.0f;
    static constexpr float FADE_TIME = 3.0f;
    static constexpr float START_MARKER = 1.0e9f;
    static constexpr float END_MARKER = 2.0e9f;
    // A wheel that moved less than this in a frame lays nothing.
    static constexpr float MIN_STEP = 0.03f;
    static constexpr float LIFT = 0.05f;

    cCindervaleSkidmarkScript();

    // "worldPos", "particlePos", "particleColor", "nParticle", "generate", "paused".
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;

    uint32_t getRingHead() const { return ringHead; }
    float getPointLife(uint32_t index) const { return points[index].pointLife; }
    bool isPointAlive(uint32_t index) const { return points[index].pointAlive != 0; }

private:
    struct tPoint {
        float pointLife;
        uint8_t pointAlive;
    };

    uint32_t ringHead = 0;
    tPoint points[RING_SIZE] = {};
    float lastPosition[3] = {};
    uint8_t wasGenerating = 0;
};

// One per wheel: each wheel's script keeps its own ring.
class cCindervaleSkidmarkScriptResource : public IScriptResource {
public:
    cCindervaleSkidmarkScriptResource() : IScriptResource(new cCindervaleSkidmarkScript) {}
};
