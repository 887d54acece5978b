// The LAN race's script on blocks the test fills: its shared block's layout, the ready handshake
// and the start everywhere, players who time out, the race sync between the shared slots and
// the local cars, the HUD lines, the summary shared by the host, and the values from other
// machines that must not index or count past their tables.

#include "lanTestSupport.h"
#include "nativeStructTable.h"
#include "scriptTestSupport.h"

#include "engine/game/cindervale/cCindervale.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCutSceneScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleHudScript.h"
#include "engine/game/cindervale/cCindervaleLanGameScript.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"

#include "support/cNullPhysicsComponent.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace cCindervaleLanGameScriptTests {

using tLan = cCindervaleLanGameScript::tStruct;
using tLoop = cCindervaleLoopScriptNativeStruct::tStruct;
using tCar = cCindervaleCarControlScriptNativeStruct::tStruct;
using tCut = cCindervaleCutSceneScriptNativeStruct::tStruct;
using tSummary = cCindervaleSummaryScreenScriptNativeStruct::tStruct;

class cStartRecordingCar : public cNullPhysicsComponent<ICarPhysicsComponent> {
public:
    void setWheel(uint8_t, IObject*) override {}
    void startLanCar(uint8_t local) override { started.push_back(local); }
    std::vector<int> started;
};

// One race car as the LAN script sees it: its block, its scoring and effect values.
struct tTestCar {
    tCar data{};
    IScriptEnvironment* scoring = nullptr;
    IScriptEnvironment* effects = nullptr;
    cStartRecordingCar body;
};

class CindervaleLanGameScript : public cScriptTest {
protected:
    CindervaleLanGameScript()
    {
        structs.registerStruct(new cCindervaleLanGameScriptNativeStruct, cCindervaleLanGameScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleHudScriptNativeStruct, cCindervaleHudScriptNativeStruct::NAME);
        kernel.instance(ClassID::GAME_SERVER) = &server;
        kernel.instance(ClassID::ONLINE_GAME_ORGANIZER) = &organizer;
        kernel.instance(ClassID::TRANSMITTER) = &transmitter;
        environment = script.createEnvironment();
        lan = cCindervaleLanGameScript::blockOf(environment);
        hudEnvironment = hudScript.createEnvironment();
        hud = hudBlockOf(hudEnvironment);
        hud->yellowColor[0] = 1.0f;
        hud->defaultColor[2] = 1.0f;
        loop.hudEnvironment = hudEnvironment;
        loop.summaryScreenData = &summary;
        loop.cutSceneData = &cut;
        cut.pressAnyKeyLabel = &prompt;
        for (int i = 0; i < 5; ++i) {
            for (int k = 0; k < 4; ++k)
                loop.statusLabels[i][k] = &lineLabels[i][k];
            auto car = std::make_unique<tTestCar>();
            car->scoring = kernelNew<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT);
            car->scoring->addParameter(7, "score");
            car->scoring->addParameter(7, "nitroDecreaseFactor");
            car->effects = kernelNew<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT);
            car->effects->addParameter(7, "carFlashingTime");
            car->effects->addParameter(7, "aiNitroOverride");
            car->data.scoringEnvironment = car->scoring;
            car->data.effectScriptEnvironment = car->effects;
            car->data.car = &car->body;
            loop.carControlScriptNativeStructs[i] = &car->data;
            cars.push_back(std::move(car));
        }
        lan->loopData = &loop;
        lan->cutsceneData = &cut;
    }
    ~CindervaleLanGameScript() override
    {
        for (auto& car : cars) {
            releaseObject(car->scoring);
            releaseObject(car->effects);
        }
        script.deleteEnvironment(environment);
        hudScript.deleteEnvironment(hudEnvironment);
        std::free(prompt.text);
        kernel.instance(ClassID::GAME_SERVER) = nullptr;
        kernel.instance(ClassID::ONLINE_GAME_ORGANIZER) = nullptr;
        kernel.instance(ClassID::TRANSMITTER) = nullptr;
    }

    // A race of n cars: car k belongs to user ids[k].
    void race(int n, int ai, std::vector<uint8_t> ids)
    {
        lan->nPlayer = n;
        lan->nAiPlayer = ai;
        for (size_t k = 0; k < ids.size(); ++k)
            lan->playerUserIDs[k] = ids[k];
    }
    void stepAs(uint8_t user)
    {
        server.localUserId = user;
        lan->userID = user;
        script.step(environment);
    }
    float score(int car) { return floatOf(cars[car]->scoring, "score"); }
    std::string hudText(const char* format, int line)
    {
        char name[32];
        std::snprintf(name, sizeof(name), format, line);
        return static_cast<const char*>(hudEnvironment->getParameter(name));
    }
    std::string promptText() { return prompt.text ? prompt.text : ""; }

    cCindervaleLanGameScript script;
    cCindervaleHudScript hudScript;
    cLanTestServer server;
    cLanTestOrganizer organizer;
    cLanTestTransmitter transmitter;
    IScriptEnvironment* environment = nullptr;
    IScriptEnvironment* hudEnvironment = nullptr;
    tLan* lan = nullptr;
    tHudBlock* hud = nullptr;
    tLoop loop{};
    tCut cut{};
    tSummary summary{};
    tHudLabel prompt{};
    tHudLabel lineLabels[5][4]{};
    std::vector<std::unique_ptr<tTestCar>> cars;
};

