#pragma once

#include "engine/game/brastel2/cBrastel2DragonScript.h"
#include "engine/game/common/castleFireballs.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
class ISoundInstance;
struct cUvData;

// The environment block of a black dragon ("brastel2DragonBlackScript").
struct tBrastel2DragonBlackScriptData {
    static constexpr int NUM_FIREBALLS = 3;

    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* playerScriptEnvironment;
    ILevel* level;
    IObject* object;
    float speed;
    float radius;
    float objectPos[3];
    float initPosition[3];
    float initRotation[9];
    float rot;
    float rotationSpeed;
    float shootingTimer;
    ISoundInstance* firingSound;
    cUvData* uvData;
    float animationFps;
    float animationTimer;
    uint8_t animationFramesX;
    uint8_t animationFramesY;
    uint16_t activeFrameId;
    uint16_t textureWidth;
    uint16_t textureHeight;
    uint16_t width;
    uint16_t height;
    uint8_t canBeKilledByPowerup;
    uint8_t deathAnimationFramesX;
    uint8_t deathAnimationFramesY;
    uint8_t deathAnimationActiveFrameId;
    uint16_t deathAnimationTextureWidth;
    uint16_t deathAnimationTextureHeight;
    uint16_t deathAnimationWidth;
    uint16_t deathAnimationHeight;
    float deathAnimationFps;
    cUvData* deathAnimationUvData;
    IObject* deathAnimationObj;
    IObject* fireballObjects[NUM_FIREBALLS];
    cUvData* fireballUvData[NUM_FIREBALLS];
    float fireballPosX[NUM_FIREBALLS];
    float fireballPosY[NUM_FIREBALLS];
    float fireballRot[NUM_FIREBALLS];
    float fireballAnimationFps;
    float fireballAnimationTimer;
    int8_t fireballActive[NUM_FIREBALLS];
    int8_t active;
    int8_t lastActive;
    int8_t difficulty;
    int8_t isMovingClockwise;
    uint8_t fireballActiveFrameId[NUM_FIREBALLS];
    uint8_t fireballWidth;
    uint8_t fireballHeight;
    uint8_t fireballAnimationFramesX;
    uint8_t fireballAnimationFramesY;
    uint16_t fireballTextureWidth;
    uint16_t fireballTextureHeight;
    char padding[2];
};

class cBrastel2DragonBlackScriptNativeStruct : public NativeStruct {
public:
    cBrastel2DragonBlackScriptNativeStruct();
};

// The black dragon: it flies like the other dragons, steers hard toward a drawing player and
// every 3 seconds breathes a fan of three fireballs along its heading. Its body and its
// fireballs hurt the capture line.
//
// Named calls: "handlePlayerCapture" (the capture test, "dragonBlackCapturedAtPosition"; 1).
class cBrastel2DragonBlackScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2DragonBlackScriptData;

    static constexpr float FAN_INTERVAL = castleFireball::FAN_PERIOD;
    static constexpr float FIREBALL_SPEED = castleFireball::SPEED;
    static constexpr float FIREBALL_RADIUS = castleFireball::RADIUS;

    cBrastel2DragonBlackScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);

    void stepFireballs(tData* stmp, tBrastel2GameScriptData* game, float dt);
    // The fan leaves when its timer has run out and no fireball of the last one flies.
    void stepFan(tData* stmp, float dt);
};

class cBrastel2DragonBlackScriptResource : public IScriptResource {
public:
    cBrastel2DragonBlackScriptResource() : IScriptResource(new cBrastel2DragonBlackScript) {}
};
