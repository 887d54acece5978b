// Two machines of a LAN game in one process, each with its own game server, online game
// organizer and transmitter over loopback (announcements to the loopback broadcast address):
// the lobby (host, discovery, join, chat, cars, ready, start, a player who leaves, a machine
// that lingers on a page opened from the lobby) and the LAN race script (handshake, start
// everywhere, shared scores, a player who quits and is timed out into the results). Each frame
// the registry is switched to the machine that runs.

#include "scriptTestSupport.h"

#include "engine/game/cindervale/cCindervale.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCountdown.h"
#include "engine/game/cindervale/cCindervaleCutSceneScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleHudScript.h"
#include "engine/game/cindervale/cCindervaleLanGameScript.h"
#include "engine/game/cindervale/cCindervaleLoopScriptLapModes.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervalePause.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScript.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleLimits.h"
#include "engine/kernel/IInput.h"
#include "engine/network/cCarRacingGameTransmitter.h"
#include "engine/network/cGameServer.h"
#include "engine/network/cOnlineGameOrganizer.h"
#include "engine/network/sharedValues.h"
#include "platform/net/platformSocket.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace cindervaleLanOverLoopbackTests {

using tMenu = tCindervaleMenuScriptData;
using tLan = cCindervaleLanGameScript::tStruct;

// One machine: its network services and its menu and LAN race blocks.
struct tMachine {
    cGameServer server;
    cOnlineGameOrganizer organizer;
    std::unique_ptr<cCarRacingGameTransmitter> transmitter;
    cCindervaleMenuScript menuScript;
    IScriptEnvironment* menuEnvironment = nullptr;
    tMenu* menu = nullptr;
    cCindervaleProfile profile;
    cCindervaleLanGameScript lanScript;
    IScriptEnvironment* lanEnvironment = nullptr;
    tLan* lan = nullptr;
    cCindervaleLoopScriptNativeStruct::tStruct loop{};
    cCindervaleCutSceneScriptNativeStruct::tStruct cut{};
    cCindervaleSummaryScreenScriptNativeStruct::tStruct summary{};
    // The machine's own car, then the others': the other machine's, or the host's and its AI
    // driver's.
    cCindervaleCarControlScriptNativeStruct::tStruct cars[3]{};
    IScriptEnvironment* scoring[3] = {};
    // Its program is stopped (killed, or stalled): it does nothing.
    bool stopped = false;
    bool inLobby = false;
    bool racing = false;
    // Back from a race: the menu's way back into the lobby runs.
    bool returning = false;
    // The menu runs its whole frame on pages of its own (openPages).
    bool paged = false;
    // The race loop's clock of the start and its restart (withRaceLoop): the loop environment's
    // "raceStarted", the restart's fade and the countdown's seconds left; the restarts done.
    IScriptEnvironment* loopEnvironment = nullptr;
    float fade = 0.0f;
    float countdown = 0.0f;
    int restarts = 0;
    // The race's countdown behind its pause node, which the cut scene lets go once the race has
    // started (withCountdown); the clock's time of its START.
    std::unique_ptr<cCindervaleCountdown> startCountdown;
    cCindervalePause pause;
    IScriptEnvironment* countdownLoop = nullptr;
    float startedAt = -1.0f;
};

class CindervaleLanOverLoopback : public cScriptTest {
protected:
    CindervaleLanOverLoopback() : broadcastBefore(platform::socketBroadcastAddress())
    {
        platform::socketSetBroadcastAddress(0x7FFFFFFF);
        structs.registerStruct(new cCindervaleMenuScriptNativeStruct, cCindervaleMenuScript::STRUCT_NAME);
        structs.registerStruct(new cCindervaleLanGameScriptNativeStruct, cCindervaleLanGameScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleHudScriptNativeStruct, cCindervaleHudScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleSummaryScreenScriptNativeStruct, cCindervaleSummaryScreenScriptNativeStruct::NAME);
        setUp(host, "Anna");
        setUp(client, "Bob");
        client.server.setPorts(0, 0, 0);
        use(client);
        client.server.connectToHost("255.255.255.255");
        host.server.setPorts(client.server.getDiscoveryPort(), 0, 0);
        timer.seconds = 100.0f;
    }
    ~CindervaleLanOverLoopback() override
    {
        for (tMachine* machine : {&host, &client}) {
            use(*machine);
            for (IScriptEnvironment*& scoring : machine->scoring)
                releaseObject(scoring);
            if (machine->loop.hudEnvironment)
                hudScript.deleteEnvironment(machine->loop.hudEnvironment);
            if (machine->lanEnvironment)
                machine->lanScript.deleteEnvironment(machine->lanEnvironment);
            machine->menuScript.deleteEnvironment(machine->menuEnvironment);
            releaseObject(machine->loopEnvironment);
            machine->startCountdown.reset();
            releaseObject(machine->countdownLoop);
            machine->transmitter.reset();
        }
        kernel.instance(ClassID::GAME_SERVER) = nullptr;
        kernel.instance(ClassID::ONLINE_GAME_ORGANIZER) = nullptr;
        kernel.instance(ClassID::TRANSMITTER) = nullptr;
        platform::socketSetBroadcastAddress(broadcastBefore);
    }

    void use(tMachine& machine)
    {
        kernel.instance(ClassID::GAME_SERVER) = &machine.server;
        kernel.instance(ClassID::ONLINE_GAME_ORGANIZER) = &machine.organizer;
        kernel.instance(ClassID::TRANSMITTER) = machine.transmitter.get();
    }

    void setUp(tMachine& machine, const char* name)
    {
        use(machine);
        machine.transmitter = std::make_unique<cCarRacingGameTransmitter>();
        use(machine);
        machine.menuEnvironment = machine.menuScript.createEnvironment();
        machine.menu = static_cast<tMenu*>(machine.menuEnvironment->getParameter(cCindervaleMenuScript::STRUCT_NAME));
        machine.profile.createProfile(0, name);
        machine.profile.setActiveProfile(0);
        machine.menu->profile = &machine.profile;
        machine.menu->lobbyPlayerNameVisibleTime = 3.0f;
        machine.menu->lobbyPlayerCarVisibleTime = 1.0f;
        machine.menu->serverToConnectIP = 0xFFFFFFFFu;
        // As the menu's init leaves them: no map waits for a box's animation to end.
        machine.menu->campaignBoxAnimTimer = machine.menu->raceInfoBoxAnimTimer = FLT_MAX;
        for (const std::string& member : cCindervaleMenuScript::lobbySharedMembers())
            machine.organizer.registerValue(machine.menuEnvironment, member.c_str());
        machine.organizer.setReceivedCheck(machine.menuScript.lobbyValueCheck(machine.menuEnvironment));
        machine.server.setServerListEnvironment(machine.menuEnvironment, 6);
        machine.server.setConnectedUsersEnvironment(machine.menuEnvironment);
        machine.server.setDisconnectedUsersEnvironment(machine.menuEnvironment);
    }

