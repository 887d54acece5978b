// The racing menu's message boxes, question box, typed cheats, unlock report and trophy room, in
// a real engine on the sample content, driven by keys as the menu's input component hands them
// over.

#include "cindervaleMenuFixture.h"
#include "support/cFileSizeLimit.h"
#include "cindervaleTestSupport.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleUnlockTables.h"
#include "engine/game/cindervale/cindervaleBlocks.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace cindervaleMenuBoxTests {

constexpr uint16_t ESC = 1, ENTER = 28, UP = 200, LEFT = 203, RIGHT = 205, DOWN = 208;
// From the main menu: FREE PLAY, down its rows (map, race, type, laps, opponents, difficulty) to
// START, and on to the car page.
constexpr uint16_t FREE_PLAY_TO_CAR_PAGE[] = {DOWN, ENTER, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER};

using cindervaleMenuTests::scanCode;

class CindervaleMenuBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine.ready())
            GTEST_SKIP() << "no window and graphics device";
        std::string options = engine.folder.read("ini/options.ini");
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"menu = 0", "menu = 1"}, {"menuSkip = 1", "menuSkip = 0"}})
            if (const size_t at = options.find(from); at != std::string::npos)
                options.replace(at, from.size(), to);
        engine.folder.write("ini/options.ini", options);
        game = engine.start("-autousertest");
        script = game->menuScript;
        environment = game->menuScriptComponent ? game->menuScriptComponent->getEnvironment() : nullptr;
        ASSERT_NE(environment, nullptr);
        menu = static_cast<tCindervaleMenuScriptData*>(environment->getParameter(cCindervaleMenuScript::STRUCT_NAME));
        profile = menu->profile;
        ASSERT_NE(profile, nullptr);
        ASSERT_TRUE(runUntil([&] { return idle() && page() == "MainMenu"; })) << engine.log.all();
    }
    bool runUntil(const std::function<bool()>& condition, int limit = 600)
    {
        for (int i = 0; i < limit; ++i) {
            if (condition())
                return true;
            engine.run(1);
        }
        return condition();
    }
    bool idle() { return !script->getActiveSequence() && menu->activeEventType == 0; }
    std::string page() { return script->getActivePage() ? script->getActivePage()->name : std::string(); }
    std::string point()
    {
        const tCindervaleMenuPage* active = script->getActivePage();
        return active && active->activePoint ? active->activePoint->id : std::string();
    }
    void key(uint16_t code)
    {
        script->handleKeyEvent(environment, code, FLT_MAX);
        ASSERT_TRUE(runUntil([&] { return idle(); })) << engine.log.all();
        engine.run(1);
    }
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            script->handleKeyEvent(environment, scanCode(*c), FLT_MAX);
        engine.run(1);
    }
    // Main menu, options, down to the trophy room and in.
    void openTrophyRoom()
    {
        for (uint16_t code : {DOWN, DOWN, DOWN, ENTER, DOWN, DOWN})
            key(code);
        ASSERT_EQ(point(), "opt_trophy");
        key(ENTER);
        ASSERT_EQ(page(), "TrophyRoom");
    }
    bool iconShown(const char* name)
    {
        IObject* object = menu->level ? menu->level->getObjectByName(name) : nullptr;
        auto* drawn = object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
        EXPECT_NE(drawn, nullptr) << name;
        return drawn && !drawn->isHidden();
    }
    // The profile as the file holds it now.
    cCindervaleProfile stored()
    {
        cCindervaleProfile file;
        file.load();
        return file;
    }

    cCindervaleEngine engine;
    cCindervale* game = nullptr;
    cCindervaleMenuScript* script = nullptr;
    IScriptEnvironment* environment = nullptr;
    tCindervaleMenuScriptData* menu = nullptr;
    cCindervaleProfile* profile = nullptr;
};

// ---- typed cheats -------------------------------------------------------------------------------

struct tCheatCase {
    const char* name;
    const char* code;
    const char* message;
    // Whether the stored profile holds what the cheat opened.
    std::function<bool(cCindervaleProfile&)> opened;
};

class CindervaleMenuCheat : public CindervaleMenuBoxes, public ::testing::WithParamInterface<tCheatCase> {};

