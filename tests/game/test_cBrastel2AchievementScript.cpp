// The second castle game's achievements decided from the named calls the level rules, the game
// class and the menu pages send: the thresholds, the statistics kept in the profile, and where
// an earned achievement's pop-up is queued (level rules, menu, or nowhere).

#include "brastel2TestSupport.h"

#include "engine/game/brastel2/cBrastel2AchievementScript.h"
#include "engine/game/brastel2/cBrastel2MenuScript.h"
#include "engine/game/brastel2/cBrastel2Profile.h"
#include "engine/script/cScriptComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cBrastel2AchievementScriptTests {

using namespace brastel2test;
using tAchievements = tBrastel2AchievementScriptData;

// A profile that keeps the progress it is shown, as "id value/maximum".
class cProgressProfile : public cBrastel2Profile {
public:
    void indicateAchievementProgress(uint8_t achievementId, uint32_t value, uint32_t maximum) override
    {
        progress.push_back(std::to_string(achievementId) + " " + std::to_string(value) + "/" + std::to_string(maximum));
    }
    std::vector<std::string> progress;
};

class Brastel2Achievements : public ::testing::Test {
protected:
    Brastel2Achievements()
    {
        profile.load("profiles.dat");   // no file manager: nothing is read or written
        profile.createProfile("Tester", 0);
        script = registry.script("brastel2AchievementScript");
        IScript* menuScript = registry.script("brastel2MenuScript");
        EXPECT_NE(script, nullptr);
        EXPECT_NE(menuScript, nullptr);
        environment = script->createEnvironment();
        menuEnvironment = menuScript->createEnvironment();
        data = cBrastel2AchievementScript::dataOf(environment);
        data->profile = &profile;
        data->menuScriptEnvironment = menuEnvironment;
        script->init(environment);
    }
    ~Brastel2Achievements() override
    {
        registry.script("brastel2MenuScript")->deleteEnvironment(menuEnvironment);
        script->deleteEnvironment(environment);
    }

    int call(const char* name, const char* text = "") { return script->callFunction(environment, name, text); }

    // The ids queued for a pop-up, in order.
    static std::vector<int> queued(const IScript::tArray& queue)
    {
        std::vector<int> ids;
        for (uint32_t i = 0; i < queue.nElem; ++i)
            ids.push_back(static_cast<const uint8_t*>(queue.data)[i]);
        return ids;
    }
    std::vector<int> menuQueue() const { return queued(cBrastel2MenuScript::dataOf(menuEnvironment)->unlockedAchievementQueue); }

    // Links the script to a level's rules as the game class does while a level runs.
    tBrastel2GameScriptData* linkLevel(uint8_t territory)
    {
        auto* system = registry.kernel.getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
        levelComponent = std::make_unique<cScriptComponent>();
        IScriptEnvironment* level = levelComponent->setResource(system->findScriptResource("brastel2LevelScript"));
        auto* rules = cBrastel2GameScript::dataOf(level);
        rules->currTerritory = territory;
        data->levelScriptComponent = levelComponent.get();
        return rules;
    }

    // One capture: the entities taken, then the check with the area share and flags.
    void capture(std::initializer_list<const char*> kinds, const char* check = "0.1, 0")
    {
        for (const char* kind : kinds)
            EXPECT_EQ(call("notifyCapture", kind), 1) << kind;
        EXPECT_EQ(call("checkAtCapture", check), 1);
    }

    cBrastel2ScriptKernel registry;
    cProgressProfile profile;
    IScript* script = nullptr;
    IScriptEnvironment* environment = nullptr;
    IScriptEnvironment* menuEnvironment = nullptr;
    tAchievements* data = nullptr;
    std::unique_ptr<cScriptComponent> levelComponent;
};

// A capture of 45 % of the area or more earns achievement 3, once; outside a level its pop-up
// goes to the menu's queue.
TEST_F(Brastel2Achievements, FortyFivePercentInOneCaptureEarnsAchievementThreeOnce)
{
    capture({}, "0.449, 0");
    EXPECT_FALSE(profile.getAchievementCompleted(3));
    EXPECT_TRUE(menuQueue().empty());
    capture({}, "0.45, 1");
    EXPECT_TRUE(profile.getAchievementCompleted(3));
    EXPECT_EQ(menuQueue(), std::vector<int>{3});
    capture({}, "0.9, 0");
    EXPECT_EQ(menuQueue(), std::vector<int>{3});   // held already: never queued again
    EXPECT_EQ(data->numCaptures, 3);
    EXPECT_EQ(registry.log.count("ASSERT"), 0) << registry.log.all();
}

