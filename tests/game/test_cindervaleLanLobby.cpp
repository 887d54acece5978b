// The LAN lobby's logic on a menu block the test fills, with doubles of the game server and the
// organizer: values from other machines checked, chat lines bounded and scrolled, AI places,
// heartbeats and the host's loss, the knockout laps, the returning player.

#include "lanTestSupport.h"
#include "scriptTestSupport.h"

#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cindervaleLimits.h"
#include "engine/kernel/kvRandom.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace cindervaleLanLobbyTests {

using tMenu = tCindervaleMenuScriptData;

class CindervaleLanLobby : public cScriptTest {
protected:
    CindervaleLanLobby()
    {
        structs.registerStruct(new cCindervaleMenuScriptNativeStruct, cCindervaleMenuScript::STRUCT_NAME);
        kernel.instance(ClassID::GAME_SERVER) = &server;
        kernel.instance(ClassID::ONLINE_GAME_ORGANIZER) = &organizer;
        environment = script.createEnvironment();
        menu = static_cast<tMenu*>(environment->getParameter(cCindervaleMenuScript::STRUCT_NAME));
        profile.createProfile(0, "Anna");
        profile.setActiveProfile(0);
        menu->profile = &profile;
        menu->serverToConnectIP = 0xFFFFFFFFu;
        menu->lobbyPlayerNameVisibleTime = 3.0f;
        menu->lobbyPlayerCarVisibleTime = 1.0f;
        timer.delta = 0.05f;
    }
    ~CindervaleLanLobby() override
    {
        script.deleteEnvironment(environment);
        kernel.instance(ClassID::GAME_SERVER) = nullptr;
        kernel.instance(ClassID::ONLINE_GAME_ORGANIZER) = nullptr;
    }

    // This machine hosts the lobby it is in.
    void hostInLobby()
    {
        server.localUserId = 0;
        server.server = true;
        menu->lobbyState = 3;
    }

    cCindervaleMenuScript script;
    cLanTestServer server;
    cLanTestOrganizer organizer;
    cCindervaleProfile profile;
    IScriptEnvironment* environment = nullptr;
    tMenu* menu = nullptr;
};

TEST_F(CindervaleLanLobby, ValuesFromPeersOutOfRangeFallBackToDefaults)
{
    struct tCase {
        const char* member;
        int32_t sent;
        int32_t used;
    };
    const tCase cases[] = {
        {"lobbyPlayer2Car", 15, 0},        {"lobbyPlayer1Car", -1, 0},       {"lobbyPlayer3Car", 14, 14},
        {"lobbyPlayer4PaintID", 5, 0},     {"lobbyPlayer0PaintID", 4, 4},    {"lobbyEnvironment", 26, 0},
        {"lobbyEnvironment", 25, 25},      {"lobbyLocation", 38, 0},         {"lobbyLocation", 37, 37},
        {"lobbyRaceType", 12, 0},          {"lobbyRaceType", 11, 11},        {"lobbyAiNumber", 5, 0},
        {"lobbyAiNumber", -3, 0},          {"lobbyAiDifficulty", 3, 0},      {"lobbyPlayer2Startpoint", 9, 2},
        {"nLobbyPlayer", 6, 1},            {"lobbyLapNumber", 0, 1},
    };
    for (const tCase& c : cases) {
        *static_cast<int32_t*>(environment->getParameter(c.member)) = c.sent;
        script.validateLobbyMembers(menu);
        EXPECT_EQ(intOf(environment, c.member), c.used) << c.member << " " << c.sent;
    }
    EXPECT_TRUE(log.contains("Lobby value <lobbyPlayer2Car> 15 is out of range 0..14: 0 used."));
    // The same bad value arriving every frame is reported once.
    const int lines = log.count("lobbyEnvironment");
    for (int i = 0; i < 3; ++i) {
        menu->lobbyEnvironment = 26;
        script.validateLobbyMembers(menu);
    }
    EXPECT_EQ(log.count("lobbyEnvironment"), lines);
}

