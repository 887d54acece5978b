#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

class INetwork;
class cNetworkConnection;

// Logs an account in at a master server over one connection of the network service. The
// login goes out as a channel-1 message "LOG", name length, name, password length, password;
// the server answers "LOGOk" or "LOGErr" on channel 1.
class cMasterClient : public IBase {
public:
    enum tLoginState { LOGIN_WAITING = 0, LOGIN_FAILED = 1, LOGIN_OK = 2 };
    static constexpr uint16_t MASTER_SERVER_PORT = 9010;
    static constexpr int MAX_TEXT_LENGTH = 255;

    cMasterClient();
    ~cMasterClient() override;

    // Connects to the master server at the address; answers the connection's state.
    virtual int connect(const char* address);
    virtual void disconnect();
    // The connection's state; 2 (open) without a connection.
    virtual int getConnectionState();
    virtual void login(const char* accountName, const char* password);
    // Takes the server's answer when there is one; answers the login state.
    virtual int getLoginState();

    // The master server's port; tests move it off the fixed one.
    void setPort(uint16_t value) { port = value; }

private:
    int loginState = LOGIN_FAILED;
    INetwork* network;
    cNetworkConnection* connection = nullptr;
    uint16_t port = MASTER_SERVER_PORT;
};
