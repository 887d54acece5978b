/*
 * Runs the multiplayer lobby: hosting, joining, the list of servers, chat, AI drivers, the start
 * of the race and the way back after it. The state lives in the menu's data block, and the members
 * named by lobbySharedMembers are exchanged between the machines, so validateLobbyMembers has to
 * run before they are used as indices. stepLobbyPages calls stepLobby while the lobby is open; a
 * place there stays taken as long as its timeout, a heartbeat, is refreshed. lobbyStartGate raises
 * lobbyStartRace on the host, and stepLobbyStartRace turns that into the load sequence. lobbyState
 * is 3 in a lobby, 2 while a player waits for the host after a race and 0 outside.
 */
#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cOptions.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/game/cindervale/cindervaleLimits.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/network/IGameServer.h"
#include "engine/network/IOnlineGameOrganizer.h"
#include "engine/network/ISteam.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {


// A place number is also the user id the game server gives out: 0 is the host, 1 to 4 are players
// or AI drivers. The block holds exactly five members of each kind, so this cannot grow alone.
constexpr int MAX_PLACES = 5;
constexpr int NUM_CHAT_LINES = 6;
// Seconds a heartbeat lasts without a refresh: 15 in a running lobby, 20 in the other states,
// where a host may still be loading.
constexpr float LOBBY_TIMEOUT = 15.0f;
constexpr float WAITING_TIMEOUT = 20.0f;
// Lies outside 0..4, so isPlace(localUser()) also covers a missing game server.
constexpr uint8_t NO_USER = 255;
constexpr int32_t MAX_LAPS = 99;
// What the lines a long chat message wraps onto begin with.
constexpr const char* CHAT_CONTINUATION = "   ";

IGameServer* gameServer()
{
    return kernelSingleton<IGameServer>(ClassID::GAME_SERVER);
}

IOnlineGameOrganizer* organizer()
{
    return kernelSingleton<IOnlineGameOrganizer>(ClassID::ONLINE_GAME_ORGANIZER);
}

ISteam* steam()
{
    return kernelSingleton<ISteam>(ClassID::STEAM);
}

uint8_t localUser()
{
    IGameServer* server = gameServer();
    return server ? server->getLocalUserId() : NO_USER;
}

// The highest byte is printed first, so the address has to come with its first part on top. The
// longest result is 15 characters and fits the buffer.
std::string addressText(uint32_t address)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                  address & 0xFF);
    return text;
}

bool isPlace(int32_t n)
{
    return n >= 0 && n < MAX_PLACES;
}

// The answer depends on lobbyState at the moment of the call. hostLobby and joinLobby ask before
// they set the state to 3, so from state 0 the first heartbeat is 20 s; stepLobby then renews it
// with 15 s.
float timeoutValue(const tCindervaleMenuScriptData* menu)
{
    return menu->lobbyState == 3 ? LOBBY_TIMEOUT : WAITING_TIMEOUT;
}

// The frame's seconds as the lobby counts them: a frame longer than 2 s counts as 0.01 s.
float lobbySeconds()
{
    // Without this a long hitch, such as a load of 16 s, would use up a 15 s heartbeat in one
    // frame and empty the lobby.
    const float dt = cindervaleFrameSeconds();
    return dt > 2.0f ? 0.01f : dt;
}

// The per-place members: five of each, one after the other in the block.
int32_t& placeInt(int32_t& first, int n)
{
    // Steps from the member of place 0 to that of place n, so first has to be a place 0 member and
    // n within 0..4. It relies on the five members standing next to each other in the block; a
    // member put between them would break it.
    return (&first)[n];
}
float& placeTimeout(tCindervaleMenuScriptData* menu, int n)
{
    // Same rule as placeInt: the five timeouts have to stay adjacent floats.
    return (&menu->lobbyPlayer0Timeout)[n];
}
char* placeName(tCindervaleMenuScriptData* menu, int n)
{
    // The callers pass the size of place 0's name for every place, so the five name fields must
    // keep the same size. The same goes for the name texts, the chat messages and the chat lines
    // below.
    char* names[MAX_PLACES] = {menu->lobbyPlayer0Name, menu->lobbyPlayer1Name, menu->lobbyPlayer2Name,
                               menu->lobbyPlayer3Name, menu->lobbyPlayer4Name};
    return names[n];
}
char* placeNameText(tCindervaleMenuScriptData* menu, int n)
{
    char* names[MAX_PLACES] = {menu->lobbyPlayer0NameText, menu->lobbyPlayer1NameText, menu->lobbyPlayer2NameText,
                               menu->lobbyPlayer3NameText, menu->lobbyPlayer4NameText};
    return names[n];
}
char* placeChat(tCindervaleMenuScriptData* menu, int n)
{
    char* messages[MAX_PLACES] = {menu->lobbyPlayer0ChatMessage, menu->lobbyPlayer1ChatMessage,
                                  menu->lobbyPlayer2ChatMessage, menu->lobbyPlayer3ChatMessage,
                                  menu->lobbyPlayer4ChatMessage};
    return messages[n];
}
char* chatLine(tCindervaleMenuScriptData* menu, int i)
{
    char* lines[NUM_CHAT_LINES] = {menu->chatLine0, menu->chatLine1, menu->chatLine2,
                                   menu->chatLine3, menu->chatLine4, menu->chatLine5};
    return lines[i];
}
char* receivedLine(tCindervaleMenuScriptData* menu, int i)
{
    char* lines[NUM_CHAT_LINES] = {menu->recvChatLine0, menu->recvChatLine1, menu->recvChatLine2,
                                   menu->recvChatLine3, menu->recvChatLine4, menu->recvChatLine5};
    return lines[i];
}

// A place is taken by the host, and by a player or AI driver whose heartbeat is on: it has a row.
bool placeTaken(tCindervaleMenuScriptData* menu, int n)
{
    // Place 0 counts as taken even with its heartbeat at zero; stepLobby handles that case by
    // itself, through leaveLostLobby.
    return n == 0 || placeTimeout(menu, n) > 0.0f;
}

// Copies a text into a fixed member, cut to its size and always terminated.
template <size_t N> void setText(char (&member)[N], const char* text)
{
    // Used where the member is a real array and its size is known to the compiler. The helpers
    // above return plain pointers, for which the overload with an explicit size is needed. A null
    // text is stored as an empty one.
    cindervaleSetText(member, static_cast<uint32_t>(N), text ? text : "");
}
void setText(char* member, size_t size, const char* text)
{
    cindervaleSetText(member, static_cast<uint32_t>(size), text ? text : "");
}

tCindervaleMenuScriptData* cindervaleMenuLobbyBlockOf(IScriptEnvironment* environment)
{
    return cindervaleParameter<tCindervaleMenuScriptData>(environment, cCindervaleMenuScript::STRUCT_NAME);
}

const char* playerName(const tCindervaleMenuScriptData* menu)
{
    // Gives an empty text when there is no profile or no name, so the result can go straight into
    // a format.
    const char* name = menu->profile ? menu->profile->getProfileName(cCindervaleProfile::ACTIVE) : nullptr;
    return name ? name : "";
}

// A text member that came from the network ends inside its field.
void terminate(char* member, size_t size)
{
    member[size - 1] = '\0';
}

} // namespace

// Lists the block members the machines exchange: 8 single ones, 8 kinds with one for each of the 5
// places and 6 chat lines, 54 in all. A new member that serves as an index or a text needs its
// check in validateLobbyMembers too.
std::vector<std::string> cCindervaleMenuScript::lobbySharedMembers()
{
    std::vector<std::string> names = {"lobbyLocation",    "lobbyAiNumber",   "lobbyAiDifficulty", "lobbyLapNumber",
                                      "lobbyEnvironment", "lobbyRaceType",   "lobbyStartRace",    "nLobbyPlayer"};
    // Replaces only the %d with the place number; the USERID marks around it stay in the name as
    // written. The kinds without marks are the human flag and the start point.
    auto family = [&names](const char* format) {
        for (int n = 0; n < MAX_PLACES; ++n) {
            char name[64];
            std::snprintf(name, sizeof(name), format, n);
            names.emplace_back(name);
        }
    };
    family("lobbyPlayer<USERID>%d</>Car");
    family("lobbyPlayer%dHuman");
    family("lobbyPlayer<USERID>%d</>Ready");
    family("lobbyPlayer<USERID>%d</>PaintID");
    family("lobbyPlayer<USERID>%d</>Timeout");
    family("lobbyPlayer<USERID>%d</>Name");
    family("lobbyPlayer<USERID>%d</>ChatMessage");
    family("lobbyPlayer%dStartpoint");
    for (int i = 0; i < NUM_CHAT_LINES; ++i)
        names.push_back("chatLine" + std::to_string(i));
    return names;
}

