#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <cstdint>

class IScriptEnvironment;

// The LAN game server: one machine hosts, announcing itself by broadcast and greeting each
// client, the others list the hosts they hear and join one. All socket work happens in
// resolve, once per frame.
class IGameServer : public IDependencyNode {
public:
    IGameServer() { classId = ClassID::GAME_SERVER; }

    virtual void setMaxUsers(uint8_t count) = 0;
    // Places that many players of this machine in the host's user slots.
    virtual void setNumberOfLocalUsers(uint8_t count) = 0;
    // 0 on a host, the id from the welcome on a client, 255 before.
    virtual uint8_t getLocalUserId() = 0;
    // "255.255.255.255" opens the listener for announcements; any other text joins that host.
    virtual void connectToHost(const char* host) = 0;
    // Leaves the listed server of that name.
    virtual void disconnect(const char* serverName) = 0;
    // Closes every user's sockets and forgets all users.
    virtual void clearUsers() = 0;
    // Joins the listed server of that name.
    virtual void connectToServer(const char* serverName) = 0;
    // "255.255.255.255" closes the announcement listener; any other text drops the users at that
    // address, telling them first.
    virtual void disconnectUser(const char* address) = 0;
    // Drops the user of that id as disconnectUser drops the users at an address.
    virtual void disconnectUserId(uint8_t userId) { (void)userId; }
    // Queues the bytes as a user-data package for every user, over TCP (1) or UDP (0).
    virtual void sendToAllUsers(const void* data, int length, uint8_t viaTcp) = 0;
    virtual void hostLanServer(const char* serverName) = 0;
    virtual void killServer() = 0;
    // A client: whether it holds a connection to a host (welcomed or not yet).
    virtual bool isConnected() { return true; }
    // A host: whether its listening and package sockets are open, so that others can join.
    virtual bool isListening() { return isServer(); }
    // A player: whether its listener for the hosts' announcements is open (another program may
    // hold its port), so that the list of games fills.
    virtual bool isHearingHosts() { return !isServer(); }
    // The received user data, oldest first.
    virtual bool hasPackage() = 0;
    virtual int getPackageSize() = 0;
    virtual void popPackage(void* buffer) = 0;
    // The user id of the peer the oldest package came from, as this machine knows its link (the
    // package itself does not say); 255 when it is not known.
    virtual uint8_t getPackageSender() { return 255; }
    virtual bool isServer() = 0;
    // The script environments the server writes its lists into (NULL: none).
    virtual void setServerListEnvironment(IScriptEnvironment* environment, uint8_t serversPerPage) = 0;
    // May lower the caller's page when the list does not reach it.
    virtual void setServerListPage(int* page) = 0;
    virtual void setDisconnectedUsersEnvironment(IScriptEnvironment* environment) = 0;
    virtual void setConnectedUsersEnvironment(IScriptEnvironment* environment) = 0;
    virtual void setTimeoutUsersEnvironment(IScriptEnvironment* environment) = 0;
    // Adds or refreshes a server-list entry; the address has its first octet in the high byte.
    virtual void addServer(const char* name, uint32_t address) = 0;
    // Whether a server announced itself from that address (dotted text) lately.
    virtual bool isServerHeardAt(const char* address) { (void)address; return false; }
    // Why the host this client tried last closed the link before taking it (REFUSED_NOT: it did
    // not, or did not say).
    enum tRefusal : uint8_t { REFUSED_NOT = 0, REFUSED_ADDRESS_CONNECTED = 1, REFUSED_FULL = 2 };
    virtual uint8_t getRefusal() { return REFUSED_NOT; }
};
