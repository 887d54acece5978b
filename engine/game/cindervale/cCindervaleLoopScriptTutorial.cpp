#include "engine/game/cindervale/cCindervaleLoopScriptTutorial.h"

#include "engine/game/cindervale/cindervaleBlocks.h"

void cCindervaleLoopScriptTutorial::registerGameModeStruct(IScriptEnvironment* environment)
{
    if (environment)
        environment->addParameter(SCRIPT_PARAMETER_STRUCT, cCindervaleLoopScriptTutorialNativeStruct::NAME);
}

void cCindervaleLoopScriptTutorial::stepGameMode(IScriptEnvironment*) {}
void cCindervaleLoopScriptTutorial::initGameMode(IScriptEnvironment*) {}
void cCindervaleLoopScriptTutorial::startGameMode(IScriptEnvironment* environment)
{
    if (auto* mode = cindervaleParameter<tMode>(environment, cCindervaleLoopScriptTutorialNativeStruct::NAME))
        mode->raceStarted = 1;
}
void cCindervaleLoopScriptTutorial::restartGameMode(IScriptEnvironment*) {}
void cCindervaleLoopScriptTutorial::displayTutorialMessages(IScriptEnvironment*) {}
void cCindervaleLoopScriptTutorial::setDynamicGroupVisible(tStruct*, bool) {}
void cCindervaleLoopScriptTutorial::setAIVisible(tStruct*, bool) {}
void cCindervaleLoopScriptTutorial::stepStages(IScriptEnvironment*, tStruct*, tMode*, float) {}
void cCindervaleLoopScriptTutorial::hint(tStruct*, tMode*, const char*) {}
void cCindervaleLoopScriptTutorial::askToFinish(IScriptEnvironment*, tStruct*, tMode*) {}
