// cBrastel: the start and end of a level, and the call-backs.

#include "engine/game/brastel/cBrastel.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cTransform.h"
#include "engine/base/menu/cMenu.h"
#include "engine/game/brastel/cBrastelAchievementScript.h"
#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/brastel/cBrastelHudScript.h"
#include "engine/game/brastel/cBrastelPlayerControlScript.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/cBrastelCamera.h"
#include "engine/game/common/cBrastelWhiteFlashTexture.h"
#include "engine/game/common/castleLevelScripts.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/cScriptSystem.h"

#include <cstdio>
#include <cstring>

namespace {

// These names go to getObject exactly as written. The tower and the green dragon are also the
// templates that popCopy duplicates during play.
constexpr const char* PRELOADED_OBJECTS[] = {
    "game/tower.kvo",      "game/dragon_green.kvo", "game/explosion.kvo",        "game/bullet.kvo",
    "game/powerup.kvo",    "game/letsarbEggs.kvo",  "game/letsarbLightning.kvo", "game/fireball.kvo",
    "game/extraLifeTexts.kvo",
};
// Each name is a printf format that preloadObjects fills with the difficulty, so an entry needs
// exactly one %u. With difficulty 2 the first becomes game/textComboBonus2x_2.kvo.
constexpr const char* PRELOADED_TEXTS[] = {
    "game/textComboBonus2x_%u.kvo",     "game/textComboBonus3x_%u.kvo",  "game/textComboBonus4x_%u.kvo",
    "game/textComboBonus5x_%u.kvo",     "game/textPowerupCaptured_%u.kvo", "game/textTriggerCaptured_%u.kvo",
    "game/textDragonKilled_%u.kvo",     "game/textTurretDestroyed_%u.kvo", "game/textTurretCaptured_%u.kvo",
    "game/textLetsarbCaptured_%u.kvo",
};
constexpr float PLAYER_Z = 60.0f;

cLevelLoader* levelLoader()
{
    return kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
}

// Without a menu the request is dropped silently.
void runMenuSequence(const char* sequence)
{
    if (auto* menu = kernelSingleton<cMenu>(ClassID::MENU))
        menu->runCommand("runSequence", sequence);
}

} // namespace

// Turns a level's path into a zero-based territory and castle: "levels/level03_2.kvl" gives
// territory 2 and castle 1, provided the campaign has them. On false both outputs are 0, and
// initGame relies on that to play an unrecognised level as the first castle.
bool cBrastel::readLevelFileName(const char* levelFile, uint8_t& territory, uint8_t& castle)
{
    territory = castle = 0;
    if (!levelFile)
        return false;
    // The word is searched for in the whole path, folders included, and before any number is read.
    // The castle stays 0 for the tutorial.
    if (std::strstr(levelFile, "tutorial")) {
        territory = TUTORIAL_TERRITORY;
        return true;
    }
    // Any other name (a copy saved in the level editor, a name with a blank) is told by the
    // caller in plain words.
    const char* name = std::strrchr(levelFile, '/');
    // A backslash is looked for only when the path holds no forward slash. A bare file name passes
    // through unchanged.
    if (!name)
        name = std::strrchr(levelFile, '\\');
    name = name ? name + 1 : levelFile;
    int t = 0, c = 0;
    if (std::sscanf(name, "level%02d_%d.kvl", &t, &c) != 2)
        return false;
    // File names count from 1 and the profile's tables from 0. The range test on t has to stay
    // first, because t - 1 is then used to look up the number of castles. In a territory of 4
    // castles, c = 4 passes (3 >= 4 is false) and c = 5 is refused.
    if (t < 1 || t > cBrastelProfile::NUM_BRASTEL_TERRITORIES || c < 1 ||
        c - 1 >= cBrastelProfile::getNumTerritoryCastles(static_cast<uint8_t>(t - 1)))
        return false;
    territory = static_cast<uint8_t>(t - 1);
    castle = static_cast<uint8_t>(c - 1);
    return true;
}

