/*
 * Runs a weapon through the states WAITING, TURNING, FLYING and DONE. A capture message makes
 * testTrigger check whether the trigger lies in the captured polygon and reserve a tower; from
 * then on step calls turn and later fly, until the projectile arrives or the tower is lost. The
 * tower is reached through targetEnvironment: its position and active flag are looked up by name
 * in each of these steps, and a hit clears that flag.
 */
#include "engine/game/brastel/cBrastelCatapultScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/brastel/cBrastelTowerScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleActors.h"
#include "engine/game/common/castleCatapults.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {


constexpr const char* BRASTEL_CATAPULT_STRUCT_NAME = "cBrastelCatapultScriptNativeStruct";
constexpr float TWO_PI = CASTLE_TWO_PI;

void report(ILevel* level, const char* name, const char* text)
{
    callScript(level ? level->getLevelScript() : nullptr, name, text);
}

// The chosen tower's position, or NULL.
const float* targetPosition(const tBrastelCatapultScriptData* stmp)
{
    // parameterOf gives a pointer to the whole float[3], and dereferencing it yields a pointer to
    // x. turn and fly treat null as a lost target.
    float(*position)[3] = parameterOf<float[3]>(stmp->targetEnvironment, "initPosition");
    return position ? *position : nullptr;
}

} // namespace

// Has to stay in step with the struct in the header, member for member, in order and type.
cBrastelCatapultScriptNativeStruct::cBrastelCatapultScriptNativeStruct() : NativeStruct(BRASTEL_CATAPULT_STRUCT_NAME, sizeof(tBrastelCatapultScriptData))
{
    using T = tBrastelCatapultScriptData;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, objRot, "float");
    NATIVE_STRUCT_MEMBER(T, bullet, "IObject*");
    NATIVE_STRUCT_MEMBER(T, bulletPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, targetEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, triggerObj, "IObject*");
    NATIVE_STRUCT_MEMBER(T, triggerPosition, "float[2]");
    NATIVE_STRUCT_MEMBER(T, turningSound, "ISoundInstance*");
    NATIVE_STRUCT_MEMBER(T, state, "int8");
    NATIVE_STRUCT_MEMBER(T, padding, "int8[3]");
    addTailPadding();
}

cBrastelCatapultScript::tData* cBrastelCatapultScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastelCatapultScriptData>(environment, BRASTEL_CATAPULT_STRUCT_NAME);
}

IScriptEnvironment* cBrastelCatapultScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL_CATAPULT_STRUCT_NAME);
}