    // The race blocks of a machine whose car 0 is its own and car 1 the other machine's.
    void buildRace(tMachine& machine, uint8_t ownId, uint8_t otherId)
    {
        use(machine);
        machine.lanEnvironment = machine.lanScript.createEnvironment();
        tLan* lan = machine.lan = cCindervaleLanGameScript::blockOf(machine.lanEnvironment);
        lan->loopData = &machine.loop;
        lan->cutsceneData = &machine.cut;
        machine.loop.summaryScreenData = &machine.summary;
        lan->nPlayer = 2;
        lan->nAiPlayer = 0;
        lan->playerUserIDs[0] = ownId;
        lan->playerUserIDs[1] = otherId;
        lan->userID = ownId;
        lan->playerHuman[0] = lan->playerHuman[1] = 1;
        std::strcpy(lan->playerName[0], "Anna");
        std::strcpy(lan->playerName[1], "Bob");
        for (int k = 0; k < 3; ++k) {
            machine.scoring[k] = kernelNew<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT);
            machine.scoring[k]->addParameter(7, "score");
            machine.cars[k].scoringEnvironment = machine.scoring[k];
            machine.loop.carControlScriptNativeStructs[k] = &machine.cars[k];
        }
        for (const auto& [identifier, toOrganizer] : cCindervale::lanNetworkMembers()) {
            if (toOrganizer)
                machine.organizer.registerValue(machine.lanEnvironment, identifier.c_str());
            else
                machine.transmitter->registerScriptEnvironment(machine.lanEnvironment, identifier.c_str());
        }
        machine.server.setTimeoutUsersEnvironment(machine.lanEnvironment);
        machine.racing = true;
    }

    // The race blocks of a machine as the game builds them from its lobby: the LAN players of its
    // race configuration after its own car, each car's user and name, and a HUD for the standings.
    void buildRaceFromLobby(tMachine& machine)
    {
        buildRace(machine, 0, 0);
        cCindervaleRaceConfig config;
        const uint8_t local = machine.server.getLocalUserId();
        cCindervale::addLanOnlinePlayers(config, *machine.menu, local);
        // The host drives its AI drivers' cars itself.
        if (local == 0)
            config.setNAiOpponent(static_cast<uint8_t>(machine.menu->lobbyAiNumber));
        cCindervaleLanGameScript::takeLobby(machine.lan, machine.menu, local, &config);
        machine.loop.lanGameScriptData = machine.lan;
        machine.loop.hudEnvironment = hudScript.createEnvironment();
    }

    // The race ends as the game ends it: its members leave the organizer and the transmitter, its
    // blocks go, the host closes its server and a player its connection.
    void endRace(tMachine& machine)
    {
        use(machine);
        machine.organizer.stop();
        machine.transmitter->stop();
        for (const auto& [identifier, toOrganizer] : cCindervale::lanNetworkMembers()) {
            if (toOrganizer)
                machine.organizer.unregisterValue(machine.lanEnvironment, identifier.c_str());
            else
                machine.transmitter->unregisterScriptEnvironment(machine.lanEnvironment, identifier.c_str());
        }
        machine.server.setTimeoutUsersEnvironment(nullptr);
        if (machine.server.isServer())
            machine.server.killServer();
        machine.server.clearUsers();
        machine.lanScript.deleteEnvironment(machine.lanEnvironment);
        machine.lanEnvironment = nullptr;
        machine.lan = nullptr;
        for (IScriptEnvironment*& scoring : machine.scoring) {
            releaseObject(scoring);
            scoring = nullptr;
        }
        hudScript.deleteEnvironment(machine.loop.hudEnvironment);
        machine.loop = {};
        machine.cut = {};
        machine.summary = {};
        for (auto& car : machine.cars)
            car = {};
        machine.racing = false;
    }

    // The host starts the race from its lobby; both machines leave their lobbies for the race as
    // the game does, and build it from what their lobbies hold.
    void startFromLobby()
    {
        use(host);
        host.menuScript.lobbyStartGate(host.menu);
        ASSERT_EQ(host.menu->lobbyStartRace, 1);
        ASSERT_TRUE(frameUntil([&] { return client.menu->gameType == 2 && host.menu->gameType == 2; })) << log.all();
        for (tMachine* machine : {&host, &client}) {
            machine->inLobby = false;
            machine->menu->lobbyStartRace = 0;
            machine->menu->lobbyState = 0;
            buildRaceFromLobby(*machine);
        }
        host.cut.keyPressed = client.cut.keyPressed = 1;
        ASSERT_TRUE(frameUntil([&] { return host.lan->running && client.lan->running; })) << log.all();
    }

    // A machine's own car crosses the line at a race time: its race adds its row.
    void finish(tMachine& machine, float seconds)
    {
        machine.loop.raceTimes[0] = seconds;
        machine.cars[0].finished = 1;
        cCindervaleLoopScriptLapMode::addSummaryRow(&machine.loop, 0.0f, seconds, machine.loop.playerNames[0],
                                                    machine.lan->playerUserIDs[0], &machine.cars[0]);
    }

    // Both summaries hold a row for each racer, named, at its time; both standings name them.
    void expectEveryRacerNamed(const std::map<std::string, float>& times)
    {
        for (tMachine* machine : {&host, &client}) {
            SCOPED_TRACE(machine == &host ? "host" : "client");
            ASSERT_EQ(machine->summary.nPlayerEntry, static_cast<int32_t>(times.size()));
            std::map<std::string, float> rows;
            for (int row = 0; row < machine->summary.nPlayerEntry; ++row) {
                const char* name = machine->summary.playerNames[row];
                rows[name ? name : "(none)"] = machine->summary.times[row];
            }
            EXPECT_EQ(rows, times);
            std::map<std::string, float> lines;
            for (int line = 0; line < static_cast<int>(times.size()); ++line) {
                char member[32];
                std::snprintf(member, sizeof(member), "player%dName", line);
                const std::string name = static_cast<const char*>(machine->loop.hudEnvironment->getParameter(member));
                lines[name] = times.count(name) ? times.at(name) : -1.0f;
            }
            EXPECT_EQ(lines, times) << "the standings";
        }
    }

    // One frame of one machine: its server, its shared values, then its scripts.
    void step(tMachine& machine)
    {
        if (machine.stopped)
            return;
        use(machine);
        machine.server.resolve();
        machine.organizer.resolve();
        machine.transmitter->resolve();
        if (machine.paged) {
            // The lobby's step as the page in front asks, the race start and the way back.
            machine.menuScript.step(machine.menuEnvironment);
        } else {
            if (machine.inLobby) {
                machine.menuScript.stepLobby(machine.menuEnvironment);
                machine.menuScript.stepLobbyStartRace(machine.menu);
            }
            if (machine.returning)
                machine.menuScript.stepMultiplayerLobbyReturn(machine.menuEnvironment);
        }
        if (machine.racing)
            machine.lanScript.step(machine.lanEnvironment);
        if (machine.racing && machine.loopEnvironment)
            stepRaceLoop(machine);
        if (machine.racing && machine.startCountdown)
            stepCountdown(machine);
    }

    // The machine's race with its countdown, paused behind the cut scene as the game starts it.
    void withCountdown(tMachine& machine)
    {
        use(machine);
        machine.countdownLoop = kernelNew<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT);
        machine.countdownLoop->addParameter(6, "startRace");
        machine.startCountdown = std::make_unique<cCindervaleCountdown>();
        machine.startCountdown->setLoopScriptEnvironment(machine.countdownLoop);
        machine.startCountdown->start();
        machine.pause.countdown = machine.startCountdown.get();
        machine.pause.pauseRequested = machine.pause.pauseApplied = 1;
        machine.lan->pause = &machine.pause;
    }
    // The cut scene ends once the race has started and lets the race go; the pause node and the
    // countdown follow in the same frame.
    void stepCountdown(tMachine& machine)
    {
        if (machine.lan->running)
            machine.pause.pauseRequested = 0;
        machine.pause.resolve();
        machine.startCountdown->resolve();
        auto* started = static_cast<int32_t*>(machine.countdownLoop->getParameter("startRace"));
        if (*started && machine.startedAt < 0.0f)
            machine.startedAt = timer.seconds;
    }

    // The machine's race has started (its countdown's START), as its loop tells the LAN script.
    void withRaceLoop(tMachine& machine)
    {
        use(machine);
        machine.loopEnvironment = kernelNew<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT);
        machine.loopEnvironment->addParameter(6, "raceStarted");
        raceStarted(machine) = 1;
        machine.lan->loopEnvironment = machine.loopEnvironment;
    }
    int32_t& raceStarted(tMachine& machine)
    {
        return *static_cast<int32_t*>(machine.loopEnvironment->getParameter("raceStarted"));
    }
    // The race loop's restart as the game runs it: a fade-out of 2 s, then the race set back (the
    // cars at their start, unfinished unless out of the race, the clocks at 0, the summary empty,
    // the race not started) and the countdown, whose START 6 s later starts the race again.
    void stepRaceLoop(tMachine& machine)
    {
        const float dt = timer.delta;
        if (machine.loop.restartRace == 1 && (machine.fade += dt) >= 2.0f) {
            for (auto& car : machine.cars) {
                if (car.finished != 100)
                    car.finished = 0;
                car.laps = 0;
            }
            for (float& time : machine.loop.raceTimes)
                time = 0.0f;
            machine.summary.visible = machine.summary.nPlayerEntry = machine.summary.active = 0;
            machine.lan->summaryCanCountdown = 0;
            machine.lan->summaryNeverShown = 1;
            raceStarted(machine) = 0;
            machine.countdown = 6.0f;
            machine.loop.restartRace = 2;
            machine.fade = 0.0f;
            ++machine.restarts;
        } else if (machine.loop.restartRace == 2 && (machine.fade += dt) >= 2.0f) {
            machine.loop.restartRace = 0;
            machine.fade = 0.0f;
        }
        if (machine.countdown > 0.0f && (machine.countdown -= dt) <= 0.0f)
            raceStarted(machine) = 1;
    }
    void frame(float dt = 0.05f, bool withClient = true)
    {
        timer.delta = dt;
        timer.seconds += dt;
        step(host);
        if (withClient)
            step(client);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    bool frameUntil(const std::function<bool()>& condition, int frames = 400)
    {
        for (int i = 0; i < frames; ++i) {
            if (condition())
                return true;
            frame();
        }
        return condition();
    }

    // The host opens its lobby; the client hears it and joins.
    void hostAndJoin()
    {
        hostOpensLobby();
        clientHearsAndJoins();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(frameUntil([&] { return client.server.getLocalUserId() == 1 && host.menu->nLobbyPlayer == 2; }))
            << log.all();
    }
    void hostOpensLobby()
    {
        use(host);
        host.menu->currRaceID = 5;
        host.profile.setCarNumUnlockedPaint(3, 5);
        host.profile.setCurrentCar(3, 1);
        host.menuScript.hostLobby(host.menu);
        host.inLobby = true;
    }
    void clientHearsAndJoins()
    {
        ASSERT_TRUE(frameUntil([&] { return client.menu->nMultiplayerServer == 1; })) << log.all();
        EXPECT_STREQ(client.menu->server0_Name, "Anna");
        use(client);
        client.server.setPorts(client.server.getDiscoveryPort(), host.server.getTcpPort(), host.server.getUdpPort());
        std::strcpy(client.menu->lobbyServerName, client.menu->server0_Name);
        client.menuScript.joinLobby(client.menu, client.menu->lobbyServerName);
        client.inLobby = true;
    }

    // From now on the machine's menu runs its whole frame, the lobby's page in front: pages of
    // the lobby and of what opens from it, without their labels and points.
    void openPages(tMachine& machine)
    {
        use(machine);
        for (const char* name : {"MultiplayerLobby", "CarSelect", "MessageBox2", "Multiplayer"}) {
            tCindervaleMenuPage page;
            page.name = name;
            machine.menuScript.getModel().pages.push_back(page);
        }
        machine.menuScript.setActivePage(machine.menu, "MultiplayerLobby");
        machine.paged = true;
        machine.inLobby = false;
    }
    void showPage(tMachine& machine, const char* name)
    {
        use(machine);
        machine.menuScript.setActivePage(machine.menu, name);
    }

    // Both meet in the lobby, build the race (the host's car first on the host) and start it.
    void raceTogether()
    {
        hostAndJoin();
        if (HasFatalFailure())
            return;
        host.inLobby = client.inLobby = false;
        buildRace(host, 0, 1);
        buildRace(client, 1, 0);
        host.cut.keyPressed = client.cut.keyPressed = 1;
        ASSERT_TRUE(frameUntil([&] { return host.lan->running && client.lan->running; })) << log.all();
    }

    // Both race, the one who will leave leading; it leaves (its connection closes), and the
    // other's standings list it below the one still racing, named, within a few frames.
    void expectLeaverListedBelow(bool hostLeaves)
    {
        raceTogether();
        if (HasFatalFailure())
            return;
        tMachine& staying = hostLeaves ? client : host;
        tMachine& leaving = hostLeaves ? host : client;
        use(staying);
        IScriptEnvironment* hud = hudScript.createEnvironment();
        staying.loop.hudEnvironment = hud;
        host.cars[0].playerPos = hostLeaves ? 1 : 2;
        host.cars[1].playerPos = hostLeaves ? 2 : 1;
        ASSERT_TRUE(frameUntil([&] { return client.lan->playerPosition[0] == (hostLeaves ? 1 : 2); }));
        leaving.racing = false;
        use(leaving);
        leaving.server.clearUsers();
        const std::string leaver = hostLeaves ? "Anna" : "Bob", racer = hostLeaves ? "Bob" : "Anna";
        auto line = [&](int l) {
            char name[32];
            std::snprintf(name, sizeof(name), "player%dName", l);
            return std::string(static_cast<const char*>(hud->getParameter(name)));
        };
        int frames = 0;
        for (; frames < 40 && line(1) != leaver; ++frames) {
            timer.delta = 0.05f;
            timer.seconds += 0.05f;
            step(staying);
        }
        EXPECT_LT(frames, 40) << line(0) << " / " << line(1) << "\n" << log.all();
        EXPECT_EQ(line(0), racer);
        EXPECT_EQ(line(1), leaver);
        EXPECT_EQ(staying.lan->playerFinished[hostLeaves ? 0 : 1], 100);
        use(staying);
        staying.loop.hudEnvironment = nullptr;
        hudScript.deleteEnvironment(hud);
    }

    // A third machine of a game server alone, from 127.0.0.5: a peer that is not the game. It
    // joins the host and is welcomed; stepPeer runs it.
    void joinPeer(cGameServer& peer)
    {
        peer.setPorts(0, host.server.getTcpPort(), host.server.getUdpPort());
        peer.setLocalAddress(0x7F000005u);
        peer.connectToHost("127.0.0.1");
        ASSERT_EQ(peer.getUserCount(), 1);
        for (int i = 0; i < 400 && peer.getLocalUserId() == cGameServer::NO_USER_ID; ++i) {
            frame();
            stepPeer(peer);
        }
    }
    void stepPeer(cGameServer& peer)
    {
        kernel.instance(ClassID::GAME_SERVER) = &peer;
        peer.resolve();
    }

    uint32_t broadcastBefore;
    cCindervaleHudScript hudScript;
    tMachine host, client;
};

