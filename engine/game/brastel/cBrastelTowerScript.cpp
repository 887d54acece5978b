/*
 * Runs one tower: it shoots at the player, tests its body and bullet against the line the player
 * draws, and blows up when captured. Its state lives in a native struct that the entry points
 * fetch from their environment. init creates the bullet and explosion objects and kill deletes
 * them; in between, step does the work of a frame. A capture arrives through callFunction and only
 * clears the active flag; the next step notices the change, hides the tower and starts the
 * explosion. The game script's data supplies the stop flags and the capture area, the player
 * script's data the target and the line.
 */
#include "engine/game/brastel/cBrastelTowerScript.h"

#include "engine/game/brastel/brastelActors.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/brastel/cBrastelPlayerControlScript.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleActors.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTowers.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {


constexpr const char* BRASTEL_TOWER_STRUCT_NAME = "cBrastelTowerScriptNativeStruct";
constexpr float TWO_PI = CASTLE_TWO_PI;
// The tutorial's step after a tower's explosion.
constexpr uint8_t TUTORIAL_TOWER_GONE = 16;

} // namespace

// Describes the data block member by member, so a member changed in the struct must be changed
// here too.
cBrastelTowerScriptNativeStruct::cBrastelTowerScriptNativeStruct() : NativeStruct(BRASTEL_TOWER_STRUCT_NAME, sizeof(tBrastelTowerScriptData))
{
    using T = tBrastelTowerScriptData;
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, difficulty, "int8");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, canBeTargeted, "int8");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, shootingTimer, "float");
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
    NATIVE_STRUCT_MEMBER(T, bulletObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, bulletPosX, "float");
    NATIVE_STRUCT_MEMBER(T, bulletPosY, "float");
    NATIVE_STRUCT_MEMBER(T, bulletRot, "float");
    NATIVE_STRUCT_MEMBER(T, shootingEnabled, "uint8");
    NATIVE_STRUCT_MEMBER(T, padding, "char[3]");
    addTailPadding();
}

cBrastelTowerScript::tData* cBrastelTowerScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastelTowerScriptData>(environment, BRASTEL_TOWER_STRUCT_NAME);
}

IScriptEnvironment* cBrastelTowerScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL_TOWER_STRUCT_NAME);
}

void cBrastelTowerScript::init(IScriptEnvironment* environment)
{
    tBrastelTowerScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // A false answer ends init before any object or sound is created.
    if (!brastelActor::showBody(stmp))
        return;
    // initPosition is the tower's fixed place: the explosion, aiming, line tests and capture all
    // read it, and the bullet flies at this z plus 0.5.
    stmp->initPosition[2] = Z;
    placeObject(stmp->object, stmp->initPosition[0], stmp->initPosition[1], Z);

    // Each tower owns a single bullet, made once and then shown or hidden, so it has at most one
    // shot in the air.
    stmp->bulletObject = stmp->level ? stmp->level->duplicateInstanceAutoId("game/bullet.kvo", "bullet") : nullptr;
    setObjectHidden(stmp->bulletObject, true);
    stmp->firingSound = castleCreateSound("tower_shoot");
    stmp->turretExplosionSound = castleCreateSound("tower_destroy");

    stmp->turretExplosionObject =
        stmp->level ? stmp->level->duplicateInstanceAutoId("game/explosion.kvo", "explosion") : nullptr;
    if (stmp->turretExplosionObject) {
        // Hidden and placed now, so that step only has to show it.
        stmp->level->hideObject(stmp->turretExplosionObject);
        stmp->turretExplosionUvData = attachUvData(stmp->turretExplosionObject);
        placeObject(stmp->turretExplosionObject, stmp->initPosition[0], stmp->initPosition[1], Z);
        tSpriteSize size;
        readSpriteSize(stmp->turretExplosionObject, size);
        stmp->turretExplosionTextureWidth = size.textureWidth;
        stmp->turretExplosionTextureHeight = size.textureHeight;
        // The sizes are kept in one byte each, so a sprite may be at most 255 wide and high.
        stmp->turretExplosionWidth = static_cast<uint8_t>(size.width);
        stmp->turretExplosionHeight = static_cast<uint8_t>(size.height);
    }
    const char* name = stmp->object->getObjectName();
    // A name that contains tower2.kvo gives 0; another name, or none at all, gives 1.
    stmp->canBeTargeted = name && std::strstr(name, "tower2.kvo") ? 0 : 1;
    stmp->active = 1;
    stmp->lastActive = 1;
    stmp->shootingTimer = castleDrawShootingInterval(stmp->difficulty);
    stmp->turretExplosionTimer = 0.0f;
    stmp->bulletActive = 0;
    stmp->shootingEnabled = 1;

    cCastleConfig config(CONFIG_FILE);
    stmp->radius = config.getFloat("radius", 19.0f);
    stmp->turretExplosionFps = config.getFloat("turretExplosionFps", 25.0f);
    // With the defaults the sheet has 4 x 4 = 16 frames, which last 16 / 25 = 0.64 s.
    stmp->turretExplosionFramesX = config.getByte("turretExplosionFramesX", 4);
    stmp->turretExplosionFramesY = config.getByte("turretExplosionFramesY", 4);
}

