// cBrastel3CatapultScript: a captured catapult turns to the nearest free tower and knocks it out
// with one projectile.

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/brastel3/cBrastel3ActorScripts.h"
#include "engine/game/brastel3/cBrastel3GameScript.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

using tTower = tBrastel3TowerScriptData;

constexpr const char* BRASTEL3_CATAPULT_STRUCT_NAME = "cBrastel3CatapultScriptNativeStruct";

// Called by step at the end of a flight and by kill at teardown. Clearing bulletObject makes a
// second call return at once, so both may run for the same bullet.
void removeProjectile(tBrastel3CatapultScriptData* stmp)
{
    if (!stmp->bulletObject)
        return;
    // The transform was handed a pointer to bulletPos, which lies inside this script's data block.
    // It must be withdrawn before deleteInstance, because the transform is reached through the
    // object.
    if (cTransform* transform = stmp->bulletObject->getTransform())
        transform->unRegisterUpdatePointer(stmp->bulletPos);
    if (stmp->level)
        stmp->level->deleteInstance(stmp->bulletObject);
    stmp->bulletObject = nullptr;
}

} // namespace

// Pairs the fields of tBrastel3CatapultScriptData with their types as text. When a field is added,
// removed or retyped in the struct, the matching entry here has to change with it. The size passed
// to the base is the full sizeof, which includes any filler bytes after the last field.
cBrastel3CatapultScriptNativeStruct::cBrastel3CatapultScriptNativeStruct() : NativeStruct(BRASTEL3_CATAPULT_STRUCT_NAME, sizeof(tBrastel3CatapultScriptData))
{
    using T = tBrastel3CatapultScriptData;
    NATIVE_STRUCT_MEMBER(T, levelScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, targetEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, bulletObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, objRot, "float");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, bulletPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, bulletRot, "float");
    NATIVE_STRUCT_MEMBER(T, state, "int8");
    addTailPadding();
}

tBrastel3CatapultScriptData* cBrastel3CatapultScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastel3CatapultScriptData>(environment, BRASTEL3_CATAPULT_STRUCT_NAME);
}

IScriptEnvironment* cBrastel3CatapultScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL3_CATAPULT_STRUCT_NAME);
}

void cBrastel3CatapultScript::init(IScriptEnvironment* environment)
{
    tBrastel3CatapultScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL");
    stmp->uvData = attachUvData(stmp->object);
    setUvOffset(stmp->uvData, 0.0f, 0.0f);
    // The heading starts from the placed rotation, so the catapult turns on from where the level
    // put it. From here on step changes only objRot and leaves initRotation alone.
    stmp->objRot = headingOf(stmp->initRotation);
    stmp->levelScriptEnvironment = levelRulesOf(stmp->level);
    stmp->state = tBrastel3CatapultScriptData::WAITING;
    stmp->targetEnvironment = nullptr;
}

// Picks one tower by a linear search and reserves it. With no candidate it returns without
// touching the state, so the catapult stays WAITING and a later handlePlayerCapture call can
// search again.
void cBrastel3CatapultScript::chooseTarget(tBrastel3CatapultScriptData* stmp)
{
    ILevel* level = stmp->level;
    if (!level)
        return;
    IScriptEnvironment* best = nullptr;
    float bestDistance = FLT_MAX;
    for (uint32_t i = 0; i < level->getNScriptComponents("brastel3TowerScript"); ++i) {
        IScriptEnvironment* environment = environmentOf(level->getScriptComponent("brastel3TowerScript", i));
        tTower* tower = cBrastel3TowerScript::dataOf(environment);
        if (!tower || tower->isTargeted)
            continue;
        const float dx = tower->initPosition[0] - stmp->initPosition[0];
        const float dy = tower->initPosition[1] - stmp->initPosition[1];
        // Squared distances are enough for a comparison and save the root. Offsets of (3, 4) give
        // 25 and beat (6, 0) with 36. On a tie the earlier tower stays, because the test below is
        // strict.
        const float distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = environment;
            bestDistance = distance;
        }
    }
    if (!best)
        return;
    // Marking the tower makes the loop above skip it for other catapults, so two of them do not
    // spend their single shot on the same target.
    cBrastel3TowerScript::dataOf(best)->isTargeted = 1;
    stmp->targetEnvironment = best;
    stmp->state = tBrastel3CatapultScriptData::AIMING;
}

