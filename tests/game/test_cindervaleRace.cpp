// The racing game's race in a real engine: the race configuration from the menu's choices (free
// play, LAN) with its checked numbers, the race started from the options, its level's active
// groups, camera switching, hot keys and the race's teardown.

#include "cindervaleTestSupport.h"

#include "engine/base/ICameraContainer.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cReplayConfigResource.h"
#include "engine/base/cReplaySystem.h"
#include "engine/base/tReplayFileData.h"
#include "engine/game/cindervale/cCindervaleAchievementScript.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleCountdown.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cCindervaleLanGameScript.h"
#include "engine/game/cindervale/cCindervaleLoopScript.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cCindervaleRaceConfigResourceFreePlay.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleLimits.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cCrashReport.h"
#include "engine/render/cFreeCamera.h"
#include "platform/crash/platformCrash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cindervaleRaceTests {

using tLoop = cCindervaleLoopScriptNativeStruct::tStruct;

class CindervaleRace : public ::testing::Test {
protected:
    // The content copy may be changed before the game starts.
    void start(const std::string& extraOptions, const std::function<void(cTempFolder&)>& change = {})
    {
        engine = std::make_unique<cCindervaleEngine>(extraOptions);
        if (!engine->ready())
            GTEST_SKIP() << "no window and graphics device";
        if (change)
            change(engine->folder);
        game = engine->start();
    }
    // Runs passes until the race level has been assembled.
    bool runUntilAssembled()
    {
        for (int i = 0; i < 200 && !engine->log.contains("Race on <"); ++i)
            engine->run(1);
        return engine->log.contains("Race on <levels/oval_01.kvl> assembled");
    }
    tCindervaleMenuScriptData& menu()
    {
        IScriptEnvironment* environment = game->menuScriptComponent->getEnvironment();
        return *static_cast<tCindervaleMenuScriptData*>(environment->getParameter(cCindervaleMenuScript::STRUCT_NAME));
    }
    cCindervaleRaceConfig& config() { return *dynamic_cast<cCindervaleRaceConfig*>(game->raceConfig); }
    static tLoop* loop() { return static_cast<tLoop*>(cindervaleLoopScriptStruct); }

    std::unique_ptr<cCindervaleEngine> engine;
    cCindervale* game = nullptr;
};

TEST(CindervaleRaceType, ModeNamesGiveTheirRaceTypes)
{
    const std::pair<const char*, int32_t> rows[] = {
        {"race", 0},        {"knockout", 1},        {"knockoutMarathon", 1}, {"runOut", 2},  {"Race", 3},
        {"timeTrial", 4},   {"neverGiveUp", 5},     {"marathon", 6},         {"timeWindow", 7}, {"delivery", 8},
        {"hitThePoles", 9}, {"tutorial_2", 10},     {"suddenDeath", 11},     {"NULL", 3},    {nullptr, 3},
    };
    for (const auto& [mode, type] : rows)
        EXPECT_EQ(cCindervale::raceTypeOfMode(mode), type) << (mode ? mode : "NULL");
}

TEST_F(CindervaleRace, TheOptionsRaceLoadsTheSampleTrackWithoutMenuAndCountsDown)
{
    start("");
    ASSERT_TRUE(runUntilAssembled()) << engine->log.all();
    EXPECT_EQ(game->raceType, 0);
    EXPECT_EQ(config().getNAiOpponent(), 2);
    EXPECT_STREQ(game->levelPath, "levels/oval_01.kvl");
    ASSERT_NE(loop(), nullptr);
    EXPECT_EQ(loop()->carCameraStarted, 2);
    EXPECT_EQ(loop()->initRace, 1);
    EXPECT_EQ(loop()->raceMode, 0);
    EXPECT_STREQ(loop()->playerNames[1], "Vance");
    EXPECT_STREQ(loop()->playerNames[3], "AI 3");
    // Without the menu the race still counts down: its START begins the race.
    EXPECT_NE(loop()->countdown, nullptr);
    EXPECT_EQ(game->activeGroups[0], nullptr);
    EXPECT_EQ(game->hitThePolesGroupIndex, cCindervale::NONE);
    EXPECT_EQ(menu().gameInitFinished, 1);
    // The race file's laps reach the loop block through its second load.
    auto* laps = static_cast<int32_t*>(cindervaleLoopScriptComponent->getEnvironment()->getParameter("laps"));
    if (laps) {
        EXPECT_EQ(*laps, 2);
    }
}

