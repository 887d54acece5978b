/*
 * Drives a catapult through waiting, turning, shooting and done. init fills the block and leaves
 * it waiting, and step holds everything back while the level fades, time is stopped or the game is
 * paused. A capture arrives through callFunction, and trigger picks the target and starts the
 * turn, or goes straight to done when there is none. The turn and the flight check in each frame
 * that the target still exists. flareFlashTime is shared by two phases: pulse time while waiting,
 * remaining fade time after the trigger.
 */
#include "engine/game/brastel2/cBrastel2CatapultScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleCatapults.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The struct description, the script's base class and dataOf all use this name, so they have to
// agree for the block to be found.
constexpr const char* BRASTEL2_CATAPULT_STRUCT_NAME = "cBrastel2CatapultScriptNativeStruct";

// Searched in this order: a tower wins a tie with any later kind.
constexpr const char* TARGET_SCRIPTS[] = {"brastel2TowerScript", "brastel2TowerDarkScript", "brastel2BallistaScript",
                                          "brastel2MagicOrbScript"};

// Limits a computed ratio to 0..1. The durations come from a config and may be 0, and 0/0 gives
// NaN, which becomes 0 here instead of reaching an alpha or a scale.
float clampedOrZero(float value)
{
    return std::isnan(value) ? 0.0f : clampFloat(value, 0.0f, 1.0f);
}

// The flare's brightness in its pulse: 0.5 to 1 and back within 2 s.
float flareBrightness(float time)
{
    // Folds the second half of the pulse back onto the first: time 0.5 and time 1.5 both give v =
    // 0.5 and a brightness of 0.75, while 0 and 2 give 0.5.
    const float v = time <= 1.0f ? time : 2.0f - time;
    return (v + 1.0f) * 0.5f;
}

} // namespace

// Describes the block to the script system field by field, in the order of
// tBrastel2CatapultScriptData. A field added, moved or retyped there has to be changed here too,
// since the type texts are written by hand.
cBrastel2CatapultScriptNativeStruct::cBrastel2CatapultScriptNativeStruct()
    : NativeStruct(BRASTEL2_CATAPULT_STRUCT_NAME, sizeof(tBrastel2CatapultScriptData))
{
    using T = tBrastel2CatapultScriptData;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, objRot, "float");
    NATIVE_STRUCT_MEMBER(T, rotationSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, bullet, "IObject*");
    NATIVE_STRUCT_MEMBER(T, bulletPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, targetEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, triggerObj, "IObject*");
    NATIVE_STRUCT_MEMBER(T, triggerPosition, "float[2]");
    NATIVE_STRUCT_MEMBER(T, turningSound, "ISoundInstance*");
    NATIVE_STRUCT_MEMBER(T, flareFlashTime, "float");
    NATIVE_STRUCT_MEMBER(T, flareFlashCounter, "uint8");
    NATIVE_STRUCT_MEMBER(T, state, "int8");
    NATIVE_STRUCT_MEMBER(T, markerCounter, "int8");
    NATIVE_STRUCT_MEMBER(T, numMarkerAnimations, "uint8");
    NATIVE_STRUCT_MEMBER(T, markerObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, markerAniamtionTimer, "float");
    NATIVE_STRUCT_MEMBER(T, markerFadeDuration, "float");
    NATIVE_STRUCT_MEMBER(T, markerRotationDuration, "float");
    NATIVE_STRUCT_MEMBER(T, markerRotationSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, markerRotationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, markerStartTime, "float");
    NATIVE_STRUCT_MEMBER(T, markerZoomDuration, "float");
    NATIVE_STRUCT_MEMBER(T, markerZoomFactor, "float");
    NATIVE_STRUCT_MEMBER(T, fadeDuration, "float");
    // With 8-byte pointers the last float ends at byte 196 while sizeof is 200, so the description
    // has to account for the 4 bytes in between.
    addTailPadding();
}

cBrastel2CatapultScript::cBrastel2CatapultScript() : cBrastel2ActorScript(BRASTEL2_CATAPULT_STRUCT_NAME) {}

cBrastel2CatapultScript::tData* cBrastel2CatapultScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_CATAPULT_STRUCT_NAME);
}

