// The second castle game's menu pages without a menu: the campaign's unlock and walking tables,
// the territory outline read from a graph, the map's powerup panel, the play button and message
// boxes, and a new player's name typed on the profiles page.

#include "brastel2TestSupport.h"

#include "engine/base/cGraph.h"
#include "engine/game/brastel2/cBrastel2MenuMainMenuPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuMapPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuProfilePageScript.h"
#include "engine/game/brastel2/cBrastel2MenuTerritoryButtonScript.h"
#include "engine/game/brastel2/cBrastel2Profile.h"
#include "engine/game/common/castleScripts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace cBrastel2MenuPagesTests {

using namespace brastel2test;
using tButton = cBrastel2MenuTerritoryButtonScript;

class Brastel2MenuPages : public ::testing::Test {
protected:
    Brastel2MenuPages()
    {
        profile.load("profiles.dat");   // no file manager: nothing is read or written
        profile.createProfile("Tester", 0);
    }

    // A script's environment, deleted with the fixture.
    IScriptEnvironment* environmentOf(const char* scriptName)
    {
        IScript* script = registry.script(scriptName);
        EXPECT_NE(script, nullptr) << scriptName;
        IScriptEnvironment* environment = script ? script->createEnvironment() : nullptr;
        if (environment)
            made.emplace_back(script, environment);
        return environment;
    }
    ~Brastel2MenuPages() override
    {
        for (auto& [script, environment] : made)
            script->deleteEnvironment(environment);
    }

    cBrastel2ScriptKernel registry;
    cBrastel2Profile profile;
    std::vector<std::pair<IScript*, IScriptEnvironment*>> made;
};

