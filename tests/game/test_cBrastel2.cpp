// The second castle game's class: what its construction registers, the scripts it stands in
// for until they are built, the "-loadLevel" switch, the level table and the call-backs that
// run without a game.

#include "brastel2TestSupport.h"

#include "engine/game/common/cCastlePendingScript.h"
#include "engine/script/NativeStruct.h"
#include "engine/script/cNativeStructContainer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace cBrastel2Tests {

using namespace brastel2test;

// Lookup goes by name, so the order here is free, but each name must appear once: the first test
// gathers what it finds in sets and compares their sizes with the number of scripts.
const char* const REGISTERED_NAMES[] = {
    "brastel2MenuScript", "brastel2CatapultScript", "brastel2MenuNewGameButtonScript",
    "brastel2MenuProfileDetailsButtonScript", "brastel2MenuProfileFieldScript", "brastel2MenuProfilePageScript",
    "brastel2MenuChangeDifficultyPageScript", "brastel2MenuProfileSettingsPageScript",
    "brastel2MenuFullScreenButtonScript", "brastel2MenuMsgBoxDeleteProfileScript",
    "brastel2MenuMsgBoxDeleteProgressScript", "brastel2MenuHighScoresPageScript", "brastel2MenuGenderCheckboxScript",
    "brastel2MenuMsgBoxSelectTutorialScript", "brastel2DragonBlackScript", "brastel2DragonBoneScript",
    "brastel2DragonGreenScript", "brastel2TowerScript", "brastel2TowerDarkScript", "brastel2BloodBatScript",
    "brastel2MenuCastleSelectPageScript", "brastel2MenuDifficultyButtonScript", "brastel2BallistaScript",
    "brastel2BatcaveScript", "brastel2LevelScript", "brastel2GateDarkScript", "brastel2GateOpeningScript",
    "brastel2GateScript", "brastel2GraveScript", "brastel2HudScript", "brastel2MenuFinalWinPageScript",
    "brastel2MenuLeaderboardPageScript", "brastel2MagicOrbScript", "brastel2MenuBirdScript",
    "brastel2MenuMainMenuPageScript", "brastel2MapPageScript", "brastel2NewLandTypePageScript",
    "brastel2MenuOptionsPageScript", "brastel2MenuOptionsHamsterScript", "brastel2MenuTerritoryButtonScript",
    "brastel2PatrolScript", "brastel2PlayerControlScript", "brastel2TutorialScript", "brastel2LetsarbScript",
    "brastel2AchievementScript", "brastel2MenuAchievementsPageScript", "brastel2ZombieScript",
    "brastel2LevelFlagScript", "brastel2BulletScript", "brastel2CannonballScript", "brastel2CaptureScript",
    "brastel2DeathScript", "brastel2KeyScript",
};
// Ties the list to the class at compile time: raising NUM_SCRIPTS without adding a name here, or
// the reverse, stops the build. It checks only the length; a repeated or misspelt name shows up
// when the tests run.
static_assert(sizeof(REGISTERED_NAMES) / sizeof(REGISTERED_NAMES[0]) == cBrastel2::NUM_SCRIPTS);

