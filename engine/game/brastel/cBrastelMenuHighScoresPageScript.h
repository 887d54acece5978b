#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>

// The result pages of the first castle game's menu: the eight best totals of the profile file
// ("high_scores"), the online board "Hall of Fame" in three views ("leaderboard"), and the twelve
// achievements of the current profile ("achievements").
class cBrastelMenuHighScoresPageScript : public IScript {
public:
    static constexpr int NUM_ROWS = 8;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

// Without an online service (this system has none) the rows stay empty.
class cBrastelMenuLeaderboardPageScript : public IScript {
public:
    static constexpr int NUM_ROWS = 12;
    static constexpr const char* BOARD = "Hall of Fame";

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    // The service's call-back for one downloaded entry; the user data is the page's environment.
    static void onLeaderboardEntry(void* userData, int rank, uint64_t userId, int score);
};

class cBrastelMenuAchievementsPageScript : public IScript {
public:
    static constexpr const char* ACHIEVEMENT_OBJECTS[12] = {
        "achievement_FlawlessVictory", "achievement_MissionImpossible", "achievement_TheCollector",
        "achievement_ZooMaster",       "achievement_DragonMaster",      "achievement_Collector",
        "achievement_PoweredUp",       "achievement_TripleX",           "achievement_FaceOff",
        "achievement_OneMore",         "achievement_AllBirdsWithOneStone", "achievement_DragonCrisis"};

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

class cBrastelMenuHighScoresPageScriptResource : public IScriptResource {
public:
    cBrastelMenuHighScoresPageScriptResource() : IScriptResource(new cBrastelMenuHighScoresPageScript) {}
};
class cBrastelMenuLeaderboardPageScriptResource : public IScriptResource {
public:
    cBrastelMenuLeaderboardPageScriptResource() : IScriptResource(new cBrastelMenuLeaderboardPageScript) {}
};
class cBrastelMenuAchievementsPageScriptResource : public IScriptResource {
public:
    cBrastelMenuAchievementsPageScriptResource() : IScriptResource(new cBrastelMenuAchievementsPageScript) {}
};
