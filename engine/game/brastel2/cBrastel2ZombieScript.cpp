/*
 * Moves one wandering enemy that walks the way it faces, turns off at random when something blocks
 * it, and steers towards the player while he is capturing. Its whole state lies in one script
 * block, which init fills from the level and an ini file and step then advances each frame. A
 * touch only sets collidedWithEnemy in the player's block. Death is signalled by active falling to
 * 0; step notices the change against lastActive and plays the death animation instead of walking.
 */
#include "engine/game/brastel2/cBrastel2ZombieScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kvRandom.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// The struct's registration, the script's constructor and the lookup in dataOf all use this one
// name, so they must keep sharing it.
constexpr const char* BRASTEL2_ZOMBIE_STRUCT_NAME = "cBrastel2ZombieScriptNativeStruct";

} // namespace

// Describes the block field by field to the script system. The type text has to agree with the
// field in tBrastel2ZombieScriptData, so a field that is added or changes type there needs the
// same change here.
cBrastel2ZombieScriptNativeStruct::cBrastel2ZombieScriptNativeStruct()
    : NativeStruct(BRASTEL2_ZOMBIE_STRUCT_NAME, sizeof(tBrastel2ZombieScriptData))
{
    using T = tBrastel2ZombieScriptData;
    NATIVE_STRUCT_MEMBER(T, levelScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, deathAnimationObj, "IObject*");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, deathAnimationUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, speed, "float");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, objectPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, rotation, "float");
    NATIVE_STRUCT_MEMBER(T, rotationSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, animationFps, "float");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFps, "float");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, animationFramesTotal, "uint8");
    NATIVE_STRUCT_MEMBER(T, animationFramesPerLine, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, width, "uint8");
    NATIVE_STRUCT_MEMBER(T, height, "uint8");
    NATIVE_STRUCT_MEMBER(T, canBeKilledByPowerup, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesTotal, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesPerLine, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationActiveFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationWidth, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationHeight, "uint8");
    NATIVE_STRUCT_MEMBER(T, difficulty, "uint8");
    NATIVE_STRUCT_MEMBER(T, active, "uint8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "uint8");
    NATIVE_STRUCT_MEMBER(T, padding, "char[2]");
    addTailPadding();
}

cBrastel2ZombieScript::cBrastel2ZombieScript() : cBrastel2ActorScript(BRASTEL2_ZOMBIE_STRUCT_NAME) {}

cBrastel2ZombieScript::tData* cBrastel2ZombieScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_ZOMBIE_STRUCT_NAME);
}

// Expects level, object and the first two values of initPosition to be filled in already. The
// order matters: the level environment leads to the player's and to the difficulty, and the
// difficulty scales the speed further down.
void cBrastel2ZombieScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    stmp->levelScriptEnvironment = cBrastel2ActorScript::levelScriptEnvironment(stmp->level);
    stmp->playerScriptEnvironment = playerEnvironmentOf(stmp->levelScriptEnvironment);
    stmp->difficulty = static_cast<uint8_t>(difficultyOf(stmp->levelScriptEnvironment));
    // Without a body the set-up ends here, before the zombie becomes active.
    if (!KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL"))
        return;
    showObject(stmp->level, stmp->object, true);
    // The transform keeps objectPos up to date from here on, so the other methods read the
    // position there and move the zombie through placeObject instead of writing the field.
    if (cTransform* transform = stmp->object->getTransform())
        transform->registerUpdatePointer(stmp->objectPos, cTransform::UPDATE_WORLD_POSITION);
    // A random whole degree from 0 to 359, turned into radians.
    stmp->rotation = static_cast<float>(kvRand() % 360) * DEGREE;
    turnObject(stmp->object, stmp->rotation);
    // The level supplies only x and y; the height is the same for all zombies.
    stmp->initPosition[2] = ZOMBIE_Z;
    placeObject(stmp->object, stmp->initPosition[0], stmp->initPosition[1], ZOMBIE_Z);

    stmp->uvData = attachUvData(stmp->object);
    assertTexture(stmp->object);
    takeSpriteSize(stmp->object, stmp->textureWidth, stmp->textureHeight, stmp->width, stmp->height);
    createDeathAnimation(stmp, "zombieDeath");
    if (stmp->deathAnimationObj)
        assertTexture(stmp->deathAnimationObj);

    stmp->deathAnimationActiveFrameId = 0;
    // Both flags start equal, so step sees no death until active changes.
    stmp->active = 1;
    stmp->lastActive = 1;
    stmp->animationTimer = 0.0f;
    stmp->canBeKilledByPowerup = 1;
    cConfig config("ini/config/zombie.ini");
    // A missing speed entry gives 0, and such a zombie turns but stays on its spot.
    stmp->speed = config.getFloat("speed", 0.0f) * speedFactor(stmp->difficulty);
    stmp->radius = config.getFloat("radius", 19.0f);
    // The count may be 0, so it is tested below before it serves as a divisor.
    stmp->animationFramesTotal = config.getByte("animationFramesTotal", 0);
    stmp->animationFramesPerLine = config.getByte("animationFramesPerLine", 0);
    stmp->animationFps = config.getFloat("animationFps", 10.0f);
    stmp->rotationSpeed = config.getFloat("rotationSpeed", 0.0f);
    stmp->deathAnimationFramesTotal = config.getByte("deathAnimationFramesTotal", 0);
    stmp->deathAnimationFramesPerLine = config.getByte("deathAnimationFramesPerLine", 0);
    stmp->deathAnimationFps = config.getFloat("deathAnimationFps", 10.0f);
    // Zombies do not walk in step.
    if (stmp->animationFramesTotal)
        stmp->activeFrameId = static_cast<uint8_t>(kvRand() % stmp->animationFramesTotal);
}

