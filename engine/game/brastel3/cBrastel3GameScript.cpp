/*
 * Runs the rules of a level: it prepares the field, reacts to closed capture lines, keeps the
 * clock and decides between winning and losing. The player script and this one meet in
 * playerCapturedState: a closed line is seen in step, cut out of the field, painted and checked
 * for victory, then marked as done. All state lives in one data block per environment, and its
 * paused flag is what ends play, since both outcomes set it and the clock and the loss check
 * respect it. init must run before step, and kill gives back what init collected.
 */
#include "engine/game/brastel3/cBrastel3GameScript.h"

#include "engine/base/ICursor.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/ILevel.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/ITexture.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/base/cTextureLoader.h"
#include "engine/game/brastel3/cBrastel3PlayerControlScript.h"
#include "engine/game/common/castleFieldRules.h"
#include "engine/game/common/castleGameSetup.h"
#include "engine/game/common/castleLevelClock.h"
#include "engine/game/common/castleLevelScripts.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleProperties.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cRenderComponent.h"
#include "engine/sound/ISound.h"
#include "engine/sound/ISoundInstance.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {


constexpr const char* BRASTEL3_GAME_STRUCT_NAME = "cBrastel3GameScriptNativeStruct";

// The countdown fades the music, so the volume is put back to originalMusicVolume before the
// closing piece starts; otherwise it could begin almost silent.
void playMusicAtFullVolume(tBrastel3GameScriptData* stmp, const char* file)
{
    if (ISound* sound = soundSystem()) {
        sound->setVolume(stmp->originalMusicVolume, ISound::VOLUME_MUSIC, nullptr);
        sound->playMusic(file, false);
    }
}

} // namespace

// Scripts of these types are gathered at init and passed to the capture routine. A new capturable
// actor needs its name here and NUM_CAPTURABLE_SCRIPTS raised to match; a count larger than the
// list would leave null names at its end.
const char* const cBrastel3GameScript::CAPTURABLE_SCRIPT_NAMES[NUM_CAPTURABLE_SCRIPTS] = {
    "brastel3CatapultScript", "brastel3TowerScript", "brastel3DragonScript", "brastel3GiantScript"};

// The array entries carry their length inside the type text, so a field that becomes an array, or
// stops being one, needs its string changed too.
cBrastel3GameScriptNativeStruct::cBrastel3GameScriptNativeStruct() : NativeStruct(BRASTEL3_GAME_STRUCT_NAME, sizeof(tBrastel3GameScriptData))
{
    using T = tBrastel3GameScriptData;
    NATIVE_STRUCT_MEMBER(T, playerControlScriptEnvironment, "IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, mainRenderTarget, "IRenderTarget *");
    NATIVE_STRUCT_MEMBER(T, captureArea, "ICaptureArea *");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, levelEdgeLineObject, "IObject *");
    NATIVE_STRUCT_MEMBER(T, levelEdgeLineGeometry, "ILineGeometry *");
    NATIVE_STRUCT_MEMBER(T, nCapturedLevelPixels, "uint32");
    NATIVE_STRUCT_MEMBER(T, nCapturedCastlePixels, "uint32");
    NATIVE_STRUCT_MEMBER(T, backgroundTexture, "ITexture *");
    NATIVE_STRUCT_MEMBER(T, levelMaskObj, "IObject *");
    NATIVE_STRUCT_MEMBER(T, levelMaskNearData, "cNearData *");
    NATIVE_STRUCT_MEMBER(T, levelMaskFlashTime, "float");
    NATIVE_STRUCT_MEMBER(T, whiteFlashTexture, "ITexture *");
    NATIVE_STRUCT_MEMBER(T, whiteFlashNearData, "cNearData *");
    NATIVE_STRUCT_MEMBER(T, lastCapturedAreaMin, "float[2]");
    NATIVE_STRUCT_MEMBER(T, lastCapturedAreaMax, "float[2]");
    NATIVE_STRUCT_MEMBER(T, levelTimeRemaining, "float");
    NATIVE_STRUCT_MEMBER(T, levelTime, "float");
    NATIVE_STRUCT_MEMBER(T, timeFlashTime, "float");
    NATIVE_STRUCT_MEMBER(T, isFlashTimeIncreasing, "int8");
    NATIVE_STRUCT_MEMBER(T, paused, "int8");
    NATIVE_STRUCT_MEMBER(T, playerHasLostALife, "int8");
    NATIVE_STRUCT_MEMBER(T, timeStopped, "int8");
    NATIVE_STRUCT_MEMBER(T, capturableEntities, "IScriptComponent**");
    NATIVE_STRUCT_MEMBER(T, nCapturableEntities, "uint32");
    NATIVE_STRUCT_MEMBER(T, nLevelPixels, "uint32");
    NATIVE_STRUCT_MEMBER(T, nCastlePixels, "uint32");
    NATIVE_STRUCT_MEMBER(T, originalMusicVolume, "float");
    NATIVE_STRUCT_MEMBER(T, countdownSound, "ISoundInstance*");
    NATIVE_STRUCT_MEMBER(T, magicPowderObjects, "IObject*[NUM_BRASTEL3_MAGIC_POWDERS]");
    NATIVE_STRUCT_MEMBER(T, magicPowderUvData, "cUvData*[NUM_BRASTEL3_MAGIC_POWDERS]");
    NATIVE_STRUCT_MEMBER(T, magicPowderTimer, "float");
    NATIVE_STRUCT_MEMBER(T, magicPowderFpsValues, "float[NUM_BRASTEL3_MAGIC_POWDERS]");
    NATIVE_STRUCT_MEMBER(T, magicPowderActiveFrameIds, "uint8[NUM_BRASTEL3_MAGIC_POWDERS]");
    NATIVE_STRUCT_MEMBER(T, magicPowderAnimationTimers, "float[NUM_BRASTEL3_MAGIC_POWDERS]");
    NATIVE_STRUCT_MEMBER(T, nMagicPowders, "uint32");
    NATIVE_STRUCT_MEMBER(T, gameAreaMin, "uint16[2]");
    NATIVE_STRUCT_MEMBER(T, gameAreaMax, "uint16[2]");
    NATIVE_STRUCT_MEMBER(T, previouslyPlayedMusicId, "uint16");
    NATIVE_STRUCT_MEMBER(T, winTheMap, "int8");
    NATIVE_STRUCT_MEMBER(T, isMagicPowderFinished, "int8");
    addTailPadding();
}