// A player's block before its host's values have come holds laps of 0: the default takes its
// place without a word. A host's value really out of range is reported.
TEST_F(CindervaleLanLobby, AValueNobodySetYetTakesItsDefaultWithoutAWord)
{
    server.localUserId = 1;
    menu->lobbyLapNumber = 0;
    script.validateLobbyMembers(menu);
    EXPECT_EQ(menu->lobbyLapNumber, 1);
    EXPECT_FALSE(log.contains("lobbyLapNumber")) << log.all();
    menu->lobbyLapNumber = 100;
    script.validateLobbyMembers(menu);
    EXPECT_EQ(menu->lobbyLapNumber, 1);
    EXPECT_TRUE(log.contains("Lobby value <lobbyLapNumber> 100 is out of range 1..99: 1 used.")) << log.all();
}

TEST_F(CindervaleLanLobby, TextsFromPeersEndInsideTheirMembers)
{
    std::memset(menu->lobbyPlayer3Name, 'n', sizeof(menu->lobbyPlayer3Name));
    std::memset(menu->lobbyPlayer2ChatMessage, 'c', sizeof(menu->lobbyPlayer2ChatMessage));
    std::memset(menu->chatLine5, 'l', sizeof(menu->chatLine5));
    script.validateLobbyMembers(menu);
    EXPECT_EQ(std::strlen(menu->lobbyPlayer3Name), 63u);
    EXPECT_EQ(std::strlen(menu->lobbyPlayer2ChatMessage), 63u);
    EXPECT_EQ(std::strlen(menu->chatLine5), 63u);
}

TEST_F(CindervaleLanLobby, ChatLinesAreCutToTheirMembersAndTheSeventhScrolls)
{
    server.server = true;
    server.localUserId = 0;
    const std::string longText(60, 'x');
    std::strcpy(menu->lobbyChatInputField, longText.c_str());
    script.sendChatMessage(menu);
    EXPECT_EQ(std::string(menu->chatLine0), ("Anna: " + longText).substr(0, 63));
    EXPECT_EQ(menu->lobbyChatInputField[0], '\0');

    for (int i = 1; i <= 6; ++i)
        cCindervaleMenuScript::addChatLine(menu, ("line " + std::to_string(i)).c_str());
    EXPECT_STREQ(menu->chatLine0, "line 1");
    EXPECT_STREQ(menu->chatLine5, "line 6");

    // A client's message carries a number in front and is cut the same way.
    server.server = false;
    server.localUserId = 2;
    timer.seconds = 12.34f;
    std::strcpy(menu->lobbyChatInputField, longText.c_str());
    script.sendChatMessage(menu);
    EXPECT_EQ(std::string(menu->lobbyPlayer2ChatMessage), ("123 Anna: " + longText).substr(0, 63));
}

TEST_F(CindervaleLanLobby, HostSeatsAiDriversAfterTheHumans)
{
    server.localUserId = 0;
    menu->lobbyPlayer1Human = menu->lobbyPlayer2Human = 1;
    menu->lobbyAiNumber = 2;
    menu->lobbyAiDifficulty = 0;
    kvSrand(7);
    script.setupLobbyAiPlayers(environment);
    EXPECT_EQ(server.localUsers, 2);
    EXPECT_EQ(menu->lobbyHumanNumber, 3);
    EXPECT_STREQ(menu->lobbyPlayer3Name, "AI 0");
    EXPECT_STREQ(menu->lobbyPlayer4Name, "AI 1");
    EXPECT_GE(menu->lobbyPlayer3Car, 0);
    EXPECT_LT(menu->lobbyPlayer3Car, 5);
    EXPECT_GE(menu->lobbyPlayer4Car, 5);
    EXPECT_LT(menu->lobbyPlayer4Car, 10);

    // A place left in the middle goes to an AI driver, as the game server seats its local
    // players: the human after it keeps its own.
    menu->lobbyPlayer1Human = 0;
    std::strcpy(menu->lobbyPlayer2Name, "CARL");
    script.setupLobbyAiPlayers(environment);
    EXPECT_EQ(menu->lobbyHumanNumber, 2);
    EXPECT_STREQ(menu->lobbyPlayer1Name, "AI 0");
    EXPECT_STREQ(menu->lobbyPlayer2Name, "CARL");
    EXPECT_STREQ(menu->lobbyPlayer3Name, "AI 1");

    // Every human place is taken: an AI driver has no place left.
    menu->lobbyPlayer1Human = menu->lobbyPlayer3Human = menu->lobbyPlayer4Human = 1;
    script.setupLobbyAiPlayers(environment);
    EXPECT_TRUE(log.contains("AI driver 0 has no lobby place"));
}

