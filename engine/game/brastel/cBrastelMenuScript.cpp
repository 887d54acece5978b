/*
 * Carries a game from the menu into a level and back by answering named commands, with the state
 * kept in the environment and none in the script object. killMenu stores the chosen territory and
 * castle there, initGame builds the level file name from them, and killGame writes back the lives
 * and score along with the castle to play next. If "continue" is still set at the following
 * initGame, those lives and score go into the new level's player. The choice must therefore be
 * stored before initGame runs, and the environment has to outlive both the menu and the level.
 */
#include "engine/game/brastel/cBrastelMenuScript.h"

#include "engine/base/IScriptComponent.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/menu/cMenu.h"
#include "engine/game/brastel/brastelMenuPages.h"
#include "engine/game/brastel/cBrastel.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Indexed by difficulty and applied by killGame when "continue" is not set. It is a floor, not a
// refill: one life left becomes 5 at difficulty 0 and 2 at difficulty 3, while 7 stays 7.
constexpr int32_t MINIMUM_LIVES[cBrastelProfile::NUM_DIFFICULTIES] = {5, 4, 3, 2};
// Carried into the next castle of a territory, the lives rise only on the two easy levels.
constexpr int32_t MINIMUM_CONTINUED_LIVES[cBrastelProfile::NUM_DIFFICULTIES] = {5, 4, 0, 0};

// The range is checked before the cast to eight bits, which would turn 256 into territory 0 and -1
// into 255. Without a profile nothing counts as completed.
bool completed(cBrastelProfile* profile, int32_t territory)
{
    return profile && territory >= 0 && territory < cBrastelProfile::NUM_BRASTEL_TERRITORIES &&
           profile->getTerritoryCompleted(static_cast<uint8_t>(territory));
}

} // namespace

void cBrastelMenuScript::backToTheMapCB()
{
    // Queued rather than run at once: the sequence that started the level still waits for its
    // "initGame" to answer, and a new sequence must not take that answer.
    if (cMenu* menu = menuSystem())
        menu->runCommand("runSequence", "backToMapFromGame");
}

IScriptEnvironment* cBrastelMenuScript::createEnvironment()
{
    // callFunction finds these parameters by name and type, so a name or type changed here must be
    // changed there as well.
    return createCastleEnvironment({{SCRIPT_PARAMETER_INT32, "territoryId"},
                                    {SCRIPT_PARAMETER_INT32, "castleId"},
                                    {SCRIPT_PARAMETER_INT32, "lives"},
                                    {SCRIPT_PARAMETER_INT32, "score"},
                                    {SCRIPT_PARAMETER_INT32, "continue"},
                                    {SCRIPT_PARAMETER_INT32, "justConquered"},
                                    {SCRIPT_PARAMETER_INT32, "wasPreviouslyConquered"},
                                    {SCRIPT_PARAMETER_POINTER, "brastel"},
                                    {SCRIPT_PARAMETER_POINTER, "gameScriptEnvironment"},
                                    {SCRIPT_PARAMETER_POINTER, "profile"}});
}

// Territory and castle count from 0 but the file names count from 1: territory 0, castle 2 gives
// "levels/level01_3.kvl". The tutorial has one file, so the castle is ignored for it.
void cBrastelMenuScript::levelFileName(int32_t territory, int32_t castle, char* file, size_t size)
{
    if (territory == cBrastelProfile::TUTORIAL_TERRITORY)
        std::snprintf(file, size, "levels/tutorial.kvl");
    else
        std::snprintf(file, size, "levels/level%02d_%d.kvl", territory + 1, castle + 1);
}

