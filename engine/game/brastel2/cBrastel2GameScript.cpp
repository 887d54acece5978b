// cBrastel2GameScript: the block, the set-up of a level and its clean-up.

#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderResourceBinder.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cGraph.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/brastel2/cBrastel2BackgroundGeometry.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleGameSetup.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTerrain.h"
#include "engine/game/common/castleTexts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/sound/ISound.h"
#include "engine/sound/ISoundInstance.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// createEnvironment and dataOf must use the same name, or the block would not be found again.
constexpr const char* BRASTEL2_GAME_STRUCT_NAME = "cBrastel2GameScriptNativeStruct";
constexpr const char* POWERUP_FILE = "/Common/powerups/powerup.kvo";
constexpr const char* MAGIC_POWDER_FILE = "/Common/magicPowder/magicPowder.kvo";
constexpr const char* EXTRA_LIFE_FILE = "/Common/texts/extraLifeTexts.kvo";
constexpr uint32_t ACHIEVEMENT_QUEUE_CAPACITY = 25;
// Both extra-life texts come from the same file; this V offset shifts the second one,
// extraLifeGainedText, to its own part of the picture.
constexpr float EXTRA_LIFE_GAINED_V = 0.587890625f;

// Moving-text templates by type, and the two score templates.
const char* const MOVING_TEXT_FILES[tBrastel2GameScriptData::NUM_TEXT_TYPES] = {
    "/Common/texts/textComboBonus2x.kvo",    "/Common/texts/textComboBonus3x.kvo",
    "/Common/texts/textComboBonus4x.kvo",    "/Common/texts/textComboBonus5x.kvo",
    "/Common/texts/textPowerupCaptured.kvo", "/Common/texts/textCatapultCaptured.kvo",
    "/Common/texts/textDragonCaptured.kvo",  "/Common/texts/textTurretDestroyed.kvo",
    "/Common/texts/textTurretCaptured.kvo",  "/Common/texts/textLetsarbCaptured.kvo",
    "/Common/texts/textBloodbatCaptured.kvo", "/Common/texts/textBallistaCaptured.kvo",
    "/Common/texts/textBallistaDestroyed.kvo", "/Common/texts/textBatcaveCaptured.kvo",
    "/Common/texts/textGateKeyCaptured.kvo", "/Common/texts/textMagicOrbDestroyed.kvo",
    "/Common/texts/textOgreCaptured.kvo",
};
const char* const SCORE_TEXT_FILES[tBrastel2GameScriptData::NUM_SCORE_TYPES] = {
    "/Common/texts/textComboScore.kvo", "/Common/texts/textCaptureScore.kvo"};

// Territory whose completion unlocks a powerup, and the bit of powerupMask it sets (-1: none).
constexpr int8_t POWERUP_UNLOCK_BITS[IBrastel2Profile::NUM_BRASTEL2_TERRITORIES] = {5, 4, 2, -1, 1, 8, 7, 3, -1,
                                                                                   6, -1, -1, -1, -1, -1, -1, -1};
// The extra-time powerup (type 7) is not offered on the easiest difficulty.
constexpr int EXTRA_TIME_BIT = 6;

} // namespace

// The array size is fixed by NUM_CAPTURABLE_SCRIPTS. Raising that number without adding a name
// here would leave a null pointer at the end.
const char* const cBrastel2GameScript::CAPTURABLE_SCRIPT_NAMES[NUM_CAPTURABLE_SCRIPTS] = {
    "brastel2MagicOrbScript",   "brastel2BallistaScript",    "brastel2BatcaveScript",
    "brastel2BloodBatScript",   "brastel2GateDarkScript",    "brastel2GateScript",
    "brastel2PatrolScript",     "brastel2DragonBoneScript",  "brastel2DragonBlackScript",
    "brastel2DragonGreenScript", "brastel2TowerScript",      "brastel2TowerDarkScript",
    "brastel2LetsarbScript",    "brastel2ZombieScript",      "brastel2CatapultScript",
};

