#include "engine/game/cindervale/cCindervaleLanGameScript.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cCindervale.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCountdown.h"
#include "engine/game/cindervale/cCindervaleCutSceneScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cCindervaleLoopScript.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervalePause.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/network/IGameServer.h"
#include "engine/network/IOnlineGameOrganizer.h"
#include "engine/network/ITransmitter.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

using tLan = cCindervaleLanGameScript::tStruct;
using tCut = cCindervaleCutSceneScriptNativeStruct::tStruct;

constexpr int CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS = cCindervaleLanGameScript::MAX_PLAYERS;
constexpr int32_t OUT = cCindervaleLanGameScriptNativeStruct::OUT_OF_RACE;

bool isPlayerId(int32_t id)
{
    return id >= 0 && id < CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS;
}

cCindervaleLoopScriptNativeStruct::tStruct* cindervaleLanGameLoopOf(tLan* lan)
{
    return static_cast<cCindervaleLoopScriptNativeStruct::tStruct*>(lan->loopData);
}

cCindervaleSummaryScreenScriptNativeStruct::tStruct* cindervaleLanGameSummaryOf(tLan* lan)
{
    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleLanGameLoopOf(lan);
    return loop ? static_cast<cCindervaleSummaryScreenScriptNativeStruct::tStruct*>(loop->summaryScreenData) : nullptr;
}

// The cars of the race: nPlayer as the struct says, never more than the loop's slots.
int carCount(const tLan* lan)
{
    return std::clamp(lan->nPlayer, 0, static_cast<int32_t>(cCindervaleLoopScriptNativeStruct::MAX_CARS));
}

cCindervaleCarControlScriptNativeStruct::tStruct* carAt(tLan* lan, int index)
{
    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleLanGameLoopOf(lan);
    if (!loop || index < 0 || index >= cCindervaleLoopScriptNativeStruct::MAX_CARS)
        return nullptr;
    return static_cast<cCindervaleCarControlScriptNativeStruct::tStruct*>(loop->carControlScriptNativeStructs[index]);
}

// The car of a user on this machine (its own car is car 0), or -1 when no car has that user.
int carOfUser(const tLan* lan, int32_t user)
{
    for (int i = 0; i < carCount(lan); ++i)
        if (lan->playerUserIDs[i] == user)
            return i;
    return -1;
}

// The car index of a car's block on this machine, or -1.
int carIndexOf(tLan* lan, void* car)
{
    for (int i = 0; car && i < carCount(lan); ++i)
        if (carAt(lan, i) == car)
            return i;
    return -1;
}

// A summary row's id on this machine from the user id the host shares it by: on every machine 0
// is its own player, so the host's id and this machine's change places. Its own inverse.
int32_t localRowId(int32_t sharedUser, uint8_t localUser)
{
    if (sharedUser == 0)
        return localUser;
    return sharedUser == localUser ? 0 : sharedUser;
}

uint8_t localUser(const tLan* lan)
{
    return static_cast<uint8_t>(lan->userID);
}

// Whether this machine's race has started (its countdown's START). Nobody finishes before it: a
// finish heard from another machine before then is of the race this one restarted, sent by a
// machine that has not restarted yet. Without a loop the race counts as started.
bool raceUnderWay(const tLan* lan)
{
    IScriptEnvironment* loop = lan->loopEnvironment;
    if (!loop || !loop->hasParameter("raceStarted"))
        return true;
    const void* started = loop->getParameter("raceStarted");
    // The tutorial keeps the flag in one byte, the race modes in four.
    return loop->getParameterSize("raceStarted") == sizeof(int32_t) ? *static_cast<const int32_t*>(started) != 0
                                                                     : *static_cast<const uint8_t*>(started) != 0;
}

// The summary keeps the rows listed, in that order.
void keepRows(cCindervaleSummaryScreenScriptNativeStruct::tStruct* summary, const int* order, int n)
{
    auto reorder = [&](auto* values) {
        const std::vector<std::remove_reference_t<decltype(*values)>> before(values, values + cCindervaleLanGameScript::MAX_SUMMARY_ROWS);
        for (int row = 0; row < n; ++row)
            values[row] = before[static_cast<size_t>(order[row])];
    };
    reorder(summary->times);
    reorder(summary->scores);
    reorder(summary->playerNames);
    reorder(summary->playerIDs);
    reorder(summary->scoreScales);
    reorder(summary->carControlScripts);
}

float scoreOf(cCindervaleCarControlScriptNativeStruct::tStruct* car)
{
    return cindervaleGetNumber(car->scoringEnvironment, "score");
}

float flashingOf(cCindervaleCarControlScriptNativeStruct::tStruct* car)
{
    return cindervaleGetNumber(car->effectScriptEnvironment, "carFlashingTime");
}

// Scores are shared as whole numbers.
int32_t wholeScore(float score)
{
    if (!(score > -2.0e9f && score < 2.0e9f))
        return 0;
    return static_cast<int32_t>(score);
}