// Keeps a value within low..high, both included. A value outside becomes the fallback and is not
// moved to the nearest limit: with a lap range of 1 to 99 and the fallback 1, 120 laps become 1
// and not 99.
void cCindervaleMenuScript::checkLobbyValue(const char* member, int32_t& value, int32_t low, int32_t high,
                                            int32_t fallback)
{
    if (value >= low && value <= high)
        return;
    // 0 is a member nobody has set yet (a player's block before its host's values come, where
    // the laps are 0): it takes its default without a word. Peers send their values every frame:
    // a line the first time, then now and then with the count.
    if (value == 0) {
        value = fallback;
        return;
    }
    // add gives 0 while a repeat is to stay quiet. Only the log line depends on it; the value is
    // replaced either way.
    if (const uint64_t n = refusedLobbyValues.add(member))
        LOG_WRN(GAME, "Lobby value <%s> %d is out of range %d..%d: %d used%s.", member, value, low, high, fallback,
                cRepeatReport::times(n).c_str());
    value = fallback;
}

// Has to run before the shared values are used in a frame: the location indexes raceNames and the
// car indexes the car names, with no further check there. stepLobby, setupLobbyAiPlayers and
// stepLobbyStartRace call it first for that reason.
void cCindervaleMenuScript::validateLobbyMembers(tCindervaleMenuScriptData* menu)
{
    checkLobbyValue("lobbyLocation", menu->lobbyLocation, 0, NUM_CAMPAIGN_RACES - 1, 0);
    checkLobbyValue("lobbyAiNumber", menu->lobbyAiNumber, 0, MAX_AI_OPPONENTS, 0);
    checkLobbyValue("lobbyAiDifficulty", menu->lobbyAiDifficulty, 0, 2, 0);
    checkLobbyValue("lobbyEnvironment", menu->lobbyEnvironment, 0, NUM_ENVIRONMENTS - 1, 0);
    checkLobbyValue("lobbyRaceType", menu->lobbyRaceType, 0, NUM_RACE_TYPES - 1, 0);
    checkLobbyValue("lobbyLapNumber", menu->lobbyLapNumber, 1, MAX_LAPS, 1);
    // Falls back to 1, the host alone. stepLobby counts the places anew later in the frame.
    checkLobbyValue("nLobbyPlayer", menu->nLobbyPlayer, 0, MAX_PLACES, 1);
    static const char* const CARS[] = {"lobbyPlayer0Car", "lobbyPlayer1Car", "lobbyPlayer2Car", "lobbyPlayer3Car",
                                       "lobbyPlayer4Car"};
    static const char* const PAINTS[] = {"lobbyPlayer0PaintID", "lobbyPlayer1PaintID", "lobbyPlayer2PaintID",
                                         "lobbyPlayer3PaintID", "lobbyPlayer4PaintID"};
    static const char* const STARTS[] = {"lobbyPlayer0Startpoint", "lobbyPlayer1Startpoint", "lobbyPlayer2Startpoint",
                                         "lobbyPlayer3Startpoint", "lobbyPlayer4Startpoint"};
    for (int n = 0; n < MAX_PLACES; ++n) {
        checkLobbyValue(CARS[n], placeInt(menu->lobbyPlayer0Car, n), 0, NUM_CINDERVALE_CARS - 1, 0);
        checkLobbyValue(PAINTS[n], placeInt(menu->lobbyPlayer0PaintID, n), 0, NUM_CINDERVALE_PAINTS_PER_CAR - 1, 0);
        // The fallback is the place's own number, so places with bad values do not all end up on
        // one start point: a bad value at place 3 becomes 3.
        checkLobbyValue(STARTS[n], placeInt(menu->lobbyPlayer0Startpoint, n), 0, MAX_PLACES - 1, n);
        float& timeout = placeTimeout(menu, n);
        // Written as a negated range so that a NaN, which fails both comparisons, is caught as
        // well and ends at 0. 35 s becomes 20 s and -1 s becomes 0, so no peer can keep a place
        // taken for longer than the waiting time.
        if (!(timeout >= 0.0f && timeout <= WAITING_TIMEOUT))
            timeout = timeout > WAITING_TIMEOUT ? WAITING_TIMEOUT : 0.0f;
        terminate(placeName(menu, n), sizeof(menu->lobbyPlayer0Name));
        terminate(placeChat(menu, n), sizeof(menu->lobbyPlayer0ChatMessage));
    }
    for (int i = 0; i < NUM_CHAT_LINES; ++i)
        terminate(chatLine(menu, i), sizeof(menu->chatLine0));
}

// Logs changes only, by comparing each place with what was reported last. A place that empties is
// remembered as an empty name, so the same player coming back is reported again.
void cCindervaleMenuScript::reportLobbyPlaces(tCindervaleMenuScriptData* menu)
{
    for (int n = 0; n < MAX_PLACES; ++n) {
        const bool present = placeTaken(menu, n) && placeName(menu, n)[0] != '\0';
        const std::string name = present ? placeName(menu, n) : "";
        if (name != reportedLobbyNames[n]) {
            reportedLobbyNames[n] = name;
            if (present)
                LOG_TRIGGER(GAME, "Lobby player %d: %s", n, escapedText(name).c_str());
        }
        // Readiness counts only while the place is present, so a player who leaves while ready is
        // logged as not ready.
        const int32_t ready = present && placeInt(menu->lobbyPlayer0Ready, n) ? 1 : 0;
        if (ready != reportedLobbyReady[n]) {
            reportedLobbyReady[n] = ready;
            LOG_TRIGGER(GAME, "Lobby player %d is %s.", n, ready ? "ready" : "not ready");
        }
    }
}

// Opens a lobby on this machine. Old connections are closed and the online lobby is left before
// the new server starts; then the block is reset, and createOnlineServer comes after that because
// it reads the location and race type set here.
void cCindervaleMenuScript::hostLobby(tCindervaleMenuScriptData* menu)
{
    IGameServer* server = gameServer();
    if (server)
        server->disconnectUser("255.255.255.255");
    if (ISteam* service = steam())
        service->leaveLobby();
    setLabelText("MultiplayerLobby", "lobby_14", "");
    setLabelText("MultiplayerLobby", "lobby_15", "START");
    if (server) {
        server->hostLanServer(playerName(menu));
        // One machine a place: the host's own and four more.
        server->setMaxUsers(MAX_PLACES - 1);
    }
    joinedByAddress = false;
    if (IOnlineGameOrganizer* shared = organizer()) {
        shared->start();
        shared->setServer();
    }
    // The host's place starts from its profile's car and paint, as every player's does.
    takeProfileCar(menu);
    // takeProfileCar fills currCarID and currCarPaintID only when there is a profile. Without one
    // the loaded car and paint 0 are used.
    const int32_t hostCar = menu->profile ? menu->currCarID : menu->loadedCarID;
    const int32_t hostPaint = menu->profile ? menu->currCarPaintID : 0;
    // With prevNLobbyPlayer at 0 the first stepLobby sees the count change to at least 1 and draws
    // the start points. prevLobbyLocation at 0 makes it load the map for a location other than 0.
    menu->lobbyStartRace = menu->prevNLobbyPlayer = menu->prevLobbyLocation = 0;
    menu->lobbyAiNumber = menu->lobbyHumanNumber = menu->lobbyAiDifficulty = 0;
    menu->lobbyEnvironment = menu->lobbyRaceType = 0;
    menu->lobbyLapNumber = 1;
    for (int n = 0; n < MAX_PLACES; ++n) {
        placeName(menu, n)[0] = '\0';
        placeNameText(menu, n)[0] = '\0';
        placeInt(menu->lobbyPlayer0Car, n) = n == 0 ? hostCar : 0;
        placeTimeout(menu, n) = 0.0f;
        placeInt(menu->lobbyPlayer0PaintID, n) = n == 0 ? hostPaint : 0;
        // The host is ready from the start; lobbyStartGate counts on that when it asks for one
        // ready player more.
        placeInt(menu->lobbyPlayer0Ready, n) = n == 0 ? 1 : 0;
        placeInt(menu->lobbyPlayer0Startpoint, n) = 0;
        placeInt(menu->lobbyPlayer0Human, n) = 0;
    }
    menu->lobbyLocation = menu->currRaceID;
    menu->nLobbyPlayer = menu->lobbyAiNumber + 1;
    setText(menu->lobbyPlayer0Name, playerName(menu));
    clearChat(menu);
    std::fill(std::begin(silentPlaceSeconds), std::end(silentPlaceSeconds), 0.0f);
    createOnlineServer(menu);
    menu->lobbyPlayer0Timeout = timeoutValue(menu);
    // Only a candidate as yet: stepLobbyStartRace makes it LOBBY_HOST, and that role is what
    // brings the host back here after the race.
    menu->playerRole = cCindervaleMenuScriptNativeStruct::LOBBY_HOST_CANDIDATE;
    menu->lobbyState = 3;
}

