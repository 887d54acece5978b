// The race screen's scripts of a race: the HUD with its layout, the summary screen, the
// achievements and the cut scene, each a script component behind the loop script (the
// achievements behind the timer root) with its block filled from the race.
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/ICameraContainer.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cLevel.h"
#include "engine/base/cNearData.h"
#include "engine/base/cOptions.h"
#include "engine/game/cindervale/cCindervaleAchievementScript.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleCutSceneScript.h"
#include "engine/game/cindervale/cCindervaleHudLoader.h"
#include "engine/game/cindervale/cCindervaleHudScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScript.h"
#include "engine/game/cindervale/cindervaleRace.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/game/common/castleObjects.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/network/IGameServer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

IDependencyNode* rootTimerNode()
{
    return kernelSingleton<IDependencyNode>(ClassID::TIMER);
}

// A script component of the race with its own resource, blocked by the node.
IScriptComponent* newRaceComponent(cDependencyGraph* graph, IDependencyNode* blocker, const char* name,
                                   IScriptResource* resource)
{
    auto* component = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
    if (!component) {
        // Each caller passes a resource fresh from new and keeps no pointer to it, so when no
        // component could be made this is the last place that can free it.
        delete resource;
        return nullptr;
    }
    if (name)
        component->setName(name);
    component->setResource(resource);
    if (graph) {
        // The link is queued before the component is inserted. Without a blocker the component
        // still enters the graph, with no ordering against another node; without a graph it only
        // gets its name and resource.
        if (blocker)
            graph->queueLink(blocker, component, 1, 0);
        component->insert(graph, 1);
    }
    return component;
}

// Gives back a new reference that the caller stores in a member and releases with releaseObject
// before the next load, or null when the loader or the config is missing.
IConfigResource* loadGameWindows(IScriptEnvironment* environment)
{
    auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER);
    IConfigResource* config = loader ? loader->load("ini\\gameWindows.ini") : nullptr;
    if (config) {
        // The environment has to be in place before load(), which runs with it as its base.
        config->setBase(environment);
        config->load();
    }
    return config;
}

// Joins one race's entries of three parallel tables into seconds: 1 minute, 23 seconds and 45
// hundredths give 83 + 0.45 = 83.45. A missing table or a negative race gives 0. The upper bound
// is not tested here, so the caller must have checked the race against the table size.
float trophySeconds(const int32_t* minutes, const int32_t* seconds, const int32_t* hundredths, int32_t race)
{
    if (!minutes || !seconds || !hundredths || race < 0)
        return 0.0f;
    return static_cast<float>(minutes[race] * 60 + seconds[race]) + static_cast<float>(hundredths[race]) * 0.01f;
}

// Looks the menu's data up by its struct name. The result can be null, so the callers test it
// before reading a field.
tCindervaleMenuScriptData* menuOf(IScriptComponent* menuComponent)
{
    return cindervaleRace::blockOf<tCindervaleMenuScriptData>(menuComponent, "cCindervaleMenuScriptNativeStruct");
}

} // namespace

