/*
 * Replaces the network side of a LAN game with objects that open no connection. Code under test
 * calls them through the engine's interfaces, and a test then reads the public fields to see what
 * was asked and in which order. Answers come from the same fields, so a test sets up a situation
 * by writing them beforehand; hosting and killing a server also change them.
 */
#pragma once

// Doubles of the LAN game's network services for the lobby and LAN script tests: a game server
// whose user id and role the test sets and which records what it is asked, an organizer and a
// transmitter that record their starts, stops and registrations.

#include "engine/network/IGameServer.h"
#include "engine/network/IOnlineGameOrganizer.h"
#include "engine/network/ITransmitter.h"

#include <string>
#include <vector>

class cLanTestServer : public IGameServer {
public:
    bool resolve() override { return true; }
    void setMaxUsers(uint8_t count) override { maxUsers = count; }
    void setNumberOfLocalUsers(uint8_t count) override { localUsers = count; }
    uint8_t getLocalUserId() override { return localUserId; }
    // Only the request is noted; linked stays as the test left it. The name is appended to a
    // std::string, so it must not be null, as in the other calls recorded with a text.
    void connectToHost(const char* host) override { calls.push_back(std::string("connectToHost ") + host); }
    void disconnect(const char* name) override { calls.push_back(std::string("disconnect ") + name); }
    void clearUsers() override { calls.push_back("clearUsers"); }
    void connectToServer(const char* name) override { calls.push_back(std::string("connectToServer ") + name); }
    void disconnectUser(const char* address) override { calls.push_back(std::string("disconnectUser ") + address); }
    void disconnectUserId(uint8_t userId) override { calls.push_back("disconnectUserId " + std::to_string(userId)); }
    // Dropped without an entry in calls, so sent data cannot be checked here.
    void sendToAllUsers(const void*, int, uint8_t) override {}
    // Hosting takes effect at once: the local user becomes id 0 and isServer answers true from
    // then on.
    void hostLanServer(const char* name) override
    {
        calls.push_back(std::string("hostLanServer ") + name);
        localUserId = 0;
        server = true;
    }
    // Ends the server role but leaves localUserId as it is, so it is still 0 after hosting.
    void killServer() override
    {
        calls.push_back("killServer");
        server = false;
    }
    bool hasPackage() override { return false; }
    int getPackageSize() override { return 0; }
    // Leaves the caller's buffer untouched, in keeping with hasPackage, which reports nothing
    // waiting.
    void popPackage(void*) override {}
    bool isServer() override { return server; }
    // Keeps the pointer for the test to compare and does not own it; the second argument is
    // ignored.
    void setServerListEnvironment(IScriptEnvironment* environment, uint8_t) override { serverList = environment; }
    void setServerListPage(int*) override {}
    void setDisconnectedUsersEnvironment(IScriptEnvironment* environment) override { disconnected = environment; }
    void setConnectedUsersEnvironment(IScriptEnvironment* environment) override { connected = environment; }
    void setTimeoutUsersEnvironment(IScriptEnvironment* environment) override { timeouts = environment; }
    void addServer(const char*, uint32_t) override {}
    // Matches the whole text against a single address, so one server at a time can be heard.
    bool isServerHeardAt(const char* address) override { return heardAt == address; }
    bool isConnected() override { return linked; }
    uint8_t getRefusal() override { return refusal; }

    uint8_t localUserId = 255;
    uint8_t maxUsers = 5;
    std::string heardAt;
    bool server = false;
    // A client's link to its host.
    bool linked = true;
    // Why its host did not take it (a tRefusal).
    uint8_t refusal = REFUSED_NOT;
    uint8_t localUsers = 0;
    IScriptEnvironment* serverList = nullptr;
    IScriptEnvironment* disconnected = nullptr;
    IScriptEnvironment* connected = nullptr;
    IScriptEnvironment* timeouts = nullptr;
    // One entry for each recorded call, the method's name and then its argument, if any, after a
    // space, as in "disconnectUserId 3".
    std::vector<std::string> calls;
};

// start and stop do not look at the host flag, so a test can check the role and the running state
// separately.
class cLanTestOrganizer : public IOnlineGameOrganizer {
public:
    bool resolve() override { return true; }
    void setServer() override { host = true; }
    void clearServer() override { host = false; }
    void start() override { started = true; }
    void stop() override { started = false; }
    // Copies the identifier and ignores the environment. The two lists are independent logs:
    // registering and then unregistering "a" leaves it in both, and repeats are kept.
    void registerValue(IScriptEnvironment*, const char* identifier) override { registered.push_back(identifier); }
    void unregisterValue(IScriptEnvironment*, const char* identifier) override { unregistered.push_back(identifier); }

    bool host = false;
    bool started = false;
    std::vector<std::string> registered;
    std::vector<std::string> unregistered;
};

class cLanTestTransmitter : public ITransmitter {
public:
    bool resolve() override { return true; }
    void start() override { started = true; }
    // Answers false whether or not it was running; the effect shows in started.
    bool stop() override
    {
        started = false;
        return false;
    }
    // Objects leave no trace here; only script environments are logged, by identifier.
    void registerObject(const char*, IObject*, int32_t, int32_t) override {}
    void unregisterObject(IObject*) override {}
    void registerScriptEnvironment(IScriptEnvironment*, const char* identifier) override { registered.push_back(identifier); }
    void unregisterScriptEnvironment(IScriptEnvironment*, const char* identifier) override
    {
        unregistered.push_back(identifier);
    }

    bool started = false;
    std::vector<std::string> registered;
    std::vector<std::string> unregistered;
};
