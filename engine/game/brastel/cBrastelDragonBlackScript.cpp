/*
 * Drives a flying enemy that breathes volleys of three fireballs and endangers the line the player
 * is drawing. Flight, sprite and capture of the body are left to brastelActor, the fireballs to
 * castleFireball; this class decides when each of them runs and shares one block with both. Each
 * step moves the fireballs, then the body, may start a volley, animates, and last tests the
 * player's line against the new positions. Fireballs are independent of the dragon once launched:
 * they fly on and can still hit after it has been caught.
 */
#include "engine/game/brastel/cBrastelDragonBlackScript.h"

#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel/brastelActors.h"
#include "engine/game/common/castleFireballs.h"

#include <cstring>

namespace {


constexpr const char* BRASTEL_DRAGON_BLACK_STRUCT_NAME = "cBrastelDragonBlackScriptNativeStruct";
constexpr float FIELD_WIDTH = 1024.0f;
constexpr float FIELD_HEIGHT = 768.0f;

} // namespace

cBrastelDragonBlackScriptNativeStruct::cBrastelDragonBlackScriptNativeStruct() : NativeStruct(BRASTEL_DRAGON_BLACK_STRUCT_NAME, sizeof(tBrastelDragonBlackScriptData))
{
    using T = tBrastelDragonBlackScriptData;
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
    // The per-fireball members are written with a fixed [3], so a change to NUM_FIREBALLS has to
    // be made in these texts too, and in the headings that breathe lists.
    NATIVE_STRUCT_MEMBER(T, fireballObjects, "IObject*[3]");
    NATIVE_STRUCT_MEMBER(T, fireballUvData, "cUvData*[3]");
    NATIVE_STRUCT_MEMBER(T, fireballPosX, "float[3]");
    NATIVE_STRUCT_MEMBER(T, fireballPosY, "float[3]");
    NATIVE_STRUCT_MEMBER(T, fireballRot, "float[3]");
    NATIVE_STRUCT_MEMBER(T, fireballAnimationFps, "float");
    NATIVE_STRUCT_MEMBER(T, fireballAnimationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, fireballActive, "int8[3]");
    NATIVE_STRUCT_MEMBER(T, canBeKilledByPowerup, "uint8");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, difficulty, "int8");
    NATIVE_STRUCT_MEMBER(T, isMovingClockwise, "int8");
    NATIVE_STRUCT_MEMBER(T, fireballActiveFrameId, "uint8[3]");
    NATIVE_STRUCT_MEMBER(T, fireballWidth, "uint8");
    NATIVE_STRUCT_MEMBER(T, fireballHeight, "uint8");
    NATIVE_STRUCT_MEMBER(T, fireballAnimationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, fireballAnimationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, padding, "char[1]");
    NATIVE_STRUCT_MEMBER(T, fireballTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, fireballTextureHeight, "uint16");
    addTailPadding();
}

cBrastelDragonBlackScript::tData* cBrastelDragonBlackScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastelDragonBlackScriptData>(environment, BRASTEL_DRAGON_BLACK_STRUCT_NAME);
}

IScriptEnvironment* cBrastelDragonBlackScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL_DRAGON_BLACK_STRUCT_NAME);
}

void cBrastelDragonBlackScript::init(IScriptEnvironment* environment)
{
    tBrastelDragonBlackScriptData* stmp = dataOf(environment);
    if (!stmp || !brastelActor::initBody(stmp))
        return;
    for (int i = 0; i < tBrastelDragonBlackScriptData::NUM_FIREBALLS; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "fireball%d", i);
        // The fireballs are made once, hidden and inactive, and used again for each volley.
        // Without a level the pointers are null, which the line test and kill allow for.
        stmp->fireballObjects[i] = stmp->level ? stmp->level->duplicateInstanceAutoId("game/fireball.kvo", name) : nullptr;
        setObjectHidden(stmp->fireballObjects[i], true);
        stmp->fireballActive[i] = 0;
    }
    stmp->firingSound = castleCreateSound("dragon_fireball");
    brastelActor::initSprite(stmp);
    stmp->active = 1;
    stmp->lastActive = 1;
    stmp->animationTimer = 0.0f;
    stmp->shootingTimer = VOLLEY_PERIOD;
    // A random choice, so dragons do not all start out turning the same way.
    stmp->isMovingClockwise = static_cast<int8_t>(kvRand() % 2);
    stmp->canBeKilledByPowerup = 1;

    cCastleConfig config(CONFIG_FILE);
    brastelActor::readConfig(stmp, config);
    const uint32_t fireballFrames = castleFireball::readSheet(stmp, config);
    castleRandomBodyFrame(stmp);
    // The sheets are attached only when the config yields fireball frames. The fireballs are
    // copies of one model, so the size is read from a single one of them.
    if (fireballFrames) {
        tSpriteSize size;
        if (!readSpriteSize(stmp->fireballObjects[tBrastelDragonBlackScriptData::NUM_FIREBALLS - 1], size))
            KV_ASSERT_AS(GAME, false, "material->getTextureNumber() > 0");
        castleFireball::attachSheets(stmp, size);
    }
}

