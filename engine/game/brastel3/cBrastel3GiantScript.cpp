// cBrastel3GiantScript: giants wander the field in random headings, turn away from its edge and
// now and then play an attack in their facing.

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cConfigReader.h"
#include "engine/game/brastel3/brastel3SpriteAnimation.h"
#include "engine/game/brastel3/cBrastel3ActorScripts.h"
#include "engine/game/brastel3/cBrastel3GameScript.h"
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


// Drives one giant: a step may start or end an attack, then walks the giant and advances its
// sprite. init fills the environment's block with defaults and ini values, and from then on the
// methods pass their state along through it. The level rules' block supplies pause, stopped time
// and the outline to turn away from. Attack and walk exclude each other through isAttacking:
// stepAttack sets and clears it, stepWalk stands still while it is set, and animate counts the
// attack's frames up to the value that ends it.
constexpr const char* BRASTEL3_GIANT_STRUCT_NAME = "cBrastel3GiantScriptNativeStruct";

// Both tables run clockwise from north and share their index with direction, so entry 2 is east in
// each. Reordering one breaks the match with the other and with FACINGS.
constexpr const char* WALKS[8] = {"walk_N", "walk_NE", "walk_E", "walk_SE", "walk_S", "walk_SW", "walk_W", "walk_NW"};
constexpr const char* ATTACKS[8] = {"attack_N", "attack_NE", "attack_E", "attack_SE",
                                    "attack_S", "attack_SW", "attack_W", "attack_NW"};

// Maps a draw of 0 to minimum and one of 32767 to maximum; 16384 between 10 and 20 gives about 15.
float randomBetween(float minimum, float maximum)
{
    return minimum + static_cast<float>(kvRand()) * (maximum - minimum) / 32767.0f;
}

} // namespace

// Each entry ties a member to the name and type text it is known by outside C++, so a renamed or
// retyped member needs its entry changed too.
cBrastel3GiantScriptNativeStruct::cBrastel3GiantScriptNativeStruct() : NativeStruct(BRASTEL3_GIANT_STRUCT_NAME, sizeof(tBrastel3GiantScriptData))
{
    using T = tBrastel3GiantScriptData;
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
    NATIVE_STRUCT_MEMBER(T, attackTimer, "float");
    NATIVE_STRUCT_MEMBER(T, objPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, rot, "float");
    NATIVE_STRUCT_MEMBER(T, speed, "float");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, walkTimer, "float");
    NATIVE_STRUCT_MEMBER(T, dirChangeTimeMin, "float");
    NATIVE_STRUCT_MEMBER(T, dirChangeTimeMax, "float");
    NATIVE_STRUCT_MEMBER(T, attackTimeIntervalMin, "float");
    NATIVE_STRUCT_MEMBER(T, attackTimeIntervalMax, "float");
    NATIVE_STRUCT_MEMBER(T, height, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, nAnimations, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeAnimationId, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, direction, "uint8");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, stopped, "int8");
    NATIVE_STRUCT_MEMBER(T, isAttacking, "int8");
    addTailPadding();
}

tBrastel3GiantScriptData* cBrastel3GiantScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastel3GiantScriptData>(environment, BRASTEL3_GIANT_STRUCT_NAME);
}

IScriptEnvironment* cBrastel3GiantScript::createEnvironment()
{
    return createWithIniFile<tBrastel3GiantScriptData>(BRASTEL3_GIANT_STRUCT_NAME, "ini/monster/giant.ini");
}

void cBrastel3GiantScript::init(IScriptEnvironment* environment)
{
    tBrastel3GiantScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    initMonster(stmp, Z);
    // Defaults go in before the reader is created, so the giant still has working numbers when
    // kernelNew yields null. They are repeated as fallbacks below; change both together.
    stmp->speed = 75.0f;
    stmp->radius = 19.0f;
    stmp->dirChangeTimeMin = 2.0f;
    stmp->dirChangeTimeMax = 4.0f;
    stmp->attackTimeIntervalMin = 10.0f;
    stmp->attackTimeIntervalMax = 20.0f;
    if (auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER)) {
        reader->load(stmp->iniFileName, false);
        stmp->speed = reader->getFloat("speed", 75.0f);
        stmp->radius = reader->getFloat("radius", 19.0f);
        stmp->dirChangeTimeMin = reader->getFloat("dirChangeTimeMin", 2.0f);
        stmp->dirChangeTimeMax = reader->getFloat("dirChangeTimeMax", 4.0f);
        stmp->attackTimeIntervalMin = reader->getFloat("attackTimeIntervalMin", 10.0f);
        stmp->attackTimeIntervalMax = reader->getFloat("attackTimeIntervalMax", 20.0f);
        brastel3Sprite::readAnimations(stmp, reader);
        releaseObject(reader);
    }
    // Drawn after the ini values are in, because the file may change the interval. By default the
    // first attack comes after 10 to 20 seconds.
    stmp->attackTimer = randomBetween(stmp->attackTimeIntervalMin, stmp->attackTimeIntervalMax);
}

