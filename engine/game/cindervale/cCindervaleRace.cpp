/*
 * Takes a race from its start request to a drivable scene. The race configuration is built first,
 * then its environment and level are looked up by name and the level is queued, and the rest waits
 * for the loader's callback. That callback builds pause node, loop script, cars, cameras and
 * countdown in an order where later steps use pointers stored by earlier ones. The steps meet in
 * the game object's members and in two script data blocks, the loop script's and the menu's.
 * Either block may be absent, so code here tests the pointer before using it.
 */
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/ICamera.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/ICameraContainer.h"
#include "engine/base/IPhysics.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cOptions.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptInputComponent.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleCountdown.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cCindervaleLoopScript.h"
#include "engine/game/cindervale/cCindervalePause.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/game/cindervale/cindervaleRace.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cConfigResourceRegistry.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/network/IGameServer.h"
#include "engine/base/IFreeCamera.h"
#include "engine/base/ITexture.h"
#include "engine/render/cCameraBase.h"
#include "engine/sound/ISound.h"

#include <cstdio>
#include <cstring>

using cindervaleRace::loopData;
using cindervaleRace::loopEnvironment;

namespace {

// Gives the menu script's data block, typed by its struct name. It is looked up afresh at each
// use, and the callers treat NULL as a race without a menu.
tCindervaleMenuScriptData* cindervaleRaceMenuData(IScriptComponent* component)
{
    return cindervaleRace::blockOf<tCindervaleMenuScriptData>(component, cCindervaleMenuScript::STRUCT_NAME);
}

// NULL comes back both for a missing configuration and for an object of another class, so one test
// in the caller covers both cases.
cCindervaleRaceConfig* configOf(IBase* config)
{
    return dynamic_cast<cCindervaleRaceConfig*>(config);
}

void progress(const char* function, int line)
{
    // The line number is the caller's, since __LINE__ is expanded at the call. In the log, the
    // last pair printed shows how far the assembly of a race got.
    LOG_DBG(GAME, 1, "%s:%d", function, line);
}

// The race's loop script of the race type.
IScriptResource* newLoopScriptResource(int32_t raceType)
{
    return new cCindervaleLoopScriptResource(raceType);
}

} // namespace

void cCindervale::initRace(int32_t)
{
    // Remembered before killMenu takes the menu down, because the answer is needed long
    // afterwards: the load callback uses it to decide on a countdown, and initCountdown to decide
    // whether that countdown starts paused.
    raceStartedFromMenu = menuActive;
    if (menuActive)
        killMenu();
    initRaceNew();
}

void cCindervale::initRaceNew()
{
    // Cleared here, as playerInputComponent is below, so that pointers from an earlier race are
    // not taken for this one's. initSplitScreenInput tests the input pointer, and
    // placeOnStartPoint does nothing for a NULL car.
    splitScreenPlayerCar = nullptr;
    tCindervaleMenuScriptData* menu = cindervaleRaceMenuData(menuScriptComponent);
    if (menu) {
        menu->lobbyStartRace = 0;
        menu->lobbyState = 0;
    }
    playerInputComponent = nullptr;
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
        input->captureMouse();
    if (options)
        options->setActivateDepthOfFieldSetting(1);

    carLayersForRace = 1;
    initCarRenderLayers();
    fillRenderTargetList();

    createRaceConfig();
    // Without a menu block the game type is 0, so a race started directly is read by
    // loadRaceConfig. Types 1 and 2 go through their own set-up, given the same path. This has to
    // come before the environment and level names are read from raceConfig below.
    const int32_t gameType = menu ? menu->gameType : 0;
    if (gameType == 1)
        initFreePlayRaceConfigResource(raceIniPath);
    else if (gameType == 2)
        initLanGameRaceConfigResource(raceIniPath);
    else
        loadRaceConfig(raceIniPath);

    cCindervaleRaceConfig* config = configOf(raceConfig);
    if (auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER)) {
        char path[160];
        // An environment named "dusk" gives ini\environment\dusk.ini. A missing configuration or
        // name gives NULL.ini, which keeps a null pointer out of the format call. A path over 159
        // characters is cut, not overrun.
        std::snprintf(path, sizeof(path), "ini\\environment\\%s.ini",
                      config && config->getEnvironment() ? config->getEnvironment() : "NULL");
        // The resource's own load() is called later, in loadRaceLevel, after the level has been
        // registered in it under the name "level".
        environmentConfig = loader->load(path);
    }
    loadRaceLevel();
}

