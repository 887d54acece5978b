/*
 * Leads the program from the menu into a castle and back, and shows unlocked achievements in a
 * pop-up while the menu script runs. One native struct carries the state across: killMenu stores
 * the territory and castle chosen on the map, initGame loads that level, and killGame saves the
 * lives if play goes on to the next castle. The next initMenu compares the territory with its
 * state at killMenu to find out whether it was just conquered. The pop-up's text and icon mapping
 * are made in initMenu and released in killMenu or with the environment.
 */
#include "engine/game/brastel2/cBrastel2MenuScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/brastel2AchievementPopup.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The key under which the struct is described, created and looked up; all three uses must agree.
constexpr const char* BRASTEL2_MENU_STRUCT_NAME = "cBrastel2MenuScriptNativeStruct";
// One entry for each achievement, so the queue has room for all of them waiting at once.
constexpr uint32_t QUEUE_CAPACITY = IBrastel2Profile::NUM_BRASTEL2_ACHIEVEMENTS;

} // namespace

// Describes the data block member by member. The types are plain text, so the compiler does not
// notice when a field changes its type and its line here does not.
cBrastel2MenuScriptNativeStruct::cBrastel2MenuScriptNativeStruct()
    : NativeStruct(BRASTEL2_MENU_STRUCT_NAME, sizeof(tBrastel2MenuScriptData))
{
    using T = tBrastel2MenuScriptData;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, brastel2, "cBrastel2*");
    NATIVE_STRUCT_MEMBER(T, profile, "IBrastel2Profile*");
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, achievementUnlockedObjects, "IObject*[NUM_ACHIEVEMENT_UNLOCKED_OBJECT]");
    NATIVE_STRUCT_MEMBER(T, achievementUnlockedIcon, "IObject*");
    NATIVE_STRUCT_MEMBER(T, achievementUnlockedIconUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, achievementUnlockedText, "IText*");
    NATIVE_STRUCT_MEMBER(T, unlockedAchievementQueue, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, showAchievementTimeLeft, "float");
    NATIVE_STRUCT_MEMBER(T, livesWhenContinuing, "uint32");
    NATIVE_STRUCT_MEMBER(T, territoryId, "uint8");
    NATIVE_STRUCT_MEMBER(T, castleId, "uint8");
    NATIVE_STRUCT_MEMBER(T, continueFlag, "bool");
    NATIVE_STRUCT_MEMBER(T, justConquered, "bool");
    NATIVE_STRUCT_MEMBER(T, wasPreviouslyConquered, "bool");
    NATIVE_STRUCT_MEMBER(T, callState, "int8");
    addTailPadding();
}

// Gives null if the environment holds no such block; the callers test for it.
cBrastel2MenuScript::tData* cBrastel2MenuScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_MENU_STRUCT_NAME);
}

IScriptEnvironment* cBrastel2MenuScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(BRASTEL2_MENU_STRUCT_NAME);
    if (tData* stmp = dataOf(environment)) {
        // A queue entry is a single byte.
        stmp->unlockedAchievementQueue.elemSize = 1;
        stmp->unlockedAchievementQueue.nAllocatedElem = QUEUE_CAPACITY;
        // Allocated with calloc, so deleteEnvironment has to give it back with free.
        stmp->unlockedAchievementQueue.data = std::calloc(QUEUE_CAPACITY, 1);
    }
    return environment;
}

void cBrastel2MenuScript::deleteEnvironment(IScriptEnvironment* environment)
{
    if (tData* stmp = dataOf(environment)) {
        // A game that ends on the menu never kills it: the pop-up's text and icon mapping go here.
        detachUvData(stmp->achievementUnlockedIcon, stmp->achievementUnlockedIconUvData);
        // This release also happens in killMenu and at the start of initAchievementPopup, so it
        // has to cope with a pop-up that is already gone.
        destroyCastleText(stmp->achievementUnlockedText);
        std::free(stmp->unlockedAchievementQueue.data);
        // Pointer and capacity are cleared together, so nothing left in the block points to freed
        // memory.
        stmp->unlockedAchievementQueue.data = nullptr;
        stmp->unlockedAchievementQueue.nAllocatedElem = 0;
    }
    // Comes last because the block read above belongs to the environment.
    IScript::deleteEnvironment(environment);
}