// A recording holds what the race shows moving: the hide flags of every car's parts (its
// flashing after a crash) and of the road blocks' running lights.
TEST_F(CindervaleRace, TheReplayRecordsTheCarsPartsAndTheBlockersLights)
{
    engine = std::make_unique<cCindervaleEngine>("");
    if (!engine->ready())
        GTEST_SKIP() << "no window and graphics device";
    // A road block on the ring: the race puts a running light on it.
    std::string level = engine->folder.read("levels/oval_01.kvl");
    const size_t end = level.find("\t</instances>");
    ASSERT_NE(end, std::string::npos);
    level.insert(end, "\t\t<instance group=\"blocks\" name=\"roadblock(/sets/simblock.004)\">\n"
                      "\t\t\t<objectref set=\"/sets/misc_a_lightobjs\" filename=\"blockerlight.kvo\" />\n"
                      "\t\t\t<frame time=\"0\">\n\t\t\t\t<position x=\"60\" y=\"0\" z=\"5\" />\n\t\t\t</frame>\n"
                      "\t\t</instance>\n");
    engine->folder.write("levels/oval_01.kvl", level);
    engine->folder.write("ini/race/sample_race.ini",
                         engine->folder.read("ini/race/sample_race.ini") + "nActiveGroups = 1\nactiveGroup0 = blocks\n");
    game = engine->start();
    ASSERT_TRUE(runUntilAssembled()) << engine->log.all();
    auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM);
    ASSERT_NE(replay, nullptr);
    replay->recordNew();
    const tReplayFileData* recorded = replay->getReplay();
    ASSERT_NE(recorded, nullptr);
    // The wheels' entry names keep their odd spacing.
    for (const char* name : {"car 0 chasis child 0", "car 0 wheel  0child 0", "car 2 wheel  3child 1",
                             "blockerlight.000 renderComponent"})
        EXPECT_GE(recorded->findEntry(name), 0) << name;
    replay->stop();
}

TEST_F(CindervaleRace, KillAfterARaceLeavesNoLiveObject)
{
    start("");
    ASSERT_TRUE(runUntilAssembled()) << engine->log.all();
    engine->game.reset();
    EXPECT_EQ(cindervaleLoopScriptComponent, nullptr);
    EXPECT_EQ(cindervaleRaceLevel, nullptr);
    const std::vector<int> left = engine->objectsLeftByGame();
    EXPECT_TRUE(left.empty()) << "class ids " << ::testing::PrintToString(left);
    EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
}

TEST_F(CindervaleRace, ActiveGroupsStayNullTerminatedAndFindThePoles)
{
    start("menu = 1");
    std::string race = "level = oval_01\nraceMode = hitThePoles\nnActiveGroups = 25\n";
    for (int i = 0; i < 25; ++i)
        race += "activeGroup" + std::to_string(i) + " = " + (i == 4 ? "hit_the_poles" : "group" + std::to_string(i)) + "\n";
    engine->folder.write("ini/race/many_groups.ini", race);
    game->createRaceConfig();
    game->loadRaceConfig("ini/race/many_groups.ini");
    game->loadRaceLevel();
    EXPECT_EQ(game->raceType, 9);
    EXPECT_EQ(game->hitThePolesGroupIndex, 4);
    EXPECT_STREQ(game->activeGroups[18], "group18");
    EXPECT_EQ(game->activeGroups[19], nullptr);
    EXPECT_TRUE(engine->log.contains("names 25 active groups: only the first 19 are active"));

    // On "level_01" without a known mode the race shows every car: one more place taken.
    engine->folder.write("ini/race/all_cars.ini", "level = level_01\n" + race.substr(race.find("nActive")));
    game->releaseRace();
    game->createRaceConfig();
    game->loadRaceConfig("ini/race/all_cars.ini");
    game->raceType = 3;
    game->loadRaceLevel();
    EXPECT_EQ(game->manyCarsMode, 1);
    EXPECT_STREQ(game->activeGroups[17], "group17");
    EXPECT_STREQ(game->activeGroups[18], "manycars");
    EXPECT_EQ(game->activeGroups[19], nullptr);
    game->releaseRace();
}