std::vector<tExpectedMember> expectedMembers()
{
    static std::vector<std::string> names;
    std::vector<tExpectedMember> table;
    names.clear();
    names.reserve(200);
    auto add = [&](const std::string& name, const char* type, uint32_t bytes) {
        names.push_back(name);
        table.push_back({names.back().c_str(), type, bytes});
    };
    auto family = [&](const std::string& prefix, const std::string& suffix, const char* type, uint32_t bytes) {
        for (int n = 0; n < 5; ++n)
            add(prefix + std::to_string(n) + suffix, type, bytes);
    };
    family("player", "Human", "int32", 4);
    family("player", "StartPoint", "int32", 4);
    family("player", "LoadFinished", "int32", 4);
    family("player", "LoadFinishedConfirmed", "int32", 4);
    family("player", "Position", "int32", 4);
    family("player", "Score", "int32", 4);
    family("player", "Finished", "int32", 4);
    family("player", "Laps", "int32", 4);
    family("player", "UseNitro", "float", 4);
    family("player", "Time", "float", 4);
    family("player", "Name", "char[32]", 32);
    family("player", "Reset", "float", 4);
    add("playerUserIDs", "uint8[5]", 5);
    // "padding" (char[3]) is left to the table check.
    for (const char* name : {"nPlayer", "nAiPlayer", "startRace", "running", "summaryCanCountdown"})
        add(name, "int32", 4);
    add("pause", "class cCindervalePause*", 4);
    add("loopEnvironment", "class IScriptEnvironment *", 4);
    add("loopData", "cCindervaleLoopScriptNativeStruct::tStruct *", 4);
    add("loopScript", "cCindervaleLoopScript*", 4);
    add("cutsceneData", "cCindervaleCutSceneScriptNativeStruct::tStruct *", 4);
    for (const char* name : {"summaryNeverShown", "restartRace", "raceMode"})
        add(name, "int32", 4);
    add("timeToSwitchCamera", "float", 4);
    family("nitroDecreaseFactor", "", "float", 4);
    add("readyPressed", "int32", 4);
    add("numSummaryLines", "int32", 4);
    family("summaryScore", "", "float", 4);
    family("summaryTime", "", "float", 4);
    family("summaryUserId", "", "int32", 4);
    family("summaryName", "", "char[10]", 10);
    add("padding2", "char[2]", 2);
    add("nTimeoutUsers", "int32", 4);
    family("timeoutUser", "", "int32", 4);
    add("userID", "int32", 4);
    return table;
}

TEST_F(CindervaleLanGameScript, SharedBlockListsEveryMemberInOrder)
{
    cCindervaleLanGameScriptNativeStruct descriptor;
    const std::vector<tExpectedMember> table = expectedMembers();
    EXPECT_EQ(table.size() + 1, 111u);
    EXPECT_EQ(tableBytes32(table) + 3, 612u);
    expectMembersAreTheTable(descriptor, table);
}

TEST_F(CindervaleLanGameScript, NewBlockIsClearedWithResetsAtTheLargestFloat)
{
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(lan->playerReset[n], FLT_MAX);
    EXPECT_EQ(lan->summaryNeverShown, 1);
    EXPECT_EQ(lan->startRace, 0);
    EXPECT_EQ(lan->nTimeoutUsers, 0);
}