void cBrastel2MenuScript::init(IScriptEnvironment* environment)
{
    if (tData* stmp = dataOf(environment)) {
        stmp->showAchievementTimeLeft = tBrastel2AchievementPopup::SHOW_TIME;
        // The first menu has no castle behind it. Starting with true keeps initMenu from
        // announcing a conquest before killMenu has recorded a real state.
        stmp->wasPreviouslyConquered = true;
    }
}

void cBrastel2MenuScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp || stmp->unlockedAchievementQueue.nElem == 0)
        return;
    // The pop-up shows only with all of its parts.
    if (!stmp->achievementUnlockedObjects[0] || !stmp->achievementUnlockedObjects[1] || !stmp->achievementUnlockedIcon ||
        !stmp->achievementUnlockedText)
        return;
    tBrastel2AchievementPopup popup = achievementPopupOf(stmp);
    stepAchievementPopup(popup, stmp->level, frameSeconds());
}

// Returns 0 for an unknown name and 1 for a finished call; "switchZombieMode" can also return 2,
// meaning that it wants to be called again.
int cBrastel2MenuScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tData* stmp = dataOf(environment);
    if (!stmp || !name)
        return 0;
    if (std::strcmp(name, "initMenu") == 0) {
        initMenu(stmp);
        return 1;
    }
    if (std::strcmp(name, "killMenu") == 0) {
        killMenu(stmp);
        return 1;
    }
    if (std::strcmp(name, "initGame") == 0) {
        initGame(stmp);
        return 1;
    }
    if (std::strcmp(name, "killGame") == 0) {
        killGame(stmp);
        return 1;
    }
    if (std::strcmp(name, "pauseGame") == 0) {
        setParameter<int8_t>(stmp->gameScriptEnvironment, "paused", 1);
        return 1;
    }
    if (std::strcmp(name, "unpauseGame") == 0) {
        // Not the mirror of "pauseGame": "paused" is left as it is and a different flag is raised.
        setParameter<int8_t>(stmp->gameScriptEnvironment, "isGlobalFadeInFinished", 1);
        return 1;
    }
    if (std::strcmp(name, "switchZombieMode") == 0) {
        // Works in two calls. The first schedules the switch, sets callState to 1 and returns 2;
        // the second resets callState and returns 1, ready for the next switch.
        if (stmp->callState == 0) {
            // The switch is handed to the scheduler instead of being run inside this call. Without
            // a scheduler the two calls still run through, but nothing is switched.
            if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
                scheduler->addCallbackEvent(0, cBrastel2::switchZombieMode, false);
            stmp->callState = 1;
            return 2;
        }
        stmp->callState = 0;
        return 1;
    }
    return 0;
}

void cBrastel2MenuScript::initMenu(tData* stmp)
{
    cBrastel2* game = stmp->brastel2;
    if (!KV_ASSERT_AS(GAME, game != nullptr, "stmp->brastel2 != NULL"))
        return;
    // The pages are set up before the territory buttons and "newLandType" are looked up below.
    game->initMenuPages();
    initAchievementPopup(stmp);

    IBrastel2Profile* profile = stmp->profile;
    // True only if the territory was open when the menu was left and is completed now. The range
    // test comes first so that a territory outside the campaign never reaches the profile here.
    const bool conqueredNow = stmp->territoryId < IBrastel2Profile::NUM_BRASTEL2_TERRITORIES &&
                              !stmp->wasPreviouslyConquered && profile &&
                              profile->getTerritoryCompleted(stmp->territoryId);
    for (uint8_t i = 0; i < IBrastel2Profile::NUM_BRASTEL2_TERRITORIES; ++i) {
        char id[32];
        std::snprintf(id, sizeof(id), "territory%d", i);
        IScriptComponent* button = cBrastel2::findMenuItem(id);
        // Written for every territory, so a 1 from an earlier return is cleared. If territory 3
        // was just conquered, button 3 gets 1 and the others 0.
        setParameter<uint8_t>(environmentOf(button), "showConqueringAnimation",
                              conqueredNow && i == stmp->territoryId ? 1 : 0);
    }
    int32_t* newLandType = parameterOf<int32_t>(environmentOf(cBrastel2::findMenuItem("newLandType")), "newLandType");
    if (newLandType && profile) {
        const uint8_t t = stmp->territoryId;
        // Territories 7 and 9 count as a pair: finishing 7 while 9 is still open writes nothing,
        // and whichever is finished second writes 1. Territory 14 alone writes 2. A territory
        // already completed before gives -1, and in the remaining cases the old value stays.
        if (stmp->wasPreviouslyConquered)
            *newLandType = -1;
        else if ((t == 7 || t == 9) && profile->getTerritoryCompleted(7) && profile->getTerritoryCompleted(9))
            *newLandType = 1;
        else if (t == 14 && profile->getTerritoryCompleted(14))
            *newLandType = 2;
    }
}

