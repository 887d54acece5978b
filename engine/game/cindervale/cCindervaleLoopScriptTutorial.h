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
    // A stage's message lines are looked up as this refname with the stage and the line (0 to
    // 6); stages 0 to 9 show a message, stage 10 asks whether to finish.
    static constexpr const char* MESSAGE_KEY = "tutorial_%u_%u";
    static constexpr unsigned NUM_MESSAGE_STAGES = 10;
    // The hint of each skill stage (drifting, hitting objects, drafting): the refname is the
    // pattern filled with SKILL_POINTS.
    enum tSkill { SKILL_DRIFT, SKILL_OBJECTS, SKILL_DRAFT, NUM_SKILLS };
    static constexpr const char* SKILL_HINTS[NUM_SKILLS] = {
        "Try to drift at least %.0f scores total.",
        "Try to hit the objects on the road to score %.0f total points or more.",
        "Try to stay behind your opponent for at least %.0f total draft score.",
    };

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
