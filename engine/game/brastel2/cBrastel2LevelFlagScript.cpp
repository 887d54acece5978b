/*
 * Runs one capturable level flag, whose whole state sits in an environment block so that the
 * script object itself holds nothing per flag. init() resolves the game and player environments
 * once, places the sprite and measures it. step() then waits out the level's fade and, while the
 * game is unpaused and the flag untaken, advances two independent clocks, one for the sprite sheet
 * and one for the wave. A capture arrives through callFunction(), which tests the flag's position
 * against the captured polygon and clears active, and from then on step() leaves both clocks
 * alone.
 */
#include "engine/game/brastel2/cBrastel2LevelFlagScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// The constructor, createEnvironment() and dataOf() all go by this one name, so a block made under
// it is the block dataOf() looks for.
constexpr const char* BRASTEL2_LEVEL_FLAG_STRUCT_NAME = "cBrastel2LevelFlagScriptNativeStruct";
constexpr float TWO_PI = 6.2831853f;

} // namespace

cBrastel2LevelFlagScriptNativeStruct::cBrastel2LevelFlagScriptNativeStruct()
    : NativeStruct(BRASTEL2_LEVEL_FLAG_STRUCT_NAME, sizeof(tBrastel2LevelFlagScriptData))
{
    using T = tBrastel2LevelFlagScriptData;
    // The members stand in the same order as in tBrastel2LevelFlagScriptData, with type strings
    // matching the field types. A field added to the struct needs its line here at the same place.
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerControlScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel *");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, timeBetweenFrames, "float");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, numFrames, "uint8");
    NATIVE_STRUCT_MEMBER(T, numFramesPerLine, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint16");
    NATIVE_STRUCT_MEMBER(T, height, "uint16");
    NATIVE_STRUCT_MEMBER(T, transformAnimShowTimer, "float");
    NATIVE_STRUCT_MEMBER(T, transformAnimationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    // The last member is a single byte, so the compiler rounds the struct up to its alignment.
    // sizeof above counts those trailing bytes, and the member list has to account for them too.
    addTailPadding();
}

cBrastel2LevelFlagScript::cBrastel2LevelFlagScript()
{
    blockers = {LINK_TIMER};
}

cBrastel2LevelFlagScript::tData* cBrastel2LevelFlagScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_LEVEL_FLAG_STRUCT_NAME);
}

IScriptEnvironment* cBrastel2LevelFlagScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL2_LEVEL_FLAG_STRUCT_NAME);
}

void cBrastel2LevelFlagScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    IScriptComponent* levelScript = stmp->level ? stmp->level->getLevelScript() : nullptr;
    // The chain runs from the level to its script, to the game block, to the player's environment.
    // A missing link leaves null behind, which step() and stepWave() check for before use.
    stmp->gameScriptEnvironment = environmentOf(levelScript);
    const tBrastel2GameScriptData* game = cBrastel2GameScript::dataOf(stmp->gameScriptEnvironment);
    stmp->playerControlScriptEnvironment = game ? game->playerControlScriptEnvironment : nullptr;
    stmp->animationTimer = 0.0f;
    stmp->transformAnimShowTimer = 0.0f;
    // Ten frames in lines of five: frames 0 to 4 fill the first line of the sheet and 5 to 9 the
    // second.
    stmp->numFrames = 10;
    stmp->numFramesPerLine = 5;
    stmp->activeFrameId = 0;
    // stepWave() counts this up and draws nothing below zero, so the first wave starts after two
    // seconds of unpaused play.
    stmp->transformAnimationTimer = -2.0f;
    stmp->active = 1;
    if (!KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL"))
        return;
    if (stmp->level)
        stmp->level->showObject(stmp->object);
    const glm::vec4 position = worldPositionOf(stmp->object);
    placeObject(stmp->object, position.x, position.y, FLAG_Z);
    turnObject(stmp->object, 0.0f);
    stmp->uvData = attachUvData(stmp->object);
    tSpriteSize size;
    readSpriteSize(stmp->object, size);
    // showFrame() divides by the texture size and multiplies by the frame size, so both are kept
    // from this one reading.
    stmp->textureWidth = size.textureWidth;
    stmp->textureHeight = size.textureHeight;
    stmp->width = size.width;
    stmp->height = size.height;
}

void cBrastel2LevelFlagScript::showFrame(tData* stmp)
{
    // Each of the three numbers is a divisor below, so a sprite whose size could not be read keeps
    // its present picture instead of dividing by zero.
    if (!stmp->uvData || stmp->textureWidth == 0 || stmp->textureHeight == 0 || stmp->numFramesPerLine == 0)
        return;
    // With five frames per line, frame 7 is column 2 (7 % 5) of row 1 (7 / 5). For a frame 64 wide
    // in a texture 512 wide, the horizontal offset is then 2 * 64 / 512 = 0.25.
    const uint32_t column = stmp->activeFrameId % stmp->numFramesPerLine;
    const uint32_t row = stmp->activeFrameId / stmp->numFramesPerLine;
    setUvOffset(stmp->uvData, static_cast<float>(column * stmp->width) / stmp->textureWidth,
                static_cast<float>(row * stmp->height) / stmp->textureHeight);
}