// While a level runs the pop-up goes to the level rules' queue; the game class's and the menu
// pages' calls in the menu (or the tutorial, which is not linked) go to the menu's.
TEST_F(Brastel2Achievements, PopUpsQueueInTheLevelWhileLinkedElseInTheMenu)
{
    EXPECT_EQ(call("setHooligan"), 1);
    EXPECT_EQ(menuQueue(), std::vector<int>{15});
    tBrastel2GameScriptData* rules = linkLevel(0);
    EXPECT_EQ(call("setSuperCombo"), 1);
    EXPECT_EQ(call("notifyDestroy", "magicOrb"), 1);
    EXPECT_EQ(queued(rules->unlockedAchievementQueue), (std::vector<int>{8, 11}));
    EXPECT_EQ(menuQueue(), std::vector<int>{15});
    EXPECT_TRUE(profile.getAchievementCompleted(8));
    EXPECT_TRUE(profile.getAchievementCompleted(11));
    EXPECT_EQ(call("noSuchCall"), 0);
}

// Dragons: 5 at a hundred and then 6 at three hundred, both stored without a pop-up; between the
// goals the passed step is shown as progress.
TEST_F(Brastel2Achievements, DragonCountsEarnFiveAndSixWithoutAPopUp)
{
    struct tCase {
        int32_t before;
        bool heldFive;
        std::initializer_list<const char*> dragons;
        bool five, six;
        const char* progress;   // of 5 and 6
    };
    const tCase cases[] = {
        {95, false, {"dragonGreen", "dragonGreen", "dragonBone", "dragonBone", "dragonBlack", "dragonBlack"}, true, false, "6 100/300"},
        {83, false, {"dragonGreen", "dragonGreen", "dragonGreen", "dragonGreen", "dragonBone", "dragonBone",
                     "dragonBlack", "dragonBlack"}, false, false, "5 90/100"},
        {84, false, {"dragonGreen", "dragonRed"}, false, false, ""},   // red dragons are no part of the count
        {120, true, {"dragonGreen", "dragonBone", "dragonBlack", "dragonBlack", "dragonBlack"}, true, false, "6 125/300"},
        {298, true, {"dragonBlack", "dragonBlack"}, true, true, ""},
        {150, false, {"dragonBlack"}, true, false, ""},   // 6 waits for 5
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.before);
        cProgressProfile fresh;
        fresh.load("profiles.dat");
        fresh.createProfile("Tester", 0);
        data->profile = &fresh;
        fresh.setStatInt32Value(1, c.before);
        if (c.heldFive)
            fresh.setAchievementCompleted(5);
        capture(c.dragons);
        EXPECT_EQ(fresh.getAchievementCompleted(5), c.five);
        EXPECT_EQ(fresh.getAchievementCompleted(6), c.six);
        std::string shown;
        for (const std::string& line : fresh.progress)
            if (line[0] == '5' || line[0] == '6')
                shown += line;
        EXPECT_EQ(shown, c.progress);
        data->profile = &profile;
    }
    EXPECT_TRUE(menuQueue().empty());
}

// Towers of kind 1 count toward achievement 14 (at most 20); every tower counts in statistic 0.
TEST_F(Brastel2Achievements, OnlyKindOneTowersCountTowardTheTwentyButEveryTowerCounts)
{
    capture({"tower2"});
    EXPECT_EQ(profile.getStatInt32Value(0), 1);
    EXPECT_EQ(profile.getStatInt32Value(7), 0);
    EXPECT_EQ(call("notifyDestroy", "tower"), 1);
    EXPECT_EQ(profile.getStatInt32Value(0), 2);
    profile.setStatInt32Value(7, 3);
    capture({"tower1", "tower1", "tower0"});
    EXPECT_EQ(profile.getStatInt32Value(7), 5);
    EXPECT_EQ(profile.progress, std::vector<std::string>{"14 5/20"});
    profile.setStatInt32Value(7, 18);
    capture({"tower1", "tower1", "tower1"});
    EXPECT_EQ(profile.getStatInt32Value(7), 20);
    EXPECT_EQ(menuQueue(), std::vector<int>{14});
    EXPECT_EQ(profile.getStatInt32Value(0), 8);
}

