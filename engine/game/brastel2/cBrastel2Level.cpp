// cBrastel2: the start and end of a level, the menu pages and the call-backs.

#include "engine/game/brastel2/cBrastel2.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cTransform.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2HudScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/cBrastelCamera.h"
#include "engine/game/common/castleLevelScripts.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/script/cScriptSystem.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {


// The loader is looked up from the kernel on each call and may come back null, so both initGame
// and killGame test it before use.
cLevelLoader* levelLoader()
{
    return kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
}

// The objects every level preloads, then the tile sets of the territory's land.
const char* const PRELOADED_OBJECTS[] = {
    "/characters/green_dragon/dragon_green.kvo", "/characters/letsarb/letsarb_lighting/letsarbLightning.kvo",
    "/characters/letsarb/fission_blur", "/characters/letsarb/fission_glow",
    "/characters/black_dragon/fireball/fireball.kvo", "/characters/bat/bloodBat.kvo",
    "/characters/player/player_ring.kvo", "/Common/playerDeathAnimation/playerDeathAnimation.kvo",
    "/Common/destination_cursor/destination_cursor.kvo", "/Common/texts/extraLifeTexts.kvo",
    "/Common/texts/textBloodbatCaptured.kvo", "/Common/texts/textCatapultCaptured.kvo",
    "/Common/texts/textComboBonus2x.kvo", "/Common/texts/textComboBonus3x.kvo", "/Common/texts/textComboBonus4x.kvo",
    "/Common/texts/textComboBonus5x.kvo", "/Common/texts/textDragonCaptured.kvo",
    "/Common/texts/textPowerupCaptured.kvo", "/Common/texts/textTurretCaptured.kvo",
    "/Common/texts/textTurretDestroyed.kvo", "/Common/texts/textLetsarbCaptured.kvo",
    "/Common/texts/textCaptureScore.kvo", "/Common/texts/textComboScore.kvo",
    "/Common/texts/textBallistaCaptured.kvo", "/Common/texts/textBallistaDestroyed.kvo",
    "/Common/texts/textBatcaveCaptured.kvo", "/Common/texts/textGateKeyCaptured.kvo",
    "/Common/texts/textMagicOrbDestroyed.kvo", "/Common/texts/textOgreCaptured.kvo", "/Common/bat_cave/bat_eye",
    "/Common/key/gateKey", "/Common/key/gate_open", "/Common/magic_orb/magicOrb.kvo",
    "/Common/magic_orb/magicOrbBroken.kvo", "/Common/magic_orb/magicOrb_magic.kvo", "/Common/catapult/bullet.kvo",
    "/Common/catapult/catapult_flare.kvo", "/Common/catapult/catapult_marker.kvo", "/Common/death/dragonDeath.kvo",
    "/Common/magicPowder/magicPowder.kvo", "/Common/ballista/ballista_arrow.kvo",
    "/Common/ballista/ballista_explosion.kvo", "/Common/powerups/powerup.kvo",
};
const char* const GREEN_SET[] = {"/sets/Green/cannonball/cannonball.kvo", "/sets/Green/ruins/ruins.kvo",
                                 "/sets/Green/explosion/explosion.kvo"};
// When the Orc set is chosen, the flags in ORC_FLAGS are loaded along with these three files.
const char* const ORC_SET[] = {"/sets/Orc/cannonball_orc/cannonball.kvo", "/sets/Orc/ruins_orc/ruins.kvo",
                               "/sets/Orc/explosion_orc/explosion.kvo"};
// Bare names, not paths: preloadLevelObjects puts each into "/sets/Orc/gate_orc/%s.kvo", so
// "flagRed" becomes "/sets/Orc/gate_orc/flagRed.kvo". The result must fit its 64-byte buffer.
const char* const ORC_FLAGS[] = {"flagYellow", "flagYellowFlipped", "flagGreen", "flagGreenFlipped", "flagBlue",
                                 "flagBlueFlipped", "flagOrange", "flagOrangeFlipped", "flagRed", "flagRedFlipped",
                                 "flagPink", "flagPinkFlipped", "flagWhite", "flagWhiteFlipped", "flagBlack",
                                 "flagBlackFlipped"};
const char* const DARK_SET[] = {"/sets/Dark/cannonball_dark/cannonball.kvo", "/sets/Dark/ruins_dark/ruins.kvo",
                                "/sets/Dark/tower_dark/tower_dark_flash.kvo"};

