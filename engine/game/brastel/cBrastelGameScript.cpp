// cBrastelGameScript: the block, the set-up of a level and its clean-up, the frame step.

#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ILevel.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderResource.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IText.h"
#include "engine/base/ITexture.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cGraph.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cNearData.h"
#include "engine/base/cTextureLoader.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel/cBrastelPlayerControlScript.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleFieldRules.h"
#include "engine/game/common/castleGameSetup.h"
#include "engine/game/common/castleLevelScripts.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleProperties.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTerrain.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kvRandom.h"
#include "engine/render/cRenderComponent.h"
#include "engine/sound/ISound.h"
#include "engine/sound/ISoundInstance.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {


constexpr const char* BRASTEL_GAME_STRUCT_NAME = "cBrastelGameScriptNativeStruct";
// In elements of one byte; createEnvironment allocates the queue once with this size.
constexpr uint32_t ACHIEVEMENT_QUEUE_CAPACITY = 12;
// Vertical texture offset, equal to 615/1024, that makes the second extra-life object show a
// different part of the picture than the first, although both can come from the same template.
constexpr float EXTRA_LIFE_GAINED_V = 0.6005859375f;

// Moving-text templates by type; %u is the difficulty.
constexpr const char* MOVING_TEXT_FILES[tBrastelGameScriptData::NUM_TEXT_TYPES] = {
    "game/textComboBonus2x_%u.kvo",    "game/textComboBonus3x_%u.kvo",  "game/textComboBonus4x_%u.kvo",
    "game/textComboBonus5x_%u.kvo",    "game/textPowerupCaptured_%u.kvo", "game/textTriggerCaptured_%u.kvo",
    "game/textDragonKilled_%u.kvo",    "game/textTurretDestroyed_%u.kvo", "game/textTurretCaptured_%u.kvo",
    "game/textLetsarbCaptured_%u.kvo",
};

void hideInLevel(ILevel* level, IObject* object)
{
    if (level && object)
        level->hideObject(object);
}

} // namespace

// The scripts that count as capturable when the level is searched. A new kind of enemy has to be
// named here, and NUM_CAPTURABLE_SCRIPTS raised, before it is collected.
const char* const cBrastelGameScript::CAPTURABLE_SCRIPT_NAMES[NUM_CAPTURABLE_SCRIPTS] = {
    "brastelBloodBatScript", "brastelDragonBoneScript", "brastelDragonBlackScript", "brastelDragonGreenScript",
    "brastelTowerScript",    "brastelLetsarbScript",    "brastelCatapultScript",
};

cBrastelGameScript::cBrastelGameScript()
{
    blockers = {LINK_TIMER};
}

cBrastelGameScript::tData* cBrastelGameScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastelGameScriptData>(environment, BRASTEL_GAME_STRUCT_NAME);
}

// Difficulty 2 gives 2.0; a value outside the table gives 1.0 instead of reading past it.
float cBrastelGameScript::scoreFactor(int32_t difficulty)
{
    static constexpr float FACTORS[cBrastelProfile::NUM_DIFFICULTIES] = {1.0f, 1.5f, 2.0f, 3.0f};
    return difficulty >= 0 && difficulty < cBrastelProfile::NUM_DIFFICULTIES ? FACTORS[difficulty] : 1.0f;
}

// The achievement queue gets its buffer here and not in init, so it lasts as long as the
// environment: kill just empties it, and deleteEnvironment frees it.
IScriptEnvironment* cBrastelGameScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(BRASTEL_GAME_STRUCT_NAME);
    if (tBrastelGameScriptData* stmp = dataOf(environment)) {
        stmp->unlockedAchievementQueue.elemSize = 1;
        stmp->unlockedAchievementQueue.nAllocatedElem = ACHIEVEMENT_QUEUE_CAPACITY;
        stmp->unlockedAchievementQueue.data = std::calloc(ACHIEVEMENT_QUEUE_CAPACITY, 1);
    }
    return environment;
}

// The queue buffer is freed first, while the block can still be reached; the base class then
// disposes of the environment itself.
void cBrastelGameScript::deleteEnvironment(IScriptEnvironment* environment)
{
    if (tBrastelGameScriptData* stmp = dataOf(environment)) {
        std::free(stmp->unlockedAchievementQueue.data);
        stmp->unlockedAchievementQueue = {};
    }
    IScript::deleteEnvironment(environment);
}