// Has to run before initSummaryScreen, initAchievementScript and initCutSceneCameras: they take
// the HUD's environment, and partly its level, from what is set up here.
void cCindervale::initHud()
{
    hudScriptComponent = newRaceComponent(dependencyGraph, cindervaleLoopScriptComponent, "hudScriptComponent",
                                          new cCindervaleHudScriptResource);
    IScriptEnvironment* environment = hudScriptComponent ? hudScriptComponent->getEnvironment() : nullptr;
    tHudBlock* hud = hudBlockOf(environment);
    // Without a block the rest is skipped: the loader, camera and window config of an earlier race
    // stay as they were, and the loop script is not given the new environment.
    if (!hud)
        return;
    hud->renderTarget = view3dRenderTarget;
    hud->hudEnabled = options && options->getHud() ? 1 : 0;
    hud->cameraContainer = cameraContainer;

    // A second race comes through here again, so the previous loader is deleted first; on the
    // first call the pointer may be null, which delete accepts.
    delete hudLoader;
    hudLoader = new cCindervaleHudLoader();
    hudLoader->setHudScriptEnvironment(environment);
    hudLoader->load();

    // Read only after the loader has run. It may still be null, in which case there is neither a
    // wrong way sign nor an opponent marker.
    ILevel* level = hud->level;
    if (IObject* sign = level ? level->getObjectByName("wrongway") : nullptr) {
        KV_ASSERT_AS(GAME, sign->getComponent(IObject::RENDER_COMPONENT_SLOT) != nullptr, "rtmp != NULL");
        KV_ASSERT_AS(GAME, sign->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT) != nullptr, "spctmp != NULL");
        if (cNearData* record = attachFadeRecord(sign, 1.0f)) {
            // The sign starts invisible. The block keeps the address of the factor and not its
            // value, so a write through wrongWayVisibility changes the record itself, and the
            // record must live as long as the block uses it.
            record->factor = 0.0f;
            hud->wrongWayVisibility = &record->factor;
        }
    }
    // Cleared first, so that a layout without a camera name does not leave the camera of an
    // earlier race in the member.
    hudCamera = nullptr;
    if (const char* name = hudLoader->getCameraName()) {
        hudCamera = cameraContainer ? cameraContainer->getCameraByName(name) : nullptr;
        if (hudCamera && view3dRenderTarget)
            view3dRenderTarget->setCamera(hudCamera);
    }
    releaseObject(hudGameWindowsConfig);
    hudGameWindowsConfig = loadGameWindows(environment);

    auto* config = dynamic_cast<cCindervaleRaceConfig*>(raceConfig);
    // A missing level gives -1 just like a negative object id, and the loop below then makes no
    // pass, so it never calls through a null level.
    const int32_t template_ = level ? level->getObject("/levels/hud/minimap_minicar_opp.kvo") : -1;
    // AI and online opponents share the markers, and the loop stops at four: 3 AI cars and 2
    // online players make 5 opponents but 4 markers.
    const int opponents = config ? config->getNAiOpponent() + config->getNOnlinePlayer() : 0;
    for (int i = 0; i < opponents && i < 4 && template_ >= 0; ++i)
        hud->opponentMarkers[i] = level->createInstanceAutoId(template_, "opponentmarker", 0, nullptr);
    hud->hudCamera = hudCamera;
    // This is the hand-over to the other scripts: initSummaryScreen and initCutSceneCameras read
    // the HUD's environment from the loop data and not from the component.
    if (auto* loop = cindervaleRace::loopData())
        loop->hudEnvironment = environment;
}

void cCindervale::initSummaryScreen()
{
    summaryScreenScriptComponent = newRaceComponent(dependencyGraph, cindervaleLoopScriptComponent,
                                                    "summaryScreenScriptComponent",
                                                    new cCindervaleSummaryScreenScriptResource);
    IScriptEnvironment* environment = summaryScreenScriptComponent ? summaryScreenScriptComponent->getEnvironment()
                                                                   : nullptr;
    auto* summary = cCindervaleSummaryScreenScript::blockOf(environment);
    auto* loop = cindervaleRace::loopData();
    // The component is already in the graph at this point; returning here leaves it there with its
    // block unfilled.
    if (!summary || !loop)
        return;
    summary->renderTarget = view3dRenderTarget;
    summary->loopScriptEnvironment = cindervaleRace::loopEnvironment();
    summary->hudScriptEnvironment = loop->hudEnvironment;
    summary->nPlayer = nCars;
    const tHudBlock* hud = hudBlockOf(loop->hudEnvironment);
    // The summary has no level of its own and borrows the HUD's, so it stays null when initHud did
    // not get through.
    summary->level = hud ? hud->level : nullptr;
    const tCindervaleMenuScriptData* menu = menuOf(menuScriptComponent);
    auto* server = kernelSingleton<IGameServer>(ClassID::GAME_SERVER);
    // The whole condition is evaluated before the choice of 1 or 0. With game type 2 a client gets
    // 1, and so does a machine without a server object, while the server gets 0. Other game types,
    // or a missing menu, also give 0.
    summary->restartDisabled = menu && menu->gameType == 2 && !(server && server->isServer()) ? 1 : 0;
    loop->summaryScreenData = summary;
    releaseObject(summaryGameWindowsConfig);
    summaryGameWindowsConfig = loadGameWindows(environment);
}

