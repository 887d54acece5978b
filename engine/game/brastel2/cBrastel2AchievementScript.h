#pragma once

#include "engine/game/brastel2/brastel2ScriptHelpers.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IBrastel2Profile;
class IScriptComponent;

// The environment block of the achievement script ("brastel2AchievementScript").
struct tBrastel2AchievementScriptData {
    // Every powerup type, bits 1 to 9; the six monster kinds of the zoo.
    static constexpr int32_t POWERUP_MASK = 1022;
    static constexpr int32_t ZOO_MASTER_MASK = 63;

    IScriptComponent* levelScriptComponent;
    IScriptEnvironment* menuScriptEnvironment;
    IBrastel2Profile* profile;
    int32_t numCaptures;
    float areaPercentage;
    uint8_t numCapturedUnActivatedCatapults;
    uint8_t numCapturedActivatedCatapults;
    uint8_t numCapturedPowerups;
    uint8_t numCapturedGreenDragons;
    uint8_t numCapturedBoneDragons;
    uint8_t numCapturedBlackDragons;
    uint8_t numCapturedRedDragons;
    uint8_t numCapturedBloodBats;
    uint8_t numCapturedBallistas;
    uint8_t numCapturedOgres;
    uint8_t numCapturedTowers;
    uint8_t numCapturedOrcTowers;
    uint16_t numCapturedZombies;
    uint8_t numCapturedLetsarbs;
    int32_t powerupMask;
};

class cBrastel2AchievementScriptNativeStruct : public NativeStruct {
public:
    cBrastel2AchievementScriptNativeStruct();
};

// Decides when the player earns one of the 25 achievements and keeps the statistics behind
// them in the profile. It lives for the whole game and does no work per frame: the level rules,
// the game class and menu pages tell it what happened through named calls.
//   notifyTravel "%u"       grid units walked (statistic and achievement 17)
//   notifyCapture <kind>    one captured entity of the capture under way
//   notifyDestroy <kind>    "magicOrb" (achievement 11) or "tower" (statistic)
//   checkAtCapture "%f, %u" the capture's share of the area and the flags it took
//   checkAtWin, checkAtLose the level's end
//   setSuperCombo, setHooligan, setLetThereBeLight, setMerryGoRound, setZombieMode
//                           achievements 8, 15, 16, 22, 18
// An earned achievement is stored in the profile and queued for its pop-up: in the level
// rules while a level (not the tutorial) runs, else in the menu script.
class cBrastel2AchievementScript : public IScript {
public:
    using tData = tBrastel2AchievementScriptData;

    cBrastel2AchievementScript();

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // Stores the achievement and queues its pop-up, unless the profile holds it already.
    static void unlockAchievement(tData* stmp, uint8_t id);

private:
    static void notifyTravel(tData* stmp, const char* parameters);
    static void notifyCapture(tData* stmp, const char* kind);
    static void checkAtCapture(tData* stmp, const char* parameters);
    static void checkZooMaster(tData* stmp);
    static void checkDragons(tData* stmp);
    static void checkCompleteCollection(tData* stmp);
    static void checkOrcTowers(tData* stmp);
    static void checkSquare(tData* stmp);
    static void checkAtWin(tData* stmp);
    static void resetCaptureCounters(tData* stmp);
};

using cBrastel2AchievementScriptResource = tBrastel2ScriptResource<cBrastel2AchievementScript>;