// Picks the monster that the dialog describes at the start of a level, or -1 for no description.
// Completed territories, the tutorial and territories out of range give -1. Where the castle is
// not tested, as in territories 0, 3 and 11, every castle of the territory gives the same monster.
int32_t cBrastelGameScript::levelStartMonster(cBrastelProfile* profile, uint8_t territory, uint8_t castle)
{
    if (!profile || territory == cBrastelProfile::TUTORIAL_TERRITORY || territory >= cBrastelProfile::NUM_BRASTEL_TERRITORIES ||
        profile->getTerritoryCompleted(territory))
        return -1;
    if (territory == 0)
        return 0;
    if (territory == 3)
        return 2;
    if (territory == 4 && castle == 0)
        return 3;
    if (territory == 7 && castle == 0)
        return 4;
    // Monster 5 can be met in either of two territories, so it is described in whichever is played
    // while the other is still open. Castle 0 of territory 6 gives 5 until territory 7 is
    // completed, and from then on falls through to -1.
    if ((territory == 6 && castle == 0 && !profile->getTerritoryCompleted(7)) ||
        (territory == 7 && castle == 1 && !profile->getTerritoryCompleted(6)))
        return 5;
    if (territory == 11)
        return 6;
    return -1;
}

// Resets the counters and timers, then builds the objects, texts and lists of the level. The links
// to the level, the HUD, the profile and the other environments must already be in the block,
// because they are read here and not set. What is registered or allocated on the way is let go in
// kill.
void cBrastelGameScript::init(IScriptEnvironment* environment)
{
    tBrastelGameScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    const bool tutorial = stmp->tutorialScriptEnvironment != nullptr;
    auto* player = cBrastelPlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    // The territory's earlier best is taken out of the starting total, so it is not counted beside
    // the new score: a total of 12000 with a best of 3000 starts at 9000.
    if (player && !tutorial && stmp->profile)
        player->totalScoreOnLevelStart =
            static_cast<uint32_t>(stmp->profile->getTotalScore() - stmp->profile->getLevelBestScores(stmp->currTerritory));

    stmp->levelTimeRemaining = stmp->levelTime;
    stmp->timeFlashTime = 0.0f;
    stmp->isMagicPowderFinished = 1;
    stmp->magicPowderTimer = 0.0f;
    stmp->nMagicPowders = 0;
    stmp->playerHasLostALife = 0;
    stmp->nCapturedLevelPixels = stmp->nCapturedCastlePixels = 0;
    stmp->levelMaskFlashTime = 0.0f;
    stmp->extraLifeTextTime = 0.0f;
    // Not the final value: initHudObjects, called further down, sets it to 5 seconds.
    stmp->showAchievementTimeLeft = 0.0f;
    stmp->numEggsLayed = 0;
    stmp->scoreStampFlashTimer = 0.0f;
    stmp->timeStopped = stmp->monsterStop = stmp->towerStop = 0;
    stmp->winTheMap = 0;
    std::memset(stmp->statAmounts, 0, sizeof(stmp->statAmounts));
    std::memset(stmp->statPoints, 0, sizeof(stmp->statPoints));

    initLevelEdge(stmp);
    initLevelMask(stmp);

    ILevel* level = stmp->level;
    // The mask keeps the number within 0 to 3 for the template names below; without a profile the
    // templates of difficulty 0 are used.
    const unsigned difficulty = stmp->profile ? static_cast<unsigned>(stmp->profile->getDifficulty()) & 3u : 0u;
    // Templates are fetched through cLevel, not the ILevel interface. For another kind of level
    // the cast gives null and the text ids become 0.
    auto* pool = dynamic_cast<cLevel*>(level);
    for (int type = 0; type < tBrastelGameScriptData::NUM_TEXT_TYPES; ++type) {
        char file[64];
        std::snprintf(file, sizeof(file), MOVING_TEXT_FILES[type], difficulty);
        stmp->movingTextObjIds[type] = pool ? static_cast<uint32_t>(pool->getObject(file)) : 0;
    }
    // The custom texts are made once and reused. The transform of each is given the address of a
    // position inside the block, so kill has to unregister that address before it destroys the
    // text.
    for (int i = 0; i < tBrastelGameScriptData::NUM_MAX_CUSTOM_TEXTS; ++i) {
        IText* text = createCastleText("BASKVILL", level);
        setCastleTextColor(text, 1.0f, 0.89f, 0.6f, 1.0f);
        scaleCastleText(text, 1.25f);
        if (cTransform* transform = text ? text->getTransform() : nullptr)
            transform->registerUpdatePointer(stmp->movingTextCustomTextPositions[i], cTransform::UPDATE_WORLD_POSITION);
        stmp->movingTextCustomTexts[i] = text;
    }

    initPowerups(stmp);
    initHudObjects(stmp);
    getPointsFromLevelGraphs(stmp);
    initMusic(stmp);
    initMagicPowders(stmp);
    collectCapturableObjectScriptComponents(stmp);

    // The place of the "score" frame in the HUD becomes the point that moving texts head for; the
    // rotation is asked for but not used.
    if (ILevel* hud = stmp->hudLevel) {
        float position[4], rotation[12];
        hud->getCameraFrame("score", position, rotation, nullptr);
        stmp->movingTextDestination[0] = position[0];
        stmp->movingTextDestination[1] = position[1];
    }

    // Becomes true when a monster dialog is opened below, which keeps the level paused even if it
    // was meant to start at once.
    bool described = false;
    if (!tutorial) {
        const int32_t monster = levelStartMonster(stmp->profile, stmp->currTerritory, stmp->currCastle);
        if (monster >= 0) {
            IScriptEnvironment* hud = stmp->hudScriptEnvironment;
            setParameter<int8_t>(hud, "visible", 1);
            setParameter<uint8_t>(hud, "dialogType", 4);
            setParameter<uint8_t>(hud, "monsterType", static_cast<uint8_t>(monster));
            described = true;
        }
    }
    // A level started at once stands in for the menu's unpause, which leaves a level paused
    // while a dialog is open: the clock waits for the description, whose OK resumes the game.
    stmp->paused = stmp->unpauseGameAtInit && !described ? 0 : 1;
}

