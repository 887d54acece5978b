#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/game/common/castleFireballs.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
class ISoundInstance;
struct cUvData;

// The environment block of a black dragon ("brastelDragonBlackScript"): the green dragon's
// members and three fireballs.
struct tBrastelDragonBlackScriptData {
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
    IObject* fireballObjects[NUM_FIREBALLS];
    cUvData* fireballUvData[NUM_FIREBALLS];
    float fireballPosX[NUM_FIREBALLS];
    float fireballPosY[NUM_FIREBALLS];
    float fireballRot[NUM_FIREBALLS];
    float fireballAnimationFps;
    float fireballAnimationTimer;
    int8_t fireballActive[NUM_FIREBALLS];
    uint8_t canBeKilledByPowerup;
    int8_t active;
    int8_t lastActive;
    int8_t difficulty;
    int8_t isMovingClockwise;
    uint8_t fireballActiveFrameId[NUM_FIREBALLS];
    uint8_t fireballWidth;
    uint8_t fireballHeight;
    uint8_t fireballAnimationFramesX;
    uint8_t fireballAnimationFramesY;
    char padding[1];
    uint16_t fireballTextureWidth;
    uint16_t fireballTextureHeight;
};

class cBrastelDragonBlackScriptNativeStruct : public NativeStruct {
public:
    cBrastelDragonBlackScriptNativeStruct();
};

// The black dragon: flies as the green dragon, but homes on the player (5.25 times its turning
// speed) while a line is drawn, and every 3 seconds, once its last volley has ended, breathes a
// fan of three fireballs along its flight (0 and +-12 degrees). A fireball flies straight at 300
// units a second until it comes near the level edge or leaves the screen; the dragon or a
// fireball touching the line kills the player. Caught, it reports
// "dragonBlackCapturedAtPosition"; its fireballs fly on.
class cBrastelDragonBlackScript : public IScript {
public:
    using tData = tBrastelDragonBlackScriptData;

    static constexpr float HOMING = CASTLE_BLACK_DRAGON_STEERING;
    static constexpr float FIREBALL_SPEED = castleFireball::SPEED;
    static constexpr float FIREBALL_RADIUS = castleFireball::RADIUS;
    static constexpr float VOLLEY_PERIOD = castleFireball::FAN_PERIOD;
    static constexpr float FAN_ANGLE = castleFireball::FAN_SIDE_ANGLE;
    static constexpr const char* CONFIG_FILE = "ini/config/dragon_black.ini";

    cBrastelDragonBlackScript() { blockers = {LINK_TIMER}; }

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);

    void flyFireballs(tData* stmp, float dt);
    void breathe(tData* stmp, float dt);
    void animateFireballs(tData* stmp, float dt);
    void testPlayerLine(tData* stmp);
};

class cBrastelDragonBlackScriptResource : public IScriptResource {
public:
    cBrastelDragonBlackScriptResource() : IScriptResource(new cBrastelDragonBlackScript) {}
};
