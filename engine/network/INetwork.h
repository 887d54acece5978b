#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <cstdint>

class cNetworkConnection;
class INetworkServer;

// The network service: owns listeners and connections and serves all of them in one pass per
// resolve.
class INetwork : public IDependencyNode {
public:
    enum tMode { MODE_RELIABLE_NONAT = 2 };

    INetwork() { classId = ClassID::NETWORK; }

    // Sets up a listener on the address (NULL = any) and port.
    virtual bool bind(const char* address, uint16_t port) = 0;
    // Hands the connections of the listener on that address and port to the server node.
    virtual bool registerServer(const char* address, uint16_t port, INetworkServer* server) = 0;
    // Releases a server node again.
    virtual bool unregisterServer(INetworkServer* server) = 0;
    // Opens a connection; NULL for a mode the service does not offer. The service keeps the
    // connection in its list until closeConnection, after which it belongs to the caller.
    virtual cNetworkConnection* initConnection(const char* address, uint16_t port, int mode) = 0;
    virtual void closeConnection(cNetworkConnection* connection) = 0;
};
