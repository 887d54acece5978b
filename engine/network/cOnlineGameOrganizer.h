#pragma once

#include "engine/network/IOnlineGameOrganizer.h"
#include "engine/network/sharedValues.h"

#include <cstdint>
#include <string>
#include <vector>

class IGameServer;

// Sends every registered value every frame, as user data of the LAN game server over TCP: a
// client its own values, the host all it holds (its own and those it received), so that every
// client sees every other client's values.
//
// A message (little-endian): the tag 0xFAB00001, the record count N (u32), then N shared values
// (sharedValues.h). Records are read only as far as the payload holds them. The host takes from
// a client only the values that client owns (by the link the message came over, whatever the
// records say); the host's own values and other users' are its to send.
class cOnlineGameOrganizer : public IOnlineGameOrganizer {
public:
    static constexpr uint32_t MESSAGE_TAG = 0xFAB00001;

    cOnlineGameOrganizer();

    void print() override {}
    void echo() override {}
    bool resolve() override;

    void setServer() override { host = true; }
    void clearServer() override { host = false; }
    void start() override { started = true; }
    void stop() override { started = false; }
    void registerValue(IScriptEnvironment* environment, const char* identifier) override;
    void unregisterValue(IScriptEnvironment* environment, const char* identifier) override;
    void setReceivedCheck(tReceivedCheck check) override { receivedCheck = std::move(check); }

    void setEndMarkers(bool on) { endMarkers = on; }
    bool isServer() const { return host; }
    int getNumEntries() const { return static_cast<int>(entries.size()); }

private:
    IGameServer* gameServer();
    void receiveUpdates(IGameServer* server, uint8_t localUserId);
    void sendUpdates(IGameServer* server, uint8_t localUserId);

    std::vector<uint8_t> outgoing;
    std::vector<uint8_t> received;
    std::vector<sharedValue::tEntry> entries;
    // A client hears only the host and takes what it relays; the host checks every sender.
    sharedValue::tRefusals refusals;
    tReceivedCheck receivedCheck;
    bool host = false;
    bool endMarkers = false;
    bool started = false;
};

// Factory of ONLINE_GAME_ORGANIZER.
IBase* newOnlineGameOrganizer();