TEST_F(CindervaleLanGameScript, OneHumanAndFourAiStartAsSoonAsTheHostIsConfirmed)
{
    race(5, 4, {0, 1, 2, 3, 4});
    cut.keyPressed = 1;
    stepAs(0);
    EXPECT_EQ(lan->readyPressed, 1);
    EXPECT_EQ(lan->playerLoadFinished[0], 1);
    EXPECT_EQ(lan->startRace, 0);
    stepAs(0);
    EXPECT_EQ(lan->playerLoadFinishedConfirmed[0], 1);
    EXPECT_EQ(promptText(), "Waiting for other players...");
    EXPECT_EQ(lan->startRace, 1);

    organizer.started = true;
    stepAs(0);
    EXPECT_EQ(lan->running, 1);
    EXPECT_FALSE(organizer.started);
    EXPECT_TRUE(transmitter.started);
    EXPECT_EQ(cut.running, 1);
    EXPECT_EQ(loop.carCameraStarted, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(lineLabels[4][k].visible, 1);
    // The host's own car is its player; its AI cars stay as they are.
    EXPECT_EQ(cars[0]->body.started, std::vector<int>{1});
    for (int k = 1; k < 5; ++k)
        EXPECT_TRUE(cars[k]->body.started.empty()) << k;
}

TEST_F(CindervaleLanGameScript, ClientWaitsForTheHostsConfirmationThenStartsWithRemoteCars)
{
    race(2, 0, {1, 0});
    cut.keyPressed = 1;
    stepAs(1);
    EXPECT_EQ(lan->playerLoadFinished[1], 1);
    stepAs(1);
    EXPECT_EQ(promptText(), "Waiting for the host...");
    EXPECT_EQ(lan->startRace, 0);
    EXPECT_EQ(loop.carCameraStarted, 5);

    // The host's confirmations and its start arrive.
    lan->playerLoadFinishedConfirmed[0] = lan->playerLoadFinishedConfirmed[1] = 1;
    lan->startRace = 1;
    stepAs(1);
    EXPECT_EQ(lan->running, 1);
    EXPECT_EQ(cars[0]->body.started, std::vector<int>{1});
    EXPECT_EQ(cars[1]->body.started, std::vector<int>{0});
}

TEST_F(CindervaleLanGameScript, TimedOutPlayersAreConfirmedOutAndListed)
{
    race(3, 0, {0, 1, 2});
    lan->playerHuman[1] = lan->playerHuman[2] = 1;
    std::strcpy(lan->playerName[2], "Bob");
    lan->nTimeoutUsers = 1;
    lan->timeoutUser[0] = 2;
    stepAs(0);
    EXPECT_EQ(lan->playerLoadFinishedConfirmed[2], 1);
    EXPECT_EQ(lan->playerFinished[2], 100);
    ASSERT_EQ(summary.nPlayerEntry, 1);
    EXPECT_STREQ(summary.playerNames[0], "Bob");
    EXPECT_EQ(summary.playerIDs[0], 2);
    EXPECT_EQ(summary.scores[0], 0.0f);
    EXPECT_EQ(summary.times[0], FLT_MAX);
    EXPECT_EQ(lan->nTimeoutUsers, 0);
    EXPECT_EQ(lan->startRace, 0);

    // The host dropping out starts the race at once.
    lan->nTimeoutUsers = 1;
    lan->timeoutUser[0] = 0;
    stepAs(1);
    EXPECT_EQ(lan->startRace, 1);
}

TEST_F(CindervaleLanGameScript, TimeoutListIsBoundedAndForeignIdsAreSkipped)
{
    race(5, 0, {0, 1, 2, 3, 4});
    for (int n = 1; n < 5; ++n)
        lan->playerHuman[n] = 1;
    summary.nPlayerEntry = 6;
    lan->nTimeoutUsers = 40;
    const int32_t ids[] = {9, -1, 1, 3, 4};
    std::memcpy(lan->timeoutUser, ids, sizeof(ids));
    stepAs(0);
    // Ids 9 and -1 are no players; the summary has room for two more rows only.
    EXPECT_EQ(summary.nPlayerEntry, 8);
    EXPECT_EQ(summary.playerIDs[6], 1);
    EXPECT_EQ(summary.playerIDs[7], 3);
    EXPECT_EQ(lan->playerFinished[4], 100);
    EXPECT_EQ(lan->nTimeoutUsers, 0);
    EXPECT_TRUE(log.contains("40 timed-out users listed"));
    EXPECT_TRUE(log.contains("Timed-out user 9 is no player"));
    EXPECT_TRUE(log.contains("timed-out user 4 gets none"));
}

// Peers that join the host while it races take free user ids, also an AI driver's; when they
// leave, the race has no row for them.
TEST_F(CindervaleLanGameScript, OnlyPlayersWhoRacedFromTheStartDropOutIntoTheSummary)
{
    // The host, its AI driver (user 2) and one guest (user 1); user 1 is out already.
    race(3, 1, {0, 2, 1});
    lan->playerHuman[1] = 1;
    lan->playerFinished[1] = 100;
    struct tCase {
        int32_t user;
        const char* who;
    } const cases[] = {{3, "a peer without a car"}, {2, "a peer in the AI driver's id"}, {1, "a peer in the id of one who left"}};
    for (const tCase& c : cases) {
        lan->nTimeoutUsers = 1;
        lan->timeoutUser[0] = c.user;
        stepAs(0);
        EXPECT_EQ(summary.nPlayerEntry, 0) << c.who;
        EXPECT_EQ(lan->nTimeoutUsers, 0) << c.who;
        EXPECT_TRUE(log.contains("Timed-out user " + std::to_string(c.user) + " was no racer here")) << c.who;
    }
    EXPECT_EQ(lan->playerFinished[2], 0) << "the AI driver races on";
    EXPECT_EQ(lan->playerFinished[3], 0);
}

TEST_F(CindervaleLanGameScript, HostSharesItsCarAndTakesTheHumansScores)
{
    race(2, 0, {0, 1});
    lan->running = 1;
    lan->playerHuman[1] = 1;
    cars[0]->data.playerPos = 2;
    cars[0]->data.nitroLevel = 0.5f;
    setFloat(cars[0]->scoring, "score", 1234.7f);
    cars[1]->data.playerPos = 1;
    loop.raceTimes[0] = 12.5f;
    lan->playerScore[1] = 777;
    stepAs(0);
    EXPECT_EQ(lan->playerPosition[0], 2);
    EXPECT_EQ(lan->playerScore[0], 1234);
    EXPECT_EQ(lan->playerTime[0], 12.5f);
    EXPECT_EQ(lan->playerUseNitro[0], 0.5f);
    EXPECT_EQ(lan->playerPosition[1], 1);
    EXPECT_EQ(score(1), 777.0f);

    // A player out of the race: its car is hidden and out.
    lan->playerFinished[1] = 100;
    stepAs(0);
    EXPECT_EQ(cars[1]->data.hideCar, 1);
    EXPECT_EQ(cars[1]->data.finished, 100);
}

TEST_F(CindervaleLanGameScript, ClientSharesItsOwnSlotAndFollowsTheOthers)
{
    race(3, 0, {2, 0, 1});
    lan->running = 1;
    cars[0]->data.laps = 2;
    cars[0]->data.finished = 1;
    lan->playerPosition[0] = 1;
    lan->playerScore[0] = 50;
    lan->playerPosition[1] = 3;
    lan->playerFinished[1] = 1;
    stepAs(2);
    EXPECT_EQ(lan->playerLaps[2], 2);
    EXPECT_EQ(lan->playerFinished[2], 1);
    EXPECT_EQ(summary.visible, 1);
    EXPECT_EQ(lan->summaryNeverShown, 0);
    EXPECT_EQ(cars[1]->data.playerPos, 1);
    EXPECT_EQ(score(1), 50.0f);
    EXPECT_EQ(cars[2]->data.playerPos, 3);
    EXPECT_EQ(cars[2]->data.finished, 1);
}

TEST_F(CindervaleLanGameScript, HudLinesFollowPositionsAndIgnoreOnesPastTheLines)
{
    race(3, 0, {0, 1, 2});
    lan->running = 1;
    std::strcpy(lan->playerName[0], "Anna");
    std::strcpy(lan->playerName[1], "Bob");
    // A name that fills its field without a terminator.
    std::memset(lan->playerName[2], 'x', sizeof(lan->playerName[2]));
    cars[0]->data.playerPos = 2;
    cars[1]->data.playerPos = 1;
    lan->playerHuman[1] = lan->playerHuman[2] = 1;
    lan->playerScore[1] = 321;
    lan->playerFinished[2] = 100;
    lan->playerPosition[2] = 3;
    lan->playerPosition[3] = 9;
    lan->playerPosition[4] = -4;
    stepAs(0);
    EXPECT_EQ(hudText("player%dName", 0), "Bob");
    EXPECT_EQ(hudText("player%dScore", 0), "321");
    EXPECT_EQ(hudText("player%dName", 1), "Anna");
    // Out of the race: named, cut to its field, below the others, without a score.
    EXPECT_EQ(hudText("player%dName", 2), std::string(31, 'x'));
    EXPECT_EQ(hudText("player%dScore", 2), "-");
    EXPECT_EQ(lineLabels[1][0].color[0], 1.0f) << "the local player's line is yellow";
    EXPECT_EQ(lineLabels[0][0].color[2], 1.0f);
    EXPECT_EQ(lineLabels[0][0].color[0], 0.0f);

    lan->playerFinished[2] = 0;
    lan->playerPosition[2] = 3;
    cars[2]->data.playerPos = 3;
    cars[2]->data.finished = 0;
    lan->playerHuman[2] = 0;
    stepAs(0);
    EXPECT_EQ(hudText("player%dName", 2), std::string(31, 'x'));
}

// The guest drops out while leading: the host's standings and summary list it below the host and
// the AI driver still racing, whatever position it had when it left, and so do the rows the host
// shares.
TEST_F(CindervaleLanGameScript, APlayerOutOfTheRaceIsListedBelowEveryoneStillInIt)
{
    // The host (car 0), its AI driver (user 2, car 1) and the guest (user 1, car 2).
    race(3, 1, {0, 2, 1});
    lan->running = 1;
    lan->playerHuman[1] = 1;
    std::strcpy(lan->playerName[0], "ALDER");
    std::strcpy(lan->playerName[1], "BIRCH");
    std::strcpy(lan->playerName[2], "AI 0");
    lan->playerPosition[1] = 1;
    cars[0]->data.playerPos = 1;
    cars[1]->data.playerPos = 2;
    lan->nTimeoutUsers = 1;
    lan->timeoutUser[0] = 1;
    stepAs(0);
    EXPECT_EQ(hudText("player%dName", 0), "ALDER");
    EXPECT_EQ(hudText("player%dName", 1), "AI 0");
    EXPECT_EQ(hudText("player%dName", 2), "BIRCH") << "out, below the others, named";
    EXPECT_EQ(hudText("player%dScore", 2), "-");
    EXPECT_EQ(lineLabels[0][0].color[0], 1.0f) << "the host's own line";

    // The others finish after the guest left, the AI driver out of time (no finishing time).
    auto addRow = [&](int car, float time, int32_t id) {
        const int row = summary.nPlayerEntry++;
        summary.times[row] = time;
        summary.playerNames[row] = lan->playerName[id];
        summary.playerIDs[row] = id;
        summary.carControlScripts[row] = &cars[car]->data;
    };
    addRow(0, 61.0f, 0);
    addRow(1, FLT_MAX, 2);
    summary.lastNPlayerEntry = summary.nPlayerEntry;
    stepAs(0);
    ASSERT_EQ(summary.nPlayerEntry, 3);
    EXPECT_EQ(std::vector<int32_t>(summary.playerIDs, summary.playerIDs + 3), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_STREQ(summary.playerNames[2], "BIRCH");
    EXPECT_EQ(summary.carControlScripts[2], nullptr);
    EXPECT_EQ(summary.lastNPlayerEntry, -1) << "the screen shows the new order";
    EXPECT_EQ(lan->numSummaryLines, 3);
    EXPECT_EQ(lan->summaryUserId[2], 1);

    // A second guest who had finished before it left keeps its result and its one row.
    race(4, 1, {0, 2, 1, 3});
    lan->playerHuman[3] = 1;
    lan->playerFinished[3] = 1;
    cars[3]->data.finished = 1;
    addRow(3, 70.0f, 3);
    lan->nTimeoutUsers = 1;
    lan->timeoutUser[0] = 3;
    stepAs(0);
    EXPECT_EQ(summary.nPlayerEntry, 4);
    EXPECT_EQ(lan->playerFinished[3], 1);
    EXPECT_EQ(summary.playerIDs[3], 1) << "the dropped guest stays last";
    EXPECT_TRUE(log.contains("Timed-out user 3 had finished: its result stays."));
}

// The host has dropped out of a client's race while it led: on the client it stands below the
// client, named, and its summary row goes after the client's.
TEST_F(CindervaleLanGameScript, AHostOutOfTheRaceStandsBelowTheClientOnTheClient)
{
    race(2, 0, {1, 0});
    lan->running = 1;
    lan->playerHuman[1] = 1;
    std::strcpy(lan->playerName[0], "HOSTANN");
    std::strcpy(lan->playerName[1], "GUESTBO");
    lan->playerPosition[0] = 1;
    lan->playerPosition[1] = 2;
    lan->nTimeoutUsers = 1;
    lan->timeoutUser[0] = 0;
    stepAs(1);
    EXPECT_EQ(hudText("player%dName", 0), "GUESTBO");
    EXPECT_EQ(lineLabels[0][0].color[0], 1.0f) << "the client's own line";
    EXPECT_EQ(hudText("player%dName", 1), "HOSTANN");
    EXPECT_EQ(hudText("player%dScore", 1), "-");

    // The client finishes after the host left: the host's row goes last.
    summary.playerNames[1] = lan->playerName[1];
    summary.playerIDs[1] = 0;
    summary.times[1] = 50.0f;
    summary.carControlScripts[1] = &cars[0]->data;
    summary.nPlayerEntry = 2;
    stepAs(1);
    EXPECT_STREQ(summary.playerNames[0], "GUESTBO");
    EXPECT_STREQ(summary.playerNames[1], "HOSTANN");
}

// A client loses its host mid-race (the host was killed, or fell silent), with the host's AI
// driver or another player in the race. Every car whose values came through the host is out of
// the race here or keeps the finish it had, each car has one row, and the summary counts down
// and takes keys. The standings name the player at the place its HUD shows (the race's own
// places, which pass over the cars out of it).
TEST_F(CindervaleLanGameScript, AClientWhoseHostLeftHasARowForEveryCarAndItsOwnPlaces)
{
    struct tRow {
        std::string name;
        float time;
        int32_t id;
        bool operator==(const tRow& o) const { return name == o.name && time == o.time && id == o.id; }
    };
    struct tCase {
        const char* what;
        bool thirdHuman;           // user 2 is another player, not the host's AI driver
        bool timedOut;             // the host is reported timed out (else only its link closed)
        int32_t finished[3];       // the host's last Finished values of users 0, 1 (unused), 2
        std::vector<int32_t> lines;  // the users of the host's lines that had arrived
        bool ownFinishedBefore;    // this player finished before the host left
        int32_t places[3];         // the race's own places of cars 0..2 (0: out of the race)
        std::vector<tRow> rows;    // the summary in the end, by time
    };
    const float OUT_TIME = FLT_MAX;
    const tCase cases[] = {
        {"host and AI driver racing, the player finishes later", false, true, {0, 0, 0}, {}, false, {1, 0, 0},
         {{"GUESTBO", 50.0f, 0}, {"HOSTANN", OUT_TIME, 1}, {"AI 0", OUT_TIME, 2}}},
        {"host finished before it left, its AI driver racing", false, false, {1, 0, 0}, {0, 1}, true, {2, 1, 0},
         {{"HOSTANN", 40.0f, 1}, {"GUESTBO", 50.0f, 0}, {"AI 0", OUT_TIME, 2}}},
        {"both finished, the AI driver's line had not come", false, false, {1, 0, 1}, {0}, false, {3, 1, 2},
         {{"HOSTANN", 40.0f, 1}, {"AI 0", 45.0f, 2}, {"GUESTBO", 50.0f, 0}}},
        {"another player racing", true, true, {0, 0, 0}, {}, true, {1, 0, 0},
         {{"GUESTBO", 50.0f, 0}, {"HOSTANN", OUT_TIME, 1}, {"THIRDCY", OUT_TIME, 2}}},
    };
    const float lineTimes[3] = {40.0f, 50.0f, 45.0f};
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        script.deleteEnvironment(environment);
        environment = script.createEnvironment();
        lan = cCindervaleLanGameScript::blockOf(environment);
        lan->loopData = &loop;
        lan->cutsceneData = &cut;
        tSummary onClient{};
        onClient.nPlayer = 3;
        loop.summaryScreenData = &onClient;
        race(3, c.thirdHuman ? 0 : 1, {1, 0, 2});
        lan->running = 1;
        lan->playerHuman[1] = 1;
        lan->playerHuman[2] = c.thirdHuman ? 1 : 0;
        const char* names[3] = {"HOSTANN", "GUESTBO", c.thirdHuman ? "THIRDCY" : "AI 0"};
        for (int u = 0; u < 3; ++u) {
            std::strcpy(lan->playerName[u], names[u]);
            lan->playerPosition[u] = u + 1;
            lan->playerTime[u] = lineTimes[u];
        }
        loop.playerNames[0] = lan->playerName[1];
        loop.playerNames[1] = lan->playerName[0];
        loop.playerNames[2] = lan->playerName[2];
        for (int k = 0; k < 3; ++k) {
            cars[k]->data = {};
            cars[k]->data.scoringEnvironment = cars[k]->scoring;
            cars[k]->data.effectScriptEnvironment = cars[k]->effects;
            cars[k]->data.car = &cars[k]->body;
        }
        lan->playerFinished[0] = c.finished[0];
        lan->playerFinished[2] = c.finished[2];
        lan->numSummaryLines = static_cast<int32_t>(c.lines.size());
        for (size_t j = 0; j < c.lines.size(); ++j) {
            lan->summaryUserId[j] = c.lines[j];
            lan->summaryTime[j] = lineTimes[c.lines[j]];
            copyField(lan->summaryName[j], names[c.lines[j]]);
        }
        // The player crosses the line: its race adds its row under its user id.
        auto finishHere = [&] {
            cars[0]->data.finished = 1;
            loop.raceTimes[0] = 50.0f;
            onClient.times[onClient.nPlayerEntry] = 50.0f;
            onClient.playerNames[onClient.nPlayerEntry] = lan->playerName[1];
            onClient.playerIDs[onClient.nPlayerEntry] = 1;
            onClient.carControlScripts[onClient.nPlayerEntry] = &cars[0]->data;
            ++onClient.nPlayerEntry;
        };
        if (c.ownFinishedBefore)
            finishHere();
        stepAs(1);

        // The host leaves.
        server.linked = false;
        if (c.timedOut) {
            lan->nTimeoutUsers = 1;
            lan->timeoutUser[0] = 0;
        }
        for (int k = 0; k < 3; ++k)
            cars[k]->data.playerPos = c.places[k];
        stepAs(1);
        EXPECT_EQ(lan->playerFinished[2], c.finished[2] ? c.finished[2] : 100);
        EXPECT_EQ(cars[2]->data.finished, c.finished[2] ? c.finished[2] : 100);
        EXPECT_EQ(hudText("player%dName", c.places[0] - 1), "GUESTBO") << "the standings at the HUD's place";
        if (!c.ownFinishedBefore)
            finishHere();
        for (int i = 0; i < 3; ++i)
            stepAs(1);
        std::vector<tRow> rows;
        for (int row = 0; row < onClient.nPlayerEntry && row < 8; ++row)
            rows.push_back({onClient.playerNames[row] ? onClient.playerNames[row] : "(none)", onClient.times[row],
                            onClient.playerIDs[row]});
        std::stable_sort(rows.begin(), rows.end(), [](const tRow& a, const tRow& b) { return a.time < b.time; });
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(onClient.nPlayerEntry, onClient.nPlayer) << "the summary takes keys";
        EXPECT_EQ(onClient.active, 1) << "and counts down";
        server.linked = true;
    }
    loop.summaryScreenData = &summary;
}

// A guest left its place 1 before the race; the place kept the start point the lobby drew for it.
// Nobody races from it: its empty name takes no racer's line, on the host or on the client, and a
// racer the lobby left unnamed is named all the same.
TEST_F(CindervaleLanGameScript, APlaceLeftBeforeTheStartTakesNoRacersLine)
{
    struct tCase {
        const char* machine;
        uint8_t user;
        std::vector<uint8_t> ids;
    };
    for (const tCase& c : {tCase{"host", 0, {0, 2, 3, 4, 5}}, tCase{"client", 2, {2, 0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.machine);
        std::memset(lan->playerName, 0, sizeof(lan->playerName));
        std::strcpy(lan->playerName[0], "ALDER");
        std::strcpy(lan->playerName[2], c.user == 2 ? "BIRCH" : "");
        race(2, 0, c.ids);
        lan->playerHuman[1] = 0;
        lan->playerHuman[2] = 1;
        // The lobby's start points as positions: the left place's stale one among them.
        lan->playerPosition[0] = 2;
        lan->playerPosition[1] = 2;
        lan->playerPosition[2] = 1;
        cCindervaleLanGameScript::nameRacers(lan);
        EXPECT_EQ(lan->playerPosition[1], 0);
        lan->running = 1;
        cars[0]->data.playerPos = c.user == 0 ? 2 : 1;
        cars[1]->data.playerPos = c.user == 0 ? 1 : 2;
        stepAs(c.user);
        EXPECT_EQ(hudText("player%dName", 0), c.user == 2 ? "BIRCH" : "PLAYER 3");
        EXPECT_EQ(hudText("player%dName", 1), "ALDER");
    }
}

// Both players finish within a second: the host records the guest's finish at the race time the
// guest's machine gave, not when its own copy of the guest's car crosses the line; the guest sees
// its own row at once, at the same time.
TEST_F(CindervaleLanGameScript, AGuestsFinishIsRecordedAtTheTimeItsMachineGave)
{
    race(2, 0, {0, 1});
    lan->running = 1;
    lan->playerHuman[1] = 1;
    std::strcpy(lan->playerName[0], "ALDER");
    std::strcpy(lan->playerName[1], "BIRCH");
    loop.playerNames[0] = lan->playerName[0];
    loop.playerNames[1] = lan->playerName[1];
    // The host finished at 19.06 s (its own row); the guest's finish arrives later.
    cars[0]->data.finished = 1;
    summary.nPlayerEntry = 1;
    summary.playerNames[0] = lan->playerName[0];
    summary.playerIDs[0] = 0;
    summary.times[0] = 19.06f;
    summary.carControlScripts[0] = &cars[0]->data;
    loop.raceTimes[1] = 42.8f;
    lan->playerFinished[1] = 1;
    lan->playerTime[1] = 20.1f;
    lan->playerScore[1] = 900;
    stepAs(0);
    EXPECT_EQ(cars[1]->data.finished, 1);
    EXPECT_EQ(lan->playerFinished[1], 1);
    ASSERT_EQ(summary.nPlayerEntry, 2);
    EXPECT_STREQ(summary.playerNames[1], "BIRCH");
    EXPECT_EQ(summary.playerIDs[1], 1);
    EXPECT_FLOAT_EQ(summary.times[1], 20.1f);
    EXPECT_FLOAT_EQ(loop.raceTimes[1], 20.1f);
    EXPECT_EQ(lan->numSummaryLines, 2);
    EXPECT_FLOAT_EQ(lan->summaryTime[1], 20.1f);
    stepAs(0);
    EXPECT_EQ(summary.nPlayerEntry, 2) << "one row";

    // On the guest's machine: it has finished at 20.1 s and the host's lines hold only the host's
    // row so far. Its own row is there at once, at its own time.
    tSummary onGuest{};
    loop.summaryScreenData = &onGuest;
    race(2, 0, {1, 0});
    lan->summaryCanCountdown = 0;
    lan->numSummaryLines = 1;
    std::strcpy(lan->summaryName[0], "ALDER");
    lan->summaryUserId[0] = 0;
    lan->summaryTime[0] = 19.06f;
    cars[0]->data.finished = 1;
    loop.raceTimes[0] = 20.1f;
    loop.playerNames[0] = lan->playerName[1];
    lan->playerFinished[1] = 0;
    stepAs(1);
    EXPECT_FLOAT_EQ(lan->playerTime[1], 20.1f) << "shared with the host";
    ASSERT_EQ(onGuest.nPlayerEntry, 2);
    EXPECT_STREQ(onGuest.playerNames[1], "BIRCH");
    EXPECT_EQ(onGuest.playerIDs[1], 0);
    EXPECT_FLOAT_EQ(onGuest.times[1], 20.1f);
    EXPECT_EQ(onGuest.active, 0) << "the host's lines complete the summary";
    loop.summaryScreenData = &summary;
}

// The host shares its summary rows by user. On each machine a row's id is 0 for the local player
// (the host's id and its own are swapped), and its car is the car of that user: car numbers
// follow each machine's own order (the host's AI cars come right after its own car).
TEST_F(CindervaleLanGameScript, HostSharesSummaryRowsByUserAndEachClientFindsThatUsersCar)
{
    struct tCase {
        const char* name;
        std::vector<int32_t> hostRows;  // the user of each row
        uint8_t client;
        std::vector<uint8_t> clientUsers;  // the user of each car on the client
        std::vector<int32_t> ids, cars;    // each row's id and car on the client
    };
    const tCase cases[] = {
        {"two humans", {0, 1}, 1, {1, 0}, {1, 0}, {1, 0}},
        {"two humans and an AI driver", {0, 2, 1}, 1, {1, 0, 2}, {1, 2, 0}, {1, 2, 0}},
        {"three humans, on the third's machine", {0, 1, 2}, 2, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}},
    };
    const char* names[] = {"Anna", "Vance", "Bob"};
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.hostRows.size());
        tSummary onHost{};
        loop.summaryScreenData = &onHost;
        lan->summaryCanCountdown = 0;
        race(n, 0, {0, 1, 2});
        lan->running = 1;
        onHost.nPlayerEntry = n;
        for (int j = 0; j < n; ++j) {
            onHost.playerNames[j] = names[j];
            onHost.playerIDs[j] = c.hostRows[j];
            onHost.scores[j] = 100.0f * (j + 1);
            onHost.times[j] = 60.0f + j;
        }
        stepAs(0);
        ASSERT_EQ(lan->numSummaryLines, n);
        EXPECT_EQ(std::vector<int32_t>(lan->summaryUserId, lan->summaryUserId + n), c.hostRows);
        EXPECT_EQ(lan->summaryCanCountdown, 1);

        // The same lines on the client, in place of as many rows of its own: the screen shows
        // them afresh (as new results), once.
        tSummary onClient{};
        onClient.nPlayerEntry = onClient.lastNPlayerEntry = n;
        loop.summaryScreenData = &onClient;
        lan->summaryCanCountdown = 0;
        race(n, 0, c.clientUsers);
        stepAs(c.client);
        EXPECT_EQ(onClient.lastNPlayerEntry, -1);
        onClient.lastNPlayerEntry = n;
        lan->summaryCanCountdown = 0;
        stepAs(c.client);
        EXPECT_EQ(onClient.lastNPlayerEntry, n) << "unchanged lines are not shown again";
        ASSERT_EQ(onClient.nPlayerEntry, n);
        for (int j = 0; j < n; ++j) {
            EXPECT_STREQ(onClient.playerNames[j], names[j]);
            EXPECT_EQ(onClient.playerIDs[j], c.ids[j]) << "row " << j;
            EXPECT_EQ(onClient.carControlScripts[j], &cars[c.cars[j]]->data) << "row " << j;
            EXPECT_EQ(onClient.scores[j], 100.0f * (j + 1));
        }
    }
    loop.summaryScreenData = &summary;
}

