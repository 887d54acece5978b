#pragma once

#include "engine/game/cModuleScript.h"
#include "engine/script/IScriptResource.h"

#include <memory>

class cVoskCharacterControlScriptInputComponent;

// The character's script only declares the parameter block that its control component reads
// and writes: the key floats, the wall probes "distanceToWall" and "wallHeight", and
// "stepOffset". It runs nothing itself.
class cVoskCharacterControlScript : public cModuleScript {
public:
    cVoskCharacterControlScript();
    ~cVoskCharacterControlScript() override;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}

    cVoskCharacterControlScriptInputComponent* getInputComponent() { return inputComponent.get(); }

private:
    std::unique_ptr<cVoskCharacterControlScriptInputComponent> inputComponent;
};

class cVoskCharacterControlScriptResource : public IScriptResource {
public:
    cVoskCharacterControlScriptResource() : IScriptResource(new cVoskCharacterControlScript) {}
};

// A point light that circles (not made by the module): with t the clock's seconds, s = sin 5t
// and c = cos 5t, "rot" rows (s, c, 0), (c, -s, 0), (0, 0, -1) and "pos" (10 s, -10 c, 5).
class cVoskPointLightAnimScript : public cModuleScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment* environment) override;
};