// Queues the level and sets it up while it loads; the race itself is put together in
// animatedLevelLoadFinished. It relies on raceConfig, environmentConfig and renderTargetList,
// which initRaceNew prepares beforehand.
void cCindervale::loadRaceLevel()
{
    cCindervaleRaceConfig* config = configOf(raceConfig);
    const char* levelName = config && config->getLevel() ? config->getLevel() : "NULL";
    std::snprintf(levelPath, sizeof(levelPath), "levels/%s.kvl", levelName);
    auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
    // Without a loader the callback is not queued, so nothing of the race is assembled and
    // gameInitFinished is not set from here.
    if (!loader) {
        LOG_ERR(GAME, "No level loader: the race level <%s> cannot load.", levelPath);
        return;
    }
    if (dependencyGraph)
        dependencyGraph->queueLink(rootTimer(), loader, 1, 0);
    // The game object travels as the callback's plain argument and is cast back there, so it has
    // to outlive the loading.
    cLevel* level = loader->queueLevel(levelPath, animatedLevelLoadFinished, this, nullptr);
    cindervaleRaceLevel = level;
    // The graph's compression keeps nodes behind the root, so the level goes on loading when the
    // graph is compressed before it has finished (a race started by init).
    if (dependencyGraph && level)
        dependencyGraph->queueLink(rootTimer(), level, 1, 0);
    if (environmentConfig) {
        // Registered before load() so that the name "level" already stands for this race's level
        // when the environment file is processed.
        environmentConfig->addBaseNamed("level", level);
        environmentConfig->load();
    }

    // The last entry always stays NULL: a longer list in the race file loses its tail.
    for (const char*& group : activeGroups)
        group = nullptr;
    // True for race type 3 on level_01 alone. It adds the "manycars" group below and makes the
    // load callback call createAllCars.
    manyCarsMode = raceType == 3 && std::strcmp(levelName, "level_01") == 0;
    // One entry is held back for the closing NULL and one more for "manycars" when that group will
    // be added. If MAX_ACTIVE_GROUPS were 16, the race file could fill 15 entries, or 14 in that
    // mode.
    const size_t room = MAX_ACTIVE_GROUPS - 1 - (manyCarsMode ? 1 : 0);
    const size_t listed = config ? config->getNActiveGroups() : 0;
    if (listed > room)
        LOG_WRN(GAME, "<%s> names %zu active groups: only the first %zu are active.", raceIniPath, listed, room);
    // NONE stands until the group is found, so a race without it does not keep the index from the
    // race before.
    hitThePolesGroupIndex = NONE;
    size_t count = 0;
    // Two counters are needed because unnamed entries are skipped: i walks the race file's list
    // and count the filled part of activeGroups.
    for (size_t i = 0; i < listed && count < room; ++i) {
        const char* name = config->getActiveGroupName(static_cast<uint16_t>(i));
        if (!name)
            continue;
        // The index kept is the position in activeGroups, not in the race file. If the file's
        // entry 0 has no name and entry 1 is "hit_the_poles", the index is 0.
        if (std::strcmp(name, "hit_the_poles") == 0)
            hitThePolesGroupIndex = static_cast<uint8_t>(count);
        activeGroups[count++] = name;
    }
    if (manyCarsMode)
        activeGroups[count++] = "manycars";

    // Tested this late so that the group list, manyCarsMode and the pole index are set for this
    // race even when no level was queued.
    if (!level)
        return;
    level->setActiveGroups(activeGroups);
    level->setRenderTargets(renderTargetList);
    level->setCameraContainer(cameraContainer);
    if (tCindervaleMenuScriptData* menu = cindervaleRaceMenuData(menuScriptComponent))
        level->setProgressPointer(&menu->loadingProgress);
    level->setSpacePartitionManager(kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER));
}

