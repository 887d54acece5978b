// The racing game's menu in a real engine on its sample content: the start-up sequence event by
// event, the connect switch, the keys through the main menu, campaign map and car selection,
// the race start gate, the car page's menu car and paints, the page rules that refuse, and an
// unloaded menu that leaves no object behind.

#include "cindervaleEffectTestSupport.h"
#include "cindervaleMenuFixture.h"

#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cCindervaleFunctor.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/kernel/cKernel.h"
#include "engine/network/cGameServer.h"
#include "platform/net/platformSocket.h"
#include "engine/base/ICameraContainer.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/render/cMenuCamera.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IShader.h"
#include "engine/base/cMaterialManager.h"
#include "engine/render/IRender.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/kernel/IInput.h"
#include "engine/base/IRenderComponent.h"
#include "engine/render/cRenderComponent.h"
#include "engine/render/cRenderTarget.h"
#include "engine/base/ICursor.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/window/cPersp.h"

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cindervaleMenuTests {


TEST_F(CindervaleMenu, TheStartUpSequenceRunsOneEventPerFrame)
{
    start();
    ASSERT_NE(script->getActiveSequence(), nullptr);
    EXPECT_FALSE(script->getActiveSequence()->named);
    EXPECT_EQ(script->getNextEventIndex(), 0);
    // The menu's component joins the graph with the first pass.
    ASSERT_TRUE(runUntil([&] { return script->getNextEventIndex() > 0; }, 5));
    // loadImage: the picture, and the next event waits for the next frame.
    EXPECT_NE(script->getImageObject(), nullptr);
    EXPECT_EQ(script->getNextEventIndex(), 1);
    EXPECT_EQ(menu->activeEventType, 0);
    engine.run(1);
    EXPECT_EQ(menu->activeEventType, EVENT_FADEIN);
    EXPECT_EQ(script->getNextEventIndex(), 2);
    ASSERT_TRUE(runUntil([&] { return page() == "MainMenu"; }));
    const std::string log = engine.log.all();
    const size_t fadeIn = log.find("Event <EVENT_FADEIN> finished");
    const size_t sleep = log.find("Event <EVENT_SLEEP> finished");
    const size_t mainMenu = log.find("Active page: MainMenu");
    ASSERT_NE(fadeIn, std::string::npos);
    EXPECT_LT(fadeIn, sleep);
    EXPECT_LT(sleep, mainMenu);
    EXPECT_EQ(script->getImageObject(), nullptr);
    EXPECT_TRUE(script->isMenuLevelLoaded());
    ASSERT_TRUE(runUntil([&] { return idle(); }));
    EXPECT_TRUE(engine.log.contains("Load finished: NULL"));
    EXPECT_EQ(point(), "main_campaign");
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST(CindervaleConnectSwitch, PacksTheAddressAndTakesTheLobby)
{
    uint32_t ip = 0, port = 0;
    uint64_t lobby = 0;
    bool byLobby = true;
    ASSERT_TRUE(cCindervale::readConnectSwitch("-x +connect 10.0.0.5:27753", ip, port, lobby, byLobby));
    EXPECT_FALSE(byLobby);
    EXPECT_EQ(ip >> 24, 10u);
    EXPECT_EQ(ip & 0xFF, 5u);
    EXPECT_EQ(ip, 0x0A000005u);
    EXPECT_EQ(port, 27753u);
    ASSERT_TRUE(cCindervale::readConnectSwitch("+connect_lobby 123", ip, port, lobby, byLobby));
    EXPECT_TRUE(byLobby);
    EXPECT_EQ(lobby, 123u);
    for (const char* bad : {"+connect", "+connect 10.0.0:5", "+connect 300.0.0.5:1", "+connect 1.2.3.4:70000"})
        EXPECT_FALSE(cCindervale::readConnectSwitch(bad, ip, port, lobby, byLobby)) << bad;
}

TEST_F(CindervaleMenu, TheConnectSwitchRunsTheJoinSequenceOnceAndIsConsumed)
{
    start("-autousertest +connect 10.0.0.5:27753");
    EXPECT_EQ(menu->serverToConnectIP, 0x0A000005u);
    EXPECT_EQ(menu->serverToConnectPort, 27753u);
    ASSERT_NE(script->getActiveSequence(), nullptr);
    EXPECT_EQ(script->getActiveSequence()->name, "joinToServerFromSteam");
    EXPECT_EQ(game->commandLine, nullptr);
}

TEST_F(CindervaleMenu, KeysMoveThroughTheMainMenuCampaignMapAndCarSelectionAndBack)
{
    startOnMainMenu();
    key(DOWN);
    EXPECT_EQ(point(), "main_freeplay");
    key(UP);
    EXPECT_EQ(point(), "main_campaign");
    key(UP);
    EXPECT_EQ(point(), "main_quit");
    key(DOWN);
    key(ENTER);
    EXPECT_EQ(page(), "Campaign");
    EXPECT_EQ(menu->gameType, 0);
    EXPECT_EQ(point(), "mapSelect");
    // A new profile counts the first map's races as driven: the page opens on the first race
    // still to drive, the second map's first.
    EXPECT_EQ(menu->selectedLevelID, 1);
    EXPECT_EQ(menu->currRaceID, 3);
    // The maps after it are locked in a new profile: the next open map is the first again.
    key(RIGHT);
    EXPECT_EQ(menu->selectedLevelID, 0);
    key(DOWN);
    EXPECT_EQ(point(), "raceSelect");
    // Up from the race list towards the map, while the map is shown, goes back to the main
    // menu, as Escape does.
    key(UP);
    EXPECT_EQ(page(), "MainMenu");

    key(DOWN);
    key(ENTER);
    EXPECT_EQ(page(), "FreePlay");
    EXPECT_EQ(menu->gameType, 1);
    key(DOWN);
    // The first map has one race: the slot stays.
    key(RIGHT);
    EXPECT_EQ(menu->selectedRaceID, 0);
    for (const char* row : {"fp_type", "fp_laps", "fp_opponents", "fp_difficulty", "fp_start"}) {
        key(DOWN);
        EXPECT_EQ(point(), row);
    }
    key(ENTER);
    EXPECT_EQ(page(), "CarSelect");
    EXPECT_EQ(menu->carSelectFromFreePlay, 1);
    key(ESC);
    EXPECT_EQ(page(), "FreePlay");
    key(ESC);
    EXPECT_EQ(page(), "MainMenu");
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(CindervaleMenu, TheCarPageChangesTheMenuCarWithLeftAndRightAndItsPaintWithUpAndDown)
{
    startOnMainMenu();
    openCarPageFromFreePlay();
    ASSERT_EQ(page(), "CarSelect");
    EXPECT_EQ(menu->currCarID, 0);
    EXPECT_EQ(menu->loadedCarID, 0);
    EXPECT_STREQ(menu->playerCarName, "car_DETROIT_Raptor");
    // Cars 1 to 4 are locked in a new profile.
    key(RIGHT);
    EXPECT_EQ(menu->currCarID, 5);
    EXPECT_EQ(menu->loadedCarID, 5);
    EXPECT_STREQ(menu->playerCarName, "car_OKINAWA_Raiden");
    key(LEFT);
    EXPECT_EQ(menu->currCarID, 0);
    EXPECT_EQ(menu->loadedCarID, 0);
    key(UP);
    EXPECT_EQ(menu->currCarPaintID, 1);
    EXPECT_STREQ(menu->playerMaterialName, "02");
    key(DOWN);
    key(DOWN);
    EXPECT_EQ(menu->currCarPaintID, 4);
    EXPECT_STREQ(menu->playerMaterialName, "05");
}

// How often the render target lists the render component.
int entriesOf(IRenderTarget* target, const IComponent* drawn)
{
    auto* listed = dynamic_cast<cRenderTarget*>(target);
    int n = 0;
    for (uint32_t i = 0; listed && drawn && i < listed->getNumRenderComponentEntries(); ++i)
        n += static_cast<const IComponent*>(listed->getEntry(i).component) == drawn ? 1 : 0;
    return n;
}

const IComponent* drawnPart(IObject* object)
{
    return object ? object->getComponent(IObject::RENDER_COMPONENT_SLOT) : nullptr;
}

// The drawn parts of the menu car: every part with a render component, by its name.
std::vector<std::pair<std::string, const IComponent*>> drawnCarParts(tCindervaleMenuScriptData* menu)
{
    std::vector<std::pair<std::string, const IComponent*>> parts;
    for (IObject* part : cCindervaleMenuScript::getMenuCarParts(menu))
        if (const IComponent* drawn = drawnPart(part))
            parts.emplace_back(part->getObjectName() ? part->getObjectName() : "", drawn);
    return parts;
}

bool isHidden(const IComponent* drawn)
{
    auto* render = dynamic_cast<IRenderComponent*>(const_cast<IComponent*>(drawn));
    return render && render->isHidden();
}

// The car page's backplane is drawn in the menu's own target: the sample car's model is drawn
// there too, every surface of its body and of its four wheels (the body's instance is only the
// root of its parts), without the drafting lines of a racing car; Left and Right put another
// car's model in its place and the replaced car leaves the target.
TEST_F(CindervaleMenu, TheMenuCarDrawsTheModelsSurfacesWithTheCarPageAndLeftAndRightReplaceIt)
{
    startOnMainMenu();
    openCarPageFromFreePlay();
    ASSERT_EQ(page(), "CarSelect");
    ASSERT_EQ(menu->loadedCarID, 0);
    auto partsOfCar = [&](const char* carName) {
        const auto parts = drawnCarParts(menu);
        std::set<std::string> surfaces;
        int wheelSurfaces = 0;
        for (const auto& [name, drawn] : parts) {
            EXPECT_EQ(entriesOf(menu->view3dRenderTarget, drawn), 1) << name;
            EXPECT_EQ(entriesOf(menu->mainRenderTarget, drawn), 0) << name;
            EXPECT_EQ(isHidden(drawn), name.find("drafting") != std::string::npos) << name;
            if (name.find(carName) != std::string::npos && name.find("_wheel_") == std::string::npos)
                surfaces.insert(name.substr(0, name.find('(')));
            if (name.find("_wheel_") != std::string::npos)
                ++wheelSurfaces;
        }
        // Paint, glass, lamps, inside, three light flares, shadow and three drafting lines; tyre
        // and rim on each wheel.
        EXPECT_EQ(surfaces.size(), 11u) << carName;
        EXPECT_EQ(wheelSurfaces, 8) << carName;
        return parts;
    };
    partsOfCar("car_DETROIT_Raptor");
    key(RIGHT);
    ASSERT_EQ(menu->loadedCarID, 5);
    EXPECT_STREQ(menu->currCarName, "OKINAWA RAIDEN");
    partsOfCar("car_OKINAWA_Raiden");
    key(LEFT);
    ASSERT_EQ(menu->loadedCarID, 0);
    EXPECT_STREQ(menu->currCarName, "DETROIT RAPTOR");
    partsOfCar("car_DETROIT_Raptor");
    // A replaced car leaves the target: another turn there and back lists no more than the
    // first did (the labels' glyphs have grown for both names by then). Addresses are not
    // compared, as new glyphs and parts may take the old parts' places.
    auto* listed = dynamic_cast<cRenderTarget*>(menu->view3dRenderTarget);
    ASSERT_NE(listed, nullptr);
    const uint32_t entries = listed->getNumRenderComponentEntries();
    key(RIGHT);
    key(LEFT);
    ASSERT_EQ(menu->loadedCarID, 0);
    EXPECT_EQ(listed->getNumRenderComponentEntries(), entries);
    // Hidden on the way back to the campaign and free play, shown again on the car page.
    key(ESC);
    ASSERT_EQ(page(), "FreePlay");
    for (const auto& [name, drawn] : drawnCarParts(menu))
        EXPECT_TRUE(isHidden(drawn)) << name;
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(CindervaleMenu, TheStartGateStartsARaceOnlyWithAnUnlockedCarPaintAndRace)
{
    startOnMainMenu();
    cCountingFunctor starts(menu);
    openCarPageFromFreePlay();
    ASSERT_EQ(page(), "CarSelect");
    // A locked paint: refused.
    key(UP);
    key(ENTER);
    EXPECT_EQ(starts.calls, 0);
    EXPECT_EQ(page(), "CarSelect");
    key(DOWN);
    key(ENTER);
    EXPECT_EQ(starts.calls, 1);
    EXPECT_TRUE(engine.log.contains("Load finished: startRaceSeq")) << engine.log.all();
    // The menu went for the race.
    EXPECT_FALSE(script->isMenuLevelLoaded());
    EXPECT_EQ(menu->level, nullptr);
    EXPECT_STREQ(menu->playerMaterialName, "01");
}

TEST_F(CindervaleMenu, ALockedRaceCannotBeStarted)
{
    startOnMainMenu();
    cCountingFunctor starts(menu);
    key(DOWN);
    key(ENTER);
    ASSERT_EQ(page(), "FreePlay");
    // The third map's races wait for the second map's.
    menu->selectedLevelID = 2;
    menu->selectedRaceID = 0;
    script->changeRace(menu, "");
    EXPECT_EQ(menu->currRaceID, 18);
    EXPECT_EQ(menu->currRaceUnlocked, 0);
    key(DOWN);
    key(DOWN);
    key(DOWN);
    key(ENTER);
    EXPECT_EQ(page(), "FreePlay");
    EXPECT_EQ(starts.calls, 0);
}

// The map names the wins a locked race waits for; a race the cheat opened asks for none.
TEST_F(CindervaleMenu, TheMapAsksForWinsOnlyWhileARaceIsLocked)
{
    startOnMainMenu();
    key(ENTER);
    ASSERT_EQ(page(), "Campaign");
    menu->selectedLevelID = 2;
    menu->selectedRaceID = 0;
    script->changeRace(menu, "");
    ASSERT_EQ(menu->currRaceID, 18);
    EXPECT_EQ(menu->currRaceUnlocked, 0);
    EXPECT_STREQ(menu->racePrice, "Win first: CANYON 3");
    menu->profile->setRaceUnlockedByCheat(18);
    script->changeRace(menu, "");
    EXPECT_EQ(menu->currRaceUnlocked, 1);
    EXPECT_STREQ(menu->racePrice, "");
}

// A race whose file names no track, or a track that is not there, would load
// "levels/NULL.kvl" and stay on its loading screen: the menu refuses it with a message box, from
// the first map (started without the car page) and from the car page alike, and starts nothing.
TEST_F(CindervaleMenu, ARaceWithoutItsTrackIsRefusedWithAMessage)
{
    const struct {
        const char* name;
        const char* raceFile;
        std::vector<uint16_t> keys; // from the main menu over to the first map and its race's start
        const char* backTo;         // where OK on the message leads
        int escapesHome;            // and from there to the main menu
    } CASES[] = {
        {"the first map's race, naming no track", "laps = 2\n", {ENTER, LEFT, DOWN, ENTER}, "Campaign", 1},
        {"free play from the car page, a track not there", "level = nowhere\nlaps = 2\n",
         {DOWN, ENTER, LEFT, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER, ENTER}, "CarSelect", 2},
    };
    startOnMainMenu();
    cCountingFunctor starts(menu);
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        engine.folder.write("ini/race/harbour_1.ini", c.raceFile);
        ASSERT_EQ(page(), "MainMenu");
        for (uint16_t code : c.keys)
            key(code);
        EXPECT_EQ(menu->currRaceID, 0);
        EXPECT_EQ(page(), "MessageBox2");
        EXPECT_STREQ(menu->messageBoxLine0, "THIS RACE HAS NO TRACK!");
        EXPECT_STREQ(menu->messageBoxLine1, "HARBOUR 1");
        key(ENTER);
        EXPECT_EQ(page(), c.backTo);
        for (int i = 0; i < c.escapesHome; ++i)
            key(ESC);
    }
    EXPECT_EQ(starts.calls, 0);
}

TEST_F(CindervaleMenu, UnloadingTheMenuLeavesNoObjectOfItsLevel)
{
    start();
    // The script's own objects (its input component, its configuration) come with its first step.
    engine.run(1);
    const std::set<IBase*> beforeLevel(gLiveObjectList->items, gLiveObjectList->items + gLiveObjectList->count);
    ASSERT_TRUE(runUntil([&] { return idle() && page() == "MainMenu"; }));
    openCarPageFromFreePlay();
    ASSERT_EQ(page(), "CarSelect");
    script->unloadMenu(menu);
    // Shaders stay compiled in the shader manager's cache.
    std::vector<int> left;
    for (int i = 0; i < gLiveObjectList->count; ++i)
        if (IBase* object = gLiveObjectList->items[i]; !beforeLevel.count(object) && object->classId != ClassID::SHADER)
            left.push_back(static_cast<int>(object->classId));
    EXPECT_TRUE(left.empty()) << "class ids " << ::testing::PrintToString(left);
}

// The shadow and depth passes ask a material for its "_shadow", "_depth" or "_depth_stencil"
// shader, which of them the video settings decide: for the menu's pages and glyphs each of the
// three is there and compiles.
TEST_F(CindervaleMenu, EveryShadowAndDepthShaderOfTheMenuPagesCompiles)
{
    // A command line that keeps the log's warnings and errors.
    start("");
    ASSERT_TRUE(runUntil([&] { return idle() && page() == "MainMenu"; })) << engine.log.all();
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    auto* render = kernelSingleton<IRender>(ClassID::RENDER);
    ASSERT_TRUE(materials && render);
    for (const char* name : {"custom/menu_panel", "custom/menu_button", "glyph_menufont"})
        for (float variant : {cMaterialManager::VARIANT_SHADOW, cMaterialManager::VARIANT_DEPTH,
                              cMaterialManager::VARIANT_DEPTH_STENCIL}) {
            IMaterial* material = materials->getMaterial(name, variant);
            ASSERT_TRUE(material && material->getShader()) << name;
            // A pass the menu has not drawn yet has not read its shader's text.
            IShader* shader = material->getShader();
            if (!shader->getSource())
                shader->preload();
            render->bindShader(shader);
            materials->releaseMaterial(material);
        }
    EXPECT_FALSE(engine.log.contains("compile failed <shaders/menuflat")) << engine.log.all();
    EXPECT_FALSE(engine.log.contains("Failed to open file:shaders/menuflat")) << engine.log.all();
}

TEST_F(CindervaleMenu, SkippingEmptyEntriesStopsAfterAsManySkipsAsThePageHasPoints)
{
    startOnMainMenu();
    // Two entries whose labels show nothing, each sending "down" to the other.
    tCindervaleMenuPage loop;
    loop.name = "Loop";
    loop.groupName = "none";
    for (const char* id : {"a", "b"}) {
        tCindervaleMenuPoint point;
        point.id = id;
        point.objectName = std::string("label_") + id;
        loop.points.push_back(point);
        tCindervaleMenuLabel label;
        label.name = point.objectName;
        loop.labels.push_back(std::move(label));
        tCindervaleMenuAction action;
        action.pointId = id;
        action.key = DOWN;
        action.command = COMMAND_NEXT_POINT;
        action.parameter = std::string(id) == "a" ? "b" : "a";
        loop.actions.push_back(action);
    }
    loop.initialPoint = "a";
    loop.hasInitialPoint = true;
    script->getModel().pages.push_back(std::move(loop));
    script->setActivePage(menu, "Loop");
    ASSERT_EQ(page(), "Loop");
    script->handleKeyEvent(environment, DOWN, FLT_MAX);
    // It came back: two skips for the page's two points (to b, back to a), then the dispatch gave up.
    EXPECT_EQ(point(), "a");
}

TEST_F(CindervaleMenu, LobbyResetClearsEveryPlaceOfTheFiveUpToTheLastHumanFlag)
{
    start();
    menu->lobbyPlayer4Human = 1;
    menu->lobbyPlayer0Car = 3;
    menu->lobbyPlayer2Ready = 1;
    menu->lobbyAiNumber = 2;
    menu->lobbyHumanNumber = 4;
    script->resetLobbyMembers(menu);
    EXPECT_EQ(menu->lobbyPlayer4Human, 0);
    EXPECT_EQ(menu->lobbyPlayer0Car, 0);
    EXPECT_EQ(menu->lobbyPlayer2Ready, 0);
    EXPECT_EQ(menu->lobbyAiNumber, 0);
    EXPECT_EQ(menu->lobbyLapNumber, 1);
    EXPECT_EQ(menu->lobbyHumanNumber, 4);
}

TEST_F(CindervaleMenu, NumbersOutsideTheirRangesAreIgnored)
{
    start();
    menu->currCarID = 0;
    menu->currTypeID = 0;
    menu->currModelID = 0;
    for (const char* number : {"15", "-1", "99"})
        script->changeCarCommand(menu, number);
    EXPECT_EQ(menu->currCarID, 0);
    script->changeTypeCommand(menu, "7");
    EXPECT_EQ(menu->currTypeID, 0);
    script->changeModelCommand(menu, "9");
    EXPECT_EQ(menu->currModelID, 0);
    menu->currCarPaintID = 2;
    script->changePaintCommand(menu, "7");
    EXPECT_EQ(menu->currCarPaintID, 2);
    // Map buttons beyond the eight maps choose nothing.
    menu->raceInfoBoxAnimTimer = 1.0f;
    menu->selectedLevelID = 0;
    script->changeMap(menu, "8");
    script->changeMap(menu, "-1");
    EXPECT_EQ(menu->selectedLevelID, 0);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// The game's server for a test that hosts a LAN game from the menu: the engine's, or one of the
// test's own when the engine has none (which leaves the registry with the test). Its
// announcements stay on this machine, its sockets on ports the system chooses.
class cMenuTestServer {
public:
    cMenuTestServer() : broadcast(platform::socketBroadcastAddress())
    {
        platform::socketSetBroadcastAddress(0x7FFFFFFF);
        server = dynamic_cast<cGameServer*>(gKernel->instance(ClassID::GAME_SERVER));
        installed = server != nullptr;
        if (!installed)
            gKernel->instance(ClassID::GAME_SERVER) = server = &own;
        server->setPorts(0, 0, 0);
    }
    ~cMenuTestServer()
    {
        server->killServer();
        server->clearUsers();
        server->disconnectUser("255.255.255.255");
        if (!installed)
            gKernel->instance(ClassID::GAME_SERVER) = nullptr;
        platform::socketSetBroadcastAddress(broadcast);
    }
    cMenuTestServer(const cMenuTestServer&) = delete;
    cMenuTestServer& operator=(const cMenuTestServer&) = delete;

    cGameServer* server = nullptr;

private:
    cGameServer own;
    bool installed = false;
    uint32_t broadcast;
};

TEST_F(CindervaleMenu, TheLanPagesHostALobbyWhoseChatFieldTypesAndSends)
{
    startOnMainMenu();
    cMenuTestServer lan;
    cGameServer* server = lan.server;
    key(DOWN);
    key(DOWN);
    EXPECT_EQ(point(), "main_lan");
    key(ENTER);
    EXPECT_EQ(page(), "Multiplayer");
    EXPECT_EQ(point(), "host");
    key(ENTER);
    EXPECT_EQ(page(), "MultiplayerLobby");
    EXPECT_EQ(menu->playerRole, cCindervaleMenuScriptNativeStruct::LOBBY_HOST_CANDIDATE);
    EXPECT_EQ(menu->lobbyState, 3);
    EXPECT_TRUE(server->isServer());

    // The host's empty READY entry is skipped on the way.
    for (int i = 0; i < 8 && point() != "chat"; ++i)
        key(DOWN);
    ASSERT_EQ(point(), "chat");
    key(ENTER);
    // "H", "I", Backspace, "I", "1"; a space is not typed.
    for (uint16_t code : {35, 23, 14, 23, 57, 2})
        key(code);
    EXPECT_EQ(typed(menu->lobbyChatInputField), "HI1");
    key(ENTER);
    EXPECT_EQ(typed(menu->lobbyChatInputField), "");
    EXPECT_EQ(std::string(menu->chatLine0).substr(std::strlen(menu->chatLine0) - 5), ": HI1") << menu->chatLine0;
    // The 8 key types an 8 here: the developer's hide key, which it also is, does nothing.
    key(9);
    EXPECT_EQ(typed(menu->lobbyChatInputField), "8");
    cCindervaleMenuScript::toggleMenuHidden(nullptr);
    EXPECT_FALSE(script->isMenuHidden());
    key(ESC);
    key(ESC);
    EXPECT_EQ(page(), "Multiplayer");
    EXPECT_EQ(menu->lobbyState, 0);
    EXPECT_FALSE(server->isServer());
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// A chat line wider than the lobby's chat lines is added in as many lines as it takes (those it
// wraps onto indented), none wider than the room up to the end of SEND; the line being typed shows its end before SEND.
TEST_F(CindervaleMenu, LongChatLinesWrapAndTheTypedLineShowsItsEndBeforeSend)
{
    startOnMainMenu();
    cMenuTestServer lan;
    hostLobbyAndGoTo("chat");
    if (HasFatalFailure())
        return;
    key(ENTER);
    // W, the widest letter, as long as the field takes it.
    for (int i = 0; i < 70; ++i)
        key(17);
    EXPECT_EQ(typed(menu->lobbyChatInputField), std::string(62, 'W'));
    engine.run(2);
    tCindervaleMenuPage* lobby = script->getActivePage();
    const tCindervaleMenuLabel* field = lobby->findLabel(cCindervaleMenuScript::LOBBY_CHAT_FIELD);
    ASSERT_NE(field, nullptr);
    const float fieldRoom = script->lobbyRoomBeforeSend(menu, cCindervaleMenuScript::LOBBY_CHAT_FIELD, false);
    ASSERT_GT(fieldRoom, 0.0f);
    EXPECT_LE(script->labelTextWidth(*field, field->currentText), fieldRoom);
    EXPECT_GT(field->currentText.size(), 10u);
    EXPECT_LT(field->currentText.size(), 62u) << "all of it fits: the test shows nothing";

    key(ENTER);
    const float lineRoom = script->lobbyRoomBeforeSend(menu, "lobby_chat0", true);
    const tCindervaleMenuLabel* line = lobby->findLabel("lobby_chat0");
    ASSERT_NE(line, nullptr);
    std::string joined;
    int used = 0;
    for (const char* chat : {menu->chatLine0, menu->chatLine1, menu->chatLine2, menu->chatLine3, menu->chatLine4,
                             menu->chatLine5}) {
        if (!*chat)
            break;
        EXPECT_LE(script->labelTextWidth(*line, chat), lineRoom) << chat;
        // The lines it wraps onto are indented.
        if (used > 0) {
            EXPECT_EQ(std::string(chat).rfind("   ", 0), 0u) << chat;
        }
        joined += used > 0 ? std::string(chat).substr(3) : std::string(chat);
        ++used;
    }
    EXPECT_GE(used, 2);
    const std::string name = menu->profile->getProfileName(cCindervaleProfile::ACTIVE);
    EXPECT_EQ(joined, (name + ": " + std::string(62, 'W')).substr(0, 63));
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// The lines a long chat message wraps onto are indented, so that none reads as a line of its
// own: a guest's words that wrap to "HOSTANN: GG" do not pass for the host's line. The same words
// from two places are two lines.
TEST_F(CindervaleMenu, AWrappedChatLinesContinuationIsIndentedAndEachPlacesWordsAreShown)
{
    startOnMainMenu();
    cMenuTestServer lan;
    hostLobbyAndGoTo("chat");
    if (HasFatalFailure())
        return;
    for (int place : {1, 2}) {
        const std::string n = std::to_string(place);
        *static_cast<int32_t*>(environment->getParameter(("lobbyPlayer" + n + "Human").c_str())) = 1;
        *static_cast<float*>(environment->getParameter(("lobbyPlayer" + n + "Timeout").c_str())) = 15.0f;
        std::strcpy(static_cast<char*>(environment->getParameter(("lobbyPlayer" + n + "Name").c_str())), place == 1 ? "Q" : "R");
    }
    const std::string message = "7 Q: " + std::string(36, 'W') + " HOSTANN: GG";
    std::strcpy(menu->lobbyPlayer1ChatMessage, message.c_str());
    engine.run(2);
    const char* lines[] = {menu->chatLine0, menu->chatLine1, menu->chatLine2, menu->chatLine3, menu->chatLine4,
                           menu->chatLine5};
    std::vector<std::string> shown;
    for (const char* line : lines)
        if (*line)
            shown.emplace_back(line);
    ASSERT_GE(shown.size(), 2u) << "the message wraps";
    EXPECT_EQ(shown[0].rfind("Q: ", 0), 0u) << shown[0];
    std::string joined = shown[0];
    for (size_t i = 1; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].rfind("   ", 0), 0u) << "continuation not marked: <" << shown[i] << ">";
        EXPECT_NE(shown[i].rfind("HOSTANN", 0), 0u) << shown[i];
        joined += shown[i].substr(3);
    }
    EXPECT_NE(joined.find("HOSTANN: GG"), std::string::npos) << joined;

    // The same words from place 2, and again from place 1 (still in its member): one line more.
    std::strcpy(menu->lobbyPlayer1ChatMessage, "8 Q: hi");
    std::strcpy(menu->lobbyPlayer2ChatMessage, "8 Q: hi");
    engine.run(3);
    int qLines = 0, rLines = 0;
    for (const char* line : lines) {
        qLines += std::strcmp(line, "Q: hi") == 0 ? 1 : 0;
        rLines += std::strcmp(line, "R: hi") == 0 ? 1 : 0;
    }
    EXPECT_EQ(qLines, 1);
    EXPECT_EQ(rLines, 1);
}

// Hosting while another program holds the game's ports: the player is told in words, and stays
// on the list of games, whose HOST can be tried again.
TEST_F(CindervaleMenu, HostingWhenThePortsAreTakenSaysSoAndStaysOnTheList)
{
    startOnMainMenu();
    cMenuTestServer lan;
    const int holder = platform::socketCreateTcp();
    ASSERT_TRUE(platform::socketBind(holder, platform::ANY_ADDRESS, 0));
    ASSERT_TRUE(platform::socketListen(holder, 1));
    lan.server->setPorts(0, platform::socketLocalPort(holder), 0);
    for (uint16_t code : {DOWN, DOWN, ENTER})
        key(code);
    ASSERT_EQ(page(), "Multiplayer");
    ASSERT_EQ(point(), "host");
    key(ENTER);
    EXPECT_EQ(page(), "MessageBox2");
    EXPECT_STREQ(menu->messageBoxLine0, "THE GAME COULD NOT BE HOSTED:");
    EXPECT_STREQ(menu->messageBoxLine1, "ITS NETWORK PORTS ARE IN USE.");
    EXPECT_FALSE(lan.server->isServer());
    EXPECT_EQ(menu->lobbyState, 0);
    EXPECT_TRUE(engine.log.contains("The LAN game could not be hosted")) << engine.log.all();
    key(ENTER);
    EXPECT_EQ(page(), "Multiplayer");
    platform::socketClose(holder);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// Back on the main page from the list of games, the game no longer listens for announcements:
// their port is free for another program, and no datagram waits unread; the list listens again
// once it is opened again.
TEST_F(CindervaleMenu, TheMainPageLeavesThePortOfTheGamesListFree)
{
    startOnMainMenu();
    cMenuTestServer lan;
    for (uint16_t code : {DOWN, DOWN, ENTER})
        key(code);
    ASSERT_EQ(page(), "Multiplayer");
    ASSERT_TRUE(lan.server->isHearingHosts());
    const int port = lan.server->getDiscoveryPort();
    key(ESC);
    ASSERT_EQ(page(), "MainMenu");
    EXPECT_FALSE(lan.server->isHearingHosts());
    engine.run(100);
    EXPECT_FALSE(lan.server->isHearingHosts()) << "nothing opens it again on the main page";
    const int other = platform::socketCreateUdp();
    EXPECT_TRUE(platform::socketBind(other, platform::ANY_ADDRESS, port)) << "the port is free";
    platform::socketClose(other);
    for (int i = 0; i < 8 && point() != "main_lan"; ++i)
        key(DOWN);
    key(ENTER);
    ASSERT_EQ(page(), "Multiplayer");
    EXPECT_TRUE(lan.server->isHearingHosts());
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// Another program holds the port the games are announced on: the list of games says that none
// can be heard and tries again while it is open; once the port is free, the games are heard.
TEST_F(CindervaleMenu, AListThatCannotBeHeardSaysSoAndHearsTheGamesOnceThePortIsFree)
{
    startOnMainMenu();
    cMenuTestServer lan;
    const int holder = platform::socketCreateUdp();
    ASSERT_TRUE(platform::socketBind(holder, platform::ANY_ADDRESS, 0));
    const int port = platform::socketLocalPort(holder);
    lan.server->setPorts(port, 0, 0);
    for (uint16_t code : {DOWN, DOWN, ENTER})
        key(code);
    ASSERT_EQ(page(), "Multiplayer");
    const tCindervaleMenuLabel* line = script->getActivePage()->findLabel(cCindervaleMenuScript::HOSTS_UNHEARD_LABEL);
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(runUntil([&] { return line->currentText == "NO GAME CAN BE HEARD: ITS PORT IS IN USE."; }, 100))
        << line->currentText << "\n" << engine.log.all();
    engine.run(100);
    EXPECT_FALSE(lan.server->isHearingHosts());

    platform::socketClose(holder);
    // The list as the game keeps it (the test's own server has no list of its own).
    lan.server->setServerListEnvironment(environment, 6);
    cGameServer host;
    host.setPorts(port, 0, 0);
    host.hostLanServer("ANNA");
    ASSERT_TRUE(runUntil([&] {
        host.resolve();
        lan.server->resolve();
        return menu->nMultiplayerServer == 1;
    })) << engine.log.all();
    EXPECT_STREQ(menu->server0_Name, "ANNA");
    EXPECT_EQ(line->currentText, "");
    host.killServer();
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// The host's TRACK follows Left and Right, one race a press.
TEST_F(CindervaleMenu, TheHostChoosesTheTrackWithLeftAndRight)
{
    startOnMainMenu();
    cMenuTestServer lan;
    hostLobbyAndGoTo("lobby_01b");
    if (HasFatalFailure())
        return;
    const int32_t first = menu->lobbyLocation;
    for (int32_t press = 1; press <= 4; ++press) {
        key(RIGHT);
        engine.run(2);
        EXPECT_EQ(menu->lobbyLocation, first + press);
    }
    key(LEFT);
    engine.run(2);
    EXPECT_EQ(menu->lobbyLocation, first + 3);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// CAR in the lobby opens the car page, also while the lobby shows a race of the first map (whose
// campaign races start at once with the profile's car); the car and paint chosen there go back to
// the lobby as this player's.
TEST_F(CindervaleMenu, CarInTheLobbyOpensTheCarPageAndItsChoiceGoesBackToTheLobby)
{
    startOnMainMenu();
    cMenuTestServer lan;
    for (uint8_t c = 0; c < NUM_CINDERVALE_CARS; ++c)
        menu->profile->setCarNumUnlockedPaint(c, 5);
    hostLobbyAndGoTo("lobby_car");
    if (HasFatalFailure())
        return;
    ASSERT_EQ(menu->selectedLevelID, 0);
    key(ENTER);
    ASSERT_EQ(page(), "CarSelect");
    EXPECT_EQ(script->getActiveSequence(), nullptr) << "no race started";
    EXPECT_EQ(menu->loopScriptEnvironment, nullptr);
    key(RIGHT);
    key(UP);
    const int32_t car = menu->currCarID, paint = menu->currCarPaintID;
    ASSERT_EQ(paint, 1) << "a second paint of the car";
    // The page says what Enter does here; Enter takes the choice back to the lobby.
    const tCindervaleMenuLabel* startLabel = script->getActivePage()->findLabel("carsel_11");
    ASSERT_NE(startLabel, nullptr);
    EXPECT_EQ(startLabel->currentText, "BACK TO THE LOBBY");
    key(ENTER);
    ASSERT_EQ(page(), "MultiplayerLobby");
    EXPECT_EQ(menu->lobbyPlayer0Car, car);
    EXPECT_EQ(menu->lobbyPlayer0PaintID, paint);
    EXPECT_EQ(menu->lobbyState, 3) << "still the host of its lobby";
    EXPECT_TRUE(lan.server->isServer());
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// The host's TRACK stays as it was set: through the car page and back, and into the host's lobby
// after the race, whatever race of the layout it is (one of the first map's, whose page shows
// one race, or a map's fourth or fifth, which free play does not show). The row names the race as
// free play does.
TEST_F(CindervaleMenu, TheHostsTrackStaysThroughTheCarPageAndIntoTheNextLobby)
{
    startOnMainMenu();
    cMenuTestServer lan;
    hostLobbyAndGoTo("lobby_01b");
    if (HasFatalFailure())
        return;
    const struct {
        int32_t race;
        const char* shown;
    } tracks[] = {{2, "TRACK: HARBOUR 3"}, {1, "TRACK: HARBOUR 2"}, {24, "TRACK: CANYON 4"}};
    for (const auto& track : tracks) {
        SCOPED_TRACE(track.shown);
        for (int i = 0; i < 40 && menu->lobbyLocation != track.race; ++i)
            key(menu->lobbyLocation < track.race ? RIGHT : LEFT);
        ASSERT_EQ(menu->lobbyLocation, track.race);
        for (uint16_t code : {UP, UP})
            key(code);
        ASSERT_EQ(point(), "lobby_car");
        key(ENTER);
        ASSERT_EQ(page(), "CarSelect");
        key(ENTER);
        ASSERT_EQ(page(), "MultiplayerLobby");
        engine.run(2);
        EXPECT_EQ(menu->lobbyLocation, track.race);
        const tCindervaleMenuLabel* row = script->getActivePage()->findLabel("lobby_01b");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->currentText, track.shown);
        for (int i = 0; i < 8 && point() != "lobby_01b"; ++i)
            key(DOWN);
        ASSERT_EQ(point(), "lobby_01b");
    }
    // The race is over (the game closed the host's server): the host's lobby opens again.
    lan.server->killServer();
    menu->playerRole = cCindervaleMenuScriptNativeStruct::LOBBY_HOST;
    menu->lobbyState = 1;
    ASSERT_TRUE(runUntil([&] { return idle() && menu->lobbyState == 3 && lan.server->isServer(); })) << engine.log.all();
    engine.run(2);
    EXPECT_EQ(page(), "MultiplayerLobby");
    EXPECT_EQ(menu->lobbyLocation, 24);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// The paints' code typed on the lobby's car page opens the paints and says so in its box, which
// stays until confirmed and goes back to the car page, as on the other car pages.
TEST_F(CindervaleMenu, ThePaintCodeOnTheLobbysCarPageShowsItsBoxAndGoesBackToTheCarPage)
{
    startOnMainMenu();
    cMenuTestServer lan;
    hostLobbyAndGoTo("lobby_car");
    if (HasFatalFailure())
        return;
    key(ENTER);
    ASSERT_EQ(page(), "CarSelect");
    for (const char* c = "SILVERPEBBLESUNDERMOONS"; *c; ++c)
        script->handleKeyEvent(environment, scanCode(*c), FLT_MAX);
    engine.run(10);
    EXPECT_EQ(page(), "MessageBox2");
    EXPECT_STREQ(menu->messageBoxLine0, "ALL PAINTS UNLOCKED!");
    EXPECT_EQ(menu->profile->getCarNumUnlockedPaint(0), NUM_CINDERVALE_PAINTS_PER_CAR);
    key(ENTER);
    EXPECT_EQ(page(), "CarSelect");
    EXPECT_EQ(menu->lobbyState, 3);
    EXPECT_TRUE(lan.server->isServer()) << "still the host of its lobby";
    key(ENTER);
    EXPECT_EQ(page(), "MultiplayerLobby");
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// A box over the lobby, its OK pressed (a notice read, the wait for the host given up): the
// lobby is left for the server list, with the sound of a page change.
TEST_F(CindervaleMenu, ConfirmingABoxOverTheLobbyLeavesTheLobbyForTheServerList)
{
    startOnMainMenu();
    cMenuTestServer lan;
    hostLobbyAndGoTo("lobby_car");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(lan.server->isServer());
    script->showMessageBox(menu, "NOTICE", "");
    ASSERT_EQ(page(), "MessageBox2");
    ASSERT_EQ(script->getPreviousPage()->name, "MultiplayerLobby");

    cindervaletest::cCueSound cues;
    IBase*& sound = gKernel->instance(ClassID::SOUND);
    IBase* installed = sound;
    sound = &cues;
    script->handleKeyEvent(environment, ENTER, FLT_MAX);
    sound = installed;
    EXPECT_EQ(page(), "Multiplayer");
    EXPECT_EQ(script->getPreviousPage()->name, "MultiplayerLobby");
    EXPECT_EQ(cues.played, (std::vector<std::string>{"menu_back", "fomenusuhog"}));
    EXPECT_FALSE(lan.server->isServer());
    EXPECT_EQ(menu->lobbyState, 0);
    ASSERT_TRUE(runUntil([&] { return idle(); }));
    EXPECT_EQ(page(), "Multiplayer");
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// The poses of a group's objects relative to the menu camera (glm's column order).
std::vector<glm::mat4> posesSeenFromTheCamera(tCindervaleMenuScriptData* menu, const char* groupName)
{
    std::vector<glm::mat4> poses;
    const uint8_t group = menu->level ? menu->level->getGroupIndex(groupName) : 255;
    const glm::mat4 toCamera = glm::inverse(glm::make_mat4(menu->menuCamera->getViewMatrix()));
    for (uint32_t i = 0; group != 255 && i < menu->level->getNObjectsInGroup(group); ++i) {
        float world[16];
        menu->level->getObjectFromGroup(group, i)->getTransform()->getMatrix(world);
        poses.push_back(toCamera * glm::make_mat4(world));
    }
    return poses;
}

bool samePoses(const std::vector<glm::mat4>& a, const std::vector<glm::mat4>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 4; ++c)
            if (glm::any(glm::greaterThan(glm::abs(a[i][c] - b[i][c]), glm::vec4(1e-3f))))
                return false;
    return true;
}

TEST_F(CindervaleMenu, TheCampaignPageStaysInFrontOfTheMovingCameraAndTheMainPageStaysPut)
{
    startOnMainMenu();
    EXPECT_GE(script->getNTransformGroups(), 3u) << "campaign, free play and lobby captured";
    const std::vector<glm::mat4> mainSeen = posesSeenFromTheCamera(menu, "mainmenu");
    key(ENTER);
    ASSERT_EQ(page(), "Campaign");
    // The race boxes' carousel, which turns the chosen race to the middle, has come to rest.
    ASSERT_TRUE(runUntil([&] { return menu->campaignBoxAnimTimer >= 1.0f; }));
    // The page's objects take their last move in the frame after.
    engine.run(1);
    // Seen from the page's own camera, where the camera came to rest.
    const std::vector<glm::mat4> captured = posesSeenFromTheCamera(menu, "campaing_map_select");
    ASSERT_FALSE(captured.empty());
    ICamera* away = menu->cameraContainer->getCameraByName("menucam_options");
    ASSERT_NE(away, nullptr);
    menu->menuCamera->setNextCamera(away);
    const glm::vec3 before(glm::make_mat4(menu->menuCamera->getViewMatrix())[3]);
    bool moved = false;
    for (int frame = 0; frame < 10; ++frame) {
        engine.run(1);
        moved = moved || glm::distance(before, glm::vec3(glm::make_mat4(menu->menuCamera->getViewMatrix())[3])) > 1.0f;
        const std::vector<glm::mat4> seen = posesSeenFromTheCamera(menu, "campaing_map_select");
        std::string differing;
        for (size_t i = 0; i < seen.size() && i < captured.size() && differing.empty(); ++i)
            if (!samePoses({captured[i]}, {seen[i]})) {
                // A nameless object is named by its place in the group.
                IObject* object = menu->level->getObjectFromGroup(
                    menu->level->getGroupIndex("campaing_map_select"), static_cast<uint32_t>(i));
                const char* name = object ? object->getObjectName() : nullptr;
                differing = name ? std::string(name) : "object " + std::to_string(i);
            }
        EXPECT_TRUE(samePoses(captured, seen)) << "frame " << frame << ", first moved: " << differing;
    }
    EXPECT_TRUE(moved);
    // The main page is placed once: seen from the moved camera it is elsewhere.
    EXPECT_FALSE(samePoses(mainSeen, posesSeenFromTheCamera(menu, "mainmenu")));
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// ---- the mouse ----------------------------------------------------------------------------------

// Where the menu camera shows a world point, across its view from 0 to 1 (y downwards).
glm::vec2 screenOf(tCindervaleMenuScriptData* menu, const glm::vec3& world)
{
    const glm::mat4 view = glm::inverse(glm::make_mat4(menu->menuCamera->getViewMatrix()));
    const glm::mat4 projection = glm::make_mat4(menu->menuCamera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX));
    const glm::vec4 clip = projection * view * glm::vec4(world, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x + 1.0f) * 0.5f, (1.0f - ndc.y) * 0.5f};
}

// The window pixel of a world point.
glm::vec2 pixelOf(tCindervaleMenuScriptData* menu, const glm::vec3& world)
{
    int16_t viewX = 0, viewY = 0;
    auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL);
    if (auto* perspective = global ? dynamic_cast<cPerspective*>(global->getActivePerspective()) : nullptr)
        perspective->getViewPosition(static_cast<uint8_t>(0), viewX, viewY);
    const glm::vec2 size(menu->view3dRenderTarget->getWidth(), menu->view3dRenderTarget->getHeight());
    return glm::vec2(viewX, viewY) + screenOf(menu, world) * size;
}

// A place on a label: its anchor moved along the anchor's x axis.
glm::vec3 besideAnchor(tCindervaleMenuScriptData* menu, const char* label, float along)
{
    float position[4] = {}, rotation[12] = {};
    EXPECT_TRUE(menu->level->getCameraFrame(label, position, rotation, nullptr)) << label;
    return glm::vec3(position[0], position[1], position[2]) + along * glm::vec3(rotation[0], rotation[1], rotation[2]);
}

class CindervaleMenuMouse : public CindervaleMenu {
protected:
    void moveTo(const glm::vec2& pixel)
    {
        script->handleMouseMove(environment, static_cast<int32_t>(pixel.x), static_cast<int32_t>(pixel.y));
    }
    // Over the start of a left-aligned label's text.
    void moveOnto(const char* label) { moveTo(pixelOf(menu, besideAnchor(menu, label, 0.4f))); }
    void click(const char* label, uint16_t button)
    {
        const glm::vec2 pixel = pixelOf(menu, besideAnchor(menu, label, 0.4f));
        script->handleMouseButton(environment, static_cast<int32_t>(pixel.x), static_cast<int32_t>(pixel.y), button);
    }
    tCindervaleMenuPoint& pointNamed(const char* id)
    {
        tCindervaleMenuPoint* found = script->getActivePage()->findPoint(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }
};

TEST_F(CindervaleMenuMouse, TheMouseOverALabelChoosesItsPointAndAClickInsideItPicksIt)
{
    startOnMainMenu();
    ASSERT_EQ(point(), "main_campaign");
    moveOnto("mainme_02");
    EXPECT_EQ(point(), "main_freeplay");
    EXPECT_EQ(script->getHoveredPoint(), script->getActivePage()->activePoint);
    const glm::vec2 pixel = pixelOf(menu, besideAnchor(menu, "mainme_02", 0.4f));
    EXPECT_EQ(menu->cursorPosX, static_cast<int32_t>(pixel.x));
    // The drawn cursor follows the mouse the game holds exclusively.
    ICursor* cursor = script->getCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->isVisible(), 1);
    EXPECT_EQ(cursor->getMatrix()[12], static_cast<float>(static_cast<int32_t>(pixel.x)));
    EXPECT_EQ(cursor->getMatrix()[13], static_cast<float>(static_cast<int32_t>(pixel.y)));
    moveOnto("mainme_04");
    EXPECT_EQ(point(), "main_options");
    // Off every point an ordinary point stays chosen.
    moveTo({1.0f, 1.0f});
    EXPECT_EQ(point(), "main_options");
    EXPECT_EQ(script->getHoveredPoint(), nullptr);
    // The right button only chooses; the left one also presses Enter.
    click("mainme_02", IInput::KEY_MOUSE_RIGHT);
    engine.run(1);
    EXPECT_EQ(point(), "main_freeplay");
    EXPECT_EQ(page(), "MainMenu");
    click("mainme_01", IInput::KEY_MOUSE_LEFT);
    ASSERT_TRUE(runUntil([&] { return idle(); }));
    EXPECT_EQ(page(), "Campaign");
    // A click beside every point picks nothing.
    script->handleMouseButton(environment, 1, 1, IInput::KEY_MOUSE_LEFT);
    ASSERT_TRUE(runUntil([&] { return idle(); }));
    EXPECT_EQ(page(), "Campaign");
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(CindervaleMenuMouse, TheMouseDoesNothingWhileALoadSequenceRuns)
{
    startOnMainMenu();
    const int32_t x = menu->cursorPosX;
    script->runLoadSequence("mapFadeSeq");
    ASSERT_NE(script->getActiveSequence(), nullptr);
    moveOnto("mainme_03");
    click("mainme_03", IInput::KEY_MOUSE_LEFT);
    EXPECT_EQ(menu->cursorPosX, x);
    EXPECT_EQ(point(), "main_campaign");
    EXPECT_EQ(page(), "MainMenu");
    // Once the page stands, the pointer resting on the label chooses its point, without a move.
    ASSERT_TRUE(runUntil([&] { return idle(); }));
    engine.run(1);
    EXPECT_EQ(point(), "main_lan");
    EXPECT_EQ(page(), "MainMenu");

    // A key pressed meanwhile keeps its choice.
    script->runLoadSequence("mapFadeSeq");
    moveOnto("mainme_01");
    script->handleKeyEvent(environment, DOWN, FLT_MAX);
    ASSERT_TRUE(runUntil([&] { return idle(); }));
    engine.run(1);
    EXPECT_EQ(point(), "main_lan");
}

// A label of fixed size 0.5 with six characters is 3 units wide, laid out by its alignment from
// its anchor.
struct tLabelExtentCase {
    const char* name;
    int32_t align;
    float along;
    bool inside;
};

TEST_F(CindervaleMenuMouse, ALabelsAreaFollowsItsFixedSizeAndAlignment)
{
    startOnMainMenu();
    const tLabelExtentCase cases[] = {
        {"left, near the anchor", tCindervaleMenuLabel::ALIGN_LEFT, 0.1f, true},
        {"left, near the end", tCindervaleMenuLabel::ALIGN_LEFT, 2.9f, true},
        {"left, past the end", tCindervaleMenuLabel::ALIGN_LEFT, 3.1f, false},
        {"left, before the anchor", tCindervaleMenuLabel::ALIGN_LEFT, -0.1f, false},
        {"right, near the start", tCindervaleMenuLabel::ALIGN_RIGHT, -2.9f, true},
        {"right, before the start", tCindervaleMenuLabel::ALIGN_RIGHT, -3.1f, false},
        {"right, past the anchor", tCindervaleMenuLabel::ALIGN_RIGHT, 0.1f, false},
        {"middle, left end", tCindervaleMenuLabel::ALIGN_MIDDLE, -1.4f, true},
        {"middle, right end", tCindervaleMenuLabel::ALIGN_MIDDLE, 1.4f, true},
        {"middle, beyond the right end", tCindervaleMenuLabel::ALIGN_MIDDLE, 1.6f, false},
    };
    tCindervaleMenuLabel* label = script->getActivePage()->findLabel("mainme_02");
    ASSERT_NE(label, nullptr);
    tCindervaleMenuPoint& freePlay = pointNamed("main_freeplay");
    for (const tLabelExtentCase& c : cases) {
        label->fixSize = 0.5f;
        label->currentText = "ABCDEF";
        label->align = c.align;
        script->calculatePagePointBoundingBoxes(menu);
        const glm::vec3 screen(screenOf(menu, besideAnchor(menu, "mainme_02", c.along)), 0.0f);
        EXPECT_EQ(pointInQuad(&freePlay.hitNormals[0][0], freePlay.hitDistances, screen), c.inside) << c.name;
    }
}

TEST_F(CindervaleMenuMouse, APointWithoutLabelOrObjectIsNeverHit)
{
    startOnMainMenu();
    tCindervaleMenuPoint& lan = pointNamed("main_lan");
    lan.objectName = "no_such_object";
    moveOnto("mainme_03");
    EXPECT_EQ(point(), "main_campaign");
    for (const float distance : lan.hitDistances)
        EXPECT_EQ(distance, 0.0f);
    // The others are still found.
    moveOnto("mainme_05");
    EXPECT_EQ(point(), "main_quit");
}

// Two race boxes where the campaign's carousel overlaps them: the box of the selected slot is
// tried first, then its neighbours; with no slot selected the page's order holds.
TEST_F(CindervaleMenuMouse, OnTheCampaignTheSelectedRaceBoxWinsWhereBoxesOverlap)
{
    startOnMainMenu();
    key(ENTER);
    ASSERT_EQ(page(), "Campaign");
    tCindervaleMenuPoint& third = pointNamed("raceSelect");
    tCindervaleMenuPoint& fourth = pointNamed("raceInfo");
    third.id = "mapSelect03";
    fourth.id = "mapSelect04";
    fourth.objectName = third.objectName;
    const struct {
        int32_t slot;
        const char* chosen;
    } cases[] = {{3, "mapSelect04"}, {2, "mapSelect03"}, {4, "mapSelect04"}, {7, "mapSelect03"}};
    for (const auto& c : cases) {
        script->setActivePagePoint(menu, "mapSelect");
        menu->selectedRaceID = c.slot;
        moveOnto(third.objectName.c_str());
        EXPECT_EQ(point(), c.chosen) << "slot " << c.slot;
    }
}

// Off an arrow the choice returns to the setting the arrow belongs to.
TEST_F(CindervaleMenuMouse, LeavingAnArrowReturnsToItsBasePoint)
{
    startOnMainMenu();
    const struct {
        const char* id;
        const char* objectName;
        const char* base;
    } cases[] = {{"main_freeplayRight", "arrow_r", "main_freeplay"},
                 {"main_freeplayLeft", "arrow_l", "main_freeplay"},
                 {"main_lanX", "audio_11a", "main_lan"},
                 // No direction word in the name: the choice stays.
                 {"main_quitish", "arrow_u", "main_quitish"}};
    tCindervaleMenuPoint& arrow = pointNamed("main_options");
    for (const auto& c : cases) {
        arrow.id = c.id;
        arrow.objectName = c.objectName;
        script->setActivePagePoint(menu, &arrow);
        moveTo({1.0f, 1.0f});
        EXPECT_EQ(point(), c.base) << c.id;
    }
}

} // namespace cindervaleMenuTests
