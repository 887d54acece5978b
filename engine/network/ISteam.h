#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <cstdint>

// The engine's interface to an online game service: leaderboards, achievements, statistics
// and lobbies. Callers must work when nothing ever answers: boards stay empty, achievements
// unconfirmed, lobbies unformed.
class ISteam : public IDependencyNode {
public:
    // One downloaded leaderboard entry: the user data given with the call-back, the entry's
    // rank, its player's 64-bit id and its score.
    using tLeaderboardEntryCallback = void (*)(void* userData, int rank, uint64_t userId, int score);

    ISteam() { classId = ClassID::STEAM; }

    // 0 connecting, 1 connected; other values mean no service.
    virtual int getConnectionState() = 0;
    virtual void keyCommandF11() = 0;
    // The display name of a player, NULL when unknown.
    virtual const char* getPlayerName(uint64_t userId) = 0;
    virtual void setAchievement(const char* apiName) = 0;
    virtual void indicateAchievementProgress(const char* apiName, int value, int maximum) = 0;
    virtual void setStat(const char* name, int32_t value) = 0;
    virtual void prepareServer() = 0;
    virtual void lobbyReady() = 0;
    virtual void requestLobbyList() = 0;
    virtual void leaveLobby() = 0;
    virtual void hostGame(const char* serverName, void* description, int port, int gamePort, int flags,
                          int queryPort) = 0;
    virtual void joinLobbyById(uint32_t lobbyIdLow, uint32_t lobbyIdHigh) = 0;
    virtual void joinServerByAddress(uint32_t address, int port) = 0;
    virtual void joinServer(const char* serverName) = 0;
    virtual void setGameDescription(const char* key, const char* value) = 0;
    virtual void setLobbyMemberName(int place, const char* name, int flags) = 0;
    virtual void findLeaderboard(const char* name) = 0;
    // first: 0 from the top, negative around the player; tab: the kind of request (0 to 2).
    virtual void downloadLeaderboardEntries(const char* name, int first, int count, int tab) = 0;
    virtual void uploadLeaderboardScore(const char* name, int score, int detail, int method) = 0;
    // NULL removes the call-back.
    virtual void setLeaderboardEntryCallback(tLeaderboardEntryCallback callback, void* userData) = 0;
};
