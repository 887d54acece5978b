/*
 * Lets a grave wait a random time, play its rising animation, raise a zombie and wait again until
 * it is captured. init reads the settings and decides whether the grave has to move; the first
 * step that finds the game data does the move. After that step counts wakeTimer down and
 * stepRising advances the frames, ending in spawnZombie, which draws the next wait. The tainted
 * flag ties the two sides together: a capture clears it, and step then does nothing beyond fading.
 */
#include "engine/game/brastel2/cBrastel2GraveScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2ZombieScript.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kvRandom.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr const char* BRASTEL2_GRAVE_STRUCT_NAME = "cBrastel2GraveScriptNativeStruct";
// Scales a draw so that 32767 counts as 1. Between 5 and 15, a draw of 16384 gives about 10.
constexpr float ONE_IN_RANGE = 1.0f / 32767.0f;

} // namespace

cBrastel2GraveScriptNativeStruct::cBrastel2GraveScriptNativeStruct()
    : NativeStruct(BRASTEL2_GRAVE_STRUCT_NAME, sizeof(tBrastel2GraveScriptData))
{
    using T = tBrastel2GraveScriptData;
    NATIVE_STRUCT_MEMBER(T, levelScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, pos, "float[2]");
    NATIVE_STRUCT_MEMBER(T, wakeTimer, "float");
    NATIVE_STRUCT_MEMBER(T, wakeTimeMin, "float");
    NATIVE_STRUCT_MEMBER(T, wakeTimeMax, "float");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, safeDidistanceFromObjects, "float");
    NATIVE_STRUCT_MEMBER(T, animationFrameDuration, "float");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, tainted, "bool");
    NATIVE_STRUCT_MEMBER(T, needRelocation, "bool");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, totalFrames, "uint8");
    NATIVE_STRUCT_MEMBER(T, framesPerLine, "uint8");
    NATIVE_STRUCT_MEMBER(T, width, "uint8");
    NATIVE_STRUCT_MEMBER(T, height, "uint8");
    // Rounds the seven single bytes before it up to eight. With 8-byte pointers the members take
    // 32 + 48 + 4 + 8 = 92 bytes of a 96-byte struct, which leaves four bytes of tail.
    NATIVE_STRUCT_MEMBER(T, padding, "char[1]");
    addTailPadding();
}

cBrastel2GraveScript::cBrastel2GraveScript() : cBrastel2ActorScript(BRASTEL2_GRAVE_STRUCT_NAME) {}

cBrastel2GraveScript::tData* cBrastel2GraveScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_GRAVE_STRUCT_NAME);
}

float cBrastel2GraveScript::drawBetween(float a, float b)
{
    return a + static_cast<float>(kvRand()) * (b - a) * ONE_IN_RANGE;
}

void cBrastel2GraveScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    stmp->levelScriptEnvironment = cBrastel2ActorScript::levelScriptEnvironment(stmp->level);
    const tBrastel2GameScriptData* game = gameOf(stmp->levelScriptEnvironment);
    if (!KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL"))
        return;
    const float x = stmp->initPosition[0];
    const float y = stmp->initPosition[1];
    stmp->initPosition[2] = GRAVE_Z;
    placeObject(stmp->object, x, y, GRAVE_Z);
    stmp->pos[0] = x;
    stmp->pos[1] = y;

    stmp->uvData = attachUvData(stmp->object);
    takeSpriteSize(stmp->object, stmp->textureWidth, stmp->textureHeight, stmp->width, stmp->height);

    stmp->activeFrameId = 0;
    // A timer above the frame time means the grave is at rest, so this value keeps stepRising idle
    // until step sets the timer to 0.
    stmp->animationTimer = LARGEST_FLOAT;
    stmp->tainted = true;
    cConfig config("ini/config/grave.ini");
    stmp->radius = config.getFloat("radius", 10.0f);
    stmp->wakeTimeMin = config.getFloat("wakeTimeMin", 5.0f);
    stmp->wakeTimeMax = config.getFloat("wakeTimeMax", 15.0f);
    stmp->safeDidistanceFromObjects = config.getFloat("safeDidistanceFromObjects", 15.0f);
    stmp->totalFrames = config.getByte("totalFrames", 32);
    stmp->framesPerLine = config.getByte("framesPerLine", 32);
    const float fps = config.getFloat("animationFps", 14.0f);
    // A rate of 0 or less never raises a zombie.
    stmp->animationFrameDuration = fps > 0.0f ? 1.0f / fps : LARGEST_FLOAT;
    stmp->wakeTimer = drawBetween(stmp->wakeTimeMin, stmp->wakeTimeMax);
    stmp->wakeTimer = drawBetween(stmp->wakeTimeMin, stmp->wakeTimeMax);

    if (game) {
        const float r = stmp->radius;
        // Only noted here and acted on in step. A disc that just touches the border stays: with a
        // radius of 10 and a minimum of 0, x 10 is kept and x 9 has to move.
        stmp->needRelocation = game->gameAreaMin[0] > x - r || x + r > game->gameAreaMax[0] ||
                               game->gameAreaMin[1] > y - r || y + r > game->gameAreaMax[1];
    }
}