TEST_F(CindervaleRace, FreePlayOpponentsTakeTheirTierAndBadNumbersTheirDefaults)
{
    start("menu = 1");
    tCindervaleMenuScriptData& choices = menu();
    choices.gameType = 1;
    choices.freePlayAiPlayers = 3;
    choices.freePlayAiDifficulty = 0;
    choices.freePlayEnvironment = 7;
    choices.freePlayRaceType = 2;
    choices.freePlayLaps = 4;
    game->createRaceConfig();
    game->initFreePlayRaceConfigResource(game->raceIniPath);
    ASSERT_EQ(config().getNAiOpponent(), 3);
    // The opponents' cars reach the configuration with the resource's next load, as in a race start.
    game->raceConfigResource->load();
    EXPECT_STREQ(config().getEnvironment(), "environment_08_midday");
    EXPECT_EQ(game->raceType, 2);
    auto tierOf = [&](uint8_t i) {
        const char* name = config().getAiOpponentCarName(i);
        for (int car = 0; name && car < NUM_CINDERVALE_CARS; ++car)
            if (std::strcmp(name, cindervaleCarNames[car]) == 0)
                return car / 5;
        return -1;
    };
    EXPECT_EQ(tierOf(0), 0);
    EXPECT_EQ(tierOf(1), 1);
    EXPECT_EQ(tierOf(2), 1);
    auto* resource = dynamic_cast<cCindervaleRaceConfigResourceFreePlay*>(game->raceConfigResource);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->getLaps(), 4);
    EXPECT_FLOAT_EQ(resource->getInitialScore(), 9999.0f);
    // The sample tuning of opponent 1 at difficulty 0 in a run-out race.
    EXPECT_FLOAT_EQ(resource->getAiOpponents()[1].tuning.distanceFromPlayer, 20.0f);
    EXPECT_EQ(resource->getDistanceStep(1).stepSize, 5);
    game->releaseRace();

    choices.freePlayEnvironment = 26;
    choices.freePlayAiPlayers = 9;
    choices.freePlayRaceType = 12;
    game->createRaceConfig();
    game->initFreePlayRaceConfigResource(game->raceIniPath);
    EXPECT_STREQ(config().getEnvironment(), "environment_01_thinlayer");
    EXPECT_EQ(config().getNAiOpponent(), 0);
    EXPECT_EQ(game->raceType, 0);
    for (const char* warning : {"Environment 26 is out of range 0..25", "AI opponent count 9 is out of range 0..4",
                                "Race type 12 is out of range 0..11"})
        EXPECT_TRUE(engine->log.contains(warning)) << warning;
    game->releaseRace();
}

TEST_F(CindervaleRace, LanClientAddsEveryOtherReadySlotWithCheckedCarAndPaint)
{
    start("menu = 1");
    tCindervaleMenuScriptData& choices = menu();
    choices.gameType = 2;
    choices.lobbyEnvironment = 3;
    choices.lobbyRaceType = 0;
    choices.lobbyAiNumber = 1;
    choices.lobbyPlayer0Ready = choices.lobbyPlayer1Ready = choices.lobbyPlayer2Ready = 1;
    choices.lobbyPlayer0Car = 99;
    choices.lobbyPlayer0PaintID = 7;
    choices.lobbyPlayer1Car = 14;
    choices.lobbyPlayer1PaintID = 4;
    choices.lobbyPlayer2Car = 3;
    game->createRaceConfig();
    game->initLanGameRaceConfigResource(game->raceIniPath);
    // Without a game server this machine is no slot: every ready slot races, no AI is configured.
    ASSERT_EQ(config().getNOnlinePlayer(), 3);
    EXPECT_EQ(config().getNAiOpponent(), 0);
    EXPECT_STREQ(config().getOnlineCarName(0), "car_DETROIT_Raptor");
    EXPECT_STREQ(config().getOnlineCarMaterial(0), "01");
    EXPECT_STREQ(config().getOnlineCarName(1), "car_MODENA_Lampo");
    EXPECT_STREQ(config().getOnlineWheelName(1), "car_MODENA_Lampo_wheel");
    EXPECT_STREQ(config().getOnlineCarMaterial(1), "05");
    EXPECT_STREQ(config().getOnlinePlayerName(2), "player2");
    EXPECT_TRUE(engine->log.contains("Car 99 is out of range 0..14"));
    EXPECT_TRUE(engine->log.contains("Paint 7 is out of range 0..4"));
    EXPECT_STREQ(config().getEnvironment(), "environment_04_redstorm");
    game->releaseRace();
}

