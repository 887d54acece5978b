#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

// A race script whose class is not built yet: its environment is the script's native struct (all
// zero) so that the race can fill and publish it, and it does nothing each frame.
class cCindervaleStandInScript : public IScript {
public:
    explicit cCindervaleStandInScript(const char* structName) : structName(structName) {}

    IScriptEnvironment* createEnvironment() override { return createNativeStructEnvironment(structName); }
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

private:
    const char* structName;
};

class cCindervaleStandInScriptResource : public IScriptResource {
public:
    explicit cCindervaleStandInScriptResource(const char* structName)
        : IScriptResource(new cCindervaleStandInScript(structName))
    {
    }
};