void cBrastelGameScript::initLevelEdge(tBrastelGameScriptData* stmp)
{
    castleField::createFieldOutline(stmp, EDGE_Z, LEVEL_EDGE_Z, 1.0f);
}

// Follows the object "background" to its render component, its material and the material's single
// texture. A missing link on the way, or a material with another number of textures, gives null.
ITexture* cBrastelGameScript::levelMaskOf(ILevel* level)
{
    IObject* background = level ? level->getObjectByName("background") : nullptr;
    cRenderComponent* render = renderComponentOf(background);
    IMaterial* material = render && render->getLodData() ? render->getLodData()->getMaterial(-1.0f) : nullptr;
    if (!material)
        return nullptr;
    if (!KV_ASSERT_AS(GAME, material->getNTexture() == 1, "mtmp->getTextureNumber() == 1"))
        return nullptr;
    return material->getTexture(0);
}

// Checks that the picture can be read as four bytes per pixel before its pixels are counted. It
// must be exactly as wide as the flash texture and at least as high as the field.
bool cBrastelGameScript::isLevelMaskUsable(ITexture* mask, uint16_t flashWidth)
{
    if (!mask)
        return false;
    // A texture that is not yet loaded is loaded now, because the pixel pointer and the size are
    // read right after.
    auto* resource = dynamic_cast<IRenderResource*>(mask);
    if (resource && !(resource->getStateFlags() & IRenderResource::RESOURCE_LOADED))
        mask->preload();
    const uint8_t* pixels = mask->getData(0, 0);
    // The size must cover the whole picture: 1024 by 768 pixels need 3,145,728 bytes.
    return pixels && mask->getFormat() == ITexture::ARGB32 && mask->getWidth() == flashWidth &&
           mask->getHeight() >= FIELD_HEIGHT &&
           mask->getSize() >= static_cast<uint32_t>(mask->getWidth()) * mask->getHeight() * 4u;
}