TEST_F(CindervaleRace, LanMembersJoinTheRaceAndLeaveWithIt)
{
    start("");
    ASSERT_NE(game->menuScriptComponent, nullptr);
    ASSERT_TRUE(runUntilAssembled()) << engine->log.all();
    tCindervaleMenuScriptData& choices = menu();
    choices.gameType = 2;
    choices.nLobbyPlayer = 3;
    choices.lobbyAiNumber = 2;
    std::strcpy(choices.lobbyPlayer0Name, "Anna");
    // A name longer than the race's field is cut to it.
    std::memset(choices.lobbyPlayer1Name, 'b', sizeof(choices.lobbyPlayer1Name) - 1);
    choices.lobbyPlayer2Startpoint = 2;
    game->multiNitroDecreaseFactor[4] = 0.25f;
    game->initLanGame();
    ASSERT_NE(game->lanGameScriptComponent, nullptr);
    auto* lan = cCindervaleLanGameScript::blockOf(game->lanGameScriptComponent->getEnvironment());
    ASSERT_NE(lan, nullptr);
    EXPECT_EQ(loop()->lanGameScriptData, lan);
    EXPECT_EQ(lan->loopData, loop());
    EXPECT_EQ(lan->nPlayer, 3);
    EXPECT_EQ(lan->nAiPlayer, 2);
    EXPECT_STREQ(lan->playerName[0], "Anna");
    EXPECT_EQ(std::strlen(lan->playerName[1]), 31u);
    EXPECT_EQ(lan->playerStartPoint[2], 2);
    // Without a game server no car belongs to a place, so no place takes a standings position.
    EXPECT_EQ(lan->playerPosition[2], 0);
    EXPECT_EQ(lan->nitroDecreaseFactor[4], 0.25f);
    // Without a game server this machine has no user id: no car takes a player's name.
    EXPECT_EQ(lan->userID, 255);
    engine->run(5);
    game->releaseRace();
    EXPECT_EQ(game->lanGameScriptComponent, nullptr);
    EXPECT_EQ(game->lanGameScriptResource, nullptr);
    EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
}

// Six named cameras beside the free camera and the HUD scene's two, added while a race runs, in place
// of the cars' own.
class CindervaleRaceCameras : public CindervaleRace {
protected:
    void SetUp() override
    {
        start("");
        if (!engine->ready())
            return;
        ASSERT_TRUE(runUntilAssembled());
        // The cars' own cameras and the replay's leave the container, so that it holds a known list.
        for (cCindervale::tCarData* car : game->cars)
            for (cCindervaleFollowCamera* camera : car->followCameras)
                game->cameraContainer->removeCamera(camera);
        if (auto* replay = dynamic_cast<cReplayConfigResource*>(game->replayConfig))
            for (int32_t i = 0; i < replay->getNumCameras(); ++i)
                game->cameraContainer->removeCamera(replay->getCamera(i));
        // And the ring's own, which its cut scenes play.
        for (const char* name : {"cutscene_orbit", "cutscene_start"})
            if (ICamera* camera = game->cameraContainer->getCameraByName(name))
                game->cameraContainer->removeCamera(camera);
        ASSERT_EQ(game->cameraContainer->getNumCameras(), 3);
        for (const char* name : {"FreeCamera2", "tvCam0", "Player_followCamera0", "Player_followCamera1",
                                 "Ai0_followCamera0", "Player_BumperCam"}) {
            auto* camera = kernelNew<cFreeCamera>(ClassID::CAMERA_FREE);
            cameras.push_back(camera);
            game->cameraContainer->addCamera(camera, 0xFF, name);
        }
        // freeCamera, hudCamera, hudCamera.001, then these six from index 3.
        ASSERT_EQ(game->cameraContainer->getNumCameras(), 9);
    }
    void TearDown() override
    {
        for (cFreeCamera* camera : cameras) {
            game->cameraContainer->removeCamera(camera);
            releaseObject(camera);
        }
    }
    std::vector<cFreeCamera*> cameras;
};

