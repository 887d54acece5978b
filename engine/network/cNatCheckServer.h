#pragma once

#include "engine/network/INetworkServer.h"

// A placeholder for the NAT-check server: reports that it does nothing and claims to be running.
class cNatCheckServer : public INetworkServer {
public:
    cNatCheckServer() { classId = ClassID::NETWORK_NATCHECKSERVER; }

    bool resolve() override;
    void addConnection(cNetworkConnection* connection) override;
    void removeConnection(cNetworkConnection* connection) override;
    bool startServer(const char*, uint16_t) override { return false; }
    int getState() override { return STATE_RUNNING; }
    void stopServer() override {}
};