// Finds the mask and counts how many pixels of the game area belong to the castle and how many to
// the rest. An unusable mask is logged and dropped, which leaves both counts at 0 and
// backgroundTexture null.
void cBrastelGameScript::initLevelMask(tBrastelGameScriptData* stmp)
{
    ITexture* mask = levelMaskOf(stmp->level);
    // Without a flash texture the mask is measured against the width of the field.
    const uint16_t flashWidth = stmp->whiteFlashTexture ? stmp->whiteFlashTexture->getWidth() : FIELD_WIDTH;
    if (mask && !isLevelMaskUsable(mask, flashWidth)) {
        LOG_ERR(GAME, "The level mask must be a 32-bit picture %u pixels wide and at least %u high.", flashWidth,
                FIELD_HEIGHT);
        mask = nullptr;
    }
    stmp->backgroundTexture = mask;
    stmp->nLevelPixels = stmp->nCastlePixels = 0;
    if (mask) {
        const uint8_t* pixels = mask->getData(0, 0);
        const uint32_t width = mask->getWidth();
        // The upper bounds are exclusive. An area from 10 to 12 covers 10 and 11.
        for (uint32_t y = stmp->gameAreaMin[1]; y < stmp->gameAreaMax[1]; ++y)
            for (uint32_t x = stmp->gameAreaMin[0]; x < stmp->gameAreaMax[0]; ++x) {
                // A y above FIELD_HEIGHT would wrap around in the unsigned row subtraction, and an
                // x past the width would read a pixel of the next row.
                if (y > FIELD_HEIGHT || x >= width)
                    continue;
                // Field y grows upward while picture rows run downward, so y = 1 reads row
                // FIELD_HEIGHT - 1. The alpha is byte 3 of the pixel: in a picture 1024 wide, row
                // 2 and x = 10 give byte (2 * 1024 + 10) * 4 + 3 = 8235.
                const uint8_t alpha = pixels[((FIELD_HEIGHT - y) * width + x) * 4 + 3];
                // Just this exact alpha marks the castle; any other value, even one close to it,
                // counts as level.
                if (alpha == CASTLE_ALPHA)
                    ++stmp->nCastlePixels;
                else
                    ++stmp->nLevelPixels;
            }
    }

    ILevel* level = stmp->level;
    stmp->levelMaskObj = level ? level->getObjectByName("background_mask") : nullptr;
    stmp->levelMaskNearData = attachFadeRecord(stmp->levelMaskObj, 0.0f);
    IObject* flash = stmp->hudLevel ? stmp->hudLevel->getObjectByName("whiteFlash") : nullptr;
    stmp->whiteFlashNearData = attachFadeRecord(flash, 0.0f);
}

// Prepares a fixed set of powerup slots, each with an object, a texture record, a dissolve sound
// and a time text, so that slot i means the same powerup in every array. The objects start hidden
// with no time left.
void cBrastelGameScript::initPowerups(tBrastelGameScriptData* stmp)
{
    ILevel* level = stmp->level;
    ISound* sound = soundSystem();
    for (int i = 0; i < tBrastelGameScriptData::MAX_NUM_BRASTEL_POWERUPS; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "powerup%d", i);
        IObject* object = findOrCreateLevelObject(level, name, "game/powerup.kvo");
        stmp->powerupObjs[i] = object;
        stmp->powerupUvData[i] = attachUvData(object);
        hideInLevel(level, object);
        stmp->powerupDissolveSounds[i] = sound ? sound->createSoundInstance("powerup_dissolve") : nullptr;
        IText* text = createCastleText("Tahomabd", level);
        setCastleTextColor(text, 0.94f, 0.94f, 0.0f, 1.0f);
        stmp->powerupTimeLeftText[i] = text;
        stmp->powerupTimeLeft[i] = 0.0f;
        tSpriteSize size;
        // The block has one size for all powerups, so the last object whose size can be read
        // decides it.
        if (readSpriteSize(object, size)) {
            stmp->powerupTextureWidth = size.textureWidth;
            stmp->powerupTextureHeight = size.textureHeight;
            stmp->powerupWidth = static_cast<uint8_t>(size.width);
            stmp->powerupHeight = static_cast<uint8_t>(size.height);
        }
    }
    // These values stand if no config reader can be made. They are repeated as the fallbacks
    // below, so a key absent from the file gives the same result.
    stmp->powerupFrames = 13;
    stmp->powerupAnimationFps = 13.0f;
    stmp->powerupPopTime = 10.0f;
    stmp->powerupRadius = 0.0f;
    if (auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER)) {
        reader->load("ini/config/powerup.ini", false);
        stmp->powerupFrames = static_cast<uint8_t>(reader->getInt("powerupFrames", 13));
        stmp->powerupAnimationFps = reader->getFloat("powerupAnimationFps", 13.0f);
        stmp->powerupPopTime = reader->getFloat("powerupPopTime", 10.0f);
        stmp->powerupRadius = reader->getFloat("radius", 0.0f);
        releaseObject(reader);
    }
}