// The typed in-game cheats: the letters and the level-rules member each sets.
struct tCheat {
    const char* sequence;
    const char* member;
};
// initPlayerObjectAndScript hands each pair to the player's input component. The member strings
// must match parameter names of the level rules exactly, since activateInGameCheat takes such a
// name and sets the parameter by it.
const tCheat IN_GAME_CHEATS[] = {{"QUIETRIVERSRUNDEEPLY", "cheatWinTheMap"},
                                 {"PLUMTREES", "cheatKillEveryEnemy"},
                                 {"WINTERFERNS", "cheatDestroyEveryTower"}};

} // namespace

// Searches the campaign table for an exact, case-sensitive match of the path. Null table entries
// are skipped and a null levelFile matches nothing. The two outputs are written only on a match,
// so a caller must check the result before using them.
bool cBrastel2::findLevel(const char* levelFile, uint8_t& territory, uint8_t& castle)
{
    for (uint8_t t = 0; t < NUM_TERRITORIES; ++t)
        for (uint8_t c = 0; c < MAX_CASTLES; ++c) {
            const char* entry = levelFileNamesWithPath[t][c];
            if (entry && levelFile && std::strcmp(entry, levelFile) == 0) {
                territory = t;
                castle = c;
                return true;
            }
        }
    return false;
}

// Loads the level, fills in the parameters its rules read, then adds the HUD, the player and, for
// a tutorial, the tutorial script. The order matters, because each step uses components made by
// the earlier ones. killGame undoes this work when the level ends.
void cBrastel2::initGame(const char* levelFile)
{
    const char* const normalGroups[] = {"level_flag", "entity", nullptr};
    const char* const zombieGroups[] = {"level_flag_zombie", "zombie", nullptr};
    cLevelLoader* loader = levelLoader();
    cLevel* loaded = loader && levelFile ? loader->loadLevelNow(levelFile, nullptr, nullptr) : nullptr;
    // On failure the function leaves before the level member or any script parameter is touched.
    // Past this point loader and levelFile are known to be non-null, which is why they are used
    // below without further tests.
    if (!loaded) {
        LOG_ERR(GAME, "Failed to load level file <%s>", levelFile ? levelFile : "");
        return;
    }
    level = loaded;
    IRenderTarget* targets[] = {mainRenderTarget, nullptr};
    // Zombie mode only changes which pair of group names is passed on here, so the mode has to be
    // set before a level is loaded for that level to follow it.
    finishCastleLevelLoading(level, isZombieMode() ? zombieGroups : normalGroups, targets);
    linkLevelRules();
    IScriptEnvironment* game = environmentOf(levelScriptComponent);
    setParameter<IRenderTarget*>(game, "mainRenderTarget", mainRenderTarget);
    setParameter<IBrastel2Profile*>(game, "profile", profile);
    // Carries the last music id from one level to the next: killGame reads it back from the rules
    // before the level is removed.
    setParameter<uint8_t>(game, "previouslyPlayedMusicId", previouslyPlayedMusicId);
    setGameArea(GAME_AREA_MIN_X, GAME_AREA_MIN_Y, GAME_AREA_MAX_X, GAME_AREA_MAX_Y);
    // The path alone decides this: any level file with "tutorial" somewhere in its path gets the
    // tutorial territory and castle 0, without a search of the campaign table.
    const bool tutorial = std::strstr(levelFile, "tutorial") != nullptr;
    if (tutorial) {
        setParameter<uint8_t>(game, "currTerritory", TUTORIAL_TERRITORY);
        setParameter<uint8_t>(game, "currCastle", 0);
    } else {
        uint8_t territory = 0, castle = 0;
        // When no entry matches, currTerritory and currCastle are deliberately left as the level
        // script set them, and the zeros in the local variables are not used.
        if (findLevel(levelFile, territory, castle)) {
            setParameter<uint8_t>(game, "currTerritory", territory);
            setParameter<uint8_t>(game, "currCastle", castle);
        } else {
            // A copy saved in the level editor, say: a designer's level, told in plain words.
            LOG_WRN(GAME,
                    "Level <%s> is no castle of the campaign (its list of level files does not name it): it is "
                    "played as the territory and castle its level script gives, and a win is recorded there.",
                    levelFile);
        }
    }
    setParameter<IScriptEnvironment*>(environmentOf(menuScriptComponent), "gameScriptEnvironment", game);

    hudLevel = loader->loadLevelNow(HUD_LEVEL_FILE, nullptr, nullptr);
    KV_ASSERT_AS(GAME, hudLevel != nullptr, "hudLevel != NULL");
    // The achievement script and the level rules get pointers to each other only outside the
    // tutorial. killGame clears the achievement script's side again.
    if (!tutorial) {
        setParameter<IScriptComponent*>(environmentOf(achievementScriptComponent), "levelScriptComponent",
                                        levelScriptComponent);
        setParameter<IScriptComponent*>(game, "achievementScriptComponent", achievementScriptComponent);
    }
    if (hudLevel)
        finishHudLevelLoading(hudLevel, tutorial, targets);

    // The player comes before the HUD because initHudScript asserts that the player's script
    // exists, and the tutorial script comes last because it is given the player's script and is
    // created with the HUD level.
    initPlayerObjectAndScript();
    linkPlayerToRules();
    initHudScript();
    linkHudToRules(hudScriptComponent, hudLevel);
    // Read back from the rules instead of from the search above, so that a level outside the
    // campaign also preloads the tile set of the territory its own script names. A missing
    // parameter counts as territory 0, which gives the green set.
    const uint8_t* territory = parameterOf<uint8_t>(game, "currTerritory");
    preloadLevelObjects(territory ? *territory : 0);
    if (tutorial)
        initTutorialScript();

    settleAfterLevelLoad();
    LOG_MSG(GAME, "Level <%s> started.", levelFile);
}