void cBrastel2ZombieScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    tBrastel2GameScriptData* game = gameOf(stmp ? stmp->levelScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    // Nothing else happens in a frame in which the zombie fades with the level, not even the death
    // animation.
    if (fadingWithLevel(game, stmp->object))
        return;
    const float dt = frameSeconds();
    // Stands before the pause test, so a dying zombie finishes its animation while the game is
    // paused.
    if (!stmp->active) {
        // True in one frame only: active is 0 and lastActive still 1. Copying the flag keeps the
        // animation and the sound from starting again in the next frame.
        if (stmp->active != stmp->lastActive) {
            stmp->lastActive = stmp->active;
            startDeathAnimation(stmp);
            playCue("zombie_death");
        }
        stepDeathAnimation(stmp, stmp->deathAnimationFramesTotal, stmp->deathAnimationFramesPerLine, dt);
    }
    if (game->paused)
        return;
    stepMovement(stmp, game, dt);
    // Stopped time freezes the picture too, whereas monsterStop halts only the walking and leaves
    // the sprite moving on the spot.
    if (stmp->active && !game->timeStopped)
        castleStepSheetLoop(stmp->activeFrameId, stmp->animationTimer, stmp->animationFps, stmp->animationFramesTotal, dt,
                            {stmp->uvData, stmp->animationFramesPerLine, stmp->width, stmp->height, stmp->textureWidth,
                             stmp->textureHeight});
}