void setLabel(void* record, const char* text)
{
    auto* label = static_cast<tHudLabel*>(record);
    if (!label || (label->text && std::strcmp(label->text, text) == 0))
        return;
    std::free(label->text);
    label->text = duplicateString(text);
    label->redraw = 1;
}

// A text member of the HUD environment, cut to its size.
void setHudText(IScriptEnvironment* hud, const char* format, int line, const char* text)
{
    char name[32];
    std::snprintf(name, sizeof(name), format, line);
    auto* field = cindervaleParameter<char>(hud, name);
    if (field)
        copyField(field, hud->getParameterSize(name), text);
}

void colourLine(cCindervaleLoopScriptNativeStruct::tStruct* loop, int line, const float* colour)
{
    for (void* entry : loop->statusLabels[line])
        if (auto* label = static_cast<tHudLabel*>(entry))
            colourHudLabel(label, colour);
}

} // namespace

cCindervaleLanGameScript::cCindervaleLanGameScript()
{
    classId = ClassID::SCRIPT;
}

IScriptEnvironment* cCindervaleLanGameScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(cCindervaleLanGameScriptNativeStruct::NAME);
    if (tStruct* lan = blockOf(environment)) {
        std::memset(lan, 0, sizeof(*lan));
        std::fill(std::begin(lan->playerReset), std::end(lan->playerReset), FLT_MAX);
        lan->summaryNeverShown = 1;
    }
    return environment;
}

cCindervaleLanGameScript::tStruct* cCindervaleLanGameScript::blockOf(IScriptEnvironment* environment)
{
    return cindervaleParameter<tStruct>(environment, cCindervaleLanGameScriptNativeStruct::NAME);
}

uint8_t cCindervaleLanGameScript::localUserId()
{
    auto* server = kernelSingleton<IGameServer>(ClassID::GAME_SERVER);
    return server ? server->getLocalUserId() : 255;
}

void cCindervaleLanGameScript::takeLobby(tStruct* lan, const tCindervaleMenuScriptData* menu, uint8_t localUser,
                                         cCindervaleRaceConfig* config)
{
    lan->nPlayer = menu ? menu->nLobbyPlayer : 0;
    lan->nAiPlayer = menu ? menu->lobbyAiNumber : 0;
    if (menu) {
        const char* names[CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS] = {menu->lobbyPlayer0Name, menu->lobbyPlayer1Name,
                                                                    menu->lobbyPlayer2Name, menu->lobbyPlayer3Name,
                                                                    menu->lobbyPlayer4Name};
        const int32_t* human = &menu->lobbyPlayer0Human;
        const int32_t* start = &menu->lobbyPlayer0Startpoint;
        for (int n = 0; n < CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS; ++n) {
            // Lobby names hold 64 characters, the race's 32: cut, always terminated.
            copyField(lan->playerName[n], names[n]);
            lan->playerHuman[n] = human[n];
            lan->playerStartPoint[n] = start[n];
            lan->playerPosition[n] = start[n];
        }
    }
    cCindervale::fillLanPlayerUserIds(lan->playerUserIDs, localUser, config, menu);
    lan->userID = localUser;
    nameRacers(lan);
    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleLanGameLoopOf(lan);
    for (int k = 0; loop && k < CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS; ++k) {
        const uint8_t id = lan->playerUserIDs[k];
        loop->playerNames[k] = id < CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS ? lan->playerName[id] : loop->playerNames[k];
    }
}

void cCindervaleLanGameScript::nameRacers(tStruct* lan)
{
    const int cars = std::clamp(lan->nPlayer, 0, CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS);
    bool racing[CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS] = {};
    for (int k = 0; k < cars; ++k)
        if (lan->playerUserIDs[k] < CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS)
            racing[lan->playerUserIDs[k]] = true;
    for (int n = 0; n < CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS; ++n) {
        // A place left before the start keeps the start point the lobby drew for it: as a
        // position it would take a racer's line.
        if (!racing[n]) {
            lan->playerPosition[n] = 0;
            continue;
        }
        if (lan->playerName[n][0] == '\0')
            std::snprintf(lan->playerName[n], sizeof(lan->playerName[n]), "PLAYER %d", n + 1);
    }
}

void cCindervaleLanGameScript::step(IScriptEnvironment* environment)
{
    tStruct* lan = blockOf(environment);
    if (!lan)
        return;
    const uint8_t user = localUserId();
    takeTimeouts(lan);
    if (!lan->running) {
        stepHandshake(lan, user);
        return;
    }
    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleLanGameLoopOf(lan);
    if (user != 0) {
        if (lan->restartRace && loop && loop->restartRace == 0) {
            loop->doUnPause = 1;
            loop->restartRace = 1;
            lan->restartRace = 0;
            return;
        }
        if (lan->restartRace)
            lan->numSummaryLines = 0;
    } else {
        lan->restartRace = loop && loop->restartRace == 1 ? 1 : 0;
        if (lan->restartRace) {
            for (int n = 0; n < CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS; ++n)
                lan->playerPosition[n] = lan->playerFinished[n] == OUT ? 0 : lan->playerStartPoint[n];
            lan->numSummaryLines = 0;
        }
    }
    const bool hostGone = hostLeft(lan, user);
    if (hostGone)
        carryOnWithoutHost(lan, user);
    if (user == 0) {
        syncHost(lan);
        keepDroppedPlayersListed(lan);
    } else {
        syncClient(lan, user, hostGone);
    }
    keepDroppedRowsLast(lan);
    applyNitroFactors(lan);
    applyRemoteEffects(lan, user);
    fillHudLines(lan);
    shareSummary(lan, user, hostGone);
    stepSpectatorCamera(lan);
}

