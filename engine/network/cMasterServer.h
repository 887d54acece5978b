#pragma once

#include "engine/network/INetworkServer.h"

#include <vector>

class INetwork;

// The server side of the master-server login: logs what its connections send on channel 1.
class cMasterServer : public INetworkServer {
public:
    cMasterServer();

    bool resolve() override;

    void addConnection(cNetworkConnection* connection) override;
    void removeConnection(cNetworkConnection* connection) override;
    bool startServer(const char* address, uint16_t port) override;
    int getState() override { return state; }
    void stopServer() override;

private:
    int state = 0;
    INetwork* network;
    std::vector<cNetworkConnection*> connections;
};
