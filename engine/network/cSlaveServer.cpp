/*
 * Logs an error from each of the three methods; no connection is kept, and resolve still returns
 * true after its line.
 */
#include "engine/network/cSlaveServer.h"

#include "engine/kernel/ILog.h"

bool cSlaveServer::resolve()
{
    LOG_ERR(NETWORK, "cSlaveServer::resolve unimplemented!");
    return true;
}

void cSlaveServer::addConnection(cNetworkConnection*)
{
    LOG_ERR(NETWORK, "cSlaveServer::addConnection unimplemented!");
}

void cSlaveServer::removeConnection(cNetworkConnection*)
{
    LOG_ERR(NETWORK, "cSlaveServer::removeConnection unimplemented!");
}