// Looks up the HUD objects for achievements and the score stamp, which are skipped without a HUD.
// The two extra-life texts belong to the level itself and are set up in either case.
void cBrastelGameScript::initHudObjects(tBrastelGameScriptData* stmp)
{
    stmp->showAchievementTimeLeft = 5.0f;
    ILevel* hud = stmp->hudLevel;
    if (hud) {
        stmp->achievementUnlockedBackgroud = hud->getObjectByName("achievementUnlocked.background");
        stmp->achievementUnlockedBackgroundNearData = attachFadeRecord(stmp->achievementUnlockedBackgroud, 0.0f);
        hideInLevel(hud, stmp->achievementUnlockedBackgroud);
        stmp->achievementUnlockedText = hud->getObjectByName("achievementUnlocked.text");
        stmp->achievementUnlockedTextNearData = attachFadeRecord(stmp->achievementUnlockedText, 0.0f);
        if (stmp->achievementUnlockedText)
            stmp->achievementUnlockedTextUvData = attachUvData(stmp->achievementUnlockedText);
        hideInLevel(hud, stmp->achievementUnlockedText);
        stmp->achievementUnlockedIcon = hud->getObjectByName("achievementUnlocked.icon");
        stmp->achievementUnlockedIconNearData = attachFadeRecord(stmp->achievementUnlockedIcon, 0.0f);
        if (stmp->achievementUnlockedIcon)
            stmp->achievementUnlockedIconUvData = attachUvData(stmp->achievementUnlockedIcon);
        hideInLevel(hud, stmp->achievementUnlockedIcon);
        stmp->scoreStampObject = hud->getObjectByName("scoreStamp");
        stmp->scoreStampNearData = attachFadeRecord(stmp->scoreStampObject, 0.0f);
    }

    const char* extraLifeNames[2] = {"extraLifeScoreText", "extraLifeGainedText"};
    for (int i = 0; i < 2; ++i) {
        IObject* object = findOrCreateLevelObject(stmp->level, extraLifeNames[i], "game/extraLifeTexts.kvo");
        stmp->extraLifeTextObjs[i] = object;
        stmp->extraLifeNearData[i] = attachFadeRecord(object, 1.0f);
        stmp->extraLifeUvData[i] = object ? attachUvData(object) : nullptr;
        hideInLevel(stmp->level, object);
    }
    // Runs after both objects have their texture records; index 1 is the "extraLifeGainedText"
    // object.
    setUvOffset(stmp->extraLifeUvData[1], 0.0f, EXTRA_LIFE_GAINED_V);
}

void cBrastelGameScript::initMusic(tBrastelGameScriptData* stmp)
{
    castleField::startLevelMusic(stmp, true);
}

// Creates the powder objects hidden at the origin and spreads them over five texture rows, each an
// eighth of the picture high.
void cBrastelGameScript::initMagicPowders(tBrastelGameScriptData* stmp)
{
    ILevel* level = stmp->level;
    for (int i = 0; i < tBrastelGameScriptData::NUM_BRASTEL_MAGIC_POWDERS; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "magicPowder%d", i);
        IObject* object = findOrCreateLevelObject(level, name, "game/magicPowder.kvo");
        placeObject(object, 0.0f, 0.0f, 0.0f);
        stmp->magicPowderObjects[i] = object;
        stmp->magicPowderUvData[i] = object ? attachUvData(object) : nullptr;
        // The rows repeat after five objects: object 7 takes row 2 and so offset 0.25.
        setUvOffset(stmp->magicPowderUvData[i], 0.0f, static_cast<float>(i % 5) * 0.125f);
        stmp->magicPowderActiveFrameIds[i] = 8;
        hideInLevel(level, object);
    }
}

void cBrastelGameScript::getPointsFromLevelGraphs(tBrastelGameScriptData* stmp)
{
    readTerrainGraphs(dynamic_cast<cLevel*>(stmp->level), stmp, eBadGraphLog::NAME_SWAMPS_ONLY);
}