cBrastel2GameScript::cBrastel2GameScript()
{
    blockers = {LINK_TIMER};
    // Reserves room up front so that usual outlines cause no reallocation; it sets capacity only,
    // and the size stays 0.
    triangulationPoints.reserve(1000);
}

cBrastel2GameScript::tData* cBrastel2GameScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_GAME_STRUCT_NAME);
}

// The achievement queue and the white-flash geometry are made here and not in init, because they
// belong to the environment: kill leaves them in place and deleteEnvironment frees them. If no
// block is found, the environment is returned without them.
IScriptEnvironment* cBrastel2GameScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(BRASTEL2_GAME_STRUCT_NAME);
    if (tData* stmp = dataOf(environment)) {
        stmp->unlockedAchievementQueue.elemSize = 1;
        stmp->unlockedAchievementQueue.nAllocatedElem = ACHIEVEMENT_QUEUE_CAPACITY;
        // Allocated with calloc because the block holds a raw pointer; deleteEnvironment must
        // therefore use free, not delete.
        stmp->unlockedAchievementQueue.data = std::calloc(ACHIEVEMENT_QUEUE_CAPACITY, 1);
        stmp->whiteFlashGeometry = new cBrastel2BackgroundGeometry();
    }
    return environment;
}

// Lets go of what createEnvironment allocated. This has to happen before the base class call,
// since the block that holds the pointers goes with the environment.
void cBrastel2GameScript::deleteEnvironment(IScriptEnvironment* environment)
{
    if (tData* stmp = dataOf(environment)) {
        std::free(stmp->unlockedAchievementQueue.data);
        stmp->unlockedAchievementQueue = {};
        if (stmp->whiteFlashGeometry) {
            // The geometry is unbound before it is deleted, so the binder is not left with a
            // pointer to freed memory. Without a binder there is nothing to unbind.
            if (IRenderResourceBinder* binder = getRenderResourceBinder())
                binder->unBindGeometry(stmp->whiteFlashGeometry);
            delete stmp->whiteFlashGeometry;
            stmp->whiteFlashGeometry = nullptr;
        }
    }
    IScript::deleteEnvironment(environment);
}

