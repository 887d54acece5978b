#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
class ISoundInstance;
struct cUvData;

// The environment block of a catapult ("brastelCatapultScript"); the game class sets triggerObj
// before the level starts.
struct tBrastelCatapultScriptData {
    enum : int8_t { WAITING = 0, TURNING = 1, FLYING = 2, DONE = 3 };

    ILevel* level;
    IObject* object;
    cUvData* uvData;
    float initPosition[3];
    float initRotation[9];
    float objRot;
    IObject* bullet;
    float bulletPos[3];
    IScriptEnvironment* targetEnvironment;
    IScriptEnvironment* gameScriptEnvironment;
    IObject* triggerObj;
    float triggerPosition[2];
    ISoundInstance* turningSound;
    int8_t state;
    int8_t padding[3];
};

class cBrastelCatapultScriptNativeStruct : public NativeStruct {
public:
    cBrastelCatapultScriptNativeStruct();
};

// A catapult of the first castle game: when a capture takes in its trigger it picks the nearest
// tower still free to be targeted, turns until it faces across the tower, and fires one
// projectile that destroys the tower where it lands ("towerDestroyedAtPosition"). It fires at
// most once a level.
class cBrastelCatapultScript : public IScript {
public:
    using tData = tBrastelCatapultScriptData;

    static constexpr float Z = 70.0f;
    static constexpr float TURNING_SPEED = 0.349f;
    static constexpr float PROJECTILE_SPEED = 200.0f;

    cBrastelCatapultScript() { blockers = {LINK_TIMER}; }

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);

    void testTrigger(tData* stmp);
    void turn(tData* stmp, float dt);
    void fly(tData* stmp, float dt);
};

class cBrastelCatapultScriptResource : public IScriptResource {
public:
    cBrastelCatapultScriptResource() : IScriptResource(new cBrastelCatapultScript) {}
};
