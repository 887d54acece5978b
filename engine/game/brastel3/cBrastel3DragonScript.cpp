// cBrastel3DragonScript: dragons circle through the field, turn away from its edge and, when
// homing, steer towards a player drawing a capture line.

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cConfigReader.h"
#include "engine/game/brastel3/brastel3SpriteAnimation.h"
#include "engine/game/brastel3/cBrastel3ActorScripts.h"
#include "engine/game/brastel3/cBrastel3GameScript.h"
#include "engine/game/brastel3/cBrastel3PlayerControlScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kvRandom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {


// The constructor, dataOf and createEnvironment all use this one name, so the block that is
// created is also the one that is found again.
constexpr const char* BRASTEL3_DRAGON_STRUCT_NAME = "cBrastel3DragonScriptNativeStruct";

} // namespace

cBrastel3DragonScriptNativeStruct::cBrastel3DragonScriptNativeStruct() : NativeStruct(BRASTEL3_DRAGON_STRUCT_NAME, sizeof(tBrastel3DragonScriptData))
{
    using T = tBrastel3DragonScriptData;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel *");
    NATIVE_STRUCT_MEMBER(T, levelScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, animationNames, "char**");
    NATIVE_STRUCT_MEMBER(T, iniFileName, "char[64]");
    NATIVE_STRUCT_MEMBER(T, animationFramesX, "uint8*");
    NATIVE_STRUCT_MEMBER(T, animationFramesY, "uint8*");
    NATIVE_STRUCT_MEMBER(T, animationFps, "uint8*");
    NATIVE_STRUCT_MEMBER(T, animationTop, "uint16*");
    NATIVE_STRUCT_MEMBER(T, animationLeft, "uint16*");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, objPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, rot, "float");
    NATIVE_STRUCT_MEMBER(T, speed, "float");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, height, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, nAnimations, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeAnimationId, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, isMovingClockwise, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, stopped, "int8");
    NATIVE_STRUCT_MEMBER(T, homingEnabled, "int8");
    addTailPadding();
}

tBrastel3DragonScriptData* cBrastel3DragonScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastel3DragonScriptData>(environment, BRASTEL3_DRAGON_STRUCT_NAME);
}

IScriptEnvironment* cBrastel3DragonScript::createEnvironment()
{
    // The path is only a starting value: init loads whatever iniFileName holds by the time it
    // runs.
    return createWithIniFile<tBrastel3DragonScriptData>(BRASTEL3_DRAGON_STRUCT_NAME, "ini/monster/green_dragon.ini");
}

// Order matters here: updateDirection at the end needs both the heading and the animation tables,
// so it has to follow headingOf and readAnimations.
void cBrastel3DragonScript::init(IScriptEnvironment* environment)
{
    tBrastel3DragonScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    initMonster(stmp, Z);
    stmp->rot = headingOf(stmp->initRotation);
    stmp->isMovingClockwise = static_cast<int8_t>(kvRand() % 2);
    // These values stand when no config reader can be created. The same numbers are the fallbacks
    // for missing keys below, so the two pairs should be changed together.
    stmp->speed = 130.0f;
    stmp->radius = 19.0f;
    if (auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER)) {
        reader->load(stmp->iniFileName, false);
        stmp->speed = reader->getFloat("speed", 130.0f);
        stmp->radius = reader->getFloat("radius", 19.0f);
        stmp->homingEnabled = static_cast<int8_t>(reader->getInt("homingEnabled", 0) != 0);
        brastel3Sprite::readAnimations(stmp, reader);
        releaseObject(reader);
    }
    stmp->activeAnimationId = 0;
    updateDirection(stmp);
}

void cBrastel3DragonScript::updateDirection(tBrastel3DragonScriptData* stmp)
{
    // Eight sectors of 45 degrees counter-clockwise from up, each holding its upper bound, and
    // the heading's rest within the sector.
    static constexpr float BOUNDS[8] = {0.3926991f, 1.1780972f, 1.9634954f, 2.7488935f,
                                        3.5342917f, 4.3196898f, 5.105088f,  5.8904862f};
    static constexpr float CENTRES[8] = {0.0f, 0.7853982f, 1.5707964f, 2.3561945f,
                                         3.14159265f, 3.9269907f, 4.712389f, 5.497787f};
    static constexpr const char* NAMES[8] = {"fly_N", "fly_NW", "fly_W", "fly_SW", "fly_S", "fly_SE", "fly_E", "fly_NE"};
    const float rot = stmp->rot;
    float rest = rot;
    if (rot >= 0.0f && rot <= TWO_PI) {
        uint8_t sector = 0;
        // Sector 0 straddles the wrap: it covers the last 22.5 degrees of the circle as well as
        // the first. Without this case a heading above the last bound would match nothing in the
        // loop.
        if (rot > BOUNDS[7])
            sector = 0;
        else
            for (uint8_t i = 0; i < 8; ++i)
                if (rot <= BOUNDS[i]) {
                    sector = i;
                    break;
                }
        // Sector 0 needs no subtraction even near a full turn: a heading of 6.0 is the same
        // rotation as -0.283.
        rest = sector == 0 ? rot : rot - CENTRES[sector];
        brastel3Sprite::setAnimation(stmp, NAMES[sector], false);
    } else {
        LOG_ASSERT_TEXT(GAME, "FAILED");
    }
    turnObject(stmp->object, rest);
}