// Turns rot into one of eight facings and sets the matching walk animation. A heading below 0, or
// of a full turn and more, leaves direction and animation as they were and returns false.
bool cBrastel3GiantScript::updateDirection(tBrastel3GiantScriptData* stmp)
{
    // Eight sectors of 45 degrees counter-clockwise from up; each holds its upper bound.
    static constexpr float BOUNDS[7] = {0.3926991f, 1.1780972f, 1.9634954f, 2.7488935f,
                                        3.5342917f, 4.3196898f, 5.105088f};
    // Sectors count counter-clockwise but the name tables clockwise, hence the falling order. A
    // rot of 1.57 exceeds the first two bounds, fits under 1.96 as sector 2 and gives facing 6,
    // walk_W.
    static constexpr uint8_t FACINGS[8] = {0, 7, 6, 5, 4, 3, 2, 1};
    const float rot = stmp->rot;
    if (!(rot >= 0.0f && rot < TWO_PI)) {
        LOG_ASSERT_TEXT(GAME, "FAILED");
        return false;
    }
    uint8_t sector = 0;
    // The up sector straddles zero: headings above 337.5 degrees belong to it just like those up
    // to 22.5, so they are caught before the search.
    if (rot > 5.8904862f)
        sector = 0;
    else {
        // Remains 7 when no bound holds the heading, which is the stretch from 292.5 to 337.5
        // degrees, north-east.
        sector = 7;
        for (uint8_t i = 0; i < 7; ++i)
            if (rot <= BOUNDS[i]) {
                sector = i;
                break;
            }
    }
    stmp->direction = FACINGS[sector];
    brastel3Sprite::setAnimation(stmp, WALKS[stmp->direction], stmp->isAttacking != 0);
    return true;
}

void cBrastel3GiantScript::animate(tBrastel3GiantScriptData* stmp, float dt)
{
    const uint8_t a = stmp->activeAnimationId;
    // Also stops a giant without animations, since id 0 is not below a count of 0. The fps lookup
    // that follows needs a valid id.
    if (a >= stmp->nAnimations || !stmp->active)
        return;
    const float period = 1.0f / stmp->animationFps[a];
    const uint32_t frames = brastel3Sprite::frameCount(stmp);
    stmp->animationTimer += dt;
    // A long frame may advance several pictures, and the remainder stays in the timer: 0.25 s at
    // 10 a second gives two and keeps 0.05.
    while (stmp->animationTimer >= period) {
        stmp->animationTimer -= period;
        // An attack counts up to the frame count itself, one past the last index, and waits there
        // for stepAttack to see it. With 8 frames it runs from 0 to 8, while a walk goes from 7
        // back to 0.
        if (stmp->isAttacking)
            stmp->activeFrameId = static_cast<uint8_t>(std::min<uint32_t>(stmp->activeFrameId + 1u, frames));
        else
            stmp->activeFrameId = static_cast<uint8_t>((stmp->activeFrameId + 1u) % frames);
        brastel3Sprite::updateUv(stmp, stmp->isAttacking != 0);
    }
}

void cBrastel3GiantScript::stepAttack(tBrastel3GiantScriptData* stmp, tBrastel3GameScriptData* rules, float dt)
{
    if (stmp->stopped || !stmp->active || rules->timeStopped)
        return;
    if (stmp->isAttacking) {
        if (stmp->activeFrameId >= brastel3Sprite::frameCount(stmp)) {
            stmp->attackTimer = randomBetween(stmp->attackTimeIntervalMin, stmp->attackTimeIntervalMax);
            // Cleared before updateDirection, which hands the flag on to setAnimation when it puts
            // the walk back.
            stmp->isAttacking = 0;
            updateDirection(stmp);
        }
        return;
    }
    for (float left = dt; left > 0.0f; left -= MAX_SLICE) {
        stmp->attackTimer -= std::min(left, MAX_SLICE);
        if (stmp->attackTimer < 0.0f) {
            // Frame and timer restart at zero; a higher frame number left from the walk could
            // already reach the attack's frame count and end it at once.
            stmp->activeFrameId = 0;
            stmp->animationTimer = 0.0f;
            stmp->isAttacking = 1;
            brastel3Sprite::setAnimation(stmp, ATTACKS[stmp->direction & 7], true);
            brastel3Sprite::updateUv(stmp, true);
            return;
        }
    }
}

