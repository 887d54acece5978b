#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <cstddef>
#include <cstdint>

// The script the menu file's game commands reach ("brastelMenuScript"): "initMenu", "killMenu",
// "initGame" and "killGame" (queued by the menu for the next pass), "pauseGame" and
// "unpauseGame". Its environment carries what passes between the menu and a level: the
// territory and castle chosen, the lives and score carried to the next castle, and the flags
// "continue", "justConquered" and "wasPreviouslyConquered". It does nothing per frame.
class cBrastelMenuScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    // The level file of a territory and castle (both from 0); the tutorial's for 254.
    static void levelFileName(int32_t territory, int32_t castle, char* file, size_t size);
    // Queued when a level did not load: the menu sequence back to the map.
    static void backToTheMapCB();
};

class cBrastelMenuScriptResource : public IScriptResource {
public:
    cBrastelMenuScriptResource() : IScriptResource(new cBrastelMenuScript) {}
};