// Loads the tunable values; the second argument is the value used when the config has none.
// numMarkerAnimations is read as a byte, so it lies in 0..255.
void cBrastel2CatapultScript::readConfig(tData* stmp)
{
    cConfig config("ini/config/catapult.ini");
    stmp->markerFadeDuration = config.getFloat("markerFadeDuration", 1.0f);
    stmp->markerRotationDuration = config.getFloat("markerRotationDuration", 2.0f);
    stmp->markerRotationSpeed = config.getFloat("markerRotationSpeed", 1.0f);
    stmp->markerStartTime = config.getFloat("markerStartTime", 2.0f);
    stmp->markerZoomDuration = config.getFloat("markerZoomDuration", 1.0f);
    stmp->markerZoomFactor = config.getFloat("markerZoomFactor", 0.7f);
    stmp->numMarkerAnimations = config.getByte("numMarkerAnimations", 2);
    stmp->rotationSpeed = config.getFloat("rotationSpeed", 0.349f);
    stmp->fadeDuration = config.getFloat("fadeDuration", 1.0f);
}

void cBrastel2CatapultScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (!linkToRules(stmp))
        return;
    fadeObject(stmp->object, 1.0f);
    stmp->uvData = attachUvData(stmp->object);
    // The heading is taken from the first two elements of the initial rotation matrix; from here
    // on objRot holds the angle and stepTurning changes it.
    stmp->objRot = headingOf(stmp->initRotation[0], stmp->initRotation[1]);
    // The height in the block is replaced as well as the object's, because stepTurning derives the
    // stone's height from initPosition[2].
    stmp->initPosition[2] = CATAPULT_Z;
    placeObject(stmp->object, stmp->initPosition[0], stmp->initPosition[1], CATAPULT_Z);
    turnObject(stmp->object, stmp->objRot);
    // Read after the object has been placed. The capture test and the target search both measure
    // from this point.
    const glm::vec4 world = worldPositionOf(stmp->object);
    stmp->triggerPosition[0] = world.x;
    stmp->triggerPosition[1] = world.y;

    // The flare and the marker are created only if the block has none yet, so a further init
    // reuses them.
    if (!stmp->triggerObj)
        stmp->triggerObj = createChild(stmp->level, "/Common/catapult/catapult_flare.kvo", nullptr, stmp->object);
    if (stmp->triggerObj) {
        showObject(stmp->level, stmp->triggerObj, true);
        // Half brightness is also where a pulse begins and ends, so the first pulse starts without
        // a jump.
        fadeObject(stmp->triggerObj, 0.5f);
        placeObject(stmp->triggerObj, 0.0f, 0.0f, 1.0f);
    }
    stmp->bullet = createInstance(stmp->level, "/Common/catapult/bullet.kvo", "bullet");
    if (!KV_ASSERT_AS(GAME, stmp->bullet != nullptr, "stmp->bullet != NULL"))
        return;
    showObject(stmp->level, stmp->bullet, false);
    stmp->turningSound = createSound("catapult_turn");
    stmp->state = STATE_WAITING;
    stmp->targetEnvironment = nullptr;
    stmp->flareFlashTime = 0.0f;
    stmp->flareFlashCounter = 0;
    if (!stmp->markerObject)
        stmp->markerObject = createChild(stmp->level, "/Common/catapult/catapult_marker.kvo", nullptr, stmp->object);
    if (stmp->markerObject) {
        showObject(stmp->level, stmp->markerObject, false);
        placeObject(stmp->markerObject, 0.0f, 0.0f, -0.5f);
    }
    // -1 means the marker has not appeared yet; stepMarker counts its finished turns from 0.
    stmp->markerCounter = -1;
    stmp->markerAniamtionTimer = 0.0f;
    stmp->markerRotationTimer = 0.0f;
    readConfig(stmp);
}

void cBrastel2CatapultScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (stmp)
        stepFrame(stmp, frameSeconds());
}

