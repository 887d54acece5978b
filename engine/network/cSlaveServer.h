#pragma once

#include "engine/network/INetworkServer.h"

// A placeholder server node: reports that it does nothing and claims to be running.
class cSlaveServer : public INetworkServer {
public:
    cSlaveServer() { classId = ClassID::NETWORK_SLAVESERVER; }

    bool resolve() override;
    void addConnection(cNetworkConnection* connection) override;
    void removeConnection(cNetworkConnection* connection) override;
    bool startServer(const char*, uint16_t) override { return false; }
    int getState() override { return STATE_RUNNING; }
    void stopServer() override {}
};
