#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <cstdint>
#include <functional>
#include <string>

class IScriptEnvironment;

// Shares named script-environment values between the machines of a LAN game while the racing
// game is in its lobby and while a race loads (the ONLINE_GAME_ORGANIZER singleton).
class IOnlineGameOrganizer : public IDependencyNode {
public:
    IOnlineGameOrganizer() { classId = ClassID::ONLINE_GAME_ORGANIZER; }

    // Marks this machine as the host, or not.
    virtual void setServer() = 0;
    virtual void clearServer() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // register and unregister: the environment's value named by the identifier (which may carry
    // "<USERID>n</>"). A value the environment does not have is not registered.
    virtual void registerValue(IScriptEnvironment* environment, const char* identifier) = 0;
    virtual void unregisterValue(IScriptEnvironment* environment, const char* identifier) = 0;

    // On the host, each value a user sent goes through the check right after it is written and
    // before it goes on to the others: the game mends there what it does not take as sent (a
    // name another player holds). None by default.
    using tReceivedCheck = std::function<void(const std::string& name, uint8_t sender)>;
    virtual void setReceivedCheck(tReceivedCheck check) { (void)check; }
};
