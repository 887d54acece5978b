/*
 * Runs a castle-game tower that fires one homing ball at a time towards the player, with a muzzle
 * flash on each shot and ruins left behind once the tower is out of play. The tower's state lives
 * in a data block that the methods fetch through dataOf, so init has to fill it before step can
 * use it, and kill gives back what init acquired. Each frame, step handles the fade-out, then
 * moves a ball already in flight, then decides on a new shot, then advances the sprite sheets and
 * finally tests the ball against the capture line. Timing and animation settings come from an ini
 * file, while pausing and stopped time are read from the game script's data.
 */
#include "engine/game/brastel2/cBrastel2TowerDarkScript.h"

#include "engine/game/brastel2/brastel2Towers.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kvRandom.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// The same name describes the block, is handed to the base class and looks the block up in dataOf,
// so all three uses have to share this one constant.
constexpr const char* BRASTEL2_TOWER_DARK_STRUCT_NAME = "cBrastel2TowerDarkScriptNativeStruct";

} // namespace

// Describes the data block to the script system field by field, with the size of the whole struct
// passed to the base class.
cBrastel2TowerDarkScriptNativeStruct::cBrastel2TowerDarkScriptNativeStruct()
    : NativeStruct(BRASTEL2_TOWER_DARK_STRUCT_NAME, sizeof(tBrastel2TowerDarkScriptData))
{
    using T = tBrastel2TowerDarkScriptData;
    // Each entry pairs a field with its type as text. A field that is added to the struct or
    // changes its type needs its entry here changed as well, for example when a uint8 size becomes
    // a uint16.
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, ruinsObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, flashObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, difficulty, "int8");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, canBeTargeted, "int8");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, shootingTimer, "float");
    NATIVE_STRUCT_MEMBER(T, fadeTimer, "float");
    NATIVE_STRUCT_MEMBER(T, fadeTimeDuration, "float");
    NATIVE_STRUCT_MEMBER(T, bulletSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, firingSound, "ISoundInstance*");
    NATIVE_STRUCT_MEMBER(T, bulletActive, "int8");
    NATIVE_STRUCT_MEMBER(T, shootingEnabled, "uint8");
    NATIVE_STRUCT_MEMBER(T, width, "uint8");
    NATIVE_STRUCT_MEMBER(T, height, "uint8");
    NATIVE_STRUCT_MEMBER(T, flashAnimationWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, flashAnimationHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, flashAnimationTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, flashAnimationTextureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, animationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, flashAnimationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, flashActiveFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, flashUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, animationFps, "float");
    NATIVE_STRUCT_MEMBER(T, flashAnimationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, flashAnimationFps, "float");
    NATIVE_STRUCT_MEMBER(T, bulletObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, bulletPosX, "float");
    NATIVE_STRUCT_MEMBER(T, bulletPosY, "float");
    NATIVE_STRUCT_MEMBER(T, bulletRot, "float");
    NATIVE_STRUCT_MEMBER(T, bulletScale, "float");
    NATIVE_STRUCT_MEMBER(T, bulletTotalRotation, "float");
    NATIVE_STRUCT_MEMBER(T, bulletWidth, "uint8");
    NATIVE_STRUCT_MEMBER(T, bulletHeight, "uint8");
    NATIVE_STRUCT_MEMBER(T, bulletAnimationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, bulletActiveFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, bulletTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, bulletTextureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, bulletAnimationFps, "float");
    NATIVE_STRUCT_MEMBER(T, bulletAnimationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, bulletUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, bulletTotalFrames, "uint16");
    NATIVE_STRUCT_MEMBER(T, animationTotalFrames, "uint16");
    addTailPadding();
}

cBrastel2TowerDarkScript::cBrastel2TowerDarkScript() : cBrastel2ActorScript(BRASTEL2_TOWER_DARK_STRUCT_NAME) {}

cBrastel2TowerDarkScript::tData* cBrastel2TowerDarkScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_TOWER_DARK_STRUCT_NAME);
}