// The client's own race adds its car's row after the host's lines were complete: the rows stay
// the host's, and the summary goes on.
TEST_F(CindervaleLanGameScript, AClientsLateRowOfItsOwnDoesNotHoldUpTheSharedSummary)
{
    race(2, 0, {1, 0});
    lan->running = 1;
    lan->numSummaryLines = 2;
    const char* names[] = {"Anna", "Bob"};
    for (int j = 0; j < 2; ++j) {
        std::strcpy(lan->summaryName[j], names[j]);
        lan->summaryUserId[j] = j;
        lan->summaryTime[j] = 60.0f + j;
    }
    stepAs(1);
    ASSERT_EQ(summary.nPlayerEntry, 2);
    EXPECT_EQ(lan->summaryCanCountdown, 1);
    summary.playerNames[2] = "Bob";
    summary.playerIDs[2] = 0;
    summary.nPlayerEntry = 3;
    stepAs(1);
    EXPECT_EQ(summary.nPlayerEntry, 2);
    EXPECT_EQ(summary.lastNPlayerEntry, -1) << "shown afresh";
    stepAs(1);
    EXPECT_EQ(summary.nPlayerEntry, 2);
    EXPECT_EQ(summary.active, 1);
}

TEST_F(CindervaleLanGameScript, SharedSummaryFromAPeerIsCheckedBeforeUse)
{
    race(2, 0, {1, 0});
    lan->running = 1;
    lan->numSummaryLines = 300;
    stepAs(1);
    EXPECT_EQ(summary.nPlayerEntry, 0);
    EXPECT_TRUE(log.contains("Shared summary of 300 lines: dropped."));

    lan->numSummaryLines = 2;
    lan->summaryUserId[0] = 77;
    lan->summaryUserId[1] = 0;
    std::memset(lan->summaryName[1], 'y', sizeof(lan->summaryName[1]));
    stepAs(1);
    ASSERT_EQ(summary.nPlayerEntry, 1);
    EXPECT_EQ(summary.playerIDs[0], 1);
    EXPECT_EQ(std::string(summary.playerNames[0]), std::string(9, 'y'));
    EXPECT_TRUE(log.contains("names user 77: dropped."));
}