void cCindervale::initAchievementScript()
{
    achievementScriptComponent = newRaceComponent(dependencyGraph, rootTimerNode(), "achievementScriptComponent",
                                                  new cCindervaleAchievementScriptResource);
    IScriptEnvironment* environment = achievementScriptComponent ? achievementScriptComponent->getEnvironment() : nullptr;
    auto* achievements = cCindervaleAchievementScript::blockOf(environment);
    auto* loop = cindervaleRace::loopData();
    if (!achievements || !loop)
        return;
    achievements->profile = profile;
    // Taken from the HUD's component directly, unlike in the summary and the cut scene, which go
    // through the loop data.
    achievements->hudScriptEnvironment = hudScriptComponent ? hudScriptComponent->getEnvironment() : nullptr;
    achievements->loopScriptEnvironment = cindervaleRace::loopEnvironment();
    const tHudBlock* hud = hudBlockOf(achievements->hudScriptEnvironment);
    achievements->level = hud ? hud->level : nullptr;
    achievements->nPlayer = nCars;
    if (playerCar && playerCar->controlComponent)
        achievements->playerCarData = cindervaleRace::blockOf<cCindervaleCarControlScriptNativeStruct::tStruct>(
            playerCar->controlComponent, "cCindervaleCarControlScriptNativeStruct");
    if (const tCindervaleMenuScriptData* menu = menuOf(menuScriptComponent)) {
        const int32_t race = menu->currRaceID;
        achievements->raceID = race;
        achievements->gameType = menu->gameType;
        // The index has to lie below the larger of the two counts, so the tables must hold at
        // least that many entries. trophySeconds relies on this test for its upper bound.
        const bool inTables = race >= 0 && race < std::max<int32_t>(menu->nRaceProperty, NUM_CAMPAIGN_RACES);
        achievements->raceType = inTables && menu->raceTypes ? menu->raceTypes[race] : 0;
        if (inTables) {
            achievements->raceGoldTime = trophySeconds(menu->raceGoldTrophyTimeMin, menu->raceGoldTrophyTimeSec,
                                                       menu->raceGoldTrophyTimeMiliSec, race);
            achievements->raceSilverTime = trophySeconds(menu->raceSilverTrophyTimeMin, menu->raceSilverTrophyTimeSec,
                                                         menu->raceSilverTrophyTimeMiliSec, race);
            achievements->raceBronzeTime = trophySeconds(menu->raceBronzeTrophyTimeMin, menu->raceBronzeTrophyTimeSec,
                                                         menu->raceBronzeTrophyTimeMiliSec, race);
        }
        if (profile)
            achievements->playerBestTime = profile->getCampaignRaceBestTime(static_cast<uint8_t>(race));
        // One past the last car stands for "not found". It survives the loop when no name matches,
        // and the assertion after the loop catches exactly that value.
        achievements->carID = NUM_CINDERVALE_CARS;
        // The car table's object names: the menu's own car names are what it shows.
        for (uint8_t car = 0; car < NUM_CINDERVALE_CARS; ++car)
            if (std::strcmp(cindervaleCarNames[car], menu->playerCarName) == 0) {
                achievements->carID = car;
                break;
            }
        KV_ASSERT_AS(GAME, achievements->carID < NUM_CINDERVALE_CARS, "achievementData->carID < NUM_CINDERVALE_CARS");
        // Comes after the trophy times and the race type, which were looked up with currRaceID;
        // only the stored raceID changes to the lobby's location. Humans are what remains without
        // the AI: 6 lobby players with 2 AI give 4.
        if (menu->gameType == 2) {
            achievements->raceID = menu->lobbyLocation;
            achievements->nLobbyHumanPlayer = menu->nLobbyPlayer - menu->lobbyAiNumber;
        }
    }
    // Published last, so the loop script receives a block that is already filled.
    loop->achievementScriptData = achievements;
}

