/*
 * Lets callers use ISteam without a branch of their own for a missing service. The overrides keep
 * none of their arguments, so calls may come in any order and repeat freely. Apart from the class
 * id set on construction, only resolve touches the object's state.
 */
#pragma once

#include "engine/network/ISteam.h"

// The online service when there is none: every operation does nothing and answers a constant,
// so no entry, confirmation or lobby ever arrives.
class cNullSteam : public ISteam {
public:
    static constexpr int NO_SERVICE = 3;

    cNullSteam() { classId = ClassID::STEAM; }

    // Succeeds although there is no service, so its absence does not count as a failed resolve.
    bool resolve() override
    {
        validate();
        return true;
    }

    int getConnectionState() override { return NO_SERVICE; }
    void keyCommandF11() override {}
    // The answer is null for each id, so test it before building a string from it.
    const char* getPlayerName(uint64_t) override { return nullptr; }
    void setAchievement(const char*) override {}
    void indicateAchievementProgress(const char*, int, int) override {}
    void setStat(const char*, int32_t) override {}
    void prepareServer() override {}
    void lobbyReady() override {}
    void requestLobbyList() override {}
    void leaveLobby() override {}
    void hostGame(const char*, void*, int, int, int, int) override {}
    void joinLobbyById(uint32_t, uint32_t) override {}
    void joinServerByAddress(uint32_t, int) override {}
    void joinServer(const char*) override {}
    void setGameDescription(const char*, const char*) override {}
    void setLobbyMemberName(int, const char*, int) override {}
    void findLeaderboard(const char*) override {}
    void downloadLeaderboardEntries(const char*, int, int, int) override {}
    void uploadLeaderboardScore(const char*, int, int, int) override {}
    void setLeaderboardEntryCallback(tLeaderboardEntryCallback, void*) override {}
};