void cBrastelTowerScript::kill(IScriptEnvironment* environment)
{
    tBrastelTowerScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // The texture data is detached while its object still exists, so this comes before
    // deleteInstance.
    detachUvData(stmp->turretExplosionObject, stmp->turretExplosionUvData);
    if (stmp->level && stmp->turretExplosionObject)
        stmp->level->deleteInstance(stmp->turretExplosionObject);
    // Clearing the pointers here and below keeps a second kill from deleting the objects again.
    stmp->turretExplosionObject = nullptr;
    if (stmp->level && stmp->bulletObject)
        stmp->level->deleteInstance(stmp->bulletObject);
    stmp->bulletObject = nullptr;
    castleReleaseSound(stmp->firingSound);
    castleReleaseSound(stmp->turretExplosionSound);
}

void cBrastelTowerScript::step(IScriptEnvironment* environment)
{
    tBrastelTowerScriptData* stmp = dataOf(environment);
    if (!stmp || !stmp->object)
        return;
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    const float dt = frameSeconds();
    // Acts only in the step where active has changed. Without lastActive the explosion would be
    // rewound and its sound started again in each step.
    if (stmp->lastActive != stmp->active) {
        stmp->lastActive = stmp->active;
        if (stmp->level && stmp->active) {
            stmp->level->showObject(stmp->object);
        } else if (stmp->level) {
            stmp->level->hideObject(stmp->object);
            // Rewinds to the first picture before the object is shown, so no old frame flashes up.
            stmp->activeTurretExplosionFrameId = 0;
            setUvOffset(stmp->turretExplosionUvData, 0.0f, 0.0f);
            if (stmp->turretExplosionObject)
                stmp->level->showObject(stmp->turretExplosionObject);
            castlePlayOnce(stmp->turretExplosionSound);
        }
    }
    // Comes before the pause test, so an explosion runs on while the game is paused.
    if (!stmp->active)
        explode(stmp, game, dt);
    if (game && game->paused)
        return;
    // The bullet moves before shoot can pick a new angle, so that angle is first used in the next
    // step. The line test comes last and sees this step's positions.
    flyBullet(stmp, game, dt);
    shoot(stmp, game, dt);
    testPlayerLine(stmp);
}

int cBrastelTowerScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tBrastelTowerScriptData* stmp = dataOf(environment);
    // Any other function name answers 0. This one answers 1 whether or not the tower was captured.
    if (!stmp || !name || std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    testCapture(stmp);
    return 1;
}

void cBrastelTowerScript::explode(tBrastelTowerScriptData* stmp, const tBrastelGameScriptData* game, float dt)
{
    const uint32_t frames = static_cast<uint32_t>(stmp->turretExplosionFramesX) * stmp->turretExplosionFramesY;
    // The explosion goes on for as long as this answers false; the code below is its end.
    if (!castleStepSheetOnce(stmp->activeTurretExplosionFrameId, stmp->turretExplosionTimer, stmp->turretExplosionFps,
                             frames, dt,
                             {stmp->turretExplosionUvData, stmp->turretExplosionFramesX, stmp->turretExplosionWidth,
                              stmp->turretExplosionHeight, stmp->turretExplosionTextureWidth,
                              stmp->turretExplosionTextureHeight}))
        return;
    if (stmp->level && stmp->turretExplosionObject)
        stmp->level->hideObject(stmp->turretExplosionObject);
    if (game && game->tutorialScriptEnvironment)
        setParameter<uint8_t>(game->tutorialScriptEnvironment, "nextTutorial", TUTORIAL_TOWER_GONE);
}

void cBrastelTowerScript::flyBullet(tBrastelTowerScriptData* stmp, const tBrastelGameScriptData* game, float dt)
{
    // A stopped bullet stays active where it is, and testPlayerLine still counts it. The tower's
    // own active flag is not tested, so a bullet in flight outlives its tower.
    if (stmp->bulletActive != 1 || (game && (game->timeStopped || game->towerStop)))
        return;
    glm::vec2 heading(std::cos(stmp->bulletRot), std::sin(stmp->bulletRot));
    heading *= 1.0f / std::sqrt(heading.x * heading.x + heading.y * heading.y);
    const float speed = castleSpeedFactor(stmp->difficulty) * BULLET_SPEED;
    const glm::vec4 at(stmp->bulletPosX + heading.x * speed * dt, stmp->bulletPosY + heading.y * speed * dt,
                       stmp->initPosition[2] + 0.5f, 0.0f);
    stmp->bulletPosX = at.x;
    stmp->bulletPosY = at.y;
    ICaptureArea* area = game ? game->captureArea : nullptr;
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    const uint32_t n = area ? area->getNumLevelEdgePoints() : 0;
    // Four edge points make three segments: 0-1, 1-2 and 2-3. With no capture area edge is null
    // and the loop is skipped; the first hit ends it.
    for (uint32_t i = 1; edge && i < n && stmp->bulletActive; ++i)
        if (pointNearSegment(edge[i - 1], edge[i], at, BULLET_RADIUS))
            stmp->bulletActive = 0;
    // Positions exactly on the border still count as inside.
    if (at.x < 0.0f || at.x > FIELD_WIDTH || at.y < 0.0f || at.y > FIELD_HEIGHT)
        stmp->bulletActive = 0;
    if (stmp->bulletActive)
        placeObject(stmp->bulletObject, at.x, at.y, at.z);
    setObjectHidden(stmp->bulletObject, !stmp->bulletActive);
}