TEST_F(Brastel2MenuPages, TerritoriesUnlockByTheCampaignsRule)
{
    auto unlocked = [this] {
        std::string open;
        for (uint8_t t = 0; t < 17; ++t)
            if (tButton::isTerritoryUnlocked(&profile, t))
                open += std::to_string(t) + " ";
        return open;
    };
    EXPECT_EQ(unlocked(), "0 ");
    EXPECT_TRUE(tButton::isTerritoryUnlocked(&profile, 254));
    EXPECT_FALSE(tButton::isTerritoryUnlocked(&profile, 17));
    struct tCase {
        uint8_t won;
        const char* open;
    };
    // Each territory won in the campaign's order, with what is open afterwards.
    const tCase cases[] = {
        {0, "0 1 "},
        {1, "0 1 2 "},
        {2, "0 1 2 3 4 "},
        {4, "0 1 2 3 4 5 "},
        {5, "0 1 2 3 4 5 6 9 "},
        {6, "0 1 2 3 4 5 6 9 "},   // 7 needs 3 as well
        {3, "0 1 2 3 4 5 6 7 9 "},
        {7, "0 1 2 3 4 5 6 7 9 "}, // 8 needs 9 as well
        {9, "0 1 2 3 4 5 6 7 8 9 "},
        {8, "0 1 2 3 4 5 6 7 8 9 10 "},
        {10, "0 1 2 3 4 5 6 7 8 9 10 12 "},
        {12, "0 1 2 3 4 5 6 7 8 9 10 12 14 "},
        {14, "0 1 2 3 4 5 6 7 8 9 10 11 12 14 "},
        {11, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 "},
        {15, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 "},   // 16 needs 13 as well
        {13, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 "},
    };
    for (const tCase& c : cases) {
        profile.setTerritoryCompleted(c.won);
        EXPECT_EQ(unlocked(), c.open) << "after winning " << int(c.won);
    }
    // The rule reads the profile's difficulty: another difficulty starts from scratch.
    profile.setDifficulty(2);
    EXPECT_EQ(unlocked(), "0 ");
}

TEST_F(Brastel2MenuPages, KeysWalkTheMapByTheNavigationTable)
{
    struct tCase {
        uint8_t from;
        tButton::tDirection direction;
        uint8_t to;
    };
    const tCase cases[] = {
        {0, tButton::UP, 2},      {0, tButton::DOWN, 254},  {0, tButton::LEFT, 0},    {0, tButton::RIGHT, 1},
        {1, tButton::RIGHT, 254}, {1, tButton::UP, 9},      {7, tButton::UP, 7},      {8, tButton::LEFT, 6},
        {11, tButton::DOWN, 12},  {12, tButton::DOWN, 12},  {15, tButton::UP, 16},    {16, tButton::DOWN, 15},
        {254, tButton::UP, 1},    {254, tButton::LEFT, 0},  {254, tButton::RIGHT, 254}, {200, tButton::UP, 200},
    };
    for (const tCase& c : cases)
        EXPECT_EQ(tButton::neighbourOf(c.from, c.direction), c.to) << int(c.from) << " direction " << c.direction;
    float x = 0, y = 0;
    ASSERT_TRUE(tButton::anchorOf(254, x, y));
    EXPECT_FLOAT_EQ(x, 647.0f);
    EXPECT_FLOAT_EQ(y, 112.0f);
    ASSERT_TRUE(tButton::anchorOf(16, x, y));
    EXPECT_FLOAT_EQ(x, 1088.0f);
    EXPECT_FALSE(tButton::anchorOf(17, x, y));
}

// A graph of the points, each linked to the next ones the links name.
struct tGraphCase {
    const char* what;
    int nodes;
    std::vector<std::pair<int, int>> links;
    uint32_t room;
    bool valid;
};

TEST_F(Brastel2MenuPages, TerritoryOutlineWalksStayInsideTheGraphAndTheArray)
{
    const tGraphCase cases[] = {
        {"closed square", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, 4, true},
        {"open chain", 4, {{0, 1}, {1, 2}, {2, 3}}, 4, false},
        {"node with two links", 4, {{0, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 0}}, 4, false},
        {"loop that misses the first node", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 1}}, 4, false},
        {"two loops", 4, {{0, 1}, {1, 0}, {2, 3}, {3, 2}}, 4, false},
        {"more nodes than room", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, 3, false},
    };
    for (const tGraphCase& c : cases) {
        cGraph graph;
        for (int i = 0; i < c.nodes; ++i)
            graph.addNode(glm::vec4(float(i), float(i * 2), 0.0f, 1.0f));
        for (auto [a, b] : c.links)
            graph.linkNodes(a, b);
        // A guard element past the room shows a walk that writes too far.
        std::vector<glm::vec4> points(c.room + 1, glm::vec4(-7.0f));
        uint32_t count = 99;
        EXPECT_EQ(tButton::readOutline(&graph, points.data(), c.room, count), c.valid) << c.what;
        EXPECT_EQ(points[c.room], glm::vec4(-7.0f)) << c.what;
        EXPECT_LE(count, c.room) << c.what;
        if (c.valid) {
            EXPECT_EQ(count, 4u);
            EXPECT_EQ(points[3], glm::vec4(3.0f, 6.0f, 0.0f, 0.0f));
        }
    }
    uint32_t count = 1;
    EXPECT_FALSE(tButton::readOutline(nullptr, nullptr, 0, count));
    EXPECT_EQ(count, 0u);
}

TEST_F(Brastel2MenuPages, TerritoryButtonAnswersByTheProfile)
{
    IScriptEnvironment* environment = environmentOf("brastel2MenuTerritoryButtonScript");
    tButton::tData* button = tButton::dataOf(environment);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->fadeInRenderComponents.nAllocatedElem, 4u);
    button->profile = &profile;
    IScript* script = registry.script("brastel2MenuTerritoryButtonScript");
    EXPECT_EQ(script->callFunction(environment, "isTerritoryUnlocked", "0"), 1);
    EXPECT_EQ(script->callFunction(environment, "isTerritoryUnlocked", "1"), -1);
    profile.setTerritoryCompleted(0);
    EXPECT_EQ(script->callFunction(environment, "isTerritoryUnlocked", "1"), 1);
    // Without an outline no point hits the territory.
    EXPECT_EQ(script->callFunction(environment, "onMouseClick", "0.3, 0.8"), -1);
    EXPECT_EQ(script->callFunction(environment, "onMouseEnter", "0.3, 0.8"), -1);
    // Only a press moves; other events are taken without effect, other keys refused.
    button->territoryId = 0;
    EXPECT_EQ(script->callFunction(environment, "handleKeyEvent", "200, 4"), 1);
    EXPECT_EQ(script->callFunction(environment, "handleKeyEvent", "30, 1"), -1);
    EXPECT_EQ(script->callFunction(environment, "noSuchCall", ""), 0);
}

