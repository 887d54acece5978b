/*
 * Runs a flying monster that lays eggs and casts a homing bolt at the player. Its state lives in a
 * native struct inside the script environment, which the static methods fetch through dataOf on
 * each call. init creates one egg and one bolt object, both hidden, and they are reused by
 * showing, moving and hiding them. Each step then advances egg, bolt, body and animation, and last
 * tests body and bolt against the player's line. A capture arrives separately through callFunction
 * and can remove the monster's egg before it hatches.
 */
#include "engine/game/brastel/cBrastelLetsarbScript.h"

#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel/brastelActors.h"
#include "engine/game/brastel/cBrastel.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"

#include <cstring>

namespace {


// The constructor, createEnvironment and dataOf must use the same name, or the data block is not
// found.
constexpr const char* BRASTEL_LETSARB_STRUCT_NAME = "cBrastelLetsarbScriptNativeStruct";
// The bolt ends when it leaves the area from 0 to these limits.
constexpr float FIELD_WIDTH = 1024.0f;
constexpr float FIELD_HEIGHT = 768.0f;

} // namespace

// Describes the data block member by member, so that other code can reach it by name. The HUD's
// monster icon looks up names such as "activeFrameId", "uvData" and "animationTimer" with fixed
// types; a changed name or width here would break such access.
cBrastelLetsarbScriptNativeStruct::cBrastelLetsarbScriptNativeStruct() : NativeStruct(BRASTEL_LETSARB_STRUCT_NAME, sizeof(tBrastelLetsarbScriptData))
{
    using T = tBrastelLetsarbScriptData;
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
    NATIVE_STRUCT_MEMBER(T, defaultEggLayTime, "float");
    NATIVE_STRUCT_MEMBER(T, eggLayTimer, "float");
    NATIVE_STRUCT_MEMBER(T, eggHatchTimer, "float");
    NATIVE_STRUCT_MEMBER(T, eggObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, eggUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, eggAnimationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, eggAnimationFps, "float");
    NATIVE_STRUCT_MEMBER(T, eggActiveFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, eggIsAnimated, "int8");
    NATIVE_STRUCT_MEMBER(T, eggWidth, "uint8");
    NATIVE_STRUCT_MEMBER(T, eggHeight, "uint8");
    NATIVE_STRUCT_MEMBER(T, eggTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, eggTextureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, eggFrames, "uint16");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, lightningObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, lightningPosX, "float");
    NATIVE_STRUCT_MEMBER(T, lightningPosY, "float");
    NATIVE_STRUCT_MEMBER(T, lightningRot, "float");
    NATIVE_STRUCT_MEMBER(T, lightningActive, "int8");
    NATIVE_STRUCT_MEMBER(T, difficulty, "int8");
    NATIVE_STRUCT_MEMBER(T, isMovingClockwise, "int8");
    NATIVE_STRUCT_MEMBER(T, padding, "char[1]");
    addTailPadding();
}

cBrastelLetsarbScript::tData* cBrastelLetsarbScript::dataOf(IScriptEnvironment* environment)
{
    // The result can be null, and each entry point checks it before use.
    return blockOf<tBrastelLetsarbScriptData>(environment, BRASTEL_LETSARB_STRUCT_NAME);
}

IScriptEnvironment* cBrastelLetsarbScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL_LETSARB_STRUCT_NAME);
}

