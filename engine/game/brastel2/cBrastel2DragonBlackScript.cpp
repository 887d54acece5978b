/*
 * Flies a black dragon that breathes fans of three fireballs and tests its body and fireballs
 * against the player's capture line. init builds the body, the hidden fireballs and their sheets.
 * In step the fireballs move first, then the shared dragon flight runs with a hit test supplied
 * from here, and the fan timer advances only when that flight reports success. Body and fireballs
 * share one block, where fireballActive decides which fireballs are drawn and tested.
 */
#include "engine/game/brastel2/cBrastel2DragonBlackScript.h"

#include "engine/base/ILevel.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleFireballs.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* BRASTEL2_DRAGON_BLACK_STRUCT_NAME = "cBrastel2DragonBlackScriptNativeStruct";
constexpr float FAN_SIDE_ANGLE = castleFireball::FAN_SIDE_ANGLE;
// Kept as one sum: 1.5707963 for the quarter turn plus 0.2094395 for 12 degrees.
constexpr float FAN_RIGHT_HEADING = 1.7802359f; // a quarter turn and 12 degrees

} // namespace

// Repeats tBrastel2DragonBlackScriptData field by field in its order. The array lengths are
// written out in the type texts, so a change of NUM_FIREBALLS has to be made here by hand.
cBrastel2DragonBlackScriptNativeStruct::cBrastel2DragonBlackScriptNativeStruct()
    : NativeStruct(BRASTEL2_DRAGON_BLACK_STRUCT_NAME, sizeof(tBrastel2DragonBlackScriptData))
{
    using T = tBrastel2DragonBlackScriptData;
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, speed, "float");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, objectPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, rot, "float");
    NATIVE_STRUCT_MEMBER(T, rotationSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, shootingTimer, "float");
    NATIVE_STRUCT_MEMBER(T, firingSound, "ISoundInstance*");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, animationFps, "float");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, animationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, animationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint16");
    NATIVE_STRUCT_MEMBER(T, height, "uint16");
    NATIVE_STRUCT_MEMBER(T, canBeKilledByPowerup, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationActiveFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFps, "float");
    NATIVE_STRUCT_MEMBER(T, deathAnimationUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, deathAnimationObj, "IObject*");
    NATIVE_STRUCT_MEMBER(T, fireballObjects, "IObject*[3]");
    NATIVE_STRUCT_MEMBER(T, fireballUvData, "cUvData*[3]");
    NATIVE_STRUCT_MEMBER(T, fireballPosX, "float[3]");
    NATIVE_STRUCT_MEMBER(T, fireballPosY, "float[3]");
    NATIVE_STRUCT_MEMBER(T, fireballRot, "float[3]");
    NATIVE_STRUCT_MEMBER(T, fireballAnimationFps, "float");
    NATIVE_STRUCT_MEMBER(T, fireballAnimationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, fireballActive, "int8[3]");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, difficulty, "int8");
    NATIVE_STRUCT_MEMBER(T, isMovingClockwise, "int8");
    NATIVE_STRUCT_MEMBER(T, fireballActiveFrameId, "uint8[3]");
    NATIVE_STRUCT_MEMBER(T, fireballWidth, "uint8");
    NATIVE_STRUCT_MEMBER(T, fireballHeight, "uint8");
    NATIVE_STRUCT_MEMBER(T, fireballAnimationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, fireballAnimationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, fireballTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, fireballTextureHeight, "uint16");
    // With 8-byte pointers fireballTextureHeight ends at byte 294; these two bytes bring the block
    // to 296, a multiple of 8.
    NATIVE_STRUCT_MEMBER(T, padding, "char[2]");
    addTailPadding();
}

cBrastel2DragonBlackScript::cBrastel2DragonBlackScript() : cBrastel2ActorScript(BRASTEL2_DRAGON_BLACK_STRUCT_NAME) {}

cBrastel2DragonBlackScript::tData* cBrastel2DragonBlackScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_DRAGON_BLACK_STRUCT_NAME);
}

void cBrastel2DragonBlackScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp || !brastel2dragon::initBody(stmp))
        return;
    for (int k = 0; k < tData::NUM_FIREBALLS; ++k) {
        // Exactly enough for "fireball" with one digit and the terminating zero, so the index has
        // to stay below 10.
        char name[10];
        std::snprintf(name, sizeof(name), "fireball%d", k);
        stmp->fireballObjects[k] = createInstance(stmp->level, "/characters/black_dragon/fireball/fireball.kvo", name);
        // The fireballs are created once and reused by each fan; between fans they are hidden and
        // inactive.
        showObject(stmp->level, stmp->fireballObjects[k], false);
        stmp->fireballActive[k] = 0;
    }
    stmp->firingSound = createSound("dragon_fireball");
    brastel2dragon::initBodyFrames(stmp, true);
    // Starts with a full interval, so the dragon does not fire as soon as the level begins.
    stmp->shootingTimer = FAN_INTERVAL;

    cConfig config("ini/config/dragon_black.ini");
    brastel2dragon::readConfig(stmp, config);
    const uint32_t fireballFrames = castleFireball::readSheet(stmp, config);
    castleRandomBodyFrame(stmp);

    // Without frames in the config there is no sheet to attach. Otherwise the last fireball
    // supplies the sprite size for all three, since they load the same model.
    if (fireballFrames) {
        IObject* last = stmp->fireballObjects[tData::NUM_FIREBALLS - 1];
        assertTexture(last);
        tSpriteSize size;
        readSpriteSize(last, size);
        castleFireball::attachSheets(stmp, size);
    }
}

