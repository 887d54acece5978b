/*
 * Drives registration from one table: installing walks it forward and uninstalling walks it
 * backward, so a row's place decides when its class is registered and cleared. Both directions
 * need gKernel and do nothing without it. The three factories with names of their own only wrap
 * kernelFactory for a fixed class.
 */
#include "engine/network/networkModule.h"

#include "engine/kernel/cKernel.h"
#include "engine/network/cBuildToolClient.h"
#include "engine/network/cGameServer.h"
#include "engine/network/cMasterClient.h"
#include "engine/network/cMasterServer.h"
#include "engine/network/cNatCheckClient.h"
#include "engine/network/cNatCheckServer.h"
#include "engine/network/cNetwork.h"
#include "engine/network/cNetworkConnection.h"
#include "engine/network/cNullSteam.h"
#include "engine/network/cSlaveServer.h"

#include <iterator>

namespace {

struct tModuleEntry {
    ClassID id;
    tFactory factory;
    bool instance;
};

// A new class needs just a row here, since both walks cover the whole table. The flag marks the
// rows that are singletons.
const tModuleEntry kNetworkModule[] = {
    {ClassID::STEAM, newSteam, true},
    {ClassID::GAME_SERVER, newGameServer, true},
    {ClassID::NETWORK_NETWORK, newNetwork, true},
    {ClassID::NETWORK_CONNECTION, kernelFactory<cNetworkConnection>, false},
    {ClassID::NETWORK_BUILDTOOLCLIENT, kernelFactory<cBuildToolClient>, false},
    {ClassID::NETWORK_NATCHECKCLIENT, kernelFactory<cNatCheckClient>, false},
    {ClassID::NETWORK_MASTERCLIENT, kernelFactory<cMasterClient>, false},
    {ClassID::NETWORK_NATCHECKSERVER, kernelFactory<cNatCheckServer>, false},
    {ClassID::NETWORK_SLAVESERVER, kernelFactory<cSlaveServer>, false},
    {ClassID::NETWORK_MASTERSERVER, kernelFactory<cMasterServer>, false},
};

} // namespace

IBase* newSteam()
{
    // This line decides which class stands behind ClassID::STEAM; users of the ISteam interface
    // are not affected by the choice.
    return kernelFactory<cNullSteam>();
}

IBase* newGameServer()
{
    return kernelFactory<cGameServer>();
}

IBase* newNetwork()
{
    return kernelFactory<cNetwork>();
}

void installNetworkModule()
{
    if (!gKernel)
        return;
    for (const tModuleEntry& entry : kNetworkModule)
        gKernel->install(entry.id, entry.factory, entry.instance);
}

void uninstallNetworkModule()
{
    if (!gKernel)
        return;
    // Only the id is needed to uninstall, so the factory and the flag play no part here.
    for (auto it = std::rbegin(kNetworkModule); it != std::rend(kNetworkModule); ++it)
        gKernel->uninstall(it->id);
}