// Creates the player object in the current level, fills its script data and places it on the edge
// of the game area. It returns early if there is no level, no usable player object or no script
// data, and in those cases the cheats are not registered either.
void cBrastel2::initPlayerObjectAndScript()
{
    KV_ASSERT_AS(GAME, levelScriptComponent != nullptr, "levelScriptComponent != NULL");
    addPlayerDependent();
    if (!KV_ASSERT_AS(GAME, level != nullptr, "level != NULL"))
        return;

    char file[64];
    // The avatar number is padded to two digits, so avatar 3 gives player03.kvo. Without a profile
    // the number is 0.
    std::snprintf(file, sizeof(file), "/characters/player/player%02u.kvo", profile ? profile->getAvatar() : 0u);
    // The first pass tries the chosen avatar and the second falls back to player00.kvo. An object
    // that was created but has no script component is deleted before the retry, so it does not
    // stay in the level. For avatar 0 both passes try the same file.
    for (int attempt = 0; attempt < 2 && !playerControlScriptComponent; ++attempt) {
        const int32_t templateKey = level->getObject(file);
        IObject* object = templateKey >= 0 ? level->createInstanceAutoId(templateKey, "playerObject", 0, nullptr) : nullptr;
        playerControlScriptComponent =
            object ? dynamic_cast<IScriptComponent*>(object->getComponent(IObject::SCRIPT_COMPONENT_SLOT)) : nullptr;
        if (playerControlScriptComponent)
            break;
        if (object)
            level->deleteInstance(object);
        LOG_ERR(GAME, "Failed to load %s", file);
        std::snprintf(file, sizeof(file), "/characters/player/player00.kvo");
    }
    if (!KV_ASSERT_AS(GAME, playerControlScriptComponent != nullptr, "playerControlScriptComponent != NULL"))
        return;

    tBrastel2PlayerControlScriptData* player = cBrastel2PlayerControlScript::dataOf(playerControlScriptComponent->getEnvironment());
    if (!player)
        return;
    player->cursor = cursor;
    player->view = view;
    player->mainRenderTarget = mainRenderTarget;
    player->gameScriptEnvironment = environmentOf(levelScriptComponent);
    // Without a profile the player starts with a single life.
    player->life = static_cast<uint32_t>(profile ? profile->getLives() : 1);
    player->avatarId = profile ? profile->getAvatar() : 0;

    const uint16_t area[4] = {GAME_AREA_MIN_X, GAME_AREA_MIN_Y, GAME_AREA_MAX_X, GAME_AREA_MAX_Y};
    glm::vec4 at, rows[3];
    // Fills in the start position and the orientation rows, which startPlayerAt then applies to
    // both the object and its script data.
    playerStartOnEdge(level, area, 640.0f, cBrastel2PlayerControlScript::PLAYER_Z, at, rows);
    IObject* object = playerControlScriptComponent->getObject();
    startPlayerAt(object, player, at, rows);

    // The typed cheats need this game's own input component. If the object has none, or one of
    // another type, the level still plays but no cheat sequence is registered.
    if (auto* keys = dynamic_cast<cBrastel2PlayerControlScriptInputComponent*>(
            object ? object->getComponent(IObject::INPUT_COMPONENT_SLOT) : nullptr))
        for (const tCheat& cheat : IN_GAME_CHEATS)
            keys->addCheat(cheat.sequence, cheat.member);
}