// Builds the tower's helper objects, reads its settings and sets the starting state. It stops
// early without a data block or when initBody fails, and then none of the objects below are
// created.
void cBrastel2TowerDarkScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (!brastel2tower::initBody(stmp, TOWER_Z))
        return;
    const float x = stmp->initPosition[0];
    const float y = stmp->initPosition[1];

    stmp->bulletObject = createInstance(stmp->level, "/sets/Dark/cannonball_dark/cannonball.kvo", "cannonball");
    // The ball exists for the whole life of the tower and is only shown and hidden, so firing a
    // shot creates no object.
    showObject(stmp->level, stmp->bulletObject, false);
    stmp->firingSound = createSound("darkTower_shoot");
    // The ruins are placed at the tower's spot from the start but stay hidden until step sees the
    // tower leave play.
    stmp->ruinsObject = createInstance(stmp->level, "/sets/Dark/ruins_dark/ruins.kvo", "ruins");
    if (stmp->ruinsObject) {
        showObject(stmp->level, stmp->ruinsObject, false);
        placeObject(stmp->ruinsObject, x, y, RUINS_Z);
    }

    stmp->flashObject = createInstance(stmp->level, "/sets/Dark/tower_dark/tower_dark_flash.kvo", "flashObj");
    if (stmp->flashObject) {
        stmp->flashUvData = attachUvData(stmp->flashObject);
        placeObject(stmp->flashObject, x, y, FLASH_Z);
        showObject(stmp->level, stmp->flashObject, false);
        takeSpriteSize(stmp->flashObject, stmp->flashAnimationTextureWidth, stmp->flashAnimationTextureHeight,
                       stmp->flashAnimationWidth, stmp->flashAnimationHeight);
        assertTexture(stmp->flashObject);
    }

    assertTexture(stmp->object);
    takeSpriteSize(stmp->object, stmp->textureWidth, stmp->textureHeight, stmp->width, stmp->height);
    stmp->uvData = attachUvData(stmp->object);

    brastel2tower::initShooting(stmp);
    stmp->bulletTotalRotation = 0.0f;
    // Frame 0 is a real frame of the flash, so an idle flash needs this separate marker.
    stmp->flashActiveFrameId = NO_FLASH;

    cConfig config("ini/config/towerDark.ini");
    stmp->radius = config.getFloat("radius", 19.0f);
    stmp->bulletSpeed = config.getFloat("bulletSpeed", 200.0f);
    stmp->fadeTimeDuration = config.getFloat("fadeTimeDuration", 1.0f);
    stmp->animationFramesX = config.getByte("animationFramesX", 0);
    stmp->animationTotalFrames = static_cast<uint16_t>(config.getInt("animationTotalFrames", 0));
    stmp->animationFps = config.getFloat("animationFps", 10.0f);
    stmp->flashAnimationFramesX = config.getByte("flashAnimationFramesX", 8);
    stmp->flashAnimationFps = config.getFloat("flashAnimationFps", 20.0f);
    stmp->bulletAnimationFramesX = config.getByte("bulletAnimationFramesX", 0);
    stmp->bulletTotalFrames = static_cast<uint16_t>(config.getInt("bulletTotalFrames", 0));
    stmp->bulletAnimationFps = config.getFloat("bulletAnimationFps", 10.0f);
    // A random first frame keeps towers with the same settings from all animating in step. The
    // zero check guards the modulo: with 16 frames a random 37 gives frame 5, while a total of 0
    // would divide by zero.
    if (stmp->bulletTotalFrames)
        stmp->bulletActiveFrameId = static_cast<uint8_t>(kvRand() % stmp->bulletTotalFrames);
    if (stmp->animationTotalFrames)
        stmp->activeFrameId = static_cast<uint8_t>(kvRand() % stmp->animationTotalFrames);
    // The timer starts full, so this has to come after fadeTimeDuration is read. It stays full
    // while the tower is active.
    stmp->fadeTimer = stmp->fadeTimeDuration;

    // The ball's sprite sheet is optional: a column count of 0, the default, leaves the ball
    // without one.
    if (stmp->bulletAnimationFramesX) {
        brastel2tower::attachBallSheet(stmp);
    }
}

