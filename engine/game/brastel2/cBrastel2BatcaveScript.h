#pragma once

#include "engine/game/brastel2/cBrastel2ActorScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
struct cUvData;

// The environment block of a bat cave ("brastel2BatcaveScript").
struct tBrastel2BatcaveScriptData {
    enum tState : uint8_t { STATE_ASLEEP = 0, STATE_RELEASING = 1, STATE_EMPTY = 2 };

    IScriptEnvironment* gameScriptEnvironment;
    ILevel* level;
    IObject* object;
    IObject* eyes;
    cUvData* uvData;
    float initPosition[3];
    float initRotation[9];
    float releaseTimer;
    float releaseTime;
    float radius;
    float blinkTimer;
    uint8_t state;
    uint8_t nBats;
    uint8_t isBlinking;
    char padding[1];
};

class cBrastel2BatcaveScriptNativeStruct : public NativeStruct {
public:
    cBrastel2BatcaveScriptNativeStruct();
};

// A bat cave: a still object facing one of four directions, with eyes that blink now and then.
// It sleeps until the player captures the ground under it; then it wakes ("batcaveCapturedAt
// Position", the sound "batCave") and releases its blood bats one at a time, every releaseTime
// seconds, the first at once. When the last bat has left, the eyes go out.
//
// Named calls: "prepareForFadeIn" (invisible; 1), "handlePlayerCapture" (the capture test; 1).
class cBrastel2BatcaveScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2BatcaveScriptData;

    static constexpr float CAVE_Z = 86.5f;
    static constexpr float EYES_SHUT_TIME = 0.1f;
    static constexpr const char* BAT_FILE = "/characters/bat/bloodBat.kvo";

    cBrastel2BatcaveScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // The facing (0 to 3, a quarter turn each) of a cave placed with the rotation whose first row
    // starts with the cosine and sine.
    static uint8_t facingOf(float cosine, float sine);

    void stepBlink(tData* stmp, float dt);
    void stepBatRelease(tData* stmp, float dt);
};

class cBrastel2BatcaveScriptResource : public IScriptResource {
public:
    cBrastel2BatcaveScriptResource() : IScriptResource(new cBrastel2BatcaveScript) {}
};
