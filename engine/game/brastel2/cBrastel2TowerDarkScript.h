#pragma once

#include "engine/game/brastel2/cBrastel2ActorScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
class ISoundInstance;
struct cUvData;

// The environment block of a dark tower ("brastel2TowerDarkScript"); active, canBeTargeted,
// initPosition and shootingEnabled are used by other scripts as a tower's are.
struct tBrastel2TowerDarkScriptData {
    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* playerScriptEnvironment;
    ILevel* level;
    IObject* object;
    IObject* ruinsObject;
    IObject* flashObject;
    int8_t difficulty;
    int8_t active;
    int8_t lastActive;
    int8_t canBeTargeted;
    float radius;
    float initPosition[3];
    float shootingTimer;
    float fadeTimer;
    float fadeTimeDuration;
    float bulletSpeed;
    ISoundInstance* firingSound;
    int8_t bulletActive;
    uint8_t shootingEnabled;
    uint8_t width;
    uint8_t height;
    uint16_t flashAnimationWidth;
    uint16_t flashAnimationHeight;
    uint16_t flashAnimationTextureWidth;
    uint16_t flashAnimationTextureHeight;
    uint8_t animationFramesX;
    uint8_t activeFrameId;
    uint8_t flashAnimationFramesX;
    uint8_t flashActiveFrameId;
    uint16_t textureWidth;
    uint16_t textureHeight;
    cUvData* uvData;
    cUvData* flashUvData;
    float animationTimer;
    float animationFps;
    float flashAnimationTimer;
    float flashAnimationFps;
    IObject* bulletObject;
    float bulletPosX;
    float bulletPosY;
    float bulletRot;
    float bulletScale;
    float bulletTotalRotation;
    uint8_t bulletWidth;
    uint8_t bulletHeight;
    uint8_t bulletAnimationFramesX;
    uint8_t bulletActiveFrameId;
    uint16_t bulletTextureWidth;
    uint16_t bulletTextureHeight;
    float bulletAnimationFps;
    float bulletAnimationTimer;
    cUvData* bulletUvData;
    uint16_t bulletTotalFrames;
    uint16_t animationTotalFrames;
};

class cBrastel2TowerDarkScriptNativeStruct : public NativeStruct {
public:
    cBrastel2TowerDarkScriptNativeStruct();
};

// The dark tower: a tower whose cannonball homes in on the drawing player, with a muzzle flash
// at each shot and a looping picture; when lost it fades out over fadeTimeDuration seconds. A
// ball that circles the drawing player by more than a full turn earns the merry-go-round
// achievement ("setMerryGoRound" to the achievement script).
//
// Named calls: "handlePlayerCapture" (the capture test, "towerCapturedAtPosition" ending in
// ", 2"; 1).
class cBrastel2TowerDarkScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2TowerDarkScriptData;

    static constexpr float TOWER_Z = 40.0f;
    static constexpr float FLASH_Z = 40.5f;
    static constexpr float RUINS_Z = 88.0f;
    static constexpr float BULLET_RADIUS = 4.0f;
    // How fast the ball turns toward the player, radians per second.
    static constexpr float HOMING_RATE = 2.618f;
    static constexpr uint8_t NO_FLASH = 255;
    static constexpr uint8_t MERRY_GO_ROUND_ACHIEVEMENT = 22;

    cBrastel2TowerDarkScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);

    void stepShooting(tData* stmp, tBrastel2GameScriptData* game, tBrastel2PlayerControlScriptData* player, float dt);
    void stepBullet(tData* stmp, tBrastel2GameScriptData* game, tBrastel2PlayerControlScriptData* player, float dt);
};

class cBrastel2TowerDarkScriptResource : public IScriptResource {
public:
    cBrastel2TowerDarkScriptResource() : IScriptResource(new cBrastel2TowerDarkScript) {}
};