void cCindervaleLanGameScript::countDownFromNow(tStruct* lan)
{
    // Every machine counts down on its clock from the moment it knew of the start: a machine
    // whose frames last seconds starts with the others, where counting its frames it started
    // later by what each step's long frame was trimmed to, its rivals ahead. The first moment
    // stands.
    cCindervaleCountdown* countdown = lan->pause ? lan->pause->countdown : nullptr;
    if (countdown && !countdown->onClock)
        countdown->countOnClockFrom(countdown->frameMiddle());
}

bool cCindervaleLanGameScript::hostLeft(const tStruct* lan, uint8_t user)
{
    if (user == 0 || !isPlayerId(user))
        return false;
    if (lan->playerFinished[0] == OUT)
        return true;
    // A host that left after its finish keeps its result: its link tells that it is gone.
    auto* server = kernelSingleton<IGameServer>(ClassID::GAME_SERVER);
    return server && !server->isConnected();
}

void cCindervaleLanGameScript::carryOnWithoutHost(tStruct* lan, uint8_t user)
{
    // Every other car's values came through the host: the host's own, its AI drivers' and the
    // other players'. None of them finishes here any more; who had finished keeps the result.
    for (int b = 1; b < carCount(lan); ++b) {
        const uint8_t p = lan->playerUserIDs[b];
        if (isPlayerId(p) && p != user && lan->playerFinished[p] == 0) {
            LOG_WRN(GAME, "LAN player %d is out of the race: its host has left.", static_cast<int>(p));
            lan->playerLoadFinishedConfirmed[p] = 1;
            lan->playerFinished[p] = OUT;
        }
    }
    cCindervaleSummaryScreenScriptNativeStruct::tStruct* summary = cindervaleLanGameSummaryOf(lan);
    if (!summary)
        return;
    // No host shares the rows now: each car has one, under the id the host would have shared it
    // by. The race adds its rows under the cars' user ids, and its copies of other machines' cars
    // may have added one after the host's lines.
    const int rows = std::clamp(summary->nPlayerEntry, 0, static_cast<int32_t>(MAX_SUMMARY_ROWS));
    int order[MAX_SUMMARY_ROWS];
    int kept = 0;
    bool seen[cCindervaleLoopScriptNativeStruct::MAX_CARS] = {};
    bool changed = false;
    for (int row = 0; row < rows; ++row) {
        const int c = carIndexOf(lan, summary->carControlScripts[row]);
        if (c >= 0 && seen[c]) {
            changed = true;
            continue;
        }
        if (c >= 0) {
            seen[c] = true;
            const int32_t id = localRowId(lan->playerUserIDs[c], user);
            changed = changed || summary->playerIDs[row] != id;
            summary->playerIDs[row] = id;
        }
        order[kept++] = row;
    }
    keepRows(summary, order, kept);
    summary->nPlayerEntry = kept;
    if (changed)
        summary->lastNPlayerEntry = -1;
    for (int b = 0; b < carCount(lan); ++b) {
        const uint8_t p = lan->playerUserIDs[b];
        cCindervaleCarControlScriptNativeStruct::tStruct* car = carAt(lan, b);
        if (!isPlayerId(p) || !car || summaryRowOf(lan, p) >= 0)
            continue;
        if (b == 0) {
            // This machine's player once it has finished, at the time it finished.
            if (car->finished != 0)
                addSummaryRow(lan, b, scoreOf(car), lan->playerTime[user], user);
        } else if (lan->playerFinished[p] == OUT) {
            addDroppedRow(lan, p);
        } else {
            addSummaryRow(lan, b, static_cast<float>(lan->playerScore[p]), lan->playerTime[p], user);
        }
    }
}

int cCindervaleLanGameScript::summaryRowOf(tStruct* lan, uint8_t user)
{
    cCindervaleSummaryScreenScriptNativeStruct::tStruct* summary = cindervaleLanGameSummaryOf(lan);
    if (!summary)
        return -1;
    cCindervaleCarControlScriptNativeStruct::tStruct* car = carAt(lan, carOfUser(lan, user));
    const int rows = std::clamp(summary->nPlayerEntry, 0, static_cast<int32_t>(MAX_SUMMARY_ROWS));
    for (int row = 0; row < rows; ++row) {
        // A row with a car is that car's; a dropped player's has none and keeps its user's id.
        if (summary->carControlScripts[row] ? summary->carControlScripts[row] == car
                                            : summary->playerIDs[row] == localRowId(user, localUser(lan)))
            return row;
    }
    return -1;
}

