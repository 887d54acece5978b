#include "engine/game/cindervale/cCindervale.h"

#include "engine/kernel/ILog.h"

// The race screen's scripts (HUD, summary screen, achievements, cut scene) come with the front
// end; until then the race runs without them and each set-up says so.

void cCindervale::initHud()
{
    LOG_DBG(GAME, 1, "<cCindervaleHudScriptResource> is not built: the race has no HUD.");
}

void cCindervale::initSummaryScreen()
{
    LOG_DBG(GAME, 1, "<cCindervaleSummaryScreenScriptResource> is not built: no summary screen.");
}

void cCindervale::initAchievementScript()
{
    LOG_DBG(GAME, 1, "<cCindervaleAchievementScriptResource> is not built: no achievements.");
}

void cCindervale::initCutSceneCameras()
{
    LOG_DBG(GAME, 1, "<cCindervaleCutSceneScriptResource> is not built: no cut scene.");
}
