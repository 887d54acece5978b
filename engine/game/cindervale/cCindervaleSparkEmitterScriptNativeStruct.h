#pragma once

#include "engine/script/NativeStruct.h"

#include <cstdint>

class IConfigResource;

// The record of one contact's spark emitter: the emitter's buffers bound into it, the tuning of
// "ini\spark.ini", and what the car effect script sets every step (contact, normal, generate,
// the two modifiers). The pool of sparks itself hangs at sparks.
class cCindervaleSparkEmitterScriptNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleSparkEmitterScriptNativeStruct";

    struct tStruct {
        float* particlePos;
        float* particleColor;
        float* particleSize;
        uint32_t* particleNum;
        float sparkChanceToStraight;
        float sparkChanceToCurve;
        float sparkStraightLength;
        float sparkCurveLength;
        float sparkBrokenLength;
        float sparkCurveRandom;
        float sparkStartDirectionX;
        float sparkStartDirectionY;
        float sparkStartDirectionZ;
        float sparkSpeed;
        float sparkLife;
        float sparkWidth;
        float sparkBrokenWidth;
        float sparkWidthModifier;
        float spartSpeedModifier;
        float sparkMaxForce;
        float sparkMinForce;
        float spartSpeedMultiplier;
        float spartWidthMultiplier;
        float sparkAmount;
        void* sparks;
        float prevContactPosition[3];
        float contactPosition[3];
        float contactNormal[3];
        float remTime;
        uint32_t nSparks;
        int32_t generate;
        int32_t paused;
        IConfigResource* configResource;
    };

    cCindervaleSparkEmitterScriptNativeStruct();
};
