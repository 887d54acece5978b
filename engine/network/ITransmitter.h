#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <cstdint>

class IObject;
class IScriptEnvironment;

// Keeps a LAN race in step (the TRANSMITTER singleton): the cars simulated on this machine and
// named script-environment values go to the other machines, theirs come back. The racing game
// registers its cars and values and starts it for a LAN race.
class ITransmitter : public IDependencyNode {
public:
    ITransmitter() { classId = ClassID::TRANSMITTER; }

    virtual void start() = 0;
    // Answers false.
    virtual bool stop() = 0;
    // A car or other object by name; the third argument is not read.
    virtual void registerObject(const char* name, IObject* object, int32_t unused, int32_t userId) = 0;
    virtual void unregisterObject(IObject* object) = 0;
    // The environment's value named by the identifier (which may carry "<USERID>n</>").
    virtual void registerScriptEnvironment(IScriptEnvironment* environment, const char* identifier) = 0;
    virtual void unregisterScriptEnvironment(IScriptEnvironment* environment, const char* identifier) = 0;
};