// Runs in init and again when callFunction is asked for it by name, so the list can be gathered
// anew during a level.
void cBrastelGameScript::collectCapturableObjectScriptComponents(tBrastelGameScriptData* stmp)
{
    collectLevelScripts(stmp->level, CAPTURABLE_SCRIPT_NAMES, NUM_CAPTURABLE_SCRIPTS,
                        stmp->capturableEntityScriptComponents, stmp->nCapturableEntityScriptComponents);
}

// Handles a closed capture first, then advances the flashes, texts, timers and powerups, and tests
// for defeat last. A pause does not end the method early: the mask flash and the defeat test check
// it here, while the other steps are called regardless.
void cBrastelGameScript::step(IScriptEnvironment* environment)
{
    tBrastelGameScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    const float dt = frameSeconds();
    auto* player = cBrastelPlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    // Moving the state on to CAPTURE_DONE makes sure one closed line is handled once and not again
    // in the next frame.
    if (player && player->playerCapturedState == tBrastelPlayerControlScriptData::CAPTURE_CLOSED) {
        handlePlayerCapture(stmp);
        player->playerCapturedState = tBrastelPlayerControlScriptData::CAPTURE_DONE;
    }
    if (!stmp->paused)
        stepMaskFlash(stmp, dt);
    // Counts down to 0 even during a pause. The fade is twice the time left, so 0.5 seconds give
    // 1.0 and 0.25 seconds give 0.5.
    stmp->scoreStampFlashTimer = std::max(0.0f, stmp->scoreStampFlashTimer - dt);
    if (stmp->scoreStampNearData)
        stmp->scoreStampNearData->factor = 2.0f * stmp->scoreStampFlashTimer;
    if (!stmp->isMagicPowderFinished)
        stepMagicPowder(stmp, dt);
    stepMovingTexts(stmp, dt);
    stepLevelTimer(stmp, dt);
    stepPowerups(stmp, dt);
    if (stmp->unlockedAchievementQueue.nElem > 0)
        stepAchievementAnnouncement(stmp, dt);
    // The pause flag is read again here, so a step above that pauses the game in this frame also
    // holds back the defeat.
    if (!stmp->paused && player && player->life == 0)
        playerLose(stmp);
}

// Entry for the other scripts' reports and for level properties. A handled report returns 1, an
// unknown name or missing block 0, and a report with unreadable parameters -1; setProperty
// supplies its own result.
int cBrastelGameScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    tBrastelGameScriptData* stmp = dataOf(environment);
    if (!stmp || !name)
        return 0;
    if (std::strcmp(name, "setProperty") == 0)
        return setProperty(environment, parameters);
    if (std::strcmp(name, "collectCapturableObjectScriptComponents") == 0) {
        collectCapturableObjectScriptComponents(stmp);
        return 1;
    }
    struct tReport {
        const char* name;
        int32_t enemyCode;   // 0: none
        uint32_t points;
        int statistic;       // -1: none
        int32_t textType;
    };
    // The points are the base values handed to addScore, and the last column indexes
    // MOVING_TEXT_FILES: 6 is the dragon text, 8 the captured turret. Captured and destroyed
    // towers share statistic 8, and a letsarb has none.
    static constexpr tReport REPORTS[] = {
        {"dragonGreenCapturedAtPosition", ENEMY_GREEN_DRAGON, 2000, 5, 6},
        {"dragonBoneCapturedAtPosition", ENEMY_BONE_DRAGON, 2000, 5, 6},
        {"dragonBlackCapturedAtPosition", ENEMY_BLACK_DRAGON, 2000, 5, 6},
        {"bloodBatCapturedAtPosition", ENEMY_BLOOD_BAT, 2000, 5, 6},
        {"towerCapturedAtPosition", ENEMY_TOWER, 3000, 8, 8},
        {"towerDestroyedAtPosition", 0, 500, 8, 7},
        {"letsarbCapturedAtPosition", ENEMY_LETSARB, 4000, -1, 9},
    };
    // A trigger stays out of the table because it carries a third number and feeds other
    // achievement counters.
    const bool trigger = std::strcmp(name, "triggerCapturedAtPosition") == 0;
    const tReport* report = nullptr;
    for (const tReport& candidate : REPORTS)
        if (std::strcmp(name, candidate.name) == 0)
            report = &candidate;
    if (!report && !trigger)
        return 0;

    float x = 0.0f, y = 0.0f;
    int32_t number = 0;
    // All values must be read, or the report is refused before any score changes. "120.5, 64" is
    // enough for a dragon, but a trigger needs a form such as "120.5, 64, 1".
    const int wanted = trigger ? 3 : 2;
    if (!parameters || (trigger ? std::sscanf(parameters, "%f, %f, %d", &x, &y, &number)
                                : std::sscanf(parameters, "%f, %f", &x, &y)) != wanted)
        return -1;
    IScriptEnvironment* achievements = stmp->achievementScriptEvironment;
    if (trigger) {
        if (achievements) {
            if (uint8_t* triggers = parameterOf<uint8_t>(achievements, "numTriggers"))
                ++*triggers;
            // The third value adds to the catapult count when it is not zero; the trigger itself
            // has been counted either way.
            if (number != 0)
                if (uint8_t* catapults = parameterOf<uint8_t>(achievements, "numActivatedCatapults"))
                    ++*catapults;
        }
        addStatistic(stmp, 7, addScore(stmp, 500));
        if (ISound* sound = soundSystem())
            sound->playSound("catapult_trigger");
        addMovingText(stmp, 5, x, y, nullptr);
        return 1;
    }
    if (report->enemyCode != 0)
        appendCapturedEnemy(stmp, report->enemyCode);
    // In the tutorial, catching the green dragon is what asks for step 13; the other reports leave
    // the tutorial alone.
    if (report->enemyCode == ENEMY_GREEN_DRAGON && stmp->tutorialScriptEnvironment)
        setParameter<uint8_t>(stmp->tutorialScriptEnvironment, "nextTutorial", 13);
    // The statistic receives what addScore returns, not the base points of the table.
    const uint32_t points = addScore(stmp, report->points);
    if (report->statistic >= 0)
        addStatistic(stmp, report->statistic, points);
    addMovingText(stmp, report->textType, x, y, nullptr);
    return 1;
}

