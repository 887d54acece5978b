#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

class IScriptComponent;
class IScriptResource;

// What code below the script module (the level) asks of the script system singleton
// (SCRIPT_SYSTEM): script resources by name and the start, stop and calls of script components.
class IScriptSystem : public IBase {
public:
    // Appends without a duplicate test.
    virtual void addScriptComponent(IScriptComponent* component) = 0;
    virtual uint32_t getNumScriptComponents() = 0;
    virtual void registerScriptResource(IScriptResource* resource, const char* scriptName) = 0;
    // Exact, case-sensitive; NULL when absent.
    virtual IScriptResource* findScriptResource(const char* name) = 0;
    virtual int initScriptComponent(IScriptComponent* component) = 0;
    virtual int killScriptComponent(IScriptComponent* component) = 0;
    virtual void execute(IScriptComponent* component) = 0;
    // 1 handled, 0 unknown, -1 refused.
    virtual int callFunction(IScriptComponent* component, const char* functionName, const char* parameters) = 0;
    virtual IScriptComponent* getScriptComponent(uint32_t index) = 0;
};