// Sets up one level from values that must already be in the block: level, hudLevel, profile,
// territory, castle, levelTime, the game area and the main render target. Counters and flags are
// reset first, then the objects are built, and the start state is chosen last because the fade-in
// needs those objects.
void cBrastel2GameScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    const bool tutorial = stmp->currTerritory == IBrastel2Profile::TUTORIAL_TERRITORY;
    if (auto* player = cBrastel2PlayerControlScript::dataOf(stmp->playerControlScriptEnvironment)) {
        IBrastel2Profile* profile = stmp->profile;
        // The castle's own best score is taken out of the total, so that replaying it does not
        // count it twice. With a total of 5000 and a best of 1200 here, the level starts from
        // 3800. The tutorial and a game without a profile start from 0.
        player->totalScoreOnLevelStart =
            tutorial || !profile ? 0
                                 : profile->getTotalScore() - profile->getLevelBestScore(stmp->currTerritory, stmp->currCastle);
    }

    // Must be set before initPowerups, which reads it to decide which powerups to offer. Without a
    // profile the easiest difficulty applies.
    stmp->difficulty = stmp->profile ? static_cast<uint8_t>(stmp->profile->getDifficulty()) : 0;
    stmp->levelTimeRemaining = stmp->levelTime;
    stmp->nMagicPowders = 0;
    stmp->timeFlashTime = 0.0f;
    stmp->isMagicPowderFinished = 1;
    stmp->magicPowderTimer = 0.0f;
    stmp->whiteFlashTimer = FLT_MAX;
    // The level starts paused, which also keeps the dragons from flying. The end of init lifts the
    // pause only if the global fade-in is already over.
    stmp->paused = 1;
    stmp->playerHasLostALife = 0;
    stmp->capturedLevelAreaSize = 0.0f;
    stmp->extraLifeTextTime = 0.0f;
    stmp->showAchievementTimeLeft = 0.0f;
    stmp->scoreStampFlashTimer = 0.0f;
    stmp->timeStopped = 0;
    stmp->monsterStop = 0;
    stmp->towerStop = 0;
    stmp->playerWinPostCaptureState = tData::POSTCAPTURE_NONE;
    stmp->entityPostCaptureTimer = 0.0f;

    ILevel* level = stmp->level;
    // Answers 0 without a level, so the sums below need no checks of their own.
    auto count = [level](const char* script) { return level ? level->getNScriptComponents(script) : 0u; };
    stmp->numActiveTowers = count("brastel2TowerDarkScript") + count("brastel2TowerScript");
    // The additions bind tighter than ==, so the whole sum is compared with 0. Two green dragons
    // and one bone dragon give 3 and the flag starts at 0; a level with no dragons starts with the
    // flag at 1.
    stmp->dragonsHarmed = count("brastel2DragonGreenScript") + count("brastel2DragonBlackScript") +
                              count("brastel2DragonBoneScript") == 0;
    // Follows the same rule as dragonsHarmed: the flag starts set where the level has no catapult.
    stmp->catapultsUsed = count("brastel2CatapultScript") == 0;
    stmp->isCheater = 0;
    stmp->cheatWinTheMap = 0;
    stmp->cheatKillEveryEnemy = 0;

    const float x0 = stmp->gameAreaMin[0], y0 = stmp->gameAreaMin[1];
    const float x1 = stmp->gameAreaMax[0], y1 = stmp->gameAreaMax[1];
    // The outline is closed by repeating the first corner, hence five points for four sides. The
    // capture area and polygonArea both receive it in this form.
    const glm::vec4 rectangle[5] = {glm::vec4(x0, y0, EDGE_Z, 0), glm::vec4(x1, y0, EDGE_Z, 0), glm::vec4(x1, y1, EDGE_Z, 0),
                                    glm::vec4(x0, y1, EDGE_Z, 0), glm::vec4(x0, y0, EDGE_Z, 0)};
    stmp->captureArea = kernelNew<ICaptureArea>(ClassID::CAPTURE_AREA);
    if (stmp->captureArea)
        stmp->captureArea->setLevelEdge(rectangle, 5);
    stmp->totalLevelAreaSize = polygonArea(5, rectangle);

    // Checked at this point because initLevelObjects hands the render target to each object it
    // creates.
    KV_ASSERT_AS(GAME, stmp->mainRenderTarget != nullptr, "stmp->mainRenderTarget != NULL");
    initLevelObjects(stmp);

    // Level flags.
    const char* flagGroup = cBrastel2::isZombieMode() ? "level_flag_zombie" : "level_flag";
    // 0xFF means that the level has no such group, and it also stands for having no level at all.
    // Zombie mode looks for its flags in a group of its own.
    const uint8_t groupIndex = level ? level->getGroupIndex(flagGroup) : 0xFF;
    if (groupIndex != 0xFF) {
        stmp->nLevelFlag = level->getNObjectsInGroup(groupIndex);
        // At least one element is requested, because calloc with a count of zero may return null,
        // which would look like a failed allocation.
        stmp->levelFlagScriptComponents =
            static_cast<IScriptComponent**>(std::calloc(stmp->nLevelFlag ? stmp->nLevelFlag : 1, sizeof(IScriptComponent*)));
        for (uint32_t i = 0; i < stmp->nLevelFlag && stmp->levelFlagScriptComponents; ++i) {
            IObject* flag = level->getObjectFromGroup(groupIndex, i);
            // A slot stays null when the flag is absent or its component is not a script
            // component. Code that walks this array has to test each entry, as prepareFadeIn does.
            stmp->levelFlagScriptComponents[i] =
                flag ? dynamic_cast<IScriptComponent*>(flag->getComponent(IObject::SCRIPT_COMPONENT_SLOT)) : nullptr;
        }
        // Counts the null slots too, since it is taken from the size of the group.
        stmp->numRemainingLevelFlags = stmp->nLevelFlag;
    }

    // Only ids are looked up here, one per text type. The order of MOVING_TEXT_FILES must
    // therefore match the text type numbers.
    for (int type = 0; type < tData::NUM_TEXT_TYPES; ++type)
        stmp->movingTextObjIds[type] = level ? static_cast<uint32_t>(level->getObject(MOVING_TEXT_FILES[type])) : 0;
    for (int type = 0; type < tData::NUM_SCORE_TYPES; ++type)
        stmp->movingTextScoreObjIds[type] = level ? static_cast<uint32_t>(level->getObject(SCORE_TEXT_FILES[type])) : 0;
    // The points of a capture fly off in gold: the font's plain white, small, reads as grey on
    // the dark cover of the field.
    for (IText*& text : stmp->movingTextCustomTexts) {
        text = createCastleText("Otari-Bold", level);
        scaleCastleText(text, 0.9f);
        setCastleTextColor(text, 1.0f, 0.85f, 0.25f, 1.0f);
    }

    // Needs the profile and the difficulty stored above.
    initPowerups(stmp);

    // The achievement pop-up of the HUD level.
    ILevel* hud = stmp->hudLevel;
    const char* popupNames[2] = {"achiUnlocked.bck", "achiUnlocked.title"};
    for (int i = 0; i < 2; ++i) {
        stmp->achievementUnlockedObjects[i] = hud ? hud->getObjectByName(popupNames[i]) : nullptr;
        if (stmp->achievementUnlockedObjects[i])
            hud->hideObject(stmp->achievementUnlockedObjects[i]);
    }
    stmp->achievementUnlockedIcon = hud ? hud->getObjectByName("achiUnlocked.icon") : nullptr;
    // A non-null icon can only have come from the HUD level, so hud needs no second test inside.
    if (stmp->achievementUnlockedIcon) {
        hud->hideObject(stmp->achievementUnlockedIcon);
        stmp->achievementUnlockedIconUvData = attachUvData(stmp->achievementUnlockedIcon);
    }
    stmp->achievementUnlockedText = createCastleText("Otari-Bold_simple", hud);
    if (hud && stmp->achievementUnlockedText) {
        float position[4], rotation[12];
        // The HUD level marks the place of the text with a named camera frame, so the text can be
        // moved in the level data without touching the code.
        hud->getCameraFrame("achiUnlocked.text", position, rotation, nullptr);
        placeCastleText(stmp->achievementUnlockedText, position[0], position[1], position[2]);
        turnCastleText(stmp->achievementUnlockedText, rotation);
    }
    stmp->showAchievementTimeLeft = 5.0f;

    // The extra-life texts.
    const char* extraLifeNames[2] = {"extraLifeScoreText", "extraLifeGainedText"};
    for (int i = 0; i < 2; ++i) {
        stmp->extraLifeTextObjs[i] = findOrCreateLevelObject(level, extraLifeNames[i], EXTRA_LIFE_FILE);
        stmp->extraLifeUvData[i] = attachUvData(stmp->extraLifeTextObjs[i]);
        if (stmp->extraLifeTextObjs[i])
            level->hideObject(stmp->extraLifeTextObjs[i]);
    }
    // Moves only the second text; the first keeps the offset it was given.
    setUvOffset(stmp->extraLifeUvData[1], 0.0f, EXTRA_LIFE_GAINED_V);

    getPointsFromLevelGraphs(stmp);
    initMusic(stmp);
    initMagicPowders(stmp);
    // Has to run before prepareFadeIn, which walks the list of capturable entities.
    collectCapturableObjectScriptComponents(stmp);

    if (hud) {
        float position[4], rotation[12];
        // Moving texts get the HUD's score frame as their destination; only x and y are kept.
        hud->getCameraFrame("score", position, rotation, nullptr);
        stmp->movingTextDestination[0] = position[0];
        stmp->movingTextDestination[1] = position[1];
    }

    stmp->levelObjectsFadeTimer = 0.0f;
    stmp->levelObjectsFadeTotalTime = 0.0f;
    // There are two ways to start. If the global fade-in is over, play begins at once and the
    // pause is lifted; otherwise the level waits, still paused, with its objects made transparent.
    if (stmp->isGlobalFadeInFinished) {
        stmp->levelStartState = tData::LEVEL_START_PLAYING;
        stmp->paused = 0;
    } else {
        stmp->levelStartState = tData::LEVEL_START_WAIT_FOR_FADE_IN;
        stmp->levelStartTimer = 0.0f;
        prepareFadeIn(stmp);
    }
}