// Builds a running level in a fixed order: level file, rules, HUD level, player, HUD script, then
// the tutorial or achievement script. Later steps use the components and environments made by
// earlier ones, so they can't be moved freely. If the file fails to load or its mask is refused,
// the method returns before any script is linked.
void cBrastel::initGame(const char* levelFile)
{
    cLevelLoader* loader = levelLoader();
    // A null file name takes the same path as a failed load, and is logged as an empty name. The
    // member level is not touched in that case.
    cLevel* loaded = loader && levelFile ? loader->loadLevelNow(levelFile, nullptr, nullptr) : nullptr;
    if (!loaded) {
        LOG_ERR(GAME, "Failed to load level file <%s>", levelFile ? levelFile : "");
        return;
    }
    level = loaded;
    // Both arrays end in nullptr because they are passed on without a count; keep the terminator
    // when adding an entry.
    IRenderTarget* targets[] = {mainRenderTarget, nullptr};
    const char* const groups[] = {"triggers", nullptr};
    finishCastleLevelLoading(level, groups, targets);

    // A level whose mask cannot be read is refused: its captures could not be counted.
    const uint16_t flashWidth = whiteFlashTexture ? whiteFlashTexture->getWidth() : WIDTH;
    if (!cBrastelGameScript::isLevelMaskUsable(cBrastelGameScript::levelMaskOf(level), flashWidth)) {
        LOG_ERR(GAME, "Level file <%s> refused: its background must be a 32-bit picture %u pixels wide and at least "
                "%u high.", levelFile, unsigned{flashWidth}, unsigned{HEIGHT});
        // The level is removed through the local pointer and the member is then cleared, so a
        // later killGame finds nothing to remove a second time.
        loader->removeLevel(loaded);
        level = nullptr;
        return;
    }

    linkLevelRules();
    // This environment is the shared state of the running level. gameContinueCB later reads the
    // territory and castle from it, and killGame reads the music id.
    IScriptEnvironment* rules = environmentOf(levelScriptComponent);
    setParameter<IRenderTarget*>(rules, "mainRenderTarget", mainRenderTarget);
    setParameter<cBrastelProfile*>(rules, "profile", profile);
    // Carries the music id over from the level before; killGame copies it back out of the rules
    // before they are unlinked.
    setParameter<uint8_t>(rules, "previouslyPlayedMusicId", previouslyPlayedMusicId);
    setParameter<ITexture*>(rules, "whiteFlashTexture", whiteFlashTexture);
    setGameArea(GAME_AREA_MIN_X, GAME_AREA_MIN_Y, GAME_AREA_MAX_X, GAME_AREA_MAX_Y);
    uint8_t territory = 0, castle = 0;
    // The territory and castle come from the file's name alone; a level of another name (a
    // copy saved in the editor, say) plays as the first castle, and its win counts there.
    if (!readLevelFileName(levelFile, territory, castle))
        LOG_WRN(GAME,
                "Level <%s> is not named levelTT_C.kvl after a castle of the campaign: it is played as the castle "
                "of territory 1, and a win is recorded in the profile as that castle's.",
                levelFile);
    const bool tutorial = territory == TUTORIAL_TERRITORY;
    setParameter<uint8_t>(rules, "currTerritory", territory);
    setParameter<uint8_t>(rules, "currCastle", castle);
    // The menu now holds a pointer into this level's rules. killGame sets it back to null, so the
    // two places must change together.
    setParameter<IScriptEnvironment*>(environmentOf(menuScriptComponent), "gameScriptEnvironment", rules);

    hudLevel = loader->loadLevelNow(HUD_LEVEL_FILE, nullptr, nullptr);
    KV_ASSERT_AS(GAME, hudLevel != nullptr, "hudLevel != NULL");
    if (hudLevel) {
        // The two confirmation objects are requested before finishHudLevelLoading, so the HUD
        // level already has them when it is finished.
        if (tutorial)
            for (const char* file : {"tutorial/tutorialOK.kvo", "tutorial/tutorialOKHighlighted.kvo"})
                hudLevel->getObject(file);
        finishHudLevelLoading(hudLevel, tutorial, targets);
    }

    // The player has to exist before initHudScript, which asserts that the player's control script
    // is there.
    initPlayerObjectAndScript();
    linkPlayerToRules();
    initHudScript();
    linkHudToRules(hudScriptComponent, hudLevel);
    preloadObjects();
    if (tutorial) {
        initTutorialScript();
    } else {
        // Only campaign castles get the achievement script; the tutorial gets its own script
        // instead, so a level never starts with both.
        initAchievementScript();
        setParameter<IScriptEnvironment*>(rules, "achievementScriptEvironment", environmentOf(achievementScriptComponent));
    }

    const uint8_t triggers = level->getGroupIndex("triggers");
    // Pairs catapults and triggers purely by position: script i gets object i of the "triggers"
    // group. An index of 0xFF stands for a missing group. With three catapults and two triggers
    // the third catapult gets null, and without the group all of them do.
    for (uint32_t i = 0; i < level->getNScriptComponents("brastelCatapultScript"); ++i) {
        IObject* trigger = triggers != 0xFF && i < level->getNObjectsInGroup(triggers) ? level->getObjectFromGroup(triggers, i)
                                                                                       : nullptr;
        setParameter<IObject*>(environmentOf(level->getScriptComponent("brastelCatapultScript", i)), "triggerObj", trigger);
    }

    settleAfterLevelLoad();
    LOG_MSG(GAME, "Level <%s> started.", levelFile);
}

