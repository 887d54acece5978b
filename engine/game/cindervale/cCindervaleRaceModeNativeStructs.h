#pragma once

#include "engine/script/NativeStruct.h"

#include <cstdint>

class IScriptEnvironment;

// The race mode blocks the game class describes itself: the plain race's (race type 0) and the
// run-out race's (race type 2), each in the loop script's environment. The race set-up hands
// them the car blocks and the HUD; the race modes keep the rest.
class cCindervaleLoopScriptRaceNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleLoopScriptRaceNativeStruct";
    struct tStruct {
        int32_t lastCarLaps[5];
        float currLapTime[5];
        void* carControlScriptNativeStructs[5];
        IScriptEnvironment* hudScriptEnvironment;
        int32_t laps;
        int32_t raceStarted;
        float timeToModifyPositions;
        int32_t chanceToWinAi;
        int32_t chanceToWinPlayer;
    };

    cCindervaleLoopScriptRaceNativeStruct();
};

class cCindervaleLoopScriptRunOutNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleLoopScriptRunOutNativeStruct";
    struct tStruct {
        int32_t lastCarLaps[5];
        float currLapTime[5];
        float currScoreDecrease[5];
        void* carControlScriptNativeStructs[5];
        IScriptEnvironment* hudScriptEnvironment;
        IScriptEnvironment* aiEnvironment[5];
        float runOutScoreDecreasePercentage;
        float initialScore;
        int32_t laps;
        int32_t raceStarted;
        int32_t playerFellOut;
    };

    cCindervaleLoopScriptRunOutNativeStruct();
};
