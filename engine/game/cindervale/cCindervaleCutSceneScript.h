#pragma once

#include "engine/game/cKeyFloatInputComponent.h"
#include "engine/game/cindervale/cCindervaleCutSceneScriptNativeStruct.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>

// Any key, joystick button or mouse click of the cut scene: keyPressed becomes 1.
class cCindervaleCutSceneScriptInputComponent : public cKeyFloatInputComponent {
public:
    static constexpr uint16_t NUM_KEYS = 3;
    static const uint16_t KEYMAP[NUM_KEYS];

    explicit cCindervaleCutSceneScriptInputComponent(int32_t* keyPressed);

    void insert(cDependencyGraph* graph, int word) override { insertAfterInputSystem(graph, word); }
    void remove(cDependencyGraph* graph) override { removeFromInputSystem(graph); }
    void handleKeyevent(uint16_t index, uint32_t eventType) override;

private:
    int32_t* keyPressed;
};

// The cut scene before a race: the level's animated cameras play one after another, each cut
// fading in from a full-screen plane, the ambient sound plays and the HUD shows "Press Any
// Key" and, in turn, the bronze, silver and gold trophy times. A key ends it; the plane fades
// out again. The loop script starts it by setting running and sees its end when running
// falls back to 0.
class cCindervaleCutSceneScript : public IScript {
public:
    using tBlock = cCindervaleCutSceneScriptNativeStruct::tStruct;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    static tBlock* blockOf(IScriptEnvironment* environment);
    // The fade plane's opacity: 1 covers the picture.
    static float planeAlpha(const tBlock* block);
};

class cCindervaleCutSceneScriptResource : public IScriptResource {
public:
    cCindervaleCutSceneScriptResource() : IScriptResource(new cCindervaleCutSceneScript) {}
};