TEST_F(CindervaleRaceCameras, SwitchingWrapsAroundBothWays)
{
    loop()->activeCameraIdx = 8;
    game->switchCamera(nullptr);
    EXPECT_EQ(loop()->activeCameraIdx, 0);
    EXPECT_STREQ(loop()->activeCameraName, "freeCamera");
    game->switchCameraBackw(nullptr);
    EXPECT_EQ(loop()->activeCameraIdx, 8);
    EXPECT_STREQ(loop()->activeCameraName, "Player_BumperCam");
    game->switchCamera("Player_followCamera1");
    EXPECT_EQ(loop()->activeCameraIdx, 6);
    game->switchCamera("nobody");
    EXPECT_EQ(loop()->activeCameraIdx, 6);
    EXPECT_TRUE(engine->log.contains("No camera with name <nobody>"));
}

TEST_F(CindervaleRaceCameras, FreeAndTvCamerasAreFoundByTheirPrefixWithoutRegardToCase)
{
    loop()->activeCameraIdx = 5;
    game->switchCameraFree("next");
    EXPECT_EQ(loop()->activeCameraIdx, 0);
    game->switchCameraFree("next");
    EXPECT_EQ(loop()->activeCameraIdx, 3);
    game->switchCameraTV("prev");
    EXPECT_EQ(loop()->activeCameraIdx, 4);
    game->switchCameraTV("next");
    EXPECT_EQ(loop()->activeCameraIdx, 4);
    game->switchCameraTV("sideways");
    EXPECT_EQ(loop()->activeCameraIdx, 4);
}

TEST_F(CindervaleRaceCameras, PlayerCamerasCycleAndTheProfileKeepsTheChoice)
{
    loop()->activeCameraIdx = 0;
    std::vector<std::string> seen;
    std::vector<int> stored;
    for (int i = 0; i < 4; ++i) {
        game->changePlayerCamera(nullptr);
        seen.push_back(loop()->activeCameraName);
        stored.push_back(game->profile->getRaceCamera());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Player_followCamera0", "Player_followCamera1", "Player_BumperCam",
                                              "Player_followCamera0"}));
    EXPECT_EQ(stored, (std::vector<int>{0, 1, 2, 0}));
    game->changePlayerCamera("tvCam");
    EXPECT_STREQ(loop()->activeCameraName, "tvCam0");
}

std::set<std::pair<uint16_t, uint8_t>> boundKeys()
{
    std::set<std::pair<uint16_t, uint8_t>> keys;
    if (cInputScope* scope = kernelSingleton<IInput>(ClassID::INPUT)->getScope(0))
        for (const tHotkey& key : scope->hotkeys)
            keys.insert({key.keyCode, key.modifierMask});
    return keys;
}

TEST_F(CindervaleRace, WithoutDebugBindsOnlyThePauseReplayCrashAndOnlineKeysAreBound)
{
    start("debugBindsEnabled = 0\nmenu = 1");
    const auto keys = boundKeys();
    for (uint16_t code : {1, 181, 78, 156, 74, 71, 72, 80, 81, 76, 77, 67, 87, 68})
        EXPECT_TRUE(keys.count({code, 0})) << code;
    for (uint16_t code : {210, 62, 207, 66, 65, 201, 209, 24, 38, 23, 37, 5, 48, 64, 82, 79, 61})
        EXPECT_FALSE(keys.count({code, 0})) << code;
    game->kill();
    const auto after = boundKeys();
    EXPECT_FALSE(after.count({1, 0}));
    EXPECT_FALSE(after.count({68, 0}));
}

