/*
 * Runs a pedestal with an orb that refuses captures until something outside clears active in its
 * block. init() builds the set: the orb and its broken twin hang on the pedestal, while the wave
 * is an instance of its own placed in level coordinates. callFunction() answers a capture and, on
 * refusal, rewinds the wave's progress, which step() then advances. step() also notices the break,
 * cross-fades the two orbs and tests the player's line against a live orb. kill() undoes the
 * wave's change to shared LOD data before deleting the wave.
 */
#include "engine/game/brastel2/cBrastel2MagicOrbScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cLodData.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/cBrastel2BackgroundGeometry.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2TowerScript.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/render/cRenderComponent.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr const char* BRASTEL2_MAGIC_ORB_STRUCT_NAME = "cBrastel2MagicOrbScriptNativeStruct";

// Null comes back both when the object has no render component and when its LOD data is of another
// class, since the cast is checked at run time. Callers test the result before touching the
// geometry.
cLodData* lodDataOf(IObject* object)
{
    cRenderComponent* render = renderComponentOf(object);
    return render ? dynamic_cast<cLodData*>(render->getLodData()) : nullptr;
}

} // namespace

cBrastel2MagicOrbScriptNativeStruct::cBrastel2MagicOrbScriptNativeStruct()
    : NativeStruct(BRASTEL2_MAGIC_ORB_STRUCT_NAME, sizeof(tBrastel2MagicOrbScriptData))
{
    using T = tBrastel2MagicOrbScriptData;
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, orbObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, brokenOrbObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, waveObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, origWaveGeometry, "IGeometry *");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, waveScale, "float");
    NATIVE_STRUCT_MEMBER(T, waveSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, orbUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, waveUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, canBeTargeted, "int8");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, orbActiveFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, orbFramesX, "uint8");
    // The five single bytes before this and these three make eight, so the gap the compiler might
    // otherwise leave is a named member in both the struct and this list.
    NATIVE_STRUCT_MEMBER(T, padding, "char[3]");
    NATIVE_STRUCT_MEMBER(T, orbTotalFrames, "uint16");
    NATIVE_STRUCT_MEMBER(T, orbWidth, "uint8");
    NATIVE_STRUCT_MEMBER(T, orbHeight, "uint8");
    NATIVE_STRUCT_MEMBER(T, orbAnimationFps, "float");
    NATIVE_STRUCT_MEMBER(T, orbAnimationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, orbTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, orbTextureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, fadeTimeDuration, "float");
    NATIVE_STRUCT_MEMBER(T, fadeTimer, "float");
    NATIVE_STRUCT_MEMBER(T, waveSound, "ISoundInstance*");
    addTailPadding();
}

cBrastel2MagicOrbScript::cBrastel2MagicOrbScript() : cBrastel2ActorScript(BRASTEL2_MAGIC_ORB_STRUCT_NAME) {}

cBrastel2MagicOrbScript::tData* cBrastel2MagicOrbScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_MAGIC_ORB_STRUCT_NAME);
}