// Joins a host by the name it announces. The old connections are closed before the new one is
// opened, as the broadcast disconnect covers them all. joinCommon has to come before the Steam
// join, because it leaves the online lobby.
void cCindervaleMenuScript::joinLobby(tCindervaleMenuScriptData* menu, const char* serverName)
{
    joinedByAddress = false;
    if (IGameServer* server = gameServer()) {
        server->disconnectUser("255.255.255.255");
        server->connectToServer(serverName ? serverName : "");
    }
    joinCommon(menu);
    if (ISteam* service = steam())
        service->joinServer(serverName ? serverName : "");
    menu->lobbyPlayer0Timeout = timeoutValue(menu);
    menu->playerRole = cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER_CANDIDATE;
    menu->lobbyState = 3;
}

void cCindervaleMenuScript::joinCommon(tCindervaleMenuScriptData* menu)
{
    // The part the three ways of joining share. It sets up this machine as a player: the organizer
    // runs without the server role, the START label is blank and READY is shown, the reverse of
    // hostLobby.
    takeProfileCar(menu);
    clearChat(menu);
    // The host names its lobby's places anew; none of the last lobby's stays.
    for (int n = 0; n < MAX_PLACES; ++n)
        placeName(menu, n)[0] = '\0';
    if (ISteam* service = steam())
        service->leaveLobby();
    if (IOnlineGameOrganizer* shared = organizer()) {
        shared->start();
        shared->clearServer();
    }
    setLabelText("MultiplayerLobby", "lobby_15", "");
    setLabelText("MultiplayerLobby", "lobby_14", "READY");
}

// Joins a host by its address and remembers address and port, which retryJoinByAddress, leaveLobby
// and the return after a race use again. lobbyState is left as it is; a caller that needs another
// state sets it afterwards.
void cCindervaleMenuScript::joinServerByAddress(tCindervaleMenuScriptData* menu, uint32_t address, uint16_t port)
{
    IGameServer* server = gameServer();
    if (server)
        server->disconnectUser("255.255.255.255");
    joinCommon(menu);
    if (ISteam* service = steam())
        service->joinServerByAddress(address, port);
    // Without an online service the LAN game server joins the host at that address itself.
    if (server)
        server->connectToHost(addressText(address).c_str());
    joinedByAddress = true;
    joinedAddress = address;
    joinedPort = port;
    // Both counters restart, so each join gets the full span of retries.
    joinRetrySeconds = retryTimer = 0.0f;
    menu->lobbyPlayer0Timeout = timeoutValue(menu);
    menu->playerRole = cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER_CANDIDATE;
}

// The 64-bit lobby id comes in two halves, the low one first, as stepLobby splits it.
void cCindervaleMenuScript::joinLobbyById(tCindervaleMenuScriptData* menu, uint32_t low, uint32_t high)
{
    if (IGameServer* server = gameServer())
        server->disconnectUser("255.255.255.255");
    joinCommon(menu);
    if (ISteam* service = steam())
        service->joinLobbyById(low, high);
    menu->lobbyPlayer0Timeout = timeoutValue(menu);
}

// Closes the connection the way it was opened: a host kills its server, a player who joined by
// address drops that address, and another player drops the host by name. joinedByAddress may
// therefore be cleared only after this choice.
void cCindervaleMenuScript::leaveLobby(tCindervaleMenuScriptData* menu)
{
    IGameServer* server = gameServer();
    if (server) {
        if (server->isServer())
            server->killServer();
        else if (joinedByAddress)
            server->disconnectUser(addressText(joinedAddress).c_str());
        else
            server->disconnect(menu->lobbyServerName);
    }
    joinedByAddress = false;
    hostHeard = false;
    if (IOnlineGameOrganizer* shared = organizer())
        shared->stop();
    menu->nDisconnectedUsers = 0;
    // Listen for announcements again.
    if (server)
        server->connectToHost("255.255.255.255");
    menu->lobbyState = 0;
}

void cCindervaleMenuScript::createOnlineServer(tCindervaleMenuScriptData* menu)
{
    // hostLobby calls this before the values have been through validateLobbyMembers, so the
    // location is checked here before it indexes raceNames. An unknown race gives an empty name.
    const bool known = menu->raceNames && menu->lobbyLocation >= 0 && menu->lobbyLocation < NUM_CAMPAIGN_RACES;
    const char* location = cindervaleLocText(known && menu->raceNames[menu->lobbyLocation] ? menu->raceNames[menu->lobbyLocation] : "");
    const char* type = "Race";
    // Only these three types have a name of their own; the other values are described as a plain
    // race. A location Harbour with type 1 gives "Harbour - Knockout".
    switch (menu->lobbyRaceType) {
    case 11: type = "SuddenDeath"; break;
    case 2: type = "RunOut"; break;
    case 1: type = "Knockout"; break;
    default: break;
    }
    char serverName[1024];
    char description[1024];
    std::snprintf(serverName, sizeof(serverName), "%s's server", playerName(menu));
    std::snprintf(description, sizeof(description), "%s - %s", location, type);
    // Without Steam there is nothing to announce, and the LAN server started by hostLobby works
    // alone.
    ISteam* service = steam();
    if (!service)
        return;
    service->prepareServer();
    service->setGameDescription("Torvex", description);
    service->hostGame(serverName, description, 8766, 27015, 0, 27016);
}

// Gives the place of the driver-th AI by counting the places that no human holds, from 1 on. With
// humans at 1 and 3, driver 0 gets place 2, driver 1 gets place 4 and driver 2 gets -1. n grows
// only at free places, as && skips the increment for a human one.
int32_t cCindervaleMenuScript::lobbyAiPlace(const tCindervaleMenuScriptData* menu, int32_t driver)
{
    const int32_t* human = &menu->lobbyPlayer0Human;
    for (int32_t place = 1, n = 0; place < MAX_PLACES; ++place)
        if (!human[place] && n++ == driver)
            return place;
    return -1;
}

// Lays out the AI drivers anew around the humans. stepLobby calls it when somebody joins or
// leaves, since the free places shift then. Names, cars and paints of the drivers are set again on
// each call, the last two at random.
void cCindervaleMenuScript::setupLobbyAiPlayers(IScriptEnvironment* environment)
{
    tCindervaleMenuScriptData* menu = cindervaleMenuLobbyBlockOf(environment);
    if (!menu)
        return;
    validateLobbyMembers(menu);
    if (IGameServer* server = gameServer())
        server->setNumberOfLocalUsers(static_cast<uint8_t>(menu->lobbyAiNumber));
    // The reader is created here and has to be given back by releaseObject at the end, so the
    // steps between must not return early. Without a reader the drivers get their fallback names.
    auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (reader && menu->raceNames && menu->raceNames[menu->lobbyLocation]) {
        char path[160];
        std::snprintf(path, sizeof(path), "ini\\race\\%s.ini", menu->raceNames[menu->lobbyLocation]);
        reader->load(path, false);
    }
    // Starts at 1 for the host, whose own human flag hostLobby leaves at 0. Places without a human
    // are emptied, so a driver from the former layout does not stay behind.
    menu->lobbyHumanNumber = 1;
    for (int p = 1; p < MAX_PLACES; ++p) {
        if (placeInt(menu->lobbyPlayer0Human, p)) {
            ++menu->lobbyHumanNumber;
            continue;
        }
        placeName(menu, p)[0] = '\0';
        placeInt(menu->lobbyPlayer0Ready, p) = 0;
        placeTimeout(menu, p) = 0.0f;
    }
    const int32_t ai = menu->lobbyAiNumber;
    const int32_t half = ai / 2;
    for (int32_t e = 0; e < ai; ++e) {
        const int32_t p = lobbyAiPlace(menu, e);
        // lobbyAiPlace gave -1: there are more drivers than free places. The later drivers would
        // find none either, so the loop ends.
        if (!isPlace(p)) {
            LOG_WRN(GAME, "AI driver %d has no lobby place: %d humans are in the lobby.", e, menu->lobbyHumanNumber);
            break;
        }
        char key[32];
        std::snprintf(key, sizeof(key), "aiPlayer%dName", e);
        // The text NULL marks a missing key. Driver 0 then is called "AI 0".
        std::string name = reader ? reader->getText(key, "NULL") : "NULL";
        if (name == "NULL") {
            char fallback[16];
            std::snprintf(fallback, sizeof(fallback), "AI %d", e);
            name = fallback;
        }
        // Cars come in rows of five, and the difficulty picks the rows: 0 uses rows 0 and 1, 1
        // uses rows 1 and 2, and 2 uses row 2 alone. With 3 drivers half is 1, so at difficulty 0
        // driver 0 gets a car from 0..4 and drivers 1 and 2 one from 5..9.
        int32_t row = 2;
        if (menu->lobbyAiDifficulty == 0)
            row = e < half ? 0 : 1;
        else if (menu->lobbyAiDifficulty == 1)
            row = e < half ? 1 : 2;
        setText(placeName(menu, p), sizeof(menu->lobbyPlayer0Name), name.c_str());
        // Row 2 reaches car 14, so the car table needs at least 15 entries, and each car needs 5
        // paints.
        placeInt(menu->lobbyPlayer0Car, p) = kvRand() % 5 + 5 * row;
        placeInt(menu->lobbyPlayer0PaintID, p) = kvRand() % 5;
    }
    releaseObject(reader);
}