// Undoes init: the body first, then each fireball, then the sound.
void cBrastelDragonBlackScript::kill(IScriptEnvironment* environment)
{
    tBrastelDragonBlackScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    brastelActor::killBody(stmp);
    for (int i = 0; i < tBrastelDragonBlackScriptData::NUM_FIREBALLS; ++i) {
        // The UV data is detached while the fireball still exists; after deleteInstance the object
        // could no longer be handed over. The pointer is then cleared so that it does not outlive
        // the instance.
        detachUvData(stmp->fireballObjects[i], stmp->fireballUvData[i]);
        if (stmp->level && stmp->fireballObjects[i])
            stmp->level->deleteInstance(stmp->fireballObjects[i]);
        stmp->fireballObjects[i] = nullptr;
    }
    castleReleaseSound(stmp->firingSound);
}

void cBrastelDragonBlackScript::step(IScriptEnvironment* environment)
{
    tBrastelDragonBlackScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // Comes before the pause test, so that a dragon caught by a capture is dealt with even while
    // the game is paused.
    brastelActor::hideWhenCaught(stmp);
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    if (game && game->paused)
        return;
    const float dt = frameSeconds();
    // Only stopped time holds the fireballs; monsterStop halts the dragon but lets them fly on.
    // They move before breathe is called, so a new volley is first flown in the next step.
    if (!(game && game->timeStopped))
        flyFireballs(stmp, dt);
    // Once caught, the dragon neither moves nor starts another volley.
    if (stmp->active && !(game && (game->timeStopped || game->monsterStop))) {
        brastelActor::fly(stmp, HOMING, dt);
        breathe(stmp, dt);
    }
    brastelActor::animate(stmp, dt);
    if (!(game && game->timeStopped))
        animateFireballs(stmp, dt);
    // Runs during stopped time as well, so a dragon or fireball that hangs in the air still hits a
    // line drawn into it.
    testPlayerLine(stmp);
}

// Gives 1 for handlePlayerCapture whatever the capture test finds, and 0 for another name, a null
// name or a missing block.
int cBrastelDragonBlackScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tBrastelDragonBlackScriptData* stmp = dataOf(environment);
    if (!stmp || !name || std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    brastelActor::testCapture(stmp, "dragonBlackCapturedAtPosition");
    return 1;
}

// Passes the current border to the shared flight code, or a null edge with count 0 when there is
// no capture area. The count is the stored one, including the closing point that repeats the
// first.
void cBrastelDragonBlackScript::flyFireballs(tBrastelDragonBlackScriptData* stmp, float dt)
{
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    ICaptureArea* area = game ? game->captureArea : nullptr;
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    const uint32_t n = area ? area->getNumLevelEdgePoints() : 0;
    // The callback reports whether a fireball is shown, while setObjectHidden wants the opposite,
    // hence the negation.
    castleFireball::fly(stmp, edge, n, false, FIELD_WIDTH, FIELD_HEIGHT, dt,
                        [](IObject* fireball, bool shown) { setObjectHidden(fireball, !shown); });
}

void cBrastelDragonBlackScript::breathe(tBrastelDragonBlackScriptData* stmp, float dt)
{
    // The flight direction is a quarter turn ahead of rot. With rot = 0 the middle fireball heads
    // for HALF_PI and the others for HALF_PI - FAN_ANGLE and HALF_PI + FAN_ANGLE.
    const float flight = stmp->rot + brastelActor::HALF_PI;
    const float headings[tBrastelDragonBlackScriptData::NUM_FIREBALLS] = {flight, flight - FAN_ANGLE, flight + FAN_ANGLE};
    // The sound belongs to the volley, so it is started once and not for each fireball.
    if (castleFireball::startFan(stmp, VOLLEY_PERIOD, headings, dt))
        castlePlayOnce(stmp->firingSound);
}

void cBrastelDragonBlackScript::animateFireballs(tBrastelDragonBlackScriptData* stmp, float dt)
{
    castleFireball::animate(stmp, dt);
}

// Raises collidedWithEnemy when the dragon or a live fireball is near a segment of the player's
// line. At most one hit is handled per step, since each hit returns at once.
void cBrastelDragonBlackScript::testPlayerLine(tBrastelDragonBlackScriptData* stmp)
{
    bool fireballs = false;
    // A caught dragon matters only while one of its fireballs is still in flight; otherwise the
    // segment tests are skipped.
    for (int i = 0; i < tBrastelDragonBlackScriptData::NUM_FIREBALLS; ++i)
        fireballs = fireballs || (stmp->fireballActive[i] && stmp->fireballObjects[i]);
    if (!stmp->active && !fireballs)
        return;
    tBrastelPlayerControlScriptData* player = brastelActor::vulnerablePlayer(stmp->playerScriptEnvironment);
    if (!player)
        return;
    const glm::vec4 dragon(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    // Segments count from 1 up to and including lineSegments, so a result of 3 tests 1, 2 and 3,
    // and 0 tests none. Within a segment the dragon goes first, so a fireball near the same
    // segment is not used up.
    for (uint32_t i = 1; i <= brastelActor::lineSegments(player); ++i) {
        if (stmp->active && brastelActor::lineSegmentNear(player, i, dragon, stmp->radius)) {
            player->collidedWithEnemy = 1;
            return;
        }
        for (int j = 0; j < tBrastelDragonBlackScriptData::NUM_FIREBALLS; ++j) {
            if (!stmp->fireballObjects[j] || !stmp->fireballActive[j])
                continue;
            if (brastelActor::lineSegmentNear(player, i, castleFireball::positionOf(stmp, j), FIREBALL_RADIUS)) {
                player->collidedWithEnemy = 1;
                // The fireball is spent by the hit. Left active, it would strike the same line
                // again in a later step.
                stmp->fireballActive[j] = 0;
                setObjectHidden(stmp->fireballObjects[j], true);
                return;
            }
        }
    }
}
