/*
 * Adds the LAN part to a race and takes it away again. Setup creates a script component, fills its
 * data block with pointers to the loop, pause and menu data, links it into the dependency graph
 * and registers its members by name with the network services. The pointers are copied once, so
 * the loop script, pause node, menu and race configuration have to exist beforehand. Teardown
 * stops the services, unregisters the same members, undoes the links, and then frees the component
 * and closes the session.
 */
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cCindervaleLanGameScript.h"
#include "engine/game/cindervale/cCindervaleLoopScript.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervalePause.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cindervaleRace.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/network/IGameServer.h"
#include "engine/network/IOnlineGameOrganizer.h"
#include "engine/network/ITransmitter.h"
#include "engine/network/cGameServer.h"

#include <cstdio>

namespace {

using tLan = cCindervaleLanGameScript::tStruct;
constexpr int CINDERVALE_LAN_GAME_MAX_PLAYERS = cCindervaleLanGameScript::MAX_PLAYERS;

IDependencyNode* rootTimerNode()
{
    return kernelSingleton<IDependencyNode>(ClassID::TIMER);
}

// Gives null both for a null object and for one that is not a dependency node, so callers test a
// single result.
IDependencyNode* asNode(IBase* base)
{
    return dynamic_cast<IDependencyNode*>(base);
}

tCindervaleMenuScriptData* menuBlock(IScriptComponent* component)
{
    return static_cast<tCindervaleMenuScriptData*>(cindervaleRace::memberOf(component, "cCindervaleMenuScriptNativeStruct"));
}

void setPauseOnFocusLoss(bool flag)
{
    if (auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL))
        global->setPauseOnFocusLoss(flag);
}

// Register (or unregister) every LAN member with its service, in the table's order.
void registerMembers(IScriptEnvironment* environment, bool add)
{
    auto* organizer = kernelSingleton<IOnlineGameOrganizer>(ClassID::ONLINE_GAME_ORGANIZER);
    auto* transmitter = kernelSingleton<ITransmitter>(ClassID::TRANSMITTER);
    for (const auto& [identifier, toOrganizer] : cCindervale::lanNetworkMembers()) {
        // The second branch repeats the test on the flag, so a row meant for the organizer is
        // skipped when the organizer is absent and does not slip through to the transmitter.
        if (toOrganizer && organizer) {
            if (add)
                organizer->registerValue(environment, identifier.c_str());
            else
                organizer->unregisterValue(environment, identifier.c_str());
        } else if (!toOrganizer && transmitter) {
            if (add)
                transmitter->registerScriptEnvironment(environment, identifier.c_str());
            else
                transmitter->unregisterScriptEnvironment(environment, identifier.c_str());
        }
    }
}

} // namespace

// Builds the table that both registration and removal walk, so the two cannot drift apart. The
// flag is true for the organizer and false for the transmitter. Thirteen families and three single
// names give 13 * 5 + 3 = 68 rows when the player limit is 5.
std::vector<std::pair<std::string, bool>> cCindervale::lanNetworkMembers()
{
    std::vector<std::pair<std::string, bool>> rows;
    // The format must hold exactly one %d. Only that is replaced: for n = 2 the first family
    // yields player<USERID>2</>LoadFinished, with the marks kept in the name.
    auto family = [&rows](const char* format, bool organizer) {
        for (int n = 0; n < CINDERVALE_LAN_GAME_MAX_PLAYERS; ++n) {
            // A name that did not fit would be cut short without an error and then registered
            // under the wrong spelling, so longer formats need a larger buffer.
            char identifier[64];
            std::snprintf(identifier, sizeof(identifier), format, n);
            rows.emplace_back(identifier, organizer);
        }
    };
    family("player<USERID>%d</>LoadFinished", true);
    family("player%dLoadFinishedConfirmed", true);
    family("player%dPosition", false);
    family("player<USERID>%d</>Score", false);
    // A human's race time is its own machine's: that machine saw the finish.
    family("player<USERID>%d</>Time", false);
    family("player<USERID>%d</>Finished", false);
    family("player<USERID>%d</>UseNitro", false);
    family("player<USERID>%d</>Reset", false);
    family("player%dLaps", false);
    rows.emplace_back("restartRace", false);
    rows.emplace_back("numSummaryLines", false);
    family("summaryScore%d", false);
    family("summaryTime%d", false);
    family("summaryUserId%d", false);
    family("summaryName%d", false);
    rows.emplace_back("startRace", true);
    return rows;
}

