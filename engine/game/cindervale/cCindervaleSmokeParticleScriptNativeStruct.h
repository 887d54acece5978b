#pragma once

#include "engine/script/NativeStruct.h"

#include <cstdint>

class IConfigResource;

// The record of a wheel's smoke emitter: the particle emitter binds its arrays and its world
// matrix into it, "ini\smoke.ini" fills the twenty tuning members by name, the car effect script
// raises generate and the pause node sets paused.
class cCindervaleSmokeParticleScriptNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleSmokeParticleScriptNativeStruct";

    struct tStruct {
        float* particlePos;
        float* particleColor;
        float* particleRotSize;
        uint32_t* nParticle;
        float objectMatrix[16];
        int32_t generate;
        int32_t paused;
        IConfigResource* configResource;
        float numGenerateParticle;
        float scatter;
        float life;
        float initSize_x;
        float initSize_y;
        float deltaSize_x;
        float deltaSize_y;
        float initColor_r;
        float initColor_g;
        float initColor_b;
        float deltaColor_r;
        float deltaColor_g;
        float deltaColor_b;
        float initVelocity_x;
        float initVelocity_y;
        float initVelocity_z;
        float deltaVelocity_x;
        float deltaVelocity_y;
        float deltaVelocity_z;
        float deltaRotation;
    };

    cCindervaleSmokeParticleScriptNativeStruct();
};