// The order matters: the death animation runs before the pause check and so continues during a
// pause, while stopped time holds back only the fireballs and the sheet animations directly.
void cBrastel2DragonBlackScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    tBrastel2GameScriptData* game = gameOf(stmp ? stmp->gameScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    if (fadingWithLevel(game, stmp->object))
        return;
    const float dt = frameSeconds();
    brastel2dragon::stepDeath(stmp, dt);
    if (game->paused)
        return;
    // A missing parameter counts as time running.
    const uint8_t* timeStopped = parameterOf<uint8_t>(stmp->gameScriptEnvironment, "timeStopped");
    const bool frozen = timeStopped && *timeStopped;
    // Moved before the hit test, so that the test sees the fireballs where they are in this frame.
    if (!frozen)
        stepFireballs(stmp, game, dt);

    tBrastel2PlayerControlScriptData* player = playerOf(stmp->playerScriptEnvironment);
    // Gathers the circles that can hurt the line, the body at the given point and each flying
    // fireball, and tests them together. A fireball that hits is used up; a hit by the body
    // changes nothing here.
    auto hitTest = [stmp, player](const glm::vec4& p) {
        tCircle circles[1 + tData::NUM_FIREBALLS];
        // Maps a circle's index back to its fireball, with -1 for the body, because inactive ones
        // leave no gaps. With the body inactive and fireballs 0 and 2 flying, owner holds 0 and 2,
        // and a hit on circle 1 removes fireball 2.
        int owner[1 + tData::NUM_FIREBALLS];
        int n = 0;
        if (stmp->active) {
            owner[n] = -1;
            circles[n++] = {p, stmp->radius};
        }
        for (int k = 0; k < tData::NUM_FIREBALLS; ++k)
            if (stmp->fireballObjects[k] && stmp->fireballActive[k]) {
                owner[n] = k;
                circles[n++] = {castleFireball::positionOf(stmp, k), FIREBALL_RADIUS};
            }
        if (n == 0)
            return;
        const int hit = hitCaptureLine(player, circles, n);
        if (hit >= 0 && owner[hit] >= 0) {
            stmp->fireballActive[owner[hit]] = 0;
            showObject(stmp->level, stmp->fireballObjects[owner[hit]], false);
        }
    };
    if (brastel2dragon::stepFlight(stmp, game, brastel2dragon::BLACK_STEERING, dt, hitTest))
        stepFan(stmp, dt);

    if (frozen)
        return;
    stepBodySheet(stmp, dt);
    castleFireball::animate(stmp, dt);
}

// Starts a fan when the shared code finds it due and plays the sound once for the whole fan, not
// for each fireball.
void cBrastel2DragonBlackScript::stepFan(tData* stmp, float dt)
{
    // The flight headings lie a quarter turn on from the body's angle. With rot at 0 the middle
    // fireball leaves at 1.5708 and the last at 1.7802.
    const float ahead = stmp->rot + HALF_PI;
    const float headings[tData::NUM_FIREBALLS] = {ahead, ahead - FAN_SIDE_ANGLE, stmp->rot + FAN_RIGHT_HEADING};
    if (castleFireball::startFan(stmp, FAN_INTERVAL, headings, dt))
        playOnce(stmp->firingSound);
}

// Passes the level edge to the shared fireball flight, along with a callback that shows or hides a
// fireball in this dragon's level.
void cBrastel2DragonBlackScript::stepFireballs(tData* stmp, tBrastel2GameScriptData* game, float dt)
{
    ICaptureArea* area = game->captureArea;
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    // A count of 0 can mean no capture area or an area with an empty edge. The flag passed to fly
    // tells them apart and is set only for the empty edge.
    const uint32_t n = area ? area->getNumLevelEdgePoints() : 0;
    // An empty level edge stops every fireball, as the edge walk did.
    castleFireball::fly(stmp, edge, n, area && n == 0, FIELD_WIDTH, FIELD_HEIGHT, dt,
                        [stmp](IObject* fireball, bool shown) { showObject(stmp->level, fireball, shown); });
}

// Answers 1 to the capture call even if the block is not found; any other name, or none, gives 0.
int cBrastel2DragonBlackScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!name || std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    if (tData* stmp = dataOf(environment))
        brastel2dragon::handleCapture(stmp, "dragonBlackCapturedAtPosition");
    return 1;
}

void cBrastel2DragonBlackScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    killEnemyBody(stmp);
    for (int k = 0; k < tData::NUM_FIREBALLS; ++k) {
        // The sheet is detached first, because the call needs the fireball object that the next
        // line deletes.
        detachUvData(stmp->fireballObjects[k], stmp->fireballUvData[k]);
        deleteInstance(stmp->level, stmp->fireballObjects[k]);
    }
    releaseSound(stmp->firingSound);
}