void cCindervaleLanGameScript::addSummaryRow(tStruct* lan, int car, float score, float time, uint8_t localUser)
{
    cCindervaleSummaryScreenScriptNativeStruct::tStruct* summary = cindervaleLanGameSummaryOf(lan);
    const uint8_t user = lan->playerUserIDs[car];
    if (!summary || !isPlayerId(user))
        return;
    if (summary->nPlayerEntry < 0 || summary->nPlayerEntry >= MAX_SUMMARY_ROWS) {
        LOG_WRN(GAME, "The summary holds %d rows: LAN car %d gets none.", MAX_SUMMARY_ROWS, car);
        return;
    }
    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleLanGameLoopOf(lan);
    const int32_t row = summary->nPlayerEntry++;
    summary->scores[row] = score;
    summary->times[row] = time;
    summary->carControlScripts[row] = carAt(lan, car);
    summary->playerNames[row] = loop && loop->playerNames[car] ? loop->playerNames[car] : lan->playerName[user];
    summary->playerIDs[row] = localRowId(user, localUser);
    summary->scoreScales[row] = 0.0f;
}

void cCindervaleLanGameScript::addDroppedRow(tStruct* lan, int32_t user)
{
    cCindervaleSummaryScreenScriptNativeStruct::tStruct* summary = cindervaleLanGameSummaryOf(lan);
    if (!summary)
        return;
    if (summary->nPlayerEntry < 0 || summary->nPlayerEntry >= MAX_SUMMARY_ROWS) {
        LOG_WRN(GAME, "The summary holds %d rows: timed-out user %d gets none.", MAX_SUMMARY_ROWS, user);
        return;
    }
    const int32_t row = summary->nPlayerEntry++;
    summary->scores[row] = 0.0f;
    summary->times[row] = FLT_MAX;
    summary->carControlScripts[row] = nullptr;
    lan->playerName[user][cCindervaleLanGameScriptNativeStruct::NAME_SIZE - 1] = '\0';
    summary->playerNames[row] = lan->playerName[user];
    summary->playerIDs[row] = localRowId(user, localUser(lan));
    summary->scoreScales[row] = 0.0f;
}

void cCindervaleLanGameScript::takeTimeouts(tStruct* lan)
{
    const int32_t count = lan->nTimeoutUsers;
    if (count < 0 || count > CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS)
        LOG_WRN(GAME, "%d timed-out users listed: only the first %d are read.", count, CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS);
    for (int e = 0; e < std::clamp(count, 0, CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS); ++e) {
        const int32_t h = lan->timeoutUser[e];
        if (!isPlayerId(h)) {
            LOG_WRN(GAME, "Timed-out user %d is no player: skipped.", h);
            continue;
        }
        // Only a player who raced from the start drops out, and once: a peer that connected
        // later, or took the place of one who left, has no car here and holds no row.
        const bool racer = carOfUser(lan, h) >= 0 && (h == 0 || lan->playerHuman[h]);
        if (!racer || lan->playerFinished[h] == OUT) {
            LOG_WRN(GAME, "Timed-out user %d was no racer here: skipped.", h);
            continue;
        }
        // A player who left after the finish keeps the result and the row it has.
        if (lan->playerFinished[h] != 0) {
            LOG_WRN(GAME, "Timed-out user %d had finished: its result stays.", h);
            if (h == 0)
                lan->startRace = 1;
            continue;
        }
        lan->playerLoadFinishedConfirmed[h] = 1;
        lan->playerFinished[h] = OUT;
        addDroppedRow(lan, h);
        if (h == 0)
            lan->startRace = 1;
    }
    lan->nTimeoutUsers = 0;
}

