#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

// The script of objects that have nothing to do at run time (bullets, cannonballs, captures,
// deaths, keys): no links, no parameters, every call answers 0. Each of its names gets a
// resource and a script object of its own.
class cBrastel2EmptyScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }
};

class cBrastel2EmptyScriptResource : public IScriptResource {
public:
    cBrastel2EmptyScriptResource() : IScriptResource(new cBrastel2EmptyScript) {}
};
