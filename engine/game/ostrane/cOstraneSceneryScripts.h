#pragma once

#include "engine/script/IScript.h"

// Two decorative scripts of the space scene, turning with the clock (t, the kernel timer's
// seconds since start). The module's init does not create them.

// "rot" turns about z: rows (cos -t, -sin -t, 0), (sin -t, cos -t, 0), (0, 0, 1).
class cOstraneBattleCruiserScript : public IScript {
public:
    cOstraneBattleCruiserScript();

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }
};

// "rot" spins the planet about y, upside down: rows (sin -t, 0, cos -t), (0, -1, 0),
// (cos -t, 0, -sin -t); "pos" stays at (-5000, 0, 0).
class cOstranePlanetScript : public IScript {
public:
    cOstranePlanetScript();

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }
};
