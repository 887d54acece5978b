#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <cstdint>

class cNetworkConnection;

// A server node of the network service: the service hands it the connections its listener
// accepts.
class INetworkServer : public IDependencyNode {
public:
    enum tState { STATE_STARTING = 1, STATE_START_FAILED = 2, STATE_RUNNING = 3, STATE_STOPPING = 4, STATE_STOPPED = 5 };

    INetworkServer() { classId = ClassID::NETWORK_SERVER; }

    virtual void addConnection(cNetworkConnection* connection) = 0;
    virtual void removeConnection(cNetworkConnection* connection) = 0;
    virtual bool startServer(const char* address, uint16_t port) = 0;
    virtual int getState() = 0;
    virtual void stopServer() = 0;
};
