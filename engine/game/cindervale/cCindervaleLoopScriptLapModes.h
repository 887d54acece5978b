#pragma once

#include "engine/game/cindervale/cCindervaleLoopScript.h"
#include "engine/game/cindervale/cCindervaleLoopScriptModeNativeStructs.h"

// The four lap modes share one skeleton: the cars drive a number of laps, the first to complete
// them finishes, the standings are shown on the HUD and the summary gets a row per car when the
// player's race ends. They differ in how cars drop out:
// - race (type 0): nobody;
// - knockout (type 1): at every lap the last car still in the race;
// - run out (type 2): a car whose draining score reaches 0 (refilled at each lap), after a
//   computer-driven flying start;
// - sudden death (type 11): a car whose score, changed by its scoring script, reaches 0.
class cCindervaleLoopScriptLapMode : public cCindervaleLoopScript {
public:
    enum tKind { RACE, KNOCKOUT, RUN_OUT, SUDDEN_DEATH };
    static constexpr int MAX_SUMMARY_ROWS = 8;

    explicit cCindervaleLoopScriptLapMode(tKind kind) : kind(kind) {}

    void registerGameModeStruct(IScriptEnvironment* environment) override;
    void stepGameMode(IScriptEnvironment* environment) override;
    void initGameMode(IScriptEnvironment* environment) override;
    void startGameMode(IScriptEnvironment* environment) override;
    void restartGameMode(IScriptEnvironment* environment) override;
    void killGameMode(IScriptEnvironment* environment) override;
    void addRemainingCarsToSummary(IScriptEnvironment* environment) override;

    // The player's race is over: the summary shows.
    void finishRace(IScriptEnvironment* environment, int32_t fellOut);

    // The members every lap mode's block has, found in whichever block the mode registered.
    struct tView {
        int32_t* lastCarLaps = nullptr;
        float* currLapTime = nullptr;
        void** cars = nullptr;
        IScriptEnvironment** hudScriptEnvironment = nullptr;
        int32_t* laps = nullptr;
        int32_t* raceStarted = nullptr;
        int32_t* playerFellOut = nullptr;
        float* initialScore = nullptr;
        float* currScoreDecrease = nullptr;
        float* runOutScoreDecreasePercentage = nullptr;
        IScriptEnvironment** aiEnvironment = nullptr;
        cCindervaleLoopScriptKnockoutNativeStruct::tStruct* knockout = nullptr;
    };
    tView viewOf(IScriptEnvironment* environment);
    const char* structName() const;

    // A summary row at nPlayerEntry - 1 after raising the count; dropped past the table unless
    // always is set. A NULL name keeps the row's name.
    static void addSummaryRow(tStruct* loop, float score, float time, const char* name, int32_t id, void* car,
                              bool always = false);
    // The row of a car by name, -1 when none.
    static int32_t findSummaryRow(tStruct* loop, const char* name);
    // Whether a row of the table names the car (by its block: rows move as the summary sorts).
    static bool hasSummaryRow(tStruct* loop, const void* car);

protected:
    tKind kind;

private:
    void stepCar(IScriptEnvironment* environment, tStruct* loop, tView& view, int c, float dt);
    void finishCar(IScriptEnvironment* environment, tStruct* loop, tView& view, int c);
    void completeLap(IScriptEnvironment* environment, tStruct* loop, tView& view, int c);
    void knockoutLap(IScriptEnvironment* environment, tStruct* loop, tView& view, int c);
    // Takes a car out of the race (score 0 or knocked out).
    void takeOut(IScriptEnvironment* environment, tStruct* loop, tView& view, int c, bool scoreToZero,
                 bool updateScore);
    void stepStandings(tStruct* loop, tView& view, int n);
    void resetSlots(tStruct* loop, tView& view, bool clearRaceTimes);
    void showStandingLines(tStruct* loop, int n);
    void clearSummary(tStruct* loop);
};

class cCindervaleLoopScriptRace : public cCindervaleLoopScriptLapMode {
public:
    cCindervaleLoopScriptRace() : cCindervaleLoopScriptLapMode(RACE) {}
};

class cCindervaleLoopScriptKnockout : public cCindervaleLoopScriptLapMode {
public:
    cCindervaleLoopScriptKnockout() : cCindervaleLoopScriptLapMode(KNOCKOUT) {}
};

class cCindervaleLoopScriptRunOut : public cCindervaleLoopScriptLapMode {
public:
    cCindervaleLoopScriptRunOut() : cCindervaleLoopScriptLapMode(RUN_OUT) {}
};

class cCindervaleLoopScriptSuddenDeath : public cCindervaleLoopScriptLapMode {
public:
    cCindervaleLoopScriptSuddenDeath() : cCindervaleLoopScriptLapMode(SUDDEN_DEATH) {}
};