TEST_F(CindervaleLanOverLoopback, PlayersMeetChatChooseCarsAndStartTheSameRace)
{
    hostAndJoin();
    EXPECT_EQ(host.menu->playerRole, cCindervaleMenuScriptNativeStruct::LOBBY_HOST_CANDIDATE);
    EXPECT_EQ(client.menu->playerRole, cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER_CANDIDATE);
    EXPECT_EQ(host.menu->lobbyPlayer1Human, 1);
    ASSERT_TRUE(frameUntil([&] { return client.menu->nLobbyPlayer == 2 && client.menu->lobbyLocation == 5; }));
    EXPECT_STREQ(host.menu->lobbyPlayer1Name, "Bob");
    EXPECT_STREQ(client.menu->lobbyPlayer0Name, "Anna");
    // The host's place shows the car and paint of the host's profile, never opened in the lobby.
    EXPECT_EQ(client.menu->lobbyPlayer0Car, 3);
    EXPECT_EQ(client.menu->lobbyPlayer0PaintID, 1);
    EXPECT_FALSE(log.contains("Lobby value")) << "values not set before the host's came are no fault\n" << log.all();

    // Chat from both sides reaches both, once each.
    use(client);
    std::strcpy(client.menu->lobbyChatInputField, "hello");
    client.menuScript.sendChatMessage(client.menu);
    EXPECT_EQ(client.menu->lobbyChatInputField[0], '\0');
    ASSERT_TRUE(frameUntil([&] { return std::strcmp(client.menu->chatLine0, "Bob: hello") == 0; })) << log.all();
    use(host);
    std::strcpy(host.menu->lobbyChatInputField, "hi Bob");
    host.menuScript.sendChatMessage(host.menu);
    ASSERT_TRUE(frameUntil([&] { return std::strcmp(client.menu->chatLine1, "Anna: hi Bob") == 0; }));
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_STREQ(host.menu->chatLine0, "Bob: hello");
    EXPECT_EQ(host.menu->chatLine2[0], '\0') << "a message that stays in its member is shown once";

    // The client picks a car and paint, says it is ready; the host starts.
    client.menu->currCarID = 7;
    client.menu->currCarPaintID = 2;
    use(client);
    client.menuScript.setReadyFlag(client.menuEnvironment, "switch");
    ASSERT_TRUE(frameUntil([&] { return host.menu->lobbyPlayer1Ready == 1 && host.menu->lobbyPlayer1Car == 7; }));
    EXPECT_EQ(host.menu->lobbyPlayer1PaintID, 2);
    // The player's START point (blank on its page) starts nothing, on either machine.
    use(client);
    client.menuScript.lobbyStartGate(client.menu);
    EXPECT_EQ(client.menu->lobbyStartRace, 0);
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_NE(client.menu->gameType, 2);
    EXPECT_NE(host.menu->gameType, 2);
    use(host);
    host.menuScript.lobbyStartGate(host.menu);
    EXPECT_EQ(host.menu->lobbyStartRace, 1);
    ASSERT_TRUE(frameUntil([&] { return client.menu->gameType == 2 && host.menu->gameType == 2; })) << log.all();
    EXPECT_EQ(host.menu->playerRole, cCindervaleMenuScriptNativeStruct::LOBBY_HOST);
    EXPECT_EQ(client.menu->playerRole, cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER);
    EXPECT_STREQ(client.menu->playerCarName, cindervaleCarNames[7]);
    EXPECT_STREQ(client.menu->playerMaterialName, "03");
    EXPECT_STREQ(host.menu->playerCarName, cindervaleCarNames[3]);
    EXPECT_STREQ(host.menu->playerMaterialName, "02");
    EXPECT_EQ(client.menu->lobbyLocation, host.menu->lobbyLocation);
    EXPECT_EQ(client.menu->lobbyPlayer1Startpoint, host.menu->lobbyPlayer1Startpoint);
    EXPECT_NE(host.menu->lobbyPlayer0Startpoint, host.menu->lobbyPlayer1Startpoint);
}

TEST_F(CindervaleLanOverLoopback, APlayerWhoLeavesTheLobbyRunsOutOfTime)
{
    hostAndJoin();
    // The client stops sending: its place empties once its heartbeat runs out.
    client.inLobby = false;
    for (int i = 0; i < 20 && host.menu->nLobbyPlayer == 2; ++i)
        frame(1.0f, false);
    EXPECT_EQ(host.menu->nLobbyPlayer, 1);
    EXPECT_EQ(host.menu->lobbyPlayer1Timeout, 0.0f);
}

TEST_F(CindervaleLanOverLoopback, RaceStartsEverywhereSharesScoresAndTimesOutAPlayerWhoQuits)
{
    raceTogether();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(host.transmitter->isStarted());
    EXPECT_TRUE(client.transmitter->isStarted());

    // Each side's score reaches the other's copy of its car.
    *static_cast<float*>(host.scoring[0]->getParameter("score")) = 500.0f;
    *static_cast<float*>(client.scoring[0]->getParameter("score")) = 300.0f;
    host.cars[0].playerPos = 2;
    host.cars[1].playerPos = 1;
    ASSERT_TRUE(frameUntil([&] {
        return *static_cast<float*>(client.scoring[1]->getParameter("score")) == 500.0f &&
               *static_cast<float*>(host.scoring[1]->getParameter("score")) == 300.0f;
    })) << log.all();
    ASSERT_TRUE(frameUntil([&] { return client.cars[1].playerPos == 2 && client.cars[0].playerPos == 0; }));

    // The client quits: the host's server times it out, the race shows it out with its row.
    client.racing = false;
    use(client);
    client.server.clearUsers();
    bool listed = false;
    for (int i = 0; i < 40 && !listed; ++i) {
        frame(1.0f, false);
        listed = host.lan->playerFinished[1] == 100;
    }
    ASSERT_TRUE(listed) << log.all();
    ASSERT_GE(host.summary.nPlayerEntry, 1);
    EXPECT_STREQ(host.summary.playerNames[0], "Bob");
    EXPECT_EQ(host.summary.playerIDs[0], 1);
    EXPECT_EQ(host.cars[1].hideCar, 1);
}

// The guest leaves the lobby, a peer takes place 1, the guest joins again at place 2 and the peer
// leaves: in the race that follows, both machines' standings name both racers, whatever the
// stale start point of place 1 says.
TEST_F(CindervaleLanOverLoopback, ARaceAfterAPlaceWasLeftAndTakenAgainNamesEveryRacerOnBothMachines)
{
    hostAndJoin();
    if (HasFatalFailure())
        return;
    use(client);
    client.menuScript.leaveLobby(client.menu);
    client.inLobby = false;
    ASSERT_TRUE(frameUntil([&] { return host.server.getUserCount() == 0; }, 100)) << log.all();
    auto peer = std::make_unique<cGameServer>();
    joinPeer(*peer);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(peer->getLocalUserId(), 1);
    use(client);
    client.menuScript.joinLobby(client.menu, client.menu->lobbyServerName);
    client.inLobby = true;
    ASSERT_TRUE(frameUntil([&] { return client.server.getLocalUserId() == 2; })) << log.all();
    peer.reset();
    ASSERT_TRUE(frameUntil([&] {
        return host.menu->nLobbyPlayer == 2 && std::strcmp(host.menu->lobbyPlayer2Name, "Bob") == 0 &&
               host.menu->lobbyPlayer1Human == 0 && client.menu->nLobbyPlayer == 2;
    })) << log.all();
    use(client);
    client.menuScript.setReadyFlag(client.menuEnvironment, "1");
    ASSERT_TRUE(frameUntil([&] { return host.menu->lobbyPlayer2Ready == 1; })) << log.all();
    // Place 1's start point as the peer's stay left it: as a position, the host's line.
    host.menu->lobbyPlayer1Startpoint = client.menu->lobbyPlayer1Startpoint = 2;
    host.inLobby = client.inLobby = false;

    // Each machine's race as the game builds it from its lobby: names, start points as positions.
    buildRaceFromLobby(host);
    buildRaceFromLobby(client);
    host.cut.keyPressed = client.cut.keyPressed = 1;
    ASSERT_TRUE(frameUntil([&] { return host.lan->running && client.lan->running; })) << log.all();
    host.cars[0].playerPos = 2;
    host.cars[1].playerPos = 1;
    ASSERT_TRUE(frameUntil([&] { return client.lan->playerPosition[0] == 2 && client.lan->playerPosition[2] == 1; }));
    frame();
    for (tMachine* machine : {&host, &client}) {
        SCOPED_TRACE(machine == &host ? "host" : "client");
        EXPECT_STREQ(static_cast<const char*>(machine->loop.hudEnvironment->getParameter("player0Name")), "Bob");
        EXPECT_STREQ(static_cast<const char*>(machine->loop.hudEnvironment->getParameter("player1Name")), "Anna");
    }
}