// Moves a local copy of the position through the frame in slices and writes it out once at the
// end. The caller must pass non-null rules; a missing capture area or player only switches off the
// edge test or the homing.
void cBrastel3DragonScript::fly(tBrastel3DragonScriptData* stmp, tBrastel3GameScriptData* rules, float dt)
{
    ICaptureArea* area = rules->captureArea;
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    const uint32_t n = edge ? area->getNumLevelEdgePoints() : 0;
    const tBrastel3PlayerControlScriptData* player = playerOf(rules);
    glm::vec4 p(stmp->objPos[0], stmp->objPos[1], stmp->objPos[2], 0.0f);
    // A long frame is cut into slices of at most MAX_SLICE, the last one taking the remainder, so
    // a slow frame does not carry the dragon across the edge in one untested jump.
    for (float left = dt; left > 0.0f; left -= MAX_SLICE) {
        const float t = std::min(left, MAX_SLICE);
        if (stmp->homingEnabled && player && player->isCapturing) {
            float vx = player->objectPos[0] - p.x, vy = player->objectPos[1] - p.y;
            const float length = std::sqrt(vx * vx + vy * vy);
            if (length > 0.0f) {
                vx /= length;
                vy /= length;
                // The sign tells the side: d is positive when the player is to the right of the
                // flight direction, and the heading then falls to turn that way. Below 0.02,
                // roughly one degree, the heading is left alone so that it does not swing back and
                // forth around the target.
                const float d = vx * std::cos(stmp->rot) + vy * std::sin(stmp->rot);
                if (std::fabs(d) > 0.02f)
                    stmp->rot += d < 0.0f ? t * HOMING_TURN : -t * HOMING_TURN;
            }
        } else {
            // Circling comes from this constant turn combined with the constant forward speed. A
            // non-zero flag raises the heading and zero lowers it.
            stmp->rot += stmp->isMovingClockwise ? t * IDLE_TURN : -t * IDLE_TURN;
        }
        // One correction each way is enough as long as a slice turns by less than a full circle.
        // Adding TWO_PI to a tiny negative heading can round to exactly TWO_PI, which
        // updateDirection accepts.
        if (stmp->rot >= TWO_PI)
            stmp->rot -= TWO_PI;
        if (stmp->rot < 0.0f)
            stmp->rot += TWO_PI;
        // Heading 0 points up, hence the added quarter turn: at heading 0, speed 130 and a slice
        // of 0.01 seconds the move is (0, 1.3).
        glm::vec4 s(std::cos(stmp->rot + 1.5707964f) * stmp->speed * t, std::sin(stmp->rot + 1.5707964f) * stmp->speed * t,
                    0.0f, 0.0f);
        // The edge is tested as an open chain of segments, so the side from the last point back to
        // the first is covered only if the list repeats its first point. Fewer than two points
        // means no test.
        for (uint32_t i = 1; n >= 2 && i < n; ++i) {
            if (!pointNearSegment(edge[i - 1], edge[i], p + s, stmp->radius))
                continue;
            stmp->isMovingClockwise = static_cast<int8_t>(kvRand() % 2);
            // Turns by 90 to 269 degrees. The heading was below TWO_PI before, so one subtraction
            // brings it back into range.
            stmp->rot += static_cast<float>(kvRand() % 180 + 90) * DEGREES;
            if (stmp->rot >= TWO_PI)
                stmp->rot -= TWO_PI;
            // The blocked move is dropped and the dragon stands still for this slice, trying the
            // new heading in the next. Leaving the loop limits it to one turn per slice, even in a
            // corner where two segments are near.
            s = glm::vec4(0.0f);
            break;
        }
        p += s;
    }
    placeObject(stmp->object, p.x, p.y, p.z);
    // Without an object nothing else here would carry the position over to the next step, so it is
    // stored by hand.
    if (!stmp->object) {
        stmp->objPos[0] = p.x;
        stmp->objPos[1] = p.y;
    }
    updateDirection(stmp);
}

// Time standing still freezes the wing beat as well as the flight, whereas the stopped flag holds
// only the flight and lets the animation run on.
void cBrastel3DragonScript::step(IScriptEnvironment* environment)
{
    tBrastel3DragonScriptData* stmp = dataOf(environment);
    tBrastel3GameScriptData* rules = stmp ? rulesOf(stmp->levelScriptEnvironment) : nullptr;
    if (!rules || rules->paused || !stmp->active || rules->timeStopped)
        return;
    const float dt = frameSeconds();
    const uint8_t a = stmp->activeAnimationId;
    if (a < stmp->nAnimations) {
        const float period = 1.0f / stmp->animationFps[a];
        stmp->animationTimer += dt;
        // Leftover time is kept, so the rate does not depend on the frame length. At 10 frames per
        // second, a timer of 0.02 plus a step of 0.25 advances two frames and keeps 0.07.
        while (stmp->animationTimer >= period) {
            stmp->animationTimer -= period;
            stmp->activeFrameId = static_cast<uint8_t>((stmp->activeFrameId + 1u) % brastel3Sprite::frameCount(stmp));
            brastel3Sprite::updateUv(stmp, false);
        }
    }
    if (!stmp->stopped)
        fly(stmp, rules, dt);
}

int cBrastel3DragonScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    // Hands over objPos, the current position, because a dragon moves; the catapult checks its
    // initPosition instead.
    return answerCapture(dataOf(environment), name, &tBrastel3DragonScriptData::objPos);
}

void cBrastel3DragonScript::kill(IScriptEnvironment* environment)
{
    if (tBrastel3DragonScriptData* stmp = dataOf(environment))
        brastel3Sprite::detachSprite(stmp);
}