// Builds what the rules draw themselves: the edge line, the cover over the field and the white
// flash. It needs the game area, the render target and the flash geometry from createEnvironment.
void cBrastel2GameScript::initLevelObjects(tData* stmp)
{
    const float x0 = stmp->gameAreaMin[0], y0 = stmp->gameAreaMin[1];
    const float x1 = stmp->gameAreaMax[0], y1 = stmp->gameAreaMax[1];
    const glm::vec3 corners[5] = {glm::vec3(x0, y0, 0), glm::vec3(x1, y0, 0), glm::vec3(x1, y1, 0), glm::vec3(x0, y1, 0),
                                  glm::vec3(x0, y0, 0)};

    stmp->levelEdgeLineObject = createLineObject("line", LEVEL_EDGE_Z, 2.0f, stmp->mainRenderTarget,
                                                 &stmp->levelEdgeLineGeometry);
    // Joins neighbouring corners; corner 4 repeats corner 0, so the fourth line closes the
    // rectangle.
    if (stmp->levelEdgeLineGeometry)
        for (int i = 0; i < 4; ++i)
            stmp->levelEdgeLineGeometry->addLine(glm::vec4(corners[i], 0.0f), glm::vec4(corners[i + 1], 0.0f));

    // The level's own cover picture gives way to the one the rules cut down capture by capture.
    if (IObject* own = stmp->level ? stmp->level->getObjectByName("background_b") : nullptr)
        stmp->level->hideObject(own);
    stmp->backgroundGeometry = new cBrastel2BackgroundGeometry();
    // The two triangles share the diagonal from corner 0 to corner 2 and wind the same way, so
    // both halves of the cover face the same side. Corner 4 in the second one is corner 0 again.
    stmp->backgroundGeometry->addTriangle(corners[0], corners[2], corners[1]);
    stmp->backgroundGeometry->addTriangle(corners[2], corners[4], corners[3]);
    stmp->backgroundObject = createOwnObject("background_b", stmp->backgroundMaterialName, stmp->backgroundGeometry,
                                             BACKGROUND_Z, stmp->mainRenderTarget);
    // The geometry is treated as gone once creating its object has failed, so the pointer is
    // dropped here and not deleted.
    if (!stmp->backgroundObject)
        stmp->backgroundGeometry = nullptr;

    stmp->whiteFlashObject = createOwnObject("whiteFlash", "plane", stmp->whiteFlashGeometry, WHITE_FLASH_Z,
                                             stmp->mainRenderTarget);
    // Unlike the cover, the flash geometry belongs to the environment, so after a failure the
    // block gets a fresh one for deleteEnvironment to release.
    if (!stmp->whiteFlashObject)
        stmp->whiteFlashGeometry = new cBrastel2BackgroundGeometry();
    // White with an alpha of 0, so the flash exists from the start but cannot be seen.
    colourObject(stmp->whiteFlashObject, 1.0f, 1.0f, 1.0f, 0.0f);
}

