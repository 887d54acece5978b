#pragma once

#include "engine/game/brastel2/cBrastel2ActorScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
class ISoundInstance;
struct cUvData;

// The environment block of a catapult ("brastel2CatapultScript").
struct tBrastel2CatapultScriptData {
    ILevel* level;
    IObject* object;
    cUvData* uvData;
    float initPosition[3];
    float initRotation[9];
    float objRot;
    float rotationSpeed;
    IObject* bullet;
    float bulletPos[3];
    IScriptEnvironment* targetEnvironment;
    IScriptEnvironment* gameScriptEnvironment;
    IObject* triggerObj;
    float triggerPosition[2];
    ISoundInstance* turningSound;
    float flareFlashTime;
    uint8_t flareFlashCounter;
    int8_t state;
    int8_t markerCounter;
    uint8_t numMarkerAnimations;
    IObject* markerObject;
    float markerAniamtionTimer;
    float markerFadeDuration;
    float markerRotationDuration;
    float markerRotationSpeed;
    float markerRotationTimer;
    float markerStartTime;
    float markerZoomDuration;
    float markerZoomFactor;
    float fadeDuration;
};

class cBrastel2CatapultScriptNativeStruct : public NativeStruct {
public:
    cBrastel2CatapultScriptNativeStruct();
};

// A catapult on the player's side: a flare pulses on its spot and a marker spins there for a
// while. A capture holding the spot makes it choose the nearest enemy it may target (tower, dark
// tower, ballista, magic orb; the first kind wins a tie), turn towards it and destroy it with one
// stone. It fires once a level and never hurts the player.
//
// Named calls: "handlePlayerCapture" (the trigger test; 1), "prepareForFadeIn" (1).
class cBrastel2CatapultScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2CatapultScriptData;

    enum tState : int8_t { STATE_WAITING = 0, STATE_TURNING = 1, STATE_SHOOTING = 2, STATE_DONE = 3 };

    static constexpr float CATAPULT_Z = 70.0f;
    static constexpr float STONE_SPEED = 200.0f;
    // A capture line this close to the spot triggers the catapult.
    static constexpr float TRIGGER_REACH = 5.0f;
    static constexpr int FLARE_PULSES = 3;

    cBrastel2CatapultScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    static void readConfig(tData* stmp);
    // The nearest targetable, standing enemy of the level to the point, or NULL.
    static IScriptEnvironment* findTarget(ILevel* level, float x, float y);
    // Whether the environment is still one of the level's targets (the editor deletes objects
    // while the game runs).
    static bool isTargetInLevel(ILevel* level, IScriptEnvironment* environment);
    // The trigger test of a capture: chooses the target and reports the trigger.
    void trigger(tData* stmp);

    void stepFrame(tData* stmp, float dt);
    void stepFlarePulse(tData* stmp, float dt);
    void stepMarker(tData* stmp, float dt);
    void stepTurning(tData* stmp, float dt);
    void stepShooting(tData* stmp, float dt);
};

class cBrastel2CatapultScriptResource : public IScriptResource {
public:
    cBrastel2CatapultScriptResource() : IScriptResource(new cBrastel2CatapultScript) {}
};
