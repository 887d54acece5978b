/*
 * Ends a race or starts it over. killRaceCB() picks the menu sequence to return with, or calls
 * killRace() at once when no menu is loaded. killRace() saves the profile and then leaves for the
 * title screen, quits, or goes back to the menu after releaseRace(). releaseRace() takes the race
 * apart in an order that matters: inputs, physics and views let go of race objects before those
 * are freed, and what hangs on the loop script goes before the loop. resetRace() keeps the loaded
 * objects; it puts physics, script blocks and cars back to their starting values and restarts the
 * countdown.
 */
#include "engine/game/cindervale/cCindervale.h"
#include "engine/game/cindervale/cCindervaleHudLoader.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ICamera.h"
#include "engine/base/ICameraContainer.h"
#include "engine/base/ICursor.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cOptions.h"
#include "engine/base/cReplaySystem.h"
#include "engine/base/cTextureLoader.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/game/cindervale/cCindervaleAchievementScript.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptInputComponent.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cCindervaleGPS.h"
#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/game/cindervale/cCindervaleCountdown.h"
#include "engine/game/cindervale/cindervaleRace.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kvRandom.h"
#include "engine/network/ITransmitter.h"
#include "engine/render/cCameraBase.h"
#include "engine/render/cLensFlareParticleEmitter.h"
#include "engine/script/IScriptResource.h"

#include <cstring>

using cindervaleRace::loopData;
using cindervaleRace::loopEnvironment;
using cindervaleRace::memberOf;

namespace {

tCindervaleMenuScriptData* cindervaleRaceEndMenuData(IScriptComponent* component)
{
    return cindervaleRace::blockOf<tCindervaleMenuScriptData>(component, cCindervaleMenuScript::STRUCT_NAME);
}

// The menu's load sequence of that name (the menu script runs it from its next step).
void runLoadSequence(const char* name)
{
    if (cindervale && cindervale->menuScript)
        cindervale->menuScript->runLoadSequence(name);
}

// A race script component: its link from its blocker dropped, out of the graph, released with its
// resource.
void releaseRaceComponent(cDependencyGraph* graph, IDependencyNode* blocker, IScriptComponent*& component)
{
    if (!component)
        return;
    // The resource is fetched first, since the component can no longer be asked after its release,
    // and deleted last, after the component. The link and the graph entry have to go while the
    // component still exists. The caller's pointer is cleared, so a second call does nothing.
    IScriptResource* resource = component->getResource();
    if (graph) {
        if (blocker)
            graph->removeLink(blocker, component);
        component->remove(graph);
    }
    releaseObject(component);
    component = nullptr;
    delete resource;
}

// Clears as many bytes as the struct description gives for the member, so an array member is
// emptied whole. A name the description does not have is skipped.
template <class T> void zero(void* block, const char* structName, const char* member)
{
    uint32_t size = 0;
    if (auto* at = static_cast<uint8_t*>(cindervaleRace::structMember(block, structName, member, size)))
        std::memset(at, 0, size);
}

// Only the count drops to 0; the storage stays with the array for the new run.
void emptyArray(tScriptArray& array)
{
    array.nElem = 0;
}

// Each half of a split-screen race looked through its player's first follow camera (paired
// with the scene when the second car was built): the halves let go before the cameras go.
void releaseSplitScreenViews(cCindervale& game)
{
    if (!game.splitScreenPlayerCar)
        return;
    auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER);
    const struct {
        cCindervale::tCarData* car;
        IRenderTarget* half;
    } views[] = {{game.playerCar, game.splitScreenPlayerOneMainRenderTarget},
                 {game.splitScreenPlayerCar, game.splitScreenPlayerTwoMainRenderTarget}};
    for (const auto& view : views) {
        ICamera* camera = view.car ? view.car->followCameras[0] : nullptr;
        if (!camera || !view.half)
            continue;
        // The scene's pairing of camera and target is dropped while both are still valid; after
        // that the target itself forgets the camera.
        if (scene)
            scene->removeCamera(camera, view.half);
        view.half->setCamera(nullptr);
    }
}

} // namespace