void cCindervaleMenuScript::addChatLine(tCindervaleMenuScriptData* menu, const char* line)
{
    // An empty line counts as free, so the first one is filled. Once all are in use the lines move
    // up by one, the oldest is lost and the new text goes last.
    for (int i = 0; i < NUM_CHAT_LINES; ++i)
        if (chatLine(menu, i)[0] == '\0') {
            setText(chatLine(menu, i), sizeof(menu->chatLine0), line);
            return;
        }
    for (int i = 0; i + 1 < NUM_CHAT_LINES; ++i)
        std::memcpy(chatLine(menu, i), chatLine(menu, i + 1), sizeof(menu->chatLine0));
    setText(menu->chatLine5, line);
}

// Breaks a text into lines as wide as the lobby_chat0 label allows and adds them one by one.
// Without that label room stays 0 and the text goes in as one line, cut to the field. The loop
// runs at least once, even for an empty text.
void cCindervaleMenuScript::addChatText(tCindervaleMenuScriptData* menu, const char* text)
{
    tCindervaleMenuPage* page = model.findPage("MultiplayerLobby");
    const tCindervaleMenuLabel* label = page ? page->findLabel("lobby_chat0") : nullptr;
    const float room = label ? lobbyRoomBeforeSend(menu, "lobby_chat0", true) : 0.0f;
    std::string rest = text ? text : "";
    // The lines a message wraps onto are indented: none of them begins as a line of its own
    // does, with a name, so no part of a message passes for another player's line.
    std::string indent;
    do {
        size_t n = rest.size();
        if (room > 0.0f) {
            // Starting at one character makes each pass use up something, so the loop ends even
            // when the label is too narrow for a single letter.
            n = 1;
            // Measures the line with one character more and with its indent, and grows only while
            // that still fits.
            while (n < rest.size() && labelTextWidth(*label, indent + rest.substr(0, n + 1)) <= room)
                ++n;
            // A line that goes on breaks after its last blank, when it has one past its start.
            const size_t blank = n < rest.size() ? rest.rfind(' ', n) : std::string::npos;
            // The search starts at index n, the first character that did not fit. For "ab cd" with
            // room for four characters n is 4 and the blank is at 2, so the line becomes "ab " and
            // "cd" goes on the next one.
            if (blank != std::string::npos && blank > 0)
                n = blank + 1;
        }
        addChatLine(menu, (indent + rest.substr(0, n)).c_str());
        rest.erase(0, n);
        // A continuation starts at its first word.
        rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
        // Set after the first line, so only the continuations are indented.
        indent = CHAT_CONTINUATION;
    } while (!rest.empty());
}

// Runs on the host and moves the players' messages into the chat. A player's message stays in its
// field and arrives again and again, so the last six taken are kept with their places to tell a
// new one from an old one.
void cCindervaleMenuScript::collectChat(tCindervaleMenuScriptData* menu)
{
    for (int n = 0; n < MAX_PLACES; ++n) {
        const char* message = placeChat(menu, n);
        // A message is taken once its place has a name to show it under.
        if (message[0] == '\0' || placeName(menu, n)[0] == '\0')
            continue;
        // The same words from another place are another line.
        bool seen = false;
        // Compares place and full text. The number sendChatMessage puts in front makes the same
        // words sent twice differ, so the second one is not taken for a repeat.
        for (int i = 0; i < NUM_CHAT_LINES && !seen; ++i)
            seen = receivedChatPlaces[i] == n && std::strncmp(receivedLine(menu, i), message, sizeof(menu->chatLine0)) == 0;
        if (seen)
            continue;
        // The line names the place that sent it, whatever name the message claims: its text is
        // what follows the number and the sender's "name: ".
        const char* blank = std::strchr(message, ' ');
        const char* text = blank ? blank + 1 : message;
        if (const char* said = std::strstr(text, ": "))
            text = said + 2;
        char line[sizeof(menu->chatLine0)];
        std::snprintf(line, sizeof(line), "%s: %s", placeName(menu, n), text);
        addChatText(menu, line);
        // Text and place move up together; they have to stay in step, since the test above reads
        // them as pairs.
        for (int i = 0; i + 1 < NUM_CHAT_LINES; ++i) {
            std::memcpy(receivedLine(menu, i), receivedLine(menu, i + 1), sizeof(menu->chatLine0));
            receivedChatPlaces[i] = receivedChatPlaces[i + 1];
        }
        setText(menu->recvChatLine5, message);
        receivedChatPlaces[NUM_CHAT_LINES - 1] = n;
    }
}

// The place -1 matches no sender, so a cleared history holds back no new message. The places' own
// messages are emptied too, or one from the last lobby would be collected again.
void cCindervaleMenuScript::clearChat(tCindervaleMenuScriptData* menu)
{
    for (int i = 0; i < NUM_CHAT_LINES; ++i) {
        chatLine(menu, i)[0] = '\0';
        receivedLine(menu, i)[0] = '\0';
        receivedChatPlaces[i] = -1;
    }
    for (int n = 0; n < MAX_PLACES; ++n)
        placeChat(menu, n)[0] = '\0';
}

// The profile's values are clamped because they serve as indices later. Without a profile the
// current car and paint stay.
void cCindervaleMenuScript::takeProfileCar(tCindervaleMenuScriptData* menu)
{
    if (!menu->profile)
        return;
    menu->currCarID = std::clamp<int32_t>(menu->profile->getCurrentCar(), 0, NUM_CINDERVALE_CARS - 1);
    menu->currCarPaintID = std::clamp<int32_t>(menu->profile->getCurrentPaint(), 0, NUM_CINDERVALE_PAINTS_PER_CAR - 1);
}

std::function<void(const std::string& name, uint8_t sender)> cCindervaleMenuScript::lobbyValueCheck(
    IScriptEnvironment* environment)
{
    // The function keeps this and the environment by reference only, so both have to outlive it.
    // The block is looked up at each call and may be missing, which mendLobbyName checks.
    return [this, environment](const std::string& name, uint8_t sender) {
        int place = -1;
        // The extra character tells the name from longer members: lobbyPlayer2NameText fills it,
        // sscanf gives 2 and the value is passed over. The place also has to be the sender's own.
        char after = 0;
        if (std::sscanf(name.c_str(), "lobbyPlayer%dName%c", &place, &after) == 1 && place == sender)
            mendLobbyName(cindervaleMenuLobbyBlockOf(environment), place);
    };
}

// Turns a name that came from a player into one the lobby can show: printable characters without a
// colon, no blanks at either end, cut to the profile length and not in use at another place. "
// Ro:ok " becomes "Rook", and a second one becomes "Rook 2". A name with nothing left stays empty,
// and dropSilentPlaces later closes that place.
void cCindervaleMenuScript::mendLobbyName(tCindervaleMenuScriptData* menu, int place)
{
    if (!menu || !isPlace(place))
        return;
    char* name = placeName(menu, place);
    terminate(name, sizeof(menu->lobbyPlayer0Name));
    const std::string sent = name;
    std::string kept;
    // The colon is dropped because a chat line parts the name from the text with one; a name that
    // held it could pass for a name and a text.
    for (const char c : sent)
        if (std::isprint(static_cast<unsigned char>(c)) && c != ':' && kept.size() < MAX_CINDERVALE_PROFILENAME_LENGTH &&
            !(c == ' ' && kept.empty()))
            kept += c;
    // Nor does it end in blanks: a chat line begins with the name, and only the lines a message
    // wraps onto begin with blanks.
    while (!kept.empty() && kept.back() == ' ')
        kept.pop_back();
    // Upper and lower case count as the same, so Rook and rook are told apart by a number too.
    // Empty places and the place itself are left out.
    auto heldElsewhere = [&](const std::string& candidate) {
        for (int n = 0; n < MAX_PLACES; ++n)
            if (n != place && placeName(menu, n)[0] && strcasecmp(placeName(menu, n), candidate.c_str()) == 0)
                return true;
        return false;
    };
    std::string shown = kept;
    // Tries the numbers 2 to 6. Four other places can hold at most four of these names, so a free
    // one is found. The name is shortened to make room for the number, which keeps the result
    // within the length limit.
    for (int k = 2; !kept.empty() && heldElsewhere(shown) && k <= MAX_PLACES + 1; ++k) {
        const std::string number = " " + std::to_string(k);
        shown = kept.substr(0, MAX_CINDERVALE_PROFILENAME_LENGTH - number.size()) + number;
    }
    if (shown == sent)
        return;
    setText(name, sizeof(menu->lobbyPlayer0Name), shown.c_str());
    // The player sends its name every frame: said once for each name it sends.
    if (mendedLobbyNames[place] != sent) {
        mendedLobbyNames[place] = sent;
        LOG_WRN(GAME, "Lobby place %d calls itself <%s>: shown as <%s>.", place, escapedText(sent).c_str(),
                escapedText(shown).c_str());
    }
}