// The checks run from the outside in: a level fade overrides everything, then a pause or stopped
// time, then the flare's fade-out, then the state. Each of the first two returns, so no timer
// advances during them.
void cBrastel2CatapultScript::stepFrame(tData* stmp, float dt)
{
    tBrastel2GameScriptData* game = gameOf(stmp->gameScriptEnvironment);
    if (!game)
        return;
    float alpha = 0.0f;
    if (levelObjectsFading(game, &alpha)) {
        // A negative alpha means there is nothing to apply in this frame, but the catapult still
        // stands still. The flare gets half the alpha to end at its resting brightness of 0.5.
        if (alpha >= 0.0f) {
            fadeObject(stmp->object, alpha);
            fadeObject(stmp->triggerObj, alpha * 0.5f);
        }
        return;
    }
    if (game->timeStopped || game->paused) {
        // Only paused, not stopped: stepTurning resumes the loop in its next frame.
        pauseSound(stmp->turningSound);
        return;
    }
    // After the trigger the flare fades whatever the state, even when no target was found. Once
    // the time falls below 0 the flare is hidden and this block is not entered again.
    if (stmp->state != STATE_WAITING && stmp->flareFlashTime >= 0.0f) {
        stmp->flareFlashTime -= dt;
        fadeObject(stmp->triggerObj, stmp->fadeDuration != 0.0f ? clampedOrZero(stmp->flareFlashTime / stmp->fadeDuration)
                                                                : 0.0f);
        if (stmp->flareFlashTime < 0.0f)
            showObject(stmp->level, stmp->triggerObj, false);
    }
    switch (stmp->state) {
    case STATE_WAITING:
        if (stmp->flareFlashCounter < FLARE_PULSES)
            stepFlarePulse(stmp, dt);
        if (stmp->markerObject)
            stepMarker(stmp, dt);
        break;
    case STATE_TURNING:
    case STATE_SHOOTING:
        // A target that went with its object leaves its block freed: it is not read, and the
        // shot ends as for a target that fell.
        if (!isTargetInLevel(stmp->level, stmp->targetEnvironment)) {
            stopSound(stmp->turningSound);
            showObject(stmp->level, stmp->bullet, false);
            stmp->targetEnvironment = nullptr;
            stmp->state = STATE_DONE;
        } else if (stmp->state == STATE_TURNING) {
            stepTurning(stmp, dt);
        } else {
            stepShooting(stmp, dt);
        }
        break;
    default:
        break;
    }
}

// Counts a pulse each time 2 s have passed and restarts the time at 0. After the last pulse the
// flare therefore rests at brightness 0.5, which trigger later takes as the start of its fade.
void cBrastel2CatapultScript::stepFlarePulse(tData* stmp, float dt)
{
    stmp->flareFlashTime += dt;
    if (stmp->flareFlashTime > 2.0f) {
        stmp->flareFlashTime = 0.0f;
        ++stmp->flareFlashCounter;
    }
    fadeObject(stmp->triggerObj, flareBrightness(stmp->flareFlashTime));
}

// Waits for markerStartTime, then plays the marker's turns one after another. Each turn lasts
// markerRotationDuration, shrinking at its start and growing back at its end; the first turn fades
// in and the last fades out.
void cBrastel2CatapultScript::stepMarker(tData* stmp, float dt)
{
    float& t = stmp->markerAniamtionTimer;
    const float d = stmp->markerRotationDuration;
    const int n = stmp->numMarkerAnimations;
    // Both conditions are needed: the counter alone would end a marker with 0 animations at once,
    // whereas this way it still plays one turn.
    if (t > d && stmp->markerCounter >= n)
        return;
    t += dt;
    if (stmp->markerCounter == -1) {
        if (t < stmp->markerStartTime)
            return;
        // The same timer measures the delay and then the turn, so it starts over with this frame's
        // time.
        t = dt;
        stmp->markerCounter = 0;
        showObject(stmp->level, stmp->markerObject, true);
    }
    // This timer is not reset between turns, so the angle runs on smoothly from one to the next.
    stmp->markerRotationTimer += dt;
    const float angle = stmp->markerRotationSpeed * stmp->markerRotationTimer;
    const float z = stmp->markerZoomDuration;
    const float k = 1.0f - stmp->markerZoomFactor;
    // With a turn of 2 s, a zoom duration of 1 s and a factor of 0.7, k is 0.3: the scale is 0.85
    // at 0.5 s, 0.7 at 1 s, 0.85 at 1.5 s and 1 again at 2 s. Past the end w turns negative and
    // the clamp keeps the scale at 1.
    const float w = t < z ? t * k / z : (d - t) / z * k;
    const float scale = clampedOrZero(1.0f - w);
    turnObject(stmp->markerObject, angle, scale, scale);

    const float f = stmp->markerFadeDuration;
    if (f > 0.0f) {
        // With a fade of 1 s and turns of 2 s, alpha is 0.25 at 0.25 s of the first turn and again
        // at 1.75 s of the last. If a single turn is both, the fade-in is checked first.
        float alpha = 1.0f;
        if (stmp->markerCounter == 0 && t <= f)
            alpha = t / f;
        else if (stmp->markerCounter + 1 == n && d - t <= f)
            alpha = (d - t) / f;
        fadeObject(stmp->markerObject, clampedOrZero(alpha));
    }
    if (t > d) {
        ++stmp->markerCounter;
        // The time beyond the turn is carried into the next one. After the last turn it stays
        // above d, which is what makes the check at the top return from then on.
        if (stmp->markerCounter < n)
            t -= d;
        else
            showObject(stmp->level, stmp->markerObject, false);
    }
}