TEST_F(CindervaleRace, DebugKeysCycleReverbAndSpeedTimeUp)
{
    // The sample keeps them off; a developer turns them on.
    start("debugBindsEnabled = 1");
    ASSERT_TRUE(runUntilAssembled());
    const auto keys = boundKeys();
    EXPECT_TRUE(keys.count({65, IInput::MODIFIER_ALT}));
    EXPECT_TRUE(keys.count({33, IInput::MODIFIER_CTRL}));
    const int32_t first = loop()->forceReverb;
    for (int i = 0; i < 3; ++i)
        cCindervale::cycleForceReverb(nullptr);
    EXPECT_EQ(loop()->forceReverb, first);
    cCindervale::cycleForceReverb(nullptr);
    EXPECT_EQ(loop()->forceReverb, (first + 1) % 3);
    // Trigger lines show with the automatic user test's filter only; let them through here.
    gLog->setKindMask(0xFFFFFFFFu);
    cCindervale::speedupTime(game);
    EXPECT_TRUE(engine->log.contains("Time multiplier set to 5.0f"));
}

// The developers' End finishes a knockout for the player as it does any race, also from behind
// the leader: the player's row has its time on the clock, and the leader, whom the player's
// crossing puts last, is out.
TEST_F(CindervaleRace, EndInAKnockoutGivesThePlayerItsFinishFromBehindTheLeader)
{
    start("raceName = knockout_one\ndebugBindsEnabled = 1\n", [](cTempFolder& folder) {
        std::string race = folder.read("ini/race/sample_knockout.ini");
        const size_t count = race.find("nAiOpponent = 2");
        ASSERT_NE(count, std::string::npos);
        race.replace(count, 15, "nAiOpponent = 1");
        folder.write("ini/race/knockout_one.ini", race);
    });
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(runUntilAssembled()) << engine->log.all();
    ASSERT_EQ(game->raceType, 1);
    ASSERT_EQ(game->cars.size(), 2u);
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(10.0f);
    // The player stands; the opponent drives off and leads.
    const auto* player = game->cars[0]->controlComponent->getCarData();
    for (int frame = 0; frame < 400 && !player->haveControl; ++frame)
        engine->run(1);
    engine->run(50);
    ASSERT_EQ(player->playerPos, 2) << "the opponent leads";
    const float clock = loop()->raceTimes[0];
    ASSERT_GT(clock, 3.0f);
    cCindervale::finishLap(nullptr);
    auto* summary = static_cast<cCindervaleSummaryScreenScriptNativeStruct::tStruct*>(loop()->summaryScreenData);
    ASSERT_NE(summary, nullptr);
    for (int frame = 0; frame < 20 && !summary->visible; ++frame)
        engine->run(1);
    ASSERT_EQ(summary->visible, 1);
    ASSERT_EQ(summary->nPlayerEntry, 2);
    for (int row = 0; row < 2; ++row) {
        if (summary->playerIDs[row] == 0) {
            EXPECT_NEAR(summary->times[row], clock, 0.25f) << "the player's finish, at the clock's time";
        } else {
            EXPECT_EQ(summary->times[row], cCindervaleLoopScript::FELL_OUT_TIME) << "the leader, last after the crossing";
        }
    }
}