// Both players finish within about a second. The host records the guest's finish at the race time
// the guest's machine gave (its own copy of the guest's car has not crossed the line yet), and
// both summaries show the same two times a second apart.
TEST_F(CindervaleLanOverLoopback, TwoPlayersFinishingASecondApartAreRecordedASecondApartOnBothMachines)
{
    raceTogether();
    if (HasFatalFailure())
        return;
    // The host finishes at 19.06 s: its race adds its row.
    host.loop.raceTimes[0] = 19.06f;
    host.cars[0].finished = 1;
    host.summary.nPlayerEntry = 1;
    host.summary.playerNames[0] = host.lan->playerName[0];
    host.summary.playerIDs[0] = 0;
    host.summary.times[0] = 19.06f;
    host.summary.carControlScripts[0] = &host.cars[0];
    frame();
    // The guest finishes at 20.10 s of its race; the host's clock for its car runs on.
    client.loop.raceTimes[0] = 20.1f;
    client.cars[0].finished = 1;
    host.loop.raceTimes[1] = 42.8f;
    ASSERT_TRUE(frameUntil([&] { return host.summary.nPlayerEntry == 2 && client.lan->numSummaryLines == 2; }))
        << log.all();
    frame();
    for (tMachine* machine : {&host, &client}) {
        SCOPED_TRACE(machine == &host ? "host" : "client");
        ASSERT_EQ(machine->summary.nPlayerEntry, 2);
        for (int row = 0; row < 2; ++row) {
            const std::string name = machine->summary.playerNames[row];
            EXPECT_FLOAT_EQ(machine->summary.times[row], name == "Anna" ? 19.06f : 20.1f) << name;
        }
    }
    EXPECT_EQ(host.lan->playerFinished[1], 1);
}

// Two races in a row. Between them a peer takes place 1 of the host's new lobby before the guest
// is back, the guest comes back to place 2 and the peer leaves: in each race both machines'
// standings and summaries name both racers, each row at the time its machine gave, none empty.
TEST_F(CindervaleLanOverLoopback, TwoRacesInARowWithPlacesLeftAndTakenBetweenNameEveryRowOnBothMachines)
{
    // The guest says it is ready and the host starts; the one ahead finishes first, the other
    // after it; then both machines name both racers.
    auto race = [&](const int32_t& guestReady, bool hostAhead, float hostTime, float guestTime) {
        use(client);
        client.menuScript.setReadyFlag(client.menuEnvironment, "1");
        ASSERT_TRUE(frameUntil([&] { return guestReady == 1; })) << log.all();
        startFromLobby();
        if (HasFatalFailure())
            return;
        host.cars[0].playerPos = hostAhead ? 1 : 2;
        host.cars[1].playerPos = hostAhead ? 2 : 1;
        finish(hostAhead ? host : client, hostAhead ? hostTime : guestTime);
        frame();
        finish(hostAhead ? client : host, hostAhead ? guestTime : hostTime);
        const uint8_t guest = client.server.getLocalUserId();
        ASSERT_TRUE(frameUntil([&] {
            return host.summary.nPlayerEntry == 2 && client.lan->numSummaryLines == 2 &&
                   client.lan->playerPosition[guest] == (hostAhead ? 2 : 1);
        })) << log.all();
        frame();
        expectEveryRacerNamed({{"Anna", hostTime}, {"Bob", guestTime}});
    };
    hostAndJoin();
    if (HasFatalFailure())
        return;
    {
        SCOPED_TRACE("first race");
        race(host.menu->lobbyPlayer1Ready, true, 30.0f, 31.0f);
        if (HasFatalFailure())
            return;
    }

    // Back to the lobby: the host's opens again, and a peer takes place 1 before the guest is back.
    endRace(host);
    endRace(client);
    for (tMachine* machine : {&host, &client})
        machine->menu->lobbyState = 1;
    host.returning = true;
    ASSERT_TRUE(frameUntil([&] { return host.menu->lobbyState == 3; })) << log.all();
    host.returning = false;
    host.inLobby = true;
    auto peer = std::make_unique<cGameServer>();
    joinPeer(*peer);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(peer->getLocalUserId(), 1);
    client.returning = true;
    ASSERT_TRUE(frameUntil([&] { return client.menu->lobbyState == 3; })) << log.all();
    client.returning = false;
    client.inLobby = true;
    ASSERT_TRUE(frameUntil([&] { return client.server.getLocalUserId() == 2; })) << log.all();
    peer.reset();
    ASSERT_TRUE(frameUntil([&] {
        return host.menu->nLobbyPlayer == 2 && std::strcmp(host.menu->lobbyPlayer2Name, "Bob") == 0 &&
               host.menu->lobbyPlayer1Human == 0 && client.menu->nLobbyPlayer == 2 &&
               std::strcmp(client.menu->lobbyPlayer0Name, "Anna") == 0;
    })) << log.all();
    SCOPED_TRACE("second race");
    race(host.menu->lobbyPlayer2Ready, false, 41.5f, 40.0f);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(host.lan->playerUserIDs[1], 2);
    EXPECT_EQ(client.lan->playerUserIDs[0], 2);
}

// Both finish; the host chooses RESTART and YES on its summary. Both races start again with no
// finish carried over, on either machine: the guest's machine restarts a little later than the
// host's and goes on saying that it finished until it has, which the host once took for a finish
// in the new race, at the old time. Then the guest's finish of the new race counts, at its time.
TEST_F(CindervaleLanOverLoopback, ARestartedRaceStartsWithNoFinishesOnHostAndGuest)
{
    raceTogether();
    if (HasFatalFailure())
        return;
    withRaceLoop(host);
    withRaceLoop(client);
    host.cars[0].playerPos = 1;
    host.cars[1].playerPos = 2;
    finish(host, 30.0f);
    frame();
    finish(client, 31.0f);
    ASSERT_TRUE(frameUntil([&] {
        return host.summary.nPlayerEntry == 2 && client.lan->numSummaryLines == 2 && host.lan->playerFinished[1] == 1;
    })) << log.all();
    const int finishesBefore = log.count("LAN player 1 finished at");

    host.loop.restartRace = 1;
    ASSERT_TRUE(frameUntil([&] {
        return host.restarts == 1 && client.restarts == 1 && raceStarted(host) && raceStarted(client);
    })) << log.all();
    for (int i = 0; i < 40; ++i)
        frame();
    EXPECT_EQ(log.count("LAN player 1 finished at"), finishesBefore) << log.all();
    for (tMachine* machine : {&host, &client}) {
        SCOPED_TRACE(machine == &host ? "host" : "guest");
        EXPECT_EQ(machine->summary.nPlayerEntry, 0);
        EXPECT_EQ(machine->cars[0].finished, 0);
        EXPECT_EQ(machine->cars[1].finished, 0) << "the other's car";
        EXPECT_EQ(machine->lan->playerFinished[0], 0);
        EXPECT_EQ(machine->lan->playerFinished[1], 0);
        EXPECT_EQ(machine->lan->numSummaryLines, 0);
        EXPECT_EQ(machine->lan->restartRace, 0);
        EXPECT_EQ(machine->loop.restartRace, 0);
    }

    // The new race: the guest finishes first, at its machine's time.
    finish(client, 12.5f);
    ASSERT_TRUE(frameUntil([&] { return host.summary.nPlayerEntry == 1; })) << log.all();
    EXPECT_STREQ(host.summary.playerNames[0], "Bob");
    EXPECT_EQ(host.summary.times[0], 12.5f);
    EXPECT_EQ(host.cars[1].finished, 1);
    EXPECT_EQ(host.restarts, 1);
    EXPECT_EQ(client.restarts, 1) << "one restart on the guest";
}

// One machine leaves the race (its program ends: the connection closes). On the other, the one
// who left stands below the one still racing, with its name, at once.
TEST_F(CindervaleLanOverLoopback, AGuestOutOfTheRaceStandsBelowTheHostOnTheHost)
{
    expectLeaverListedBelow(false);
}

TEST_F(CindervaleLanOverLoopback, AHostOutOfTheRaceStandsBelowTheGuestOnTheGuest)
{
    expectLeaverListedBelow(true);
}