// Compares squared distances, which order the same way without a root: offsets of 3 and 4 give 25.
// The comparison is strict, so of two equally distant targets the one found first stays.
IScriptEnvironment* cBrastel2CatapultScript::findTarget(ILevel* level, float x, float y)
{
    if (!level)
        return nullptr;
    IScriptEnvironment* best = nullptr;
    float bestDistance = LARGEST_FLOAT;
    for (const char* kind : TARGET_SCRIPTS)
        for (uint32_t i = 0; i < level->getNScriptComponents(kind); ++i) {
            IScriptEnvironment* environment = environmentOf(level->getScriptComponent(kind, i));
            if (!environment)
                continue;
            // The two flags are read below as int8, so their declared size is checked first. A
            // target lacking a flag or its position is skipped.
            KV_ASSERT_AS(GAME, environment->getParameterSize("canBeTargeted") == sizeof(int8_t),
                         "scriptEnvironment->getParameterSize(\"canBeTargeted\") == sizeof(int8)");
            KV_ASSERT_AS(GAME, environment->getParameterSize("active") == sizeof(int8_t),
                         "scriptEnvironment->getParameterSize(\"active\") == sizeof(int8)");
            const auto* canBeTargeted = parameterOf<int8_t>(environment, "canBeTargeted");
            const auto* active = parameterOf<int8_t>(environment, "active");
            const auto* position = parameterOf<float>(environment, "initPosition");
            if (!canBeTargeted || !*canBeTargeted || !active || !*active || !position)
                continue;
            const float dx = position[0] - x;
            const float dy = position[1] - y;
            const float distance = dx * dx + dy * dy;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = environment;
            }
        }
    return best;
}

// Looks for the environment among the live ones by comparing pointers only, so a pointer to a
// freed block can be passed in. A null level or environment gives false.
bool cBrastel2CatapultScript::isTargetInLevel(ILevel* level, IScriptEnvironment* environment)
{
    for (const char* kind : TARGET_SCRIPTS)
        for (uint32_t i = 0; level && environment && i < level->getNScriptComponents(kind); ++i)
            if (environmentOf(level->getScriptComponent(kind, i)) == environment)
                return true;
    return false;
}

// Leaves the waiting state for good, with or without a target; only init sets it again.
void cBrastel2CatapultScript::trigger(tData* stmp)
{
    stmp->targetEnvironment = findTarget(stmp->level, stmp->triggerPosition[0], stmp->triggerPosition[1]);
    if (stmp->targetEnvironment) {
        // Clearing the flag at once keeps another search from choosing the same target while this
        // catapult is still turning.
        if (auto* canBeTargeted = parameterOf<int8_t>(stmp->targetEnvironment, "canBeTargeted"))
            *canBeTargeted = 0;
        stmp->state = STATE_TURNING;
    } else {
        stmp->state = STATE_DONE;
    }
    // The message holds the catapult's position and a 1 or 0 for whether a target was found.
    char text[32];
    std::snprintf(text, sizeof(text), "%f, %f, %d", stmp->initPosition[0], stmp->initPosition[1],
                  stmp->targetEnvironment ? 1 : 0);
    reportToLevel(stmp->level, "triggerCapturedAtPosition", text);
    // Turns pulse time into fade time so that the brightness does not jump: at 0.5 s the flare is
    // at 0.75, and with a fade of 2 s this stores 1.5, which stepFrame divides by 2 to get 0.75
    // again.
    stmp->flareFlashTime = flareBrightness(stmp->flareFlashTime) * stmp->fadeDuration;
    // stepMarker no longer runs outside the waiting state, so a marker in mid-turn has to be
    // hidden here.
    showObject(stmp->level, stmp->markerObject, false);
}