TEST_F(CindervaleLanGameScript, HostRestartPutsPlayersBackOnTheirStartPoints)
{
    race(2, 0, {0, 1});
    lan->running = 1;
    loop.restartRace = 1;
    lan->playerStartPoint[1] = 4;
    lan->playerPosition[1] = 1;
    lan->numSummaryLines = 2;
    lan->playerFinished[2] = 100;
    lan->playerPosition[2] = 2;
    lan->playerHuman[1] = 1;
    cars[1]->data.playerPos = 4;
    stepAs(0);
    EXPECT_EQ(lan->restartRace, 1);
    EXPECT_EQ(lan->playerPosition[1], 4);
    EXPECT_EQ(lan->playerPosition[2], 0);
}

// A restart clears the host's summary: the guest who dropped out before stays out and has its row
// again, once, or the summary of the new race would wait for ever for a row of every car.
TEST_F(CindervaleLanGameScript, APlayerWhoDroppedOutHasItsRowAgainAfterARestart)
{
    race(3, 0, {0, 1, 2});
    lan->running = 1;
    lan->playerHuman[1] = lan->playerHuman[2] = 1;
    std::strcpy(lan->playerName[2], "Bob");
    lan->nTimeoutUsers = 1;
    lan->timeoutUser[0] = 2;
    stepAs(0);
    ASSERT_EQ(summary.nPlayerEntry, 1);
    summary.nPlayerEntry = 0;
    cars[2]->data.finished = 0;
    stepAs(0);
    stepAs(0);
    ASSERT_EQ(summary.nPlayerEntry, 1);
    EXPECT_STREQ(summary.playerNames[0], "Bob");
    EXPECT_EQ(summary.playerIDs[0], 2);
    EXPECT_EQ(summary.times[0], FLT_MAX);
    EXPECT_EQ(summary.carControlScripts[0], nullptr);
    EXPECT_EQ(cars[2]->data.finished, 100) << "still out";
}