void cBrastelLetsarbScript::init(IScriptEnvironment* environment)
{
    tBrastelLetsarbScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    stmp->rot = 0.0f;
    // Without a body there is nothing to run, so neither egg nor bolt is created. step checks the
    // object again for the same reason.
    if (!brastelActor::showMovingBody(stmp))
        return;
    stmp->initPosition[2] = Z;
    placeObject(stmp->object, stmp->initPosition[0], stmp->initPosition[1], Z);

    stmp->lightningObject =
        stmp->level ? stmp->level->duplicateInstanceAutoId("game/letsarbLightning.kvo", "letsarbLightning") : nullptr;
    showInLevel(stmp->level, stmp->lightningObject, false);
    stmp->firingSound = castleCreateSound("letsarb_fire");
    stmp->eggObject = stmp->level ? stmp->level->duplicateInstanceAutoId("game/letsarbEggs.kvo", "letsarbEggs") : nullptr;
    showInLevel(stmp->level, stmp->eggObject, false);
    stmp->eggUvData = attachUvData(stmp->eggObject);
    tSpriteSize egg;
    readSpriteSize(stmp->eggObject, egg);
    stmp->eggTextureWidth = egg.textureWidth;
    stmp->eggTextureHeight = egg.textureHeight;
    // The record keeps the egg's frame size in 8 bits, so a frame may be at most 255 wide and
    // high.
    stmp->eggWidth = static_cast<uint8_t>(egg.width);
    stmp->eggHeight = static_cast<uint8_t>(egg.height);
    brastelActor::initSprite(stmp);

    stmp->active = 1;
    // Equal to active, so the first step sees no change and leaves the visibility as init set it.
    stmp->lastActive = 1;
    stmp->shootingTimer = BOLT_PERIOD;
    stmp->animationTimer = 0.0f;
    // Has to lie above HATCH_TIME, because stepEgg treats values up to that limit as an egg
    // waiting to hatch.
    stmp->eggHatchTimer = NO_EGG;
    stmp->eggAnimationTimer = 0.0f;
    stmp->eggIsAnimated = 0;
    stmp->lightningActive = 0;
    stmp->isMovingClockwise = static_cast<int8_t>(kvRand() % 2);

    cCastleConfig config(CONFIG_FILE);
    brastelActor::readConfig(stmp, config);
    stmp->defaultEggLayTime = config.getFloat("eggLayTime", 22.0f);
    stmp->eggFrames = static_cast<uint16_t>(config.getInt("eggFrames", 10));
    stmp->eggAnimationFps = config.getFloat("eggAnimationFps", 16.0f);
    // The first egg comes after a full laying period, 22 seconds unless the configuration says
    // otherwise.
    stmp->eggLayTimer = stmp->defaultEggLayTime;
    castleRandomBodyFrame(stmp);
}

void cBrastelLetsarbScript::kill(IScriptEnvironment* environment)
{
    tBrastelLetsarbScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    brastelActor::killBody(stmp);
    if (stmp->level && stmp->lightningObject)
        stmp->level->deleteInstance(stmp->lightningObject);
    stmp->lightningObject = nullptr;
    // The UV data is detached while the egg object still exists; only then is the instance
    // deleted.
    detachUvData(stmp->eggObject, stmp->eggUvData);
    if (stmp->level && stmp->eggObject)
        stmp->level->deleteInstance(stmp->eggObject);
    stmp->eggObject = nullptr;
    castleReleaseSound(stmp->firingSound);
}

// Pause stops everything but the change of visibility. While time is stopped, the body and the
// bolt stand still, but the egg goes on ageing. monsterStop holds just the body with its laying
// and casting, so a bolt already cast flies on.
void cBrastelLetsarbScript::step(IScriptEnvironment* environment)
{
    tBrastelLetsarbScriptData* stmp = dataOf(environment);
    if (!stmp || !stmp->object)
        return;
    if (stmp->active != stmp->lastActive) {
        stmp->lastActive = stmp->active;
        showInLevel(stmp->level, stmp->object, stmp->active != 0);
    }
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    if (game && game->paused)
        return;
    const float dt = frameSeconds();
    stepEgg(stmp, dt);
    // Outside the test of active below, so a bolt outlives the capture of the monster that cast
    // it. The egg is likewise stepped without regard to active.
    if (!(game && game->timeStopped))
        flyBolt(stmp, dt);
    if (stmp->active && !(game && (game->timeStopped || game->monsterStop))) {
        brastelActor::fly(stmp, 0.0f, dt);
        // Comes after flyBolt, so a bolt cast here first moves and becomes visible in the next
        // step, although testPlayerLine already tests it in this one.
        layAndCast(stmp, dt);
    }
    brastelActor::animate(stmp, dt);
    testPlayerLine(stmp);
}

// Knows the single call "handlePlayerCapture" and returns 1 for it. Another name, or an
// environment without data, returns 0; the argument is ignored.
int cBrastelLetsarbScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tBrastelLetsarbScriptData* stmp = dataOf(environment);
    if (!stmp || !name || std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    testCapture(stmp);
    return 1;
}