// What the race divides by often comes from its files, which can make it 0: a score file without
// a wait, a nitro charge or a wake's length, a spark file whose forces meet, a smoke file without
// a life or a rate, chase cameras without a lag or a field of view, cars whose drift threshold
// meets their slip's asymptote and with no launch rpm, a race without backward ranges. The race
// runs on them past its countdown with the floating-point exceptions unmasked as "-report"
// unmasks them (a trap ends the process with the crash report, which fails the test).
TEST_F(CindervaleRace, FilesThatMakeWhatTheRaceDividesByZeroRunUnderTheCrashReport)
{
    start("", [](cTempFolder& folder) {
        const std::pair<std::string, std::string> changes[] = {
            {"ini/score.ini", "timeToGetScore = 0\npointsNeededToChargeNitro = 0\ndraftingDistance = 0\n"},
            {"ini/spark.ini", "sparkMinForce = 0.5\nsparkMaxForce = 0.5\nsparkCurveRandom = -1\n"},
            {"ini/smoke.ini", "life = 0\nnumGenerateParticle = 0\n"},
            {"ini/camera_follow.ini",
             "lag = -1\nnitroFade = -1\nforwardToReverseTime = 0\npoint0_fov = 0\npoint1_fov = 0\npoint2_fov = 0\n"},
            {"ini/gameWindows.ini", "hudPosModifierWhenNitroX = -10\nhudPosModifierWhenNitroY = -10\n"},
        };
        for (const auto& [file, lines] : changes)
            folder.write(file, lines + folder.read(file));
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder.path) / "ini" / "cars")) {
            const std::string file = "ini/cars/" + entry.path().filename().string();
            folder.write(file, "cameraFollow0_lag = -1\ncameraFollow0_yLag = -1\ncameraFollow1_lag = -1\n"
                               "cameraFollow1_yLag = -1\nlateralAsymptoteSlipFront = 0.1\nlateralAsymptoteSlipRear = 0.1\n"
                               "frontWheelIsDrift = 0.2\nrearWheelIsDrift = 0.2\nstartRpm = 0\n" +
                                   folder.read(file));
        }
    });
    if (IsSkipped() || HasFatalFailure())
        return;
    cCrashReport::install();
    ASSERT_TRUE(runUntilAssembled()) << engine->log.all();
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(10.0f);
    auto* player = game->cars[0]->controlComponent->getCarData();
    player->aiControl = 1;
    auto* countdown = dynamic_cast<cCindervaleCountdown*>(game->countdown);
    ASSERT_NE(countdown, nullptr);
    for (int frame = 0; frame < 300 && countdown->countdownState != cCindervaleCountdown::SHOWING_START; ++frame)
        engine->run(1);
    ASSERT_EQ(countdown->countdownState, cCindervaleCountdown::SHOWING_START);
    engine->run(50);
    platform::maskFloatingPointExceptions();
    for (const cCindervale::tCarData* car : game->cars) {
        const auto* data = car->controlComponent->getCarData();
        EXPECT_TRUE(std::isfinite(data->worldPosition[0]) && std::isfinite(data->velocity) &&
                    std::isfinite(data->drivemodifier));
        EXPECT_GT(data->velocity, 3.0f) << "the computer drives every car";
    }
}

TEST_F(CindervaleRace, EscapeBeforeAnyMenuQuitsAndResetKeepsTheRace)
{
    start("");
    ASSERT_TRUE(runUntilAssembled());
    loop()->carCameraStarted = 2;
    loop()->showAfterSummaryScreen = 1;
    game->resetRace();
    EXPECT_EQ(loop()->carCameraStarted, 0);
    EXPECT_EQ(loop()->showAfterSummaryScreen, 0);
    EXPECT_NE(cindervaleRaceLevel, nullptr);
    // ESC in the first pass ends the main loop long before its 500 passes.
    static int passes = 0;
    passes = 0;
    engine->scheduler->addCallbackEvent(0, [] {
        if (passes++ == 0)
            cCindervale::onEscape(nullptr);
    }, true);
    engine->run(500);
    EXPECT_LT(passes, 10);
}

