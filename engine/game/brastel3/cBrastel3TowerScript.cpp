// cBrastel3TowerScript: towers fire one bullet at a time at a player drawing a capture line.

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cConfigReader.h"
#include "engine/game/brastel3/cBrastel3ActorScripts.h"
#include "engine/game/brastel3/cBrastel3GameScript.h"
#include "engine/game/brastel3/cBrastel3PlayerControlScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"

#include <cmath>
#include <cstring>

namespace {


// The descriptor, createEnvironment and dataOf all use this one name, so the block that is made is
// also the block that is looked up.
constexpr const char* BRASTEL3_TOWER_STRUCT_NAME = "cBrastel3TowerScriptNativeStruct";
constexpr float WINDOW_WIDTH = 1280.0f;
constexpr float WINDOW_HEIGHT = 800.0f;
// Passed to pointNearSegment as the distance from a level edge at which a bullet counts as having
// hit it.
constexpr float EDGE_HIT_DISTANCE = 4.0f;

// The new value of shootingTimer, in proportion to kvRand(). It is drawn at init, after a shot and
// while the player is not capturing.
float randomDelay()
{
    return static_cast<float>(kvRand()) * cBrastel3TowerScript::RANDOM_SECONDS;
}

// The pointer is cleared even without a level, because step takes a non-null bulletObject to mean
// that a shot is in flight and holds back the next one. Without a bullet the call changes nothing.
void removeBullet(tBrastel3TowerScriptData* stmp)
{
    if (stmp->bulletObject && stmp->level)
        stmp->level->deleteInstance(stmp->bulletObject);
    stmp->bulletObject = nullptr;
}

} // namespace

cBrastel3TowerScriptNativeStruct::cBrastel3TowerScriptNativeStruct() : NativeStruct(BRASTEL3_TOWER_STRUCT_NAME, sizeof(tBrastel3TowerScriptData))
{
    using T = tBrastel3TowerScriptData;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, levelScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, bulletObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, iniFileName, "char[64]");
    NATIVE_STRUCT_MEMBER(T, shootingTimer, "float");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, bulletPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, bulletRot, "float");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, isTargeted, "int8");
    addTailPadding();
}

tBrastel3TowerScriptData* cBrastel3TowerScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastel3TowerScriptData>(environment, BRASTEL3_TOWER_STRUCT_NAME);
}

IScriptEnvironment* cBrastel3TowerScript::createEnvironment()
{
    return createWithIniFile<tBrastel3TowerScriptData>(BRASTEL3_TOWER_STRUCT_NAME, "ini/monster/tower.ini");
}

// Reads level, object and iniFileName from the block, so these must be filled in before this runs.
// Without a block it does nothing.
void cBrastel3TowerScript::init(IScriptEnvironment* environment)
{
    tBrastel3TowerScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL");
    if (stmp->level && stmp->object)
        stmp->level->showObject(stmp->object);
    stmp->levelScriptEnvironment = levelRulesOf(stmp->level);
    stmp->active = 1;
    // Starts equal to active, so that step can notice the later change to inactive and hide the
    // tower once.
    stmp->lastActive = 1;
    stmp->isTargeted = 0;
    stmp->shootingTimer = randomDelay();
    // Stands when no config reader can be made; getFloat below is given the same 16 as its
    // default.
    stmp->radius = 16.0f;
    if (auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER)) {
        reader->load(stmp->iniFileName, false);
        stmp->radius = reader->getFloat("radius", 16.0f);
        releaseObject(reader);
    }
}

