/*
 * Declares the plain data block for achievements and the class that describes its layout by name.
 * The data sits in the nested tStruct, while the outer class carries only the name and the
 * constructor that registers the fields.
 */
#pragma once

#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

// Forward declarations are enough for types used only through pointers. The car control block is a
// nested type, which cannot be declared ahead this way, so its header is included.
class cCindervaleProfile;
class IScriptEnvironment;
class IObject;
class ILevel;

// The achievement script's block: the queue of achievements earned and not yet shown, what
// the game class hands it about the race, the per-race observations of the checks and the
// award screen's state.
class cCindervaleAchievementScriptNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleAchievementScriptNativeStruct";

    // Has no initialisers, so a block made without clearing holds indeterminate pointers and
    // counts. It has no destructor either: letting go of a block frees nothing it points to.
    struct tStruct {
        int32_t* aquiredAchievementQueue;
        uint32_t nAquiredAchievementInQueue;
        uint32_t preallocatedAquiredAchievementQueueBufferSize;
        uint32_t achivementQueuePos;
        cCindervaleProfile* profile;
        cCindervaleCarControlScriptNativeStruct::tStruct* playerCarData;
        IScriptEnvironment* hudScriptEnvironment;
        IScriptEnvironment* loopScriptEnvironment;
        int32_t carID;
        int32_t raceID;
        int32_t raceType;
        int32_t gameType;
        int32_t nPlayer;
        int32_t nLobbyHumanPlayer;
        int32_t oneTimeAchievementsCheckedAtRaceStart;
        int32_t stopCheckingAchievements;
        int32_t carHaveWallContact;
        int32_t carHitTheWall;
        int32_t carHitOtherCar;
        // Room for five pointers, with no bounds check on the index.
        IObject* carHitOtherCarObj[5];
        int32_t carHitObject;
        int32_t carFinishedStateSaved;
        int32_t carFinishedReverse;
        int32_t carFinishedDrifting;
        int32_t carFinishedNitroUsed;
        float carFinishedScore;
        int32_t nDriftKingInARow;
        int32_t nDemolitionManInARow;
        int32_t playerUsingNitro;
        int32_t lapsBeforeNitro;
        void* mapPointBeforeNitro;
        float raceGoldTime;
        float raceSilverTime;
        float raceBronzeTime;
        float playerBestTime;
        ILevel* level;
        int32_t showAwardsScreen;
        int32_t awardsScreenIsVisible;
        uint8_t carsToShow[4];
        uint8_t tracksToShow[4];
        float achievementShowTime;
    };

    cCindervaleAchievementScriptNativeStruct();
};
