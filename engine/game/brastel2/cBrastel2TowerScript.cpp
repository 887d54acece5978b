/*
 * Runs a cannon tower from set-up to ruins. init places the body, picks the orc or green set of
 * objects and sounds and reads the animation settings; step then drives each frame from the same
 * environment block. A frame first handles the loss of the tower and its explosion, then, unless
 * the game is paused, moves the ball, lets the tower shoot and tests the capture line, in that
 * order. Shooting, ball end and capture tests go through the brastel2tower functions, which work
 * on the block's fields. kill gives back what init created.
 */
#include "engine/game/brastel2/cBrastel2TowerScript.h"

#include "engine/game/brastel2/brastel2Towers.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kvRandom.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// The constructor of the native struct, the script's constructor and dataOf all use this one name;
// if they differed, dataOf would ask for a block under a name that was not registered.
constexpr const char* BRASTEL2_TOWER_STRUCT_NAME = "cBrastel2TowerScriptNativeStruct";

// What differs between the two kinds of tower: three object files and two sound cues. The rest of
// the set-up is shared, so a new kind needs a set here and a choice in init.
struct tTowerSet {
    const char* cannonball;
    const char* explosion;
    const char* ruins;
    const char* shootCue;
    const char* destroyedCue;
};
constexpr tTowerSet ORC_SET = {"/sets/Orc/cannonball_orc/cannonball.kvo", "/sets/Orc/explosion_orc/explosion.kvo",
                               "/sets/Orc/ruins_orc/ruins.kvo", "orcTower_shoot", "orcTower_destroyed"};
constexpr tTowerSet GREEN_SET = {"/sets/Green/cannonball/cannonball.kvo", "/sets/Green/explosion/explosion.kvo",
                                 "/sets/Green/ruins/ruins.kvo", "tower_shoot", "tower_destroyed"};

} // namespace

cBrastel2TowerScriptNativeStruct::cBrastel2TowerScriptNativeStruct()
    : NativeStruct(BRASTEL2_TOWER_STRUCT_NAME, sizeof(tBrastel2TowerScriptData))
{
    using T = tBrastel2TowerScriptData;
    // The members are registered in the order in which the struct declares them, each with its
    // type as text. A member added, moved or retyped in the header has to be changed here in the
    // same way.
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, ruinsObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, difficulty, "int8");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, canBeTargeted, "int8");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, shootingTimer, "float");
    NATIVE_STRUCT_MEMBER(T, ruinsUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, firingSound, "ISoundInstance*");
    NATIVE_STRUCT_MEMBER(T, turretExplosionSound, "ISoundInstance*");
    NATIVE_STRUCT_MEMBER(T, turretExplosionObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, turretExplosionTimer, "float");
    NATIVE_STRUCT_MEMBER(T, turretExplosionUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, turretExplosionFps, "float");
    NATIVE_STRUCT_MEMBER(T, turretExplosionTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, turretExplosionTextureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, turretExplosionWidth, "uint8");
    NATIVE_STRUCT_MEMBER(T, turretExplosionHeight, "uint8");
    NATIVE_STRUCT_MEMBER(T, turretExplosionFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, turretExplosionFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeTurretExplosionFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, bulletActive, "int8");
    NATIVE_STRUCT_MEMBER(T, width, "uint8");
    NATIVE_STRUCT_MEMBER(T, height, "uint8");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, bulletScale, "float");
    NATIVE_STRUCT_MEMBER(T, bulletObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, bulletPosX, "float");
    NATIVE_STRUCT_MEMBER(T, bulletPosY, "float");
    NATIVE_STRUCT_MEMBER(T, bulletRot, "float");
    NATIVE_STRUCT_MEMBER(T, bulletWidth, "uint8");
    NATIVE_STRUCT_MEMBER(T, bulletHeight, "uint8");
    NATIVE_STRUCT_MEMBER(T, bulletAnimationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, bulletAnimationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, bulletActiveFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, shootingEnabled, "uint8");
    NATIVE_STRUCT_MEMBER(T, isOrcTower, "bool");
    // Seven one-byte members come before this one, from bulletWidth to isOrcTower; the padding
    // byte makes them eight, so the uint16 pair after it starts on an even offset without a hidden
    // gap.
    NATIVE_STRUCT_MEMBER(T, padding, "char[1]");
    NATIVE_STRUCT_MEMBER(T, bulletTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, bulletTextureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, bulletAnimationFps, "float");
    NATIVE_STRUCT_MEMBER(T, bulletAnimationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, bulletUvData, "cUvData*");
    addTailPadding();
}