// Lengthens the list held in the achievement environment by one code. Nothing happens if the list
// or its counter cannot be found.
void cBrastelGameScript::appendCapturedEnemy(tBrastelGameScriptData* stmp, int32_t code)
{
    IScriptEnvironment* achievements = stmp->achievementScriptEvironment;
    auto** list = parameterOf<int32_t*>(achievements, "capturedEnemies");
    auto* count = parameterOf<uint8_t>(achievements, "numCapturedEnemies");
    // The counter is a single byte, so at 255 one more would wrap it to 0 and lose track of the
    // list.
    if (!list || !count || *count == 255)
        return;
    // The result goes to a separate pointer first: if realloc fails, the old list and its count
    // stay valid.
    auto* grown = static_cast<int32_t*>(std::realloc(*list, (*count + 1u) * sizeof(int32_t)));
    if (!grown)
        return;
    grown[*count] = code;
    *list = grown;
    // Raised last, because the old count is the index of the new slot.
    ++*count;
}

// Splits the text into a name and a value and stores the value: "levelTime 90" gives "levelTime"
// and "90". Returns -1 when either word is missing or too long.
int cBrastelGameScript::setProperty(IScriptEnvironment* environment, const char* parameters)
{
    // "name value", each at most 63 characters; a longer one is refused, never cut.
    char name[PROPERTY_TEXT_LENGTH + 1] = {}, value[PROPERTY_TEXT_LENGTH + 1] = {};
    const char* at = parameters ? parameters : "";
    // Copies the next word and moves on past it, returning 1 for a word, 0 for none and -1 for one
    // that is too long. Leading spaces and tabs are skipped but a line break is not, so a value on
    // the following line counts as missing.
    auto word = [&at](char* out) {
        while (*at == ' ' || *at == '\t')
            ++at;
        size_t length = 0;
        while (at[length] && at[length] != ' ' && at[length] != '\t' && at[length] != '\n' && at[length] != '\r')
            ++length;
        const bool fits = length > 0 && length <= PROPERTY_TEXT_LENGTH;
        // No terminator is written, because the buffers start zeroed and have one character more
        // than the longest word.
        if (fits)
            std::memcpy(out, at, length);
        at += length;
        return fits ? 1 : (length == 0 ? 0 : -1);
    };
    const int nameRead = word(name);
    const int valueRead = nameRead > 0 ? word(value) : 0;
    if (nameRead < 0 || valueRead < 0) {
        LOG_WRN(GAME, "A level property longer than %zu characters is refused.", PROPERTY_TEXT_LENGTH);
        return -1;
    }
    if (nameRead == 0 || valueRead == 0)
        return -1;

    // This name stands for a change of materials and not for a member of the block, so it is taken
    // out before the general setter.
    if (std::strcmp(name, "backgroundMaterial") == 0) {
        aliasBackgroundMaterials(value);
        return 1;
    }
    return setCastleParameterText(environment, name, value);
}