// The result tells whether the command is known, not whether it succeeded: initGame returns 1 even
// when no level was loaded. An unknown name, or a null environment or name, gives 0.
int cBrastelMenuScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    (void)parameters;
    if (!environment || !name)
        return 0;
    auto* game = valueOf<cBrastel*>(environment, "brastel");
    auto* profile = valueOf<cBrastelProfile*>(environment, "profile");
    auto* level = valueOf<IScriptEnvironment*>(environment, "gameScriptEnvironment");
    // Both are references into the environment, so assigning to them in killMenu and killGame is
    // what stores the choice for the next command.
    int32_t& territory = intOf(environment, "territoryId");
    int32_t& castle = intOf(environment, "castleId");

    if (std::strcmp(name, "initMenu") == 0) {
        if (KV_ASSERT_AS(GAME, game != nullptr, "brastel != NULL"))
            game->initMenu();
        // Set to 1 only if the territory was not yet conquered when killMenu recorded it and the
        // profile has it completed now. The upper bound keeps the tutorial's number out, and
        // completed() turns away negative ones.
        const uint8_t animation = territory < cBrastelProfile::NUM_BRASTEL_TERRITORIES &&
                                          intOf(environment, "wasPreviouslyConquered") == 0 && completed(profile, territory)
                                      ? 1
                                      : 0;
        cMenu* menu = menuSystem();
        for (int i = 0; menu && i < cBrastelProfile::NUM_BRASTEL_TERRITORIES; ++i) {
            char id[32];
            std::snprintf(id, sizeof(id), "territory%d", i);
            setParameter<uint8_t>(environmentOf(menu->findItemById(id)), "showConqueringAnimation", animation);
        }
        return 1;
    }
    if (std::strcmp(name, "killMenu") == 0) {
        cMenu* menu = menuSystem();
        // Without a "map" item the territory, the castle and the conquered flag keep their earlier
        // values.
        if (IScriptEnvironment* map = environmentOf(menu ? menu->findItemById("map") : nullptr)) {
            territory = intOf(map, "territoryId");
            // The map page names no castle: a territory chosen there starts with its first.
            if (const int32_t* chosen = parameterOf<int32_t>(map, "castleId"))
                castle = *chosen;
            // Recorded before the level is played, so that the next initMenu can tell a fresh
            // conquest from an old one.
            intOf(environment, "wasPreviouslyConquered") = completed(profile, territory) ? 1 : 0;
        }
        KV_ASSERT_AS(GAME, game != nullptr, "brastel != NULL");
        // Comes last because the choice is read from an item of the menu that is being unloaded.
        if (menu)
            menu->unload();
        return 1;
    }
    if (std::strcmp(name, "initGame") == 0) {
        char file[128];
        levelFileName(territory, castle, file, sizeof(file));
        if (!KV_ASSERT_AS(GAME, game != nullptr, "brastel != NULL"))
            return 1;
        game->initGame(file);
        // The absence of a level is the sign that loading failed.
        if (!game->getLevel()) {
            // A castle whose level file is missing or unreadable leaves the player on the map
            // (the error names the file), not in an empty window.
            if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
                scheduler->addCallbackEvent(0, backToTheMapCB, false);
            // Cleared on this path too, otherwise the next level that does load would take over
            // the carried lives and score.
            intOf(environment, "continue") = 0;
            return 1;
        }
        int32_t& carry = intOf(environment, "continue");
        if (carry) {
            // Fetched again instead of using "level", which was read before game->initGame ran and
            // so may not belong to the level just loaded.
            auto* rules = valueOf<IScriptEnvironment*>(environment, "gameScriptEnvironment");
            auto* player = valueOf<IScriptEnvironment*>(rules, "playerControlScriptEnvironment");
            if (rules) {
                setParameter<uint32_t>(player, "life", static_cast<uint32_t>(intOf(environment, "lives")));
                setParameter<uint32_t>(player, "score", static_cast<uint32_t>(intOf(environment, "score")));
            }
            // A reference as well: the carry is used up in the environment and does not reach a
            // level started later from the map.
            carry = 0;
        }
        return 1;
    }
    if (std::strcmp(name, "killGame") == 0) {
        // Everything wanted from the level is copied before game->killGame() at the end. A
        // parameter that is not found leaves the stored value as it was.
        if (const uint8_t* t = parameterOf<uint8_t>(level, "currTerritory"))
            territory = *t;
        if (const uint8_t* c = parameterOf<uint8_t>(level, "currCastle"))
            castle = *c;
        auto* player = valueOf<IScriptEnvironment*>(level, "playerControlScriptEnvironment");
        if (const uint32_t* life = parameterOf<uint32_t>(player, "life"))
            intOf(environment, "lives") = static_cast<int32_t>(*life);
        if (const uint32_t* score = parameterOf<uint32_t>(player, "score"))
            intOf(environment, "score") = static_cast<int32_t>(*score);
        // The mask keeps the index within the four entries of the tables, so 5 would count as 1.
        // Without a profile the easiest level applies.
        const int32_t difficulty = profile ? profile->getDifficulty() & 3 : 0;
        int32_t& lives = intOf(environment, "lives");
        // With "continue" set, castle 1 becomes 2, and a single life rises to 4 at difficulty 1
        // but stays 1 at difficulty 2. Otherwise the castle goes back to 0 and the higher floor
        // applies.
        if (intOf(environment, "continue")) {
            lives = std::max(lives, MINIMUM_CONTINUED_LIVES[difficulty]);
            ++castle;
        } else {
            lives = std::max(lives, MINIMUM_LIVES[difficulty]);
            castle = 0;
        }
        if (KV_ASSERT_AS(GAME, game != nullptr, "brastel != NULL"))
            game->killGame();
        return 1;
    }
    if (std::strcmp(name, "pauseGame") == 0) {
        setParameter<int8_t>(level, "paused", 1);
        return 1;
    }
    if (std::strcmp(name, "unpauseGame") == 0) {
        auto* hud = valueOf<IScriptEnvironment*>(level, "hudScriptEnvironment");
        // The level stays paused while the HUD shows a dialog, such as the one Escape opens with
        // dialogType 1, and for as long as a tutorial environment exists.
        if (level && valueOf<uint8_t>(hud, "dialogType") == 0 &&
            !valueOf<IScriptEnvironment*>(level, "tutorialScriptEnvironment"))
            setParameter<int8_t>(level, "paused", 0);
        return 1;
    }
    return 0;
}