// Runs the part of the state machine after WAITING: AIMING turns until the target is lined up and
// fires, FLYING moves the bullet, and DONE does nothing more. The step out of WAITING happens in
// chooseTarget.
void cBrastel3CatapultScript::step(IScriptEnvironment* environment)
{
    tBrastel3CatapultScriptData* stmp = dataOf(environment);
    tBrastel3GameScriptData* rules = stmp ? rulesOf(stmp->levelScriptEnvironment) : nullptr;
    // This return also has to cover a missing data block, for which rules is null, since stmp is
    // used below without a test of its own.
    if (isFrozen(rules))
        return;
    const float dt = frameSeconds();
    tTower* tower = cBrastel3TowerScript::dataOf(stmp->targetEnvironment);

    if (stmp->state == tBrastel3CatapultScriptData::AIMING) {
        // The tower can go inactive while the catapult is still turning. No bullet exists yet, so
        // the state can go straight to DONE.
        if (!tower || !tower->active) {
            stmp->state = tBrastel3CatapultScriptData::DONE;
            return;
        }
        float nx = tower->initPosition[0] - stmp->initPosition[0], ny = tower->initPosition[1] - stmp->initPosition[1];
        const float length = std::sqrt(nx * nx + ny * ny);
        if (length > 0.0f) {
            nx /= length;
            ny /= length;
        }
        // The dot product of the unit vector to the tower and the catapult's right-hand direction.
        // Heading 0 faces +y, so a tower at +x gives d = 1 and the heading falls; at -90 degrees
        // the catapult faces +x and d is 0. The 0.01 tolerance is about 0.6 degrees.
        const float d = nx * std::cos(stmp->objRot) + ny * std::sin(stmp->objRot);
        if (std::fabs(d) < 0.01f) {
            setUvOffset(stmp->uvData, 0.5f, 0.0f);
            stmp->bulletObject = stmp->level ? stmp->level->duplicateInstanceAutoId("game/bullet.kvo", "catapultBullet")
                                             : nullptr;
            if (cTransform* transform = stmp->bulletObject ? stmp->bulletObject->getTransform() : nullptr)
                transform->registerUpdatePointer(stmp->bulletPos, cTransform::UPDATE_WORLD_POSITION);
            stmp->bulletPos[0] = stmp->initPosition[0];
            stmp->bulletPos[1] = stmp->initPosition[1];
            stmp->bulletPos[2] = stmp->initPosition[2] - 0.5f;
            placeObject(stmp->bulletObject, stmp->bulletPos[0], stmp->bulletPos[1], stmp->bulletPos[2]);
            // The flight is calculated from bulletPos, not from the object, so the state changes
            // even when no bullet object could be made, and the tower is still knocked out.
            stmp->state = tBrastel3CatapultScriptData::FLYING;
        } else {
            stmp->objRot += d > 0.0f ? -dt * TURN_SPEED : dt * TURN_SPEED;
            turnObject(stmp->object, stmp->objRot);
        }
        return;
    }

    if (stmp->state == tBrastel3CatapultScriptData::FLYING) {
        if (tower && tower->active) {
            const float dx = tower->initPosition[0] - stmp->bulletPos[0];
            const float dy = tower->initPosition[1] - stmp->bulletPos[1];
            const float dz = tower->initPosition[2] - stmp->bulletPos[2];
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float step = PROJECTILE_SPEED * dt;
            // Moves by a fraction of the remaining vector: with 20 units left and a step of 5, k
            // is 0.25. When the rest is no longer than one step the bullet counts as arrived,
            // which prevents overshooting and also keeps a zero length out of the division.
            if (length > step) {
                const float k = step / length;
                stmp->bulletPos[0] += dx * k;
                stmp->bulletPos[1] += dy * k;
                stmp->bulletPos[2] += dz * k;
                placeObject(stmp->bulletObject, stmp->bulletPos[0], stmp->bulletPos[1], stmp->bulletPos[2]);
            } else {
                tower->active = 0;
            }
        }
        // Tested again after the move, so a hit ends the flight in the same step. It also ends a
        // flight whose tower was made inactive by something else on the way.
        if (!tower || !tower->active) {
            stmp->state = tBrastel3CatapultScriptData::DONE;
            removeProjectile(stmp);
        }
    }
}

int cBrastel3CatapultScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!name || std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    tBrastel3CatapultScriptData* stmp = dataOf(environment);
    // Only a WAITING catapult reacts, so later captures cannot give it a second target. The result
    // is 1 whenever the name matches, whether or not a target was chosen.
    if (stmp && stmp->state == tBrastel3CatapultScriptData::WAITING &&
        isCaptured(rulesOf(stmp->levelScriptEnvironment), stmp->initPosition[0], stmp->initPosition[1]))
        chooseTarget(stmp);
    return 1;
}

void cBrastel3CatapultScript::kill(IScriptEnvironment* environment)
{
    tBrastel3CatapultScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // A level can end in mid-flight. The bullet must go first, while the data block that its
    // transform points into still exists.
    removeProjectile(stmp);
    detachUvData(stmp->object, stmp->uvData);
}