TEST_F(CindervaleLanLobby, HeartbeatsCountPlayersAndTheHostsLossLeavesTheLobby)
{
    server.localUserId = 1;
    menu->lobbyState = 3;
    menu->lobbyPlayer0Timeout = 1.0f;
    menu->currCarID = 99;
    script.stepLobby(environment);
    EXPECT_EQ(menu->lobbyPlayer1Timeout, 15.0f - 0.05f);
    EXPECT_EQ(menu->lobbyPlayer1Car, 14) << "the local car is kept in range too";
    EXPECT_EQ(menu->nLobbyPlayer, 2);

    // A frame longer than 2 s counts as 0.01 s.
    timer.delta = 5.0f;
    script.stepLobby(environment);
    EXPECT_FLOAT_EQ(menu->lobbyPlayer0Timeout, 1.0f - 0.05f - 0.01f);

    organizer.started = true;
    timer.delta = 1.0f;
    script.stepLobby(environment);
    EXPECT_EQ(menu->lobbyState, 0);
    EXPECT_FALSE(organizer.started);
    EXPECT_EQ(server.calls.back(), "connectToHost 255.255.255.255");
}

TEST_F(CindervaleLanLobby, DisconnectReportsClearPlacesAndTheServersOwnIdWaits)
{
    hostInLobby();
    menu->lobbyPlayer2Human = 1;
    menu->lobbyPlayer2Timeout = 10.0f;
    menu->nDisconnectedUsers = 2;
    menu->disconnectedUser0 = 255;
    menu->disconnectedUser1 = 2;
    script.stepLobby(environment);
    EXPECT_EQ(menu->nDisconnectedUsers, 2) << "read again next frame";
    menu->disconnectedUser0 = 2;
    menu->disconnectedUser1 = 77;
    script.stepLobby(environment);
    EXPECT_EQ(menu->nDisconnectedUsers, 0);
    EXPECT_EQ(menu->lobbyPlayer2Human, 0);
    EXPECT_EQ(menu->lobbyPlayer2Timeout, 0.0f);
}

TEST_F(CindervaleLanLobby, KnockoutRunsOneLapPerPlayer)
{
    hostInLobby();
    menu->lobbyRaceType = 1;
    menu->lobbyPlayer1Timeout = menu->lobbyPlayer2Timeout = 5.0f;
    script.stepLobby(environment);
    EXPECT_EQ(menu->nLobbyPlayer, 3);
    EXPECT_EQ(menu->lobbyLapNumber, 3);
}

// Each row shows its player's name for 3 s, then the car for 1 s, by the name the car page
// shows; rows past the players are empty.
TEST_F(CindervaleLanLobby, RowsTakeTurnsWithTheNamesAndTheCarsAsTheCarPageNamesThem)
{
    std::vector<std::string> names(NUM_CINDERVALE_CARS, "NULL");
    names[4] = "MODENA_Primo";
    names[7] = "HESSEN_Platinum";
    std::vector<char*> table;
    for (std::string& name : names)
        table.push_back(name.data());
    menu->carNames = table.data();
    hostInLobby();
    std::strcpy(menu->lobbyPlayer0Name, "ANNA");
    std::strcpy(menu->lobbyPlayer1Name, "BEN");
    menu->lobbyPlayer0Car = 4;
    menu->lobbyPlayer1Car = 7;
    menu->lobbyPlayer1Timeout = 30.0f;
    std::strcpy(menu->lobbyPlayer2NameText, "stale");
    timer.delta = 0.5f;
    // The first step counts the players anew, which starts the turns over.
    script.stepLobby(environment);
    const struct {
        float at;
        const char* first;
        const char* second;
    } shown[] = {{0.5f, "ANNA", "BEN"}, {2.5f, "ANNA", "BEN"}, {3.0f, "MODENA Primo", "HESSEN Platinum"},
                 {3.5f, "MODENA Primo", "HESSEN Platinum"}, {4.5f, "ANNA", "BEN"}};
    float now = 0.0f;
    for (const auto& expected : shown) {
        while (now < expected.at - 0.01f) {
            script.stepLobby(environment);
            now += timer.delta;
        }
        EXPECT_STREQ(menu->lobbyPlayer0NameText, expected.first) << expected.at << " s";
        EXPECT_STREQ(menu->lobbyPlayer1NameText, expected.second) << expected.at << " s";
        EXPECT_STREQ(menu->lobbyPlayer2NameText, "") << expected.at << " s";
    }
    menu->carNames = nullptr;
}