// Closes connections that show no player, which would otherwise hold a place that nobody sees. The
// seconds add up only while the place is silent without a break; one frame with a name and a
// heartbeat sets them back to 0.
void cCindervaleMenuScript::dropSilentPlaces(tCindervaleMenuScriptData* menu, float dt)
{
    IGameServer* server = gameServer();
    for (int n = 1; n < MAX_PLACES; ++n) {
        // Connected, yet no row: no name, or no heartbeat.
        const bool silent = placeInt(menu->lobbyPlayer0Human, n) &&
                            (placeName(menu, n)[0] == '\0' || placeTimeout(menu, n) <= 0.0f);
        silentPlaceSeconds[n] = silent ? silentPlaceSeconds[n] + dt : 0.0f;
        if (silentPlaceSeconds[n] < LOBBY_SILENT_SECONDS)
            continue;
        LOG_WRN(GAME, "Lobby place %d showed no player for %g s: its connection is closed.", n,
                static_cast<double>(LOBBY_SILENT_SECONDS));
        silentPlaceSeconds[n] = 0.0f;
        // Clearing the human flag makes the place free for lobbyAiPlace again.
        placeInt(menu->lobbyPlayer0Human, n) = 0;
        placeInt(menu->lobbyPlayer0Ready, n) = 0;
        placeTimeout(menu, n) = 0.0f;
        placeName(menu, n)[0] = '\0';
        if (server)
            server->disconnectUserId(static_cast<uint8_t>(n));
    }
}

void cCindervaleMenuScript::retryJoinByAddress(IGameServer* server)
{
    // A host started at the same moment may not listen yet: its address is tried again for a
    // few seconds before the lobby waits for it in vain.
    if (!joinedByAddress || !server || server->isServer() || server->isConnected() ||
        joinRetrySeconds >= JOIN_RETRY_SECONDS)
        return;
    // Two clocks run here: joinRetrySeconds limits the whole attempt, retryTimer spaces the single
    // tries. After the limit the host's heartbeat alone decides when to give up.
    const float dt = lobbySeconds();
    joinRetrySeconds += dt;
    retryTimer += dt;
    if (retryTimer < JOIN_RETRY_INTERVAL)
        return;
    retryTimer = 0.0f;
    LOG_TRIGGER(GAME, "Joining <%s> again.", addressText(joinedAddress).c_str());
    server->connectToHost(addressText(joinedAddress).c_str());
}

// Keeps this machine listening for announced games and tells the player when it cannot. It serves
// the list of servers and the wait for the host after a race; a host itself does not listen.
void cCindervaleMenuScript::keepHearingHosts(float dt)
{
    IGameServer* server = gameServer();
    if (!server || server->isServer())
        return;
    bool heard = server->isHearingHosts();
    if (!heard) {
        hearRetryTimer += dt;
        if (hearRetryTimer >= HEAR_RETRY_INTERVAL) {
            hearRetryTimer = 0.0f;
            // Connecting to the broadcast address is how the game server is told to listen. The
            // result is read at once, so a success clears the label in the same frame.
            server->connectToHost("255.255.255.255");
            heard = server->isHearingHosts();
            if (heard)
                LOG_TRIGGER(GAME, "The games on the network are heard again.");
        }
    }
    // Equal means that the label already tells the truth. Heard with no label shown gives true ==
    // true and returns, so log and label change only when the state does.
    if (heard == !hostsUnheardShown)
        return;
    hostsUnheardShown = !heard;
    if (!heard)
        LOG_TRIGGER(GAME, "The games on the network cannot be heard.");
    setLabelText("Multiplayer", HOSTS_UNHEARD_LABEL, heard ? "" : cindervaleLocText("HostsNotHeard"));
}

// Leaves a lobby whose host stopped answering, after the heartbeat of place 0 has run out. It goes
// back to the list of servers, listens again and then says why.
void cCindervaleMenuScript::leaveLostLobby(tCindervaleMenuScriptData* menu)
{
    // Kept before it is cleared, as it chooses the message at the end: HostLeft when the host's
    // name had arrived, HostDidNotAnswer when it never did.
    const bool answered = hostHeard;
    hostHeard = false;
    // A host that did not take this player says why: told so, not that it does not answer.
    const uint8_t refused = gameServer() ? gameServer()->getRefusal() : IGameServer::REFUSED_NOT;
    LOG_MSG(GAME, "The host of the lobby is gone.");
    LOG_TRIGGER(GAME, "The host of the lobby is gone.");
    if (model.findPage("Multiplayer"))
        setActivePage(menu, "Multiplayer");
    if (auto* options = kernelSingleton<cOptions>(ClassID::OPTIONS))
        options->setActivateDepthOfFieldSetting(0);
    if (IOnlineGameOrganizer* shared = organizer())
        shared->stop();
    menu->nDisconnectedUsers = 0;
    if (IGameServer* server = gameServer())
        server->connectToHost("255.255.255.255");
    if (ISteam* service = steam())
        service->requestLobbyList();
    // Set before the message box opens; with state 3 stepLobbyPages could lead from the box back
    // into the lobby.
    menu->lobbyState = 0;
    if (refused == IGameServer::REFUSED_ADDRESS_CONNECTED || refused == IGameServer::REFUSED_FULL) {
        LOG_TRIGGER(GAME, "The host did not take this player.");
        showMessageBox(menu, cindervaleLocText("HostRefused"),
                       cindervaleLocText(refused == IGameServer::REFUSED_FULL ? "HostRefusedFull" : "HostRefusedAddress"));
        return;
    }
    showMessageBox(menu, cindervaleLocText(answered ? "HostLeft" : "HostDidNotAnswer"), "");
}

void cCindervaleMenuScript::startChatInput(tCindervaleMenuScriptData* menu)
{
    setActivePagePoint(menu, "chat");
    setActiveInputField(LOBBY_CHAT_FIELD);
}

// The host writes its line into the chat directly. A player puts the message into its own place's
// field, from where the host collects it with collectChat. In both cases the input is emptied,
// also when this machine has no place yet.
void cCindervaleMenuScript::sendChatMessage(tCindervaleMenuScriptData* menu)
{
    terminate(menu->lobbyChatInputField, sizeof(menu->lobbyChatInputField));
    if (menu->lobbyChatInputField[0] == '\0')
        return;
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    const float t = timer ? timer->getSeconds() : 0.0f;
    IGameServer* server = gameServer();
    const uint8_t user = localUser();
    // Both texts are cut to their 64-byte members.
    char line[64];
    if (server && server->isServer()) {
        std::snprintf(line, sizeof(line), "%s: %s", playerName(menu), menu->lobbyChatInputField);
        addChatText(menu, line);
    } else if (isPlace(user)) {
        // The number in front is the time in tenths of a second, modulo 1000: 12.34 s gives 123
        // and 100.5 s gives 5. It lets the host tell a repeated message from one it has already
        // taken.
        std::snprintf(line, sizeof(line), "%d %s: %s", static_cast<int>(t * 10.0f) % 1000, playerName(menu),
                      menu->lobbyChatInputField);
        setText(placeChat(menu, user), sizeof(menu->lobbyPlayer0ChatMessage), line);
    }
    std::memset(menu->lobbyChatInputField, 0, sizeof(menu->lobbyChatInputField));
    // Has to follow the clearing of the field, because the prompt is switched off only for an
    // empty input.
    refreshChatPrompt(menu);
    playCue("menu_select");
}

void cCindervaleMenuScript::refreshChatPrompt(tCindervaleMenuScriptData* menu)
{
    // The prompt changes only between no character and the first one, so longer input needs no
    // refresh.
    if (std::strlen(menu->lobbyChatInputField) > 1)
        return;
    tCindervaleMenuPage* page = model.findPage("MultiplayerLobby");
    tCindervaleMenuLabel* label = page ? page->findLabel(LOBBY_SEND_LABEL) : nullptr;
    if (!label)
        return;
    label->disabled = menu->lobbyChatInputField[0] == '\0';
    label->colourChanged = true;
}