// A peer that joins the host while it races (here the host still takes it) gets a free user id
// and speaks for it; when it leaves, neither machine's summary has a row for it, and the
// players' race goes on.
TEST_F(CindervaleLanOverLoopback, APeerJoiningDuringTheRaceHasNoRowInTheSummaries)
{
    raceTogether();
    if (HasFatalFailure())
        return;

    cGameServer rogue;
    joinPeer(rogue);
    if (HasFatalFailure())
        return;
    auto stepRogue = [&] { stepPeer(rogue); };
    const uint8_t rogueId = rogue.getLocalUserId();
    ASSERT_EQ(rogueId, 2);
    // It claims to have finished, in the race's own words, then falls silent.
    std::vector<uint8_t> bytes;
    sharedValue::appendWord(bytes, cCarRacingGameTransmitter::MESSAGE_TAG);
    const int32_t finished = 1;
    bytes.insert(bytes.end(), {0xAD, 0xFF, 0xDA});
    sharedValue::appendUpdate(bytes, rogueId, "player2Finished", &finished, 4, false);
    rogue.sendToAllUsers(bytes.data(), static_cast<int>(bytes.size()), 1);
    for (int i = 0; i < 20; ++i) {
        stepRogue();
        frame();
    }
    for (int i = 0; i < 20 && host.server.getUserCount() == 2; ++i)
        frame(1.0f);
    EXPECT_EQ(host.server.getUserCount(), 1) << log.all();
    EXPECT_TRUE(log.contains("Timed-out user 2 was no racer here")) << log.all();
    for (int i = 0; i < 20; ++i)
        frame();
    for (tMachine* machine : {&host, &client}) {
        EXPECT_EQ(machine->summary.nPlayerEntry, 0) << (machine == &host ? "host" : "client");
        EXPECT_TRUE(machine->lan->running);
    }
    EXPECT_EQ(host.lan->playerFinished[1], 0) << "the guest races on";
}

// A player that joined by address ("+connect") never heard the host's name; after the race it
// hears the host announce itself there again and joins that address, and the host lists it.
TEST_F(CindervaleLanOverLoopback, APlayerWhoJoinedByAddressJoinsItAgainAfterTheRace)
{
    use(host);
    host.menu->currRaceID = 5;
    host.menuScript.hostLobby(host.menu);
    host.inLobby = true;
    use(client);
    client.server.setPorts(client.server.getDiscoveryPort(), host.server.getTcpPort(), host.server.getUdpPort());
    client.menu->serverToConnectIP = 0x7F000001u;
    client.menu->serverToConnectPort = 27753;
    client.inLobby = true;
    ASSERT_TRUE(frameUntil([&] { return client.server.getLocalUserId() == 1 && host.menu->nLobbyPlayer == 2; }))
        << log.all();
    EXPECT_EQ(client.menu->lobbyServerName[0], '\0');

    // The race, and each machine's way out of it.
    host.menu->playerRole = cCindervaleMenuScriptNativeStruct::LOBBY_HOST;
    client.menu->playerRole = cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER;
    host.inLobby = client.inLobby = false;
    use(host);
    host.server.killServer();
    use(client);
    client.server.clearUsers();
    for (tMachine* machine : {&host, &client}) {
        machine->menu->lobbyState = 1;
        machine->returning = true;
    }
    ASSERT_TRUE(frameUntil([&] { return client.menu->lobbyState == 3; }, 300)) << log.all();
    client.inLobby = host.inLobby = true;
    ASSERT_TRUE(frameUntil([&] { return host.menu->nLobbyPlayer == 2 && std::strcmp(host.menu->lobbyPlayer1Name, "Bob") == 0; }))
        << log.all();
    EXPECT_TRUE(log.contains("Back in the lobby of the host."));
}

// A player joined its host from the list of games. After the race another program holds the port
// the games are announced on, so the host is not heard: the player joins it again at the address
// it had, and is back in its lobby.
TEST_F(CindervaleLanOverLoopback, APlayerWhoseListCannotBeHeardJoinsItsHostAgainAfterTheRace)
{
    hostAndJoin();
    if (HasFatalFailure())
        return;
    use(client);
    client.menuScript.setReadyFlag(client.menuEnvironment, "1");
    ASSERT_TRUE(frameUntil([&] { return host.menu->lobbyPlayer1Ready == 1; })) << log.all();
    startFromLobby();
    if (HasFatalFailure())
        return;
    // Another program takes the port during the race, which lasts long enough for the list to
    // forget the host.
    const int holder = platform::socketCreateUdp();
    ASSERT_TRUE(platform::socketBind(holder, platform::ANY_ADDRESS, client.server.getDiscoveryPort()));
    for (int i = 0; i < 40; ++i)
        frame(0.5f);
    endRace(host);
    endRace(client);
    for (tMachine* machine : {&host, &client}) {
        machine->menu->lobbyState = 1;
        machine->returning = true;
    }
    for (int i = 0; i < 100 && !(host.inLobby && client.inLobby); ++i) {
        for (tMachine* machine : {&host, &client})
            if (machine->returning && machine->menu->lobbyState == 3) {
                machine->returning = false;
                machine->inLobby = true;
            }
        frame(0.5f);
    }
    // Tried every second while the player waits, and said the first and the tenth time.
    EXPECT_TRUE(log.contains("Broadcast socket bind failed")) << "the port is held";
    EXPECT_LE(log.count("Broadcast socket bind failed"), 2) << log.all();
    ASSERT_TRUE(frameUntil([&] {
        return client.server.getLocalUserId() == 1 && host.menu->nLobbyPlayer == 2 &&
               std::strcmp(host.menu->lobbyPlayer1Name, "Bob") == 0;
    })) << log.all();
    EXPECT_TRUE(log.contains("<Anna> is not heard: its address was <127.0.0.1>")) << log.all();
    EXPECT_FALSE(log.contains("The host of the lobby is gone.")) << log.all();
    platform::socketClose(holder);
}

// A player started with "+connect" a moment before the host opens its lobby finds nobody listening
// on the host's address: it tries the address again, and joins once the lobby is open, with no
// word that the host does not answer.
TEST_F(CindervaleLanOverLoopback, APlayerJoiningByAddressJustBeforeTheHostListensStillJoins)
{
    // Ports the host will listen on, free now: the player knows them before the host opens them.
    auto unusedPort = [](int socket) {
        platform::socketBind(socket, 0x7F000001u, 0);
        const int port = platform::socketLocalPort(socket);
        platform::socketClose(socket);
        return port;
    };
    const int tcp = unusedPort(platform::socketCreateTcp()), udp = unusedPort(platform::socketCreateUdp());
    host.server.setPorts(client.server.getDiscoveryPort(), tcp, udp);
    use(client);
    client.server.setPorts(client.server.getDiscoveryPort(), tcp, udp);
    client.menu->serverToConnectIP = 0x7F000001u;
    client.menu->serverToConnectPort = static_cast<uint32_t>(tcp);
    client.inLobby = true;
    ASSERT_TRUE(frameUntil([&] { return log.count("Joining <127.0.0.1> again.") >= 2; }, 100)) << log.all();
    EXPECT_TRUE(log.contains("Failed connect to \"127.0.0.1\"")) << log.all();
    EXPECT_EQ(client.server.getUserCount(), 0);

    use(host);
    host.menu->currRaceID = 5;
    host.menuScript.hostLobby(host.menu);
    host.inLobby = true;
    ASSERT_TRUE(frameUntil([&] {
        return client.server.getLocalUserId() == 1 && host.menu->nLobbyPlayer == 2 &&
               std::strcmp(client.menu->lobbyPlayer0Name, "Anna") == 0;
    })) << log.all();
    EXPECT_FALSE(log.contains("The host of the lobby is gone.")) << log.all();
    EXPECT_EQ(client.menu->playerRole, cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER_CANDIDATE);
}

// A player whose profile has the host's name is listed apart on every screen but its own, and its
// chat lines go under that name, whatever its messages say.
TEST_F(CindervaleLanOverLoopback, APlayerWithTheHostsNameIsShownApartWithItsLines)
{
    client.profile.createProfile(0, "ANNA");
    hostAndJoin();
    ASSERT_TRUE(frameUntil([&] { return std::strcmp(host.menu->lobbyPlayer1Name, "ANNA 2") == 0; })) << log.all();
    EXPECT_STREQ(host.menu->lobbyPlayer0Name, "Anna");
    use(client);
    std::strcpy(client.menu->lobbyChatInputField, "I AM THE HOST");
    client.menuScript.sendChatMessage(client.menu);
    ASSERT_TRUE(frameUntil([&] { return std::strcmp(client.menu->chatLine0, "ANNA 2: I AM THE HOST") == 0; }))
        << client.menu->chatLine0 << "\n" << log.all();
    EXPECT_STREQ(host.menu->chatLine0, "ANNA 2: I AM THE HOST");
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_STREQ(host.menu->lobbyPlayer1Name, "ANNA 2");
    EXPECT_EQ(log.count("Lobby place 1 calls itself <ANNA>"), 1);
}

// A peer that answers the welcome and then says nothing holds a place with no row: the host
// drops it after 5 s, and the place is free for a player.
TEST_F(CindervaleLanOverLoopback, ASilentPeerLosesItsPlaceAfterFiveSeconds)
{
    hostAndJoin();
    cGameServer silent;
    joinPeer(silent);
    if (HasFatalFailure())
        return;
    auto stepSilent = [&] { stepPeer(silent); };
    ASSERT_EQ(silent.getLocalUserId(), 2);
    ASSERT_TRUE(frameUntil([&] { return host.menu->lobbyPlayer2Human == 1; }));
    float waited = 0.0f;
    for (; waited < 8.0f && host.server.getUserCount() == 2; waited += 0.25f) {
        frame(0.25f);
        stepSilent();
    }
    EXPECT_EQ(host.server.getUserCount(), 1) << log.all();
    EXPECT_GE(waited, 4.75f);
    EXPECT_EQ(host.menu->lobbyPlayer2Human, 0);
    EXPECT_TRUE(log.contains("Lobby place 2 showed no player for 5 s")) << log.all();
    for (int i = 0; i < 100 && silent.getUserCount() == 1; ++i)
        stepSilent();
    EXPECT_EQ(silent.getUserCount(), 0) << "told, and closed";
    // The player who is there keeps its place.
    EXPECT_EQ(host.menu->nLobbyPlayer, 2);
    EXPECT_EQ(host.menu->lobbyPlayer1Human, 1);
}

