// The menu script of the second castle game: its commands, the lives carried to the next castle
// of a territory, the deferred zombie switch and the level files of the map.

#include "brastel2TestSupport.h"

#include "engine/game/brastel2/cBrastel2MenuScript.h"
#include "engine/game/brastel2/cBrastel2Profile.h"

#include <gtest/gtest.h>

#include <string>

namespace cBrastel2MenuScriptTests {

using namespace brastel2test;

// Runs the menu script's commands by name against real environments of the level and player
// scripts, with a profile that has no file behind it. The constructor links them in a chain: the
// menu data points to the rules environment, and the rules data to the player environment, so a
// menu command can reach the level's flags and the player's lives. The links are set before init
// is called on the menu script. The same fixture serves the static level file lookup, whose errors
// are read from the registry's log.
class Brastel2MenuScript : public ::testing::Test {
protected:
    Brastel2MenuScript()
    {
        menuScript = registry.script("brastel2MenuScript");
        rulesScript = registry.script("brastel2LevelScript");
        playerScript = registry.script("brastel2PlayerControlScript");
        menuEnvironment = menuScript->createEnvironment();
        rulesEnvironment = rulesScript->createEnvironment();
        playerEnvironment = playerScript->createEnvironment();
        menu = cBrastel2MenuScript::dataOf(menuEnvironment);
        menu->brastel2 = registry.game;
        menu->profile = &profile;
        menu->gameScriptEnvironment = rulesEnvironment;
        cBrastel2GameScript::dataOf(rulesEnvironment)->playerControlScriptEnvironment = playerEnvironment;
        profile.load("profiles.dat");   // no file manager: nothing is read or written
        profile.createProfile("Tester", 0);
        menuScript->init(menuEnvironment);
    }
    ~Brastel2MenuScript() override
    {
        menuScript->deleteEnvironment(menuEnvironment);
        rulesScript->deleteEnvironment(rulesEnvironment);
        playerScript->deleteEnvironment(playerEnvironment);
    }

    // Passes no argument text and hands back the script's raw answer. The tests tell a known
    // command (1), an unknown one (0) and an unfinished one (2) apart by it.
    int command(const char* name) { return menuScript->callFunction(menuEnvironment, name, nullptr); }

    cBrastel2ScriptKernel registry;
    cBrastel2Profile profile;
    IScript* menuScript;
    IScript* rulesScript;
    IScript* playerScript;
    IScriptEnvironment* menuEnvironment;
    IScriptEnvironment* rulesEnvironment;
    IScriptEnvironment* playerEnvironment;
    tBrastel2MenuScriptData* menu;
};

TEST_F(Brastel2MenuScript, CommandsReachTheRunningLevel)
{
    EXPECT_FLOAT_EQ(menu->showAchievementTimeLeft, 5.0f);
    EXPECT_TRUE(menu->wasPreviouslyConquered);
    tBrastel2GameScriptData* rules = cBrastel2GameScript::dataOf(rulesEnvironment);
    EXPECT_EQ(command("pauseGame"), 1);
    EXPECT_EQ(rules->paused, 1);
    EXPECT_EQ(command("unpauseGame"), 1);
    EXPECT_EQ(rules->isGlobalFadeInFinished, 1);
    EXPECT_EQ(command("noSuchCommand"), 0);
    // Without a level the flags are nowhere to be set.
    menu->gameScriptEnvironment = nullptr;
    // The answer stays 1 because the command itself is known; a missing level is not treated as an
    // unknown command.
    EXPECT_EQ(command("pauseGame"), 1);
    // The zombie switch waits for the next frame: 2, then 1.
    EXPECT_EQ(command("switchZombieMode"), 2);
    // callState remembers between calls that the switch has begun. The first call sets it to 1,
    // the second finishes and puts it back to 0.
    EXPECT_EQ(menu->callState, 1);
    EXPECT_EQ(command("switchZombieMode"), 1);
    EXPECT_EQ(menu->callState, 0);
}

TEST_F(Brastel2MenuScript, LivesCarryToTheNextCastleWithADifficultysMinimum)
{
    // Difficulty 0 lifts the lives to at least 5 and difficulty 1 to at least 4, so 2 becomes 5 or
    // 4 while 7 stays 7. From difficulty 2 on the count is carried unchanged, even when it is 0.
    struct tCase {
        int32_t difficulty;
        uint32_t life;
        uint32_t carried;
    } cases[] = {{0, 2, 5}, {0, 7, 7}, {1, 2, 4}, {2, 2, 2}, {3, 2, 2}, {3, 0, 0}};
    for (const tCase& c : cases) {
        profile.setDifficulty(c.difficulty);
        cBrastel2PlayerControlScript::dataOf(playerEnvironment)->life = c.life;
        menu->continueFlag = true;
        // Put back for each case, so that the 1 expected below is a fresh step from 0.
        menu->castleId = 0;
        EXPECT_EQ(command("killGame"), 1);
        EXPECT_EQ(menu->livesWhenContinuing, c.carried) << c.difficulty << " " << c.life;
        EXPECT_EQ(menu->castleId, 1);
    }
    // Without the continue flag nothing is carried and the castle stays.
    menu->continueFlag = false;
    // 9 is a marker that no case above produces, so finding it again shows that the field was not
    // written.
    menu->livesWhenContinuing = 9;
    command("killGame");
    EXPECT_EQ(menu->livesWhenContinuing, 9u);
    EXPECT_EQ(menu->castleId, 1);
}

TEST_F(Brastel2MenuScript, TheMapNamesALevelFileForEveryCastle)
{
    EXPECT_STREQ(cBrastel2MenuScript::levelFileOf(254, 0), "levels/green/tutorial/tutorial.kvl");
    EXPECT_STREQ(cBrastel2MenuScript::levelFileOf(13, 2), "levels/dark/05/dark_level_05.kvl");
    EXPECT_STREQ(cBrastel2MenuScript::levelFileOf(0, 0), "levels/green/12/green_level_12.kvl");
    uint32_t castles = 0;
    for (uint8_t t = 0; t < 17; ++t)
        for (uint8_t c = 0; c < profile.getNumTerritoryCastles(t); ++c)
            castles += cBrastel2MenuScript::levelFileOf(t, c) != nullptr;
    EXPECT_EQ(castles, 30u);
    EXPECT_TRUE(registry.log.lines.empty()) << registry.log.all();
    EXPECT_EQ(cBrastel2MenuScript::levelFileOf(0, 1), nullptr);
    EXPECT_EQ(cBrastel2MenuScript::levelFileOf(17, 0), nullptr);
    EXPECT_EQ(cBrastel2MenuScript::levelFileOf(0, 3), nullptr);
    // One entry for each failed lookup: castles 1 and 3 of territory 0, and territory 17, one past
    // the last. The log was empty before them.
    EXPECT_EQ(registry.log.count("ASSERT"), 3) << registry.log.all();
}

} // namespace cBrastel2MenuScriptTests