// One frame of the lobby. Its order matters: pending joins, then who came and went, then the
// refresh of this machine's heartbeats, then the countdown for all places, and after that the
// count and the rows that depend on it. Several steps return early, so what comes after them must
// not be needed in such a frame.
void cCindervaleMenuScript::stepLobby(IScriptEnvironment* environment)
{
    tCindervaleMenuScriptData* menu = cindervaleMenuLobbyBlockOf(environment);
    if (!menu)
        return;
    validateLobbyMembers(menu);
    IGameServer* server = gameServer();
    const uint8_t user = localUser();

    // All bits set means that no join is waiting. The request is cleared once it is taken, or the
    // lobby would join again in each frame.
    if (menu->serverToConnectIP != 0xFFFFFFFFu) {
        joinServerByAddress(menu, menu->serverToConnectIP, static_cast<uint16_t>(menu->serverToConnectPort));
        menu->serverToConnectIP = 0xFFFFFFFFu;
        menu->serverToConnectPort = 0xFFFFFFFFu;
    } else if (menu->lobbyToConnect != 0) {
        joinLobbyById(menu, static_cast<uint32_t>(menu->lobbyToConnect), static_cast<uint32_t>(menu->lobbyToConnect >> 32));
        menu->lobbyToConnect = 0;
    }
    retryJoinByAddress(server);
    if (ISteam* service = steam(); service && service->getConnectionState() == 0) {
        const char* text = cindervaleLocText("Connecting to server...");
        // Opens the popup only when it is not already there with this text, as this runs in each
        // frame of the connecting state.
        const bool shown = activePage && activePage->name == "MessageBox2" && std::strcmp(menu->messageBoxLine0, text) == 0;
        if (!shown) {
            setText(menu->messageBoxLine0, text);
            showCancelPopup(menu);
        }
        // With state 0 stepLobbyPages waits for the connection and then closes the dialog through
        // returnWhenOnlineDialogClosed.
        menu->lobbyState = 0;
    }

    // Read before the two counts are set back to 0 below; it tells the host to lay out its AI
    // drivers again.
    const bool changed = menu->nConnectedUsers != 0 || menu->nDisconnectedUsers != 0;
    std::snprintf(menu->lobbyUserName, sizeof(menu->lobbyUserName), "%s:", playerName(menu));
    const int32_t* connected = &menu->connectedUser0;
    for (int i = 0; i < std::clamp(menu->nConnectedUsers, 0, MAX_PLACES); ++i)
        if (isPlace(connected[i]))
            placeInt(menu->lobbyPlayer0Human, connected[i]) = 1;
    const int32_t* disconnected = &menu->disconnectedUser0;
    for (int i = 0; i < std::clamp(menu->nDisconnectedUsers, 0, MAX_PLACES); ++i) {
        // The game server's own id: the list is read again next frame.
        if (disconnected[i] == NO_USER)
            return;
        // A player who left loses the heartbeat as well, so the row goes at once and does not
        // linger until the timeout.
        if (isPlace(disconnected[i])) {
            placeInt(menu->lobbyPlayer0Human, disconnected[i]) = 0;
            placeTimeout(menu, disconnected[i]) = 0.0f;
        }
    }
    menu->nConnectedUsers = menu->nDisconnectedUsers = 0;

    const float dt = lobbySeconds();
    // Id 0 is the host. It refreshes its own heartbeat here, before the countdown, and those of
    // its AI drivers, which have no machine of their own to do it.
    if (user == 0) {
        collectChat(menu);
        dropSilentPlaces(menu, dt);
        menu->lobbyPlayer0Timeout = timeoutValue(menu);
        // Only after a change, because the setup draws cars and paints at random and the drivers
        // would otherwise change in each frame.
        if (changed)
            setupLobbyAiPlayers(environment);
        for (int e = 0; e < menu->lobbyAiNumber; ++e) {
            const int32_t p = lobbyAiPlace(menu, e);
            if (!isPlace(p))
                break;
            placeTimeout(menu, p) = menu->lobbyPlayer0Timeout;
            placeInt(menu->lobbyPlayer0Ready, p) = 1;
        }
    } else if (isPlace(user)) {
        // A player refreshes only its own place. The other places live on the values their
        // machines send, so one that falls silent runs out.
        placeTimeout(menu, user) = timeoutValue(menu);
        placeInt(menu->lobbyPlayer0Car, user) = std::clamp(menu->currCarID, 0, NUM_CINDERVALE_CARS - 1);
        placeInt(menu->lobbyPlayer0PaintID, user) = std::clamp(menu->currCarPaintID, 0, NUM_CINDERVALE_PAINTS_PER_CAR - 1);
    }

    // Takes the frame's time off all five heartbeats. One set to 15 s that is no longer refreshed
    // reaches 0 after 15 s; the lower limit makes it exactly 0, which the test for a lost host
    // below relies on.
    for (int n = 0; n < MAX_PLACES; ++n)
        placeTimeout(menu, n) = std::max(placeTimeout(menu, n) - dt, 0.0f);

    // The host's name comes with its first values.
    if (user != 0 && menu->lobbyPlayer0Name[0] != '\0')
        hostHeard = true;
    if (menu->lobbyPlayer0Timeout == 0.0f) {
        leaveLostLobby(menu);
        return;
    }

    menu->nLobbyPlayer = 1;
    // Counts the host and each place with a running heartbeat, humans and AI drivers alike.
    for (int n = 1; n < MAX_PLACES; ++n)
        if (placeTimeout(menu, n) > 0.0f)
            ++menu->nLobbyPlayer;
    if (server && server->isServer())
        if (ISteam* service = steam())
            for (int n = 0; n < MAX_PLACES; ++n)
                if (placeName(menu, n)[0])
                    service->setLobbyMemberName(n, placeName(menu, n), 0);

    // The rows alternate between name and car. With visible times of 3 s and 2 s, the car is
    // written in the frame that passes 3 s, and past 5 s the clock returns to 0 and the name is
    // written. In the frames between, the text stays as it is.
    const float before = menu->lobbyPlayerFlashTime;
    float after = before + dt;
    if (after > menu->lobbyPlayerNameVisibleTime + menu->lobbyPlayerCarVisibleTime)
        after = 0.0f;
    menu->lobbyPlayerFlashTime = after;
    for (int n = 0; n < MAX_PLACES; ++n) {
        char* shown = placeNameText(menu, n);
        // A place left in the middle leaves its row empty: the rows after it stay.
        if (!placeTaken(menu, n)) {
            shown[0] = '\0';
        } else if (before == 0.0f || after == 0.0f) {
            setText(shown, sizeof(menu->lobbyPlayer0NameText), placeName(menu, n));
        } else if (before < menu->lobbyPlayerNameVisibleTime && after >= menu->lobbyPlayerNameVisibleTime) {
            const int32_t car = placeInt(menu->lobbyPlayer0Car, n);
            const char* carName = menu->carNames ? menu->carNames[car] : cindervaleCarNames[car];
            setText(shown, sizeof(menu->lobbyPlayer0NameText), carName);
            // Shown as the car page shows it: the maker and the model apart.
            std::replace(shown, shown + std::strlen(shown), '_', ' ');
        }
    }
    // Restarts the cycle, so the next frame finds the clock at 0 and writes the names of the new
    // line-up.
    if (menu->nLobbyPlayer != menu->prevNLobbyPlayer)
        menu->lobbyPlayerFlashTime = 0.0f;

    // Only the host draws start points, and only when the count changes, as the draw is random and
    // the others receive the result.
    if (user == 0 && menu->nLobbyPlayer != menu->prevNLobbyPlayer) {
        // The i-th value goes to the i-th place taken: each car of the race its own start point.
        bool drawn[MAX_PLACES] = {};
        for (int n = 0, i = 0; n < MAX_PLACES && i < menu->nLobbyPlayer; ++n) {
            if (!placeTaken(menu, n))
                continue;
            int32_t value = 0;
            // Draws again until a value is unused. With places 0, 2 and 3 taken they share out 0,
            // 1 and 2. A free value is left on each pass because i stays below the number of
            // players.
            do
                value = kvRand() % menu->nLobbyPlayer;
            while (drawn[value]);
            drawn[value] = true;
            placeInt(menu->lobbyPlayer0Startpoint, n) = value;
            ++i;
        }
    } else if (isPlace(user) && user != 0) {
        setText(placeName(menu, user), sizeof(menu->lobbyPlayer0Name), playerName(menu));
    }
    menu->prevNLobbyPlayer = menu->nLobbyPlayer;
    reportLobbyPlaces(menu);

    if (menu->lobbyLocation != menu->prevLobbyLocation) {
        int32_t map = 0, slot = 0;
        const int32_t chosen = menu->lobbyLocation;
        // On failure the map stays as it is, yet prevLobbyLocation is still updated below, so the
        // same location is not tried again in each frame.
        if (KV_ASSERT_AS(GAME, findCampaignSlot(chosen, map, slot), "raceFound")) {
            menu->selectedLevelID = map;
            menu->selectedRaceID = slot;
            // The map shown on the lobby page writes the race it shows back as the location, and
            // it shows the race it was showing: the host's choice stays the location.
            menu->currRaceID = chosen;
            changeMap(menu, "");
            menu->lobbyLocation = chosen;
        }
        menu->prevLobbyLocation = menu->lobbyLocation;
        LOG_TRIGGER(GAME, "Lobby track: %d", menu->lobbyLocation);
    }
    for (int n = 0; n < MAX_PLACES; ++n) {
        char object[16];
        // The ready marks are numbered from 08: place 0 has lobby_08a and place 4 has lobby_12a.
        std::snprintf(object, sizeof(object), "lobby_%02da", n + 8);
        setObjectVisible(menu, object, placeTaken(menu, n) && placeInt(menu->lobbyPlayer0Ready, n) != 0);
    }
    const bool host = server && server->isServer();
    if (tCindervaleMenuPage* page = model.findPage("MultiplayerLobby"))
        for (int i = 1; i <= 7; ++i) {
            char name[16];
            std::snprintf(name, sizeof(name), "lobby_%02db", i);
            // disabled equal to host means that the label is in the wrong state, since the host is
            // to have these seven enabled and the players are not. The colour is marked as changed
            // only when the state flips.
            if (tCindervaleMenuLabel* label = page->findLabel(name); label && label->disabled == host) {
                label->disabled = !host;
                label->colourChanged = true;
            }
        }
    // In type 1 the laps follow the number of players: four players drive four laps, whatever was
    // chosen before.
    if (menu->lobbyRaceType == 1)
        menu->lobbyLapNumber = std::max(menu->nLobbyPlayer, 1);
}