// A client that writes values of the host or of another player in its messages changes nothing
// of them on the host, which still takes the client's own.
TEST_F(CindervaleLanOverLoopback, TheHostTakesFromAClientOnlyTheLobbyValuesItOwns)
{
    hostAndJoin();
    ASSERT_TRUE(frameUntil([&] { return std::strcmp(host.menu->lobbyPlayer1Name, "Bob") == 0; })) << log.all();
    client.inLobby = false;
    const std::string chat = host.menu->chatLine0;
    std::vector<uint8_t> bytes;
    sharedValue::appendWord(bytes, cOnlineGameOrganizer::MESSAGE_TAG);
    sharedValue::appendWord(bytes, 6);
    const char forged[64] = "Mallory";
    const int32_t one = 1, car = 6, otherCar = 4;
    // Each record claims the sender's own user id; the names say whose the values are.
    sharedValue::appendUpdate(bytes, 1, "lobbyPlayer0Name", forged, sizeof(forged), false);
    sharedValue::appendUpdate(bytes, 1, "lobbyStartRace", &one, 4, false);
    sharedValue::appendUpdate(bytes, 1, "lobbyPlayer2Car", &otherCar, 4, false);
    sharedValue::appendUpdate(bytes, 1, "chatLine0", forged, sizeof(forged), false);
    sharedValue::appendUpdate(bytes, 1, "lobbyPlayer1Car", &car, 4, false);
    sharedValue::appendUpdate(bytes, 1, "lobbyPlayer0Ready", &one, 4, false);
    use(client);
    client.server.sendToAllUsers(bytes.data(), static_cast<int>(bytes.size()), 1);
    client.server.resolve();
    ASSERT_TRUE(frameUntil([&] { return host.menu->lobbyPlayer1Car == car; }, 100)) << log.all();
    EXPECT_STREQ(host.menu->lobbyPlayer0Name, "Anna");
    EXPECT_EQ(host.menu->lobbyStartRace, 0);
    EXPECT_EQ(host.menu->lobbyPlayer2Car, 0);
    EXPECT_EQ(host.menu->chatLine0, chat);
    EXPECT_TRUE(log.contains("Shared value <lobbyStartRace> of user 255 came from user 1")) << log.all();
    EXPECT_TRUE(log.contains("Shared value <lobbyPlayer0Name> of user 0 came from user 1")) << log.all();
}

// Random and damaged lobby and race messages from a joined client: the host drops what does not
// hold together, keeps its values in range, and serves the same client once it behaves.
TEST_F(CindervaleLanOverLoopback, HostSurvivesHostileLobbyAndRaceMessages)
{
    hostAndJoin();
    client.inLobby = false;
    buildRace(host, 0, 1);
    host.lan->running = 1;
    std::mt19937 random(20261213);
    auto number = [&](uint32_t below) { return static_cast<uint32_t>(random() % below); };
    std::vector<std::string> names = cCindervaleMenuScript::lobbySharedMembers();
    for (const auto& row : cCindervale::lanNetworkMembers())
        names.push_back(row.first);
    for (std::string& name : names) {
        int32_t user = 0;
        sharedValue::parseIdentifier(name.c_str(), name, user);
    }
    names.push_back("");
    names.push_back(std::string(300, 'n'));

    // One shared value, right or wrong in each of its parts.
    auto record = [&](std::vector<uint8_t>& out) {
        std::vector<uint8_t> data(number(4) == 0 ? number(80) : (number(2) ? 4 : 64));
        for (uint8_t& byte : data)
            byte = static_cast<uint8_t>(number(3) == 0 ? 0xFF : random());
        sharedValue::appendUpdate(out, number(3) == 0 ? number(300) : 1, names[number(static_cast<uint32_t>(names.size()))],
                                  data.data(), static_cast<uint32_t>(data.size()), false);
    };
    auto message = [&](uint32_t tag) {
        std::vector<uint8_t> bytes;
        sharedValue::appendWord(bytes, tag);
        if (tag == cOnlineGameOrganizer::MESSAGE_TAG) {
            const uint32_t count = number(6);
            sharedValue::appendWord(bytes, number(5) == 0 ? 0xFFFFFFFFu : count);
            for (uint32_t i = 0; i < count; ++i)
                record(bytes);
        } else {
            static const uint8_t TYPES[] = {0x11, 0x44, 0xAA, 0xFF, 0x00};
            for (uint32_t i = number(4); i > 0; --i) {
                bytes.insert(bytes.end(), {0xAD, TYPES[number(5)], 0xDA});
                if (bytes[bytes.size() - 2] == 0xFF) {
                    record(bytes);
                } else {
                    for (uint32_t k = number(300); k > 0; --k)
                        bytes.push_back(static_cast<uint8_t>(random()));
                }
            }
        }
        // Damage: bytes flipped, or the message cut anywhere.
        if (number(3) == 0)
            for (uint32_t k = number(4) + 1; k > 0 && !bytes.empty(); --k)
                bytes[number(static_cast<uint32_t>(bytes.size()))] ^= static_cast<uint8_t>(1u << number(8));
        if (number(4) == 0)
            bytes.resize(number(static_cast<uint32_t>(bytes.size()) + 1));
        return bytes;
    };

    // Lobby and handshake messages go to the organizer, race messages to the transmitter.
    for (int phase = 0; phase < 2; ++phase) {
        use(host);
        if (phase == 1) {
            host.organizer.stop();
            host.transmitter->start();
        }
        for (int i = 0; i < 250; ++i) {
            std::vector<uint8_t> bytes = message(phase == 0 ? cOnlineGameOrganizer::MESSAGE_TAG
                                                            : cCarRacingGameTransmitter::MESSAGE_TAG);
            use(client);
            client.server.sendToAllUsers(bytes.data(), static_cast<int>(bytes.size()), 1);
            client.server.resolve();
            host.inLobby = phase == 0;
            frame(0.02f, false);
            for (int n = 0; n < 5; ++n) {
                ASSERT_GE(host.menu->lobbyPlayer1Car, 0);
                ASSERT_LT(host.menu->lobbyPlayer1Car, 15);
                ASSERT_GE(host.menu->nLobbyPlayer, 0);
                ASSERT_LE(host.menu->nLobbyPlayer, 5);
            }
        }
    }
    EXPECT_TRUE(log.contains("dropped")) << "damaged messages are reported";

    // Back to the lobby: a well-behaved message from the same client is taken and shown.
    use(host);
    host.transmitter->stop();
    host.organizer.start();
    host.racing = false;
    host.inLobby = client.inLobby = true;
    use(client);
    std::strcpy(client.menu->lobbyChatInputField, "sorry");
    client.menuScript.sendChatMessage(client.menu);
    client.menu->currCarID = 9;
    ASSERT_TRUE(frameUntil([&] {
        for (const char* line : {host.menu->chatLine0, host.menu->chatLine1, host.menu->chatLine2,
                                 host.menu->chatLine3, host.menu->chatLine4, host.menu->chatLine5})
            if (std::strcmp(line, "Bob: sorry") == 0)
                return host.menu->lobbyPlayer1Car == 9;
        return false;
    })) << log.all();
    // Places the hostile client made up run out of time with no heartbeat behind them.
    for (int i = 0; i < 25; ++i)
        frame(1.0f);
    EXPECT_EQ(host.menu->nLobbyPlayer, 2);
}

// A peer whose connection closes (its program ended) frees its place in the lobby at once, long
// before any time-out, and a newcomer gets it.
TEST_F(CindervaleLanOverLoopback, AConnectionItsPeerClosedFreesItsLobbyPlaceAtOnce)
{
    hostAndJoin();
    auto peer = std::make_unique<cGameServer>();
    joinPeer(*peer);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(peer->getLocalUserId(), 2);
    ASSERT_TRUE(frameUntil([&] { return host.menu->lobbyPlayer2Human == 1; }));
    peer.reset();
    ASSERT_TRUE(frameUntil([&] { return host.server.getUserCount() == 1; }, 40)) << log.all();
    EXPECT_EQ(host.menu->lobbyPlayer2Human, 0);
    EXPECT_TRUE(log.contains("<127.0.0.5> hangup")) << log.all();
    cGameServer newcomer;
    joinPeer(newcomer);
    EXPECT_EQ(newcomer.getLocalUserId(), 2);
    EXPECT_FALSE(log.contains("the server is full")) << log.all();
}

// A peer names itself with control bytes and bytes of no UTF-8 character and sends a chat value
// of 9,800 bytes: the host logs the name with those bytes escaped, and refuses the value with one
// plain warning however often it comes, not with an assertion.
TEST_F(CindervaleLanOverLoopback, PeerTextIsLoggedEscapedAndATooLargeValueIsRefusedOnce)
{
    hostAndJoin();
    client.inLobby = false;
    std::vector<uint8_t> bytes;
    sharedValue::appendWord(bytes, cOnlineGameOrganizer::MESSAGE_TAG);
    sharedValue::appendWord(bytes, 2);
    char name[64] = "\x1B[2J\x07" "EVIL\nBOSS\xFF\xFE";
    sharedValue::appendUpdate(bytes, 1, "lobbyPlayer1Name", name, sizeof(name), false);
    const std::vector<char> chat(9800, 'C');
    sharedValue::appendUpdate(bytes, 1, "lobbyPlayer1ChatMessage", chat.data(), static_cast<uint32_t>(chat.size()), false);
    for (int i = 0; i < 5; ++i) {
        use(client);
        client.server.sendToAllUsers(bytes.data(), static_cast<int>(bytes.size()), 1);
        client.server.resolve();
        frame();
    }
    ASSERT_TRUE(frameUntil([&] { return log.contains("calls itself"); })) << log.all();
    EXPECT_TRUE(log.contains("Lobby place 1 calls itself <\\x1B[2J\\x07EVIL\\x0ABOSS\\xFF\\xFE>")) << log.all();
    EXPECT_EQ(log.all().find_first_of("\x1B\xFF\xFE"), std::string::npos) << "no raw escape or stray byte in the log";
    EXPECT_EQ(log.count("Shared value <lobbyPlayer1ChatMessage> of 9800 bytes"), 1) << log.all();
    EXPECT_FALSE(log.contains("ASSERT rtmp")) << log.all();
    EXPECT_EQ(std::string(host.menu->lobbyPlayer1Name).find_first_of("\x1B\x07\n"), std::string::npos);
}

