#pragma once

#include "engine/game/cindervale/cCindervaleLoopScript.h"
#include "engine/game/cindervale/cCindervaleLoopScriptModeNativeStructs.h"

// Two modes whose goal is tied to track objects; neither fills the summary nor the HUD.

// Type 8: each car carries a package tracked along the track; once its package has done more
// than one lap, the car's race is over.
class cCindervaleLoopScriptDelivery : public cCindervaleLoopScript {
public:
    using tMode = cCindervaleLoopScriptDeliveryNativeStruct::tStruct;
    void registerGameModeStruct(IScriptEnvironment* environment) override;
    void stepGameMode(IScriptEnvironment* environment) override;
    void restartGameMode(IScriptEnvironment* environment) override;
    void killGameMode(IScriptEnvironment* environment) override;
};

// Type 9: each pole counts for the first car that touches it; after one lap a car stops.
class cCindervaleLoopScriptHitThePoles : public cCindervaleLoopScript {
public:
    using tMode = cCindervaleLoopScriptHitThePolesNativeStruct::tStruct;
    void registerGameModeStruct(IScriptEnvironment* environment) override;
    void stepGameMode(IScriptEnvironment* environment) override;
    void initGameMode(IScriptEnvironment* environment) override { clearHits(environment); }
    void startGameMode(IScriptEnvironment* environment) override { clearHits(environment); }
    void restartGameMode(IScriptEnvironment* environment) override { clearHits(environment); }

private:
    void clearHits(IScriptEnvironment* environment);
};