TEST_F(CindervaleLanLobby, ReturningPlayerJoinsItsHostAfterTwentySecondsAtTheLatest)
{
    menu->playerRole = cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER;
    menu->lobbyState = 1;
    menu->lobbyPlayer0Timeout = 3.0f;
    std::strcpy(menu->lastServerName, "Anna");
    script.stepMultiplayerLobbyReturn(environment);
    EXPECT_EQ(menu->lobbyState, 2);
    EXPECT_EQ(menu->lobbyPlayer0Timeout, 20.0f);
    timer.delta = 1.0f;
    for (int i = 0; i < 20; ++i) {
        script.stepMultiplayerLobbyReturn(environment);
        // The waiting box counts down the seconds left.
        EXPECT_STREQ(menu->messageBoxLine0, "Waiting for the host ...");
        EXPECT_EQ(std::string(menu->messageBoxLine1), std::to_string(19 - i));
    }
    EXPECT_EQ(menu->lobbyState, 2);
    script.stepMultiplayerLobbyReturn(environment);
    EXPECT_EQ(menu->lobbyState, 3);
    EXPECT_STREQ(menu->lobbyServerName, "Anna");
    EXPECT_EQ(server.calls.back(), "connectToServer Anna");

    // Announced again: it joins at once.
    EXPECT_EQ(menu->playerRole, cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER_CANDIDATE);
    menu->playerRole = cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER;
    menu->lobbyState = 2;
    menu->timer = 0.0f;
    menu->nMultiplayerServer = 1;
    std::strcpy(menu->server0_Name, "Anna");
    script.stepMultiplayerLobbyReturn(environment);
    script.stepMultiplayerLobbyReturn(environment);
    EXPECT_EQ(menu->lobbyState, 3);
}

// A player who joined by address ("+connect") may never have heard the host's name: after the
// race it joins that address again, as soon as the host is heard there or under its player's name
// (from another of its addresses), or after 20 s at the latest.
TEST_F(CindervaleLanLobby, ReturningPlayerWhoJoinedByAddressJoinsThatAddressAgain)
{
    struct tCase {
        const char* what;
        const char* heardAt;
        const char* heardName;
        float waited;
    } const cases[] = {{"heard again at its address", "127.0.0.1", "", 1.0f},
                       {"heard again by its name", "", "Bert", 1.0f},
                       {"never heard", "", "", 20.0f}};
    for (const tCase& c : cases) {
        server.calls.clear();
        menu->serverToConnectIP = 0x7F000001u;
        menu->serverToConnectPort = 27753;
        script.stepLobby(environment);
        // The host's name, as the host sends it once joined.
        std::strcpy(menu->lobbyPlayer0Name, "Bert");
        menu->lobbyServerName[0] = '\0';
        menu->playerRole = cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER;
        menu->lobbyState = 1;
        script.stepMultiplayerLobbyReturn(environment);
        ASSERT_EQ(menu->lobbyState, 2) << c.what;
        server.heardAt = c.heardAt;
        menu->nMultiplayerServer = c.heardName[0] ? 1 : 0;
        std::strcpy(menu->server0_Name, c.heardName);
        timer.delta = 1.0f;
        float waited = 0.0f;
        for (; waited < 25.0f && menu->lobbyState == 2; waited += 1.0f)
            script.stepMultiplayerLobbyReturn(environment);
        EXPECT_EQ(menu->lobbyState, 3) << c.what;
        EXPECT_EQ(waited, c.waited + 1.0f) << c.what;
        EXPECT_EQ(server.calls.back(), "connectToHost 127.0.0.1") << c.what;
        EXPECT_EQ(menu->playerRole, cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER_CANDIDATE) << c.what;
        for (const std::string& call : server.calls)
            EXPECT_EQ(call.rfind("connectToServer", 0), std::string::npos) << c.what << ": " << call;
    }
}