// Runs when the queued level has finished loading and builds the race on it. The order matters:
// the loop script needs the pause node, placing and countdown need the cars, and
// relinkAfterLevelLoad needs the nodes already in the graph. A new step belongs after whatever it
// reads and before the relinking if it adds graph nodes.
void cCindervale::animatedLevelLoadFinished(ILevel* level, void* argument)
{
    auto* game = static_cast<cCindervale*>(argument);
    if (!KV_ASSERT_AS(GAME, game != nullptr, "game != NULL"))
        return;
    cindervaleRaceLevel = level;
    progress(__FUNCTION__, __LINE__);
    game->initPauseNode();
    game->initLoopScript();
    game->initDynamicObjects();
    game->initSunObject();
    game->initColorDisplay();
    progress(__FUNCTION__, __LINE__);
    game->initSimblockLights();
    game->initHud();
    game->initFakePostEffectScript();

    if (game->cubeRenderTarget) {
        if (auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER))
            materials->setReflectionTexture(kernelSingleton<ITexture>(ClassID::PLACEHOLDER_TEXTURE1));
        // Each main target draws the placeholder as its own cube target's picture.
        ITexture* cube = game->cubeRenderTarget->getTexture();
        if (game->mainRenderTarget)
            game->mainRenderTarget->setSubstituteTexture(cube);
        if (game->splitScreenPlayerOneMainRenderTarget)
            game->splitScreenPlayerOneMainRenderTarget->setSubstituteTexture(cube);
        // The second player's view takes its picture from its own cube target, so both
        // split-screen targets must exist. The other two views share the first cube target.
        if (game->splitScreenPlayerTwoMainRenderTarget && game->splitScreenCubeRenderTarget)
            game->splitScreenPlayerTwoMainRenderTarget->setSubstituteTexture(game->splitScreenCubeRenderTarget->getTexture());
    }
    game->initAutoReplay();
    progress(__FUNCTION__, __LINE__);

    game->initAiGraph();
    game->initPlayerCar();
    if (game->options && game->options->getSplitScreen())
        game->initSplitScreenPlayerCar();
    game->initAiCars();
    game->initOnlineCars();
    if (game->manyCarsMode)
        game->createAllCars();
    progress(__FUNCTION__, __LINE__);

    // A starting value for one player; with split screen, initSplitScreenInput below replaces it
    // by the joined input's index, so it must not be moved after that call.
    if (game->cameraContainer)
        game->cameraContainer->setDefaultInputIndex(game->playerCameraInputIndex);
    game->placePlayerCarOnStartPoint();
    if (game->options && game->options->getSplitScreen()) {
        game->placeSplitScreenCarOnStartPoint();
        game->initSplitScreenInput();
    }
    // A race the options start directly counts down as well: without the countdown's START the
    // race mode never begins and no finish is ever recorded.
    if (game->raceStartedFromMenu || (game->options && !game->options->getMenu()))
        game->initCountdown();
    // The cameras fixed to the cars stop with the race's pause.
    if (auto* pause = dynamic_cast<cCindervalePause*>(game->pauseNode); pause && game->cameraContainer)
        for (uint8_t i = 0; i < game->cameraContainer->getNumCameras(); ++i)
            if (ICamera* camera = game->cameraContainer->getCamera(i); camera && camera->classId == ClassID::CAMERA_ATTACHED)
                cCindervalePause::registerBase(camera, pause);
    game->initMiniMap();
    if (game->options && game->options->getLensFlare())
        game->initLensFlares();
    game->initReplay();
    progress(__FUNCTION__, __LINE__);

    if (game->menuLoaded)
        game->initCutSceneCameras();
    game->initSummaryScreen();
    game->switchCamera("Player_followCamera0");
    if (tCindervaleMenuScriptData* menu = cindervaleRaceMenuData(game->menuScriptComponent); menu && menu->gameType == 2)
        game->initLanGame();
    if (!game->options || !game->options->getMenuSkip())
        game->initAchievementScript();
    progress(__FUNCTION__, __LINE__);

    game->initAnimatedCameras();
    game->setupRaceMode(game->raceType);
    game->registerReplayObjects();
    if (game->options && game->options->getAnimCurveEditorEnabled())
        game->initAnimCurveEditorCamera();
    game->addIntermediateRenders();
    game->initCarNitroAndCamera();
    game->relinkAfterLevelLoad();
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER)) {
        timer->update();
        timer->update();
    }
    // Set at the end of the assembly, so a reader of the flag finds cars, cameras and race mode in
    // place.
    if (tCindervaleMenuScriptData* menu = cindervaleRaceMenuData(game->menuScriptComponent))
        menu->gameInitFinished = 1;
    LOG_MSG(GAME, "Race on <%s> assembled: %u cars.", game->levelPath, static_cast<unsigned>(game->cars.size()));
}