// Turns the start flag into the load of the race, on the host and on the players, who receive the
// flag as a shared value. It does nothing while a race environment exists or the start sequence is
// already running, so the flag may stay set.
void cCindervaleMenuScript::stepLobbyStartRace(tCindervaleMenuScriptData* menu)
{
    if (!menu->lobbyStartRace || menu->loopScriptEnvironment)
        return;
    if (activeSequence && activeSequence->name == "startRaceSeq")
        return;
    validateLobbyMembers(menu);
    menu->gameType = 2;
    const uint8_t user = localUser();
    switch (menu->playerRole) {
    // The candidate becomes a real host or player, which stepMultiplayerLobbyReturn looks for
    // after the race. The two final roles are accepted as they are.
    case cCindervaleMenuScriptNativeStruct::LOBBY_HOST_CANDIDATE:
        menu->playerRole = cCindervaleMenuScriptNativeStruct::LOBBY_HOST;
        break;
    case cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER_CANDIDATE:
        menu->playerRole = cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER;
        // Remembers the host's name, so that a player can join the same host again after the race
        // even if lobbyServerName has changed.
        if (std::strncmp(menu->lastServerName, menu->lobbyServerName, sizeof(menu->lastServerName)) != 0)
            setText(menu->lastServerName, menu->lobbyServerName);
        break;
    case cCindervaleMenuScriptNativeStruct::LOBBY_HOST:
    case cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER:
        break;
    default:
        LOG_ASSERT_TEXT(GAME, "stmp->playerRole == cCindervaleMenuScriptNativeStruct::LOBBY_HOST_CANDIDATE || "
                              "stmp->playerRole == cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER_CANDIDATE");
        break;
    }
    // The car's name also makes the wheel's name by adding _wheel, and paints are named from 01:
    // paint 2 gives the material 03. The car is a usable index because the values were validated
    // above.
    if (isPlace(user)) {
        const char* car = cindervaleCarNames[placeInt(menu->lobbyPlayer0Car, user)];
        setText(menu->playerCarName, car);
        std::snprintf(menu->playerWheelName, sizeof(menu->playerWheelName), "%s_wheel", car);
        std::snprintf(menu->playerMaterialName, sizeof(menu->playerMaterialName), "%.2d",
                      placeInt(menu->lobbyPlayer0PaintID, user) + 1);
    }
    auto* options = kernelSingleton<cOptions>(ClassID::OPTIONS);
    if (options && menu->raceNames && menu->raceNames[menu->lobbyLocation])
        options->setRaceName(menu->raceNames[menu->lobbyLocation]);
    LOG_MSG(GAME, "LAN race starts on race %d.", menu->lobbyLocation);
    LOG_TRIGGER(GAME, "LAN race starts on race %d.", menu->lobbyLocation);
    runLoadSequence("startRaceSeq");
}

// Brings host and players back together after a race. The host opens its lobby again at once,
// which sets state 3. A player goes from state 1 to 2 and waits there until the host is heard or
// 20 s have passed, then joins.
void cCindervaleMenuScript::stepMultiplayerLobbyReturn(IScriptEnvironment* environment)
{
    tCindervaleMenuScriptData* menu = cindervaleMenuLobbyBlockOf(environment);
    if (!menu || activeSequence)
        return;
    const float dt = cindervaleFrameSeconds();
    const uint8_t role = menu->playerRole;
    if (role == cCindervaleMenuScriptNativeStruct::LOBBY_HOST && menu->lobbyState == 1) {
        if (model.findPage("MultiplayerLobby"))
            setActivePage(menu, "MultiplayerLobby");
        hostLobby(menu);
        LOG_DBG(GAME, 0, "LOBBY HOST CONNECTED");
    } else if (role == cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER && menu->lobbyState == 1) {
        if (model.findPage("MultiplayerLobby"))
            setActivePage(menu, "MultiplayerLobby");
        if (IGameServer* server = gameServer())
            server->connectToHost("255.255.255.255");
        menu->lobbyState = 2;
        menu->timer = 0.0f;
        // Places still running get the full waiting time, since stepLobby keeps counting them down
        // behind the waiting popup. Places at 0 stay empty.
        for (int n = 0; n < MAX_PLACES; ++n)
            if (placeTimeout(menu, n) != 0.0f)
                placeTimeout(menu, n) = WAITING_TIMEOUT;
        LOG_TRIGGER(GAME, "Waiting for the host at <%s>.",
                    escapedText(joinedByAddress ? addressText(joinedAddress).c_str() : menu->lobbyServerName).c_str());
    } else if (role == cCindervaleMenuScriptNativeStruct::LOBBY_PLAYER && menu->lobbyState == 2) {
        // The timer doubles as a signal: hearing the host sets it to the limit below, and the join
        // follows in the next frame. If nothing is heard, the join is tried anyway when the time
        // is up.
        if (menu->timer >= WAITING_TIMEOUT) {
            if (joinedByAddress) {
                // Joined by address, it may never have heard the host's name: the same address.
                joinServerByAddress(menu, joinedAddress, joinedPort);
                // joinServerByAddress does not set the state, while joinLobby in the other branch
                // does.
                menu->lobbyState = 3;
            } else {
                if (std::strncmp(menu->lobbyServerName, menu->lastServerName, sizeof(menu->lobbyServerName)) != 0)
                    setText(menu->lobbyServerName, menu->lastServerName);
                joinLobby(menu, menu->lobbyServerName);
            }
            LOG_DBG(GAME, 0, "LOBBY CLIENT CONNECTED");
            LOG_TRIGGER(GAME, "Back in the lobby of the host.");
            return;
        }
        menu->timer += dt;
        showWaitingForHostPopup(menu);
        keepHearingHosts(dt);
        IGameServer* server = gameServer();
        if (joinedByAddress && server && server->isServerHeardAt(addressText(joinedAddress).c_str()))
            menu->timer = WAITING_TIMEOUT;
        // A host joined by address may be heard from another of its addresses: it announces itself
        // under its player's name.
        const char* hostName = joinedByAddress ? menu->lobbyPlayer0Name : menu->lobbyServerName;
        const char* servers[] = {menu->server0_Name, menu->server1_Name, menu->server2_Name,
                                 menu->server3_Name, menu->server4_Name, menu->server5_Name};
        // An empty host name is ruled out first, because it would equal each unused entry of the
        // list and end the wait at once.
        for (int i = 0; hostName[0] && i < std::clamp(menu->nMultiplayerServer, 0, 6); ++i)
            if (std::strncmp(servers[i], hostName, sizeof(menu->server0_Name)) == 0)
                menu->timer = WAITING_TIMEOUT;
    }
}

// Chooses the frame's work by the page on show; other pages need none. Over MessageBox2 the state
// decides what lies behind the box.
void cCindervaleMenuScript::stepLobbyPages(IScriptEnvironment* environment, tCindervaleMenuScriptData* menu)
{
    if (!activePage)
        return;
    if (activePage->name == "MultiplayerLobby") {
        stepLobby(environment);
    } else if (activePage->name == "Multiplayer") {
        stepServerList(environment, menu);
    } else if (activePage->name == "MessageBox2") {
        // A notice (a typed code's) stays until confirmed, over the lobby as over its car page,
        // to which it goes back as the car pages of the campaign and free play do. Over the
        // lobby it once gave way to the lobby in the frame it opened: the code took effect unseen.
        const bool overCarPage = previousPage && previousPage->name == "CarSelect";
        // The box is the waiting popup then, so the lobby has to go on running underneath for its
        // heartbeats and connections.
        if (menu->lobbyState == 2)
            stepLobby(environment);
        else if (menu->lobbyState == 3 && !overCarPage && !noticeShown && model.findPage("MultiplayerLobby"))
            setActivePage(menu, "MultiplayerLobby");
        else if (menu->lobbyState == 0 || menu->lobbyState == 1)
            returnWhenOnlineDialogClosed(menu);
    }
}

