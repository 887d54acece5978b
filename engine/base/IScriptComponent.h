#pragma once

#include "engine/kernel/IComponent.h"

#include <cstdint>

class IObject;
class IScript;
class IScriptEnvironment;
class IScriptResource;

// Runs one script class on one object (the object's script slot; objects read its environment)
// and owns the environment of that running instance. The script system's cScriptComponent
// implements it. Made through the class registry; then setResource, setObject (which needs the
// environment) and insert into the dependency graph, in this order.
class IScriptComponent : public IComponent {
public:
    // Where the script system is with the component's script.
    enum tState : int32_t {
        STATE_INIT = 0,      // init runs with the next execute
        STATE_RUNNING = 1,   // step runs with every execute
        STATE_KILL = 2,      // kill runs with the next execute; set before destruction
        STATE_RESERVED = 3,
    };

    IScriptComponent() { classId = ClassID::SCRIPT_COMPONENT; }

    // Takes the resource's script and lets it create the environment, which it answers.
    virtual IScriptEnvironment* setResource(IScriptResource* resource) = 0;
    virtual IScriptResource* getResource() = 0;
    virtual IScriptEnvironment* getEnvironment() = 0;
    virtual int32_t getState() = 0;
    virtual void setState(int32_t state) = 0;
    virtual IObject* getObject() = 0;
    // The resource's script, NULL before setResource.
    virtual IScript* getScript() = 0;
};