// Has to run before initLoopScript, which hands this node to the loop script's block and registers
// the script environment with it. initCountdown and the car-fixed cameras use it later too.
void cCindervale::initPauseNode()
{
    auto* node = new cCindervalePause;
    if (dependencyGraph)
        node->insert(dependencyGraph, 1);
    pauseNode = node;
}

// Creates the loop script, then fills its data block with the objects the race already has. Fields
// for things made later are set by their own steps: the countdown by initCountdown, the follow
// camera by initCarNitroAndCamera.
void cCindervale::initLoopScript()
{
    IScriptResource* resource = newLoopScriptResource(raceType);
    cindervaleLoopScriptComponent = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
    if (!cindervaleLoopScriptComponent) {
        // No component has taken the resource yet, so it is still this method's to free. On the
        // normal path it is handed over by setResource.
        delete resource;
        return;
    }
    cindervaleLoopScriptComponent->setName("cindervaleLoopScriptComponent");
    // The script gets its graph and cameras before the component receives the resource, so they
    // are present from the component's first use of it.
    if (auto* script = dynamic_cast<cCindervaleLoopScript*>(resource->getScript())) {
        script->dependencyGraph = dependencyGraph;
        script->bindCameraContainer(cameraContainer);
    }
    cindervaleLoopScriptComponent->setResource(resource);
    loopScript = resource->getScript();
    if (dependencyGraph) {
        dependencyGraph->queueLink(rootTimer(), cindervaleLoopScriptComponent, 1, 0);
        cindervaleLoopScriptComponent->insert(dependencyGraph, 1);
    }
    IScriptEnvironment* environment = loopEnvironment();
    cindervaleLoopScriptStruct = cindervaleRace::memberOf(environment, cCindervaleLoopScriptNativeStruct::NAME);
    cCindervaleLoopScriptNativeStruct::tStruct* loop = loopData();
    // Leaving here also skips the car names, the loading of raceConfigResource and the menu's link
    // to the environment, as these follow the block's set-up.
    if (!loop)
        return;
    loop->profile = profile;
    loop->level = cindervaleRaceLevel;
    loop->cursor = cursor;
    loop->initRace = 1;
    loop->view3dRenderTarget = view3dRenderTarget;
    loop->mainRenderTarget = mainRenderTarget;
    loop->depthRenderTarget = depthRenderTarget;
    loop->shadowRenderTarget = nullptr;
    loop->menuScriptEnvironment = menuScriptComponent ? menuScriptComponent->getEnvironment() : nullptr;
    loop->pauseNode = dynamic_cast<cCindervalePause*>(pauseNode);
    loop->raceMode = raceType;
    cCindervalePause::registerBase(environment, loop->pauseNode);
    // menuLoaded also decides whether the load callback creates the cut-scene cameras, so the two
    // choices have to stay in step.
    loop->carCameraStarted = menuLoaded ? 0 : 2;

    nameRaceCars(1);
    if (raceConfigResource) {
        // The environment is registered under its name before load(), so the race's resource can
        // refer to it while loading.
        raceConfigResource->addBaseNamed("loopScriptEnvironment", environment);
        raceConfigResource->load();
    }
    if (tCindervaleMenuScriptData* menu = cindervaleRaceMenuData(menuScriptComponent))
        menu->loopScriptEnvironment = environment;
}

