// The racing game's race started from its menu in a real engine: the first campaign race chosen
// with the menu's keys opens on its cut scene, then is the same race as one the options start
// directly (cars, HUD, countdown, driving), and a race's end leads through the summary and the
// award screen back to the menu, which keeps the trophy the award screen gave.

#include "cindervaleHudPicture.h"
#include "cindervaleTestSupport.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleAchievementScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleCountdown.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervalePause.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/game/cindervale/cindervaleLimits.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/game/common/castleScripts.h"

#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cCrashReport.h"
#include "platform/crash/platformCrash.h"

#include "support/sdlEvents.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace cindervaleRaceFromMenuTests {

using tLoop = cCindervaleLoopScriptNativeStruct::tStruct;
constexpr uint16_t ESC = 1, ENTER = 28, UP = 200, LEFT = 203, RIGHT = 205, DOWN = 208;

class CindervaleRaceFromMenu : public ::testing::Test {
protected:
    explicit CindervaleRaceFromMenu(cCindervaleEngine::tSize size = cCindervaleEngine::SMALL, const char* options = "")
        : engine(options, size)
    {
    }
    void SetUp() override
    {
        if (!engine.ready())
            GTEST_SKIP() << "no window and graphics device";
        std::string options = engine.folder.read("ini/options.ini");
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"menu = 0", "menu = 1"}, {"menuSkip = 1", "menuSkip = 0"}})
            if (const size_t at = options.find(from); at != std::string::npos)
                options.replace(at, from.size(), to);
        engine.folder.write("ini/options.ini", options);
        game = engine.start("");
        script = game->menuScript;
        environment = game->menuScriptComponent->getEnvironment();
        menu = static_cast<tCindervaleMenuScriptData*>(environment->getParameter(cCindervaleMenuScript::STRUCT_NAME));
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
        const auto* active = script->getActivePage();
        return active && active->activePoint ? active->activePoint->id : std::string();
    }
    void key(uint16_t code)
    {
        script->handleKeyEvent(environment, code, FLT_MAX);
        ASSERT_TRUE(runUntil([&] { return idle(); }, 2000)) << engine.log.all();
        engine.run(1);
    }
    // Main menu, campaign, the first map (a new profile's campaign opens on the second, where
    // its first race still to drive is), its race: the first map's race starts with the
    // profile's car.
    void startTheFirstMapsRace()
    {
        key(ENTER);
        key(LEFT);
        ASSERT_EQ(menu->selectedLevelID, 0);
        key(DOWN);
        key(ENTER);
    }
    // Main menu, campaign (a new profile's opens on the second map's first race, race 3), that
    // race, the car page and its START; the race's tutorial counts as seen.
    void startTheSecondMapsFirstRace()
    {
        menu->profile->setRaceModeTutorialShown(0);
        key(ENTER);
        ASSERT_EQ(menu->currRaceID, 3);
        key(DOWN);
        key(ENTER);
        ASSERT_EQ(page(), "CarSelect");
        key(ENTER);
    }
    static tLoop* loop() { return static_cast<tLoop*>(cindervaleLoopScriptStruct); }
    // The race's cut scene plays until a key: Enter through the window, as a player presses it.
    void pressThroughTheCutScene()
    {
        ASSERT_TRUE(runUntil([&] { return loop() && loop()->cutSceneStarted == 1; })) << engine.log.all();
        sdlEvents::pushWindowEvent(window(), SDL_WINDOWEVENT_FOCUS_GAINED);
        sdlEvents::pushKey(window(), SDL_SCANCODE_RETURN, true);
        engine.run(2);
        sdlEvents::pushKey(window(), SDL_SCANCODE_RETURN, false);
        ASSERT_TRUE(runUntil([&] { return loop()->cutSceneStarted == 2; })) << engine.log.all();
    }
    platform::tWindow* window() const
    {
        const tPerspectiveWindowData* data = engine.perspective->getWindowData();
        return data && data->renderWindowData ? data->renderWindowData->hwnd : nullptr;
    }

    cCindervaleEngine engine;
    cCindervale* game = nullptr;
    cCindervaleMenuScript* script = nullptr;
    IScriptEnvironment* environment = nullptr;
    tCindervaleMenuScriptData* menu = nullptr;
};

