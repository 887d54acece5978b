#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <string>

// Stands in for a registered script name that nothing can make (every castle game's scripts are
// made by their rows or menu pages, so none is left), so that a level, HUD or menu naming it
// still loads: its objects run without behaviour and every call answers 0.
// The first environment it makes says so in the log ("... is not built"). An environment gets
// the script's native struct when one is registered under the given name, so that the scripts
// that write into it (the level rules into the HUD's block) find their members.
class cCastlePendingScript : public IScript {
public:
    cCastlePendingScript(const char* scriptName, const char* structName);

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    const std::string& getScriptName() const { return scriptName; }

private:
    std::string scriptName;
    std::string structName;
    bool reported = false;
};

class cCastlePendingScriptResource : public IScriptResource {
public:
    cCastlePendingScriptResource(const char* scriptName, const char* structName)
        : IScriptResource(new cCastlePendingScript(scriptName, structName))
    {
    }
};
