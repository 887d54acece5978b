#pragma once

#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

// The block of a car's AI control script: the car script component copies the car's state in
// before each AI step and the pedals, steering and nitro key out after it.
class cCindervaleAiControlScriptNativeStruct : public NativeStruct {
public:
    struct tStruct {
        float aiGasPedal;
        float aiBrakePedal;
        float aiSteeringWheel;
        float carSpeed;
        float brakeDistance;
        float acceleration;
        float steerDistance;
        float maxSpeed;
        float steeringWheel;
        float wheelSlipFrontLeft;
        float wheelSlipFrontRight;
        float wheelSlipRearLeft;
        float wheelSlipRearRight;
        int32_t carReset;
        float carRotation[9];
        float carPosition[3];
        int32_t drivingStyle;
        int32_t raceMode;
        float aiNitroKey;
        float nitroUseTime;
        int32_t canUseNitro;
        int32_t score;
        cCindervaleCarControlScriptNativeStruct::tStruct* playerCarData;
        cCindervaleCarControlScriptNativeStruct::tStruct* carData;
        float drivemodifier;
        int32_t deathCornerOnMap;
        int32_t inDeathCorner;
        float elapsedTime;
        float offset;
        uint8_t isFlyingStartActive;
        uint8_t needToSlowDown;
        char padding[2];
    };
    static constexpr const char* NAME = "cCindervaleAiControlScriptNativeStruct";

    cCindervaleAiControlScriptNativeStruct();
};