void cCindervaleLanGameScript::stepHandshake(tStruct* lan, uint8_t user)
{
    auto* cut = static_cast<tCut*>(lan->cutsceneData);
    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleLanGameLoopOf(lan);
    const bool player = isPlayerId(user);
    if (user == 0)
        for (int n = 0; n < CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS; ++n)
            if (lan->playerLoadFinished[n] && !lan->playerLoadFinishedConfirmed[n]) {
                lan->playerLoadFinishedConfirmed[n] = 1;
                LOG_TRIGGER(GAME, "LAN player %d is confirmed.", n);
            }

    bool ready = player && lan->playerLoadFinishedConfirmed[user] == 1;
    void* prompt = cut ? cut->pressAnyKeyLabel : nullptr;
    if (ready) {
        setLabel(prompt, "Waiting for other players...");
    } else {
        if (lan->readyPressed)
            setLabel(prompt, "Waiting for the host...");
        ready = cut && cut->keyPressed != 0;
    }
    if (ready && !lan->readyPressed)
        LOG_TRIGGER(GAME, "LAN player %d is ready.", static_cast<int>(user));
    if (ready)
        lan->readyPressed = 1;

    if (lan->startRace) {
        if (auto* organizer = kernelSingleton<IOnlineGameOrganizer>(ClassID::ONLINE_GAME_ORGANIZER))
            organizer->stop();
        if (auto* transmitter = kernelSingleton<ITransmitter>(ClassID::TRANSMITTER))
            transmitter->start();
        countDownFromNow(lan);
        if (cut) {
            cut->running = 1;
            cut->keyPressed = 1;
        }
        if (loop)
            loop->carCameraStarted = 0;
        lan->running = 1;
        for (int j = 0; loop && j < carCount(lan); ++j) {
            for (void* entry : loop->statusLabels[j])
                if (auto* label = static_cast<tHudLabel*>(entry))
                    label->visible = 1;
            if (IRenderComponent* render = renderComponentIn(loop->statusLabelsBckObj[j]))
                render->setHidden(false);
            cCindervaleCarControlScriptNativeStruct::tStruct* car = carAt(lan, j);
            const uint8_t id = lan->playerUserIDs[j];
            // The host drives its AI cars itself; every other car but its own comes from the network.
            const bool hostAi = user == 0 && j != 0 && isPlayerId(id) && !lan->playerHuman[id];
            if (car && car->car && !hostAi)
                car->car->startLanCar(j == 0 ? 1 : 0);
        }
    } else {
        if (cut)
            cut->keyPressed = 0;
        if (loop)
            loop->carCameraStarted = 5;
    }
    if (player)
        lan->playerLoadFinished[user] = ready || lan->readyPressed ? 1 : 0;

    int32_t confirmed = 0;
    for (int32_t flag : lan->playerLoadFinishedConfirmed)
        confirmed += flag ? 1 : 0;
    if (confirmed == lan->nPlayer - lan->nAiPlayer) {
        // Known here now, taken on the next frame: it counts from now.
        if (!lan->startRace)
            countDownFromNow(lan);
        lan->startRace = 1;
        if (cut)
            cut->keyPressed = 1;
    }
}

void cCindervaleLanGameScript::syncHost(tStruct* lan)
{
    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleLanGameLoopOf(lan);
    if (!loop)
        return;
    const bool started = raceUnderWay(lan);
    int32_t done = 0;
    for (int i = 0; i < carCount(lan); ++i) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = carAt(lan, i);
        const uint8_t p = lan->playerUserIDs[i];
        if (!car || !isPlayerId(p))
            continue;
        const float flashing = flashingOf(car);
        bool out = false;
        if (p == 0) {
            lan->playerPosition[0] = car->playerPos;
            lan->playerTime[0] = loop->raceTimes[i];
            lan->playerUseNitro[0] = car->nitroLevel;
            lan->playerScore[0] = wholeScore(scoreOf(car));
            lan->playerFinished[0] = car->finished;
            lan->playerReset[0] = flashing;
        } else if (lan->playerFinished[p] == OUT) {
            car->hideCar = 1;
            car->finished = OUT;
            out = true;
        } else if (!lan->playerHuman[p]) {
            lan->playerPosition[p] = car->playerPos;
            lan->playerTime[p] = loop->raceTimes[i];
            lan->playerScore[p] = wholeScore(scoreOf(car));
            lan->playerFinished[p] = car->finished;
            lan->playerReset[p] = flashing;
        } else {
            lan->playerPosition[p] = car->playerPos;
            cindervaleSetNumber(car->scoringEnvironment, "score", static_cast<float>(lan->playerScore[p]));
            // A human's finish and its time are its own machine's: written here from this
            // machine's view of its car, they would overwrite what it sent, and the finish would
            // count only when this machine's copy of the car crossed the line. Before this race
            // has started a finish is the last race's (a restart here, not yet there).
            if (!started) {
                car->finished = 0;
            } else {
                if (car->finished == 0 && lan->playerFinished[p] != 0)
                    finishRemoteHuman(lan, i, p);
                else if (car->finished != 0 && lan->playerFinished[p] == 0)
                    lan->playerFinished[p] = car->finished;
                car->finished = lan->playerFinished[p];
            }
        }
        if (out || car->finished != 0)
            ++done;
    }
    if (done == lan->nPlayer - lan->nAiPlayer) {
        if (lan->loopScript)
            lan->loopScript->addRemainingCarsToSummary(lan->loopEnvironment);
        if (cCindervaleSummaryScreenScriptNativeStruct::tStruct* summary = cindervaleLanGameSummaryOf(lan))
            summary->active = 1;
    }
}