// Powerup types: every third new type shows progress, the ninth earns 12; a number outside the
// types is reported and counts nothing.
TEST_F(Brastel2Achievements, PowerupCollectionShowsEveryThirdTypeAndEarnsTwelveAtNine)
{
    capture({"powerup1", "powerup2"});
    EXPECT_TRUE(profile.progress.empty());
    capture({"powerup3", "powerup3"});
    EXPECT_EQ(profile.progress, std::vector<std::string>{"12 3/9"});
    EXPECT_EQ(profile.getStatInt32Value(2), 4);
    capture({"powerup4", "powerup5", "powerup6", "powerup7", "powerup8"});
    EXPECT_FALSE(profile.getAchievementCompleted(12));
    capture({"powerup12"});
    EXPECT_TRUE(registry.log.contains("powerupId >= cBrastel2GameScriptNativeStruct::POWERUP_SPEED"));
    EXPECT_FALSE(profile.getAchievementCompleted(12));
    EXPECT_EQ(profile.getStatInt32Value(6), 510);
    capture({"powerup9"});
    EXPECT_TRUE(profile.getAchievementCompleted(12));
    EXPECT_EQ(profile.getStatInt32Value(6), tAchievements::POWERUP_MASK);
}

// The zoo: each of the six monster kinds sets its bit once; all six earn 4.
TEST_F(Brastel2Achievements, ZooCountsKindsAndEarnsFourWithAllSix)
{
    capture({"dragonGreen", "dragonGreen", "bloodBat"});
    EXPECT_EQ(profile.getStatInt32Value(3), 1 | 8);
    capture({"dragonGreen"});   // nothing new: no progress shown
    capture({"dragonBone", "dragonBlack", "patrol", "dragonRed"});
    EXPECT_TRUE(profile.getAchievementCompleted(4));
    std::string zoo;
    for (const std::string& line : profile.progress)
        if (line[0] == '4')
            zoo += line + ";";
    EXPECT_EQ(zoo, "4 2/6;");
    EXPECT_EQ(profile.getStatInt32Value(8), 7);   // monsters: every kind but red dragons
}

// A level's end adds its captures and one level played; a win checks the level's own rules.
TEST_F(Brastel2Achievements, LevelEndsCountCapturesAndLevelsAndWinsCheckTheLevel)
{
    tBrastel2GameScriptData* rules = linkLevel(8);
    rules->dragonsHarmed = true;
    rules->catapultsUsed = 0;
    capture({});
    capture({});
    EXPECT_EQ(call("checkAtWin"), 1);
    EXPECT_EQ(profile.getStatInt32Value(4), 2);
    EXPECT_EQ(profile.getStatInt32Value(5), 1);
    EXPECT_EQ(data->numCaptures, 0);
    // Territory 8 won in fewer than ten captures without a catapult; a dragon was harmed.
    EXPECT_EQ(queued(rules->unlockedAchievementQueue), (std::vector<int>{13, 23}));
    capture({});
    EXPECT_EQ(call("checkAtLose"), 1);
    EXPECT_EQ(profile.getStatInt32Value(4), 3);
    EXPECT_EQ(profile.getStatInt32Value(5), 2);
}

// Malformed texts are reported and change nothing that was not read.
TEST_F(Brastel2Achievements, MalformedCallTextsAreReportedWithoutHarm)
{
    EXPECT_EQ(call("checkAtCapture", "none"), 1);
    EXPECT_TRUE(registry.log.contains("succesRead == 2"));
    EXPECT_FALSE(profile.getAchievementCompleted(3));
    EXPECT_EQ(call("notifyTravel", "far"), 1);
    EXPECT_TRUE(registry.log.contains("result == 1"));
    EXPECT_FLOAT_EQ(profile.getStatFloatValue(0), 0.0f);
    EXPECT_EQ(call("notifyCapture", "somethingElse"), 1);
    EXPECT_EQ(call("notifyDestroy", "wall"), 1);
    EXPECT_EQ(profile.getStatInt32Value(0), 0);
    // 3520 units are one unit of distance; a thousand earn 17.
    EXPECT_EQ(call("notifyTravel", "3600000"), 1);
    EXPECT_TRUE(profile.getAchievementCompleted(17));
}

} // namespace cBrastel2AchievementScriptTests
