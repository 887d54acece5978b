#pragma once

#include "engine/script/NativeStruct.h"

#include <cstdint>

class IScriptEnvironment;
class cCindervaleLoopScript;
class cCindervalePause;

// The LAN race's shared block: per-player slots indexed by network user id (0 is the host),
// kept equal on every machine by the online game organizer and the racing-game transmitter,
// and the links to the local race. The descriptor lists every slot under its own name
// ("player2Score"), so the network services and the other scripts find them by name.
class cCindervaleLanGameScriptNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleLanGameScriptNativeStruct";
    static constexpr int MAX_PLAYERS = 5;
    static constexpr int NAME_SIZE = 32;
    static constexpr int SUMMARY_NAME_SIZE = 10;
    // The Finished value of a player who is out of the race.
    static constexpr int32_t OUT_OF_RACE = 100;

    struct tStruct {
        int32_t playerHuman[MAX_PLAYERS];
        int32_t playerStartPoint[MAX_PLAYERS];
        int32_t playerLoadFinished[MAX_PLAYERS];
        int32_t playerLoadFinishedConfirmed[MAX_PLAYERS];
        int32_t playerPosition[MAX_PLAYERS];
        int32_t playerScore[MAX_PLAYERS];
        int32_t playerFinished[MAX_PLAYERS];
        int32_t playerLaps[MAX_PLAYERS];
        float playerUseNitro[MAX_PLAYERS];
        float playerTime[MAX_PLAYERS];
        char playerName[MAX_PLAYERS][NAME_SIZE];
        float playerReset[MAX_PLAYERS];
        uint8_t playerUserIDs[MAX_PLAYERS];
        char padding[3];
        int32_t nPlayer;
        int32_t nAiPlayer;
        int32_t startRace;
        int32_t running;
        int32_t summaryCanCountdown;
        cCindervalePause* pause;
        IScriptEnvironment* loopEnvironment;
        void* loopData;
        cCindervaleLoopScript* loopScript;
        void* cutsceneData;
        int32_t summaryNeverShown;
        int32_t restartRace;
        int32_t raceMode;
        float timeToSwitchCamera;
        float nitroDecreaseFactor[MAX_PLAYERS];
        int32_t readyPressed;
        int32_t numSummaryLines;
        float summaryScore[MAX_PLAYERS];
        float summaryTime[MAX_PLAYERS];
        int32_t summaryUserId[MAX_PLAYERS];
        char summaryName[MAX_PLAYERS][SUMMARY_NAME_SIZE];
        char padding2[2];
        int32_t nTimeoutUsers;
        int32_t timeoutUser[MAX_PLAYERS];
        int32_t userID;
    };

    cCindervaleLanGameScriptNativeStruct();
};
