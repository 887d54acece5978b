#pragma once

#include "engine/game/cModuleScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

// The test car's wheel effects, each the script of an emitter that hangs at a wheel: while the
// car's script sets the emitter's "generate" (the wheel skids), smoke rises from the wheel and a
// dark strip is laid on the ground under it. Each writes into the arrays its emitter hands it.

// Smoke: puffs leave the wheel every 0.04 s, rise, grow and fade over 1.2 s.
struct tSolwind2SmokeRecord {
    static constexpr uint32_t MAX_PUFFS = 48;
    int32_t generate;
    float* particlePos;
    float* particleColor;
    float* particleRotSize;
    uint32_t* nParticle;
    float objectMatrix[16];
    float puffPosition[MAX_PUFFS * 3];
    float puffVelocity[MAX_PUFFS * 3];
    float puffAge[MAX_PUFFS];
    uint32_t nextPuff;
    float emitTimer;
};

class cSolwind2SmokeScriptNativeStruct : public NativeStruct {
public:
    cSolwind2SmokeScriptNativeStruct();
};

class cSolwind2SmokeScript : public cModuleScript {
public:
    static constexpr float LIFE = 1.2f;
    static constexpr float EMIT_INTERVAL = 0.04f;

    // Registers its native struct when the container lacks it.
    cSolwind2SmokeScript();

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
};

// Skid marks: while "generate" is on, the wheel's ground point joins a strip every 0.25 units
// it moves. The strips lie in the polygon emitter's ring of points between start and end
// markers; an open strip keeps an end marker after its last point. A full ring starts over.
struct tSolwind2SkidMarkRecord {
    int32_t generate;
    float* particlePos;
    float* particleColor;
    uint32_t* nParticle;
    int32_t drawing;
    uint32_t count;
    float last[3];
};

class cSolwind2SkidMarkScriptNativeStruct : public NativeStruct {
public:
    cSolwind2SkidMarkScriptNativeStruct();
};

class cSolwind2SkidMarkScript : public cModuleScript {
public:
    static constexpr uint32_t CAPACITY = 1000;
    static constexpr float SPACING = 0.25f;
    // The wheel's ground point lies this far below its hub ("pos").
    static constexpr float WHEEL_RADIUS = 0.35f;
    static constexpr float START_MARKER = 1.0e9f;
    static constexpr float END_MARKER = 2.0e9f;

    cSolwind2SkidMarkScript();

    // The native struct, then "pos": the wheel hub's world position, as the script component
    // keeps it.
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
};

class cSolwind2SmokeScriptResource : public IScriptResource {
public:
    cSolwind2SmokeScriptResource() : IScriptResource(new cSolwind2SmokeScript) {}
};

class cSolwind2SkidMarkScriptResource : public IScriptResource {
public:
    cSolwind2SkidMarkScriptResource() : IScriptResource(new cSolwind2SkidMarkScript) {}
};