// Looks each name up in the script system that the game's construction filled, then checks the
// native structs, the instance pointer and the silence of the log.
TEST(Brastel2, ConstructionRegistersEveryScriptByName)
{
    cBrastel2ScriptKernel registry;
    auto* system = registry.kernel.getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
    std::set<IScriptResource*> resources;
    std::set<IScript*> scripts;
    for (const char* name : REGISTERED_NAMES) {
        IScriptResource* resource = system->findScriptResource(name);
        ASSERT_NE(resource, nullptr) << name;
        resources.insert(resource);
        scripts.insert(resource->getScript());
    }
    // A set drops repeats, so full size means that no two names share a resource. The next check
    // says the same of the script objects: two names served by one script would leave the set one
    // short.
    EXPECT_EQ(resources.size(), size_t(cBrastel2::NUM_SCRIPTS));
    EXPECT_EQ(scripts.size(), size_t(cBrastel2::NUM_SCRIPTS));
    // The native structs of the scripts this build has, found by their class names.
    auto* structs = registry.kernel.getInstance<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    // These are class names of structs, not script names, and cover only some of the registered
    // scripts.
    for (const char* name : {"cBrastel2GameScriptNativeStruct", "cBrastel2PlayerControlScriptNativeStruct",
                             "cBrastel2LevelFlagScriptNativeStruct", "cBrastel2HudScriptNativeStruct",
                             "cBrastel2MenuScriptNativeStruct", "cBrastel2MenuOptionsPageScriptNativeStruct",
                             "cBrastel2MenuOptionsHamsterScriptNativeStruct", "cBrastel2MenuFinalWinPageScriptNativeStruct",
                             "cBrastel2MenuAchievementsPageScriptNativeStruct",
                             "cBrastel2MenuLeaderboardPageScriptNativeStruct"}) {
        NativeStruct* found = structs->findStruct(name);
        ASSERT_NE(found, nullptr) << name;
        // Adds up the member sizes to prove that the described members fill the struct exactly.
        // Members of 4 and 1 bytes in a struct of 8 would give 5 and fail, so padding has to be
        // described as well.
        uint32_t sum = 0;
        for (uint16_t i = 0; i < found->getMemberCount(); ++i)
            sum += found->getMemberSize(i);
        EXPECT_EQ(sum, found->getStructSize()) << name;
    }
    EXPECT_EQ(registry.game->getLevel(), nullptr);
    EXPECT_EQ(cBrastel2::getInstance(), registry.game);
    EXPECT_TRUE(registry.log.lines.empty()) << registry.log.all();
}

// The registered scripts belong to the kernel's script system and outlive the game object. A
// second construction must find them there rather than add them again.
TEST(Brastel2, AGameMadeAgainKeepsTheRegisteredScriptsAndSaysNothing)
{
    cBrastel2ScriptKernel registry;
    auto* system = registry.kernel.getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
    IScriptResource* before = system->findScriptResource("brastel2LevelScript");
    // Destroying the game clears the static instance, and the zombie mode query must still answer
    // without one. The pointer in the registry dangles until the new game is stored in it below.
    delete registry.game;
    EXPECT_EQ(cBrastel2::getInstance(), nullptr);
    EXPECT_FALSE(cBrastel2::isZombieMode());
    registry.game = new cBrastel2();
    // The same pointer as before shows that the resource was kept, not replaced; the unchanged
    // total shows that nothing was registered twice.
    EXPECT_EQ(system->findScriptResource("brastel2LevelScript"), before);
    EXPECT_EQ(system->getNumScriptResources(), uint32_t(cBrastel2::NUM_SCRIPTS));
    EXPECT_TRUE(registry.log.lines.empty()) << registry.log.all();
}

TEST(Brastel2, EveryRegisteredScriptIsBuilt)
{
    // No name is left to the castle games' pending script, which says "is not built".
    cBrastel2ScriptKernel registry;
    for (const char* name : REGISTERED_NAMES) {
        IScript* script = registry.script(name);
        ASSERT_NE(script, nullptr) << name;
        EXPECT_EQ(dynamic_cast<cCastlePendingScript*>(script), nullptr) << name;
        // An environment is handed back to the script that created it, here and in the blocks
        // below.
        IScriptEnvironment* environment = script->createEnvironment();
        ASSERT_NE(environment, nullptr) << name;
        script->deleteEnvironment(environment);
    }
    EXPECT_EQ(registry.log.count("is not built"), 0) << registry.log.all();
    // The HUD's block exists before its script: the level rules write into it.
    IScript* hud = registry.script("brastel2HudScript");
    IScriptEnvironment* environment = hud->createEnvironment();
    EXPECT_TRUE(environment->hasParameter("dialogType"));
    EXPECT_TRUE(environment->hasParameter("stats"));
    hud->deleteEnvironment(environment);
    // The inert scripts answer 0 to every call and have no links.
    IScript* bullet = registry.script("brastel2BulletScript");
    IScriptEnvironment* inert = bullet->createEnvironment();
    EXPECT_EQ(bullet->callFunction(inert, "handlePlayerCapture", nullptr), 0);
    // One sum checks both counts, since neither can be negative: zero means no blockers and no
    // dependents.
    EXPECT_EQ(bullet->getNumBlockers() + bullet->getNumDependents(), 0u);
    bullet->deleteEnvironment(inert);
}