// With a menu loaded it frees nothing itself: it only asks for the return sequence that fits the
// menu's game type, 1 for free play, 2 for multiplayer, 0 for the campaign. A missing menu block
// counts as -1 and runs nothing.
void cCindervale::killRaceCB()
{
    cCindervale* game = cindervale;
    if (!KV_ASSERT_AS(GAME, game != nullptr, "cindervale != NULL"))
        return;
    // Type 10 is a tutorial, as raceTypeOfMode() numbers it. Its script's wait for a message is
    // called off before the race goes.
    if (game->raceType == 10 && game->loopScript)
        cindervaleRace::setStructInt(memberOf(loopEnvironment(), "cCindervaleLoopScriptTutorialNativeStruct"),
                                     "cCindervaleLoopScriptTutorialNativeStruct", "waitingForMessage", 0);
    if (!game->menuLoaded) {
        game->killRace(0);
        return;
    }
    tCindervaleMenuScriptData* menu = cindervaleRaceEndMenuData(game->menuScriptComponent);
    switch (menu ? menu->gameType : -1) {
    case 1:
        runLoadSequence("returnAfterFreePlaySeq");
        break;
    case 2:
        runLoadSequence("returnAfterMultiPlayerSeq");
        break;
    case 0: {
        cCindervaleProfile* profile = game->profile;
        // The loop stops at the first race not completed, and a missing profile counts as not all
        // completed, so profile is not null wherever the ending is chosen.
        bool all = profile != nullptr;
        for (uint8_t race = 0; all && race < NUM_CAMPAIGN_RACES; ++race)
            all = profile->getCampaignRaceCompleted(race) != 0;
        if (all && !profile->getCampaignEndingShown()) {
            runLoadSequence("returnWithCampaignEndingSeq");
            // Marked so that the ending sequence runs once; later returns take the ordinary one.
            // killRace() saves the profile.
            profile->setCampaignEndingShown();
        } else {
            runLoadSequence("returnAfterCampaignRaceSeq");
        }
        break;
    }
    default:
        break;
    }
}

// The profile is saved before anything is torn down, and time runs at normal speed again, whatever
// scale the race left.
void cCindervale::killRace(int32_t)
{
    if (profile)
        profile->save();
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setTimeScale(1.0f);
    // With both a menu and the menu skip set, the race is not released here: only the lens flares
    // leave the 3D view before the title screen sequence is asked for.
    if (options && options->getMenu() && options->getMenuSkip()) {
        if (auto* flares = dynamic_cast<cLensFlareParticleEmitter*>(lensFlareEmitter); flares && view3dRenderTarget)
            if (auto* render = flares->getObject() ? dynamic_cast<IRenderComponent*>(
                                   flares->getObject()->getComponent(IObject::RENDER_COMPONENT_SLOT))
                                                   : nullptr)
                view3dRenderTarget->removeRenderComponent(render);
        runLoadSequence("quitWithTitleScreenSeq");
        return;
    }
    releaseRace();
    if (options && !options->getMenu()) {
        quit();
        return;
    }
    initMenu();
    if (options && options->getMenuSkip())
        runLoadSequence("quitWithTitleScreenSeq");
    else if (tCindervaleMenuScriptData* menu = cindervaleRaceEndMenuData(menuScriptComponent))
        menu->lobbyState = 1;
}

