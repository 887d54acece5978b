#pragma once

#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IScriptEnvironment;
class IRenderTarget;
class ISoundInstance;
class ILevel;
class cCindervaleSummaryScreenScriptInputComponent;

// The summary screen's block: the result entries the race fills, the reveal and counting state,
// the screen's key and mouse pulses and its two button quads.
class cCindervaleSummaryScreenScriptNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleSummaryScreenScriptNativeStruct";

    struct tStruct {
        int32_t lastNPlayerEntry;
        int32_t nPlayerEntry;
        float times[8];
        float scores[8];
        const char* playerNames[8];
        int32_t playerIDs[8];
        float scoreScales[8];
        cCindervaleCarControlScriptNativeStruct::tStruct* carControlScripts[8];
        int32_t calculateFinalTimeState;
        int32_t showNextLineIdx;
        float showNextLineTime;
        IScriptEnvironment* loopScriptEnvironment;
        IScriptEnvironment* hudScriptEnvironment;
        int32_t inputComponentIndex;
        cCindervaleSummaryScreenScriptInputComponent* inputComponent;
        IRenderTarget* renderTarget;
        int32_t upKeyPressed;
        int32_t downKeyPressed;
        int32_t returnKeyPressed;
        int32_t visible;
        int32_t lastVisible;
        int32_t continueSelected;
        float summaryScoreDecreasePerMin;
        float summaryOneSecTimePriceInScores;
        int32_t tutorialSummaryScreen;
        int32_t tutorialID;
        int32_t active;
        int32_t nPlayer;
        ISoundInstance* scoreSound;
        ILevel* level;
        int32_t restartDisabled;
        float mousePosX;
        float mousePosY;
        int32_t mouseButton0;
        float continueButtonNormals[12];
        float restartButtonNormals[12];
        float continueButtonNormalDotPoints[4];
        float restartButtonNormalDotPoints[4];
        int32_t timeBonusAdded;
        // Each entry's time as the race gave it, taken when the entries arrive: the score buys
        // seconds off a time down to half of it, never more.
        float clockTimes[8];
    };

    cCindervaleSummaryScreenScriptNativeStruct();
};