void cBrastel2GraveScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    tBrastel2GameScriptData* game = gameOf(stmp ? stmp->levelScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    // Cleared even when no place was found, so the search, which can take many attempts, is not
    // repeated every step.
    if (stmp->needRelocation) {
        randomizeLocation(stmp);
        stmp->needRelocation = false;
    }
    float alpha = 0.0f;
    if (levelObjectsFading(game, &alpha)) {
        // A negative alpha leaves the grave's opacity as it is, but the step still ends here.
        if (alpha >= 0.0f)
            fadeObject(stmp->object, alpha);
        return;
    }
    if (game->paused || game->timeStopped || game->monsterStop || !stmp->tainted)
        return;
    const float dt = frameSeconds();
    stmp->wakeTimer -= dt;
    // wakeTimer stays below 0 during the whole animation, so it cannot tell a new start from a
    // running one. The second condition does: it holds only at rest and keeps the animation from
    // restarting each step.
    if (stmp->wakeTimer < 0.0f && stmp->animationTimer > stmp->animationFrameDuration) {
        stmp->animationTimer = 0.0f;
        stmp->activeFrameId = 0;
    }
    stepRising(stmp, dt);
}

void cBrastel2GraveScript::stepRising(tData* stmp, float dt)
{
    if (stmp->animationTimer > stmp->animationFrameDuration || stmp->animationFrameDuration == LARGEST_FLOAT ||
        stmp->totalFrames == 0 || !stmp->uvData)
        return;
    stmp->animationTimer += dt;
    // With 32 frames at 14 per second the grave shows frames 2, 4 and so on to 30, and the
    // sixteenth turn reaches 32 and ends it after about 1.14 s.
    while (stmp->animationTimer > stmp->animationFrameDuration) {
        // Two frames a step.
        const int next = stmp->activeFrameId + 2;
        stmp->activeFrameId = static_cast<uint8_t>(next);
        // Tests the int and not activeFrameId, because 254 + 2 would wrap to 0 in the byte and the
        // end would be missed.
        if (next >= stmp->totalFrames) {
            // The timer stays above the frame time: the grave rests again.
            setUvOffset(stmp->uvData, 0.0f, 0.0f);
            spawnZombie(stmp);
            return;
        }
        stmp->animationTimer -= stmp->animationFrameDuration;
        showFrame(stmp->uvData, stmp->activeFrameId, stmp->framesPerLine, stmp->width, stmp->height, stmp->textureWidth,
                  stmp->textureHeight);
    }
}

void cBrastel2GraveScript::spawnZombie(tData* stmp)
{
    IObject* zombie = createInstance(stmp->level, ZOMBIE_FILE, "zombie");
    reportToLevel(stmp->level, "collectCapturableObjectScriptComponents", nullptr);
    tBrastel2ZombieScriptData* block = cBrastel2ZombieScript::dataOf(environmentOf(scriptComponentOf(zombie)));
    if (block) {
        block->initPosition[0] = stmp->pos[0];
        block->initPosition[1] = stmp->pos[1];
    } else {
        LOG_DBG(GAME, 1, "Cannot find the script component of the zombies");
        LOG_ASSERT_TEXT(GAME, "FAILED");
    }
    // Drawn even when the zombie could not be set up, so the grave waits a full interval before it
    // tries again.
    stmp->wakeTimer = drawBetween(stmp->wakeTimeMin, stmp->wakeTimeMax);
}

