#pragma once

#include "engine/game/brastel2/cBrastel2ActorScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
struct cUvData;

// The environment block of a gate opening ("brastel2GateOpeningScript"). Its gate fills gatePos,
// orientation, gateId, triggerObj and doOpenPtr right after making it, and sets state 1 when the
// key is captured.
struct tBrastel2GateOpeningScriptData {
    enum tState : uint8_t {
        STATE_IDLE = 0,
        STATE_START = 1,
        STATE_KEY_SWAP = 2,
        STATE_PAUSE = 3,
        STATE_KEY_TURN = 4,
        STATE_FINISHED = 5,
    };

    ILevel* level;
    IObject* object;
    IObject* keyObject;
    IObject* triggerObj;
    cUvData* uvData;
    cUvData* keyUvData;
    float animationTimer;
    float animationFps;
    float keyTimer;
    float gatePos[2];
    uint8_t* doOpenPtr;
    uint16_t textureWidth;
    uint16_t textureHeight;
    uint8_t width;
    uint8_t height;
    uint8_t framesTotal;
    uint8_t framesPerLine;
    uint8_t activeFrameId;
    uint8_t state;
    uint8_t orientation;
    uint8_t gateId;
};

class cBrastel2GateOpeningScriptNativeStruct : public NativeStruct {
public:
    cBrastel2GateOpeningScriptNativeStruct();
};

// The short scene in which a captured key opens its gate: the animation object and the key
// picture show, the key trigger fades out while the picture shrinks into place (13 frames), a
// pause (9 frames), the gate's open flag is set, and the key turns a quarter while it fades (5
// frames). The frames are those of "animationFps" in "ini/config/gateOpening.ini"; without a
// rate the scene never ends and the gate never opens.
//
// Named calls: none (every name answers 0).
class cBrastel2GateOpeningScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2GateOpeningScriptData;

    static constexpr float OPENING_Z = 86.5f;
    static constexpr float KEY_Z = 86.0f;
    // Frames of the stages of the states 1 to 4.
    static constexpr float STAGE_FRAMES[4] = {13.0f, 13.0f, 9.0f, 5.0f};

    cBrastel2GateOpeningScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    static tData* dataOf(IScriptEnvironment* environment);
    // 1 - (1 - x)^2 with 1 - x clamped to 0 to 1: from 0 to 1, fast at first.
    static float ease(float x);

    void stepScene(tData* stmp, float dt);
};

class cBrastel2GateOpeningScriptResource : public IScriptResource {
public:
    cBrastel2GateOpeningScriptResource() : IScriptResource(new cBrastel2GateOpeningScript) {}
};
