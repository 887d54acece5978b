#pragma once

#include "engine/game/brastel2/cBrastel2ActorScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
struct cUvData;

// The environment block of a grave ("brastel2GraveScript").
struct tBrastel2GraveScriptData {
    IScriptEnvironment* levelScriptEnvironment;
    ILevel* level;
    IObject* object;
    cUvData* uvData;
    float initPosition[3];
    float pos[2];
    float wakeTimer;
    float wakeTimeMin;
    float wakeTimeMax;
    float radius;
    float safeDidistanceFromObjects;
    float animationFrameDuration;
    float animationTimer;
    uint16_t textureWidth;
    uint16_t textureHeight;
    bool tainted;
    bool needRelocation;
    uint8_t activeFrameId;
    uint8_t totalFrames;
    uint8_t framesPerLine;
    uint8_t width;
    uint8_t height;
    char padding[1];
};

class cBrastel2GraveScriptNativeStruct : public NativeStruct {
public:
    cBrastel2GraveScriptNativeStruct();
};

// A grave of the zombie mode, one of its level flags: now and then it plays a short rising
// animation and raises a zombie at its place. A grave whose disc leaves the game area moves once,
// at its first step, to a free random place. Capturing the ground under it cleanses it: it
// hides, raises nothing more and reports "graveCapturedAtPosition".
//
// Named calls: "prepareForFadeIn" (invisible; 1), "handlePlayerCapture" (1 when cleansed now or
// before, -1 while it still stands; the text "true" cleanses it wherever it stands).
class cBrastel2GraveScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2GraveScriptData;

    static constexpr float GRAVE_Z = 86.75f;
    static constexpr const char* ZOMBIE_FILE = "/characters/zombie/zombie";
    // Places drawn before relocation gives up and the grave keeps its level position.
    static constexpr int MAX_RELOCATION_ATTEMPTS = 1000;

    cBrastel2GraveScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // A value from a to b (b included): a + r (b - a) / 32767.
    static float drawBetween(float a, float b);

    void stepRising(tData* stmp, float dt);
    // Moves the grave to a random free place; false (the grave stays) when none is found.
    bool randomizeLocation(tData* stmp);
    void spawnZombie(tData* stmp);
};

class cBrastel2GraveScriptResource : public IScriptResource {
public:
    cBrastel2GraveScriptResource() : IScriptResource(new cBrastel2GraveScript) {}
};