void cBrastel3GiantScript::stepWalk(tBrastel3GiantScriptData* stmp, tBrastel3GameScriptData* rules, float dt)
{
    if (stmp->stopped || !stmp->active || rules->timeStopped || stmp->isAttacking)
        return;
    ICaptureArea* area = rules->captureArea;
    // Without a capture area n is 0, and the giant walks on with no edge to turn from.
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    const uint32_t n = edge ? area->getNumLevelEdgePoints() : 0;
    glm::vec4 p(stmp->objPos[0], stmp->objPos[1], stmp->objPos[2], 0.0f);
    // Long frames are cut into slices so that the edge test sees the places in between; one big
    // step could land beyond a segment without ever being near it.
    for (float left = dt; left > 0.0f; left -= MAX_SLICE) {
        const float h = std::min(left, MAX_SLICE);
        stmp->walkTimer -= h;
        if (stmp->walkTimer < 0.0f) {
            stmp->walkTimer = randomBetween(stmp->dirChangeTimeMin, stmp->dirChangeTimeMax);
            stmp->rot = static_cast<float>(kvRand() % 360) * DEGREES;
            updateDirection(stmp);
        }
        // The quarter turn makes rot 0 point up, as cosine then gives 0 and sine 1. At speed 75 a
        // slice of 0.02 s covers 1.5 units.
        glm::vec4 s(std::cos(stmp->rot + 1.5707964f) * stmp->speed * h, std::sin(stmp->rot + 1.5707964f) * stmp->speed * h,
                    0.0f, 0.0f);
        // Segments join neighbouring points and nothing joins the last to the first, so a closed
        // outline has to repeat its first point at the end.
        for (uint32_t i = 1; n >= 2 && i < n; ++i) {
            if (!pointNearSegment(edge[i - 1], edge[i], p + s, stmp->radius))
                continue;
            // Turns by 90 to 269 degrees, so the giant never keeps roughly its old heading. One
            // subtraction is enough, as the sum stays below two full turns.
            stmp->rot += static_cast<float>(kvRand() % 180 + 90) * DEGREES;
            if (stmp->rot > TWO_PI)
                stmp->rot -= TWO_PI;
            updateDirection(stmp);
            // The giant stands still for this slice and so stays on its side of the edge; the new
            // heading is tested in the next slice.
            s = glm::vec4(0.0f);
            break;
        }
        p += s;
    }
    placeObject(stmp->object, p.x, p.y, p.z);
    // The next step starts from objPos, so a giant without an object has to store its place here
    // itself.
    if (!stmp->object) {
        stmp->objPos[0] = p.x;
        stmp->objPos[1] = p.y;
    }
}

void cBrastel3GiantScript::step(IScriptEnvironment* environment)
{
    tBrastel3GiantScriptData* stmp = dataOf(environment);
    tBrastel3GameScriptData* rules = stmp ? rulesOf(stmp->levelScriptEnvironment) : nullptr;
    if (!rules || rules->paused)
        return;
    const float dt = frameSeconds();
    // Attack goes before walk, so an attack starting now holds the giant in this same frame.
    // animate comes last, so a finished attack is noticed one step later.
    stepAttack(stmp, rules, dt);
    stepWalk(stmp, rules, dt);
    if (!rules->timeStopped)
        animate(stmp, dt);
}

int cBrastel3GiantScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    // The member pointer tells the shared answerCapture where this type of block keeps the
    // position. The parameter text is ignored.
    return answerCapture(dataOf(environment), name, &tBrastel3GiantScriptData::objPos);
}

void cBrastel3GiantScript::kill(IScriptEnvironment* environment)
{
    if (tBrastel3GiantScriptData* stmp = dataOf(environment))
        brastel3Sprite::detachSprite(stmp);
}