void cCindervaleLanGameScript::finishRemoteHuman(tStruct* lan, int car, uint8_t user)
{
    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleLanGameLoopOf(lan);
    cCindervaleSummaryScreenScriptNativeStruct::tStruct* summary = cindervaleLanGameSummaryOf(lan);
    cCindervaleCarControlScriptNativeStruct::tStruct* data = carAt(lan, car);
    if (!loop || !data)
        return;
    // The race time at which the player's own machine saw it finish; this machine's clock for
    // its car goes no further.
    const float time = lan->playerTime[user];
    if (time > 0.0f)
        loop->raceTimes[car] = time;
    LOG_TRIGGER(GAME, "LAN player %d finished at %.2f s.", static_cast<int>(user), static_cast<double>(loop->raceTimes[car]));
    if (!summary || lan->playerFinished[user] == OUT)
        return;
    const int rows = std::clamp(summary->nPlayerEntry, 0, static_cast<int32_t>(MAX_SUMMARY_ROWS));
    int row = 0;
    while (row < rows && summary->carControlScripts[row] != data)
        ++row;
    if (row == rows) {
        if (rows >= MAX_SUMMARY_ROWS)
            return;
        summary->nPlayerEntry = rows + 1;
        summary->carControlScripts[row] = data;
        summary->playerIDs[row] = user;
        summary->playerNames[row] = loop->playerNames[car] ? loop->playerNames[car] : lan->playerName[user];
        summary->scoreScales[row] = 0.0f;
    }
    summary->times[row] = loop->raceTimes[car];
    summary->scores[row] = static_cast<float>(lan->playerScore[user]);
    summary->lastNPlayerEntry = -1;
}

void cCindervaleLanGameScript::syncClient(tStruct* lan, uint8_t user, bool hostGone)
{
    if (!isPlayerId(user))
        return;
    const bool started = raceUnderWay(lan);
    cCindervaleCarControlScriptNativeStruct::tStruct* local = carAt(lan, 0);
    if (local && lan->playerFinished[user] != OUT) {
        lan->playerScore[user] = wholeScore(scoreOf(local));
        // The race clock stops at the finish: the time it shows then is the player's result.
        if (cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleLanGameLoopOf(lan))
            lan->playerTime[user] = loop->raceTimes[0];
        lan->playerLaps[user] = local->laps;
        lan->playerFinished[user] = local->finished;
        lan->playerUseNitro[user] = local->nitroLevel;
        lan->playerReset[user] = flashingOf(local);
        if (local->finished != 0 && lan->summaryNeverShown == 1) {
            lan->summaryNeverShown = 0;
            if (cCindervaleSummaryScreenScriptNativeStruct::tStruct* summary = cindervaleLanGameSummaryOf(lan))
                summary->visible = 1;
        }
    }
    // Without its host the places are this machine's own, as its HUD shows the player's: the
    // host's last ones would count cars that are out of the race.
    if (hostGone && local)
        lan->playerPosition[user] = local->playerPos;
    for (int b = 1; b < carCount(lan); ++b) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = carAt(lan, b);
        const uint8_t p = lan->playerUserIDs[b];
        if (!car || !isPlayerId(p))
            continue;
        if (hostGone)
            lan->playerPosition[p] = car->playerPos;
        else
            car->playerPos = lan->playerPosition[p];
        cindervaleSetNumber(car->scoringEnvironment, "score", static_cast<float>(lan->playerScore[p]));
        // Out of the race counts at once; a finish only once this race has started here.
        car->finished = started || lan->playerFinished[p] == OUT ? lan->playerFinished[p] : 0;
    }
}

void cCindervaleLanGameScript::applyNitroFactors(tStruct* lan)
{
    for (int i = 0; i < carCount(lan); ++i) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = carAt(lan, i);
        if (!car || !car->scoringEnvironment || !car->scoringEnvironment->hasParameter("nitroDecreaseFactor"))
            continue;
        // Position k + 1 drains by factor k.
        if (car->playerPos >= 1 && car->playerPos <= CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS)
            cindervaleSetNumber(car->scoringEnvironment, "nitroDecreaseFactor",
                                lan->nitroDecreaseFactor[car->playerPos - 1]);
    }
}

void cCindervaleLanGameScript::applyRemoteEffects(tStruct* lan, uint8_t user)
{
    for (int i = 0; i < carCount(lan); ++i) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = carAt(lan, i);
        const uint8_t p = lan->playerUserIDs[i];
        if (!car || p == user || !isPlayerId(p))
            continue;
        cindervaleSetNumber(car->effectScriptEnvironment, "aiNitroOverride", lan->playerUseNitro[p]);
        cindervaleSetNumber(car->effectScriptEnvironment, "carFlashingTime", lan->playerReset[p]);
    }
}