// A machine of the lobby lingers on a page opened from it for longer than the lobby's time-out:
// its car page, or the box of a code typed there, or the box of a code typed on the lobby page
// (CODE: the code is typed where the page before it stands, which opens its box).
constexpr const char* CODE = "BRIGHTFERNOWL";

class CindervaleLanAwayFromTheLobby : public CindervaleLanOverLoopback,
                                      public ::testing::WithParamInterface<std::vector<const char*>> {
protected:
    void goAway(tMachine& machine)
    {
        for (const char* page : GetParam()) {
            if (std::strcmp(page, CODE) != 0) {
                showPage(machine, page);
                continue;
            }
            use(machine);
            // The menu's codes, which its init adds.
            machine.menuScript.initCheats(machine.menu);
            for (const char* c = CODE; *c; ++c)
                for (uint16_t key = 0; key < 256; ++key)
                    if (IInput::getKeyCharacter(key) == *c) {
                        machine.menuScript.processCheatKey(key);
                        break;
                    }
            EXPECT_STREQ(machine.menu->messageBoxLine0, "ALL CARS UNLOCKED!");
        }
    }
    // The page the machine stands on while away.
    std::string awayPage() const
    {
        return std::strcmp(GetParam().back(), CODE) == 0 ? "MessageBox2" : GetParam().back();
    }
};

// The player away keeps its place on the host and its host; it goes on receiving what the host
// sets meanwhile (track, laps, weather, an AI driver, a chat line), and its lobby shows them once
// it is back, the host its new car.
TEST_P(CindervaleLanAwayFromTheLobby, APlayerAwayKeepsItsPlaceAndComesBackToTheHostsValues)
{
    hostAndJoin();
    if (HasFatalFailure())
        return;
    openPages(host);
    openPages(client);
    ASSERT_TRUE(frameUntil([&] { return client.menu->nLobbyPlayer == 2 && client.menu->lobbyLocation == 5; }));
    goAway(client);
    use(host);
    host.menu->lobbyLocation = 12;
    host.menu->lobbyLapNumber = 4;
    host.menu->lobbyEnvironment = 3;
    host.menu->lobbyAiNumber = 1;
    host.menuScript.setupLobbyAiPlayers(host.menuEnvironment);
    std::strcpy(host.menu->lobbyChatInputField, "ready soon?");
    host.menuScript.sendChatMessage(host.menu);
    for (int i = 0; i < 40; ++i) {
        frame(0.5f);
        ASSERT_EQ(host.menu->nLobbyPlayer, 3) << "after " << (i + 1) * 0.5f << " s\n" << log.all();
        ASSERT_EQ(client.menu->lobbyState, 3) << "after " << (i + 1) * 0.5f << " s\n" << log.all();
    }
    EXPECT_EQ(host.server.getUserCount(), 1);
    EXPECT_EQ(host.menu->lobbyPlayer1Human, 1);
    EXPECT_EQ(client.menuScript.getActivePage()->name, awayPage()) << "still away";
    EXPECT_EQ(client.menu->lobbyLocation, 12) << "the host's values keep coming";
    EXPECT_EQ(client.menu->lobbyLapNumber, 4);
    EXPECT_STREQ(client.menu->chatLine0, "Anna: ready soon?");

    // Back in its lobby with another car.
    client.menu->currCarID = 7;
    client.menu->currCarPaintID = 2;
    showPage(client, "MultiplayerLobby");
    ASSERT_TRUE(frameUntil([&] {
        return client.menu->prevLobbyLocation == 12 && client.menu->nLobbyPlayer == 3 && host.menu->lobbyPlayer1Car == 7;
    })) << log.all();
    int32_t map = -1, slot = -1;
    ASSERT_TRUE(cCindervaleMenuScript::findCampaignSlot(12, map, slot));
    EXPECT_EQ(client.menu->selectedLevelID, map) << "its map shows the host's track";
    EXPECT_EQ(client.menu->selectedRaceID, slot);
    EXPECT_EQ(client.menu->lobbyEnvironment, 3);
    EXPECT_STRNE(client.menu->lobbyPlayer2NameText, "") << "the AI driver has its row";
    EXPECT_EQ(host.menu->lobbyPlayer1PaintID, 2);
    EXPECT_FALSE(log.contains("showed no player")) << log.all();
    EXPECT_FALSE(log.contains("The host of the lobby is gone.")) << log.all();
}

// The host away answers the games' list and takes a player who joins meanwhile; the player keeps
// its host however long it stays away, and the player's chat line is shown on both once the
// host is back, with the player in its row.
TEST_P(CindervaleLanAwayFromTheLobby, AHostAwayKeepsServingItsLobby)
{
    hostOpensLobby();
    openPages(host);
    goAway(host);
    clientHearsAndJoins();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(frameUntil([&] { return client.server.getLocalUserId() == 1 && client.menu->lobbyPlayer0Name[0]; }))
        << log.all();
    use(client);
    std::strcpy(client.menu->lobbyChatInputField, "hello");
    client.menuScript.sendChatMessage(client.menu);
    for (int i = 0; i < 40; ++i) {
        frame(0.5f);
        ASSERT_EQ(client.menu->lobbyState, 3) << "after " << (i + 1) * 0.5f << " s\n" << log.all();
        ASSERT_EQ(host.server.getUserCount(), 1) << "after " << (i + 1) * 0.5f << " s\n" << log.all();
    }
    EXPECT_EQ(host.menuScript.getActivePage()->name, awayPage()) << "still away";
    EXPECT_EQ(client.menu->nLobbyPlayer, 2);

    showPage(host, "MultiplayerLobby");
    ASSERT_TRUE(frameUntil([&] {
        return host.menu->nLobbyPlayer == 2 && std::strcmp(host.menu->lobbyPlayer1NameText, "Bob") == 0 &&
               std::strcmp(client.menu->chatLine0, "Bob: hello") == 0;
    })) << log.all();
    EXPECT_STREQ(host.menu->chatLine0, "Bob: hello");
    EXPECT_FALSE(log.contains("showed no player")) << log.all();
    EXPECT_FALSE(log.contains("The host of the lobby is gone.")) << log.all();
}

// The host's program ends while the player is away: back in its lobby, the player is told that
// its host has left and is on the list of games again.
TEST_P(CindervaleLanAwayFromTheLobby, APlayerAwayWhenItsHostLeavesIsToldOnceBack)
{
    hostAndJoin();
    if (HasFatalFailure())
        return;
    openPages(host);
    openPages(client);
    ASSERT_TRUE(frameUntil([&] { return client.menu->nLobbyPlayer == 2; }));
    goAway(client);
    use(host);
    host.server.clearUsers();
    host.server.killServer();
    host.stopped = true;
    for (int i = 0; i < 10; ++i)
        frame(0.5f);
    showPage(client, "MultiplayerLobby");
    for (int i = 0; i < 40 && client.menu->lobbyState != 0; ++i)
        frame(0.5f);
    EXPECT_EQ(client.menu->lobbyState, 0) << log.all();
    EXPECT_EQ(client.menuScript.getPreviousPage()->name, "Multiplayer");
    EXPECT_STREQ(client.menu->messageBoxLine0, "HostLeft");
}

INSTANTIATE_TEST_SUITE_P(Pages, CindervaleLanAwayFromTheLobby,
                         ::testing::Values(std::vector<const char*>{"CarSelect"},
                                           std::vector<const char*>{"CarSelect", "MessageBox2"},
                                           std::vector<const char*>{"MultiplayerLobby", CODE}),
                         [](const ::testing::TestParamInfo<std::vector<const char*>>& info) {
                             if (std::strcmp(info.param.back(), CODE) == 0)
                                 return "InTheBoxOfACodeTypedInTheLobby";
                             return info.param.size() == 1 ? "OnTheCarPage" : "InABoxOverTheCarPage";
                         });

// The host leaves a race with its guest: killed (its connections close), or silent for longer
// than the time-out; or the guest's program stalls past the time-out and the host drops it. With
// and without an AI driver of the host, before and after the guest's finish: the guest's race
// ends with a row for every car, its summary is left with the keys, and back in the lobby it is
// told that the host has left.
struct tHostLeaves {
    enum { KILLED, SILENT, GUEST_STALLED } how;
    int ai;
    bool guestFinishedFirst;
};

class CindervaleLanHostLeaves : public CindervaleLanOverLoopback, public ::testing::WithParamInterface<tHostLeaves> {
};

