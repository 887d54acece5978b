#pragma once

#include "engine/kernel/IDependencyNode.h"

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
};
