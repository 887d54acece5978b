/*
 * Collects the connections that the network service accepts for it and writes what they send to
 * the log. startServer registers this object with the service, which then hands over each accepted
 * connection through addConnection. resolve reads only messages already assembled, so the
 * service's own resolve has to run for new ones to appear.
 */
#include "engine/network/cMasterServer.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/network/INetwork.h"
#include "engine/network/cNetworkConnection.h"

#include <vector>

cMasterServer::cMasterServer() : network(gKernel ? gKernel->getInstance<INetwork>(ClassID::NETWORK_NETWORK) : nullptr)
{
    classId = ClassID::NETWORK_MASTERSERVER;
}

bool cMasterServer::resolve()
{
    // Takes at most one message per connection in a call; further ones stay queued in order for
    // later calls.
    for (cNetworkConnection* connection : connections) {
        if (connection->countMessages(1) == 0)
            continue;
        // The spare zero byte ends the text. It is passed on as a C string, so it stops at the
        // first zero byte: a login with an empty name shows only "LOG".
        std::vector<char> text(connection->getMessageSize(1) + 1u, '\0');
        connection->takeMessage(1, text.data());
        LOG_DBG(NETWORK, 0, "Received:%s", escapedText(text.data()).c_str());
    }
    return true;
}

void cMasterServer::addConnection(cNetworkConnection* connection)
{
    // The pointer is only borrowed: the network service lists the connection too and deletes it in
    // its destructor.
    connections.push_back(connection);
}

void cMasterServer::removeConnection(cNetworkConnection* connection)
{
    (void)connection;
    LOG_ERR(NETWORK, "cMasterServer::removeConnection unimplemented!");
}

bool cMasterServer::startServer(const char* address, uint16_t port)
{
    state = STATE_STARTING;
    // A missing network counts as a failed registration, so the state becomes STATE_START_FAILED
    // and false is returned.
    const bool registered = network && network->registerServer(address, port, this);
    state = registered ? STATE_RUNNING : STATE_START_FAILED;
    return registered;
}

void cMasterServer::stopServer()
{
    state = STATE_STOPPING;
    if (network)
        network->unregisterServer(this);
    state = STATE_STOPPED;
}