TEST_F(Brastel2MenuPages, MapPanelNamesThePowerupAndFadesOutFromWhereItIs)
{
    const int expected[17] = {5, 4, 2, -1, 1, 8, 7, 3, -1, 6, -1, -1, -1, -1, -1, -1, -1};
    for (uint8_t t = 0; t < 17; ++t)
        EXPECT_EQ(cBrastel2MenuMapPageScript::powerupOfTerritory(t), expected[t]) << int(t);
    IScriptEnvironment* environment = environmentOf("brastel2MapPageScript");
    cBrastel2MenuMapPageScript::tData* map = cBrastel2MenuMapPageScript::dataOf(environment);
    ASSERT_NE(map, nullptr);
    IScript* script = registry.script("brastel2MapPageScript");
    // Closing with the timer at 0 fades out from full; closing during the fade-in from where it is.
    EXPECT_EQ(script->callFunction(environment, "onCloseClick", ""), 1);
    EXPECT_EQ(map->powerupFadeState, cBrastel2MenuMapPageScript::PANEL_FADING_OUT);
    EXPECT_FLOAT_EQ(map->powerupFadeTimer, 0.5f);
    map->powerupFadeState = cBrastel2MenuMapPageScript::PANEL_FADING_IN;
    map->powerupFadeTimer = 0.2f;
    script->callFunction(environment, "onCloseClick", "");
    EXPECT_FLOAT_EQ(map->powerupFadeTimer, 0.2f);
    // Direction keys on the back button go to the territories; others are refused.
    EXPECT_EQ(script->callFunction(environment, "backButtonOnKey", "208"), 1);
    EXPECT_EQ(script->callFunction(environment, "backButtonOnKey", "455"), 1);
    EXPECT_EQ(script->callFunction(environment, "backButtonOnKey", "28"), -1);
    map->active = 1;
    EXPECT_EQ(script->callFunction(environment, "onHide", ""), 1);
    EXPECT_EQ(map->active, 0);
    EXPECT_FLOAT_EQ(map->powerupFadeTimer, 0.0f);
}

TEST_F(Brastel2MenuPages, MessageBoxesChangeTheProfile)
{
    IScriptEnvironment* tutorial = environmentOf("brastel2MenuMsgBoxSelectTutorialScript");
    IScriptEnvironment* progress = environmentOf("brastel2MenuMsgBoxDeleteProgressScript");
    setParameter<IBrastel2Profile*>(tutorial, "profile", &profile);
    setParameter<IBrastel2Profile*>(progress, "profile", &profile);
    profile.setTutorialState(IBrastel2Profile::TUTORIAL_STATE_DONE);
    EXPECT_EQ(registry.script("brastel2MenuMsgBoxSelectTutorialScript")->callFunction(tutorial, "setTutorialSkipped", ""), 1);
    EXPECT_EQ(profile.getTutorialState(), IBrastel2Profile::TUTORIAL_STATE_SKIPPED);
    EXPECT_EQ(registry.script("brastel2MenuMsgBoxSelectTutorialScript")->callFunction(tutorial, "other", ""), 0);

    profile.setDifficulty(1);
    profile.setTerritoryCompleted(0);
    profile.setDifficulty(2);
    profile.setTerritoryCompleted(0);
    setParameter<int32_t>(progress, "difficulty", 1);
    EXPECT_EQ(registry.script("brastel2MenuMsgBoxDeleteProgressScript")->callFunction(progress, "deleteProgress", ""), 1);
    EXPECT_TRUE(profile.getTerritoryCompleted(0));
    profile.setDifficulty(1);
    EXPECT_FALSE(profile.getTerritoryCompleted(0));
}

TEST_F(Brastel2MenuPages, PlayButtonAndMainMenuFollowThePlayer)
{
    IScriptEnvironment* button = environmentOf("brastel2MenuNewGameButtonScript");
    setParameter<IBrastel2Profile*>(button, "profile", &profile);
    // Without the button's picture in a level the calls still answer.
    EXPECT_EQ(registry.script("brastel2MenuNewGameButtonScript")->callFunction(button, "select", ""), 1);
    EXPECT_EQ(registry.script("brastel2MenuNewGameButtonScript")->callFunction(button, "onClick", ""), 1);
    IScriptEnvironment* page = environmentOf("brastel2MenuMainMenuPageScript");
    cBrastel2MenuMainMenuPageScript::tData* mainMenu = cBrastel2MenuMainMenuPageScript::dataOf(page);
    ASSERT_NE(mainMenu, nullptr);
    registry.script("brastel2MenuMainMenuPageScript")->init(page);
    // The default configuration: all clouds drift right.
    EXPECT_FLOAT_EQ(mainMenu->cloudBigSpeedMin, 20.0f);
    EXPECT_FLOAT_EQ(mainMenu->cloudSmallYMax, 650.0f);
    EXPECT_EQ(registry.script("brastel2MenuMainMenuPageScript")->callFunction(page, "onShow", ""), 1);
    EXPECT_EQ(registry.script("brastel2MenuMainMenuPageScript")->callFunction(page, "other", ""), 0);
}