const tCheatCase CHEATS[] = {
    {"Cars", "BRIGHTFERNOWL", "ALL CARS UNLOCKED!",
     [](cCindervaleProfile& p) {
         for (uint8_t car = 0; car < NUM_CINDERVALE_CARS; ++car)
             if (!p.getCarUnlockedByCheat(car))
                 return false;
         return true;
     }},
    {"Tracks", "QUIETMAPLEMISTS", "ALL TRACKS UNLOCKED!",
     [](cCindervaleProfile& p) {
         for (uint8_t race = 0; race < NUM_CAMPAIGN_RACES; ++race)
             if (!p.getRaceUnlockedByCheat(race))
                 return false;
         return true;
     }},
    {"Paints", "SILVERPEBBLESUNDERMOONS", "ALL PAINTS UNLOCKED!",
     [](cCindervaleProfile& p) {
         for (uint8_t car = 0; car < NUM_CINDERVALE_CARS; ++car)
             if (p.getCarNumUnlockedPaint(car) != NUM_CINDERVALE_PAINTS_PER_CAR)
                 return false;
         return true;
     }},
};

TEST_P(CindervaleMenuCheat, TypedOnAMenuPageOpensItsContentSavesItAndSaysSoInTheBox)
{
    const tCheatCase& c = GetParam();
    key(DOWN);
    {
        cCindervaleProfile before = stored();
        EXPECT_FALSE(c.opened(before));
    }
    type(c.code);
    EXPECT_EQ(page(), "MessageBox2");
    EXPECT_STREQ(menu->messageBoxLine0, c.message);
    EXPECT_STREQ(menu->messageBoxLine1, "");
    EXPECT_TRUE(c.opened(*profile));
    cCindervaleProfile after = stored();
    EXPECT_TRUE(c.opened(after));
    // The button confirms and goes back to the page and point the player typed on.
    EXPECT_EQ(point(), "ok");
    key(ENTER);
    EXPECT_EQ(page(), "MainMenu");
    EXPECT_EQ(point(), "main_freeplay");
    // Typed again it does the same again.
    type(c.code);
    EXPECT_EQ(page(), "MessageBox2");
    key(ESC);
    EXPECT_EQ(page(), "MainMenu");
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// Typed on the car page, whose Enter starts the race: the box opens over the page, and its Enter
// only goes back to the car; the key starts no race.
TEST_P(CindervaleMenuCheat, TypedOnTheCarPageOpensItsBoxWhoseEnterStartsNoRace)
{
    const tCheatCase& c = GetParam();
    cindervaleMenuTests::cCountingFunctor starts(menu);
    for (uint16_t code : FREE_PLAY_TO_CAR_PAGE)
        key(code);
    ASSERT_EQ(page(), "CarSelect");
    const std::string carPoint = point();
    type(c.code);
    EXPECT_EQ(page(), "MessageBox2");
    EXPECT_STREQ(menu->messageBoxLine0, c.message);
    key(ENTER);
    EXPECT_EQ(page(), "CarSelect");
    EXPECT_EQ(point(), carPoint);
    engine.run(10);
    EXPECT_EQ(starts.calls, 0);
    EXPECT_EQ(engine.log.count("startRaceSeq"), 0) << engine.log.all();
}

INSTANTIATE_TEST_SUITE_P(Codes, CindervaleMenuCheat, ::testing::ValuesIn(CHEATS),
                         [](const ::testing::TestParamInfo<tCheatCase>& info) { return std::string(info.param.name); });

TEST_F(CindervaleMenuBoxes, TheCarCheatOpensTheCarsOfTheCarPage)
{
    type("BRIGHTFERNOWL");
    key(ENTER);
    // Free play, down to its start, on to the car page: the next car is no longer skipped.
    for (uint16_t code : FREE_PLAY_TO_CAR_PAGE)
        key(code);
    ASSERT_EQ(page(), "CarSelect");
    key(RIGHT);
    EXPECT_EQ(menu->currCarID, 1);
}

TEST_F(CindervaleMenuBoxes, ACheatMatchesOnlyWhenTypedWholeAndStartsAgainOnTheLetterThatBrokeIt)
{
    // A wrong letter starts the code over.
    type("BRIGHTFERNX");
    type("OWL");
    EXPECT_EQ(page(), "MainMenu");
    EXPECT_EQ(profile->getCarUnlockedByCheat(14), 0);
    // A wrong letter that begins the code is its new start.
    type("BRIGHTFERNB");
    type("RIGHTFERNOWL");
    EXPECT_EQ(page(), "MessageBox2");
    EXPECT_EQ(profile->getCarUnlockedByCheat(14), 1);
    key(ENTER);
    // Keys that are neither letters nor digits leave the match where it is.
    type("QUIETMAP");
    for (uint16_t code : {DOWN, UP, LEFT, uint16_t{57}, uint16_t{156}})
        script->processCheatKey(code);
    EXPECT_EQ(profile->getRaceUnlockedByCheat(37), 0);
    type("LEMISTS");
    EXPECT_EQ(page(), "MessageBox2");
    EXPECT_EQ(profile->getRaceUnlockedByCheat(37), 1);
}

// The tracks' code ends in an S, the paints' begins with one: the paints' code typed right after
// the tracks' (their box confirmed between) opens the paints, and so does every later try.
TEST_F(CindervaleMenuBoxes, ACheatTypedRightAfterAnotherMatches)
{
    type("QUIETMAPLEMISTS");
    ASSERT_EQ(page(), "MessageBox2");
    EXPECT_STREQ(menu->messageBoxLine0, "ALL TRACKS UNLOCKED!");
    key(ENTER);
    ASSERT_EQ(page(), "MainMenu");
    type("SILVERPEBBLESUNDERMOONS");
    EXPECT_EQ(page(), "MessageBox2");
    EXPECT_STREQ(menu->messageBoxLine0, "ALL PAINTS UNLOCKED!");
    EXPECT_EQ(profile->getCarNumUnlockedPaint(0), NUM_CINDERVALE_PAINTS_PER_CAR);
    key(ENTER);
    type("SILVERPEBBLESUNDERMOONS");
    EXPECT_EQ(page(), "MessageBox2");
    key(ENTER);
    EXPECT_EQ(page(), "MainMenu");
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(CindervaleMenuBoxes, AddedCheatsKeepTheirOwnPositionsAndANullCodeNeverMatches)
{
    int calls[2] = {};
    auto count = [](void* counter, void*) { ++*static_cast<int*>(counter); };
    script->addCheat("A1", count, &calls[0], nullptr);
    script->addCheat(nullptr, count, &calls[1], nullptr);
    ASSERT_EQ(script->getCheats().size(), 5u);
    EXPECT_EQ(script->getCheats()[4].code, "");
    // The second A breaks the match and starts it again.
    for (uint16_t code : {scanCode('A'), scanCode('1'), scanCode('A'), scanCode('A'), scanCode('1'), scanCode('1')})
        script->processCheatKey(code);
    EXPECT_EQ(calls[0], 2);
    EXPECT_EQ(calls[1], 0);
}

// ---- message boxes ------------------------------------------------------------------------------

TEST_F(CindervaleMenuBoxes, TheNoticeBoxCutsItsLinesAndNamesItsButton)
{
    const std::string seventy(70, 'x');
    script->showMessageBox(menu, seventy.c_str(), "second");
    engine.run(1);
    EXPECT_EQ(page(), "MessageBox2");
    EXPECT_EQ(std::string(menu->messageBoxLine0), seventy.substr(0, 63));
    EXPECT_STREQ(menu->messageBoxLine1, "second");
    const tCindervaleMenuLabel* button = script->getActivePage()->findLabel("message2_03");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->value, "OK");
    // The cancel box keeps the lines as they stand.
    key(ENTER);
    script->showCancelPopup(menu);
    EXPECT_EQ(button->value, "CANCEL");
    EXPECT_STREQ(menu->messageBoxLine1, "second");
}

// A change of the profile that cannot be written (a full disk: a file-size limit below the
// file's size) is told on the menu's notice box, over the page where the player stands; further
// failures say nothing more until a save succeeds, and the next failure after it is told again.
TEST_F(CindervaleMenuBoxes, AProfileSaveThatFailsIsToldOnTheMenu)
{
    const auto failingSave = [&](uint8_t volume) {
        const cFileSizeLimit full(1024);
        ASSERT_TRUE(full.set);
        profile->setVolumes(volume, volume);
    };
    const std::string before = engine.folder.read("profiles.dat");
    failingSave(50);
    ASSERT_EQ(engine.folder.read("profiles.dat"), before) << "the save failed";
    engine.run(1);
    EXPECT_EQ(page(), "MessageBox2");
    EXPECT_STREQ(menu->messageBoxLine0, "THE PROFILES COULD NOT BE SAVED.");
    EXPECT_STREQ(menu->messageBoxLine1, "THE DISK MAY BE FULL OR WRITE-PROTECTED.");
    key(ENTER);
    EXPECT_EQ(page(), "MainMenu");

    failingSave(60);
    engine.run(2);
    EXPECT_EQ(page(), "MainMenu") << "told once until a save succeeds";
    profile->setVolumes(70, 70);
    engine.run(2);
    EXPECT_EQ(page(), "MainMenu");
    failingSave(80);
    engine.run(1);
    EXPECT_EQ(page(), "MessageBox2");
}

TEST_F(CindervaleMenuBoxes, TheWaitingBoxCountsTheSecondsLeft)
{
    for (const auto& [timer, shown] : {std::pair<float, const char*>{0.0f, "20"}, {12.3f, "7"}, {19.99f, "0"}, {25.0f, "0"}}) {
        menu->timer = timer;
        script->showWaitingForHostPopup(menu);
        EXPECT_EQ(page(), "MessageBox2");
        EXPECT_STREQ(menu->messageBoxLine1, shown) << timer;
    }
    EXPECT_STREQ(menu->messageBoxLine0, "WAITING FOR THE HOST ...");
}

TEST_F(CindervaleMenuBoxes, ABoxOpenedOverABoxStillReturnsToThePageThatOpenedTheFirst)
{
    key(DOWN);
    script->showMessageBox(menu, "one", "");
    script->showMessageBox(menu, "two", "");
    EXPECT_STREQ(menu->messageBoxLine0, "two");
    key(ENTER);
    EXPECT_EQ(page(), "MainMenu");
    script->showAreYouSureBox(menu, "sure?");
    script->showMessageBox(menu, "notice", "");
    key(ENTER);
    EXPECT_EQ(page(), "MainMenu");
    EXPECT_EQ(point(), "main_freeplay");
}

TEST_F(CindervaleMenuBoxes, QuitAsksAndOnlyYesQuits)
{
    key(UP);
    ASSERT_EQ(point(), "main_quit");
    key(ENTER);
    EXPECT_EQ(page(), "AreYouSureBox");
    EXPECT_STREQ(menu->areYouSureBoxMessage, "DO YOU REALLY WANT TO QUIT?");
    // "no" first: Enter or Esc go back to the question's page and point.
    EXPECT_EQ(point(), "no");
    key(ENTER);
    EXPECT_EQ(page(), "MainMenu");
    EXPECT_EQ(point(), "main_quit");
    key(ENTER);
    key(LEFT);
    EXPECT_EQ(point(), "yes");
    key(ESC);
    EXPECT_EQ(page(), "MainMenu");
    EXPECT_EQ(script->getActiveSequence(), nullptr);
    key(ENTER);
    key(LEFT);
    script->handleKeyEvent(environment, ENTER, FLT_MAX);
    ASSERT_NE(script->getActiveSequence(), nullptr);
    EXPECT_EQ(script->getActiveSequence()->name, "quitGameSeq");
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// ---- unlock report ------------------------------------------------------------------------------

TEST_F(CindervaleMenuBoxes, TheUnlockReportListsWhatTheSampleRulesOpenOnce)
{
    // The second map's first four races won (races 3, 4, 5 and 24): the sample rules open the
    // race three places on in the campaign from each (24 after 3, 25 after 4, the third map's
    // first and second, 18 and 19, after 5 and 24), and car 1 after race 24. The first map's
    // races open nothing.
    for (uint8_t race : {0, 1, 2, 3, 4, 5, 24})
        profile->setCampaignRaceCompleted(race);
    uint8_t cars[4], races[4], nCar = 0, nRace = 0;
    cCindervaleMenuScript::collectNewlyUnlockedItems(profile, cars, races, &nCar, &nRace);
    EXPECT_EQ(std::vector<uint8_t>(races, races + nRace), std::vector<uint8_t>({18, 19, 24, 25}));
    EXPECT_EQ(std::vector<uint8_t>(cars, cars + nCar), std::vector<uint8_t>({1}));
    EXPECT_EQ(cars[1], 255);
    // Reported once: saved with the profile.
    cCindervaleProfile file = stored();
    EXPECT_TRUE(file.getCampaignRaceUnlockedMessageShown(25));
    nCar = nRace = 0;
    cCindervaleMenuScript::collectNewlyUnlockedItems(profile, cars, races, &nCar, &nRace);
    EXPECT_EQ(nRace, 0);
    EXPECT_EQ(nCar, 0);

    // Races opened by the cheat are reported (four now, the rest marked); cars opened by it are not.
    type("QUIETMAPLEMISTS");
    type("BRIGHTFERNOWL");
    cCindervaleMenuScript::collectNewlyUnlockedItems(profile, cars, races, &nCar, &nRace);
    EXPECT_EQ(std::vector<uint8_t>(races, races + nRace), std::vector<uint8_t>({6, 7, 8, 9}));
    EXPECT_EQ(nCar, 0);
    EXPECT_TRUE(profile->getCampaignRaceUnlockedMessageShown(37));
}

// FOREST 1's card says what its win opens, and after the win the award lists just that: the car
// and the race that wait for it (the sample rules: car 2 and FOREST 4), but nothing a cheat had
// opened before, and nothing an earlier race opened.
TEST_F(CindervaleMenuBoxes, TheCardAndTheAwardNameOnlyWhatTheWinOpens)
{
    struct tCase {
        const char* cheats;
        const char* card;
        std::vector<uint8_t> cars, races;
    };
    const tCase cases[] = {{"", "UNLOCKS 1 CAR AND 1 TRACK", {2}, {26}},
                           {"QUIETMAPLEMISTS", "UNLOCKS 1 CAR", {2}, {}},
                           {"BRIGHTFERNOWL", "UNLOCKS 1 TRACK", {}, {26}},
                           {"QUIETMAPLEMISTSBRIGHTFERNOWL", "", {}, {}}};
    constexpr uint8_t CANYON_3 = 5, FOREST_1 = 18;
    const cCindervaleProfile::tProfile fresh = profile->active();
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.cheats);
        profile->active() = fresh;
        profile->setCampaignRaceCompleted(CANYON_3);
        if (*c.cheats) {
            type(c.cheats);
            ASSERT_EQ(page(), "MessageBox2");
            key(ENTER);
        }
        ASSERT_EQ(page(), "MainMenu");
        key(ENTER);
        ASSERT_EQ(page(), "Campaign");
        // Map button 6 is the third map, FOREST 1 its first race.
        script->changeMap(menu, "6");
        ASSERT_TRUE(runUntil([&] { return idle() && menu->raceInfoBoxAnimTimer >= 1.0f; }));
        ASSERT_EQ(menu->selectedLevelID, 2);
        EXPECT_STREQ(menu->raceAward0, c.card);
        key(ESC);
        ASSERT_EQ(page(), "MainMenu");

        uint8_t cars[4], races[4], nCar = 0, nRace = 0;
        // Driven and lost: nothing opened, though FOREST 1 itself waited for an earlier win.
        cCindervaleMenuScript::collectNewlyUnlockedItems(profile, cars, races, &nCar, &nRace, FOREST_1);
        EXPECT_EQ(nCar + nRace, 0);
        EXPECT_EQ(races[0], 255);
        // Won.
        profile->setCampaignRaceCompleted(FOREST_1);
        cCindervaleMenuScript::collectNewlyUnlockedItems(profile, cars, races, &nCar, &nRace, FOREST_1);
        EXPECT_EQ(std::vector<uint8_t>(cars, cars + nCar), c.cars);
        EXPECT_EQ(std::vector<uint8_t>(races, races + nRace), c.races);
    }
}