// Creates the player's object and fills in its script's data. It needs the level and the rules'
// component to be set already, and returns early if either is missing or if no control script came
// out of createPlayerObject.
void cBrastel::initPlayerObjectAndScript()
{
    if (!KV_ASSERT_AS(GAME, levelScriptComponent != nullptr, "levelScriptComponent != NULL") ||
        !KV_ASSERT_AS(GAME, level != nullptr, "level != NULL"))
        return;
    addPlayerDependent();

    // The player's objects are no part of the level file: their templates load here.
    IObject* object =
        createPlayerObject({"game/player.kvo", "game/destination_cursor.kvo", "game/playerDeathAnimation.kvo"});
    if (!playerControlScriptComponent)
        return;

    tBrastelPlayerControlScriptData* player = cBrastelPlayerControlScript::dataOf(playerControlScriptComponent->getEnvironment());
    if (!player)
        return;
    player->cursor = cursor;
    player->view = view;
    player->mainRenderTarget = mainRenderTarget;
    // Without a player chosen (a level started at once, or in the level editor) the player has
    // the lives a new player starts with: no lives would end the level at once, lost.
    const int32_t lives = profile ? profile->getLives() : 0;
    // The sign is tested before the cast, so a negative count can't turn into a huge unsigned one.
    // 3 stays 3, while 0 and -1 both become NEW_PLAYER_LIVES, even when a profile is present.
    player->life = static_cast<uint32_t>(lives > 0 ? lives : NEW_PLAYER_LIVES);
    player->gameScriptEnvironment = environmentOf(levelScriptComponent);
    // The cursor and the death animation are copies of templates named in the createPlayerObject
    // call above, so the file names in both places must stay the same.
    player->destinationCursorObj = level->duplicateInstanceAutoId("game/destination_cursor.kvo", "playerCursor");
    player->deathAnimationObject = level->duplicateInstanceAutoId("game/playerDeathAnimation.kvo", "playerDeathAnimation");

    // On the level's camera frame "player", or on the lower edge.
    const uint16_t area[4] = {GAME_AREA_MIN_X, GAME_AREA_MIN_Y, GAME_AREA_MAX_X, GAME_AREA_MAX_Y};
    // These are outputs: playerStartOnEdge fills in the position and the rotation rows, and
    // startPlayerAt applies them to the object and its script data.
    glm::vec4 at, rows[3];
    playerStartOnEdge(level, area, 512.0f, PLAYER_Z, at, rows);
    startPlayerAt(object, player, at, rows);
}

// Must run after the HUD level is loaded and the player is set up. Unlike in
// initPlayerObjectAndScript, the results of the checks are not used to leave the method.
void cBrastel::initHudScript()
{
    KV_ASSERT_AS(GAME, level != nullptr, "level != NULL");
    KV_ASSERT_AS(GAME, playerControlScriptComponent != nullptr, "playerControlScriptComponent != NULL");
    hudScriptComponent = createHudScript("brastelHudScript", hudLevel);
}

void cBrastel::initTutorialScript()
{
    tutorialScriptComponent = createTutorialScript("brastelTutorialScript", hudLevel);
}

void cBrastel::initAchievementScript()
{
    achievementScriptComponent = createTimedScript("brastelAchievementScript");
    if (!achievementScriptComponent)
        return;
    if (auto* stmp = cBrastelAchievementScript::dataOf(achievementScriptComponent->getEnvironment())) {
        stmp->gameEnvironment = environmentOf(levelScriptComponent);
        // Towers are counted once, at the start of the level; a tower added later is not included
        // in this total.
        stmp->numTotalTowers = level ? level->getNScriptComponents("brastelTowerScript") : 0;
    }
}