void cBrastel2MenuScript::initAchievementPopup(tData* stmp)
{
    // The menu started again from the menu (the final victory's way) finds the pop-up made.
    detachUvData(stmp->achievementUnlockedIcon, stmp->achievementUnlockedIconUvData);
    destroyCastleText(stmp->achievementUnlockedText);
    ILevel* level = stmp->level;
    const char* frameNames[2] = {"achiUnlocked.bck", "achiUnlocked.title"};
    for (int i = 0; i < 2; ++i) {
        // Each part is looked up and hidden at once, so the pop-up stays out of sight until step
        // has an achievement to show. A part not found stays null, and step then shows no pop-up
        // at all.
        stmp->achievementUnlockedObjects[i] = level ? level->getObjectByName(frameNames[i]) : nullptr;
        if (stmp->achievementUnlockedObjects[i])
            level->hideObject(stmp->achievementUnlockedObjects[i]);
    }
    stmp->achievementUnlockedIcon = level ? level->getObjectByName("achiUnlocked.icon") : nullptr;
    if (stmp->achievementUnlockedIcon) {
        level->hideObject(stmp->achievementUnlockedIcon);
        stmp->achievementUnlockedIconUvData = attachUvData(stmp->achievementUnlockedIcon);
    }
    stmp->achievementUnlockedText = createCastleText("Otari-Bold_simple", level);
    if (!stmp->achievementUnlockedText)
        return;
    alignCastleText(stmp->achievementUnlockedText, 0);
    setCastleTextColor(stmp->achievementUnlockedText, 0.235294f, 0.094118f, 0.007843f, 1.0f);
    // The text's place and direction come from a named camera in the level, so they are changed in
    // the level and not here.
    float position[4], rotation[12];
    if (level)
        level->getCameraFrame("achiUnlocked.text", position, rotation, nullptr);
    // Without a level the two arrays have not been filled and must not be read.
    if (level) {
        placeCastleText(stmp->achievementUnlockedText, position[0], position[1], position[2]);
        turnCastleText(stmp->achievementUnlockedText, rotation);
    }
}

void cBrastel2MenuScript::killMenu(tData* stmp)
{
    // The choice is read from the map item before unloadMenu at the end takes the menu away.
    IScriptEnvironment* map = environmentOf(cBrastel2::findMenuItem("map"));
    const int8_t* territory = parameterOf<int8_t>(map, "territoryId");
    const int8_t* castle = parameterOf<int8_t>(map, "castleId");
    // If the map or either value is not found, the previous choice stays in force.
    if (territory && castle) {
        // The map keeps signed bytes. A -1 becomes 255 here, which initMenu's range test keeps
        // out.
        stmp->territoryId = static_cast<uint8_t>(*territory);
        stmp->castleId = static_cast<uint8_t>(*castle);
        // Recorded before the castle is played, as the "before" half of the comparison in
        // initMenu.
        stmp->wasPreviouslyConquered = stmp->profile && stmp->profile->getTerritoryCompleted(stmp->territoryId);
    }
    detachUvData(stmp->achievementUnlockedIcon, stmp->achievementUnlockedIconUvData);
    destroyCastleText(stmp->achievementUnlockedText);
    if (KV_ASSERT_AS(GAME, stmp->brastel2 != nullptr, "stmp->brastel2 != NULL"))
        stmp->brastel2->unloadMenu();
}