TEST_P(CindervaleLanHostLeaves, TheGuestsSummaryIsLeftWithTheKeysAndItIsToldTheHostLeft)
{
    const tHostLeaves c = GetParam();
    hostAndJoin();
    if (HasFatalFailure())
        return;
    use(host);
    host.menu->lobbyAiNumber = c.ai;
    host.menuScript.setupLobbyAiPlayers(host.menuEnvironment);
    use(client);
    client.menuScript.setReadyFlag(client.menuEnvironment, "1");
    ASSERT_TRUE(frameUntil([&] {
        return host.menu->lobbyPlayer1Ready == 1 && client.menu->nLobbyPlayer == 2 + c.ai && client.menu->lobbyAiNumber == c.ai;
    })) << log.all();
    startFromLobby();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(client.lan->nPlayer, 2 + c.ai);

    // The guest's summary screen, which its race shows once it has finished.
    cCindervaleSummaryScreenScript screen;
    use(client);
    IScriptEnvironment* screenEnvironment = screen.createEnvironment();
    auto* shown = cCindervaleSummaryScreenScript::blockOf(screenEnvironment);
    shown->nPlayer = client.lan->nPlayer;
    client.loop.summaryScreenData = shown;
    screen.init(screenEnvironment);

    host.cars[0].playerPos = 1;
    client.cars[0].playerPos = 2;
    if (c.guestFinishedFirst) {
        finish(client, 30.0f);
        ASSERT_TRUE(frameUntil([&] { return host.lan->playerFinished[1] == 1; })) << log.all();
    }
    // The host, or the guest, stops.
    if (c.how == tHostLeaves::KILLED) {
        use(host);
        host.server.clearUsers();
        host.server.killServer();
        host.stopped = true;
    } else if (c.how == tHostLeaves::SILENT) {
        host.stopped = true;
    } else {
        client.stopped = true;
        for (int i = 0; i < 40 && host.server.getUserCount() > 0; ++i)
            frame(0.5f);
        ASSERT_EQ(host.server.getUserCount(), 0) << "the host drops the guest\n" << log.all();
        client.stopped = false;
    }
    for (int i = 0; i < 40 && !cCindervaleLanGameScript::hostLeft(client.lan, 1); ++i)
        frame(0.5f);
    ASSERT_TRUE(cCindervaleLanGameScript::hostLeft(client.lan, 1)) << log.all();
    if (!c.guestFinishedFirst)
        finish(client, 30.0f);

    // Every car has its row on the guest, and the keys leave the summary.
    std::map<std::string, float> expected = {{"Anna", FLT_MAX}, {"Bob", 30.0f}};
    if (c.ai)
        expected[client.lan->playerName[2]] = FLT_MAX;
    bool left = false;
    for (int i = 0; i < 300 && !left; ++i) {
        frame();
        use(client);
        shown->returnKeyPressed = 1;
        screen.step(screenEnvironment);
        left = shown->visible == 0 && log.contains("Summary screen left: continue");
    }
    EXPECT_TRUE(left) << "rows " << shown->nPlayerEntry << " of " << shown->nPlayer << "\n" << log.all();
    std::map<std::string, float> rows;
    for (int row = 0; row < shown->nPlayerEntry && row < 8; ++row)
        rows[shown->playerNames[row] ? shown->playerNames[row] : "(none)"] = shown->times[row];
    EXPECT_EQ(rows, expected) << "one row for each car, the others out of the race";
    EXPECT_STREQ(static_cast<const char*>(client.loop.hudEnvironment->getParameter("player0Name")), "Bob")
        << "the guest leads the standings";
    screen.kill(screenEnvironment);
    screen.deleteEnvironment(screenEnvironment);
    client.loop.summaryScreenData = &client.summary;

    // Back to the lobby, where the host does not come back.
    endRace(client);
    client.menu->lobbyState = 1;
    client.returning = true;
    for (int i = 0; i < 200 && client.menu->lobbyState != 0; ++i) {
        if (client.returning && client.menu->lobbyState == 3) {
            client.returning = false;
            client.inLobby = true;
        }
        frame(0.5f);
    }
    EXPECT_TRUE(log.contains("The host of the lobby is gone.")) << log.all();
    EXPECT_STREQ(client.menu->messageBoxLine0, "HostLeft");
}

std::string hostLeavesName(const ::testing::TestParamInfo<tHostLeaves>& info)
{
    static const char* const HOW[] = {"HostKilled", "HostSilent", "GuestStalled"};
    return std::string(HOW[info.param.how]) + (info.param.ai ? "WithAnAiDriver" : "WithoutAiDrivers") +
           (info.param.guestFinishedFirst ? "AfterTheGuestsFinish" : "BeforeTheGuestsFinish");
}

INSTANTIATE_TEST_SUITE_P(
    Departures, CindervaleLanHostLeaves,
    ::testing::Values(tHostLeaves{tHostLeaves::KILLED, 1, false}, tHostLeaves{tHostLeaves::KILLED, 1, true},
                      tHostLeaves{tHostLeaves::KILLED, 0, false}, tHostLeaves{tHostLeaves::KILLED, 0, true},
                      tHostLeaves{tHostLeaves::SILENT, 1, false}, tHostLeaves{tHostLeaves::SILENT, 0, true},
                      tHostLeaves{tHostLeaves::GUEST_STALLED, 1, false}, tHostLeaves{tHostLeaves::GUEST_STALLED, 1, true},
                      tHostLeaves{tHostLeaves::GUEST_STALLED, 0, false}, tHostLeaves{tHostLeaves::GUEST_STALLED, 0, true}),
    hostLeavesName);

// The guest's program stops mid-race. The host takes it out of the race 15 s after the last of
// its bytes, with or without a computer driver racing, and whatever the host's frames: a busy
// host's frame of 2.5 s now and then once gave the silent guest its 15 s afresh.
struct tSilentGuest {
    int ai;
    bool busyHost;
};

class CindervaleLanSilentGuest : public CindervaleLanOverLoopback, public ::testing::WithParamInterface<tSilentGuest> {
};

TEST_P(CindervaleLanSilentGuest, IsTakenOutFifteenSecondsAfterItsLastBytes)
{
    const tSilentGuest c = GetParam();
    hostAndJoin();
    if (HasFatalFailure())
        return;
    use(host);
    host.menu->lobbyAiNumber = c.ai;
    host.menuScript.setupLobbyAiPlayers(host.menuEnvironment);
    use(client);
    client.menuScript.setReadyFlag(client.menuEnvironment, "1");
    ASSERT_TRUE(frameUntil([&] { return host.menu->lobbyPlayer1Ready == 1 && client.menu->nLobbyPlayer == 2 + c.ai; }))
        << log.all();
    startFromLobby();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(host.lan->nPlayer, 2 + c.ai);
    // The guest's score changes up to its last frame, which so sends bytes.
    for (int i = 1; i <= 40; ++i) {
        *static_cast<float*>(client.scoring[0]->getParameter("score")) = 10.0f * static_cast<float>(i);
        frame();
    }

    client.stopped = true;
    const float stoppedAt = timer.seconds;
    float longest = 0.0f;
    auto bobsLine = [&] {
        for (int line = 0; line < host.lan->nPlayer; ++line) {
            char name[32], score[32];
            std::snprintf(name, sizeof(name), "player%dName", line);
            std::snprintf(score, sizeof(score), "player%dScore", line);
            if (std::string(static_cast<const char*>(host.loop.hudEnvironment->getParameter(name))) == "Bob")
                return std::string(static_cast<const char*>(host.loop.hudEnvironment->getParameter(score)));
        }
        return std::string("(no line)");
    };
    for (int i = 1; i < 2000 && host.lan->playerFinished[1] != 100; ++i) {
        const float dt = c.busyHost && i % 100 == 0 ? 2.5f : 0.05f;
        longest = std::max(longest, dt);
        frame(dt);
        if (timer.seconds - stoppedAt < 15.0f)
            ASSERT_NE(bobsLine(), "-") << "out after " << timer.seconds - stoppedAt << " s";
    }
    const float out = timer.seconds - stoppedAt;
    ASSERT_EQ(host.lan->playerFinished[1], 100) << log.all();
    EXPECT_GE(out, 15.0f);
    EXPECT_LE(out, 15.1f + longest) << "taken out after " << out << " s";
    EXPECT_EQ(bobsLine(), "-");
    EXPECT_EQ(host.server.getUserCount(), 0);
}

std::string silentGuestName(const ::testing::TestParamInfo<tSilentGuest>& info)
{
    return std::string(info.param.ai ? "WithAnAiDriver" : "WithoutAiDrivers") +
           (info.param.busyHost ? "OnABusyHost" : "OnAQuickHost");
}

INSTANTIATE_TEST_SUITE_P(Silences, CindervaleLanSilentGuest,
                         ::testing::Values(tSilentGuest{0, false}, tSilentGuest{1, false}, tSilentGuest{0, true},
                                           tSilentGuest{1, true}),
                         silentGuestName);

// The guest's machine is so busy that its frames last seconds. Each machine counts down on its
// clock from the moment it heard the start: the guest's race starts within one of its frames of
// the host's, before or after, whatever the phase of its frames; counting its frames, it started
// seconds later, its rival ahead. It shows "START" in the frame its race starts.
struct tBusyGuest {
    float guestFrame, phase;
};

class CindervaleLanBusyGuest : public CindervaleLanOverLoopback, public ::testing::WithParamInterface<tBusyGuest> {
};

TEST_P(CindervaleLanBusyGuest, ItsRaceStartsWithinOneOfItsFramesOfTheHosts)
{
    const tBusyGuest c = GetParam();
    hostAndJoin();
    if (HasFatalFailure())
        return;
    host.inLobby = client.inLobby = false;
    buildRace(host, 0, 1);
    buildRace(client, 1, 0);
    withCountdown(host);
    withCountdown(client);
    host.cut.keyPressed = client.cut.keyPressed = 1;
    constexpr float HOST_FRAME = 0.05f;
    float guestNext = timer.seconds + c.phase;
    bool startShown = false;
    for (int tick = 0; tick < 4000 && (host.startedAt < 0.0f || client.startedAt < 0.0f); ++tick) {
        timer.seconds += HOST_FRAME;
        timer.delta = HOST_FRAME;
        step(host);
        if (timer.seconds + 1e-3f >= guestNext) {
            timer.delta = c.guestFrame;
            step(client);
            guestNext += c.guestFrame;
            if (client.startedAt >= 0.0f && !startShown)
                startShown = client.startCountdown->countdownState == cCindervaleCountdown::SHOWING_START;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_GE(host.startedAt, 0.0f) << log.all();
    ASSERT_GE(client.startedAt, 0.0f) << log.all();
    EXPECT_LT(std::fabs(client.startedAt - host.startedAt), c.guestFrame + HOST_FRAME)
        << "the host started at " << host.startedAt << " s, the guest at " << client.startedAt << " s";
    EXPECT_TRUE(startShown);
}

std::string busyGuestName(const ::testing::TestParamInfo<tBusyGuest>& info)
{
    return "FramesOf" + std::to_string(static_cast<int>(info.param.guestFrame * 10.0f)) + "TenthsFrom" +
           std::to_string(static_cast<int>(info.param.phase * 10.0f));
}

INSTANTIATE_TEST_SUITE_P(Frames, CindervaleLanBusyGuest,
                         ::testing::Values(tBusyGuest{2.5f, 0.0f}, tBusyGuest{2.5f, 0.9f}, tBusyGuest{2.5f, 1.7f},
                                           tBusyGuest{1.2f, 0.4f}),
                         busyGuestName);

} // namespace cindervaleLanOverLoopbackTests
