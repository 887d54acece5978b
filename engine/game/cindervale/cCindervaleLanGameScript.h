#pragma once

#include "engine/game/cindervale/cCindervaleLanGameScriptNativeStruct.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>

class cCindervaleRaceConfig;
struct tCindervaleMenuScriptData;

// Runs a LAN race between up to five machines. Every machine runs its own race with its car as
// car 0; the shared LAN struct holds each player's position, score, time, laps, nitro, finished
// state and reset flashing in a slot per network user id. The script runs the ready handshake
// during the cut scene, starts the race everywhere at once, then every frame moves values between
// the struct and the local cars, orders the HUD's player lines and fills the summary. Values
// that came from other machines are checked before they index or count anything.
class cCindervaleLanGameScript : public IScript {
public:
    using tStruct = cCindervaleLanGameScriptNativeStruct::tStruct;
    static constexpr int MAX_PLAYERS = cCindervaleLanGameScriptNativeStruct::MAX_PLAYERS;
    // The summary screen's rows.
    static constexpr int MAX_SUMMARY_ROWS = 8;
    // Seconds between spectator camera changes once the local player has finished.
    static constexpr float CAMERA_SWITCH_TIME = 5.0f;

    cCindervaleLanGameScript();

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    static tStruct* blockOf(IScriptEnvironment* environment);
    // This machine's user id as the game server tells it (255 without one).
    static uint8_t localUserId();

    // The race's players as this machine's lobby left them (none without the lobby): the number of
    // cars and AI cars, every place's name, human flag and start point (its first position);
    // then each car's user id and this machine's, every racer named, and with the loop's block
    // each car's name its user's.
    static void takeLobby(tStruct* lan, const tCindervaleMenuScriptData* menu, uint8_t localUser,
                          cCindervaleRaceConfig* config);
    // Once the cars have their users: a place without a car has no position, and each racer
    // has a name ("PLAYER n" when its lobby gave none).
    static void nameRacers(tStruct* lan);

    // The steps of a frame, in the order step runs them.
    static void takeTimeouts(tStruct* lan);
    static void stepHandshake(tStruct* lan, uint8_t user);
    // The race's countdown follows the clock from this frame on (once).
    static void countDownFromNow(tStruct* lan);
    static void syncHost(tStruct* lan);
    // Host: a human on another machine has finished there. Its car finishes here at the race
    // time that machine gave, and its summary row holds that time.
    static void finishRemoteHuman(tStruct* lan, int car, uint8_t user);
    // Host: every player who dropped out of the race has its row, also after a restart.
    static void keepDroppedPlayersListed(tStruct* lan);
    // The summary rows of players who dropped out go after every other row.
    static void keepDroppedRowsLast(tStruct* lan);
    // A client whose host has gone (out of the race, or its link closed after its finish).
    static bool hostLeft(const tStruct* lan, uint8_t user);
    // Every value of the race came through the host: the cars of the host, of its AI drivers and
    // of the other players are out of the race here (or keep their finish), and each car has one
    // summary row, so that the race ends and its summary can be left.
    static void carryOnWithoutHost(tStruct* lan, uint8_t user);
    // The row of a user's car, or of that user dropped out; -1 when it has none.
    static int summaryRowOf(tStruct* lan, uint8_t user);
    // A row for car index car with its user's name and the id this machine gives that user.
    static void addSummaryRow(tStruct* lan, int car, float score, float time, uint8_t localUser);
    // The row of a user out of the race: no time, no score, no car.
    static void addDroppedRow(tStruct* lan, int32_t user);
    static void syncClient(tStruct* lan, uint8_t user, bool hostGone);
    static void applyNitroFactors(tStruct* lan);
    static void applyRemoteEffects(tStruct* lan, uint8_t user);
    static void fillHudLines(tStruct* lan);
    static void shareSummary(tStruct* lan, uint8_t user, bool hostGone);
    static void stepSpectatorCamera(tStruct* lan);
    // The car the view follows once this machine's player has finished: the best-placed human
    // still racing; -1 when there is none.
    static int spectatedCar(tStruct* lan);
};

class cCindervaleLanGameScriptResource : public IScriptResource {
public:
    cCindervaleLanGameScriptResource() : IScriptResource(new cCindervaleLanGameScript) {}
};