void cBrastel2LevelFlagScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    const tBrastel2GameScriptData* game = cBrastel2GameScript::dataOf(stmp ? stmp->gameScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    const float total = game->levelObjectsFadeTotalTime;
    // The fade lasts while the timer has not passed the total, and a total of zero means no fade.
    // With a total of 2 and a timer of 0.5 the last colour component is 0.25; a timer equal to the
    // total still comes here and gives 1.
    if (total != 0.0f && !(total < game->levelObjectsFadeTimer)) {
        if (total > 0.0f)
            colourObject(stmp->object, 1.0f, 1.0f, 1.0f, clampFloat(game->levelObjectsFadeTimer / total, 0.0f, 1.0f));
        return;
    }
    // This stands after the fade, so a taken or paused flag still follows the level's fade while
    // its own clocks stand still.
    if (game->paused || !stmp->active)
        return;
    const float dt = frameSeconds();
    stepAnimation(stmp, dt);
    stepWave(stmp, dt);
}

void cBrastel2LevelFlagScript::stepAnimation(tData* stmp, float dt)
{
    if (stmp->numFrames == 0)
        return;
    stmp->animationTimer += dt;
    // A loop rather than a test, so that a long frame can pass several sheet frames at once. The
    // time left over stays in the timer for the next step.
    while (stmp->timeBetweenFrames <= stmp->animationTimer) {
        stmp->activeFrameId = static_cast<uint16_t>((stmp->activeFrameId + 1) % stmp->numFrames);
        showFrame(stmp);
        // The period that has just run out must come off before a new one is chosen. Frames 1 to 9
        // last FRAME_TIME each, 0.75 seconds together; frame 0 lasts from 8 seconds up in tenths,
        // so a remainder of 25 gives 10.5 seconds.
        stmp->animationTimer -= stmp->timeBetweenFrames;
        // The flag rests on frame 0 between two runs of the other frames.
        stmp->timeBetweenFrames =
            stmp->activeFrameId != 0 ? FRAME_TIME : static_cast<float>(kvRand() % 40) * 0.1f + 8.0f;
    }
}

void cBrastel2LevelFlagScript::stepWave(tData* stmp, float dt)
{
    // One clock holds the whole cycle: below 0 it waits, from 0 to 1 the flag swells, from 1 to 2
    // it swings, and above 2 it idles until the player has stood still long enough.
    float t = stmp->transformAnimationTimer;
    if (t > 2.0f) {
        const auto* player = cBrastel2PlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
        if (player && player->lastMovedDir == tBrastel2PlayerControlScriptData::DIR_NONE) {
            stmp->transformAnimShowTimer += dt;
            if (stmp->transformAnimShowTimer >= WAVE_AFTER_STANDING) {
                stmp->transformAnimShowTimer = 0.0f;
                stmp->transformAnimationTimer = 0.0f;
            }
        } else {
            // Movement, or a missing player block, throws away the time gathered so far, so the
            // player must stand for WAVE_AFTER_STANDING in one stretch.
            stmp->transformAnimShowTimer = 0.0f;
        }
        return;
    }
    t += dt;
    stmp->transformAnimationTimer = t;
    if (t < 0.0f)
        return;
    // These are the rest pose. The step that carries the clock to 2 or beyond enters neither
    // branch below and so puts the flag back upright at its normal size.
    float scale = 1.0f;
    float angle = 0.0f;
    if (t < 1.0f) {
        // u rises to 0.5 at half a second and falls back, so the scale peaks at 1 + 0.25 = 1.25
        // and is 1 again when the swing begins.
        const float u = t <= 0.5f ? t : 1.0f - t;
        scale = 1.0f + u * u;
    } else if (t < 2.0f) {
        // One full sine turn in a second: the angle is 0.5 at t = 1.25, 0 at 1.5 and -0.5 at 1.75.
        angle = std::sin((t - 1.0f) * TWO_PI) * 0.5f;
    }
    turnObject(stmp->object, angle, scale, scale);
}

bool cBrastel2LevelFlagScript::isCaptured(const glm::vec4& position, const glm::vec4* polygon, uint32_t n)
{
    if (pointInPolygon(position, polygon, n, true))
        return true;
    // Written as i + 1 < n because n is unsigned: n - 1 would wrap round for an empty polygon.
    // With no points or one point there is no segment to test.
    for (uint32_t i = 0; i + 1 < n; ++i)
        if (pointNearSegment(polygon[i], polygon[i + 1], position, CAPTURE_RADIUS))
            return true;
    return false;
}

int cBrastel2LevelFlagScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    // Calls this script does not know answer 0, which keeps them apart from the 1 and -1 of a
    // handled capture.
    if (!name || std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    tData* stmp = dataOf(environment);
    const tBrastel2GameScriptData* game = cBrastel2GameScript::dataOf(stmp ? stmp->gameScriptEnvironment : nullptr);
    ICaptureArea* area = game ? game->captureArea : nullptr;
    if (!stmp || !area)
        return -1;
    glm::vec4 position = worldPositionOf(stmp->object);
    position.w = 0.0f;
    if (!isCaptured(position, area->getCapturedPoints(), area->getNumCapturedPoints()))
        return -1;
    if (stmp->level && stmp->object)
        stmp->level->hideObject(stmp->object);
    // Hiding only affects the picture; it is this flag that makes step() skip the animation and
    // the wave.
    stmp->active = 0;
    return 1;
}

void cBrastel2LevelFlagScript::kill(IScriptEnvironment* environment)
{
    // Gives back the UV data attached in init(). The flag's object itself is not deleted here.
    if (tData* stmp = dataOf(environment))
        detachUvData(stmp->object, stmp->uvData);
}