// Typing a name: key codes of a keyboard, pressed (1) with no modifier.
int typeKey(IScript* script, IScriptEnvironment* environment, int key, int event = 1, int modifiers = 0)
{
    const std::string text = std::to_string(key) + ", " + std::to_string(event) + ", " + std::to_string(modifiers);
    return script->callFunction(environment, "handleKeyEvent", text.c_str());
}

TEST_F(Brastel2MenuPages, ANewPlayersNameHoldsAtMostTenCharacters)
{
    IScript* script = registry.script("brastel2MenuProfilePageScript");
    IScriptEnvironment* page = environmentOf("brastel2MenuProfilePageScript");
    setParameter<IBrastel2Profile*>(page, "profile", &profile);
    // Not typing: keys are refused.
    EXPECT_EQ(typeKey(script, page, 30), -1);
    // Field 1 offers a new player; choosing it opens the input with the cursor.
    EXPECT_EQ(script->callFunction(page, "selectProfile", "1"), 1);
    ASSERT_EQ(valueOf<int32_t>(page, "hasActiveInput"), 1);
    auto name = [page] { return std::string(static_cast<const char*>(page->getParameter("profileName1"))); };
    EXPECT_EQ(name(), " ");
    // Backspace on the bare cursor does nothing.
    EXPECT_EQ(typeKey(script, page, 14), 1);
    EXPECT_EQ(name(), " ");
    // Shift makes capitals; eleven letters give ten.
    EXPECT_EQ(typeKey(script, page, 30, 1, 4), 1);   // A
    for (int key : {31, 32, 33, 34, 35, 36, 37, 38, 16, 17})   // s d f g h j k l q w
        EXPECT_EQ(typeKey(script, page, key), 1);
    EXPECT_EQ(name(), "Asdfghjklq ");
    EXPECT_EQ(typeKey(script, page, 14), 1);
    EXPECT_EQ(name(), "Asdfghjkl ");
    EXPECT_EQ(typeKey(script, page, 3), 1);   // 2
    // Keys that type nothing and are no command are refused; arrows are swallowed.
    EXPECT_EQ(typeKey(script, page, 59), -1);
    EXPECT_EQ(typeKey(script, page, 200), 1);
    // Enter confirms: a second player with the name, now the current one.
    EXPECT_EQ(typeKey(script, page, 28), 1);
    EXPECT_EQ(valueOf<int32_t>(page, "hasActiveInput"), 0);
    ASSERT_EQ(profile.getNumPlayers(), 2u);
    EXPECT_STREQ(profile.getName(1), "Asdfghjkl2");
    EXPECT_EQ(profile.getCurrentPlayer(), 1);
}

TEST_F(Brastel2MenuPages, AHeldKeyRepeatsAfterTheDelay)
{
    IScript* script = registry.script("brastel2MenuProfilePageScript");
    IScriptEnvironment* page = environmentOf("brastel2MenuProfilePageScript");
    setParameter<IBrastel2Profile*>(page, "profile", &profile);
    script->callFunction(page, "selectProfile", "1");
    typeKey(script, page, 30);
    // Held, the key is swallowed until both timers have run out; then it types again.
    setParameter<float>(page, "delayTimer", 0.5f);
    setParameter<float>(page, "repeatTimer", 0.01f);
    typeKey(script, page, 30, 2);
    EXPECT_STREQ(static_cast<const char*>(page->getParameter("profileName1")), "a ");
    setParameter<float>(page, "repeatTimer", 0.05f);
    typeKey(script, page, 30, 2);
    EXPECT_STREQ(static_cast<const char*>(page->getParameter("profileName1")), "aa ");
    typeKey(script, page, 30, 4);
    EXPECT_FLOAT_EQ(valueOf<float>(page, "delayTimer"), 0.0f);
}

} // namespace cBrastel2MenuPagesTests
