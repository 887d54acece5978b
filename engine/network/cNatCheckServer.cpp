/*
 * Stubs that only log an error; resolve still answers true, so its caller sees no failure from
 * this server.
 */
#include "engine/network/cNatCheckServer.h"

#include "engine/kernel/ILog.h"

bool cNatCheckServer::resolve()
{
    LOG_ERR(NETWORK, "cNatCheckServer::resolve unimplemented!");
    return true;
}

void cNatCheckServer::addConnection(cNetworkConnection*)
{
    LOG_ERR(NETWORK, "cNatCheckServer::addConnection unimplemented!");
}

void cNatCheckServer::removeConnection(cNetworkConnection*)
{
    LOG_ERR(NETWORK, "cNatCheckServer::removeConnection unimplemented!");
}