// Covers a missing switch, a bare and a quoted path, an opening quote with nothing after it, a
// switch with no value and a word too long for the buffer.
TEST(Brastel2, LoadLevelSwitch)
{
    // 300 characters against a buffer of 256: 255 are kept and the last byte holds the terminating
    // zero.
    const std::string longName(300, 'x');
    struct tCase {
        std::string commandLine;
        bool found;
        std::string level;
    } cases[] = {
        {"kovrane", false, ""},
        {"kovrane -loadLevel levels/green/12/green_level_12.kvl", true, "levels/green/12/green_level_12.kvl"},
        {"kovrane -loadLevel \"levels/green/01/green_level_01.kvl\" -report", true, "levels/green/01/green_level_01.kvl"},
        {"kovrane -loadLevel \"", true, ""},
        {"kovrane -loadLevel", true, ""},
        // A word longer than the buffer is cut to 255 characters.
        {"kovrane -loadLevel " + longName, true, std::string(255, 'x')},
    };
    for (const tCase& c : cases) {
        // Filled beforehand so that the case without the switch proves something: the reader must
        // empty the buffer even when it returns false, or "unchanged" would remain.
        char name[256] = "unchanged";
        EXPECT_EQ(cBrastel2::readLoadLevel(c.commandLine.c_str(), name, sizeof(name)), c.found) << c.commandLine;
        EXPECT_EQ(std::string(name), c.level) << c.commandLine;
    }
}

// The indices come from a table, not from the number in the path: dark level 04 is castle 1 of
// territory 13, while dark level 09 is castle 0 of territory 16.
TEST(Brastel2, LevelFilesNameTheirTerritoryAndCastle)
{
    struct tCase {
        const char* file;
        bool found;
        uint8_t territory, castle;
    } cases[] = {
        {"levels/green/12/green_level_12.kvl", true, 0, 0},
        {"levels/dark/04/dark_level_04.kvl", true, 13, 1},
        {"levels/orc/10/orc_level_10.kvl", true, 14, 2},
        {"levels/dark/09/dark_level_09.kvl", true, 16, 0},
        {"levels/green/tutorial/tutorial.kvl", false, 0, 0},
        {"LEVELS/green/12/green_level_12.kvl", false, 0, 0},
    };
    for (const auto& c : cases) {
        // Green level 12 really is territory 0, castle 0, the same values a miss leaves here, so
        // only the returned flag tells the two apart. The capitalised path misses because the
        // comparison heeds case.
        uint8_t territory = 0, castle = 0;
        EXPECT_EQ(cBrastel2::findLevel(c.file, territory, castle), c.found) << c.file;
        EXPECT_EQ(territory, c.territory) << c.file;
        EXPECT_EQ(castle, c.castle) << c.file;
    }
}

// Needs no live game, so only a log is set up and no kernel.
TEST(Brastel2, CallBacksWithoutAGameReportItAndDoNothing)
{
    cCaptureLog log;
    cBrastel2::gameContinueCB();
    cBrastel2::popTutorialDragon();
    cBrastel2::switchZombieMode();
    cBrastel2::zombieModeKeyCB(nullptr);
    cBrastel2::activateInGameCheat("cheatWinTheMap");
    // Five calls, five reports: each call-back checks the instance for itself and returns, the key
    // handler and the cheat included. The count is taken before the zombie mode query, so that
    // call has no part in it.
    EXPECT_EQ(log.count("ASSERT brastel2 != NULL"), 5) << log.all();
    EXPECT_FALSE(cBrastel2::isZombieMode());
}

} // namespace cBrastel2Tests