void cCindervaleMenuScript::stepServerList(IScriptEnvironment* environment, tCindervaleMenuScriptData* menu)
{
    keepHearingHosts(cindervaleFrameSeconds());
    if (menu->serverListScrollPosition != menu->prevServerListScrollPosition) {
        // The server scrolls its list and keeps the position within it.
        if (IGameServer* server = gameServer())
            server->setServerListPage(&menu->serverListScrollPosition);
        // Copied after the call, because the server may have corrected the position through the
        // pointer; copied before, it would look like a new scroll in the next frame.
        menu->prevServerListScrollPosition = menu->serverListScrollPosition;
    }
    if (menu->currMultiplayerServerID == -1)
        return;
    char name[32];
    std::snprintf(name, sizeof(name), "server%d_Name", menu->currMultiplayerServerID);
    const auto* serverName = environment ? static_cast<const char*>(environment->getParameter(name)) : nullptr;
    // A chosen server that scrolled away, or went quiet, is chosen no more.
    if (KV_ASSERT_AS(GAME, serverName != nullptr, "serverName != NULL") && serverName[0] == '\0')
        menu->currMultiplayerServerID = -1;
}

void cCindervaleMenuScript::returnWhenOnlineDialogClosed(tCindervaleMenuScriptData* menu)
{
    // Closes the dialog once the service reports state 1; stepLobby opens it in state 0.
    if (ISteam* service = steam(); service && service->getConnectionState() == 1)
        returnToPreviousPage(menu);
}

void cCindervaleMenuScript::lobbyStartGate(tCindervaleMenuScriptData* menu)
{
    // Only the host starts the race. A player's page keeps the START point, blank: a press there
    // would otherwise start a race on that machine alone, the others still in the lobby.
    if (menu->playerRole != cCindervaleMenuScriptNativeStruct::LOBBY_HOST_CANDIDATE)
        return;
    // With two AI drivers the host's side alone makes 3 ready places, which equals lobbyAiNumber +
    // 1 and is not enough; one ready player makes 4 and the race starts.
    int32_t ready = 0;
    for (int n = 0; n < MAX_PLACES; ++n)
        ready += placeInt(menu->lobbyPlayer0Ready, n) ? 1 : 0;
    // The host and its AI drivers are always ready: at least one player more must be.
    if (ready <= menu->lobbyAiNumber + 1)
        return;
    // This is a shared member, so raising it starts the race on the players' machines as well as
    // here, through stepLobbyStartRace.
    menu->lobbyStartRace = 1;
    if (IGameServer* server = gameServer())
        server->disconnectUser("255.255.255.255");
    if (ISteam* service = steam())
        service->leaveLobby();
}

// Does the network work that belongs to a change of page. True lets the change go on; false keeps
// the player on the page, and those paths also stop the load sequence that was to lead away.
bool cCindervaleMenuScript::lobbyPageRules(tCindervaleMenuScriptData* menu, const tCindervaleMenuAction& action,
                                           const std::string& target, const std::string& from)
{
    if (target == "Multiplayer") {
        if (from == "MainMenu") {
            if (IGameServer* server = gameServer())
                server->connectToHost("255.255.255.255");
            if (ISteam* service = steam())
                service->requestLobbyList();
            menu->lobbyPlayer0Car = menu->loadedCarID;
            menu->lobbyPlayer1Ready = 0;
            menu->currMultiplayerServerID = -1;
        } else if (from == "MultiplayerLobby") {
            leaveLobby(menu);
        }
        return true;
    }
    if (target == "MainMenu" && from == "Multiplayer") {
        // Off the list of games: nobody hears the announcements any more, and the port they come
        // to is free again (it stayed bound on the main menu, its datagrams unread).
        if (IGameServer* server = gameServer())
            server->disconnectUser("255.255.255.255");
        return true;
    }
    if (target != "MultiplayerLobby" || from != "Multiplayer")
        return true;
    // The point that was pressed decides what happens. With no active point the text is empty,
    // which matches neither host nor join and ends below as an entry with id -1.
    const std::string point = activePage && activePage->activePoint ? activePage->activePoint->id : std::string();
    if (point == "host") {
        hostLobby(menu);
        // Can be asked only after hostLobby, as that is what tries to open the ports.
        if (IGameServer* server = gameServer(); !server || server->isListening())
            return true;
        // Another program holds the game's ports: nobody could join. The player is told so and
        // stays on this page, which listens for hosts again.
        LOG_MSG(GAME, "The LAN game could not be hosted: its ports are in use.");
        LOG_TRIGGER(GAME, "The LAN game could not be hosted.");
        // Undoes hostLobby: the server is killed and this machine listens again. The role is
        // cleared after it, so lobbyStartGate does not take this machine for a host.
        leaveLobby(menu);
        menu->playerRole = cCindervaleMenuScriptNativeStruct::LOBBY_NONE;
        stopLoadSequence();
        showMessageBox(menu, cindervaleLocText("HostFailed"), cindervaleLocText("HostPortsTaken"));
        return false;
    }
    auto* options = kernelSingleton<cOptions>(ClassID::OPTIONS);
    if (point == "join") {
        const char* servers[] = {menu->server0_Name, menu->server1_Name, menu->server2_Name,
                                 menu->server3_Name, menu->server4_Name, menu->server5_Name};
        const int32_t id = menu->currMultiplayerServerID;
        if (id >= 0 && id < 6 && servers[id][0]) {
            // The name is copied out of the list because the entry may scroll or go away, while
            // leaveLobby and the return after a race still need it.
            setText(menu->lobbyServerName, servers[id]);
            joinLobby(menu, menu->lobbyServerName);
            return true;
        }
        if (options)
            options->setActivateDepthOfFieldSetting(0);
        playCue("menutilt");
        stopLoadSequence();
        return false;
    }
    // A server entry: it is marked and the join button selected.
    int32_t id = -1;
    // "server3" gives 3; a point without a number or outside 0..5 gives -1, which unmarks all the
    // entries.
    if (std::sscanf(point.c_str(), "server%d", &id) != 1 || id < 0 || id >= 6)
        id = -1;
    menu->currMultiplayerServerID = id;
    refreshServerListMarkers(menu);
    // Pressing an entry only marks it and moves the selection to join, so a second press there
    // makes the connection.
    setActivePagePoint(menu, "join");
    playCue(action.playSound.c_str());
    if (options)
        options->setActivateDepthOfFieldSetting(0);
    stopLoadSequence();
    return false;
}

void cCindervaleMenuScript::refreshServerListMarkers(tCindervaleMenuScriptData* menu)
{
    char name[32];
    for (int32_t i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof(name), "multichbox.%03d", i);
        // With -1 as the chosen server no index matches and all six marks are hidden.
        setObjectVisible(menu, name, i == menu->currMultiplayerServerID);
    }
}

// Takes the car chosen on the car page back into the lobby. A locked car is refused with a sound
// and the player stays on that page.
void cCindervaleMenuScript::returnToLobbyWithCar(tCindervaleMenuScriptData* menu, const tCindervaleMenuAction& action)
{
    if (!menu->currCarUnlocked) {
        playCue("menutilt");
        stopLoadSequence();
        return;
    }
    const int32_t car = std::clamp(menu->currCarID, 0, NUM_CINDERVALE_CARS - 1);
    const int32_t paint = std::clamp(menu->currCarPaintID, 0, NUM_CINDERVALE_PAINTS_PER_CAR - 1);
    // The clamped values go into the profile as well as into the place, because joining or hosting
    // later starts from the profile's car.
    if (menu->profile)
        menu->profile->setCurrentCar(static_cast<uint8_t>(car), static_cast<uint8_t>(paint));
    const uint8_t user = localUser();
    if (isPlace(user)) {
        placeInt(menu->lobbyPlayer0Car, user) = car;
        placeInt(menu->lobbyPlayer0PaintID, user) = paint;
    } else {
        LOG_ASSERT_TEXT(GAME, "FAILED");
    }
    playCue(action.playSound.c_str());
    setActivePage(menu, "MultiplayerLobby");
}

void cCindervaleMenuScript::setReadyFlag(IScriptEnvironment* environment, const char* parameter)
{
    IGameServer* server = gameServer();
    const uint8_t user = localUser();
    // The host's own flag is not touched, as hostLobby has set it to 1 for good; it only passes
    // the readiness on to Steam.
    if (server && server->isServer()) {
        if (ISteam* service = steam())
            service->lobbyReady();
        return;
    }
    char name[32];
    std::snprintf(name, sizeof(name), "lobbyPlayer%dReady", user);
    auto* ready = cindervaleParameter<int32_t>(environment, name);
    // Without a place the user is 255 and the name built above matches no member of the block;
    // this test stops the write through a missing one.
    if (!KV_ASSERT_AS(GAME, ready != nullptr, "ready != NULL"))
        return;
    // "switch" turns 0 into 1 and 1 into 0. Another text is read as a number, and no parameter at
    // all means not ready.
    if (parameter && std::strcmp(parameter, "switch") == 0)
        *ready = (*ready + 1) % 2;
    else
        *ready = parameter ? std::atoi(parameter) : 0;
}