cBrastel3GameScript::cBrastel3GameScript()
{
    blockers = {LINK_TIMER};
}

cBrastel3GameScript::tData* cBrastel3GameScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastel3GameScriptData>(environment, BRASTEL3_GAME_STRUCT_NAME);
}

IScriptEnvironment* cBrastel3GameScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL3_GAME_STRUCT_NAME);
}

void cBrastel3GameScript::init(IScriptEnvironment* environment)
{
    tBrastel3GameScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // levelTime keeps the configured length and only levelTimeRemaining runs down, so another init
    // starts with the full time again.
    stmp->levelTimeRemaining = stmp->levelTime;
    stmp->timeFlashTime = 0.0f;
    // Set to finished so that step leaves the sparkles alone until a capture starts them.
    stmp->isMagicPowderFinished = 1;
    stmp->magicPowderTimer = 0.0f;
    stmp->nMagicPowders = 0;
    stmp->playerHasLostALife = 0;
    stmp->nCapturedLevelPixels = stmp->nCapturedCastlePixels = 0;
    stmp->levelMaskFlashTime = 0.0f;
    stmp->timeStopped = 0;
    stmp->winTheMap = 0;

    initLevelEdge(stmp);
    initBackground(stmp);
    initMagicPowders(stmp);
    collectCapturableEntities(stmp);
    initMusic(stmp);
    // Cleared only after the field, its pictures and the entity list are ready.
    stmp->paused = 0;
}

void cBrastel3GameScript::initLevelEdge(tBrastel3GameScriptData* stmp)
{
    castleField::createFieldOutline(stmp, EDGE_Z, LEVEL_EDGE_Z, 2.0f);
}

// Finds the picture whose pixels are counted and painted, then the mask and flash objects.
// backgroundTexture stays null unless every check passes, so a non-null value means readable
// 32-bit pixels.
void cBrastel3GameScript::initBackground(tBrastel3GameScriptData* stmp)
{
    ILevel* level = stmp->level;
    IObject* background = level ? level->getObjectByName("background") : nullptr;
    cRenderComponent* render = renderComponentOf(background);
    IMaterial* material = render && render->getLodData() ? render->getLodData()->getMaterial(-1.0f) : nullptr;
    stmp->backgroundTexture = nullptr;
    if (material && KV_ASSERT_AS(GAME, material->getNTexture() == 1, "mtmp->getTextureNumber() == 1")) {
        ITexture* texture = material->getTexture(0);
        // Pixel data may not be in memory yet. The check is repeated after preload because loading
        // can fail.
        if (texture && !texture->getData(0, 0))
            texture->preload();
        // Only a 32-bit picture can be counted and painted.
        if (texture && texture->getData(0, 0) && texture->getFormat() == ITexture::ARGB32 &&
            texture->getSize() >= static_cast<uint32_t>(texture->getWidth()) * texture->getHeight() * 4u)
            stmp->backgroundTexture = texture;
        else
            LOG_ERR(GAME, "The level's background must be a 32-bit picture; its pixels are not counted.");
    }
    // Has to follow the choice of backgroundTexture above, and is called even when that is null.
    castleField::countFieldPixels(stmp, FIELD_HEIGHT);

    stmp->levelMaskObj = level ? level->getObjectByName("background_mask") : nullptr;
    stmp->levelMaskNearData = attachFadeRecord(stmp->levelMaskObj, 0.0f);
    IObject* flash = level ? level->getObjectByName("whiteFlash") : nullptr;
    if (!flash)
        LOG_WRN(GAME, "The level has no \"whiteFlash\" object: captures do not flash.");
    stmp->whiteFlashNearData = attachFadeRecord(flash, 0.0f);
}