TEST_F(CindervaleLanLobby, AHostTakesOnePlayerAPlace)
{
    script.hostLobby(menu);
    EXPECT_EQ(server.maxUsers, 4);
}

TEST_F(CindervaleLanLobby, ConnectSwitchJoinsTheHostAtItsAddressOnce)
{
    menu->serverToConnectIP = 0x7F000001u;
    menu->serverToConnectPort = 27753;
    script.stepLobby(environment);
    EXPECT_EQ(menu->serverToConnectIP, 0xFFFFFFFFu);
    EXPECT_EQ(menu->playerRole, cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER_CANDIDATE);
    EXPECT_TRUE(organizer.started);
    int joins = 0;
    for (const std::string& call : server.calls)
        joins += call == "connectToHost 127.0.0.1" ? 1 : 0;
    EXPECT_EQ(joins, 1);
    script.stepLobby(environment);
    joins = 0;
    for (const std::string& call : server.calls)
        joins += call == "connectToHost 127.0.0.1" ? 1 : 0;
    EXPECT_EQ(joins, 1);
    // Leaving, it ends the link to that address: the host was never listed by name.
    script.leaveLobby(menu);
    EXPECT_NE(std::find(server.calls.begin(), server.calls.end(), "disconnectUser 127.0.0.1"), server.calls.end());
}

// Each place's car and paint start from its player's profile: the host's from its own, a joining
// player's from its own, whatever the menu showed last.
TEST_F(CindervaleLanLobby, EveryPlaceStartsWithItsPlayersProfileCarAndPaint)
{
    profile.setCarNumUnlockedPaint(7, 5);
    profile.setCurrentCar(7, 2);
    menu->loadedCarID = 3;
    menu->currCarID = 11;
    menu->currCarPaintID = 4;
    script.hostLobby(menu);
    EXPECT_EQ(menu->lobbyPlayer0Car, 7);
    EXPECT_EQ(menu->lobbyPlayer0PaintID, 2);

    server.server = false;
    server.localUserId = 255;
    menu->currCarID = 11;
    menu->currCarPaintID = 4;
    menu->serverToConnectIP = 0x7F000001u;
    menu->serverToConnectPort = 27753;
    script.stepLobby(environment);
    server.localUserId = 2;
    script.stepLobby(environment);
    EXPECT_EQ(menu->lobbyPlayer2Car, 7);
    EXPECT_EQ(menu->lobbyPlayer2PaintID, 2);
}

// A new lobby, hosted or joined, has none of the last one's chat, which would otherwise show
// again, and be collected again from the places' messages.
TEST_F(CindervaleLanLobby, ANewLobbyStartsWithAnEmptyChat)
{
    auto fill = [&] {
        for (char* line : {menu->chatLine0, menu->chatLine5, menu->recvChatLine0, menu->recvChatLine5,
                           menu->lobbyPlayer0ChatMessage, menu->lobbyPlayer3ChatMessage})
            std::strcpy(line, "12 OLD: line");
    };
    auto expectEmpty = [&](const char* how) {
        for (const char* line : {menu->chatLine0, menu->chatLine5, menu->recvChatLine0, menu->recvChatLine5,
                                 menu->lobbyPlayer0ChatMessage, menu->lobbyPlayer3ChatMessage})
            EXPECT_STREQ(line, "") << how;
    };
    fill();
    script.hostLobby(menu);
    expectEmpty("hosted");
    script.stepLobby(environment);
    EXPECT_STREQ(menu->chatLine0, "");

    fill();
    script.joinLobby(menu, "Anna");
    expectEmpty("joined by name");
    fill();
    script.joinServerByAddress(menu, 0x7F000001u, 27753);
    expectEmpty("joined by address");
}