void cBrastel::preloadObjects()
{
    if (!level)
        return;
    for (const char* file : PRELOADED_OBJECTS)
        level->getObject(file);
    // The mask keeps the number within 0 to 3, and without a profile it is 0.
    const unsigned difficulty = profile ? static_cast<unsigned>(profile->getDifficulty()) & 3u : 0u;
    for (const char* format : PRELOADED_TEXTS) {
        char file[64];
        std::snprintf(file, sizeof(file), format, difficulty);
        level->getObject(file);
    }
    level->getObject("game/magicPowder.kvo");
}

// Takes the level down in roughly the reverse order of initGame: scripts first, then the level
// files, then the pointers to them. Anything still needed from the rules has to be read before
// they are unlinked and forgotten.
void cBrastel::killGame()
{
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
        input->setActiveInputComponent(0, IInput::NONE);
    destroyTutorialScript(tutorialScriptComponent);
    destroyTimedScript(achievementScriptComponent);
    destroyHudScript(hudScriptComponent);
    // Must come before unlinkLevelRules. If the rules have no such parameter, the id from before
    // is kept.
    if (const uint8_t* music = parameterOf<uint8_t>(environmentOf(levelScriptComponent), "previouslyPlayedMusicId"))
        previouslyPlayedMusicId = *music;
    unlinkLevelRules();
    if (cLevelLoader* loader = levelLoader()) {
        // level and hudLevel are tested separately, since a level can run without its HUD and a
        // failed start can leave either one null.
        if (level)
            loader->removeLevel(dynamic_cast<cLevel*>(level));
        if (hudLevel)
            loader->removeLevel(dynamic_cast<cLevel*>(hudLevel));
    }
    level = nullptr;
    hudLevel = nullptr;
    // Has to precede forgetLevelScripts, while levelScriptComponent still tells whether rules were
    // linked. It takes the pointer to them away from the menu.
    if (levelScriptComponent)
        setParameter<IScriptEnvironment*>(environmentOf(menuScriptComponent), "gameScriptEnvironment", nullptr);
    forgetLevelScripts();
    // Material replacements are held by the material manager under fixed aliases and not by the
    // level, so they are removed here by name.
    if (auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER))
        for (const char* alias : {"background", "background_b", "background_mask"})
            materials->removeMaterialReplacement(alias);
}

// Chooses the menu sequence after a level. The next castle is offered while the territory has one
// left and isn't completed; the last territory leads to the final win if that hasn't been shown
// yet; everything else, the tutorial included, goes back to the map.
void cBrastel::gameContinueCB()
{
    cBrastel* game = getInstance();
    if (!KV_ASSERT_AS(GAME, game != nullptr, "brastel != NULL") ||
        !KV_ASSERT_AS(GAME, game->levelScriptComponent != nullptr, "brastel->levelScriptComponent != NULL"))
        return;
    IScriptEnvironment* rules = environmentOf(game->levelScriptComponent);
    const uint8_t t = valueOf<uint8_t>(rules, "currTerritory");
    const uint8_t c = valueOf<uint8_t>(rules, "currCastle");
    cBrastelProfile* profile = game->profile;
    IScriptEnvironment* menu = environmentOf(game->menuScriptComponent);
    // t is checked against the number of territories before it is used to look up castles. With 4
    // castles, c = 2 continues (3 < 4), while c = 3 is the last one and falls through to the
    // branches below.
    if (t != TUTORIAL_TERRITORY && t < cBrastelProfile::NUM_BRASTEL_TERRITORIES && profile &&
        c + 1 < cBrastelProfile::getNumTerritoryCastles(t) && !profile->getTerritoryCompleted(t)) {
        setParameter<int32_t>(menu, "continue", 1);
        runMenuSequence("retryAndContinue");
    } else if (t == LAST_TERRITORY && profile && !profile->getFinalWinShown()) {
        runMenuSequence("showFinalWin");
    } else {
        setParameter<int32_t>(menu, "justConquered", 1);
        runMenuSequence("backToMapFromGame");
    }
}