// Prepares a fixed pool of hidden powerups, reads their shared settings and works out which kinds
// the profile has unlocked. The slots are reused by name: an object called powerup0 already in the
// level is taken before a new one is made.
void cBrastel2GameScript::initPowerups(tData* stmp)
{
    ILevel* level = stmp->level;
    ISound* sound = soundSystem();
    for (int i = 0; i < tData::MAX_NUM_BRASTEL2_POWERUPS; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "powerup%d", i);
        IObject* object = findOrCreateLevelObject(level, name, POWERUP_FILE);
        stmp->powerupObjs[i] = object;
        stmp->powerupUvData[i] = attachUvData(object);
        if (object)
            level->hideObject(object);
        stmp->powerupDissolveSounds[i] = sound ? sound->createSoundInstance("powerup_dissolve") : nullptr;
        stmp->powerupTimeLeftText[i] = createCastleText("Otari-Bold_yellow", level);
        stmp->powerupTimeLeft[i] = 0.0f;
        tSpriteSize size;
        // The size is stored once for the whole pool, so a later object overwrites an earlier one;
        // this relies on the powerups looking alike. Width and height are kept in one byte each
        // and must not exceed 255.
        if (readSpriteSize(object, size)) {
            stmp->powerupTextureWidth = size.textureWidth;
            stmp->powerupTextureHeight = size.textureHeight;
            stmp->powerupWidth = static_cast<uint8_t>(size.width);
            stmp->powerupHeight = static_cast<uint8_t>(size.height);
        }
    }

    // Without a reader the settings keep the values they already have in the block. The reader is
    // needed only here and is released at once.
    if (auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER)) {
        reader->load("ini/config/powerup.ini", false);
        stmp->powerupFrames = static_cast<uint8_t>(reader->getInt("powerupFrames", 13));
        stmp->powerupAnimationFps = reader->getFloat("powerupAnimationFps", 13.0f);
        stmp->powerupPopTime = reader->getFloat("powerupPopTime", 10.0f);
        stmp->powerupRadius = reader->getFloat("radius", 0.0f);
        releaseObject(reader);
    }

    // Bit 0 is offered from the beginning, so the count starts at 1 to match. Completing
    // territories 0 and 4 adds bits 5 and 1: the mask becomes 1 + 32 + 2 = 35 and the count 3.
    stmp->powerupMask = 1;
    stmp->numUnlockedPowerups = 1;
    // The profile is tested in the loop condition, so without one only the first powerup is
    // offered.
    for (uint8_t t = 0; t < IBrastel2Profile::NUM_BRASTEL2_TERRITORIES && stmp->profile; ++t) {
        const int bit = POWERUP_UNLOCK_BITS[t];
        if (bit < 0 || !stmp->profile->getTerritoryCompleted(t) || (stmp->difficulty == 0 && bit == EXTRA_TIME_BIT))
            continue;
        stmp->powerupMask = static_cast<int16_t>(stmp->powerupMask | (1 << bit));
        // The count equals the number of set bits only because no bit occurs twice in
        // POWERUP_UNLOCK_BITS. Keep it so when adding an entry.
        ++stmp->numUnlockedPowerups;
    }
}