void cBrastel3GameScript::initMagicPowders(tBrastel3GameScriptData* stmp)
{
    // The sparkles are made here, one per slot, when the level places a "magicPowder" object
    // (which brings their picture); without one every slot stays empty and the white flash
    // alone shows a capture.
    // The placed object itself is never a sparkle: it only brings the picture, and drawn where
    // the level puts it, it would stand as a dot outside the field.
    ILevel* level = stmp->level;
    IObject* sparkleTemplate = level ? level->getObjectByName("magicPowder") : nullptr;
    const bool hasTemplate = sparkleTemplate != nullptr;
    if (sparkleTemplate)
        level->hideObject(sparkleTemplate);
    for (int i = 0; i < tBrastel3GameScriptData::NUM_BRASTEL3_MAGIC_POWDERS; ++i) {
        // Set for every slot, before the template test, so that slots without an object are marked
        // idle too.
        stmp->magicPowderActiveFrameIds[i] = castleField::MAGIC_POWDER_IDLE;
        if (!hasTemplate)
            continue;
        char name[32];
        std::snprintf(name, sizeof(name), "magicPowder%d", i);
        // Numbered names such as magicPowder0 keep the sparkles apart from the template. Objects
        // that already exist under these names are used again instead of being created twice.
        IObject* object = findOrCreateLevelObject(level, name, "game/magicPowder.kvo");
        stmp->magicPowderObjects[i] = object;
        stmp->magicPowderUvData[i] = object ? attachUvData(object) : nullptr;
        // Spreads the slots over five rows of the picture, each an eighth high: slot 7 gets row 2
        // and an offset of 0.25.
        setUvOffset(stmp->magicPowderUvData[i], 0.0f, static_cast<float>(i % 5) * 0.125f);
        if (object)
            level->hideObject(object);
    }
}

void cBrastel3GameScript::collectCapturableEntities(tBrastel3GameScriptData* stmp)
{
    collectLevelScripts(stmp->level, CAPTURABLE_SCRIPT_NAMES, NUM_CAPTURABLE_SCRIPTS, stmp->capturableEntities,
                        stmp->nCapturableEntities);
}

void cBrastel3GameScript::initMusic(tBrastel3GameScriptData* stmp)
{
    castleField::startLevelMusic(stmp, false);
}

// The order settles ties. A capture is handled first, and if it wins the level, paused is set, so
// neither the clock nor a life count of 0 can turn the same frame into a loss.
void cBrastel3GameScript::step(IScriptEnvironment* environment)
{
    tBrastel3GameScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    const float dt = frameSeconds();
    auto* player = cBrastel3PlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    if (player && player->playerCapturedState == tBrastel3PlayerControlScriptData::CAPTURE_CLOSED) {
        handlePlayerCapture(stmp);
        // Set even when the capture came to nothing, so that one closed line is handled once and
        // not again in every frame.
        player->playerCapturedState = tBrastel3PlayerControlScriptData::CAPTURE_DONE;
    }
    if (!stmp->paused)
        castleField::stepMaskFlash(stmp, dt);
    // Not tied to paused, so sparkles from the winning capture can play to their end.
    if (!stmp->isMagicPowderFinished)
        castleField::stepMagicPowder(stmp, dt);
    stepLevelClock(stmp, dt);
    // The clock may just have lost the level. Checking paused again keeps playerLose from running
    // twice in one step.
    if (!stmp->paused && player && player->life == 0)
        playerLose(stmp);
}

void cBrastel3GameScript::handlePlayerCapture(tBrastel3GameScriptData* stmp)
{
    auto* player = cBrastel3PlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    // Written as a negated comparison so that a result that is not a number also counts as nothing
    // captured. Everything below, including the use of captureArea without a null test, relies on
    // a positive result.
    if (!(castleField::captureClosedLine(stmp, player, stmp->capturableEntities, stmp->nCapturableEntities) > 0.0f))
        return;
    ICaptureArea* area = stmp->captureArea;
    if (ISound* sound = soundSystem())
        sound->playSound("player_capture");
    castleField::paintCapturedArea(stmp, area->getCapturedPoints(), area->getNumCapturedPoints(), FIELD_HEIGHT);
    // Asked after the painting, so the verdict includes the area just taken.
    if (castleField::isFieldWon(stmp))
        playerWin(stmp);
}