// Advances the tower by one frame. The order matters: the fade comes before the pause check and so
// is not held up by a pause, and the ball moves before shooting, so a new ball makes its first
// move on the next frame.
void cBrastel2TowerDarkScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    tBrastel2GameScriptData* game = gameOf(stmp ? stmp->gameScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    if (fadingWithLevel(game, stmp->object))
        return;
    const float dt = frameSeconds();
    if (leftPlayNow(stmp)) {
        // The flash sheet is only stepped while the tower is active, so a flash cut off halfway
        // would stay on screen if it were not hidden here.
        if (stmp->flashActiveFrameId < stmp->flashAnimationFramesX) {
            showObject(stmp->level, stmp->flashObject, false);
            stmp->flashActiveFrameId = NO_FLASH;
        }
        showObject(stmp->level, stmp->ruinsObject, true);
        playCue("darkTower_destroyed");
    }
    // Fades the tower out by its remaining share of time: with a duration of 1.0 and 0.25 left,
    // alpha is 0.25. Once the timer drops below zero the object is hidden and this block no longer
    // runs. A duration of 0 gives alpha 0 instead of a division by zero.
    if (!stmp->active && stmp->fadeTimer >= 0.0f) {
        stmp->fadeTimer -= dt;
        const float alphaLeft = stmp->fadeTimeDuration > 0.0f ? stmp->fadeTimer / stmp->fadeTimeDuration : 0.0f;
        colourObject(stmp->object, 1.0f, 1.0f, 1.0f, alphaLeft);
        if (stmp->fadeTimer < 0.0f)
            showObject(stmp->level, stmp->object, false);
    }
    if (game->paused)
        return;
    tBrastel2PlayerControlScriptData* player = playerOf(stmp->playerScriptEnvironment);
    // This does not ask whether the tower is active, so a ball already in flight carries on after
    // its tower has left play.
    if (stmp->bulletActive)
        stepBullet(stmp, game, player, dt);
    stepShooting(stmp, game, player, dt);

    const uint8_t* timeStopped = parameterOf<uint8_t>(stmp->gameScriptEnvironment, "timeStopped");
    const bool frozen = timeStopped && *timeStopped;
    // The tower's own sheet keeps looping through the fade-out. Stopped time freezes it, but
    // towerStop alone does not.
    if ((stmp->active || stmp->fadeTimer >= 0.0f) && !frozen)
        castleStepSheetLoop(stmp->activeFrameId, stmp->animationTimer, stmp->animationFps, stmp->animationTotalFrames, dt,
                            {stmp->uvData, stmp->animationFramesX, stmp->width, stmp->height, stmp->textureWidth,
                             stmp->textureHeight});
    // The flash plays once a shot and ends on its first frame, hidden.
    if (stmp->active && !frozen &&
        castleStepSheetOnce(stmp->flashActiveFrameId, stmp->flashAnimationTimer, stmp->flashAnimationFps,
                            stmp->flashAnimationFramesX, dt,
                            {stmp->flashUvData, stmp->flashAnimationFramesX, stmp->flashAnimationWidth,
                             stmp->flashAnimationHeight, stmp->flashAnimationTextureWidth,
                             stmp->flashAnimationTextureHeight})) {
        // Puts the sheet back to its first frame, so the next shot does not briefly show the last
        // one.
        setUvOffset(stmp->flashUvData, 0.0f, 0.0f);
        showObject(stmp->level, stmp->flashObject, false);
    }

    brastel2tower::hitCaptureLine(stmp, player, BULLET_RADIUS);
}

// Gathers the stop flags and the player's position, then leaves the decision to the shared tower
// code. The rest runs only when that code reports a shot.
void cBrastel2TowerDarkScript::stepShooting(tData* stmp, tBrastel2GameScriptData*, tBrastel2PlayerControlScriptData*,
                                            float dt)
{
    const uint8_t* timeStopped = parameterOf<uint8_t>(stmp->gameScriptEnvironment, "timeStopped");
    const int8_t* towerStop = parameterOf<int8_t>(stmp->gameScriptEnvironment, "towerStop");
    const bool stopped = (timeStopped && *timeStopped) || (towerStop && *towerStop);
    const uint8_t* isCapturing = parameterOf<uint8_t>(stmp->playerScriptEnvironment, "isCapturing");
    const auto* playerPos = parameterOf<float[3]>(stmp->playerScriptEnvironment, "objectPos");
    // Without a player position the tower's own position stands in, so the shared code always gets
    // valid coordinates.
    const float px = playerPos ? (*playerPos)[0] : stmp->initPosition[0];
    const float py = playerPos ? (*playerPos)[1] : stmp->initPosition[1];
    if (!brastel2tower::stepShooting(stmp, stopped, isCapturing && *isCapturing, px, py, dt))
        return;
    // Every shot starts the ball's turn count and the muzzle flash.
    stmp->bulletTotalRotation = 0.0f;
    // An id below flashAnimationFramesX marks the flash as playing, which is also how step knows
    // to hide it when the tower leaves play.
    stmp->flashActiveFrameId = 0;
    showObject(stmp->level, stmp->flashObject, true);
}