// Chooses the level's track by mode and territory and switches between two variants from level to
// level. Without a sound system nothing is changed, not even the remembered variant.
void cBrastel2GameScript::initMusic(tData* stmp)
{
    ISound* sound = soundSystem();
    if (!sound)
        return;
    // Keeps the volume from before the level, so that later changes to the music volume can be
    // undone.
    stmp->originalMusicVolume = sound->getVolume(ISound::VOLUME_MUSIC, nullptr);
    stmp->countdownSound = sound->createSoundInstance("countdown");
    // Turns 0 into 1 and 1 into 0, so previouslyPlayedMusicId must hold one of these two. File
    // names count from 1: after variant 0 comes variant 1, which plays the track ending in 2.
    const uint8_t variant = static_cast<uint8_t>(1 - stmp->previouslyPlayedMusicId);
    char track[64];
    // Zombie mode is tested first and overrides the territory. The last branch takes what the two
    // lists leave over, such as territories 11 and 13.
    const uint8_t t = stmp->currTerritory;
    if (cBrastel2::isZombieMode())
        std::snprintf(track, sizeof(track), "music/ZombieMode.ogg");
    else if (t <= 7 || t == 9 || t == IBrastel2Profile::TUTORIAL_TERRITORY)
        std::snprintf(track, sizeof(track), "music/Revozorez%d.ogg", variant + 1);
    else if (t == 8 || t == 10 || t == 12 || t == 14)
        std::snprintf(track, sizeof(track), "music/Oarkland%d.ogg", variant + 1);
    else
        std::snprintf(track, sizeof(track), "music/Dwarkland%d.ogg", variant + 1);
    // Stored in zombie mode as well, so the variant also switches after a level whose track has
    // only one version.
    stmp->previouslyPlayedMusicId = variant;
    sound->playMusic(track, false);
}