cBrastel2TowerScript::cBrastel2TowerScript() : cBrastel2ActorScript(BRASTEL2_TOWER_STRUCT_NAME) {}

cBrastel2TowerScript::tData* cBrastel2TowerScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_TOWER_STRUCT_NAME);
}

void cBrastel2TowerScript::sheetCell(float x, float y, int& column, int& row)
{
    // Integer division cuts the 1280 x 800 field into thirds, and the row is counted from the
    // other end. Position (640, 100) gives column 1920 / 1280 = 1 and row 2 - 300 / 800 = 2; y =
    // 700 gives row 2 - 2 = 0. The cell stays within 0 to 2 for x from 0 to below 1280 and y from
    // 0 to below 800.
    column = (3 * static_cast<int>(x)) / 1280;
    row = 2 - (3 * static_cast<int>(y)) / 800;
}

void cBrastel2TowerScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // On failure init ends before it creates a ball, explosion, ruins or sounds. initPosition is
    // read only after this call.
    if (!brastel2tower::initBody(stmp, TOWER_Z))
        return;
    const float x = stmp->initPosition[0];
    const float y = stmp->initPosition[1];

    const char* name = stmp->object->getObjectName();
    // The kind comes from the object's name: "orc" in lower case anywhere in it makes an orc
    // tower, and a missing name makes a green one. The result is kept because callFunction needs
    // it for the capture test.
    stmp->isOrcTower = name && std::strstr(name, "orc") != nullptr;
    const tTowerSet& set = stmp->isOrcTower ? ORC_SET : GREEN_SET;
    stmp->bulletObject = createInstance(stmp->level, set.cannonball, "cannonball");
    stmp->turretExplosionObject = createInstance(stmp->level, set.explosion, "explosion");
    stmp->ruinsObject = createInstance(stmp->level, set.ruins, "ruins");
    stmp->firingSound = createSound(set.shootCue);
    stmp->turretExplosionSound = createSound(set.destroyedCue);

    // The ball, explosion and ruins start hidden. A missing ball or explosion is asserted and its
    // set-up skipped; missing ruins are skipped without an assertion.
    if (KV_ASSERT_AS(GAME, stmp->bulletObject != nullptr, "stmp->bulletObject != NULL"))
        showObject(stmp->level, stmp->bulletObject, false);
    if (KV_ASSERT_AS(GAME, stmp->turretExplosionObject != nullptr, "stmp->turretExplosionObject != NULL")) {
        showObject(stmp->level, stmp->turretExplosionObject, false);
        stmp->turretExplosionUvData = attachUvData(stmp->turretExplosionObject);
        placeObject(stmp->turretExplosionObject, x, y, TOWER_Z);
        takeSpriteSize(stmp->turretExplosionObject, stmp->turretExplosionTextureWidth, stmp->turretExplosionTextureHeight,
                       stmp->turretExplosionWidth, stmp->turretExplosionHeight);
    }
    if (stmp->ruinsObject) {
        showObject(stmp->level, stmp->ruinsObject, false);
        stmp->ruinsUvData = attachUvData(stmp->ruinsObject);
        // Picks one of four pictures lying side by side: the offset is 0, 0.25, 0.5 or 0.75 of the
        // texture's width.
        setUvOffset(stmp->ruinsUvData, static_cast<float>(kvRand() % 4) * 0.25f, 0.0f);
        placeObject(stmp->ruinsObject, x, y, RUINS_Z);
    }

    assertTexture(stmp->object);
    takeSpriteSize(stmp->object, stmp->textureWidth, stmp->textureHeight, stmp->width, stmp->height);
    stmp->uvData = attachUvData(stmp->object);
    int column = 0, row = 0;
    sheetCell(x, y, column, row);
    // Turns the cell into a texture offset: column 1 of a 64 wide sprite on a 256 wide texture
    // gives 0.25. The test keeps a texture of unknown size from causing a division by zero.
    if (stmp->textureWidth && stmp->textureHeight)
        setUvOffset(stmp->uvData, static_cast<float>(column * stmp->width) / stmp->textureWidth,
                    static_cast<float>(row * stmp->height) / stmp->textureHeight);

    brastel2tower::initShooting(stmp);
    stmp->turretExplosionTimer = 0.0f;

    cConfig config("ini/config/tower.ini");
    stmp->radius = config.getFloat("radius", 19.0f);
    stmp->turretExplosionFps = config.getFloat("turretExplosionFps", 25.0f);
    stmp->turretExplosionFramesX = config.getByte("turretExplosionFramesX", 4);
    stmp->turretExplosionFramesY = config.getByte("turretExplosionFramesY", 4);
    stmp->bulletAnimationFramesX = config.getByte("bulletAnimationFramesX", 0);
    stmp->bulletAnimationFramesY = config.getByte("bulletAnimationFramesY", 0);
    stmp->bulletAnimationFps = config.getFloat("bulletAnimationFps", 10.0f);
    // The ball's frame counts default to 0, which means a ball without an animation sheet. The
    // test also protects the modulo below from a zero divisor; a 4 x 2 sheet gives a random start
    // frame from 0 to 7.
    if (stmp->bulletAnimationFramesX && stmp->bulletAnimationFramesY) {
        stmp->bulletActiveFrameId =
            static_cast<uint8_t>(kvRand() % (stmp->bulletAnimationFramesX * stmp->bulletAnimationFramesY));
        brastel2tower::attachBallSheet(stmp);
    }
}