TEST_F(CindervaleLanGameScript, SpectatorTimerRunsOnlyAfterTheLocalPlayerFinished)
{
    race(4, 1, {0, 1, 2, 3});
    lan->running = 1;
    cars[0]->data.finished = 1;
    timer.delta = 2.0f;
    stepAs(0);
    stepAs(0);
    EXPECT_EQ(lan->timeToSwitchCamera, 4.0f);
    stepAs(0);
    EXPECT_EQ(lan->timeToSwitchCamera, 0.0f);
    cars[0]->data.finished = 0;
    stepAs(0);
    EXPECT_EQ(lan->timeToSwitchCamera, 0.0f);
}

// Once its player has finished, a machine watches the best-placed human still racing: on the host
// its AI cars come right after its own car, and are passed over however well they are placed.
TEST_F(CindervaleLanGameScript, TheFinishedPlayerWatchesTheBestPlacedHumanStillRacing)
{
    struct tCase {
        const char* machine;
        std::vector<uint8_t> ids;
        int32_t positions[3];
        int32_t finished[3];
        int watched;
    } const cases[] = {
        {"host, AI ahead of the guest", {0, 2, 1}, {3, 1, 2}, {1, 0, 0}, 2},
        {"client, AI ahead of the host", {1, 0, 2}, {3, 2, 1}, {1, 0, 0}, 1},
        {"host, the guest finished too", {0, 2, 1}, {3, 1, 2}, {1, 0, 1}, -1},
    };
    lan->playerHuman[1] = 1;
    for (const tCase& c : cases) {
        race(3, 1, c.ids);
        for (int k = 0; k < 3; ++k) {
            cars[k]->data.playerPos = c.positions[k];
            cars[k]->data.finished = c.finished[k];
        }
        EXPECT_EQ(cCindervaleLanGameScript::spectatedCar(lan), c.watched) << c.machine;
    }
}