void cBrastel2MagicOrbScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    stmp->gameScriptEnvironment = levelScriptEnvironment(stmp->level);
    tBrastel2GameScriptData* game = gameOf(stmp->gameScriptEnvironment);
    stmp->playerScriptEnvironment = game ? game->playerControlScriptEnvironment : nullptr;
    if (!KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL"))
        return;
    const float x = stmp->initPosition[0];
    const float y = stmp->initPosition[1];
    showObject(stmp->level, stmp->object, true);
    // The x and y are supplied before init(), but the height is fixed. Writing it back makes
    // initPosition the full place of the pedestal for whoever reads the block.
    stmp->initPosition[2] = PEDESTAL_Z;
    placeObject(stmp->object, x, y, PEDESTAL_Z);

    assertTexture(stmp->object);
    stmp->uvData = attachUvData(stmp->object);
    tSpriteSize size;
    readSpriteSize(stmp->object, size);
    int column = 0, row = 0;
    cBrastel2TowerScript::sheetCell(x, y, column, row);
    // The cell sheetCell() picks for this position becomes a fraction of the texture: column 2 of
    // cells 100 wide in a texture 400 wide gives 0.5. Sizes of zero skip the division.
    if (size.textureWidth && size.textureHeight)
        setUvOffset(stmp->uvData, static_cast<float>(column * size.width) / size.textureWidth,
                    static_cast<float>(row * size.height) / size.textureHeight);
    // The orb sits a little off the pedestal's centre, by the pedestal's picture.
    const int w = (3 * static_cast<int>(y)) / 800;
    // Column 1 and w = 1 mean no sideways shift; a column more moves the orb by 10, a step of w by
    // 4. For y = 600, w is 1800 / 800 = 2 and the vertical shift 4. The z is relative to the
    // pedestal, so the orb lies at 87.5 - 48 = 39.5.
    const glm::vec4 offset(static_cast<float>((column - 1) * 10), static_cast<float>((w - 1) * 4), -48.0f, 0.0f);

    // An orb already in the block is kept, so only a missing one is created. As a child of the
    // pedestal it is placed by the bare offset.
    if (!stmp->orbObject)
        stmp->orbObject = createChild(stmp->level, "/Common/magic_orb/magicOrb.kvo", "orb", stmp->object);
    if (KV_ASSERT_AS(GAME, stmp->orbObject != nullptr, "stmp->orbObject != NULL")) {
        fadeObject(stmp->orbObject, 1.0f);
        showObject(stmp->level, stmp->orbObject, true);
        placeObject(stmp->orbObject, offset.x, offset.y, offset.z);
        stmp->orbUvData = attachUvData(stmp->orbObject);
        assertTexture(stmp->orbObject);
        takeSpriteSize(stmp->orbObject, stmp->orbTextureWidth, stmp->orbTextureHeight, stmp->orbWidth, stmp->orbHeight);
    }
    if (!stmp->brokenOrbObject)
        stmp->brokenOrbObject = createChild(stmp->level, "/Common/magic_orb/magicOrbBroken.kvo", "brokenOrb", stmp->object);
    if (stmp->brokenOrbObject) {
        // The broken orb starts both transparent and hidden. step() shows it when the orb breaks
        // and then raises its opacity.
        fadeObject(stmp->brokenOrbObject, 0.0f);
        showObject(stmp->level, stmp->brokenOrbObject, false);
        placeObject(stmp->brokenOrbObject, offset.x, offset.y, offset.z);
    }

    stmp->waveObject = createInstance(stmp->level, "/Common/magic_orb/magicOrb_magic.kvo", "wave");
    if (KV_ASSERT_AS(GAME, stmp->waveObject != nullptr, "stmp->waveObject != NULL")) {
        stmp->waveUvData = attachUvData(stmp->waveObject);
        // The wave draws with the level's white-flash geometry, the shape of the refused capture.
        // Waves share their template's LOD data: the first orb keeps the wave's own geometry.
        if (cLodData* lodData = lodDataOf(stmp->waveObject)) {
            IGeometry* current = lodData->getGeometry(ILodData::BASE_LEVEL);
            IGeometry* flash = game ? game->whiteFlashGeometry : nullptr;
            // When the shared data already holds the flash geometry, nothing is recorded. kill()
            // restores only a recorded geometry, so the flash geometry is never stored here as if
            // it were the original.
            if (flash && current != flash) {
                stmp->origWaveGeometry = current;
                lodData->addLodLevel(ILodData::BASE_LEVEL, flash, lodData->getMaterial(ILodData::BASE_LEVEL));
            }
        }
        showObject(stmp->level, stmp->waveObject, false);
        turnObject(stmp->waveObject, 0.0f, 0.0f, 0.0f);
        // The wave has no pedestal as parent, so the pedestal's position is added to the offset by
        // hand to put it where the orb is.
        placeObject(stmp->waveObject, offset.x + x, offset.y + y, offset.z + PEDESTAL_Z);
    }
    stmp->waveSound = createSound("magicOrb_wave");
    stmp->canBeTargeted = 1;
    stmp->active = 1;
    stmp->lastActive = 1;
    // A value beyond WAVE_END keeps the wave part of step() closed until the first refused capture
    // sets it to zero.
    stmp->waveScale = LARGEST_FLOAT;

    cConfig config("ini/config/magicOrb.ini");
    // One radius serves both tests: whether a capture takes the orb and whether the player's line
    // touches it.
    stmp->radius = config.getFloat("radius", 19.0f);
    stmp->fadeTimeDuration = config.getFloat("fadeTimeDuration", 0.5f);
    stmp->orbFramesX = config.getByte("orbFramesX", 4);
    stmp->orbTotalFrames = static_cast<uint16_t>(config.getInt("orbTotalFrames", 12));
    stmp->orbAnimationFps = config.getFloat("orbAnimationFps", 12.0f);
    // The configured speed is scaled down to progress per second: the default of 10 becomes 0.05.
    stmp->waveSpeed = config.getFloat("waveSpeed", 10.0f) * 0.005f;
    // The timer starts full and is only run down once active is cleared, so it must be set after
    // the duration has been read.
    stmp->fadeTimer = stmp->fadeTimeDuration;
}