// Needs hudLevel to be loaded and the player to exist, so it runs after both in initGame, which
// then links the result to the rules.
void cBrastel2::initHudScript()
{
    KV_ASSERT_AS(GAME, levelScriptComponent != nullptr, "levelScriptComponent != NULL");
    KV_ASSERT_AS(GAME, playerControlScriptComponent != nullptr, "playerControlScriptComponent != NULL");
    hudScriptComponent = createHudScript("brastel2HudScript", hudLevel);
}

// Runs as the last script set-up of a tutorial level. If the script cannot be created, the
// function returns and the rules are left without a tutorialScriptComponent.
void cBrastel2::initTutorialScript()
{
    tutorialScriptComponent = createTutorialScript("brastel2TutorialScript", hudLevel);
    if (!tutorialScriptComponent)
        return;
    // This game's tutorial also reaches the components themselves, and the rules the tutorial's.
    IScriptEnvironment* tutorial = tutorialScriptComponent->getEnvironment();
    setParameter<IScriptComponent*>(tutorial, "gameScriptComponent", levelScriptComponent);
    setParameter<IScriptComponent*>(tutorial, "playerControlScriptComponent", playerControlScriptComponent);
    setParameter<IScriptComponent*>(environmentOf(levelScriptComponent), "tutorialScriptComponent",
                                    tutorialScriptComponent);
}

// Takes down what initGame built. Input is released and the scripts are dropped first, then the
// links to the rules, and only then the levels themselves, so that nothing is left pointing into a
// level while it is being removed.
void cBrastel2::killGame()
{
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
        input->setActiveInputComponent(0, IInput::NONE);
    destroyTutorialScript(tutorialScriptComponent);
    destroyHudScript(hudScriptComponent);
    setParameter<IScriptComponent*>(environmentOf(achievementScriptComponent), "levelScriptComponent", nullptr);
    // The pointer leads into the rules' environment, so the value is copied out here while the
    // level still exists.
    if (const uint8_t* music = parameterOf<uint8_t>(environmentOf(levelScriptComponent), "previouslyPlayedMusicId"))
        previouslyPlayedMusicId = *music;
    unlinkLevelRules();
    if (cLevelLoader* loader = levelLoader()) {
        loader->removeLevel(dynamic_cast<cLevel*>(level));
        loader->removeLevel(dynamic_cast<cLevel*>(hudLevel));
    }
    // The loader has been told to remove both levels, so these pointers must not be used again.
    // Code such as popTutorialDragon tests level for null before it touches it.
    level = nullptr;
    hudLevel = nullptr;
    // The menu was given this environment in initGame, so its pointer is cleared as the level
    // goes.
    if (levelScriptComponent)
        setParameter<IScriptEnvironment*>(environmentOf(menuScriptComponent), "gameScriptEnvironment", nullptr);
    forgetLevelScripts();
}

// Asks the level for each object file up front and ignores the keys returned, so the calls matter
// only for the loading they cause. A file that fails is passed over here, and nothing at all
// happens without a level.
void cBrastel2::preloadLevelObjects(uint8_t territory)
{
    if (!level)
        return;
    for (const char* file : PRELOADED_OBJECTS)
        level->getObject(file);
    // Territories 0 to 7, 9 and the tutorial are green, and the even ones from 8 to 14 are orc.
    // Whatever is left takes the dark set, for example 11 or 16, so a new territory number falls
    // there unless it is added to one of these tests.
    const bool green = territory <= 7 || territory == 9 || territory == TUTORIAL_TERRITORY;
    const bool orc = territory == 8 || territory == 10 || territory == 12 || territory == 14;
    if (green) {
        for (const char* file : GREEN_SET)
            level->getObject(file);
    } else if (orc) {
        for (const char* file : ORC_SET)
            level->getObject(file);
        for (const char* flag : ORC_FLAGS) {
            char file[64];
            std::snprintf(file, sizeof(file), "/sets/Orc/gate_orc/%s.kvo", flag);
            level->getObject(file);
        }
    } else {
        for (const char* file : DARK_SET)
            level->getObject(file);
    }
}

