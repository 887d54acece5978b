#pragma once

#include "engine/game/brastel2/cBrastel2ActorScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
class ISoundInstance;
struct cUvData;

// The environment block of a tower ("brastel2TowerScript"). The catapult reads canBeTargeted,
// active and initPosition and clears active; the level rules clear active for their cheats; the
// tutorial writes shootingEnabled.
struct tBrastel2TowerScriptData {
    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* playerScriptEnvironment;
    ILevel* level;
    IObject* object;
    IObject* ruinsObject;
    int8_t difficulty;
    int8_t active;
    int8_t lastActive;
    int8_t canBeTargeted;
    float radius;
    float initPosition[3];
    float shootingTimer;
    cUvData* ruinsUvData;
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
    float bulletScale;
    IObject* bulletObject;
    float bulletPosX;
    float bulletPosY;
    float bulletRot;
    uint8_t bulletWidth;
    uint8_t bulletHeight;
    uint8_t bulletAnimationFramesX;
    uint8_t bulletAnimationFramesY;
    uint8_t bulletActiveFrameId;
    uint8_t shootingEnabled;
    bool isOrcTower;
    char padding[1];
    uint16_t bulletTextureWidth;
    uint16_t bulletTextureHeight;
    float bulletAnimationFps;
    float bulletAnimationTimer;
    cUvData* bulletUvData;
};

class cBrastel2TowerScriptNativeStruct : public NativeStruct {
public:
    cBrastel2TowerScriptNativeStruct();
};

// A shooting tower: it stands still and, while the player draws a capture line, fires a
// cannonball at the player now and then; the line must keep its distance from the tower and the
// ball. A capture around it ("towerCapturedAtPosition" with 1 for an orc tower, 0 for a green
// one) or another script clearing active turns it into ruins with an explosion.
//
// Named calls: "handlePlayerCapture" (the capture test; 1).
class cBrastel2TowerScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2TowerScriptData;

    static constexpr float TOWER_Z = 40.0f;
    static constexpr float RUINS_Z = 88.0f;
    static constexpr float BULLET_RADIUS = 4.0f;
    static constexpr float BULLET_SPEED = 200.0f;

    cBrastel2TowerScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // The cell (column, row) of the 3 x 3 sheet of a tower standing at the position.
    static void sheetCell(float x, float y, int& column, int& row);

    void stepShooting(tData* stmp, tBrastel2GameScriptData* game, tBrastel2PlayerControlScriptData* player, float dt);
    void stepBullet(tData* stmp, tBrastel2GameScriptData* game, float dt);
};

class cBrastel2TowerScriptResource : public IScriptResource {
public:
    cBrastel2TowerScriptResource() : IScriptResource(new cBrastel2TowerScript) {}
};