// A name a player sends is made one of its own before the host passes it on: what a profile name
// can hold, and a number after it when another place holds it (in any case of letters).
TEST_F(CindervaleLanLobby, TheHostMakesEachPlayersNameItsOwn)
{
    std::strcpy(menu->lobbyPlayer0Name, "ANNA");
    std::strcpy(menu->lobbyPlayer1Name, "BEN");
    const auto check = script.lobbyValueCheck(environment);
    struct tCase {
        const char* sent;
        const char* shown;
    } const cases[] = {{"CARL", "CARL"},           {"ANNA", "ANNA 2"},          {"anna", "anna 2"},
                       {"BEN: HI", "BEN HI"},      {"BEN", "BEN 2"},            {"ABCDEFGHIJKLMN", "ABCDEFGHIJ"},
                       {"ABCDEFGHIJ", "ABCDEFGHIJ"}, {"\x01\x7f", ""},            {"", ""}};
    for (const tCase& c : cases) {
        std::strcpy(menu->lobbyPlayer2Name, c.sent);
        check("lobbyPlayer2Name", 2);
        EXPECT_STREQ(menu->lobbyPlayer2Name, c.shown) << c.sent;
    }
    // Taken by the place before it, the number goes on.
    std::strcpy(menu->lobbyPlayer3Name, "ANNA 2");
    std::strcpy(menu->lobbyPlayer2Name, "ABCDEFGHIJ");
    std::strcpy(menu->lobbyPlayer4Name, "ABCDEFGHIJ");
    check("lobbyPlayer4Name", 4);
    EXPECT_STREQ(menu->lobbyPlayer4Name, "ABCDEFGH 2");
    std::strcpy(menu->lobbyPlayer4Name, "ANNA");
    check("lobbyPlayer4Name", 4);
    EXPECT_STREQ(menu->lobbyPlayer4Name, "ANNA 3");
    // Other values, and a name the sender does not own, are left as they came.
    std::strcpy(menu->lobbyPlayer4Name, "ANNA");
    check("lobbyPlayer4NameText", 4);
    check("lobbyPlayer4Name", 3);
    EXPECT_STREQ(menu->lobbyPlayer4Name, "ANNA");
    EXPECT_TRUE(log.contains("Lobby place 2 calls itself <ANNA>: shown as <ANNA 2>."));
}

// A chat line names the place whose message it is, whatever name the message gives.
TEST_F(CindervaleLanLobby, AChatLineCarriesTheNameOfThePlaceThatSentIt)
{
    server.server = true;
    server.localUserId = 0;
    menu->lobbyState = 3;
    std::strcpy(menu->lobbyPlayer0Name, "ANNA");
    std::strcpy(menu->lobbyPlayer2Name, "CARL");
    menu->lobbyPlayer2Timeout = 10.0f;
    std::strcpy(menu->lobbyPlayer2ChatMessage, "12 ANNA: MEET ME AT THE BRIDGE");
    script.stepLobby(environment);
    EXPECT_STREQ(menu->chatLine0, "CARL: MEET ME AT THE BRIDGE");
    std::strcpy(menu->lobbyPlayer2ChatMessage, "13 NO NAME");
    script.stepLobby(environment);
    EXPECT_STREQ(menu->chatLine1, "CARL: NO NAME");
    // A place without a name yet keeps its message until the name comes.
    std::strcpy(menu->lobbyPlayer3ChatMessage, "14 DAVE: HI");
    menu->lobbyPlayer3Timeout = 10.0f;
    script.stepLobby(environment);
    EXPECT_STREQ(menu->chatLine2, "");
    std::strcpy(menu->lobbyPlayer3Name, "DAVE");
    script.stepLobby(environment);
    EXPECT_STREQ(menu->chatLine2, "DAVE: HI");
}

// A connection that holds a place without a row (no name, or no heartbeat) is dropped after 5 s;
// a player who gives both keeps its place.
TEST_F(CindervaleLanLobby, APlaceHeldWithoutARowIsFreedAfterFiveSeconds)
{
    script.hostLobby(menu);
    menu->nConnectedUsers = 2;
    menu->connectedUser0 = 1;
    menu->connectedUser1 = 2;
    timer.delta = 0.5f;
    for (int i = 0; i < 9; ++i) {
        std::strcpy(menu->lobbyPlayer2Name, "CARL");
        menu->lobbyPlayer2Timeout = 15.0f;
        script.stepLobby(environment);
    }
    EXPECT_TRUE(std::find(server.calls.begin(), server.calls.end(), "disconnectUserId 1") == server.calls.end());
    script.stepLobby(environment);
    EXPECT_NE(std::find(server.calls.begin(), server.calls.end(), "disconnectUserId 1"), server.calls.end());
    EXPECT_EQ(menu->lobbyPlayer1Human, 0);
    EXPECT_TRUE(std::find(server.calls.begin(), server.calls.end(), "disconnectUserId 2") == server.calls.end());
    EXPECT_EQ(menu->lobbyPlayer2Human, 1);
    EXPECT_TRUE(log.contains("Lobby place 1 showed no player for 5 s"));
}