// Adds a copy of a template to the running level and writes its start position into its script's
// environment. position must point to three floats. Returns the copy's script, or null when there
// is no level, no copy or no script on it.
IScriptComponent* cBrastel::popCopy(const char* file, const char* name, const float* position)
{
    if (level)
        level->getObject(file);
    IObject* copy = level ? level->duplicateInstanceAutoId(file, name) : nullptr;
    auto* script = copy ? dynamic_cast<IScriptComponent*>(copy->getComponent(IObject::SCRIPT_COMPONENT_SLOT)) : nullptr;
    IScriptEnvironment* environment = environmentOf(script);
    // A script without an "initPosition" parameter is left as it is. The size check protects the
    // memcpy, which always writes three floats.
    if (environment && environment->hasParameter("initPosition") &&
        KV_ASSERT_AS(GAME, environment->getParameterSize("initPosition") == 3 * sizeof(float),
                     "environment->getParameterSize(\"initPosition\") == 3 * sizeof(float)"))
        std::memcpy(environment->getParameter("initPosition"), position, 3 * sizeof(float));
    return script;
}

void cBrastel::popTutorialTurret()
{
    cBrastel* game = getInstance();
    if (!KV_ASSERT_AS(GAME, game != nullptr, "brastel != NULL") || !KV_ASSERT_AS(GAME, game->level != nullptr, "brastel->level != NULL"))
        return;
    const float position[3] = {870.0f, 432.0f, 40.0f};
    // Here the position goes into the object's transform as well as into "initPosition"; the
    // dragons rely on the script parameter alone.
    if (IScriptComponent* script = game->popCopy("game/tower.kvo", "tower_copy", position))
        if (IObject* object = script->getObject())
            if (cTransform* transform = object->getTransform())
                transform->setPosition(glm::vec4(position[0], position[1], position[2], 0.0f));
    // The copy was made after the level started, so the rules are told to collect the capturable
    // scripts again. The two dragon call-backs end with the same step.
    callScript(game->levelScriptComponent, "collectCapturableObjectScriptComponents");
}

void cBrastel::popTutorialDragon()
{
    cBrastel* game = getInstance();
    if (!KV_ASSERT_AS(GAME, game != nullptr, "brastel != NULL") || !KV_ASSERT_AS(GAME, game->level != nullptr, "brastel->level != NULL"))
        return;
    const float position[3] = {582.0f, 208.0f, 39.0f};
    game->popCopy("game/dragon_green.kvo", "dragon_green_copy", position);
    callScript(game->levelScriptComponent, "collectCapturableObjectScriptComponents");
}

// Hatches the egg: a green dragon is put at the egg's world position, depth included. The egg
// object must therefore still be in place when this is called.
void cBrastel::emergeDragon()
{
    cBrastel* game = getInstance();
    if (!KV_ASSERT_AS(GAME, game != nullptr, "brastel != NULL") || !KV_ASSERT_AS(GAME, game->level != nullptr, "brastel->level != NULL"))
        return;
    // The count is tested before script 0 is fetched. Only the first Letsarb of a level is looked
    // at.
    IScriptComponent* letsarb = game->level->getNScriptComponents("brastelLetsarbScript") > 0
                                    ? game->level->getScriptComponent("brastelLetsarbScript", 0)
                                    : nullptr;
    if (!KV_ASSERT_AS(GAME, letsarb != nullptr, "letsarbScriptComponent != NULL"))
        return;
    const glm::vec4 at = worldPositionOf(valueOf<IObject*>(environmentOf(letsarb), "eggObject"));
    const float position[3] = {at.x, at.y, at.z};
    game->popCopy("game/dragon_green.kvo", "dragon_green_copy", position);
    callScript(game->levelScriptComponent, "collectCapturableObjectScriptComponents");
}

// Gives the player 2 seconds by writing the control script's timer directly. The argument is
// unused, and nothing happens without a game or a player.
void cBrastel::setInvulnerability(void*)
{
    cBrastel* game = getInstance();
    if (game && game->playerControlScriptComponent)
        setParameter<float>(environmentOf(game->playerControlScriptComponent), "playerInvulnerableAfterDieTime", 2.0f);
}

// Reads the end of play off the HUD: the win or lose dialog must be both selected and visible.
// Without a HUD script the answer is false.
bool cBrastel::isPlayOver()
{
    const tBrastelHudScriptData* hud =
        hudScriptComponent ? cBrastelHudScript::dataOf(hudScriptComponent->getEnvironment()) : nullptr;
    return hud && hud->visible &&
           (hud->dialogType == tBrastelHudScriptData::DIALOG_LOSE || hud->dialogType == tBrastelHudScriptData::DIALOG_WIN);
}