TEST(CindervaleLanUserIds, CarsTakeTheUserIdsOfTheirPlayers)
{
    struct tCase {
        const char* name;
        uint8_t local;
        int ai;
        std::vector<uint8_t> online;
        std::vector<uint8_t> expected;
    };
    const tCase cases[] = {
        {"server with two online players and one AI", 0, 1, {1, 2}, {0, 3, 1, 2, 6}},
        {"client with the server and one other human", 2, 0, {0, 1}, {2, 0, 1, 0, 0}},
        {"server alone with four AI", 0, 4, {}, {0, 1, 2, 3, 4}},
    };
    for (const tCase& c : cases) {
        cCindervaleRaceConfig config;
        config.setNAiOpponent(static_cast<uint8_t>(c.ai));
        for (uint8_t id : c.online)
            config.addOnlinePlayer(("player" + std::to_string(id)).c_str(), id, "car", "car_wheel", "01");
        uint8_t ids[5] = {};
        cCindervale::fillLanPlayerUserIds(ids, c.local, &config);
        EXPECT_EQ(std::vector<uint8_t>(ids, ids + 5), c.expected) << c.name;
    }
}

// The host's AI cars take the ids of their lobby places, which the other machines know them by:
// also when a place in the middle was left, or a human in the lobby does not race.
TEST(CindervaleLanUserIds, AiCarsTakeTheIdsOfTheirLobbyPlaces)
{
    struct tCase {
        const char* name;
        std::vector<int> humans;  // places with a human, besides the host
        std::vector<uint8_t> online;
        int ai;
        std::vector<uint8_t> expected;
    };
    const tCase cases[] = {
        {"humans one after the other", {1, 2}, {1, 2}, 1, {0, 3, 1, 2, 6}},
        {"the first place left", {2}, {2}, 2, {0, 1, 3, 2, 5}},
        {"a human who does not race", {1, 2}, {1}, 1, {0, 3, 1, 4, 5}},
    };
    for (const tCase& c : cases) {
        auto menu = std::make_unique<tCindervaleMenuScriptData>();
        for (int place : c.humans)
            (&menu->lobbyPlayer0Human)[place] = 1;
        cCindervaleRaceConfig config;
        config.setNAiOpponent(static_cast<uint8_t>(c.ai));
        for (uint8_t id : c.online)
            config.addOnlinePlayer(("player" + std::to_string(id)).c_str(), id, "car", "car_wheel", "01");
        uint8_t ids[5] = {};
        cCindervale::fillLanPlayerUserIds(ids, 0, &config, menu.get());
        EXPECT_EQ(std::vector<uint8_t>(ids, ids + 5), c.expected) << c.name;
        for (int e = 0; e < c.ai; ++e)
            EXPECT_EQ(cCindervaleMenuScript::lobbyAiPlace(menu.get(), e), ids[1 + e]) << c.name;
    }
}

