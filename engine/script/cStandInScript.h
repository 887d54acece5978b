#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>
#include <vector>

// A script whose class is not at hand (a level names it, or a game's part is still to come): its
// environment is the native struct of the name, all zero, so that callers can fill and publish
// the block, and it does nothing each frame. Its link codes are the caller's.
class cStandInScript : public IScript {
public:
    cStandInScript(const char* structName, std::vector<uint32_t> blockerLinks) : structName(structName)
    {
        blockers = std::move(blockerLinks);
    }

    IScriptEnvironment* createEnvironment() override { return createNativeStructEnvironment(structName); }
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

private:
    const char* structName;
};

class cStandInScriptResource : public IScriptResource {
public:
    explicit cStandInScriptResource(const char* structName, std::vector<uint32_t> blockerLinks = {})
        : IScriptResource(new cStandInScript(structName, std::move(blockerLinks)))
    {
    }
};
