#pragma once

#include "engine/game/brastel2/cBrastel2GateScript.h"

#include <glm/glm.hpp>

#include <cstdint>

// The environment block of a dark gate ("brastel2GateDarkScript").
struct tBrastel2GateDarkScriptData {
    IScriptEnvironment* gameScriptEnvironment;
    ILevel* level;
    IObject* object;
    IObject* triggerObj;
    IObject* flashObject;
    cUvData* triggerUvData;
    cUvData* uvData;
    float initPosition[3];
    float initRotation[9];
    float triggerPosition[2];
    float animationTimer;
    float animationFps;
    uint16_t textureWidth;
    uint16_t textureHeight;
    uint8_t width;
    uint8_t height;
    uint8_t isGateClosed;
    uint8_t totalAnimationFrames;
    uint8_t animationFramesPerLine;
    uint8_t activeFrameId;
    uint8_t gateId;
    uint8_t doOpen;
    glm::vec4* gateBoundaries;
};

class cBrastel2GateDarkScriptNativeStruct : public NativeStruct {
public:
    cBrastel2GateDarkScriptNativeStruct();
};

// The dark gate: an animated gate turned by a whole quarter as it was placed; a closed one blocks
// like the gate, and a player touching it while drawing is hurt (the player's own rule). When its
// key is captured it plays "gate_dark" and, once the opening scene says so, disappears.
//
// Named calls: "prepareForFadeIn" (invisible; 1), "handlePlayerCapture" (the key test; 1),
// "isGateInTheWay" (1 blocked, -1 free).
class cBrastel2GateDarkScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2GateDarkScriptData;

    cBrastel2GateDarkScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // The whole quarter turns (0 to 4) of a gate placed with the rotation whose first row starts
    // with the cosine and sine; an odd number lies horizontal.
    static int quarterTurnsOf(float cosine, float sine);

private:
    void showFrame(tData* stmp);
};

class cBrastel2GateDarkScriptResource : public IScriptResource {
public:
    cBrastel2GateDarkScriptResource() : IScriptResource(new cBrastel2GateDarkScript) {}
};
