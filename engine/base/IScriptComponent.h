#pragma once

#include "engine/kernel/IComponent.h"

class IScriptEnvironment;

// The component that runs a script on an object (slot 5), as far as objects use it. The script
// system's component implements it and adds the rest of its operations.
class IScriptComponent : public IComponent {
public:
    virtual IScriptEnvironment* getEnvironment() = 0;
};
