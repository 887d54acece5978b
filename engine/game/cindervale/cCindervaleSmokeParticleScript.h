#pragma once

#include "engine/game/cModuleScript.h"
#include "engine/game/cindervale/cCindervaleSmokeParticleScriptNativeStruct.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>

// One wheel's tyre smoke: ages, moves, tints and grows the particles of the wheel's particle
// emitter, removes dead ones (the last moves into the gap), and while "generate" is set emits
// numGenerateParticle a second along the path the wheel covered since the last frame, scattered
// on a ring pattern. The particle state lives in the script: one per wheel.
class alignas(16) cCindervaleSmokeParticleScript : public cModuleScript {
public:
    using tStruct = cCindervaleSmokeParticleScriptNativeStruct::tStruct;
    static constexpr uint32_t MAX_PARTICLES = 1000;
    static constexpr int NUM_RING_OFFSETS = 45;

    cCindervaleSmokeParticleScript();

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;

    static tStruct* dataOf(IScriptEnvironment* environment);
    float getEmitAccumulator() const { return emitAccumulator; }
    float getParticleLife(uint32_t index) const { return particleStates[index].life; }

private:
    struct alignas(16) tParticle {
        float velocity[4];
        float life;
        float unused[3];
    };

    float ringOffsets[NUM_RING_OFFSETS][2] = {};
    float emitAccumulator = 0.0f;
    alignas(16) float prevEmitterPosition[4] = {};
    tParticle particleStates[MAX_PARTICLES] = {};
};

class cCindervaleSmokeParticleScriptResource : public IScriptResource {
public:
    cCindervaleSmokeParticleScriptResource() : IScriptResource(new cCindervaleSmokeParticleScript) {}
};