// Turns a little in each frame until the catapult faces the target, then fires in that same frame.
void cBrastel2CatapultScript::stepTurning(tData* stmp, float dt)
{
    resumeLooping(stmp->turningSound);
    const auto* active = parameterOf<int8_t>(stmp->targetEnvironment, "active");
    const auto* target = parameterOf<float>(stmp->targetEnvironment, "initPosition");
    // The target can fall to something else during the turn; the shot is then dropped and no other
    // target is sought.
    if (!active || !*active || !target) {
        stopSound(stmp->turningSound);
        stmp->state = STATE_DONE;
        return;
    }
    const glm::vec2 n = directionOf(target[0] - stmp->initPosition[0], target[1] - stmp->initPosition[1]);
    if (!turnTowards(stmp->objRot, stmp->rotationSpeed, dt, n)) {
        turnObject(stmp->object, stmp->objRot);
        return;
    }
    stopSound(stmp->turningSound);
    playCue("catapult_shoot");
    setUvOffset(stmp->uvData, 0.5f, 0.0f);
    showObject(stmp->level, stmp->bullet, true);
    // The transform is given bulletPos before the stone is placed, because stepShooting reads the
    // stone's current position from there and does not write it itself.
    if (cTransform* transform = stmp->bullet ? stmp->bullet->getTransform() : nullptr)
        transform->registerUpdatePointer(stmp->bulletPos, cTransform::UPDATE_WORLD_POSITION);
    placeObject(stmp->bullet, stmp->initPosition[0], stmp->initPosition[1], stmp->initPosition[2] - 0.5f);
    // Without a stone object its position is kept here.
    if (!stmp->bullet) {
        stmp->bulletPos[0] = stmp->initPosition[0];
        stmp->bulletPos[1] = stmp->initPosition[1];
        stmp->bulletPos[2] = stmp->initPosition[2] - 0.5f;
    }
    stmp->state = STATE_SHOOTING;
}

// Flies the stone straight at the target in x and y at a constant speed, keeping its height, and
// destroys the target on arrival.
void cBrastel2CatapultScript::stepShooting(tData* stmp, float dt)
{
    auto* active = parameterOf<int8_t>(stmp->targetEnvironment, "active");
    const auto* target = parameterOf<float>(stmp->targetEnvironment, "initPosition");
    if (!active || !*active || !target) {
        stmp->state = STATE_DONE;
        showObject(stmp->level, stmp->bullet, false);
        return;
    }
    const glm::vec2 d(target[0] - stmp->bulletPos[0], target[1] - stmp->bulletPos[1]);
    const float reach = STONE_SPEED * dt;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // At 200 units a second a frame of 0.02 s covers 4 units; a target 5 away at offsets 3 and 4
    // moves the stone by 2.4 and 3.2. A distance within reach counts as a hit, so the stone cannot
    // overshoot, and a length of 0 is not divided by.
    if (length > reach) {
        const float x = stmp->bulletPos[0] + d.x / length * reach;
        const float y = stmp->bulletPos[1] + d.y / length * reach;
        if (stmp->bullet) {
            placeObject(stmp->bullet, x, y, stmp->bulletPos[2]);
        } else {
            stmp->bulletPos[0] = x;
            stmp->bulletPos[1] = y;
        }
        return;
    }
    // Arrived: the target destroys itself in its next step.
    *active = 0;
    // Both the parameter and the object it points to may be null. Without a name, or with one that
    // matches none of the words, the target still falls but nothing is reported.
    auto** object = parameterOf<IObject*>(stmp->targetEnvironment, "object");
    const char* name = object && *object ? (*object)->getObjectName() : nullptr;
    const char* message = nullptr;
    if (name && std::strstr(name, "tower"))
        message = "towerDestroyedAtPosition";
    else if (name && std::strstr(name, "ballista"))
        message = "ballistaDestroyedAtPosition";
    else if (name && std::strstr(name, "magicOrb"))
        message = "magicOrbDestroyedAtPosition";
    if (message)
        reportPosition(stmp->level, message, target[0], target[1]);
    stmp->state = STATE_DONE;
    showObject(stmp->level, stmp->bullet, false);
}

// Returns 1 for a call it knows and 0 for others or without a block. A capture after the trigger
// is still answered with 1, though it changes nothing.
int cBrastel2CatapultScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tData* stmp = dataOf(environment);
    if (!name || !stmp)
        return 0;
    if (preparedForFadeIn(name, {stmp->object, stmp->triggerObj}))
        return 1;
    if (std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    if (stmp->state != STATE_WAITING)
        return 1;
    if (isCapturedNow(captureAreaOf(stmp->gameScriptEnvironment), stmp->triggerPosition[0], stmp->triggerPosition[1],
                      TRIGGER_REACH))
        trigger(stmp);
    return 1;
}

void cBrastel2CatapultScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // Nothing is released here directly; the shared catapult code gets the whole block.
    castleCatapult::kill(stmp);
}