void cBrastel2TowerScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    tBrastel2GameScriptData* game = gameOf(stmp ? stmp->gameScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    if (fadingWithLevel(game, stmp->object))
        return;
    const float dt = frameSeconds();
    // The tower's picture gives way to the ruins and the explosion. The explosion's sheet is put
    // back to its first cell before it is shown.
    if (leftPlayNow(stmp)) {
        showObject(stmp->level, stmp->object, false);
        showObject(stmp->level, stmp->ruinsObject, true);
        setUvOffset(stmp->turretExplosionUvData, 0.0f, 0.0f);
        showObject(stmp->level, stmp->turretExplosionObject, true);
        playOnce(stmp->turretExplosionSound);
    }
    // This stands before the pause test, so an explosion that has begun plays on while the game is
    // paused. With the default 4 x 4 sheet at 25 frames per second it has 16 frames and takes 0.64
    // seconds, after which the object is hidden.
    if (!stmp->active &&
        castleStepSheetOnce(stmp->activeTurretExplosionFrameId, stmp->turretExplosionTimer, stmp->turretExplosionFps,
                            stmp->turretExplosionFramesX * stmp->turretExplosionFramesY, dt,
                            {stmp->turretExplosionUvData, stmp->turretExplosionFramesX, stmp->turretExplosionWidth,
                             stmp->turretExplosionHeight, stmp->turretExplosionTextureWidth,
                             stmp->turretExplosionTextureHeight}))
        showObject(stmp->level, stmp->turretExplosionObject, false);
    if (game->paused)
        return;
    // The ball moves before the tower shoots, so a ball that stepShooting makes active gets its
    // first stepBullet in a later frame. The test looks at bulletActive and not at active, as the
    // ball has a state of its own.
    if (stmp->bulletActive)
        stepBullet(stmp, game, dt);
    tBrastel2PlayerControlScriptData* player = playerOf(stmp->playerScriptEnvironment);
    stepShooting(stmp, game, player, dt);

    brastel2tower::hitCaptureLine(stmp, player, BULLET_RADIUS);
}