void cCindervaleLanGameScript::fillHudLines(tStruct* lan)
{
    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleLanGameLoopOf(lan);
    IScriptEnvironment* hud = loop ? loop->hudEnvironment : nullptr;
    tHudBlock* block = hudBlockOf(hud);
    if (!block)
        return;
    const int lines = carCount(lan);
    for (int l = 0; l < lines; ++l) {
        setHudText(hud, "player%dName", l, "-");
        setHudText(hud, "player%dScore", l, "-");
        colourLine(loop, l, block->defaultColor);
    }
    // Only the players with a car in this race have a line: a place left before the start keeps
    // the position it was given in the lobby, and would write its empty name over a racer's.
    // Everyone still racing comes first, by position; then those out of the race, named, in the
    // order of the positions they had when they left. Positions come from the host: two equal
    // ones, or one past the lines, still leave each player a line of its own.
    int order[CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS];
    int n = 0;
    for (int i = 0; i < CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS; ++i)
        if (carOfUser(lan, i) >= 0)
            order[n++] = i;
    auto rank = [lan](int i) {
        const int32_t m = lan->playerPosition[i];
        const int32_t place = m >= 1 && m <= CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS ? m : CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS + 1;
        return (lan->playerFinished[i] == OUT ? 100 : 0) + place;
    };
    std::stable_sort(order, order + n, [&](int a, int b) { return rank(a) < rank(b); });
    for (int l = 0; l < std::min(n, lines); ++l) {
        const int i = order[l];
        const bool out = lan->playerFinished[i] == OUT;
        char name[cCindervaleLanGameScriptNativeStruct::NAME_SIZE];
        copyField(name, lan->playerName[i]);
        char score[16];
        std::snprintf(score, sizeof(score), "%d", lan->playerScore[i]);
        setHudText(hud, "player%dName", l, name);
        setHudText(hud, "player%dScore", l, out ? "-" : score);
        colourLine(loop, l, i == lan->userID && !out ? block->yellowColor : block->defaultColor);
    }
}

void cCindervaleLanGameScript::keepDroppedPlayersListed(tStruct* lan)
{
    cCindervaleSummaryScreenScriptNativeStruct::tStruct* summary = cindervaleLanGameSummaryOf(lan);
    if (!summary)
        return;
    // A restart clears the summary: a player who dropped out of the race stays out of it and has
    // its row again, or the summary would wait for ever for a row of every car.
    for (int b = 0; b < carCount(lan); ++b) {
        const uint8_t p = lan->playerUserIDs[b];
        const bool racer = isPlayerId(p) && (p == 0 || lan->playerHuman[p]);
        if (!racer || lan->playerFinished[p] != OUT || summaryRowOf(lan, p) >= 0)
            continue;
        if (summary->nPlayerEntry < 0 || summary->nPlayerEntry >= MAX_SUMMARY_ROWS)
            return;
        addDroppedRow(lan, p);
    }
}

void cCindervaleLanGameScript::keepDroppedRowsLast(tStruct* lan)
{
    cCindervaleSummaryScreenScriptNativeStruct::tStruct* summary = cindervaleLanGameSummaryOf(lan);
    if (!summary)
        return;
    // A dropped player's row is the one without a car. It came when the player left, before the
    // rows of those who raced on: it goes after them, the others keeping their order.
    auto dropped = [&](int row) {
        const int32_t id = localRowId(summary->playerIDs[row], localUser(lan));
        return !summary->carControlScripts[row] && isPlayerId(id) && lan->playerFinished[id] == OUT;
    };
    const int rows = std::clamp(summary->nPlayerEntry, 0, static_cast<int32_t>(MAX_SUMMARY_ROWS));
    int order[MAX_SUMMARY_ROWS];
    int n = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row < rows; ++row)
            if (dropped(row) == (pass == 1))
                order[n++] = row;
    bool moved = false;
    for (int row = 0; row < rows; ++row)
        moved = moved || order[row] != row;
    if (!moved)
        return;
    keepRows(summary, order, rows);
    // The screen shows its lines afresh, as it does new results.
    summary->lastNPlayerEntry = -1;
}