// Steers the ball towards the player and moves it, in short sub-steps so that a long frame does
// not turn into one big straight jump. Stopped time or towerStop holds the ball where it is.
void cBrastel2TowerDarkScript::stepBullet(tData* stmp, tBrastel2GameScriptData* game,
                                          tBrastel2PlayerControlScriptData* player, float dt)
{
    if (game->timeStopped || game->towerStop)
        return;
    ICaptureArea* area = game->captureArea;
    const glm::vec2 target = player ? glm::vec2(player->objectPos[0], player->objectPos[1]) : glm::vec2(0.0f);
    const bool capturing = player && player->isCapturing;
    auto** profile = parameterOf<IBrastel2Profile*>(stmp->gameScriptEnvironment, "profile");
    // Read once before the loop, so the turn count is skipped altogether when the profile already
    // has the achievement.
    const bool achieved = profile && *profile && (*profile)->getAchievementCompleted(MERRY_GO_ROUND_ACHIEVEMENT);
    const float speed = speedFactor(stmp->difficulty) * stmp->bulletSpeed;
    glm::vec4 p(stmp->bulletPosX, stmp->bulletPosY, stmp->initPosition[2] + 0.5f, 0.0f);
    // A frame of 2.5 times LONGEST_SUB_STEP takes three passes: two full ones and a half. The last
    // pass takes exactly what remains, which ends the loop at zero; a ball that reaches the level
    // edge ends it sooner.
    for (float remaining = dt; remaining > 0.0f && stmp->bulletActive;) {
        const float s = std::min(remaining, LONGEST_SUB_STEP);
        // Which side of the ball's course the player is on: the heading turned a quarter back.
        const glm::vec2 side = unitOrZero(std::cos(stmp->bulletRot - HALF_PI), std::sin(stmp->bulletRot - HALF_PI));
        const glm::vec2 toPlayer = directionOf(target.x - p.x, target.y - p.y);
        // The sign tells which way to turn. With bulletRot 0 the heading is (1, 0) and side is (0,
        // -1); a player straight up at (0, 1) gives d = -1, so the angle grows and the ball turns
        // up towards the player.
        const float d = glm::dot(toPlayer, side);
        // The small dead zone stops the ball from jittering around its course when the player is
        // almost straight ahead. A player exactly behind also gives 0, so the ball then flies on
        // without turning.
        if (std::isgreater(std::fabs(d), 0.01f)) {
            const float turn = d < 0.0f ? s * HOMING_RATE : -s * HOMING_RATE;
            stmp->bulletRot += turn;
            if (!achieved && capturing) {
                // Turns are added with their sign, so left and right cancel out and only a net
                // full circle in one direction counts, made while the player is capturing.
                stmp->bulletTotalRotation += turn;
                if (std::fabs(stmp->bulletTotalRotation) > TWO_PI) {
                    auto** achievement = parameterOf<IScriptComponent*>(stmp->gameScriptEnvironment, "achievementScriptComponent");
                    callScript(achievement ? *achievement : nullptr, "setMerryGoRound");
                }
            }
        }
        // A break in capturing starts the count again, so the full circle has to fall within one
        // unbroken capture.
        if (!capturing)
            stmp->bulletTotalRotation = 0.0f;
        const glm::vec2 heading = unitOrZero(std::cos(stmp->bulletRot), std::sin(stmp->bulletRot));
        p.x += heading.x * speed * s;
        p.y += heading.y * speed * s;
        if (isNearLevelEdge(area, p, BULLET_RADIUS))
            stmp->bulletActive = 0;
        remaining -= s;
    }
    // This also runs when the loop has just switched the ball off, so the shared code sees its
    // last position and its inactive state.
    brastel2tower::endBallStep(stmp, area, p, stmp->bulletTotalFrames, speed, dt);
}

// Answers only the capture call: 1 means the call was handled, 0 that the name is not one for this
// script. The argument text is not used.
int cBrastel2TowerDarkScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!isCaptureCall(name))
        return 0;
    brastel2tower::testCapture(dataOf(environment), 2u);
    return 1;
}

// Releases what init acquired. Each UV block is detached while its object still exists, so
// detaching has to come before deleting the instance. The tower's own object only loses its UV
// data here and is not deleted.
void cBrastel2TowerDarkScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    deleteInstance(stmp->level, stmp->ruinsObject);
    detachUvData(stmp->bulletObject, stmp->bulletUvData);
    deleteInstance(stmp->level, stmp->bulletObject);
    detachUvData(stmp->flashObject, stmp->flashUvData);
    deleteInstance(stmp->level, stmp->flashObject);
    detachUvData(stmp->object, stmp->uvData);
    releaseSound(stmp->firingSound);
}