void cBrastel2TowerScript::stepShooting(tData* stmp, tBrastel2GameScriptData* game, tBrastel2PlayerControlScriptData* player,
                                        float dt)
{
    // Without a player block, or while no line is being drawn, the target is passed as (0, 0)
    // together with capturing false, so the position has no meaning then.
    const bool capturing = player && player->isCapturing;
    brastel2tower::stepShooting(stmp, game->towerStop || game->timeStopped, capturing,
                                capturing ? player->objectPos[0] : 0.0f, capturing ? player->objectPos[1] : 0.0f, dt);
}

void cBrastel2TowerScript::stepBullet(tData* stmp, tBrastel2GameScriptData* game, float dt)
{
    // While time or the towers are stopped the ball hangs where it is and stays active; it flies
    // on when the stop ends.
    if (game->timeStopped || game->towerStop)
        return;
    ICaptureArea* area = game->captureArea;
    const float speed = speedFactor(stmp->difficulty) * BULLET_SPEED;
    glm::vec4 p(stmp->bulletPosX, stmp->bulletPosY, stmp->initPosition[2] + 0.5f, 0.0f);
    const glm::vec2 heading = unitOrZero(std::cos(stmp->bulletRot), std::sin(stmp->bulletRot));
    // A long frame is cut into pieces of at most LONGEST_SUB_STEP so that the level's edge is
    // tested along the way and not only at the end. At speed 200 a frame of 0.05 seconds moves the
    // ball 10 units, more than its radius of 4. Reaching the edge clears bulletActive, which also
    // ends the loop.
    for (float remaining = dt; remaining > 0.0f && stmp->bulletActive;) {
        const float s = std::min(remaining, LONGEST_SUB_STEP);
        p.x += heading.x * speed * s;
        p.y += heading.y * speed * s;
        if (isNearLevelEdge(area, p, BULLET_RADIUS))
            stmp->bulletActive = 0;
        remaining -= s;
    }
    // p is a local copy, and this method does not write bulletPosX or bulletPosY itself; the new
    // position is handed on here. The frame count is 0 for a ball without a sheet.
    brastel2tower::endBallStep(stmp, area, p, stmp->bulletAnimationFramesX * stmp->bulletAnimationFramesY, speed, dt);
}

int cBrastel2TowerScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    // The result only says whether the call was recognised: a capture call returns 1 whether or
    // not the tower was captured.
    if (!isCaptureCall(name))
        return 0;
    tData* stmp = dataOf(environment);
    brastel2tower::testCapture(stmp, stmp && stmp->isOrcTower ? 1u : 0u);
    return 1;
}

void cBrastel2TowerScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // Texture data is detached while its object still exists, so each detachUvData comes before
    // the deleteInstance of the same object. The tower's own object is only detached, not deleted,
    // because init did not create it.
    if (stmp->ruinsObject) {
        detachUvData(stmp->ruinsObject, stmp->ruinsUvData);
        deleteInstance(stmp->level, stmp->ruinsObject);
    }
    detachUvData(stmp->object, stmp->uvData);
    detachUvData(stmp->turretExplosionObject, stmp->turretExplosionUvData);
    deleteInstance(stmp->level, stmp->turretExplosionObject);
    detachUvData(stmp->bulletObject, stmp->bulletUvData);
    deleteInstance(stmp->level, stmp->bulletObject);
    releaseSound(stmp->firingSound);
    releaseSound(stmp->turretExplosionSound);
}