// Picks the menu sequence that follows a finished level: the next castle of the same territory,
// the final victory, or the map. It works from the territory and castle held by the level rules,
// so it must run before killGame. Missing values count as 0.
void cBrastel2::gameContinueCB()
{
    cBrastel2* game = getInstance();
    if (!KV_ASSERT_AS(GAME, game != nullptr, "brastel2 != NULL"))
        return;
    if (!KV_ASSERT_AS(GAME, game->levelScriptComponent != nullptr, "brastel2->levelScriptComponent != NULL"))
        return;
    IScriptEnvironment* environment = environmentOf(game->levelScriptComponent);
    const uint8_t* territory = parameterOf<uint8_t>(environment, "currTerritory");
    const uint8_t* castle = parameterOf<uint8_t>(environment, "currCastle");
    const uint8_t t = territory ? *territory : 0;
    const uint8_t c = castle ? *castle : 0;
    IBrastel2Profile* profile = game->profile;
    IScriptEnvironment* menu = environmentOf(game->menuScriptComponent);
    // Castles count from 0, so in a territory of five castles, castle 3 gives 4 < 5 and play can
    // continue, while castle 4 gives 5 < 5 and it cannot. A territory already completed goes past
    // this branch even from its first castle.
    if (t != TUTORIAL_TERRITORY && profile && c + 1 < profile->getNumTerritoryCastles(t) &&
        !profile->getTerritoryCompleted(t)) {
        setParameter<bool>(menu, "continueFlag", true);
        runMenuSequence("retryAndContinue");
    } else if (t == 16 && profile && !profile->getFinalWin()) {
        // The flag says the victory has been shown: kept, so that it shows once a difficulty.
        profile->setFinalWin();
        runMenuSequence("showFinalWin");
    } else {
        // Reached after the last castle, when replaying a completed territory, after the tutorial
        // or without a profile. Territory 16 also ends here once its final win has been shown.
        setParameter<bool>(menu, "justConquered", true);
        runMenuSequence("backToMapFromGame");
    }
}

// Adds one more dragon to the running level, from a file that preloadLevelObjects has already
// requested, and gives it a fixed start position.
void cBrastel2::popTutorialDragon()
{
    cBrastel2* game = getInstance();
    if (!KV_ASSERT_AS(GAME, game != nullptr, "brastel2 != NULL"))
        return;
    if (!KV_ASSERT_AS(GAME, game->level != nullptr, "brastel2->level != NULL"))
        return;
    const int32_t templateKey = game->level->getObject("/characters/green_dragon/dragon_green.kvo");
    IObject* dragon = templateKey >= 0 ? game->level->createInstanceAutoId(templateKey, "dragon_green_copy", 0, nullptr)
                                       : nullptr;
    auto* script = dragon ? dynamic_cast<IScriptComponent*>(dragon->getComponent(IObject::SCRIPT_COMPONENT_SLOT)) : nullptr;
    IScriptEnvironment* environment = environmentOf(script);
    // The position is written as raw bytes, so the parameter must exist and be exactly three
    // floats in size. Otherwise the copy is skipped and the dragon keeps the position its script
    // gave it.
    if (environment && environment->hasParameter("initPosition")) {
        if (KV_ASSERT_AS(GAME, environment->getParameterSize("initPosition") == 3 * sizeof(float),
                           "environment->getParameterSize(\"initPosition\") == 3 * sizeof(float)")) {
            const float position[3] = {730.0f, 208.0f, 39.0f};
            std::memcpy(environment->getParameter("initPosition"), position, sizeof(position));
        }
    }
    // The rules gather their list again after the dragon is created, so that it can be included.
    callScript(game->levelScriptComponent, "collectCapturableObjectScriptComponents");
}

void cBrastel2::setZombieMode(bool on)
{
    zombieMode = on ? 1 : 0;
}