void cCindervaleLanGameScript::shareSummary(tStruct* lan, uint8_t user, bool hostGone)
{
    cCindervaleSummaryScreenScriptNativeStruct::tStruct* summary = cindervaleLanGameSummaryOf(lan);
    if (!summary)
        return;
    // A client's rows are the host's: a row its own race adds once the host's lines are complete
    // (a car's finish seen late here) would be one too many, and the summary would wait for
    // ever. The host's lines then take the rows again, and the countdown starts over. Once the
    // host is gone its last lines are old: the rows are this machine's.
    if (user != 0 && !hostGone && lan->summaryCanCountdown && summary->nPlayerEntry != lan->numSummaryLines)
        lan->summaryCanCountdown = 0;
    if (!lan->summaryCanCountdown) {
        if (user == 0) {
            const int32_t rows = std::clamp(summary->nPlayerEntry, 0, static_cast<int32_t>(CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS));
            lan->numSummaryLines = rows;
            for (int j = 0; j < rows; ++j) {
                lan->summaryScore[j] = summary->scores[j];
                lan->summaryTime[j] = summary->times[j];
                lan->summaryUserId[j] = summary->playerIDs[j];
                copyField(lan->summaryName[j], summary->playerNames[j] ? summary->playerNames[j] : "");
            }
        } else if (!hostGone) {
            const int32_t lines = lan->numSummaryLines;
            if (lines < 0 || lines > CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS) {
                LOG_WRN(GAME, "Shared summary of %d lines: dropped.", lines);
            } else {
                int32_t rows = 0;
                bool changed = false;
                for (int j = 0; j < lines; ++j) {
                    const int32_t sharedUser = lan->summaryUserId[j];
                    if (!isPlayerId(sharedUser) || !isPlayerId(user)) {
                        LOG_WRN(GAME, "Shared summary line %d names user %d: dropped.", j, sharedUser);
                        continue;
                    }
                    // A row's id is 0 for the local player on every machine.
                    const int32_t id = localRowId(sharedUser, user);
                    lan->summaryName[j][cCindervaleLanGameScriptNativeStruct::SUMMARY_NAME_SIZE - 1] = '\0';
                    changed = changed || summary->playerIDs[rows] != id || summary->playerNames[rows] != lan->summaryName[j] ||
                              std::memcmp(&summary->times[rows], &lan->summaryTime[j], sizeof(float)) != 0;
                    summary->scores[rows] = lan->summaryScore[j];
                    summary->times[rows] = lan->summaryTime[j];
                    summary->playerNames[rows] = lan->summaryName[j];
                    summary->playerIDs[rows] = id;
                    // Car numbers follow each machine's own order (the host's AI cars come
                    // right after its own car): the row's car is the one of that user.
                    summary->carControlScripts[rows] = carAt(lan, carOfUser(lan, sharedUser));
                    ++rows;
                }
                // The player's own row is there as soon as it finishes here, at its own time,
                // which the host's lines give all the same once they come.
                cCindervaleCarControlScriptNativeStruct::tStruct* own = carAt(lan, 0);
                const bool listed = std::any_of(lan->summaryUserId, lan->summaryUserId + lines,
                                                [user](int32_t id) { return id == user; });
                if (own && own->finished != 0 && own->finished != OUT && !listed && isPlayerId(user) &&
                    rows < MAX_SUMMARY_ROWS) {
                    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleLanGameLoopOf(lan);
                    const char* name = loop && loop->playerNames[0] ? loop->playerNames[0] : lan->playerName[user];
                    changed = changed || summary->playerIDs[rows] != 0 || summary->playerNames[rows] != name ||
                              std::memcmp(&summary->times[rows], &lan->playerTime[user], sizeof(float)) != 0;
                    summary->scores[rows] = scoreOf(own);
                    summary->times[rows] = lan->playerTime[user];
                    summary->playerNames[rows] = name;
                    summary->playerIDs[rows] = 0;
                    summary->carControlScripts[rows] = own;
                    ++rows;
                }
                // The host's lines may replace as many rows of the client's own: the screen shows
                // them afresh, as it does new results, so no line keeps an old row's colour.
                if (summary->nPlayerEntry != rows)
                    changed = true;
                summary->nPlayerEntry = rows;
                if (changed)
                    summary->lastNPlayerEntry = -1;
            }
        }
    }
    if (summary->nPlayerEntry == lan->nPlayer) {
        if (lan->summaryCanCountdown)
            summary->active = 1;
        lan->summaryCanCountdown = 1;
    }
}

void cCindervaleLanGameScript::stepSpectatorCamera(tStruct* lan)
{
    cCindervaleCarControlScriptNativeStruct::tStruct* local = carAt(lan, 0);
    if (!local || !local->finished) {
        lan->timeToSwitchCamera = 0.0f;
        return;
    }
    lan->timeToSwitchCamera += cindervaleFrameSeconds();
    if (lan->timeToSwitchCamera < CAMERA_SWITCH_TIME)
        return;
    lan->timeToSwitchCamera = 0.0f;
    for (int c = 1; c < CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS; ++c)
        if (cCindervaleCarControlScriptNativeStruct::tStruct* car = carAt(lan, c); car && scoreOf(car) < 0.0f)
            car->hideCar = 1;
    cCindervaleCarControlScriptNativeStruct::tStruct* watched = carAt(lan, spectatedCar(lan));
    cCindervaleFollowCamera* camera = watched ? watched->followCameras[0] : nullptr;
    if (!camera)
        return;
    camera->setCollisionShake(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    camera->setShakeFactor(0.0f, 0.0f);
    if (cCindervale* game = cCindervale::getInstance())
        game->switchToCamera(camera);
}

int cCindervaleLanGameScript::spectatedCar(tStruct* lan)
{
    // Humans by their users, not by their car numbers: the host's AI cars come right after its own.
    auto human = [lan](int c) {
        const uint8_t p = lan->playerUserIDs[c];
        return c < carCount(lan) && isPlayerId(p) && (p == 0 || lan->playerHuman[p] != 0);
    };
    int32_t best = 10;
    int spectated = -1;
    for (int c = 1; c < CINDERVALE_LAN_GAME_SCRIPT_MAX_PLAYERS; ++c) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = carAt(lan, c);
        if (car && car->playerPos < best && !car->finished && human(c)) {
            best = car->playerPos;
            spectated = c;
        }
    }
    return spectated;
}