TEST(CindervaleLanMembers, TwelveRowsInRegistrationOrder)
{
    const auto rows = cCindervale::lanNetworkMembers();
    ASSERT_EQ(rows.size(), 68u);
    EXPECT_EQ(rows[0], std::make_pair(std::string("player<USERID>0</>LoadFinished"), true));
    EXPECT_EQ(rows[9], std::make_pair(std::string("player4LoadFinishedConfirmed"), true));
    EXPECT_EQ(rows[10], std::make_pair(std::string("player0Position"), false));
    EXPECT_EQ(rows[17], std::make_pair(std::string("player<USERID>2</>Score"), false));
    EXPECT_EQ(rows[21], std::make_pair(std::string("player<USERID>1</>Time"), false));
    EXPECT_EQ(rows[45], std::make_pair(std::string("restartRace"), false));
    EXPECT_EQ(rows[46], std::make_pair(std::string("numSummaryLines"), false));
    EXPECT_EQ(rows[66], std::make_pair(std::string("summaryName4"), false));
    EXPECT_EQ(rows[67], std::make_pair(std::string("startRace"), true));
    int organizer = 0;
    for (const auto& row : rows)
        organizer += row.second ? 1 : 0;
    EXPECT_EQ(organizer, 11);
}

} // namespace cCindervaleLanGameScriptTests