// Swaps the menu materials and the top texture to the other mode, then flips the flag. Without an
// achievement script nothing is changed, in either direction.
void cBrastel2::switchZombieMode()
{
    cBrastel2* game = getInstance();
    if (!KV_ASSERT_AS(GAME, game != nullptr, "brastel2 != NULL") || !game->achievementScriptComponent)
        return;
    // Holds the mode before the switch, so true here means that zombie mode is being turned off.
    const bool nowOn = game->zombieMode != 0;
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    const char* language = localizedText("__LANG__");
    // Getting the key "__LANG__" itself back as the text is treated as English, so no language
    // suffix is added then.
    const bool english = std::strcmp(language, "eng") == 0 || std::strcmp(language, "__LANG__") == 0;
    for (const char* name : {"/Screens/mainmenu/main_menu_text", "/Screens/mainmenu/menu", "/Windows/picture_parts"}) {
        char target[128];
        // Turning the mode on maps each name to its "_zombie" variant, while turning it off maps
        // the name to itself, which replaces the earlier zombie mapping.
        std::snprintf(target, sizeof(target), nowOn ? "%s" : "%s_zombie", name);
        const bool localised = std::strcmp(name, "/Screens/mainmenu/main_menu_text") == 0;
        // Only the menu text has a material for each language. With language "fre", turning the
        // mode on gives "/Screens/mainmenu/main_menu_text_zombie_fre" and turning it off gives
        // "/Screens/mainmenu/main_menu_text_fre".
        if (!english && localised) {
            const size_t length = std::strlen(target);
            std::snprintf(target + length, sizeof(target) - length, "_%s", language);
        }
        if (materials)
            materials->addMaterialReplacement(name, target);
    }
    // The old top texture is released before either branch below sets up the one for the new mode.
    game->killTopTexture();
    if (nowOn) {
        game->initTopTexture(TOP_TEXTURE);
        game->setZombieMode(false);
    } else {
        game->initTopTexture(TOP_TEXTURE_ZOMBIE);
        game->setZombieMode(true);
        callScript(game->achievementScriptComponent, "setZombieMode");
    }
}

// Starts the switch sequence if the typed text matches the code exactly or if achievement 18 is
// completed. A null argument is accepted, and then only the achievement counts.
void cBrastel2::zombieModeKeyCB(void* argument)
{
    cBrastel2* game = getInstance();
    if (!KV_ASSERT_AS(GAME, game != nullptr, "brastel2 != NULL") || !game->profile)
        return;
    const auto* text = static_cast<const char*>(argument);
    const bool code = text && std::strcmp(text, "BNQYNGV") == 0;
    if (code || game->profile->getAchievementCompleted(18))
        runMenuSequence("switchZombieMode");
}

// Sets the rules parameter called cheatName to 1. This is refused in the tutorial, and also when
// the rules have no currTerritory to check.
void cBrastel2::activateInGameCheat(const char* cheatName)
{
    cBrastel2* game = getInstance();
    if (!KV_ASSERT_AS(GAME, game != nullptr, "brastel2 != NULL"))
        return;
    if (!KV_ASSERT_AS(GAME, cheatName != nullptr, "cheatName != NULL") || !game->levelScriptComponent)
        return;
    IScriptEnvironment* environment = environmentOf(game->levelScriptComponent);
    const uint8_t* territory = parameterOf<uint8_t>(environment, "currTerritory");
    if (territory && *territory != TUTORIAL_TERRITORY)
        setParameter<int8_t>(environment, cheatName, 1);
}

// Marks the tutorial as done, every territory as completed and every castle the profile counts as
// perfect. The final win flag is not touched, so gameContinueCB can still show the victory for
// territory 16 if it has not been shown yet.
void cBrastel2::unlockEverything()
{
    cBrastel2* game = getInstance();
    if (!KV_ASSERT_AS(GAME, game != nullptr, "brastel2 != NULL") || !game->profile)
        return;
    IBrastel2Profile* profile = game->profile;
    profile->setTutorialState(IBrastel2Profile::TUTORIAL_STATE_DONE);
    for (uint8_t t = 0; t < NUM_TERRITORIES; ++t) {
        profile->setTerritoryCompleted(t);
        for (uint8_t c = 0; c < profile->getNumTerritoryCastles(t); ++c)
            profile->setLevelPerfect(t, c);
    }
}

// Works only by writing a time of 2.0 into the player script's parameter. Nothing is switched
// here, and the effect depends on the script reading that value.
void cBrastel2::setInvulnerability()
{
    cBrastel2* game = getInstance();
    if (!KV_ASSERT_AS(GAME, game != nullptr, "brastel2 != NULL"))
        return;
    setParameter<float>(environmentOf(game->playerControlScriptComponent), "playerInvulnerableAfterDieTime", 2.0f);
}

// True only while the HUD is visible with its win or lose dialog. Any other dialog, a hidden HUD
// or no HUD script at all gives false, so it can be called when no level is running.
bool cBrastel2::isPlayOver()
{
    const tBrastel2HudScriptData* hud =
        hudScriptComponent ? cBrastel2HudScript::dataOf(hudScriptComponent->getEnvironment()) : nullptr;
    return hud && hud->visible &&
           (hud->dialogType == tBrastel2HudScriptData::DIALOG_LOSE || hud->dialogType == tBrastel2HudScriptData::DIALOG_WIN);
}