void cBrastelGameScript::kill(IScriptEnvironment* environment)
{
    // The level may run this twice: everything is let go the first time.
    tBrastelGameScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    castleField::releaseField(stmp);

    // Detaching needs the object together with its texture record, so the pointers are cleared
    // afterwards.
    detachUvData(stmp->achievementUnlockedIcon, stmp->achievementUnlockedIconUvData);
    detachUvData(stmp->achievementUnlockedText, stmp->achievementUnlockedTextUvData);
    stmp->achievementUnlockedIcon = stmp->achievementUnlockedText = stmp->achievementUnlockedBackgroud = nullptr;
    stmp->achievementUnlockedBackgroundNearData = stmp->achievementUnlockedTextNearData = nullptr;
    stmp->achievementUnlockedIconNearData = nullptr;
    for (int i = 0; i < tBrastelGameScriptData::NUM_MAX_CUSTOM_TEXTS; ++i) {
        IText* text = stmp->movingTextCustomTexts[i];
        // The transform still holds the address of a position in the block and must give it up
        // before its text is destroyed.
        if (cTransform* transform = text ? text->getTransform() : nullptr)
            transform->unRegisterUpdatePointer(stmp->movingTextCustomTextPositions[i]);
        destroyCastleText(stmp->movingTextCustomTexts[i]);
    }
    // Removes from the end, and relies on removeMovingText to lower the count. The arrays behind
    // the texts are freed once the list is empty.
    while (stmp->nMovingTexts > 0)
        removeMovingText(stmp, stmp->nMovingTexts - 1);
    std::free(stmp->movingTextObjs);
    std::free(stmp->movingTextCustomTextIndices);
    std::free(stmp->movingTextTypes);
    std::free(stmp->movingTextTimers);
    stmp->movingTextObjs = nullptr;
    stmp->movingTextCustomTextIndices = nullptr;
    stmp->movingTextTypes = nullptr;
    stmp->movingTextTimers = nullptr;
    // No bit set means that no custom text is in use.
    stmp->movingTextCustomTextsMask = 0;
    for (int i = 0; i < 2; ++i) {
        detachUvData(stmp->extraLifeTextObjs[i], stmp->extraLifeUvData[i]);
        stmp->extraLifeTextObjs[i] = nullptr;
        stmp->extraLifeNearData[i] = nullptr;
    }

    for (ISoundInstance*& dissolve : stmp->powerupDissolveSounds)
        releaseCastleSound(dissolve);
    detachUvDataAll(stmp->powerupObjs, stmp->powerupUvData, tBrastelGameScriptData::MAX_NUM_BRASTEL_POWERUPS);
    for (IText*& text : stmp->powerupTimeLeftText)
        destroyCastleText(text);
    releaseCastleSound(stmp->countdownSound);
    detachUvDataAll(stmp->magicPowderObjects, stmp->magicPowderUvData, tBrastelGameScriptData::NUM_BRASTEL_MAGIC_POWDERS);
    stmp->levelMaskObj = nullptr;
    stmp->levelMaskNearData = stmp->whiteFlashNearData = stmp->scoreStampNearData = nullptr;
    stmp->scoreStampObject = nullptr;

    freePolygons(stmp->wallPoints, stmp->nWallPoints, stmp->nWalls);
    freePolygons(stmp->waterPoints, stmp->nWaterPoints, stmp->nWaters);
    freePolygons(stmp->swampPoints, stmp->nSwampPoints, stmp->nSwamps);
    // Frees the array alone; the script components it lists are not deleted here.
    std::free(stmp->capturableEntityScriptComponents);
    stmp->capturableEntityScriptComponents = nullptr;
    stmp->nCapturableEntityScriptComponents = 0;
    // Empties the queue but keeps its buffer, since init does not allocate one and the environment
    // may be started again.
    stmp->unlockedAchievementQueue.nElem = 0;
}