void cBrastel2ZombieScript::stepMovement(tData* stmp, tBrastel2GameScriptData* game, float dt)
{
    if (!stmp->active)
        return;
    glm::vec4 p(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    // A halted zombie still hurts: it does not move, but a player or line that touches it counts
    // as hit.
    if (game->timeStopped || game->monsterStop) {
        hitTest(stmp, p);
        return;
    }
    const tBrastel2PlayerControlScriptData* player = playerOf(stmp->playerScriptEnvironment);
    // A long frame is cut into pieces of at most LONGEST_SUB_STEP, each with its own steering,
    // obstacle and hit tests, so that a slow frame does not carry the zombie across a thin wall or
    // the player's line.
    for (float d = dt; d > 0.0f;) {
        const float s = std::min(d, LONGEST_SUB_STEP);
        if (player && player->isCapturing) {
            const glm::vec2 w = directionOf(player->objectPos[0] - p.x, player->objectPos[1] - p.y);
            // Tells on which side the player is. At rotation 0 the zombie walks along +y; a player
            // towards +x gives a positive side, so the rotation shrinks and the heading swings to
            // +x. A player straight ahead or straight behind gives about 0, and within the dead
            // band the heading stays.
            const float side = glm::dot(w, glm::vec2(std::cos(stmp->rotation), std::sin(stmp->rotation)));
            if (std::isgreater(std::fabs(side), STEERING_DEAD_BAND)) {
                stmp->rotation += stmp->rotationSpeed * s * (side < 0.0f ? 1.0f : -1.0f);
                if (stmp->rotation > TWO_PI)
                    stmp->rotation -= TWO_PI;
                else if (stmp->rotation < -TWO_PI)
                    stmp->rotation += TWO_PI;
            }
        }
        float factor = 1.0f;
        // Swamp is asked first, so its factor applies where swamp and water overlap.
        if (isInAnyPolygon(game->swampPoints, game->nSwampPoints, game->nSwamps, p))
            factor = SWAMP_FACTOR;
        else if (isInAnyPolygon(game->waterPoints, game->nWaterPoints, game->nWaters, p))
            factor = WATER_FACTOR;
        // The sprite faces a quarter turn ahead of its rotation value, hence the added HALF_PI.
        const glm::vec2 direction = unitOrZero(std::cos(stmp->rotation + HALF_PI), std::sin(stmp->rotation + HALF_PI));
        const glm::vec4 c = p + glm::vec4(direction * (stmp->speed * factor * s), 0.0f, 0.0f);
        // A blocked zombie stays where it is and turns by 90 to 269 degrees; the next sub-step
        // tries the new heading, which may be blocked again.
        if (isBlocked(stmp, game, c))
            stmp->rotation += static_cast<float>(kvRand() % 180 + 90) * DEGREE;
        else
            p = c;
        d -= s;
        hitTest(stmp, p);
    }
    // The body is moved once, after all sub-steps; until then the new position exists only in p.
    placeObject(stmp->object, p.x, p.y, p.z);
    turnObject(stmp->object, stmp->rotation);
}

bool cBrastel2ZombieScript::isBlocked(tData* stmp, tBrastel2GameScriptData* game, const glm::vec4& point)
{
    // The radius widens each obstacle, so the zombie's rim stops at the wall and not its centre.
    const bool wall = isInOrNearAnyPolygon(game->wallPoints, game->nWallPoints, game->nWalls, point, stmp->radius);
    // The gates are asked in every sub-step, also when a wall already blocks.
    const bool gate = isGateInTheWay(stmp->level, point.x, point.y, stmp->radius);
    if (wall || gate)
        return true;
    // Asked only when neither a wall nor a gate blocks.
    return isNearLevelEdge(game->captureArea, point, stmp->radius);
}

// Checks the line being drawn first and then the player's body. It only raises the flag; what a
// hit costs is left to the player's script.
void cBrastel2ZombieScript::hitTest(tData* stmp, const glm::vec4& point)
{
    tBrastel2PlayerControlScriptData* player = playerOf(stmp->playerScriptEnvironment);
    if (!isVulnerable(player) || !stmp->active)
        return;
    const glm::vec4* line = player->linePoints();
    const uint32_t n = player->capturingLinePointArray.nElem;
    // One segment within the radius is enough. A null line skips the loop.
    for (uint32_t i = 1; line && i <= n; ++i)
        if (pointNearSegment(line[i - 1], line[i], point, stmp->radius)) {
            player->collidedWithEnemy = 1;
            return;
        }
    // While the player is capturing, only his line can be hit, not his body.
    if (player->isCapturing)
        return;
    const float dx = player->objectPos[0] - stmp->objectPos[0];
    const float dy = player->objectPos[1] - stmp->objectPos[1];
    const float reach = player->radius + stmp->radius;
    // Compares squares to avoid a root. With radii 10 and 19 the reach is 29, squared 841: an
    // offset of (20, 20) gives 800 and hits, (21, 20) gives exactly 841 and does not.
    if (reach * reach > dx * dx + dy * dy)
        player->collidedWithEnemy = 1;
}

int cBrastel2ZombieScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!isCaptureCall(name))
        return 0;
    // The member pointers let the shared helper find the level environment and the position inside
    // this script's own block. Calls other than a capture answer 0 and change nothing.
    reportCapture(dataOf(environment), &tData::levelScriptEnvironment, &tData::objectPos, "zombieCapturedAtPosition");
    return 1;
}

void cBrastel2ZombieScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    killEnemyBody(stmp);
}