TEST_F(CindervaleRaceFromMenu, TheFirstCampaignRaceShowsItsRaceScreenCountsDownAndGivesControl)
{
    startTheFirstMapsRace();
    ASSERT_TRUE(engine.log.contains("Race on <levels/oval_01.kvl> assembled")) << engine.log.all();
    ASSERT_EQ(game->menuActive, 0);
    ASSERT_NE(loop(), nullptr);
    ASSERT_NE(loop()->cutSceneData, nullptr) << "a race from the menu has its cut scene";
    auto* countdown = dynamic_cast<cCindervaleCountdown*>(game->countdown);
    ASSERT_NE(countdown, nullptr);
    const auto* player = game->playerCar->controlComponent->getCarData();

    // The cut scene plays the ring's cameras, the race waiting behind it with its race screen
    // hidden, until a key. Then the race screen shows, the player's own camera looks on and the
    // countdown runs to START.
    ASSERT_TRUE(runUntil([&] { return loop()->cutSceneStarted == 1; })) << engine.log.all();
    engine.run(30);
    EXPECT_EQ(loop()->cutSceneStarted, 1);
    EXPECT_EQ(std::string(loop()->activeCameraName).rfind("cutscene_", 0), 0u) << loop()->activeCameraName;
    EXPECT_EQ(cindervaleGetNumber(loop()->hudEnvironment, "visible"), 0.0f);
    EXPECT_EQ(player->haveControl, 0);
    pressThroughTheCutScene();
    int32_t startedRace = 0;
    for (int frame = 0; frame < 400 && !player->haveControl; ++frame) {
        engine.run(1);
        startedRace = startedRace || countdown->countdownState == cCindervaleCountdown::SHOWING_START;
    }
    EXPECT_EQ(loop()->cutSceneStarted, 2);
    EXPECT_EQ(loop()->paused, 0);
    EXPECT_EQ(loop()->carCameraStarted, 2);
    EXPECT_STREQ(loop()->activeCameraName, "Player_followCamera0");
    EXPECT_EQ(cindervaleGetNumber(loop()->hudEnvironment, "visible"), 1.0f);
    EXPECT_TRUE(startedRace);
    EXPECT_EQ(player->haveControl, 1);
    EXPECT_EQ(player->hideCar, 0);
    EXPECT_EQ(loop()->carVisible[0], 1);
    // Every part of the race screen is found (its status lines among them).
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
    // The car the menu names rolls on its own wheels.
    EXPECT_FALSE(engine.log.contains("Failed to load geometry")) << engine.log.all();
    // Nothing the race's views list stands out of their reach, where its squared distance would
    // overflow under the crash report: not the menu's objects, not a marker, flare or camera.
    for (int frame = 0; frame < 120; ++frame)
        engine.run(1);
    EXPECT_FALSE(engine.log.contains("beyond the reach of any view")) << engine.log.all();
}

