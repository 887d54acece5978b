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
struct tBrastelGameScriptData;
struct tBrastelPlayerControlScriptData;

// The environment block of a tower ("brastelTowerScript"). A catapult reads canBeTargeted,
// active and initPosition and clears active when its shot lands.
struct tBrastelTowerScriptData {
    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* playerScriptEnvironment;
    ILevel* level;
    IObject* object;
    int8_t difficulty;
    int8_t active;
    int8_t lastActive;
    int8_t canBeTargeted;
    float radius;
    float initPosition[3];
    float shootingTimer;
    ISoundInstance* firingSound;
    ISoundInstance* turretExplosionSound;
    IObject* turretExplosionObject;
    float turretExplosionTimer;
    cUvData* turretExplosionUvData;
    float turretExplosionFps;
    uint16_t turretExplosionTextureWidth;
    uint16_t turretExplosionTextureHeight;
    uint8_t turretExplosionWidth;
    uint8_t turretExplosionHeight;
    uint8_t turretExplosionFramesX;
    uint8_t turretExplosionFramesY;
    uint8_t activeTurretExplosionFrameId;
    int8_t bulletActive;
    uint8_t width;
    uint8_t height;
    uint16_t textureWidth;
    uint16_t textureHeight;
    cUvData* uvData;
    IObject* bulletObject;
    float bulletPosX;
    float bulletPosY;
    float bulletRot;
    uint8_t shootingEnabled;
    char padding[3];
};

class cBrastelTowerScriptNativeStruct : public NativeStruct {
public:
    cBrastelTowerScriptNativeStruct();
};

// A tower of the first castle game: while the player draws a line it fires one bullet at a
// time at where the player stands; the line must keep its distance from the tower and the
// bullet. A capture that takes it in or passes within its radius ("handlePlayerCapture") or a
// catapult's shot (active cleared) makes it explode; the first is reported to the level rules
// as "towerCapturedAtPosition".
class cBrastelTowerScript : public IScript {
public:
    using tData = tBrastelTowerScriptData;

    static constexpr float Z = 40.0f;
    static constexpr float BULLET_RADIUS = 4.0f;
    static constexpr float BULLET_SPEED = 200.0f;
    static constexpr float FIELD_WIDTH = 1024.0f;
    static constexpr float FIELD_HEIGHT = 768.0f;
    static constexpr const char* CONFIG_FILE = "ini/config/tower.ini";

    cBrastelTowerScript() { blockers = {LINK_TIMER}; }

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);

    void explode(tData* stmp, const tBrastelGameScriptData* game, float dt);
    void flyBullet(tData* stmp, const tBrastelGameScriptData* game, float dt);
    void shoot(tData* stmp, const tBrastelGameScriptData* game, float dt);
    // Sets the player's collidedWithEnemy when the line touches the tower or its bullet.
    void testPlayerLine(tData* stmp);
    bool testCapture(tData* stmp);
};

class cBrastelTowerScriptResource : public IScriptResource {
public:
    cBrastelTowerScriptResource() : IScriptResource(new cBrastelTowerScript) {}
};