// Car 0 is the local player; the AI opponents follow from car firstAiCar on (2 when the second
// split-screen player drives car 1). Names live as long as the race: the profile's and the
// configuration's own texts.
void cCindervale::nameRaceCars(uint8_t firstAiCar)
{
    // Needs firstAiCar to be at least 1: car 0 is named separately, and a value of 0 would
    // overwrite it and push the default-name index one past the last car.
    cCindervaleLoopScriptNativeStruct::tStruct* loop = loopData();
    if (!loop)
        return;
    static const char* const DEFAULT_NAMES[cCindervaleLoopScriptNativeStruct::MAX_CARS] = {"PLAYER", "AI 1", "AI 2",
                                                                                         "AI 3", "AI 4"};
    const char* playerName = profile ? profile->getProfileName(cCindervaleProfile::ACTIVE) : nullptr;
    // A profile with an empty name counts as unnamed, so the display falls back to "PLAYER" and
    // not to a blank.
    loop->playerNames[0] = playerName && *playerName ? playerName : DEFAULT_NAMES[0];
    if (firstAiCar > 1)
        loop->playerNames[1] = "PLAYER 2";
    cCindervaleRaceConfig* config = configOf(raceConfig);
    for (uint8_t i = firstAiCar; i < cCindervaleLoopScriptNativeStruct::MAX_CARS; ++i) {
        // Opponents are counted from 0 whatever car they drive. With firstAiCar 2, car 3 is
        // opponent 1: it gets the configuration's name 1 or, if that is missing or empty, "AI 2".
        const auto opponent = static_cast<uint8_t>(i - firstAiCar);
        const char* name = config ? config->getAiOpponentName(opponent) : nullptr;
        loop->playerNames[i] = name && *name ? name : DEFAULT_NAMES[opponent + 1];
    }
}

// Must follow the creation of the cars, since it collects their control environments once; a car
// added afterwards would not be known to the countdown. The node is also given to the pause node
// and the loop script's block, so both must exist by then to receive it.
void cCindervale::initCountdown()
{
    auto* node = new cCindervaleCountdown;
    node->setLoopScriptEnvironment(cindervaleRace::loopEnvironment());
    for (tCarData* car : cars)
        if (car && car->controlComponent)
            node->addCarEnvironment(car->controlComponent->getEnvironment());
    if (dependencyGraph)
        node->insert(dependencyGraph, 1);
    if (auto* pause = dynamic_cast<cCindervalePause*>(pauseNode))
        pause->countdown = node;
    if (cCindervaleLoopScriptNativeStruct::tStruct* loop = loopData())
        loop->countdown = node;
    countdown = node;
    node->start();
    // The race from the menu counts once its cut scene releases the pause; a race the options
    // start directly has no cut scene, so its countdown runs at once.
    if (!raceStartedFromMenu)
        node->paused = 0;
}

namespace {

// Puts the car on start point n, raised by one unit, and tells its control block.
void placeOnStartPoint(cCindervale& game, cCindervale::tCarData* car, uint8_t n)
{
    // Lets the callers pass a car that was not created, such as the second player's when that one
    // is missing.
    if (!car)
        return;
    car->startPoint = n;
    // Origin and an unrotated pose, three rows of four floats, stand in case getStartPoint writes
    // nothing.
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float rotation[12] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    game.getStartPoint(n, position, rotation);
    // The free camera moves along with the car. With split screen the second player is placed
    // last, so the camera ends at that player's start point.
    if (auto* camera = dynamic_cast<IFreeCamera*>(game.freeCamera))
        camera->setPosition(glm::vec4(position[0], position[1], position[2], 1.0f));
    if (car->car) {
        // For a start point at (10, 2, -5) the car is posed at (10, 3, -5), while the control
        // block below gets the unraised (10, 2, -5).
        const float raised[4] = {position[0], position[1] + 1.0f, position[2], 1.0f};
        car->car->setPose(raised, rotation);
    }
    if (cCindervaleCarControlScriptNativeStruct::tStruct* data =
            car->controlComponent ? car->controlComponent->getCarData() : nullptr) {
        data->startPointId = n;
        for (int k = 0; k < 3; ++k)
            data->worldPosition[k] = position[k];
    }
}

// The start point of the local player (offset 1) or of the second split-screen player (2).
uint8_t localStartPoint(cCindervale& game, uint8_t offset)
{
    cCindervaleRaceConfig* config = configOf(game.raceConfig);
    // The local players come after the AI opponents. With three opponents the first player gets
    // point 4 and the second split-screen player point 5; with no configuration they get 1 and 2.
    uint8_t n = static_cast<uint8_t>((config ? config->getNAiOpponent() : 0) + offset);
    tCindervaleMenuScriptData* menu = cindervaleRaceMenuData(game.menuScriptComponent);
    auto* server = gKernel ? dynamic_cast<IGameServer*>(gKernel->instance(ClassID::GAME_SERVER)) : nullptr;
    if (menu && menu->gameType == 2 && server) {
        const uint8_t user = server->getLocalUserId();
        // The lobby's start points count from 0 and the level's from 1, so a stored 0 means point
        // 1. The indexing relies on the five lobby fields lying next to each other in player
        // order, so they must not be reordered or separated. A user id above 4 keeps the point
        // worked out from the configuration.
        if (user <= 4)
            n = static_cast<uint8_t>((&menu->lobbyPlayer0Startpoint)[user] + 1);
    }
    return n;
}

} // namespace