// Ages the egg, then animates it. The timer runs from 0 at laying and stops once past HATCH_TIME,
// so the hatching branch is entered once per egg.
void cBrastelLetsarbScript::stepEgg(tBrastelLetsarbScriptData* stmp, float dt)
{
    if (stmp->eggHatchTimer <= HATCH_TIME) {
        stmp->eggHatchTimer += dt;
        if (stmp->eggHatchTimer > HATCH_TIME) {
            // Switches to the second row of the egg sheet, one frame height down: a height of 64
            // in a texture of 128 gives a v offset of 0.5. The row plays from its first frame.
            setUvOffset(stmp->eggUvData, 0.0f,
                        stmp->eggTextureHeight ? static_cast<float>(stmp->eggHeight) / stmp->eggTextureHeight : 0.0f);
            stmp->eggActiveFrameId = 0;
            castlePlayCue("letsarb_egg");
            if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
                scheduler->addCallbackEvent(0, &cBrastel::emergeDragon, false);
        }
    }
    // An egg sheet without frames shows its first frame and does not animate.
    if (!stmp->eggIsAnimated || stmp->eggFrames == 0)
        return;
    const uint32_t due = castleFramesDue(stmp->eggAnimationTimer, stmp->eggAnimationFps, dt);
    for (uint32_t i = 0; i < due; ++i) {
        ++stmp->eggActiveFrameId;
        if (stmp->eggActiveFrameId >= stmp->eggFrames) {
            // Before hatching the first row loops. Afterwards the second row plays once and the
            // egg is hidden. With the default 10 frames, the step from 9 to 10 either wraps to 0
            // or ends the egg.
            if (stmp->eggHatchTimer > HATCH_TIME) {
                showInLevel(stmp->level, stmp->eggObject, false);
                stmp->eggIsAnimated = 0;
                return;
            }
            stmp->eggActiveFrameId = 0;
        }
        // Changes the horizontal offset only, so the row chosen at laying or hatching stays. A
        // width of 64 at frame 3 in a texture of 640 gives 0.3.
        if (stmp->eggUvData && stmp->eggTextureWidth)
            stmp->eggUvData->offset[0] =
                static_cast<float>(stmp->eggWidth * stmp->eggActiveFrameId) / stmp->eggTextureWidth;
    }
}

void cBrastelLetsarbScript::flyBolt(tBrastelLetsarbScriptData* stmp, float dt)
{
    if (!stmp->lightningActive)
        return;
    const auto* player = cBrastelPlayerControlScript::dataOf(stmp->playerScriptEnvironment);
    glm::vec4 b(stmp->lightningPosX, stmp->lightningPosY, stmp->objectPos[2] + 0.5f, 0.0f);
    if (player) {
        glm::vec2 u(player->objectPos[0] - b.x, player->objectPos[1] - b.y);
        u *= 1.0f / std::sqrt(u.x * u.x + u.y * u.y);
        // The cosine between the direction to the player and the bolt's right-hand side. At
        // rotation 0 the bolt heads along +y and its right is +x, so a player at +x gives 1 and
        // the rotation decreases, turning the heading towards +x. Inside the dead band, with the
        // player nearly straight ahead or behind, the bolt flies straight instead of trembling.
        const float s = u.x * std::cos(stmp->lightningRot) + u.y * std::sin(stmp->lightningRot);
        if (std::fabs(s) > brastelActor::HOMING_DEAD_BAND)
            stmp->lightningRot += BOLT_TURN_RATE * dt * (s < 0.0f ? 1.0f : -1.0f);
    }
    // An object's rotation is a quarter turn behind its direction of flight, hence the added
    // HALF_PI.
    glm::vec2 heading(std::cos(stmp->lightningRot + brastelActor::HALF_PI),
                      std::sin(stmp->lightningRot + brastelActor::HALF_PI));
    heading *= 1.0f / std::sqrt(heading.x * heading.x + heading.y * heading.y);
    b.x += heading.x * BOLT_SPEED * dt;
    b.y += heading.y * BOLT_SPEED * dt;
    stmp->lightningPosX = b.x;
    stmp->lightningPosY = b.y;
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    ICaptureArea* area = game ? game->captureArea : nullptr;
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    const uint32_t n = area ? area->getNumLevelEdgePoints() : 0;
    bool ends = b.x < 0.0f || b.x > FIELD_WIDTH || b.y < 0.0f || b.y > FIELD_HEIGHT;
    // The bolt also ends within its radius of a segment joining two consecutive level edge points.
    // Without a capture area just the field limits count.
    for (uint32_t i = 1; !ends && edge && i < n; ++i)
        ends = pointNearSegment(edge[i - 1], edge[i], b, BOLT_RADIUS);
    if (ends) {
        stmp->lightningActive = 0;
        castleStopSound(stmp->firingSound);
    } else {
        placeObject(stmp->lightningObject, b.x, b.y, b.z);
        turnObject(stmp->lightningObject, stmp->lightningRot);
    }
    // This is also what first shows a new bolt, after it has been placed, so it does not flash up
    // where the last one ended.
    showInLevel(stmp->level, stmp->lightningObject, stmp->lightningActive != 0);
}