// A place left in the middle of the lobby leaves an empty row; the places after it keep theirs,
// their ready marks and start points of their own.
TEST_F(CindervaleLanLobby, EveryPlaceTakenHasItsRowAlsoAfterAGap)
{
    hostInLobby();
    std::strcpy(menu->lobbyPlayer0Name, "ANNA");
    std::strcpy(menu->lobbyPlayer2Name, "CARL");
    menu->lobbyPlayer2Human = 1;
    menu->lobbyPlayer2Timeout = 10.0f;
    menu->lobbyPlayer2Ready = 1;
    kvSrand(3);
    script.stepLobby(environment);
    EXPECT_EQ(menu->nLobbyPlayer, 2);
    EXPECT_STREQ(menu->lobbyPlayer0NameText, "ANNA");
    EXPECT_STREQ(menu->lobbyPlayer1NameText, "");
    EXPECT_STREQ(menu->lobbyPlayer2NameText, "CARL");
    EXPECT_NE(menu->lobbyPlayer0Startpoint, menu->lobbyPlayer2Startpoint);
    EXPECT_LT(menu->lobbyPlayer2Startpoint, 2);
    EXPECT_TRUE(log.contains("Lobby player 2: CARL"));
    EXPECT_TRUE(log.contains("Lobby player 2 is ready."));
}

// A client whose host is gone is told so in the message box, over the server list: also one
// back from a race whose host does not come back; one whose host never answered is told that
// instead, and one whose host did not take it why.
TEST_F(CindervaleLanLobby, APlayerWhoseHostIsGoneIsToldSo)
{
    struct tCase {
        const char* what;
        const char* hostName;
        bool rejoined;
        const char* said;
        uint8_t refusal = IGameServer::REFUSED_NOT;
        const char* why = "";
    } const cases[] = {{"heard in the lobby", "ANNA", false, "HostLeft"},
                       {"never heard", "", false, "HostDidNotAnswer"},
                       {"heard before the race", "ANNA", true, "HostLeft"},
                       {"refused: its address is connected", "", false, "HostRefused",
                        IGameServer::REFUSED_ADDRESS_CONNECTED, "HostRefusedAddress"},
                       {"refused: full", "", false, "HostRefused", IGameServer::REFUSED_FULL, "HostRefusedFull"}};
    for (const tCase& c : cases) {
        server.refusal = c.refusal;
        server.localUserId = 1;
        menu->lobbyState = 3;
        menu->lobbyPlayer0Timeout = 10.0f;
        std::strcpy(menu->lobbyPlayer0Name, c.hostName);
        timer.delta = 1.0f;
        script.stepLobby(environment);
        if (c.rejoined)
            script.joinLobby(menu, "Anna");
        menu->lobbyPlayer0Timeout = 0.5f;
        menu->messageBoxLine0[0] = '\0';
        script.stepLobby(environment);
        EXPECT_EQ(menu->lobbyState, 0) << c.what;
        EXPECT_STREQ(menu->messageBoxLine0, c.said) << c.what;
        EXPECT_STREQ(menu->messageBoxLine1, c.why) << c.what;
    }
}

TEST(CindervaleLanLobbyMembers, FiftyFourSharedMembersInRegistrationOrder)
{
    const auto names = cCindervaleMenuScript::lobbySharedMembers();
    ASSERT_EQ(names.size(), 54u);
    EXPECT_EQ(names[0], "lobbyLocation");
    EXPECT_EQ(names[7], "nLobbyPlayer");
    EXPECT_EQ(names[8], "lobbyPlayer<USERID>0</>Car");
    EXPECT_EQ(names[13], "lobbyPlayer0Human");
    EXPECT_EQ(names[42], "lobbyPlayer<USERID>4</>ChatMessage");
    EXPECT_EQ(names[43], "lobbyPlayer0Startpoint");
    EXPECT_EQ(names[53], "chatLine5");
}

} // namespace cindervaleLanLobbyTests