// Car order is fixed: slot 0 is the local player, then the AI cars, then the other humans. With
// two AI cars and two online players, slots 1 and 2 are AI and slots 3 and 4 online.
void cCindervale::fillLanPlayerUserIds(uint8_t ids[5], uint8_t localUser, cCindervaleRaceConfig* config,
                                       const tCindervaleMenuScriptData* menu)
{
    ids[0] = localUser;
    const uint8_t nOnline = config ? config->getNOnlinePlayer() : 0;
    const uint8_t nAi = config ? config->getNAiOpponent() : 0;
    // Only user 0 fills in AI ids. On other machines slots 1 to nAi keep what the caller put
    // there, so the array must be initialised before the call.
    if (localUser == 0) {
        // The AI cars take the ids after all human players: their lobby places, which the other
        // machines know them by. Counting the humans in the race would give an AI car the id of
        // a human left in the lobby or behind a place left in the middle.
        for (int k = 1; k < CINDERVALE_LAN_GAME_MAX_PLAYERS; ++k) {
            // Without a lobby place the id counts on from the online players: with two of them,
            // slot 1 gets 3 and slot 2 gets 4. Slots beyond the AI cars receive a number here too,
            // which the loop below replaces where an online player sits.
            const int32_t place = menu && k <= nAi ? cCindervaleMenuScript::lobbyAiPlace(menu, k - 1) : -1;
            ids[k] = static_cast<uint8_t>(place >= 0 ? place : nOnline + k);
        }
    }
    // A missing configuration gives a count of 0, so config is not dereferenced here.
    for (uint8_t i = 0; i < nOnline; ++i) {
        const int k = 1 + nAi + i;
        // With three AI cars and two online players the second would land in slot 5, past the end
        // of ids; it is logged and left out.
        if (k >= CINDERVALE_LAN_GAME_MAX_PLAYERS) {
            LOG_WRN(GAME, "LAN car %d has no user id slot: the race holds %d cars.", k, CINDERVALE_LAN_GAME_MAX_PLAYERS);
            break;
        }
        ids[k] = config->getOnlinePlayerUserID(i);
    }
}