void cCindervale::placePlayerCarOnStartPoint()
{
    placeOnStartPoint(*this, playerCar, localStartPoint(*this, 1));
}

void cCindervale::placeSplitScreenCarOnStartPoint()
{
    placeOnStartPoint(*this, splitScreenPlayerCar, localStartPoint(*this, 2));
}

void cCindervale::initSplitScreenInput()
{
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    // Both cars must have been created first, as their input components are what gets joined. If
    // one is missing the race goes on without the joined input.
    if (!input || !playerInputComponent || !splitScreenPlayerInputComponent) {
        LOG_WRN(GAME, "Split screen without both players' cars: each car keeps its own input.");
        return;
    }
    splitScreenInputComponent = new cCindervaleSplitScreenCarControlScriptInputComponent();
    splitScreenInputComponent->join(splitScreenPlayerInputComponent, playerInputComponent);
    splitScreenInputIndex = input->registerInputComponent(splitScreenInputComponent, 0);
    if (cCindervaleLoopScriptNativeStruct::tStruct* loop = loopData())
        loop->splitScreenInputComponentIndex = splitScreenInputIndex;
    if (!cameraContainer)
        return;
    // Replaces the one-player index that the load callback set shortly before.
    cameraContainer->setDefaultInputIndex(splitScreenInputIndex);
    // The first player's cameras hand the keys to both cars when they become active.
    if (playerCar)
        for (cCindervaleFollowCamera* camera : playerCar->followCameras)
            if (camera)
                cameraContainer->addCamera(camera, splitScreenInputIndex, nullptr);
}

void cCindervale::initCarNitroAndCamera()
{
    // The level is found by name in the effect script, so it must stay a float there; a script
    // without that member is passed over.
    for (tCarData* car : cars)
        if (car && car->effectComponent)
            if (auto* nitro = static_cast<float*>(cindervaleRace::memberOf(car->effectComponent, "nitroLevel")))
                *nitro = 0.0f;
    // Car 0 is the local player's. With no cars, or an empty first entry, the pointer is cleared
    // so that it cannot keep an earlier value.
    if (cCindervaleLoopScriptNativeStruct::tStruct* loop = loopData())
        loop->playerFollowCamera = !cars.empty() && cars[0] ? cars[0]->followCameras[0] : nullptr;
}

// Closes the assembly once the race's objects exist: configuration resources are reloaded, then
// the level-of-detail data is modified and bound, and the graph is compressed last.
void cCindervale::relinkAfterLevelLoad()
{
    if (gConfigResourceRegistry)
        gConfigResourceRegistry->reloadAll();
    if (auto* lods = kernelSingleton<cLodDataContainer>(ClassID::LOD_DATA_CONTAINER)) {
        lods->applyModifiers();
        lods->bindAll();
    }
    if (dependencyGraph) {
        // Sound and physics are put into the graph ahead of compress(), so that the compression
        // takes them in with the race's other nodes.
        if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
            sound->insert(dependencyGraph, 1);
        if (auto* physics = kernelSingleton<IPhysics>(ClassID::PHYSICS))
            physics->insert(dependencyGraph, 1);
        dependencyGraph->compress();
    }
}