bool cBrastel2GraveScript::randomizeLocation(tData* stmp)
{
    const tBrastel2GameScriptData* game = gameOf(stmp->levelScriptEnvironment);
    if (!game)
        return false;
    const float r = stmp->radius;
    const float s = stmp->safeDidistanceFromObjects;
    const float minX = game->gameAreaMin[0], minY = game->gameAreaMin[1];
    const float maxX = game->gameAreaMax[0], maxY = game->gameAreaMax[1];
    // Least distance between two grave centres: with a radius of 10 and a safe distance of 15 it
    // is 35.
    const float apart = 2.0f * r + s;
    for (int attempt = 0; attempt < MAX_RELOCATION_ATTEMPTS; ++attempt) {
        // Keeps the whole disc inside the area: for 0 to 1000 and a radius of 10 the draw runs
        // from 10 to 990.
        const float x = minX + r + static_cast<float>(kvRand()) * ((maxX - minX) - 2.0f * r) * ONE_IN_RANGE;
        const float y = minY + r + static_cast<float>(kvRand()) * ((maxY - minY) - 2.0f * r) * ONE_IN_RANGE;
        const glm::vec4 c(x, y, GRAVE_Z, 0.0f);
        bool blocked = isInOrNearAnyPolygon(game->waterPoints, game->nWaterPoints, game->nWaters, c, s) ||
                       isInOrNearAnyPolygon(game->swampPoints, game->nSwampPoints, game->nSwamps, c, s) ||
                       isInOrNearAnyPolygon(game->wallPoints, game->nWallPoints, game->nWalls, c, s);
        // The gates are asked whatever the ground said.
        if (isGateInTheWay(stmp->level, x, y, r))
            blocked = true;
        if (blocked)
            continue;
        for (uint32_t i = 0; stmp->level && i < stmp->level->getNScriptComponents("brastel2GraveScript"); ++i) {
            IScriptComponent* component = stmp->level->getScriptComponent("brastel2GraveScript", i);
            if (!component) {
                LOG_WRN(GAME, "brastel2GraveScript not found.");
                LOG_ASSERT_TEXT(GAME, "FAILED");
                continue;
            }
            const tData* other = dataOf(environmentOf(component));
            // The grave must not be blocked by its own old place. Cleansed graves are not skipped,
            // so they still keep others away.
            if (!other || other == stmp)
                continue;
            const float dx = other->pos[0] - x;
            const float dy = other->pos[1] - y;
            if (apart * apart >= dx * dx + dy * dy) {
                blocked = true;
                break;
            }
        }
        if (blocked)
            continue;
        // The object and pos move together, since capture, spawning and the distance test of other
        // graves all use pos.
        placeObject(stmp->object, x, y, GRAVE_Z);
        stmp->pos[0] = x;
        stmp->pos[1] = y;
        return true;
    }
    LOG_WRN(GAME, "No free place found for the grave at (%f, %f): it stays there.", stmp->pos[0], stmp->pos[1]);
    return false;
}

int cBrastel2GraveScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    tData* stmp = dataOf(environment);
    if (!name || !stmp)
        return 0;
    if (preparedForFadeIn(name, {stmp->object}))
        return 1;
    if (std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    // A second capture answers 1 without reporting the position again.
    if (!stmp->tainted)
        return 1;
    const bool forced = parameters && std::strcmp(parameters, "true") == 0;
    if (!forced && !isCapturedNow(captureAreaOf(stmp->levelScriptEnvironment), stmp->pos[0], stmp->pos[1], stmp->radius))
        return -1;
    // Also stops a rising animation halfway, because step returns before both timers once this is
    // false.
    stmp->tainted = false;
    reportPosition(stmp->level, "graveCapturedAtPosition", stmp->pos[0], stmp->pos[1]);
    showObject(stmp->level, stmp->object, false);
    return 1;
}

void cBrastel2GraveScript::kill(IScriptEnvironment* environment)
{
    if (tData* stmp = dataOf(environment))
        detachUvData(stmp->object, stmp->uvData);
}
