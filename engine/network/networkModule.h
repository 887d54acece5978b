#pragma once

// The network module's entries in the class registry: the online service, the LAN game server
// and the network service as singletons (made in that order), and the factories of the
// connection, the clients and the servers. Uninstalling clears them in reverse order and
// deletes the singletons; it is harmless when the module was never installed.
void installNetworkModule();
void uninstallNetworkModule();

class IBase;
IBase* newSteam();
IBase* newGameServer();
IBase* newNetwork();