void cBrastel2MagicOrbScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    tBrastel2GameScriptData* game = gameOf(stmp ? stmp->gameScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    // During the level's fade the rest of the step is skipped, so the orb's own cross-fade below
    // does not fight over the same objects' opacity.
    if (fadingWithLevel(game, {stmp->object, stmp->orbObject}))
        return;
    const float dt = frameSeconds();
    if (leftPlayNow(stmp)) {
        // The broken orb becomes visible before the cross-fade below sets its opacity in the same
        // step.
        showObject(stmp->level, stmp->brokenOrbObject, true);
        playCue("magicOrb_destroyed");
    }
    // This comes before the pause check, so an orb that has just broken finishes its cross-fade
    // even while the game is paused.
    if (!stmp->active && stmp->fadeTimer >= 0.0f) {
        stmp->fadeTimer -= dt;
        // With a duration of 0.5 and 0.2 seconds left, f is 0.4: the orb is at 0.4 and the broken
        // one at 0.6. A duration of zero gives f = 0, which swaps them in a single step.
        const float f = stmp->fadeTimeDuration > 0.0f ? stmp->fadeTimer / stmp->fadeTimeDuration : 0.0f;
        fadeObject(stmp->orbObject, f);
        fadeObject(stmp->brokenOrbObject, 1.0f - f);
        // The timer drops below zero once, which hides the orb and also closes the block above for
        // good.
        if (stmp->fadeTimer < 0.0f)
            showObject(stmp->level, stmp->orbObject, false);
    }
    if (game->paused)
        return;
    // Stopped time freezes only the orb's sheet animation. The wave and the line test further down
    // go on.
    if (stmp->active && !game->timeStopped)
        castleStepSheetLoop(stmp->orbActiveFrameId, stmp->orbAnimationTimer, stmp->orbAnimationFps, stmp->orbTotalFrames,
                            dt,
                            {stmp->orbUvData, stmp->orbFramesX, stmp->orbWidth, stmp->orbHeight, stmp->orbTextureWidth,
                             stmp->orbTextureHeight});
    if (stmp->waveScale < WAVE_END) {
        stmp->waveScale += stmp->waveSpeed * dt;
        if (stmp->waveScale >= WAVE_END) {
            stmp->waveScale = 0.0f;
            showObject(stmp->level, stmp->waveObject, false);
        }
        // The progress reaches the wave's picture only through this first UV offset.
        if (stmp->waveUvData)
            stmp->waveUvData->offset[0] = stmp->waveScale;
    }
    if (stmp->active) {
        // The line is tested round the orb itself, which sits off the pedestal by the offset from
        // init(), whereas the capture test in callFunction() is centred on initPosition.
        const tCircle orb = {worldPositionOf(stmp->orbObject), stmp->radius};
        hitCaptureLine(playerOf(stmp->playerScriptEnvironment), &orb, 1);
    }
}

int cBrastel2MagicOrbScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tData* stmp = dataOf(environment);
    if (!name || !stmp)
        return 0;
    if (preparedForFadeIn(name, {stmp->object, stmp->orbObject}))
        return 1;
    if (std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    // A broken orb answers 1 before its place is even tested, so it no longer stands in the way of
    // a capture.
    if (!stmp->active || !isCapturedNow(captureAreaOf(stmp->gameScriptEnvironment), stmp->initPosition[0],
                                        stmp->initPosition[1], stmp->radius))
        return 1;
    // Refused: the level rules undo the capture; the wave runs over the refused area.
    showObject(stmp->level, stmp->waveObject, true);
    // Zero is below WAVE_END, so step() takes the wave up again from here. A second refusal during
    // a running wave starts it over.
    stmp->waveScale = 0.0f;
    playOnce(stmp->waveSound);
    return -1;
}

void cBrastel2MagicOrbScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    detachUvData(stmp->orbObject, stmp->orbUvData);
    detachUvData(stmp->object, stmp->uvData);
    // The order matters: the LOD data is reached through the wave object, so the geometry goes
    // back and the UV data comes off while the object still exists, and the deletion is last.
    if (stmp->waveObject) {
        cLodData* lodData = lodDataOf(stmp->waveObject);
        // Only the orb that replaced the shared geometry has one to put back. The material is
        // passed along as it is, because the level is set with geometry and material together.
        if (lodData && stmp->origWaveGeometry)
            lodData->addLodLevel(ILodData::BASE_LEVEL, stmp->origWaveGeometry, lodData->getMaterial(ILodData::BASE_LEVEL));
        stmp->origWaveGeometry = nullptr;
        detachUvData(stmp->waveObject, stmp->waveUvData);
        deleteInstance(stmp->level, stmp->waveObject);
    }
    releaseSound(stmp->waveSound);
}