void cBrastel3TowerScript::step(IScriptEnvironment* environment)
{
    tBrastel3TowerScriptData* stmp = dataOf(environment);
    tBrastel3GameScriptData* rules = stmp ? rulesOf(stmp->levelScriptEnvironment) : nullptr;
    if (isFrozen(rules))
        return;
    const float dt = frameSeconds();

    // The flight comes before the test of active and outside it, so a bullet already fired flies
    // on after its tower has been switched off.
    if (stmp->bulletObject) {
        // bulletRot is an angle in radians and BULLET_SPEED * dt the distance covered in this
        // frame: an angle of 0 moves the bullet along +x alone.
        const float x = stmp->bulletPos[0] + std::cos(stmp->bulletRot) * BULLET_SPEED * dt;
        const float y = stmp->bulletPos[1] + std::sin(stmp->bulletRot) * BULLET_SPEED * dt;
        stmp->bulletPos[0] = x;
        stmp->bulletPos[1] = y;
        const glm::vec4 b(x, y, stmp->initPosition[2] + 0.5f, 0.0f);
        ICaptureArea* area = rules->captureArea;
        const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
        // Without a capture area or edge points n is 0, the loop below tests nothing and only the
        // window bounds can end the flight.
        const uint32_t n = edge ? area->getNumLevelEdgePoints() : 0;
        bool gone = x < 0.0f || x > WINDOW_WIDTH || y < 0.0f || y > WINDOW_HEIGHT;
        // Neighbouring points form a segment, so i starts at 1 and four points give three tests.
        // The loop stops at the first hit.
        for (uint32_t i = 1; !gone && i < n; ++i)
            gone = pointNearSegment(edge[i - 1], edge[i], b, EDGE_HIT_DISTANCE);
        if (gone)
            removeBullet(stmp);
        else
            placeObject(stmp->bulletObject, b.x, b.y, b.z);
    }

    if (stmp->active) {
        const tBrastel3PlayerControlScriptData* player = playerOf(rules);
        if (player && player->isCapturing) {
            // The timer runs only during a capture. It may pass below zero while a bullet is still
            // in flight; the next shot then leaves in the step that removes that bullet, since the
            // removal comes first.
            stmp->shootingTimer -= dt;
            if (stmp->shootingTimer < 0.0f && !stmp->bulletObject && stmp->level) {
                stmp->shootingTimer = randomDelay();
                stmp->bulletObject = stmp->level->duplicateInstanceAutoId("game/bullet.kvo", "towerBullet");
                stmp->bulletPos[0] = stmp->initPosition[0];
                stmp->bulletPos[1] = stmp->initPosition[1];
                float ux = player->objectPos[0] - stmp->initPosition[0], uy = player->objectPos[1] - stmp->initPosition[1];
                const float length = std::sqrt(ux * ux + uy * uy);
                // A player exactly on the tower gives length 0; the fixed direction (-1, 0) avoids
                // the division by zero.
                ux = length > 0.0f ? ux / length : -1.0f;
                uy = length > 0.0f ? uy / length : 0.0f;
                // acos covers only 0 to pi and loses the sign of uy, so the angle is mirrored for
                // a negative uy. An offset of (3, -4) gives ux 0.6 and uy -0.8; acos is about
                // 0.927 and the result about 5.356, whose cosine is 0.6 and sine -0.8. The clamp
                // keeps rounding from taking acos out of its domain.
                stmp->bulletRot = std::acos(clampFloat(ux, -1.0f, 1.0f));
                if (uy < 0.0f)
                    stmp->bulletRot = TWO_PI - stmp->bulletRot;
                placeObject(stmp->bulletObject, stmp->bulletPos[0], stmp->bulletPos[1], stmp->initPosition[2] + 0.5f);
            }
        } else if (stmp->shootingTimer < FIRST_SHOT_DELAY) {
            // Between captures a timer below FIRST_SHOT_DELAY is drawn again on each step until it
            // reaches that delay, so a new capture does not inherit a nearly expired one.
            stmp->shootingTimer = randomDelay();
        }
    } else if (stmp->lastActive) {
        if (stmp->level && stmp->object)
            stmp->level->hideObject(stmp->object);
        // Cleared so that the object is hidden once and not on every later step.
        stmp->lastActive = 0;
    }
}

int cBrastel3TowerScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    return answerCapture(dataOf(environment), name, &tBrastel3TowerScriptData::initPosition);
}

// Takes away the bullet this script put into the level; the tower's own object is left alone.
void cBrastel3TowerScript::kill(IScriptEnvironment* environment)
{
    if (tBrastel3TowerScriptData* stmp = dataOf(environment))
        removeBullet(stmp);
}
