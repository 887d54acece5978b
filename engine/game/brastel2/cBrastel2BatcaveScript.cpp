/*
 * Runs a cave that sleeps until a capture covers its position and then sends out blood bats on a
 * timer. init places the cave and its eyes and reads the settings, callFunction moves the state
 * from asleep to releasing, and step counts the blink and release timers down until the cave is
 * empty. What a cave remembers lives in its environment block, which the methods pass along as
 * stmp. The cave also writes the starting values into the block of a new bat.
 */
#include "engine/game/brastel2/cBrastel2BatcaveScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/cBrastel2BloodBatScript.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kvRandom.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* BRASTEL2_BATCAVE_STRUCT_NAME = "cBrastel2BatcaveScriptNativeStruct";

// Seconds until the eyes shut again: 1 to 6.
float openEyesTime()
{
    return 1.0f + static_cast<float>(kvRand()) * 5.0f / 32767.0f;
}

} // namespace

cBrastel2BatcaveScriptNativeStruct::cBrastel2BatcaveScriptNativeStruct()
    : NativeStruct(BRASTEL2_BATCAVE_STRUCT_NAME, sizeof(tBrastel2BatcaveScriptData))
{
    using T = tBrastel2BatcaveScriptData;
    // The entries follow the declaration order of the struct, and a field added there needs its
    // entry at the same place here.
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, eyes, "IObject*");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, releaseTimer, "float");
    NATIVE_STRUCT_MEMBER(T, releaseTime, "float");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, blinkTimer, "float");
    NATIVE_STRUCT_MEMBER(T, state, "uint8");
    NATIVE_STRUCT_MEMBER(T, nBats, "uint8");
    NATIVE_STRUCT_MEMBER(T, isBlinking, "uint8");
    NATIVE_STRUCT_MEMBER(T, padding, "char[1]");
    addTailPadding();
}

cBrastel2BatcaveScript::cBrastel2BatcaveScript() : cBrastel2ActorScript(BRASTEL2_BATCAVE_STRUCT_NAME) {}

cBrastel2BatcaveScript::tData* cBrastel2BatcaveScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_BATCAVE_STRUCT_NAME);
}

uint8_t cBrastel2BatcaveScript::facingOf(float cosine, float sine)
{
    const float angle = headingOf(cosine, sine);
    // Adds 22.5 degrees and divides by 90, dropping the fraction: a heading of 90 degrees gives
    // 112.5 / 90 = 1.25, so facing 1, and 180 degrees gives 2.25, so facing 2.
    const auto quarter = static_cast<uint8_t>(static_cast<int>((angle + 0.39269908169872414) * 0.6366197723675814));
    // From 337.5 degrees on the quarter counts 4, a full turn: that is facing 0 again (its
    // sheet column would lie beyond the picture).
    return static_cast<uint8_t>(quarter % 4);
}

void cBrastel2BatcaveScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (!linkToRules(stmp))
        return;
    stmp->initPosition[2] = CAVE_Z;
    placeObject(stmp->object, stmp->initPosition[0], stmp->initPosition[1], CAVE_Z);
    // The placed rotation is reduced to a quarter turn, and the same number picks the sheet
    // column: facing 3 turns the cave by 270 degrees and shifts the picture by 0.75.
    const uint8_t facing = facingOf(stmp->initRotation[0], stmp->initRotation[1]);
    turnObject(stmp->object, static_cast<float>(facing * 1.5707963267948966));
    stmp->uvData = attachUvData(stmp->object);
    setUvOffset(stmp->uvData, facing * 0.25f, 0.0f);

    // Eyes already in the block are kept, so a second child is not created for them. Their
    // position is relative to the cave, their parent.
    if (!stmp->eyes)
        stmp->eyes = createChild(stmp->level, "/Common/bat_cave/bat_eye", nullptr, stmp->object);
    if (stmp->eyes) {
        showObject(stmp->level, stmp->eyes, true);
        placeObject(stmp->eyes, 0.0f, 0.0f, -0.5f);
    }
    stmp->state = tData::STATE_ASLEEP;
    // At zero the first release step takes the timer below zero, which is why the first bat does
    // not wait for releaseTime.
    stmp->releaseTimer = 0.0f;
    stmp->blinkTimer = openEyesTime();
    cConfig config("ini/config/batcave.ini");
    stmp->radius = config.getFloat("radius", 35.0f);
    stmp->nBats = config.getByte("nBats", 3);
    stmp->releaseTime = config.getFloat("releaseTime", 5.0f);
}