void cBrastel2GameScript::initMagicPowders(tData* stmp)
{
    ILevel* level = stmp->level;
    for (int i = 0; i < tData::NUM_BRASTEL2_MAGIC_POWDERS; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "magicPowder%d", i);
        IObject* object = findOrCreateLevelObject(level, name, MAGIC_POWDER_FILE);
        placeObject(object, 0.0f, 0.0f, 0.0f);
        stmp->magicPowderObjects[i] = object;
        stmp->magicPowderUvData[i] = attachUvData(object);
        // Spreads the pool over five looks, one eighth of the texture height apart. Powder 7 gives
        // 7 % 5 = 2 and so an offset of 0.25.
        setUvOffset(stmp->magicPowderUvData[i], 0.0f, static_cast<float>(i % 5) * 0.125f);
        stmp->magicPowderActiveFrameIds[i] = 8;
        if (object)
            level->hideObject(object);
    }
}

void cBrastel2GameScript::getPointsFromLevelGraphs(tData* stmp)
{
    // The cast gives null if the level is not a cLevel, and that null is passed on as it is.
    readTerrainGraphs(dynamic_cast<cLevel*>(stmp->level), stmp, eBadGraphLog::NAME_EVERY_GRAPH);
}

// Makes the field, the edge line, the player, the capturable entities and the flags fully
// transparent, so that the fade-in can start from nothing. It must run after those lists have been
// filled.
void cBrastel2GameScript::prepareFadeIn(tData* stmp)
{
    fadeObject(stmp->backgroundObject, 0.0f);
    fadeObject(stmp->levelEdgeLineObject, 0.0f);
    if (auto* player = cBrastel2PlayerControlScript::dataOf(stmp->playerControlScriptEnvironment))
        fadeObject(player->object, 0.0f);
    for (uint32_t i = 0; i < stmp->nCapturableEntityScriptComponents; ++i) {
        IScriptComponent* entity = stmp->capturableEntityScriptComponents[i];
        // An entity that answers nonzero has prepared itself. An answer of 0 means the script does
        // not know the call, as with the green and bone dragons, and its object is made
        // transparent here.
        if (callScript(entity, "prepareForFadeIn") == 0)
            fadeObject(entity ? entity->getObject() : nullptr, 0.0f);
    }
    for (uint32_t i = 0; i < stmp->nLevelFlag && stmp->levelFlagScriptComponents; ++i) {
        IScriptComponent* flag = stmp->levelFlagScriptComponents[i];
        fadeObject(flag ? flag->getObject() : nullptr, 0.0f);
    }
}