// The keys a player presses reach the car of a race the menu started: the key events go through
// the window's message pump, the input system and the car's key map, never to the car's block.
TEST_F(CindervaleRaceFromMenu, ThePlayersCarAnswersUpHeldOnceTheCountdownGivesControl)
{
    startTheFirstMapsRace();
    ASSERT_TRUE(engine.log.contains("Race on <levels/oval_01.kvl> assembled")) << engine.log.all();
    const auto* player = game->playerCar->controlComponent->getCarData();
    pressThroughTheCutScene();
    ASSERT_TRUE(runUntil([&] { return player->haveControl == 1; }, 600)) << engine.log.all();
    sdlEvents::pushWindowEvent(window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    const glm::vec3 start(player->worldPosition[0], player->worldPosition[1], player->worldPosition[2]);
    // Three seconds of Up held, in frames of 30 ms.
    sdlEvents::pushKey(window(), SDL_SCANCODE_UP, true);
    engine.run(100);
    const float speed = player->velocity;
    const glm::vec3 end(player->worldPosition[0], player->worldPosition[1], player->worldPosition[2]);
    sdlEvents::pushKey(window(), SDL_SCANCODE_UP, false);
    engine.run(1);
    EXPECT_GT(speed, 8.0f);
    EXPECT_GT(glm::length(end - start), 10.0f) << "speed " << speed;
    EXPECT_EQ(player->aiControl, 0);
}

// Free play as its page offers it: a knockout race against three opponents at the hard
// difficulty, chosen with the page's rows and started from its START and the car page, has three
// opponents in the hard cars, tuned as "ini/freePlay.ini" tunes hard knockout opponents, and a
// lap for each of them and one more.
TEST_F(CindervaleRaceFromMenu, AFreePlayRaceHasTheOpponentsDifficultyAndTypeItsPageChose)
{
    key(DOWN);
    key(ENTER);
    ASSERT_EQ(page(), "FreePlay");
    // Down to each row and Right as often as its choice takes: knockout, three opponents (each
    // a lap more in a knockout race), hard.
    const std::pair<const char*, int> choices[] = {{"fp_type", 1}, {"fp_opponents", 3}, {"fp_difficulty", 2}};
    for (const auto& [row, rights] : choices) {
        for (int i = 0; i < 8 && point() != row; ++i)
            key(DOWN);
        ASSERT_EQ(point(), row);
        for (int i = 0; i < rights; ++i)
            key(RIGHT);
    }
    EXPECT_EQ(menu->freePlayRaceType, 1);
    EXPECT_EQ(menu->freePlayAiPlayers, 3);
    EXPECT_EQ(menu->freePlayLaps, 4);
    EXPECT_EQ(menu->freePlayAiDifficulty, 2);
    key(DOWN);
    ASSERT_EQ(point(), "fp_start");
    key(ENTER);
    ASSERT_EQ(page(), "CarSelect");
    key(ENTER);
    ASSERT_TRUE(runUntil([&] { return engine.log.contains("Race on <"); })) << engine.log.all();
    ASSERT_TRUE(engine.log.contains("assembled: 4 cars.")) << engine.log.all();

    EXPECT_EQ(game->raceType, 1);
    ASSERT_NE(loop(), nullptr);
    EXPECT_EQ(loop()->raceMode, 1);
    auto* laps = static_cast<int32_t*>(cindervaleLoopScriptComponent->getEnvironment()->getParameter("laps"));
    ASSERT_NE(laps, nullptr);
    EXPECT_EQ(*laps, 4);
    ASSERT_EQ(game->cars.size(), 4u);
    auto* config = dynamic_cast<cCindervaleRaceConfig*>(game->raceConfig);
    ASSERT_NE(config, nullptr);
    for (uint8_t i = 0; i < 3; ++i) {
        const std::string car = config->getAiOpponentCarName(i) ? config->getAiOpponentCarName(i) : "";
        int model = -1;
        for (int m = 0; m < NUM_CINDERVALE_CARS; ++m)
            if (car == cindervaleCarNames[m])
                model = m;
        EXPECT_GE(model, 10) << "opponent " << int(i) << " drives " << car << ", not a hard car";
        const auto* opponent = game->cars[i + 1]->controlComponent->getCarData();
        EXPECT_EQ(opponent->aiControl, 1);
        // The hard knockout opponents' tuning in the sample's free play file.
        EXPECT_EQ(opponent->chanceToGetScoreInPercentage, 90) << int(i);
        EXPECT_FLOAT_EQ(opponent->scoreMultiplier, 1.5f) << int(i);
        EXPECT_EQ(opponent->drivingStyle, 1) << int(i);
    }
    // Each opponent by the name the free play file gives its place.
    const char* const names[] = {"Vance", "Petra", "Soren"};
    for (uint8_t i = 0; i < 3; ++i)
        EXPECT_STREQ(loop()->playerNames[i + 1], names[i]) << int(i);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// The award screen's picture, read at the profile's size; the developers' keys on.
class CindervaleRaceFromMenuAwards : public CindervaleRaceFromMenu {
protected:
    CindervaleRaceFromMenuAwards() : CindervaleRaceFromMenu(cCindervaleEngine::PROFILE_WINDOW, "debugBindsEnabled = 1\n") {}
};

TEST_F(CindervaleRaceFromMenuAwards, AWonCampaignRaceEndsOnTheAwardScreenWithItsMedalWhichTheTrophyRoomKeeps)
{
    startTheSecondMapsFirstRace();
    ASSERT_TRUE(engine.log.contains("Race on <levels/")) << engine.log.all();
    ASSERT_NE(loop(), nullptr);
    pressThroughTheCutScene();
    // Once the countdown has given control, the developers' End finishes the player's race (what
    // follows a race does not need the race driven).
    const auto* player = game->playerCar->controlComponent->getCarData();
    ASSERT_TRUE(runUntil([&] { return player->haveControl == 1; }, 600)) << engine.log.all();
    sdlEvents::pushWindowEvent(window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    sdlEvents::pushKey(window(), SDL_SCANCODE_END, true);
    engine.run(2);
    sdlEvents::pushKey(window(), SDL_SCANCODE_END, false);
    auto* summary = static_cast<cCindervaleSummaryScreenScriptNativeStruct::tStruct*>(loop()->summaryScreenData);
    ASSERT_NE(summary, nullptr);
    for (int frames = 0; frames < 600 && !summary->visible; frames += 10)
        engine.run(10);
    ASSERT_EQ(summary->visible, 1) << engine.log.all();
    const float playerTime = loop()->raceTimes[0];
    auto* awards = static_cast<cCindervaleAchievementScriptNativeStruct::tStruct*>(loop()->achievementScriptData);
    ASSERT_NE(awards, nullptr);
    tHudBlock* hud = hudBlockOf(loop()->hudEnvironment);
    ASSERT_NE(hud, nullptr);

    // Enter skips the counting, then continues from the final table to the award screen.
    for (int i = 0; i < 60 && awards->awardsScreenIsVisible != 1; ++i) {
        summary->returnKeyPressed = 1;
        engine.run(4);
    }
    ASSERT_EQ(awards->awardsScreenIsVisible, 1) << "time " << playerTime << "\n" << engine.log.all();
    EXPECT_EQ(loop()->waitForAchievementShowing, 1);
    engine.run(3);
    tHudPicture picture;
    ASSERT_TRUE(picture.read(game->view3dRenderTarget));
    picture.save("race_awards.ppm");

    // The first finish of the race, faster than its bronze time: a medal, with its cup, under
    // the header, and the two buttons, every text drawn in full.
    EXPECT_STREQ(hud->awardsHeader, "AWARDS !");
    EXPECT_EQ(std::string(hud->awardedMedalTextHeader).rfind("YOU REACHED ", 0), 0u) << hud->awardedMedalTextHeader;
    EXPECT_STREQ(hud->awardContinue, "CONTINUE");
    EXPECT_STREQ(hud->awardRestart, "RESTART");
    for (const auto& [label, text] : {std::pair<const char*, const char*>{"award.000", hud->awardsHeader},
                                      {"award.001", hud->awardedMedalTextHeader},
                                      {"award.015", hud->awardContinue},
                                      {"award.016", hud->awardRestart}})
        EXPECT_EQ(missingGlyphs(hud, hudLabel(hud, label), text, picture), "") << label << " " << text;
    // The cup shows beside the medal's text in its own colour (gold, silver or bronze).
    const char* const cupNames[] = {"Gold Cup Object", "Silver Cup Object", "Bronze Cup Object"};
    const int cup = std::strstr(hud->awardedMedalTextHeader, "GOLD")     ? 0
                    : std::strstr(hud->awardedMedalTextHeader, "SILVER") ? 1
                                                                          : 2;
    IObject* cupObject = hud->level->getObjectByName(cupNames[cup]);
    ASSERT_NE(cupObject, nullptr);
    float matrix[16];
    cupObject->getTransform()->getMatrix(matrix);
    const glm::vec2 at = hudPixelOf(hud->hudCamera, picture, glm::vec3(matrix[12], matrix[13], matrix[14]));
    const int colours[3][3] = {{230, 190, 40}, {200, 200, 210}, {190, 110, 50}};
    const int* colour = colours[cup];
    const int cupPixels = picture.countAround(at, 15, [colour](int r, int g, int b) {
        return std::abs(r - colour[0]) < 40 && std::abs(g - colour[1]) < 40 && std::abs(b - colour[2]) < 40;
    });
    EXPECT_GE(cupPixels, 200) << cupNames[cup] << " at " << at.x << ", " << at.y;
    // The header's orange mark, under the header's last letter, shows and stands clear of the
    // header's letters and of the texts below it (the medal's line stands close under the header).
    IObject* mark = hud->level->getObjectByName("back_pause.021");
    ASSERT_NE(mark, nullptr);
    const tPixelBox markBox = objectBox(hud->hudCamera, picture, mark);
    ASSERT_FALSE(markBox.empty());
    const auto orange = [](int r, int g, int b) { return r > 150 && g < 0.65 * r && b < 0.3 * r; };
    const int area = (markBox.x1 - markBox.x0 + 1) * (markBox.y1 - markBox.y0 + 1);
    int markPixels = 0;
    for (int y = markBox.y0; y <= markBox.y1; ++y)
        for (int x = markBox.x0; x <= markBox.x1; ++x)
            markPixels += x >= 0 && y >= 0 && x < picture.width && y < picture.height &&
                          orange(picture.pixel(x, y)[2], picture.pixel(x, y)[1], picture.pixel(x, y)[0]);
    EXPECT_GE(markPixels * 2, area) << "the mark covers " << markBox.x0 << "," << markBox.y0 << " to " << markBox.x1
                                    << "," << markBox.y1;
    // Text is white, grey or yellow, and so are its softened edges: green near red.
    const auto text = [](int r, int g, int) { return r > 90 && g > 0.7 * r; };
    for (const auto& [label, shown] : {std::pair<const char*, const char*>{"award.000", hud->awardsHeader},
                                       {"award.001", hud->awardedMedalTextHeader},
                                       {"award.002", hud->awardedMedalTextDesc},
                                       {"award.003", hud->achivementsUnlockedHeader}}) {
        const tPixelBox ink = inkBox(hud, hudLabel(hud, label), shown, picture, text);
        EXPECT_TRUE(*shown == '\0' || !ink.empty()) << label << " " << shown;
        EXPECT_FALSE(markBox.within(ink, 2)) << label << " " << shown << " has its letters from " << ink.x0 << ","
                                             << ink.y0 << " to " << ink.x1 << "," << ink.y1 << ", the mark from "
                                             << markBox.x0 << "," << markBox.y0 << " to " << markBox.x1 << ","
                                             << markBox.y1;
    }
    // The icons of the achievements earned stand on the screen's dark panel: panel left of each
    // and below it (below the right one, unless the header of an opened track's or car's panel
    // stands there).
    const auto panel = [](int r, int g, int b) { return r < 25 && g < 25 && b < 30; };
    const bool headerBelow = awards->tracksToShow[0] != 255 || awards->carsToShow[0] != 255;
    for (int place = 0; place < std::min<int32_t>(awards->nAquiredAchievementInQueue, 2); ++place) {
        float position[4] = {0, 0, 0, 0}, rotation[12] = {};
        hud->level->getCameraFrame(place == 0 ? "award.004" : "award.017", position, rotation, nullptr);
        const glm::vec2 icon = hudPixelOf(hud->hudCamera, picture, glm::vec3(position[0], position[1], position[2]));
        for (const glm::vec2 side : {glm::vec2(-35.0f, 0.0f), glm::vec2(0.0f, 30.0f)})
            if (side.y == 0.0f || place == 0 || !headerBelow) {
                EXPECT_GE(picture.countAround(icon + side, 6, panel), 150)
                    << "place " << place << " at " << icon.x << ", " << icon.y;
            }
    }

    // An opened track's picture is its race's track shot: the canyon's road on its ground (the
    // first map's tracks are all canyons), not an empty box.
    const auto near = [](const int* colour) {
        return [colour](int r, int g, int b) {
            return std::abs(r - colour[0]) < 25 && std::abs(g - colour[1]) < 25 && std::abs(b - colour[2]) < 25;
        };
    };
    const int canyonGround[3] = {176, 98, 58}, canyonRoad[3] = {86, 84, 86};
    // The win opened CANYON 4, which waits for CANYON 1.
    EXPECT_NE(awards->tracksToShow[0], 255);
    for (int place = 0; place < 4 && awards->tracksToShow[place] != 255; ++place) {
        float position[4] = {0, 0, 0, 0}, rotation[12] = {};
        char frame[16];
        std::snprintf(frame, sizeof(frame), "award.%03d", 7 + place);
        hud->level->getCameraFrame(frame, position, rotation, nullptr);
        const glm::vec2 shot = hudPixelOf(hud->hudCamera, picture, glm::vec3(position[0], position[1], position[2]));
        EXPECT_GE(picture.countAround(shot, 25, near(canyonGround)), 200) << "track " << place;
        EXPECT_GE(picture.countAround(shot, 25, near(canyonRoad)), 20) << "track " << place;
    }

    // CONTINUE closes the screen and lets the race end: the menu comes back.
    summary->returnKeyPressed = 1;
    engine.run(2);
    EXPECT_EQ(awards->awardsScreenIsVisible, -1);
    ASSERT_TRUE(runUntil([&] { return loop() == nullptr && game->menuActive && idle(); }, 1500)) << engine.log.all();

    // The trophy is the player's: kept in the profile, its cup on the race's box of the campaign
    // map (the race won) and its name and icon on the race's row of the trophy room.
    const uint8_t trophy = static_cast<uint8_t>(3 - cup);
    EXPECT_EQ(menu->profile->getCampaignRaceTrophy(3), trophy);
    ASSERT_EQ(page(), "Campaign");
    const auto shown = [&](const std::string& name) {
        IObject* object = menu->level ? menu->level->getObjectByName(name.c_str()) : nullptr;
        auto* drawn = object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
        EXPECT_NE(drawn, nullptr) << name;
        return drawn && !drawn->isHidden();
    };
    if (menu->profile->getCampaignRaceCompleted(3) && menu->selectedLevelID == 1) {
        for (int award = 1; award <= 3; ++award)
            EXPECT_EQ(shown("levsel_award_" + std::to_string(4 - award) + ".1"), award == trophy) << award;
    }
    for (uint16_t code : {ESC, DOWN, DOWN, DOWN, ENTER, DOWN, DOWN, ENTER})
        key(code);
    ASSERT_EQ(page(), "TrophyRoom");
    ASSERT_EQ(menu->trophyListStartIdx, 3);
    const char* const TROPHY_NAMES[] = {"", "BRONZE", "SILVER", "GOLD"};
    EXPECT_STREQ(menu->trophyTrophy0, TROPHY_NAMES[trophy]);
    for (int award = 1; award <= 3; ++award)
        EXPECT_EQ(shown(std::string("trophy_icon_01") + char('a' + award - 1)), award == trophy) << award;
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// A race's summary shows every car's time, the race clock's with at most half of it bought off
// with the score, in their order, and the campaign keeps the clock's time of the player, when the
// developers' F2 has handed the player's car to the computer (leaving its score) and the computer
// drives it home. The developers' End, which finishes the race at once, waits for its start.
class CindervaleRaceResults : public CindervaleRaceFromMenuAwards {
protected:
    void pressKey(SDL_Scancode code)
    {
        sdlEvents::pushWindowEvent(window(), SDL_WINDOWEVENT_FOCUS_GAINED);
        sdlEvents::pushKey(window(), code, true);
        engine.run(2);
        sdlEvents::pushKey(window(), code, false);
        engine.run(1);
    }
    // CANYON 1 from the campaign, through its cut scene until the player has control; End
    // pressed before that, during the countdown, ends nothing.
    void startTheRace(bool endBeforeTheStart = false)
    {
        startTheSecondMapsFirstRace();
        ASSERT_NE(loop(), nullptr) << engine.log.all();
        pressThroughTheCutScene();
        player = game->playerCar->controlComponent->getCarData();
        if (endBeforeTheStart) {
            ASSERT_EQ(player->haveControl, 0);
            pressKey(SDL_SCANCODE_END);
        }
        ASSERT_TRUE(runUntil([&] { return player->haveControl == 1; }, 600)) << engine.log.all();
        engine.run(5);
        EXPECT_EQ(player->finished, 0);
        EXPECT_EQ(summary()->visible, 0);
    }
    cCindervaleSummaryScreenScriptNativeStruct::tStruct* summary()
    {
        return loop() ? static_cast<cCindervaleSummaryScreenScriptNativeStruct::tStruct*>(loop()->summaryScreenData)
                      : nullptr;
    }
    // Waits for the summary, skips its counting with Enter and checks the final table: every
    // car's row, in the order of their times, none at zero, the player's at the clock's time or
    // at most half of it bought off.
    void expectTheClocksTimesOnTheSummary(int frames)
    {
        ASSERT_TRUE(runUntil([&] { return summary() && summary()->visible; }, frames)) << engine.log.all();
        const float clock = loop()->raceTimes[0];
        ASSERT_GT(clock, 0.0f);
        for (int i = 0; i < 60 && summary()->calculateFinalTimeState != 2; ++i) {
            if (summary()->nPlayerEntry == summary()->nPlayer)
                summary()->returnKeyPressed = 1;
            engine.run(2);
        }
        ASSERT_EQ(summary()->calculateFinalTimeState, 2) << engine.log.all();
        const int rows = summary()->nPlayerEntry;
        ASSERT_EQ(rows, static_cast<int>(game->cars.size()));
        int playerRow = -1;
        for (int row = 0; row < rows; ++row) {
            SCOPED_TRACE(row);
            EXPECT_GT(summary()->times[row], 0.0f);
            if (row > 0) {
                EXPECT_GE(summary()->times[row], summary()->times[row - 1]);
            }
            // No row is estimated at more than three times the race's length.
            EXPECT_LE(summary()->times[row], 3.0f * clock + 1.0f);
            if (summary()->playerIDs[row] == 0)
                playerRow = row;
        }
        ASSERT_GE(playerRow, 0);
        EXPECT_LE(summary()->times[playerRow], clock);
        EXPECT_GE(summary()->times[playerRow], 0.5f * clock - 1e-3f);
        playerTime = clock;
    }
    // CONTINUE (and on the award screen, CONTINUE) back to the campaign; the profile keeps the
    // player's time, and the trophy room shows it.
    void expectTheProfileKeepsIt()
    {
        ASSERT_TRUE(runUntil([&] {
            if (loop() && summary())
                summary()->returnKeyPressed = 1;
            return loop() == nullptr && game->menuActive && idle();
        }, 3000)) << engine.log.all();
        EXPECT_FLOAT_EQ(menu->profile->getCampaignRaceBestTime(3), playerTime);
        for (uint16_t code : {ESC, DOWN, DOWN, DOWN, ENTER, DOWN, DOWN, ENTER})
            key(code);
        ASSERT_EQ(page(), "TrophyRoom");
        const int seconds = static_cast<int>(playerTime);
        char shown[16];
        std::snprintf(shown, sizeof(shown), "%02d:%02d:%02d", seconds / 60, seconds % 60,
                      static_cast<int>((playerTime - static_cast<float>(seconds)) * 100.0f));
        EXPECT_STREQ(menu->trophyBestTime0, shown);
        EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
    }

    const cCindervaleCarControlScriptNativeStruct::tStruct* player = nullptr;
    float playerTime = 0.0f;
};

TEST_F(CindervaleRaceResults, ARaceTheComputerDrivesHomeShowsAndKeepsTheClocksTimes)
{
    // One lap of the race, driven by the computer in longer frames (the physics keeps its 50 Hz).
    std::string race = engine.folder.read("ini/race/canyon_1.ini");
    const size_t at = race.find("laps = ");
    ASSERT_NE(at, std::string::npos);
    race.replace(at, race.find('\n', at) - at, "laps = 1");
    engine.folder.write("ini/race/canyon_1.ini", race);
    ASSERT_NO_FATAL_FAILURE(startTheRace(true));
    const float score = valueOf<float>(player->scoringEnvironment, "score", -1.0f);
    pressKey(SDL_SCANCODE_F2);
    EXPECT_EQ(player->aiControl, 1);
    EXPECT_LT(valueOf<float>(player->scoringEnvironment, "score", -1.0f), score + 1000.0f) << "F2 gives no points";
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(12.5f);
    ASSERT_NO_FATAL_FAILURE(expectTheClocksTimesOnTheSummary(3000));
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(30.0f);
    ASSERT_NO_FATAL_FAILURE(expectTheProfileKeepsIt());
}

// Every race type and difficulty of the free-play page runs past its countdown with the
// floating-point exceptions unmasked as "-report" unmasks them: a division by zero or an invalid
// operation in the race's scripts ends the process there with the crash report (exit code 1),
// which fails the test and names the place. One game runs the races one after the other, back to
// the menu between them, drawn small and without the passes the scripts do not feed (shadows,
// reflections, screen effects), in frames of a tenth of a second.
class CindervaleFreePlayUnderTheCrashReport : public CindervaleRaceFromMenu {
protected:
    CindervaleFreePlayUnderTheCrashReport()
        : CindervaleRaceFromMenu(cCindervaleEngine::SMALL, "windowWidth = 256\nwindowHeight = 144\nshadow = 0\n"
                                                           "realReflection = 0\nmotionBlur = 0\ndepthOfField = 0\n")
    {
    }
    void TearDown() override { platform::maskFloatingPointExceptions(); }
    // Up or down to the page's row.
    void toRow(const char* row)
    {
        for (uint16_t direction : {UP, DOWN})
            for (int i = 0; i < 8 && point() != row; ++i)
                key(direction);
        ASSERT_EQ(point(), row);
    }
    // To the row, then Left or Right until its menu value reads the one wanted.
    void choose(const char* row, const int32_t& value, int32_t wanted)
    {
        ASSERT_NO_FATAL_FAILURE(toRow(row));
        for (int i = 0; i < 8 && value != wanted; ++i)
            key(value < wanted ? RIGHT : LEFT);
        ASSERT_EQ(value, wanted) << row;
    }
};

TEST_F(CindervaleFreePlayUnderTheCrashReport, EveryRaceTypeAndDifficultyRunsPastItsCountdown)
{
    struct tCase {
        int32_t raceType;
        int32_t difficulty;
    };
    const tCase cases[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
    cCrashReport::install();
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(10.0f);
    key(DOWN);
    key(ENTER);
    for (const tCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "race type " << c.raceType << ", difficulty " << c.difficulty);
        ASSERT_EQ(page(), "FreePlay");
        // HARBOUR 1, the sample ring, against two opponents.
        ASSERT_NO_FATAL_FAILURE(choose("fp_map", menu->selectedLevelID, 0));
        ASSERT_NO_FATAL_FAILURE(choose("fp_race", menu->selectedRaceID, 0));
        ASSERT_NO_FATAL_FAILURE(choose("fp_type", menu->freePlayRaceType, c.raceType));
        ASSERT_NO_FATAL_FAILURE(choose("fp_opponents", menu->freePlayAiPlayers, 2));
        ASSERT_NO_FATAL_FAILURE(choose("fp_difficulty", menu->freePlayAiDifficulty, c.difficulty));
        ASSERT_NO_FATAL_FAILURE(toRow("fp_start"));
        key(ENTER);
        ASSERT_EQ(page(), "CarSelect");
        const int racesBefore = engine.log.count("assembled: 3 cars.");
        key(ENTER);
        ASSERT_TRUE(runUntil([&] { return engine.log.count("assembled: 3 cars.") > racesBefore; })) << engine.log.all();
        ASSERT_EQ(loop()->raceMode, c.raceType);
        pressThroughTheCutScene();
        auto* countdown = dynamic_cast<cCindervaleCountdown*>(game->countdown);
        ASSERT_NE(countdown, nullptr);
        ASSERT_TRUE(runUntil([&] { return countdown->countdownState == cCindervaleCountdown::SHOWING_START; }))
            << "the countdown's START";
        // Three seconds of the race: the computer's cars pushed on behind the player, held back ahead.
        engine.run(30);
        for (const cCindervale::tCarData* car : game->cars) {
            const auto* data = car->controlComponent->getCarData();
            EXPECT_TRUE(data->drivemodifier >= 0.0f && data->drivemodifier <= 2.0f) << data->drivemodifier;
            EXPECT_TRUE(std::isfinite(data->worldPosition[0]) && std::isfinite(data->velocity));
        }
        EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
        // The pause window's QUIT: back to the free-play page.
        loop()->quitRace = 1;
        ASSERT_TRUE(runUntil([&] { return loop() == nullptr && game->menuActive && idle(); }, 2000)) << engine.log.all();
    }
}

} // namespace cindervaleRaceFromMenuTests