// ---- trophy room --------------------------------------------------------------------------------

TEST_F(CindervaleMenuBoxes, TheTrophyRoomListsTheRacesWithTheirResultsAndTotals)
{
    // Race 3 won with gold, race 4 driven but never finished, race 20 won with bronze, race 2
    // (never listed) won with gold: the totals count it all the same.
    profile->setCampaignRaceBestTime(3, 83.456f, 0.0f);
    profile->setCampaignRaceBestPosition(3, 1);
    profile->active().races[3].trophy = 3;
    profile->setCampaignRaceUsed(4);
    profile->setCampaignRaceBestPosition(20, 1);
    profile->active().races[20].trophy = 1;
    profile->setCampaignRaceBestPosition(2, 1);
    profile->active().races[2].trophy = 3;
    openTrophyRoom();
    EXPECT_EQ(menu->trophyListStartIdx, 3);
    EXPECT_STREQ(menu->trophyRaceName0, cindervaleLocText(menu->raceNames[3]));
    EXPECT_STREQ(menu->trophyBestTime0, "01:23:45");
    EXPECT_STREQ(menu->trophyPos0, "1");
    EXPECT_STREQ(menu->trophyTrophy0, "GOLD");
    EXPECT_STREQ(menu->trophyBestTime1, "--:--:--");
    EXPECT_STREQ(menu->trophyPos1, "-");
    EXPECT_STREQ(menu->trophyTrophy1, "");
    EXPECT_STREQ(menu->trophyRaceName5, cindervaleLocText(menu->raceNames[8]));
    EXPECT_STREQ(menu->trophyNumFirstPos, "FIRST PLACES: 3");
    EXPECT_STREQ(menu->trophyNumGoldTrophy, "GOLD TROPHIES: 2");
    EXPECT_FALSE(iconShown("trophy_icon_01a"));
    EXPECT_FALSE(iconShown("trophy_icon_01b"));
    EXPECT_TRUE(iconShown("trophy_icon_01c"));
    for (const char* hidden : {"trophy_icon_02a", "trophy_icon_02b", "trophy_icon_02c"})
        EXPECT_FALSE(iconShown(hidden)) << hidden;
    key(ESC);
    EXPECT_EQ(page(), "Options");
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(CindervaleMenuBoxes, TheTrophyListScrollsWithinTheRacesThatExist)
{
    profile->active().races[37].trophy = 2;
    openTrophyRoom();
    key(UP);
    EXPECT_EQ(menu->trophyListStartIdx, 3);
    for (int i = 0; i < 40; ++i)
        key(DOWN);
    EXPECT_EQ(menu->trophyListStartIdx, 32);
    EXPECT_STREQ(menu->trophyRaceName5, cindervaleLocText(menu->raceNames[37]));
    EXPECT_STREQ(menu->trophyTrophy5, "SILVER");
    EXPECT_TRUE(iconShown("trophy_icon_06b"));
    key(UP);
    EXPECT_EQ(menu->trophyListStartIdx, 31);
    EXPECT_STREQ(menu->trophyRaceName0, cindervaleLocText(menu->raceNames[31]));
    EXPECT_FALSE(iconShown("trophy_icon_06b"));
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(CindervaleMenuBoxes, AListStartOutsideTheRacesIsBroughtBackAndMissingRacesLeaveEmptyRows)
{
    openTrophyRoom();
    // The first races are never listed.
    menu->trophyListStartIdx = 0;
    script->refreshTrophyScreen(menu);
    EXPECT_EQ(menu->trophyListStartIdx, 3);
    EXPECT_STREQ(menu->trophyRaceName0, cindervaleLocText(menu->raceNames[3]));
    menu->trophyListStartIdx = 1000;
    script->refreshTrophyScreen(menu);
    EXPECT_EQ(menu->trophyListStartIdx, 32);
    // A race table shorter than the rows: the rows past its end are empty.
    const int32_t races = menu->nRaceProperty;
    menu->nRaceProperty = 7;
    script->refreshTrophyScreen(menu);
    menu->nRaceProperty = races;
    EXPECT_EQ(menu->trophyListStartIdx, 3);
    EXPECT_STREQ(menu->trophyRaceName3, cindervaleLocText(menu->raceNames[6]));
    EXPECT_STREQ(menu->trophyRaceName4, "");
    EXPECT_STREQ(menu->trophyBestTime5, "");
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

} // namespace cindervaleMenuBoxTests
