#pragma once

#include "engine/game/brastel2/brastel2ScriptHelpers.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IBrastel2Profile;

// One row of the online board as the page's labels show it.
struct tBrastel2LeaderboardRow {
    static constexpr int MAX_NAME_LANGTH = 128;
    static constexpr int MAX_SCORE_LENGTH = 10;
    static constexpr int MAX_RANK_LENGTH = 7;

    char name[MAX_NAME_LANGTH];
    char score[MAX_SCORE_LENGTH];
    char rank[MAX_RANK_LENGTH];
};

// The environment block of the leaderboard page ("brastel2MenuLeaderboardPageScript").
struct tBrastel2MenuLeaderboardPageData {
    static constexpr int NUM_TABS = 3;
    static constexpr int NUM_ENTRIES = 12;

    ILevel* level;
    IObject* tabObj;
    IBrastel2Profile* profile;
    IScriptComponent* tabScriptComponents[NUM_TABS];
    float tabPositions[NUM_TABS][2];
    float tabZ;
    uint8_t activeTabId;
    uint8_t nLeaderboardEntries;
    uint8_t isComingFromFinalWin;
    char padding[1];
    tBrastel2LeaderboardRow entries[NUM_ENTRIES];
};

class cBrastel2MenuLeaderboardPageScriptNativeStruct : public NativeStruct {
public:
    cBrastel2MenuLeaderboardPageScriptNativeStruct();
};

// The online board "Hall of Fame" ("leaderboard"): the player's best total goes up on "onShow";
// twelve rows of the global top, the rows around the player or the player's friends come back
// through the service's call-back. Without an online service (none is installed for the
// castle games) the rows stay empty.
class cBrastel2MenuLeaderboardPageScript : public IScript {
public:
    using tData = tBrastel2MenuLeaderboardPageData;
    static constexpr const char* BOARD = "Hall of Fame";

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // The service's call-back for one downloaded entry; the user data is the page's environment.
    static void onLeaderboardEntry(void* userData, int rank, uint64_t userId, int score);

private:
    static void request(tData* stmp, int first, int tab);
};

// The eight best totals of the profile file ("high_scores"), "Anonymous" with 0 where there are
// fewer.
class cBrastel2MenuHighScoresPageScript : public IScript {
public:
    static constexpr int NUM_ROWS = 8;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

using cBrastel2MenuLeaderboardPageScriptResource = tBrastel2ScriptResource<cBrastel2MenuLeaderboardPageScript>;
using cBrastel2MenuHighScoresPageScriptResource = tBrastel2ScriptResource<cBrastel2MenuHighScoresPageScript>;