void cBrastelLetsarbScript::layAndCast(tBrastelLetsarbScriptData* stmp, float dt)
{
    stmp->eggLayTimer -= dt;
    if (stmp->eggLayTimer < 0.0f) {
        // There is one egg object, so laying again moves it and restarts its hatching time.
        stmp->eggLayTimer = stmp->defaultEggLayTime;
        stmp->eggHatchTimer = 0.0f;
        castlePlayCue("letsarb_layegg");
        // Returns to the first row, since an earlier egg that hatched left the offset on the
        // second.
        setUvOffset(stmp->eggUvData, 0.0f, 0.0f);
        stmp->eggActiveFrameId = 0;
        stmp->eggIsAnimated = 1;
        placeObject(stmp->eggObject, stmp->objectPos[0], stmp->objectPos[1], EGG_Z);
        showInLevel(stmp->level, stmp->eggObject, true);
        if (auto* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment))
            ++game->numEggsLayed;
    }
    stmp->shootingTimer -= dt;
    // The timer keeps falling while a bolt is in flight, so if the period has run out by then, the
    // next one is cast as soon as the last has ended.
    if (stmp->shootingTimer < 0.0f && !stmp->lightningActive) {
        stmp->shootingTimer = BOLT_PERIOD;
        castlePlayOnce(stmp->firingSound);
        stmp->lightningActive = 1;
        stmp->lightningRot = stmp->rot;
        // Starts two units ahead of the body along its heading: at rotation 0 that is 2 in +y.
        stmp->lightningPosX = stmp->objectPos[0] + 2.0f * std::cos(stmp->rot + brastelActor::HALF_PI);
        stmp->lightningPosY = stmp->objectPos[1] + 2.0f * std::sin(stmp->rot + brastelActor::HALF_PI);
    }
}

// Reports a hit through collidedWithEnemy and returns at the first one, so a step causes one
// collision at most. Nothing is tested when vulnerablePlayer yields no player.
void cBrastelLetsarbScript::testPlayerLine(tBrastelLetsarbScriptData* stmp)
{
    const bool bolt = stmp->lightningActive && stmp->lightningObject;
    if (!stmp->active && !bolt)
        return;
    tBrastelPlayerControlScriptData* player = brastelActor::vulnerablePlayer(stmp->playerScriptEnvironment);
    if (!player)
        return;
    const glm::vec4 me(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    const glm::vec4 at(stmp->lightningPosX, stmp->lightningPosY, 0.0f, 0.0f);
    for (uint32_t i = 1; i <= brastelActor::lineSegments(player); ++i) {
        if (stmp->active && brastelActor::lineSegmentNear(player, i, me, stmp->radius)) {
            player->collidedWithEnemy = 1;
            return;
        }
        if (stmp->lightningActive && stmp->lightningObject &&
            brastelActor::lineSegmentNear(player, i, at, BOLT_RADIUS)) {
            player->collidedWithEnemy = 1;
            stmp->lightningActive = 0;
            // Hidden here because flyBolt returns at once for an inactive bolt and would leave it
            // on screen.
            showInLevel(stmp->level, stmp->lightningObject, false);
            return;
        }
    }
}

void cBrastelLetsarbScript::testCapture(tBrastelLetsarbScriptData* stmp)
{
    brastelActor::testCapture(stmp, "letsarbCapturedAtPosition");
    // After the body, the egg is tested, but only while it has yet to hatch; NO_EGG and a hatched
    // egg both fail this comparison.
    if (!(stmp->eggHatchTimer < HATCH_TIME))
        return;
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    ICaptureArea* area = game ? game->captureArea : nullptr;
    const glm::vec4* captured = area ? area->getCapturedPoints() : nullptr;
    const glm::vec4 egg = worldPositionOf(stmp->eggObject);
    if (!captured || !pointInPolygon(glm::vec4(egg.x, egg.y, 0.0f, 0.0f), captured, area->getNumCapturedPoints(), true))
        return;
    // Puts the timer past the limit, so stepEgg does not hatch the captured egg and emergeDragon
    // is not scheduled for it.
    stmp->eggHatchTimer = NO_EGG;
    stmp->eggIsAnimated = 0;
    showInLevel(stmp->level, stmp->eggObject, false);
}