void cCindervale::releaseRace()
{
    // These three are cleared further down, so a second call, or one with no race loaded, returns
    // here.
    if (!raceConfig && !cindervaleRaceLevel && !cindervaleLoopScriptComponent)
        return;
    auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM);
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (replay)
        replay->unregisterAllEntries();
    if (dependencyGraph)
        dependencyGraph->decompress();
    if (input) {
        // No component is active while they are unregistered, so input is not left pointing at one
        // that is about to go.
        input->setActiveInputComponent(0, NONE);
        if (playerInputComponent)
            input->unregisterInputComponent(playerInputComponent);
        if (splitScreenInputComponent)
            input->unregisterInputComponent(splitScreenInputComponent);
        // The free camera outlives the race and takes over below: its input stays registered, or
        // the switch to it would name an input that is gone.
        for (uint8_t i = 0; cameraContainer && i < cameraContainer->getNumCameras(); ++i)
            if (ICamera* camera = cameraContainer->getCamera(i);
                camera && camera != freeCamera && camera->getInputComponent())
                input->unregisterInputComponent(camera->getInputComponent());
    }
    releaseObject(splitScreenInputComponent);
    splitScreenInputComponent = nullptr;
    splitScreenInputIndex = NONE;
    killMiniMapObjects();
    killColorDisplay();
    killSunObject();
    killLensFlares();
    releaseAnimCurveEditor();

    releaseObject(environmentConfig);
    environmentConfig = nullptr;
    delete raceConfig;
    raceConfig = nullptr;
    releaseObject(raceConfigResource);
    raceConfigResource = nullptr;

    // Physics gives up its references to the loop's and the dynamic objects' environments here,
    // because the components they come from are released further down.
    if (auto* physics = kernelSingleton<IPhysics>(ClassID::PHYSICS)) {
        if (dependencyGraph)
            physics->remove(dependencyGraph);
        physics->unregisterEnvironment(loopEnvironment());
        if (dynamicObjectScriptComponent)
            physics->unregisterEnvironment(dynamicObjectScriptComponent->getEnvironment());
        physics->setDynamicObjectComponent(nullptr);
        physics->setDynamicObjectEnvironment(nullptr);
    }
    releaseObject(physicsConfig);
    physicsConfig = nullptr;

    // These components are linked from the loop script, so it has to stay alive until each link is
    // dropped; it is released near the end.
    IDependencyNode* loop = cindervaleLoopScriptComponent;
    releaseRaceComponent(dependencyGraph, loop, simblockLightScriptComponent);
    releaseRaceComponent(dependencyGraph, loop, cutSceneScriptComponent);
    releaseRaceComponent(dependencyGraph, loop, summaryScreenScriptComponent);
    releaseObject(summaryGameWindowsConfig);
    summaryGameWindowsConfig = nullptr;

    if (auto* cameras = replayConfig) {
        killReplayCameras();
        releaseObject(cameras);
        replayConfig = nullptr;
    }
    releaseRaceComponent(dependencyGraph, rootTimer(), achievementScriptComponent);
    releaseObject(hudGameWindowsConfig);
    hudGameWindowsConfig = nullptr;
    releaseRaceComponent(dependencyGraph, loop, hudScriptComponent);
    // The HUD camera goes with the HUD scene, which goes with its loader.
    if (hudCamera && view3dRenderTarget)
        view3dRenderTarget->setCamera(nullptr);
    hudCamera = nullptr;
    delete hudLoader;
    hudLoader = nullptr;

    // The container moves to the free camera before the cars and their follow cameras go, so it
    // does not keep a camera that no longer exists.
    if (cameraContainer && freeCamera)
        cameraContainer->switchCamera(freeCamera);
    releaseSplitScreenViews(*this);
    // The tracker goes before the cars it follows.
    delete gps;
    gps = nullptr;
    clearDraftingPivotCache();
    // destroyCar takes the car it is given out of the list: always the first one.
    // The transmitter lets go of each chassis first: it would send the state of a freed car.
    auto* transmitter = kernelSingleton<ITransmitter>(ClassID::TRANSMITTER);
    for (size_t n = cars.size(); n > 0; --n) {
        tCarData* car = cars.front();
        if (transmitter && car && car->car)
            if (IObject* chassis = car->car->getChassisObject())
                transmitter->unregisterObject(chassis);
        destroyCar(car, cindervaleRaceLevel);
    }
    cars.clear();
    nCars = 0;
    playerCar = nullptr;
    splitScreenPlayerCar = nullptr;
    playerInputComponent = nullptr;
    if (lanGameScriptComponent)
        unregisterLanGameMembers();

    releaseRaceComponent(dependencyGraph, rootTimer(), fakePostEffectScriptComponent);
    releaseRaceComponent(dependencyGraph, nullptr, dynamicObjectScriptComponent);
    // The loop goes only now, after the components linked from it; the shortcuts to its block and
    // script would dangle and are cleared with it.
    releaseRaceComponent(dependencyGraph, rootTimer(), cindervaleLoopScriptComponent);
    cindervaleLoopScriptStruct = nullptr;
    loopScript = nullptr;
    // The nodes outlive the loop, which asks them for pauses until its end.
    for (IBase** node : {&countdown, &pauseNode}) {
        // A node leaves the graph before it is deleted, or the graph would keep a dangling entry.
        // The cast is needed because the members are held as plain IBase pointers.
        if (auto* dependencyNode = dynamic_cast<IDependencyNode*>(*node); dependencyNode && dependencyGraph)
            dependencyNode->remove(dependencyGraph);
        delete *node;
        *node = nullptr;
    }

    if (auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER)) {
        // Timer, loader and level are chained in the graph: timer to loader, loader to level and
        // timer to level. All three links go before the loader drops the level, which the graph
        // would otherwise still refer to.
        if (dependencyGraph) {
            dependencyGraph->removeLink(rootTimer(), loader);
            if (auto* level = dynamic_cast<cLevel*>(cindervaleRaceLevel)) {
                dependencyGraph->removeLink(loader, level);
                dependencyGraph->removeLink(rootTimer(), level);
            }
        }
        if (auto* level = dynamic_cast<cLevel*>(cindervaleRaceLevel))
            loader->removeLevel(level);
    }
    cindervaleRaceLevel = nullptr;
    for (const char*& group : activeGroups)
        group = nullptr;

    // The menu outlives the race and its block holds the loop's environment, which went with the
    // loop above.
    if (tCindervaleMenuScriptData* menu = cindervaleRaceEndMenuData(menuScriptComponent))
        menu->loopScriptEnvironment = nullptr;
    if (motionBlurMaskTexture && textureLoader)
        textureLoader->releaseTexture(motionBlurMaskTexture);
    motionBlurMaskTexture = nullptr;
    // The race's inputs are gone, so no index may stay as the default.
    if (cameraContainer)
        cameraContainer->setDefaultInputIndex(NONE);
    echoRenderTargets();
}