// Shows the cursor again and halts play through paused. It has no guard against repeated calls;
// step ensures that by finishing each closed line once.
void cBrastel3GameScript::playerWin(tBrastel3GameScriptData* stmp)
{
    auto* player = cBrastel3PlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    if (player && player->cursor)
        player->cursor->setVisible(1);
    playMusicAtFullVolume(stmp, "music/win.ogg");
    stmp->paused = 1;
    LOG_MSG(GAME, "Level won.");
}

void cBrastel3GameScript::playerLose(tBrastel3GameScriptData* stmp)
{
    playMusicAtFullVolume(stmp, "music/lose.ogg");
    stmp->paused = 1;
    LOG_MSG(GAME, "Level lost.");
}

// Counts down and, near the end, drives a flash value between 0 and 0.5 that also triggers the
// tick. A remaining time of exactly 0 is not yet a loss; only going below it is, and the value is
// then clamped to 0.
void cBrastel3GameScript::stepLevelClock(tBrastel3GameScriptData* stmp, float dt)
{
    if (stmp->paused || stmp->timeStopped)
        return;
    stmp->levelTimeRemaining -= dt;
    if (stmp->levelTimeRemaining < 0.0f) {
        stmp->levelTimeRemaining = 0.0f;
        playerLose(stmp);
        // Leaving here keeps the fade at the bottom from lowering the volume that playerLose has
        // just restored.
        return;
    }
    if (stmp->levelTimeRemaining >= castleClock::COUNTDOWN_SECONDS) {
        // Holding the value at 0 and falling means the first frame of the countdown drops below 0
        // and ticks at once.
        stmp->timeFlashTime = 0.0f;
        stmp->isFlashTimeIncreasing = 0;
        return;
    }
    // The last twenty seconds: a tick about once a second, and the music fades out.
    stmp->timeFlashTime += stmp->isFlashTimeIncreasing ? dt : -dt;
    // Half a second up and half a second down make one tick. Clamping at both ends stretches this
    // for long frames: with steps of 0.2 the value runs 0.2, 0.4, 0.5, 0.3, 0.1, 0 and ticks every
    // 1.2 seconds.
    if (stmp->timeFlashTime < 0.0f) {
        stmp->timeFlashTime = 0.0f;
        stmp->isFlashTimeIncreasing = 1;
        if (stmp->countdownSound)
            stmp->countdownSound->play(false);
    } else if (stmp->timeFlashTime > 0.5f) {
        stmp->timeFlashTime = 0.5f;
        stmp->isFlashTimeIncreasing = 0;
    }
    castleClock::fadeMusicOut(stmp->originalMusicVolume, dt);
}

// Expects a name and a value separated by white space and returns -1 when either is missing. A
// value ends at its first space, and further words are ignored.
int cBrastel3GameScript::setProperty(IScriptEnvironment* environment, const char* parameters)
{
    char name[65] = {}, value[65] = {};
    // The width of 64 leaves room for the closing zero in the 65-byte buffers; change both
    // together.
    if (!parameters || std::sscanf(parameters, "%64s %64s", name, value) != 2)
        return -1;
    // Handled apart because it renames materials and does not set a value in the data block.
    if (std::strcmp(name, "backgroundMaterial") == 0) {
        aliasBackgroundMaterials(value);
        return 1;
    }
    return setCastleParameterText(environment, name, value);
}

int cBrastel3GameScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    if (name && std::strcmp(name, "setProperty") == 0)
        return setProperty(environment, parameters);
    // Zero tells the caller that the name is not handled here. Captures are not received through
    // this route: step finds them itself.
    return 0;
}

void cBrastel3GameScript::kill(IScriptEnvironment* environment)
{
    tBrastel3GameScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    castleField::releaseField(stmp);
    releaseCastleSound(stmp->countdownSound);
    detachUvDataAll(stmp->magicPowderObjects, stmp->magicPowderUvData, tBrastel3GameScriptData::NUM_BRASTEL3_MAGIC_POWDERS);
    // The array came from collectLevelScripts and is owned by this block, so that function must
    // allocate it in a way std::free accepts. Only the list is freed, not the components it points
    // to, and clearing pointer and count leaves no stale list behind.
    std::free(stmp->capturableEntities);
    stmp->capturableEntities = nullptr;
    stmp->nCapturableEntities = 0;
}