void cCindervale::initLanGame()
{
    setPauseOnFocusLoss(false);
    lanGameScriptResource = new cCindervaleLanGameScriptResource;
    lanGameScriptComponent = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
    // Without a component there is no LAN script. The resource is freed and its pointer cleared,
    // so the later teardown does not delete it a second time.
    if (!lanGameScriptComponent) {
        delete lanGameScriptResource;
        lanGameScriptResource = nullptr;
        return;
    }
    lanGameScriptComponent->setName("lanGameScriptComponent");
    lanGameScriptComponent->setResource(lanGameScriptResource);
    IScriptEnvironment* environment = lanGameScriptComponent->getEnvironment();
    tLan* lan = cCindervaleLanGameScript::blockOf(environment);
    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleRace::loopData();
    tCindervaleMenuScriptData* menu = menuBlock(menuScriptComponent);
    // Gives the loop its way to the LAN block; teardown sets it back to null before the component
    // goes.
    if (loop)
        loop->lanGameScriptData = lan;
    if (lan) {
        lan->loopScript = dynamic_cast<cCindervaleLoopScript*>(loopScript);
        lan->loopEnvironment = cindervaleRace::loopEnvironment();
        lan->raceMode = raceType;
        lan->loopData = loop;
        lan->pause = dynamic_cast<cCindervalePause*>(pauseNode);
        lan->cutsceneData = loop ? loop->cutSceneData : nullptr;
    }
    // The links run from the timer to the LAN script and from there to the pause node and the loop
    // script. unregisterLanGameMembers removes the same three pairs, so a link added here needs
    // its counterpart there.
    if (dependencyGraph) {
        if (IDependencyNode* timer = rootTimerNode())
            dependencyGraph->queueLink(timer, lanGameScriptComponent, 1, 0);
        if (IDependencyNode* pause = asNode(pauseNode))
            dependencyGraph->queueLink(lanGameScriptComponent, pause, 1, 0);
        if (cindervaleLoopScriptComponent)
            dependencyGraph->queueLink(lanGameScriptComponent, cindervaleLoopScriptComponent, 1, 0);
        lanGameScriptComponent->insert(dependencyGraph, 1);
    }
    registerMembers(environment, true);
    if (!lan)
        return;

    auto* server = kernelSingleton<IGameServer>(ClassID::GAME_SERVER);
    // With no game server the local player has no id, and takeLobby gets NO_USER_ID in its place.
    const uint8_t local = server ? server->getLocalUserId() : cGameServer::NO_USER_ID;
    for (int n = 0; n < CINDERVALE_LAN_GAME_MAX_PLAYERS; ++n)
        lan->nitroDecreaseFactor[n] = multiNitroDecreaseFactor[n];
    // Comes after the block's pointers and nitro factors are set, so the lobby is taken over into
    // a filled block.
    cCindervaleLanGameScript::takeLobby(lan, menu, local, dynamic_cast<cCindervaleRaceConfig*>(raceConfig));
    if (server) {
        server->setTimeoutUsersEnvironment(environment);
        // A race takes no one new: a peer that came now would take a free user id, an AI
        // driver's among them, and could speak for that car. The lobby opens the places again.
        if (server->isServer())
            server->setMaxUsers(0);
    }
}

// Also copes with a setup that stopped early: the component, graph and server are each tested
// before use.
void cCindervale::unregisterLanGameMembers()
{
    setPauseOnFocusLoss(true);
    // Both services stop before their members are unregistered, while the component's environment
    // still exists.
    if (auto* organizer = kernelSingleton<IOnlineGameOrganizer>(ClassID::ONLINE_GAME_ORGANIZER))
        organizer->stop();
    if (auto* transmitter = kernelSingleton<ITransmitter>(ClassID::TRANSMITTER))
        transmitter->stop();
    IScriptEnvironment* environment = lanGameScriptComponent ? lanGameScriptComponent->getEnvironment() : nullptr;
    registerMembers(environment, false);
    // The block is reached through the component's environment, so the loop must drop its pointer
    // before the component is released, or it would be left pointing at freed data.
    if (cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleRace::loopData())
        loop->lanGameScriptData = nullptr;
    if (lanGameScriptComponent) {
        if (dependencyGraph) {
            if (IDependencyNode* timer = rootTimerNode())
                dependencyGraph->removeLink(timer, lanGameScriptComponent);
            if (IDependencyNode* pause = asNode(pauseNode))
                dependencyGraph->removeLink(lanGameScriptComponent, pause);
            if (cindervaleLoopScriptComponent)
                dependencyGraph->removeLink(lanGameScriptComponent, cindervaleLoopScriptComponent);
            // Links and node leave the graph before the release below, so the graph holds no
            // pointer to a released component.
            lanGameScriptComponent->remove(dependencyGraph);
        }
        releaseObject(lanGameScriptComponent);
        lanGameScriptComponent = nullptr;
    }
    // Follows the release of the component that was given this resource. Deleting null is
    // harmless, so no test is needed.
    delete lanGameScriptResource;
    lanGameScriptResource = nullptr;
    auto* server = kernelSingleton<IGameServer>(ClassID::GAME_SERVER);
    if (!server)
        return;
    server->setTimeoutUsersEnvironment(nullptr);
    // The host ends the session for everyone, a client just leaves the server it joined; the user
    // list is cleared in both cases.
    if (server->isServer())
        server->killServer();
    else
        server->disconnect(lanServerName);
    server->clearUsers();
}