void cBrastel2GameScript::kill(IScriptEnvironment* environment)
{
    // The level runs this twice: when it ends the level script, and when it deletes the
    // component after its objects have gone. Everything is let go the first time.
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // Pointers are cleared and counts set to 0 as things are released, so the second run finds
    // nothing left to release twice.
    releaseObject(stmp->captureArea);
    stmp->captureArea = nullptr;
    destroyOwnObject(stmp->levelEdgeLineObject, stmp->mainRenderTarget);
    // This geometry goes with its object, so the block only forgets the pointer.
    stmp->levelEdgeLineGeometry = nullptr;
    destroyOwnObject(stmp->backgroundObject, stmp->mainRenderTarget);
    stmp->backgroundGeometry = nullptr;
    // The block keeps its geometry pointer here, in contrast to the two objects above, because
    // deleteEnvironment still has to unbind and delete that geometry.
    destroyOwnObject(stmp->whiteFlashObject, stmp->mainRenderTarget, true);

    // The icon belongs to the HUD level, so only the UV data attached in init is taken off; the
    // object itself is left alone.
    detachUvData(stmp->achievementUnlockedIcon, stmp->achievementUnlockedIconUvData);
    stmp->achievementUnlockedIcon = nullptr;
    destroyCastleText(stmp->achievementUnlockedText);
    for (IText*& text : stmp->movingTextCustomTexts)
        destroyCastleText(text);
    for (IText*& text : stmp->powerupTimeLeftText)
        destroyCastleText(text);

    // Must come before the arrays below are freed, since removing a text still uses them. Going
    // from the last index down means that no remaining entry has to move, and the loop relies on
    // removeMovingText lowering nMovingTexts.
    while (stmp->nMovingTexts > 0)
        removeMovingText(stmp, stmp->nMovingTexts - 1);
    std::free(stmp->movingTextScoreUvData);
    std::free(stmp->movingTextScoreObjs);
    std::free(stmp->movingTextObjs);
    std::free(stmp->movingTextCustomTextIndices);
    std::free(stmp->movingTextTypes);
    std::free(stmp->movingTextTimers);
    // Freeing a null pointer does nothing, so clearing these makes the second run harmless.
    stmp->movingTextScoreUvData = nullptr;
    stmp->movingTextScoreObjs = nullptr;
    stmp->movingTextObjs = nullptr;
    stmp->movingTextCustomTextIndices = nullptr;
    stmp->movingTextTypes = nullptr;
    stmp->movingTextTimers = nullptr;
    stmp->movingTextCustomTextsMask = 0;

    detachUvDataAll(stmp->extraLifeTextObjs, stmp->extraLifeUvData, 2);
    detachUvDataAll(stmp->powerupObjs, stmp->powerupUvData, tData::MAX_NUM_BRASTEL2_POWERUPS);
    for (ISoundInstance*& dissolve : stmp->powerupDissolveSounds)
        releaseCastleSound(dissolve);
    detachUvDataAll(stmp->magicPowderObjects, stmp->magicPowderUvData, tData::NUM_BRASTEL2_MAGIC_POWDERS);
    releaseCastleSound(stmp->countdownSound);

    // The terrain outlines are passed with their point counts and their number, as each polygon
    // has its own array of points.
    freePolygons(stmp->wallPoints, stmp->nWallPoints, stmp->nWalls);
    freePolygons(stmp->waterPoints, stmp->nWaterPoints, stmp->nWaters);
    freePolygons(stmp->swampPoints, stmp->nSwampPoints, stmp->nSwamps);
    std::free(stmp->capturableEntityScriptComponents);
    stmp->capturableEntityScriptComponents = nullptr;
    // The count is cleared together with the array, so a later loop over the entities does not run
    // at all.
    stmp->nCapturableEntityScriptComponents = 0;
    std::free(stmp->levelFlagScriptComponents);
    stmp->levelFlagScriptComponents = nullptr;
    stmp->nLevelFlag = 0;
    // Only empties the queue. Its storage came from createEnvironment and stays until
    // deleteEnvironment, so the same environment can be initialised again.
    stmp->unlockedAchievementQueue.nElem = 0;
}
