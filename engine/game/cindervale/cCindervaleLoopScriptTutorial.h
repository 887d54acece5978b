#pragma once

#include "engine/game/cindervale/cCindervaleLoopScript.h"
#include "engine/game/cindervale/cCindervaleLoopScriptModeNativeStructs.h"

// Type 10: the driving tutorial. Stages 0 to 10 teach drifting, hitting road objects, drafting
// and nitro one after another; each shows its lines in the message box and waits for 1000
// points of its skill, with hints on the HUD while the player hesitates. At the end the yes/no
// window asks whether to finish.
class cCindervaleLoopScriptTutorial : public cCindervaleLoopScript {
public:
    using tMode = cCindervaleLoopScriptTutorialNativeStruct::tStruct;
    static constexpr float SKILL_POINTS = 1000.0f;

    void registerGameModeStruct(IScriptEnvironment* environment) override;
    void stepGameMode(IScriptEnvironment* environment) override;
    void initGameMode(IScriptEnvironment* environment) override;
    void startGameMode(IScriptEnvironment* environment) override;
    void restartGameMode(IScriptEnvironment* environment) override;

    void displayTutorialMessages(IScriptEnvironment* environment);
    void setDynamicGroupVisible(tStruct* loop, bool visible);
    void setAIVisible(tStruct* loop, bool visible);

private:
    void stepStages(IScriptEnvironment* environment, tStruct* loop, tMode* mode, float dt);
    void hint(tStruct* loop, tMode* mode, const char* text);
    void askToFinish(IScriptEnvironment* environment, tStruct* loop, tMode* mode);
};