void cBrastelCatapultScript::init(IScriptEnvironment* environment)
{
    tBrastelCatapultScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    stmp->gameScriptEnvironment = environmentOf(stmp->level ? stmp->level->getLevelScript() : nullptr);
    stmp->targetEnvironment = nullptr;
    // A catapult without its object, trigger or projectile never leaves its waiting state.
    stmp->state = tBrastelCatapultScriptData::DONE;
    if (!KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL"))
        return;
    stmp->uvData = attachUvData(stmp->object);
    // acos covers only 0 to pi, so the sign of the second element picks the other half of the
    // circle: elements 0 and -1 give pi / 2, then 2 pi - pi / 2 = 3 pi / 2. The clamp keeps a
    // value such as 1.0000001 from turning into NaN.
    stmp->objRot = std::acos(clampFloat(stmp->initRotation[0], -1.0f, 1.0f));
    if (stmp->initRotation[1] < 0.0f)
        stmp->objRot = TWO_PI - stmp->objRot;
    stmp->initPosition[2] = Z;
    placeObject(stmp->object, stmp->initPosition[0], stmp->initPosition[1], Z);
    if (!KV_ASSERT_AS(GAME, stmp->triggerObj != nullptr, "stmp->triggerObj != NULL"))
        return;
    const glm::vec4 trigger = worldPositionOf(stmp->triggerObj);
    stmp->triggerPosition[0] = trigger.x;
    stmp->triggerPosition[1] = trigger.y;
    // The trigger sits one unit higher than the catapult, at 71 against 70, so the two do not
    // share a depth. Its x and y were stored above because testTrigger works from the copy.
    placeObject(stmp->triggerObj, trigger.x, trigger.y, Z + 1.0f);
    stmp->bullet = stmp->level ? stmp->level->duplicateInstanceAutoId("game/bullet.kvo", "bullet") : nullptr;
    if (!KV_ASSERT_AS(GAME, stmp->bullet != nullptr, "stmp->bullet != NULL"))
        return;
    // The projectile is created once and waits hidden until turn fires it.
    stmp->level->hideObject(stmp->bullet);
    stmp->turningSound = castleCreateSound("catapult_turn");
    stmp->state = tBrastelCatapultScriptData::WAITING;
}

void cBrastelCatapultScript::kill(IScriptEnvironment* environment)
{
    tBrastelCatapultScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    castleCatapult::kill(stmp);
}

int cBrastelCatapultScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tBrastelCatapultScriptData* stmp = dataOf(environment);
    if (!stmp || !name || std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    // Only a waiting catapult looks at the capture, so a later one cannot change the target. The
    // message counts as handled in the other states too.
    if (stmp->state == tBrastelCatapultScriptData::WAITING)
        testTrigger(stmp);
    return 1;
}

// Does nothing unless the trigger lies inside the captured polygon. Otherwise it reserves a tower
// if one is free, reports the event and hides the trigger; without a free tower the state stays
// WAITING.
void cBrastelCatapultScript::testTrigger(tBrastelCatapultScriptData* stmp)
{
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    ICaptureArea* area = game ? game->captureArea : nullptr;
    const glm::vec4* captured = area ? area->getCapturedPoints() : nullptr;
    const uint32_t k = area ? area->getNumCapturedPoints() : 0;
    const glm::vec4 trigger(stmp->triggerPosition[0], stmp->triggerPosition[1], 0.0f, 0.0f);
    if (!captured || !pointInPolygon(trigger, captured, k, true))
        return;
    // The nearest tower still free; the first of equals wins.
    tBrastelTowerScriptData* chosen = nullptr;
    IScriptEnvironment* chosenEnvironment = nullptr;
    float best = 0.0f;
    const uint32_t towers = stmp->level ? stmp->level->getNScriptComponents("brastelTowerScript") : 0;
    for (uint32_t i = 0; i < towers; ++i) {
        IScriptEnvironment* environment = environmentOf(stmp->level->getScriptComponent("brastelTowerScript", i));
        tBrastelTowerScriptData* tower = cBrastelTowerScript::dataOf(environment);
        if (!tower || !tower->canBeTargeted || !tower->active)
            continue;
        // Distance is measured from the trigger, not from the catapult, and left squared because
        // it is only compared. With the trigger at (100, 100), a tower at (130, 140) scores 2500
        // and loses to one at (100, 145) with 2025.
        const float dx = tower->initPosition[0] - trigger.x;
        const float dy = tower->initPosition[1] - trigger.y;
        const float distance = dx * dx + dy * dy;
        if (!chosen || distance < best) {
            chosen = tower;
            chosenEnvironment = environment;
            best = distance;
        }
    }
    if (chosen) {
        // Clearing the flag reserves the tower, so another catapult's search skips it while this
        // one is still turning.
        chosen->canBeTargeted = 0;
        stmp->targetEnvironment = chosenEnvironment;
        stmp->state = tBrastelCatapultScriptData::TURNING;
    }
    char text[32];
    // The coordinates sent are the catapult's own, followed by 1 if a tower was found and 0 if
    // not, for example "512.000000, 384.000000, 1". snprintf cuts a text that exceeds the buffer,
    // and the last number would be lost first.
    std::snprintf(text, sizeof(text), "%f, %f, %d", stmp->initPosition[0], stmp->initPosition[1], chosen ? 1 : 0);
    report(stmp->level, "triggerCapturedAtPosition", text);
    if (stmp->level && stmp->triggerObj)
        stmp->level->hideObject(stmp->triggerObj);
}

void cBrastelCatapultScript::step(IScriptEnvironment* environment)
{
    tBrastelCatapultScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    // Stopped time and pause both freeze turning and flight. The turning sound is paused as well,
    // and turn resumes it.
    if (game && (game->timeStopped || game->paused)) {
        castlePauseSound(stmp->turningSound);
        return;
    }
    const float dt = frameSeconds();
    if (stmp->state == tBrastelCatapultScriptData::TURNING)
        turn(stmp, dt);
    else if (stmp->state == tBrastelCatapultScriptData::FLYING)
        fly(stmp, dt);
}

void cBrastelCatapultScript::turn(tBrastelCatapultScriptData* stmp, float dt)
{
    castleResumeLooping(stmp->turningSound);
    const int8_t* active = parameterOf<int8_t>(stmp->targetEnvironment, "active");
    const float* target = targetPosition(stmp);
    // The tower may have been lost since it was chosen. The catapult is then finished without
    // having fired.
    if (!active || !*active || !target) {
        castleStopSound(stmp->turningSound);
        stmp->state = tBrastelCatapultScriptData::DONE;
        return;
    }
    const glm::vec2 h(std::cos(stmp->objRot), std::sin(stmp->objRot));
    glm::vec2 n(target[0] - stmp->initPosition[0], target[1] - stmp->initPosition[1]);
    n *= 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    const float d = h.x * n.x + h.y * n.y;
    // d is the cosine of the angle between heading and target, so a value near 0 means the tower
    // lies square to the heading, within about 0.6 degrees. That is the firing position, not d
    // near 1.
    if (std::fabs(d) < 0.01f) {
        castleStopSound(stmp->turningSound);
        castlePlayCue("catapult_shoot");
        setUvOffset(stmp->uvData, 0.5f, 0.0f);
        if (stmp->level)
            stmp->level->showObject(stmp->bullet);
        // fly reads bulletPos but never writes it, so it depends on this registration to see the
        // projectile advance. The values set by hand below give it the right starting point.
        if (cTransform* transform = stmp->bullet ? stmp->bullet->getTransform() : nullptr)
            transform->registerUpdatePointer(stmp->bulletPos, cTransform::UPDATE_WORLD_POSITION);
        placeObject(stmp->bullet, stmp->initPosition[0], stmp->initPosition[1], stmp->initPosition[2] - 0.5f);
        stmp->bulletPos[0] = stmp->initPosition[0];
        stmp->bulletPos[1] = stmp->initPosition[1];
        stmp->bulletPos[2] = stmp->initPosition[2] - 0.5f;
        stmp->state = tBrastelCatapultScriptData::FLYING;
        return;
    }
    // Both signs lead to the same side, a quarter turn below the target's direction. For a target
    // along +x, a heading of 0 has d = 1 and turns down to -90 degrees, while 180 has d = -1 and
    // turns up to 270, which is the same heading. A frame of 0.02 turns about 0.007 radians, less
    // than the firing window of about 0.02; a much larger step could jump across it and swing
    // back.
    stmp->objRot += d <= 0.0f ? TURNING_SPEED * dt : -TURNING_SPEED * dt;
    turnObject(stmp->object, stmp->objRot);
}

// Steers at the tower's current position in each step. If the tower is lost on the way, the
// projectile vanishes without a report.
void cBrastelCatapultScript::fly(tBrastelCatapultScriptData* stmp, float dt)
{
    int8_t* active = parameterOf<int8_t>(stmp->targetEnvironment, "active");
    const float* target = targetPosition(stmp);
    if (active && *active && target) {
        const glm::vec2 d(target[0] - stmp->bulletPos[0], target[1] - stmp->bulletPos[1]);
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        const float reach = PROJECTILE_SPEED * dt;
        // With dt = 0.02 the reach is 4. An offset of (30, 40) has length 50 and gives a move of
        // (2.4, 3.2); at length 4 or less the projectile has arrived. Length 0 never enters this
        // branch, so the division is not by zero.
        if (length > reach) {
            const glm::vec2 move = d * (1.0f / std::sqrt(d.x * d.x + d.y * d.y)) * reach;
            placeObject(stmp->bullet, stmp->bulletPos[0] + move.x, stmp->bulletPos[1] + move.y, stmp->bulletPos[2]);
            return;
        }
        *active = 0;
        // The flag cleared just above belongs to the tower, which is how it learns of the hit. The
        // report carries the tower's position.
        castleReportPosition(stmp->level, "towerDestroyedAtPosition", target[0], target[1]);
    }
    // Reached after a hit and after a lost target alike; nothing in this class leaves DONE again
    // except a new init.
    stmp->state = tBrastelCatapultScriptData::DONE;
    if (stmp->level && stmp->bullet)
        stmp->level->hideObject(stmp->bullet);
}