const char* cBrastel2MenuScript::levelFileOf(uint8_t territoryId, uint8_t castleId)
{
    // Tested ahead of the range checks because the tutorial has a file of its own and no place in
    // the table.
    if (territoryId == IBrastel2Profile::TUTORIAL_TERRITORY)
        return cBrastel2::TUTORIAL_LEVEL_FILE;
    // Both indices are checked before the table is read; a bad one is reported and gives null, on
    // which initGame stops.
    if (!KV_ASSERT_AS(GAME, territoryId < IBrastel2Profile::NUM_BRASTEL2_TERRITORIES,
                      "stmp->territoryId < NUM_BRASTEL2_TERRITORIES") ||
        !KV_ASSERT_AS(GAME, castleId < IBrastel2Profile::MAX_BRASTEL2_CASTLE_PER_TERRITORY,
                      "stmp->castleId < MAX_BRASTEL2_CASTLE_PER_TERRITORY"))
        return nullptr;
    // An entry can be null where a territory has no castle of that number. This is reported, and
    // the null is passed on to the caller.
    const char* file = cBrastel2::levelFileNamesWithPath[territoryId][castleId];
    KV_ASSERT_AS(GAME, file != nullptr, "levelFileNamesWithPath[stmp->territoryId][stmp->castleId] != NULL");
    return file;
}

void cBrastel2MenuScript::initGame(tData* stmp)
{
    if (!KV_ASSERT_AS(GAME, stmp->brastel2 != nullptr, "stmp->brastel2 != NULL"))
        return;
    const char* file = levelFileOf(stmp->territoryId, stmp->castleId);
    if (!file)
        return;
    stmp->brastel2->initGame(file);
    // initGame returns no result, so a missing level is the sign that loading failed.
    if (!stmp->brastel2->getLevel()) {
        // The menu is gone by now: a castle whose file is missing or unreadable would leave the
        // player before an empty window. Back to the map instead, where another can be chosen.
        LOG_WRN(GAME, "No castle to play in <%s>: back to the map.", file);
        // Dropped here so that the castle chosen next on the map does not start with the lives
        // saved for this one.
        stmp->continueFlag = false;
        stmp->brastel2->runMenuSequence("backToMapFromGame");
        return;
    }
    if (stmp->continueFlag) {
        // The player's environment is found through the game's script, so the lives can be set
        // only after the level has been loaded. They replace the value the new game started with.
        if (auto** player = parameterOf<IScriptEnvironment*>(stmp->gameScriptEnvironment, "playerControlScriptEnvironment"))
            setParameter<uint32_t>(*player, "life", stmp->livesWhenContinuing);
        // The saved lives are used for one start only.
        stmp->continueFlag = false;
    }
}

void cBrastel2MenuScript::killGame(tData* stmp)
{
    // Only going on to the next castle saves lives and advances castleId; otherwise both stay as
    // they are.
    if (stmp->continueFlag) {
        auto** player = parameterOf<IScriptEnvironment*>(stmp->gameScriptEnvironment, "playerControlScriptEnvironment");
        // Read before the game is ended below, while the player's environment still exists. If it
        // is not found, the count starts at 0.
        const uint32_t* life = player ? parameterOf<uint32_t>(*player, "life") : nullptr;
        stmp->livesWhenContinuing = life ? *life : 0;
        // The two lower difficulties guarantee a minimum: with 2 lives left, difficulty 0
        // continues with 5 and difficulty 1 with 4, while 7 lives stay 7. Higher difficulties keep
        // the exact count, and without a profile difficulty 0 applies.
        const int32_t difficulty = stmp->profile ? stmp->profile->getDifficulty() : 0;
        if (difficulty == 0)
            stmp->livesWhenContinuing = std::max<uint32_t>(stmp->livesWhenContinuing, 5);
        else if (difficulty == 1)
            stmp->livesWhenContinuing = std::max<uint32_t>(stmp->livesWhenContinuing, 4);
        // initGame takes its level from this number, and levelFileOf checks there whether such a
        // castle exists.
        ++stmp->castleId;
    }
    if (KV_ASSERT_AS(GAME, stmp->brastel2 != nullptr, "stmp->brastel2 != NULL"))
        stmp->brastel2->killGame();
}