void cCindervale::initCutSceneCameras()
{
    cutSceneScriptComponent = newRaceComponent(dependencyGraph, cindervaleLoopScriptComponent, "cutSceneScriptComponent",
                                               new cCindervaleCutSceneScriptResource);
    IScriptEnvironment* environment = cutSceneScriptComponent ? cutSceneScriptComponent->getEnvironment() : nullptr;
    auto* cut = cCindervaleCutSceneScript::blockOf(environment);
    auto* loop = cindervaleRace::loopData();
    if (!cut || !loop)
        return;
    cut->hudEnvironment = loop->hudEnvironment;
    cut->pauseNode = loop->pauseNode;
    cut->renderTarget = view3dRenderTarget;
    cut->cameraContainer = cameraContainer;
    auto* config = dynamic_cast<cCindervaleRaceConfig*>(raceConfig);
    cut->nCamera = config ? config->getNCutSceneCamera() : 0;
    // The zeroed array makes each entry null until its name is copied. With no config the count is
    // 0 and the array stays null, so the loop below reaches config only when it exists.
    cut->cameraNames = cut->nCamera ? static_cast<char**>(std::calloc(cut->nCamera, sizeof(char*))) : nullptr;
    for (uint32_t i = 0; cut->cameraNames && i < cut->nCamera; ++i) {
        const char* name = config->getCutSceneCamera(static_cast<uint8_t>(i));
        // The block gets its own copy of the name. A missing name keeps its slot as null, so the
        // indices still match those of the config.
        cut->cameraNames[i] = name ? duplicateString(name) : nullptr;
    }
    static const char* const AMBIENCES[][2] = {{"level_02", "amb_termeszet"}, {"level_03", "amb_citynight"},
                                               {"level_05", "amb_cityday2"},  {"level_06", "amb_harbour"},
                                               {"level_07", "amb_epitkezes"}, {"level_08", "amb_cityday"},
                                               {"level_09", "amb_cityday2"},  {"level_10", "amb_cityday"}};
    const char* ambience = "amb_cityday";
    // The first row whose level name occurs in the path wins: a path with "level_06" gives
    // "amb_harbour", while one with "level_04" matches no row and keeps the default "amb_cityday".
    for (const auto& row : AMBIENCES)
        if (std::strstr(levelPath, row[0])) {
            ambience = row[1];
            break;
        }
    copyField(cut->ambientSoundName, ambience);
    if (const tCindervaleMenuScriptData* menu = menuOf(menuScriptComponent)) {
        const int32_t race = menu->currRaceID;
        const bool inTables = race >= 0 && race < std::max<int32_t>(menu->nRaceProperty, NUM_CAMPAIGN_RACES);
        struct tTrophy {
            char* text;
            const char* word;
            const int32_t* minutes;
            const int32_t* seconds;
            const int32_t* hundredths;
        };
        const tTrophy trophies[] = {
            {cut->bronzeTrophyText, "Bronze time", menu->raceBronzeTrophyTimeMin, menu->raceBronzeTrophyTimeSec,
             menu->raceBronzeTrophyTimeMiliSec},
            {cut->silverTrophyText, "Silver time", menu->raceSilverTrophyTimeMin, menu->raceSilverTrophyTimeSec,
             menu->raceSilverTrophyTimeMiliSec},
            {cut->goldTrophyText, "Gold time", menu->raceGoldTrophyTimeMin, menu->raceGoldTrophyTimeSec,
             menu->raceGoldTrophyTimeMiliSec}};
        // The size is taken from the bronze array because text is a plain pointer, whose sizeof
        // would be that of the pointer. The silver and gold arrays must therefore not be smaller.
        // Values of 1, 5 and 7 print as "Bronze time: 1:05:07" when the word is not translated. A
        // medal with a missing table, or a race outside the tables, leaves its text untouched.
        for (const tTrophy& trophy : trophies)
            if (inTables && trophy.minutes && trophy.seconds && trophy.hundredths)
                std::snprintf(trophy.text, sizeof(cut->bronzeTrophyText), "%s: %d:%02d:%02d", localText(trophy.word),
                              trophy.minutes[race], trophy.seconds[race], trophy.hundredths[race]);
    }
    loop->cutSceneData = cut;
}