void cBrastelTowerScript::shoot(tBrastelTowerScriptData* stmp, const tBrastelGameScriptData* game, float dt)
{
    const auto* player = cBrastelPlayerControlScript::dataOf(stmp->playerScriptEnvironment);
    // A missing player passes false for the capturing argument, and the aiming code below relies
    // on no shot being made then.
    if (!castleTower::stepShooting(stmp, stmp->active != 1 || (game && (game->towerStop || game->timeStopped)),
                                   player && player->isCapturing, dt))
        return;
    // Aimed at where the player stands now; the bullet does not follow.
    glm::vec2 u(player->objectPos[0] - stmp->initPosition[0], player->objectPos[1] - stmp->initPosition[1]);
    u *= 1.0f / std::sqrt(u.x * u.x + u.y * u.y);
    // Rounding can push u.x just past 1, where acos gives no number, hence the clamp.
    stmp->bulletRot = std::acos(clampFloat(u.x, -1.0f, 1.0f));
    // acos covers only 0 to pi, so directions with negative y are mirrored. For u = (0, -1) it
    // gives pi / 2, and 2 pi - pi / 2 = 3 pi / 2, whose sine is -1 as needed.
    if (u.y < 0.0f)
        stmp->bulletRot = TWO_PI - stmp->bulletRot;
    turnObject(stmp->bulletObject, stmp->bulletRot);
}

void cBrastelTowerScript::testPlayerLine(tBrastelTowerScriptData* stmp)
{
    auto* player = cBrastelPlayerControlScript::dataOf(stmp->playerScriptEnvironment);
    // Only a line being drawn can be hit, and no hit counts while either kind of invulnerability
    // lasts.
    if (!player || player->isInvulnerable || player->playerInvulnerableAfterDieTime > 0.0f || !player->isCapturing)
        return;
    const glm::vec4* line = player->linePoints();
    const uint32_t m = player->capturingLinePointArray.nElem;
    const glm::vec4 tower(stmp->initPosition[0], stmp->initPosition[1], stmp->initPosition[2], 0.0f);
    const glm::vec4 bullet(stmp->bulletPosX, stmp->bulletPosY, stmp->initPosition[2] + 0.5f, 0.0f);
    // Each segment joins point i - 1 to point i, hence the start at 1. MAX_LINE_POINTS caps i
    // whatever nElem holds.
    for (uint32_t i = 1; line && i <= m && i < tBrastelPlayerControlScriptData::MAX_LINE_POINTS; ++i) {
        // The body is tested before the bullet, so when both touch a segment the bullet is not
        // used up. A captured tower's body no longer counts.
        if (stmp->active == 1 && pointNearSegment(line[i - 1], line[i], tower, stmp->radius)) {
            player->collidedWithEnemy = 1;
            return;
        }
        if (stmp->bulletObject && stmp->bulletActive == 1 &&
            pointNearSegment(line[i - 1], line[i], bullet, BULLET_RADIUS)) {
            player->collidedWithEnemy = 1;
            // The bullet is spent by its hit, or the next step could report it again.
            stmp->bulletActive = 0;
            setObjectHidden(stmp->bulletObject, true);
            return;
        }
    }
}

bool cBrastelTowerScript::testCapture(tBrastelTowerScriptData* stmp)
{
    // A tower already captured is not reported a second time.
    if (stmp->active != 1)
        return false;
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    ICaptureArea* area = game ? game->captureArea : nullptr;
    const glm::vec4* captured = area ? area->getCapturedPoints() : nullptr;
    const uint32_t k = area ? area->getNumCapturedPoints() : 0;
    const glm::vec4 at(stmp->initPosition[0], stmp->initPosition[1], 0.0f, 0.0f);
    if (!castleIsCapturedBy(captured, k, at, stmp->radius))
        return false;
    // Nothing is hidden here: step sees that active differs from lastActive and then starts the
    // explosion.
    stmp->active = 0;
    castleReportPosition(stmp->level, "towerCapturedAtPosition", stmp->initPosition[0], stmp->initPosition[1]);
    return true;
}
