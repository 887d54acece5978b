#pragma once

#include "engine/network/INetwork.h"

#include <string>
#include <vector>

// The network service over the kernel's socket wrappers. Each resolve polls every listener and
// connection once without waiting: accepts, reads at most RECEIVE_SIZE bytes per connection,
// sends from each connection's queue, settles connects in progress.
class cNetwork : public INetwork {
public:
    static constexpr int RECEIVE_SIZE = 5;
    // At most this many sockets take part in one pass.
    static constexpr int MAX_SELECTED = 64;

    cNetwork();
    // Closes and deletes the connections still listed, and the listeners.
    ~cNetwork() override;

    bool resolve() override;

    bool bind(const char* address, uint16_t port) override;
    bool registerServer(const char* address, uint16_t port, INetworkServer* server) override;
    bool unregisterServer(INetworkServer* server) override;
    cNetworkConnection* initConnection(const char* address, uint16_t port, int mode) override;
    void closeConnection(cNetworkConnection* connection) override;

    int getConnectionCount() const { return static_cast<int>(connections.size()); }

private:
    struct tListener {
        bool anyAddress;
        std::string address;
        int port;
        std::vector<INetworkServer*> servers;
        int socket;
    };

    void receive(cNetworkConnection* connection);
    void send(cNetworkConnection* connection);
    void accept(tListener& listener);

    std::vector<tListener> listeners;
    std::vector<cNetworkConnection*> connections;
    uint8_t receiveBuffer[RECEIVE_SIZE];
};
