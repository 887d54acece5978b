#pragma once

#include "engine/game/cindervale/cCindervaleLoopScript.h"
#include "engine/game/cindervale/cCindervaleLoopScriptModeNativeStructs.h"

// Four small modes that end a car's race by taking its control away or by quitting; none fills
// the summary. They run from the first unpaused frame, countdown included.

// Type 4: every lap within a limit that shrinks from lap to lap.
class cCindervaleLoopScriptTimeTrial : public cCindervaleLoopScript {
public:
    using tMode = cCindervaleLoopScriptTimeTrialNativeStruct::tStruct;
    cCindervaleLoopScriptTimeTrial();
    void registerGameModeStruct(IScriptEnvironment* environment) override;
    void stepGameMode(IScriptEnvironment* environment) override;
    void initGameMode(IScriptEnvironment* environment) override;
    void restartGameMode(IScriptEnvironment* environment) override { initGameMode(environment); }

    // One set per script, not per environment.
    int32_t lastLaps[CINDERVALE_MODE_ENTRIES];
    float lapTimes[CINDERVALE_MODE_ENTRIES] = {};
    float lapTimeLimits[CINDERVALE_MODE_ENTRIES] = {};
};

// Type 5: the further behind the leader, the more drive power; the cars stop after a set
// number of laps.
class cCindervaleLoopScriptNeverGiveUp : public cCindervaleLoopScript {
public:
    using tMode = cCindervaleLoopScriptNeverGiveUpNativeStruct::tStruct;
    void registerGameModeStruct(IScriptEnvironment* environment) override;
    void stepGameMode(IScriptEnvironment* environment) override;
};

// Type 6: after every lap the player must lead, or the race is over.
class cCindervaleLoopScriptMarathon : public cCindervaleLoopScript {
public:
    using tMode = cCindervaleLoopScriptMarathonNativeStruct::tStruct;
    void registerGameModeStruct(IScriptEnvironment* environment) override;
    void stepGameMode(IScriptEnvironment* environment) override;
    void initGameMode(IScriptEnvironment* environment) override;
    void restartGameMode(IScriptEnvironment* environment) override;
};

// Type 7: each car's time window drains while it drives slowly; the cars stop after a set
// number of laps.
class cCindervaleLoopScriptTimeWindow : public cCindervaleLoopScript {
public:
    using tMode = cCindervaleLoopScriptTimeWindowNativeStruct::tStruct;
    void registerGameModeStruct(IScriptEnvironment* environment) override;
    void stepGameMode(IScriptEnvironment* environment) override;
    void initGameMode(IScriptEnvironment* environment) override;
    void restartGameMode(IScriptEnvironment* environment) override { initGameMode(environment); }
};

// Writes "%02d:%02d:%02d" (minutes, seconds, hundredths) of a time in seconds.
// "mm:ss:hh" of a race time; "--:--:--" from OUT_OF_THE_RACE on (a car out holds FLT_MAX).
constexpr float OUT_OF_THE_RACE = 360000.0f;
void cindervaleFormatRaceTime(char* text, uint32_t size, float seconds);