// Runs the same race again with the objects already loaded. Script blocks that cannot be found,
// such as the HUD's, are skipped, so a race without them can be reset too. The countdown starts
// last, when the cars stand at their start points.
void cCindervale::resetRace()
{
    if (auto* physics = kernelSingleton<IPhysics>(ClassID::PHYSICS))
        physics->reset();
    if (auto* hud = static_cast<cCindervaleHudScriptNativeStruct::tStruct*>(
            memberOf(hudScriptComponent, cCindervaleHudScriptNativeStruct::NAME))) {
        hud->encourageText[0] = '\0';
        hud->encourageTextVisible = 0.0f;
        hud->encourageTextVisibleTime = 0.0f;
    }
    constexpr const char* SIMBLOCK = "cCindervaleSimblockLightScriptNativeStruct";
    if (void* simblock = memberOf(simblockLightScriptComponent, SIMBLOCK)) {
        uint32_t size = 0;
        auto* active = static_cast<tScriptArray*>(cindervaleRace::structMember(simblock, SIMBLOCK, "simblockLightActive", size));
        // Sets each entry back to 1. The element size is checked first because the array is
        // untyped and is written here as int32_t.
        if (active && active->data && active->elemSize == sizeof(int32_t))
            for (uint32_t i = 0; i < active->nElem; ++i)
                static_cast<int32_t*>(active->data)[i] = 1;
    }
    cCindervaleLoopScriptNativeStruct::tStruct* loop = loopData();
    if (loop) {
        emptyArray(loop->collidedObjectArray);
        emptyArray(loop->objectCollisionTimeArray);
    }
    constexpr const char* DYNAMIC = "cCindervaleDynamicObjectControlScriptNativeStruct";
    if (void* dynamic = memberOf(dynamicObjectScriptComponent, DYNAMIC)) {
        // The arrays are found through the struct description, not by name: each member whose type
        // mentions tArray is emptied. The offset is the sum of the sizes before it, so it must
        // grow for skipped members too: sizes 4, 16 and 4 put the third at 20. This holds only
        // while the block has no padding the description does not count.
        auto* descriptor = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
        NativeStruct* kind = descriptor ? descriptor->findStruct(DYNAMIC) : nullptr;
        uint32_t offset = 0;
        for (uint16_t i = 0; kind && i < kind->getMemberCount(); ++i) {
            const char* type = kind->getMemberType(i);
            if (type && std::strstr(type, "tArray"))
                emptyArray(*reinterpret_cast<tScriptArray*>(static_cast<uint8_t*>(dynamic) + offset));
            offset += kind->getMemberSize(i);
        }
    }
    // The loop's progress flags go back to 0 and the summary windows are hidden, so the last run's
    // end does not carry over into the new one.
    if (loop) {
        loop->carCameraStarted = 0;
        loop->autoReplayState = 0;
        loop->initRace = 0;
        loop->profileUpdated = 0;
        loop->showAfterSummaryScreen = 0;
        cindervaleRace::setStructInt(loop->summaryScreenData, "cCindervaleSummaryScreenScriptNativeStruct", "active", 0);
        cindervaleRace::setStructInt(memberOf(loop->afterSummaryWindowScriptComponent, "cCindervaleGameWindowScriptNativeStruct"),
                                     "cCindervaleGameWindowScriptNativeStruct", "visible", 0);
    }
    constexpr const char* ACHIEVEMENT = "cCindervaleAchievementScriptNativeStruct";
    if (void* achievement = memberOf(achievementScriptComponent, ACHIEVEMENT)) {
        for (const char* member : {"oneTimeAchievementsCheckedAtRaceStart", "stopCheckingAchievements", "carHitTheWall",
                                   "carHitOtherCar", "carHitObject", "carFinishedStateSaved", "nDriftKingInARow",
                                   "nDemolitionManInARow", "nAquiredAchievementInQueue", "carHitOtherCarObj"})
            zero<int32_t>(achievement, ACHIEVEMENT, member);
        // The race run again is a race of its own: its award screen opens again (the last run's
        // buttons closed it for good), and its time is weighed against the best the profile holds
        // now, which the last run may have bettered.
        auto* awards = static_cast<cCindervaleAchievementScript::tBlock*>(achievement);
        awards->awardsScreenIsVisible = 0;
        awards->showAwardsScreen = 0;
        // A race outside the campaign has no stored best time to fetch, so playerBestTime keeps
        // its value.
        if (profile && awards->raceID >= 0 && awards->raceID < NUM_CAMPAIGN_RACES)
            awards->playerBestTime = profile->getCampaignRaceBestTime(static_cast<uint8_t>(awards->raceID));
    }

    for (tCarData* car : cars) {
        if (!car)
            continue;
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float rotation[12] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
        getStartPoint(car->startPoint, position, rotation);
        if (car->car) {
            // The car is put one unit above its start point: a point at height 2.0 gives 3.0.
            const float raised[4] = {position[0], position[1] + 1.0f, position[2], 1.0f};
            car->car->setPose(raised, rotation);
        }
        cCindervaleCarControlScriptNativeStruct::tStruct* data =
            car->controlComponent ? car->controlComponent->getCarData() : nullptr;
        if (!data)
            continue;
        data->hideCar = 0;
        // Style 2 stands for a draw between 0 and 1. The result goes to the AI environment only
        // and the car's own value stays 2, so each reset draws again; other values are passed on
        // as they are.
        if (auto* style = static_cast<int32_t*>(memberOf(car->controlComponent->getAiEnvironment(), "drivingStyle")))
            *style = data->drivingStyle == 2 ? kvRand() % 2 : data->drivingStyle;
        // Progress along the track is forgotten, or the car would go on from where the last run
        // ended.
        data->currentMapPoint = nullptr;
        data->nextMapPoint = nullptr;
        data->laps = 0;
        data->wrongWayTime = 0.0f;
        if (auto* nitro = static_cast<float*>(memberOf(car->effectComponent, "nitroLevel")))
            *nitro = 0.0f;
        constexpr const char* SCORING = "cCindervaleScoringScriptNativeStruct";
        if (void* scoring = memberOf(car->scoringComponent, SCORING)) {
            cindervaleRace::setStructInt(scoring, SCORING, "currEncourageTextIdx", -1);
            // Covers the tmp and accumulated scores too, so points still being gathered at the
            // restart do not count in the new run.
            for (const char* member : {"score", "scoreTime", "collisionTime", "tmpDriftScores", "tmpDraftScore",
                                       "tmpItemScores", "tmpKnockoutScore", "tmpCollisionScores",
                                       "accumulatedDriftingScore", "accumulatedDraftingScore", "accumulatedItemScore",
                                       "tmpScore", "movingScore", "flyingStart"})
                zero<float>(scoring, SCORING, member);
        }
    }
    cindervaleRace::setStructInt(memberOf(lanGameScriptComponent, "cCindervaleLanGameScriptNativeStruct"),
                                 "cCindervaleLanGameScriptNativeStruct", "summaryCanCountdown", 0);
    cindervaleRace::setStructInt(memberOf(lanGameScriptComponent, "cCindervaleLanGameScriptNativeStruct"),
                                 "cCindervaleLanGameScriptNativeStruct", "summaryNeverShown", 1);
    if (cursor)
        cursor->setVisible(0);
    if (auto* node = dynamic_cast<cCindervaleCountdown*>(countdown))
        node->start();
}