// A race run again opens its award screen again, though the last run's buttons closed it for
// good, and weighs its time against the best the last run stored: a slower run earns no medal.
TEST_F(CindervaleRace, ARestartedRaceWeighsItsTimeAgainstTheBestTheLastRunStored)
{
    start("");
    ASSERT_TRUE(runUntilAssembled());
    // The award screen's script, which a race from the menu has.
    ASSERT_EQ(game->achievementScriptComponent, nullptr);
    game->initAchievementScript();
    auto* awards = static_cast<cCindervaleAchievementScript::tBlock*>(loop()->achievementScriptData);
    ASSERT_NE(awards, nullptr);
    awards->gameType = 0;
    awards->raceID = 5;
    awards->playerBestTime = 0.0f;
    awards->raceGoldTime = 30.0f;
    awards->raceSilverTime = 40.0f;
    awards->raceBronzeTime = 50.0f;
    awards->awardsScreenIsVisible = -1;
    // The last run: 35 s, silver, kept by the profile.
    EXPECT_EQ(cCindervaleAchievementScript::earnedTimeTrophy(awards, 35.0f), 2);
    game->profile->setCampaignRaceBestTime(5, 35.0f, 50.0f);
    game->resetRace();
    EXPECT_EQ(awards->awardsScreenIsVisible, 0);
    EXPECT_FLOAT_EQ(awards->playerBestTime, 35.0f);
    EXPECT_EQ(cCindervaleAchievementScript::earnedTimeTrophy(awards, 38.0f), 0);
    EXPECT_EQ(cCindervaleAchievementScript::earnedTimeTrophy(awards, 29.0f), 3);
}

// The campaign: each map's races by slot, as the menu lays them out (the first map holds three).
const std::vector<std::vector<int>> MAP_RACES = {{0, 1, 2},          {3, 4, 5, 24, 25},   {18, 19, 20, 26, 27},
                                                 {12, 13, 14, 28, 29}, {15, 16, 17, 30, 31}, {21, 22, 23, 32, 33},
                                                 {6, 7, 8, 34, 35},    {9, 10, 11, 36, 37}};

// A key's value in a sample file of the source folder, read as the game's reader reads it: the
// first line of the key wins.
std::string sampleValue(const std::string& file, const std::string& key)
{
    const char* source = std::getenv("KV_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(source ? source : ".") / "data" / "cindervale" / file);
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        if (line.rfind("//", 0) == 0 || equals == std::string::npos)
            continue;
        std::string name = line.substr(0, equals);
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name != key)
            continue;
        std::string value = line.substr(equals + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t\r") + 1);
        return value;
    }
    return "";
}

std::string raceName(int race) { return sampleValue("ini/menu.ini", "race_" + std::to_string(race) + "_Name"); }
std::string trackOf(int race) { return sampleValue("ini/race/" + raceName(race) + ".ini", "level"); }

// Each map is a track of its own: its races share it, and no race of another map is run on it.
TEST(CindervaleCampaignTracks, EachMapsRacesShareATrackNoOtherMapUses)
{
    std::set<std::string> tracks;
    for (const std::vector<int>& races : MAP_RACES) {
        const std::string track = trackOf(races[0]);
        ASSERT_FALSE(track.empty()) << raceName(races[0]);
        for (int race : races)
            EXPECT_EQ(trackOf(race), track) << raceName(race);
        EXPECT_TRUE(tracks.insert(track).second) << track << " is the track of two maps";
    }
}

// Every race of the race table, started as the menu starts it (its name in the options), is run
// on its map's track, and the race finds every file it reads.
class CindervaleCampaignRace : public CindervaleRace, public ::testing::WithParamInterface<int> {};

TEST_P(CindervaleCampaignRace, LoadsItsMapsTrackWithEveryFileFound)
{
    const std::string name = raceName(GetParam());
    ASSERT_FALSE(name.empty());
    start("raceName = " + name + "\n");
    const std::string level = "levels/" + trackOf(GetParam()) + ".kvl";
    for (int i = 0; i < 300 && !engine->log.contains("Race on <"); ++i)
        engine->run(1);
    ASSERT_TRUE(engine->log.contains("Race on <" + level + "> assembled")) << name << "\n" << engine->log.all();
    EXPECT_STREQ(game->levelPath, level.c_str());
    engine->run(2);
    for (const char* failure : {"Failed", "Could not"})
        EXPECT_FALSE(engine->log.contains(failure)) << name << "\n" << engine->log.all();
}

INSTANTIATE_TEST_SUITE_P(Campaign, CindervaleCampaignRace, ::testing::Range(0, 38),
                         [](const ::testing::TestParamInfo<int>& info) { return "race" + std::to_string(info.param); });

} // namespace cindervaleRaceTests