void cBrastel2BatcaveScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    tBrastel2GameScriptData* game = gameOf(stmp ? stmp->gameScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    if (fadingWithLevel(game, {stmp->object, stmp->eyes}))
        return;
    // Pause and stopped time hold both timers. monsterStop, tested further down, holds back the
    // bats alone while the eyes go on blinking.
    if (game->paused || game->timeStopped)
        return;
    const float dt = frameSeconds();
    if (stmp->state != tData::STATE_EMPTY && stmp->eyes)
        stepBlink(stmp, dt);
    if (stmp->state == tData::STATE_RELEASING && !game->monsterStop)
        stepBatRelease(stmp, dt);
}

void cBrastel2BatcaveScript::stepBlink(tData* stmp, float dt)
{
    // One timer serves both phases: it holds the random open time while the eyes show and
    // EYES_SHUT_TIME while they are hidden, and isBlinking tells which phase is running.
    stmp->blinkTimer -= dt;
    if (!(stmp->blinkTimer < 0.0f))
        return;
    if (stmp->isBlinking) {
        showObject(stmp->level, stmp->eyes, true);
        stmp->isBlinking = 0;
        stmp->blinkTimer = openEyesTime();
    } else {
        showObject(stmp->level, stmp->eyes, false);
        stmp->isBlinking = 1;
        stmp->blinkTimer = EYES_SHUT_TIME;
    }
}

// Lets out at most one bat per call. With nBats 3 and releaseTime 5 the bats leave about 0, 5 and
// 10 seconds after the capture and are named caveBat2, caveBat1 and caveBat0, since the count
// drops before the name is built.
void cBrastel2BatcaveScript::stepBatRelease(tData* stmp, float dt)
{
    stmp->releaseTimer -= dt;
    if (!(stmp->releaseTimer < 0.0f))
        return;
    // A cave without bats (nBats 0) releases none rather than wrapping round to 256.
    if (stmp->nBats == 0) {
        stmp->state = tData::STATE_EMPTY;
        showObject(stmp->level, stmp->eyes, false);
        return;
    }
    --stmp->nBats;
    if (stmp->nBats == 0) {
        // The last bat is still created below. The empty state keeps later steps from calling
        // stepBlink, which would show the eyes again.
        stmp->state = tData::STATE_EMPTY;
        showObject(stmp->level, stmp->eyes, false);
    }
    char name[32];
    std::snprintf(name, sizeof(name), "caveBat%u", static_cast<unsigned>(stmp->nBats));
    IObject* bat = createInstance(stmp->level, BAT_FILE, name);
    reportToLevel(stmp->level, "collectCapturableObjectScriptComponents", nullptr);
    IScriptComponent* batScriptComponent = scriptComponentOf(bat);
    if (KV_ASSERT_AS(GAME, batScriptComponent != nullptr, "batScriptComponent != NULL")) {
        if (tBrastel2BloodBatScriptData* block = cBrastel2BloodBatScript::dataOf(environmentOf(batScriptComponent))) {
            // The bat's init branches on isSeakingLevelEdge and searches the edge in
            // flyingDirection, so these values have to be in the block before it runs. The height
            // is left out because that init sets it itself.
            block->flyingDirection = (kvRand() & 1) ? 1 : -1;
            block->isSeakingLevelEdge = 1;
            block->initPosition[0] = stmp->initPosition[0];
            block->initPosition[1] = stmp->initPosition[1];
        }
    }
    stmp->releaseTimer = stmp->releaseTime;
}

int cBrastel2BatcaveScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tData* stmp = dataOf(environment);
    if (!name || !stmp)
        return 0;
    if (preparedForFadeIn(name, {stmp->object, stmp->eyes}))
        return 1;
    if (std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    // A cave that is already awake or empty ignores further captures, so the release cannot start
    // over. The result is 1 whether or not the cave was hit.
    if (stmp->state != tData::STATE_ASLEEP ||
        !isCapturedNow(captureAreaOf(stmp->gameScriptEnvironment), stmp->initPosition[0], stmp->initPosition[1],
                       stmp->radius))
        return 1;
    stmp->state = tData::STATE_RELEASING;
    // Moves to the lower half of the sheet for the woken cave and leaves the facing column in
    // offset[0] as it is.
    if (stmp->uvData)
        stmp->uvData->offset[1] = 0.5f;
    reportPosition(stmp->level, "batcaveCapturedAtPosition", stmp->initPosition[0], stmp->initPosition[1]);
    playCue("batCave");
    return 1;
}

void cBrastel2BatcaveScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    // Counterpart of attachUvData in init.
    if (stmp)
        detachUvData(stmp->object, stmp->uvData);
}
