
/*
 * Starts and ends the game: init makes or fetches the parts it needs, applies the settings and
 * enters the menu or a race, and kill undoes this. Settings flow from the options file and the
 * profile into the shared options, from which the resolution, language and draw distance are then
 * read. The order inside init matters, because later steps use the cameras, options and menu
 * script made by earlier ones. Objects made through kernelNew are released in kill, while kernel
 * singletons are only forgotten.
 */
#include "engine/base/ICameraContainer.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/ICursor.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cKvoCarLoader.h"
#include "engine/base/cLocKit.h"
#include "engine/base/cOptions.h"
#include "engine/base/cReplaySystem.h"
#include "engine/base/cTextureLoader.h"
#include "engine/base/cVolumeTextureLoader.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/game/cindervale/cCindervale.h"
#include "engine/game/cindervale/cCindervaleAchievementScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleAiControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMenuUpdaterScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarEffectControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCutSceneScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleDynamicObjectControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleFakePostEffectNativeStruct.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cCindervaleGameWindowScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleHelpScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleLanGameScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleLoopScriptModeNativeStructs.h"
#include "engine/game/cindervale/cCindervalePackageControlScript.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMessageBoxScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleScoringScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/game/cindervale/cCindervaleSimblockLightScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleSmokeParticleScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleSparkEmitterScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptNativeStruct.h"
#include "engine/game/common/castleSetUp.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/IPerspective.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cLoopDependencyNode.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/startup.h"
#include "engine/render/IRender.h"
#include "engine/render/cCameraBase.h"
#include "engine/render/cCameraSunCascaded_v2.h"
#include "engine/render/cCubemapCamera.h"
#include "engine/render/cMenuCamera.h"
#include "engine/render/cReplayRenderComponent.h"
#include "engine/script/cNativeStructContainer.h"
#include "engine/script/replayFactories.h"
#include "engine/sound/ISound.h"
#include "engine/window/cPersp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The running game, set by the constructor and returned by getInstance; NULL while there is none.
cCindervale* cindervale = nullptr;
// A second pointer to the game's camera container, without ownership. init sets it and kill clears
// it after the release.
ICameraContainer* cindervaleCameraContainer = nullptr;
IScriptComponent* cindervaleLoopScriptComponent = nullptr;
void* cindervaleLoopScriptStruct = nullptr;
ILevel* cindervaleRaceLevel = nullptr;

namespace {

// Wraps a constructor in a plain function, so that the table below can hold one pointer type for
// all the structs.
template <class T> NativeStruct* cindervaleMakeStruct()
{
    return new T();
}

// Resolutions of the profile's resolution byte; 2 and 3 are both 1280 x 720.
const uint16_t RESOLUTIONS[][2] = {{800, 450}, {1024, 576}, {1280, 720}, {1280, 720},
                                   {1366, 768}, {1680, 1050}, {1920, 1080}};

// A detail byte of the profile as the options take it: 0 off, 1 high (2), 2 low (1).
bool detailOption(uint8_t value, uint8_t& option)
{
    static const uint8_t MAP[] = {0, 2, 1};
    // An unknown byte leaves option untouched and returns false, so the caller keeps the setting
    // it had. A byte of 1 gives 2, and a byte of 2 gives 1.
    if (value > 2)
        return false;
    option = MAP[value];
    return true;
}

} // namespace

// The order in which init registers them.
const cCindervale::tNativeStructRow cCindervale::NATIVE_STRUCTS[NUM_NATIVE_STRUCTS] = {
    {"cCindervaleLoopScriptStruct", cindervaleMakeStruct<cCindervaleLoopScriptNativeStruct>},
    {"cCindervaleLoopScriptTimeTrialNativeStruct", cindervaleMakeStruct<cCindervaleLoopScriptTimeTrialNativeStruct>},
    {"cCindervaleLoopScriptMarathonNativeStruct", cindervaleMakeStruct<cCindervaleLoopScriptMarathonNativeStruct>},
    {"cCindervaleLoopScriptTimeWindowNativeStruct", cindervaleMakeStruct<cCindervaleLoopScriptTimeWindowNativeStruct>},
    {"cCindervaleLoopScriptDeliveryNativeStruct", cindervaleMakeStruct<cCindervaleLoopScriptDeliveryNativeStruct>},
    {"cCindervaleLoopScriptNeverGiveUpNativeStruct", cindervaleMakeStruct<cCindervaleLoopScriptNeverGiveUpNativeStruct>},
    {"cCindervaleLoopScriptHitThePolesNativeStruct", cindervaleMakeStruct<cCindervaleLoopScriptHitThePolesNativeStruct>},
    {"cCindervaleLoopScriptSuddenDeathNativeStruct", cindervaleMakeStruct<cCindervaleLoopScriptSuddenDeathNativeStruct>},
    {"cCindervaleLoopScriptRaceNativeStruct", cindervaleMakeStruct<cCindervaleLoopScriptRaceNativeStruct>},
    {"cCindervaleLoopScriptRunOutNativeStruct", cindervaleMakeStruct<cCindervaleLoopScriptRunOutNativeStruct>},
    {"cCindervaleLoopScriptKnockoutNativeStruct", cindervaleMakeStruct<cCindervaleLoopScriptKnockoutNativeStruct>},
    {"cCindervaleMenuScriptNativeStruct", cindervaleMakeStruct<cCindervaleMenuScriptNativeStruct>},
    {"cCindervaleMenuUpdaterScriptNativeStruct", cindervaleMakeStruct<cCindervaleMenuUpdaterScriptNativeStruct>},
    {"cCindervaleAiControlScriptNativeStruct", cindervaleMakeStruct<cCindervaleAiControlScriptNativeStruct>},
    {"cCindervaleCarControlScriptNativeStruct", cindervaleMakeStruct<cCindervaleCarControlScriptNativeStruct>},
    {"cCindervaleCarEffectControlScriptNativeStruct", cindervaleMakeStruct<cCindervaleCarEffectControlScriptNativeStruct>},
    {"cCindervaleSparkEmitterScriptNativeStruct", cindervaleMakeStruct<cCindervaleSparkEmitterScriptNativeStruct>},
    {"cCindervaleHudScriptNativeStruct", cindervaleMakeStruct<cCindervaleHudScriptNativeStruct>},
    {"cCindervaleSmokeParticleScriptNativeStruct", cindervaleMakeStruct<cCindervaleSmokeParticleScriptNativeStruct>},
    {"cCindervalePackageControlScriptNativeStruct", cindervaleMakeStruct<cCindervalePackageControlScriptNativeStruct>},
    {"cCindervaleGameWindowScriptNativeStruct", cindervaleMakeStruct<cCindervaleGameWindowScriptNativeStruct>},
    {"cCindervaleScoringScriptNativeStruct", cindervaleMakeStruct<cCindervaleScoringScriptNativeStruct>},
    {"cCindervaleHelpScriptNativeStruct", cindervaleMakeStruct<cCindervaleHelpScriptNativeStruct>},
    {"cCindervaleCutSceneScriptNativeStruct", cindervaleMakeStruct<cCindervaleCutSceneScriptNativeStruct>},
    {"cCindervaleSummaryScreenScriptNativeStruct", cindervaleMakeStruct<cCindervaleSummaryScreenScriptNativeStruct>},
    {"cCindervaleSimblockLightScriptNativeStruct", cindervaleMakeStruct<cCindervaleSimblockLightScriptNativeStruct>},
    {"cCindervaleFakePostEffectNativeStruct", cindervaleMakeStruct<cCindervaleFakePostEffectNativeStruct>},
    {"cCindervaleLoopScriptTutorialNativeStruct", cindervaleMakeStruct<cCindervaleLoopScriptTutorialNativeStruct>},
    {"cCindervaleLanGameScriptNativeStruct", cindervaleMakeStruct<cCindervaleLanGameScriptNativeStruct>},
    {"cCindervaleDynamicObjectControlScriptNativeStruct", cindervaleMakeStruct<cCindervaleDynamicObjectControlScriptNativeStruct>},
    {"cCindervaleAchievementScriptNativeStruct", cindervaleMakeStruct<cCindervaleAchievementScriptNativeStruct>},
    {"cCindervaleFollowCameraNativeStruct", cindervaleMakeStruct<cCindervaleFollowCameraNativeStruct>},
    {"cCindervaleMessageBoxScriptNativeStruct", cindervaleMakeStruct<cCindervaleMessageBoxScriptNativeStruct>},
};

cCindervale::cCindervale()
{
    classId = ClassID::GAME;
    perspective = nullptr;
    view = nullptr;
    if (gLog)
        gLog->setFieldMask(ILog::FIELD_TEXT);
    // Reports a second game but does not stop it: the new one takes over the pointer.
    KV_ASSERT_AS(GAME, cindervale == nullptr, "cindervale == NULL");
    cindervale = this;
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setWrapTime(0.01f);
}

cCindervale::~cCindervale()
{
    // Runs first, so that getInstance still answers during the teardown. The pointer is cleared
    // only if it is still this game's, which leaves that of a newer game alone.
    kill();
    if (cindervale == this)
        cindervale = nullptr;
}

cCindervale* cCindervale::getInstance()
{
    return cindervale;
}

// Returns -1 when the option is absent and 0 when no number follows it: "-activeProfile=3" gives
// 3, "-activeProfile=x" gives 0. A negative number is returned as it is, and init treats it like
// an absent option.
int32_t cCindervale::readActiveProfile(const char* text)
{
    const char* at = text ? std::strstr(text, "-activeProfile=") : nullptr;
    if (!at)
        return -1;
    int32_t id = 0;
    if (std::sscanf(at, "-activeProfile=%d", &id) != 1)
        id = 0;
    return id;
}

void cCindervale::registerNativeStructs()
{
    auto* container = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    for (const tNativeStructRow& row : NATIVE_STRUCTS) {
        // A row may have no maker; it is logged and passed over, and the rows after it are still
        // registered.
        if (!row.make) {
            LOG_DBG(GAME, 1, "<%s> is not built: not registered.", row.name);
            continue;
        }
        // A game made again in the same run finds its descriptors there.
        if (!container || container->findStruct(row.name))
            continue;
        container->registerStruct(row.make(), row.name);
    }
}

void cCindervale::installFactories()
{
    if (!gKernel)
        return;
    // factory() hands out the kernel's own slot, so the assignment replaces what is made for this
    // class id from here on.
    gKernel->factory(ClassID::CAR_SCRIPT_COMPONENT) = kernelFactory<cCindervaleScriptComponent>;
    // Every object made from now on can be recorded and played back.
    useReplayTransforms();
    useReplayScriptEnvironments();
    useReplayRenderComponents();
}

// A second call without a kill in between ends the first run before it starts afresh. Most kernel
// parts are tested for NULL before use, so a missing one drops its step and the start goes on.
void cCindervale::init(const char* commandText, IPerspective* newPerspective, IWindowComponent* newView)
{
    if (initialised)
        kill();
    // Set before the work begins, so kill does its full teardown even if init was left early.
    initialised = true;

    // 1, 2: the command line and what the log shows.
    std::free(commandLine);
    // A private copy, which kill frees. An empty text becomes NULL, so the later searches need
    // only test for that.
    commandLine = commandText && *commandText ? duplicateString(commandText) : nullptr;
    if (gLog) {
        if (commandLine && std::strstr(commandLine, "-autousertest")) {
            gLog->setKindMask(ILog::KIND_TRIGGER);
            gLog->setFieldMask(ILog::FIELD_KIND | ILog::FIELD_TEXT);
        } else {
            // Everything but trigger messages for a developer (the debug keys on); a player's
            // console keeps what the player acts on, without the trace of debug lines and of the
            // render targets' echoes.
            auto* gameOptions = kernelSingleton<cOptions>(ClassID::OPTIONS);
            const bool developer = gameOptions && gameOptions->getDebugBindsEnabled();
            // 0xFFFFFEFF has every bit set but 0x100. The player's mask also clears the debug and
            // echo bits.
            gLog->setKindMask(developer ? 0xFFFFFEFFu : 0xFFFFFEFFu & ~(ILog::KIND_DBG | ILog::KIND_ECHO));
            gLog->levelEnabled[1] = developer ? 1 : 0;
        }
    }
    // 3 to 5.
    width = 1024;
    // Start values for both sides; getResolution further down replaces them when there are
    // options.
    height = 768;
    registerNativeStructs();
    installFactories();

    // 6: the kernel members.
    dependencyGraph = kernelSingleton<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
    options = kernelSingleton<cOptions>(ClassID::OPTIONS);
    textureLoader = kernelSingleton<cTextureLoader>(ClassID::TEXTURE_LOADER);
    volumeTextureLoader = kernelSingleton<cVolumeTextureLoader>(ClassID::VOLUME_TEXTURE_LOADER);
    // Made for this game and released in kill, unlike the singletons fetched just before it.
    carLoader = kernelNew<cKvoCarLoader>(ClassID::KVO_CAR_LOADER);
    view = newView;
    perspective = newPerspective;

    // 7, 8: files, replays, cars and sound.
    if (auto* files = kernelSingleton<IFileManager>(ClassID::FILE_MANAGER))
        files->setRootDirectory("");
    // The save data is optional. If it is also a graph node it is linked behind the root timer.
    if (IBase* saveData = gKernel ? gKernel->instance(ClassID::PROFILE) : nullptr; saveData && dependencyGraph)
        if (auto* node = dynamic_cast<IDependencyNode*>(saveData))
            dependencyGraph->queueLink(rootTimer(), node, 1, 0);
    if (auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM))
        replay->setFileName("replay.dat");
    if (carLoader)
        carLoader->setCarDir("cars");
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND)) {
        sound->setSoundDirectory("sound");
        // The cues come from the sound description of the sound folder; no bank is read.
        sound->setSoundBank(nullptr);
        sound->init();
    }

    // 9: cameras.
    cameraContainer = kernelNew<ICameraContainer>(ClassID::CAMERA_CONTAINER);
    // Published before initFreeCamera, which adds the first camera to this container.
    cindervaleCameraContainer = cameraContainer;
    initFreeCamera();

    // 10 to 13: options, key bindings, profile, language.
    auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER);
    if (loader) {
        // The loader returns a config resource; setBase names the object that receives the values
        // and load() then applies them. That order is needed, as load() has no other target.
        optionsConfig = loader->load(optionsFilePath);
        if (optionsConfig) {
            optionsConfig->setBase(options);
            optionsConfig->load();
        }
    }
    initKeyBindings();
    profile = new cCindervaleProfile;
    profile->load();
    // Ids above 255 are held at 255 because the profile takes one byte: 300 becomes 255. Without
    // the option the profile keeps its own choice.
    if (const int32_t id = readActiveProfile(commandLine); id >= 0)
        profile->setActiveProfile(static_cast<uint8_t>(id < 256 ? id : 255));
    applyProfileOptions();
    // Applied a second time because the profile has just written into the same options: where both
    // name a setting, the options file wins.
    if (optionsConfig)
        optionsConfig->load();
    if (options) {
        if (auto* kit = kernelSingleton<cLocKit>(ClassID::LOC_KIT); kit && options->getLanguageFileName())
            kit->loadLanguageFile(options->getLanguageFileName());
        // Read after both sources have been applied, so the targets and the cursor made later use
        // the final size.
        options->getResolution(&width, &height);
    }

    // 14: wiring, targets, shaders, menu script.
    linkNetworkNodes();
    initPhysicsGroups();
    initWindowAndSolver();
    initRenderTargets();
    initShaders();
    initMenuScript();

    // 15 to 17.
    auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER);
    if (cameraContainer)
        cameraContainer->setSpacePartitionManager(scene);
    // The draw distance also has to wait for the options to be complete.
    if (scene && options)
        scene->setFloatSetting(options->getDrawDistance());
    initShadowMode();
    if (auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL); global && global->isFullScreen())
        if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER))
            renderer->setFullscreen(true);

    // 18: the menu, or a race at once.
    if (!options || options->getMenu())
        initMenu();
    else
        initRace(0);

    // 19 to 21.
    linkGraphAfterStart();
    // Needs the final width and height and the menu script, which receives the cursor.
    initCursor();
    // Both updates follow the loading, so the second one spans just the gap since the first, and
    // the time spent loading does not count as a frame.
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER)) {
        timer->update();
        timer->update();
    }
    // A game that has already said it ends (its menu file missing) did not start.
    if (!endingOverMissingContent)
        LOG_MSG(GAME, "Cindervale started at %u x %u.", width, height);
}

// Copies the active profile's video settings into the options. A byte outside its range changes
// nothing, so the value already there stays.
void cCindervale::applyProfileOptions()
{
    if (!options || !profile)
        return;
    options->setMotionBlur(profile->getVideoMotionBlur() != 0);
    options->setDepthOfField(profile->getVideoDOF() != 0);
    // The limit is the number of rows in RESOLUTIONS and must grow with it. Byte 4 selects 1366 x
    // 768.
    if (const uint8_t resolution = profile->getVideoResolution(); resolution < 7)
        options->setResolution(RESOLUTIONS[resolution][0], RESOLUTIONS[resolution][1]);
    // Shared by the three calls below; it is read only after detailOption has returned true and
    // written it.
    uint8_t value = 0;
    if (detailOption(profile->getVideoShadowDetail(), value))
        options->setShadow(value);
    if (detailOption(profile->getVideoReflectionDetail(), value))
        options->setRealReflection(value);
    if (detailOption(profile->getVideoParticleDetail(), value))
        options->setParticles(value);
    // One factor serves both arguments: a draw distance byte of 1 gives 1.5 twice.
    static const float LOD[] = {1.0f, 1.5f, 2.0f};
    if (const uint8_t distance = profile->getVideoDrawDistance(); distance < 3)
        options->setLodModifiers(LOD[distance], LOD[distance]);
}

// Makes the free camera and hooks it to the graph, the input, the camera container and its ini
// file. If it cannot be made, none of this happens and freeCamera stays NULL.
void cCindervale::initFreeCamera()
{
    freeCamera = kernelNew<cCameraBase>(ClassID::CAMERA_FREE);
    if (!freeCamera)
        return;
    if (dependencyGraph)
        freeCamera->insert(dependencyGraph, 1);
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    // Comes before addCamera, which is given the index returned here.
    if (input && freeCamera->getInputComponent())
        freeCameraInputIndex = input->registerInputComponent(freeCamera->getInputComponent(), 0);
    if (cameraContainer)
        cameraContainer->addCamera(freeCamera, freeCameraInputIndex, "freeCamera");
    if (auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER)) {
        freeCameraConfig = loader->load("ini\\camera_free.ini");
        if (freeCameraConfig) {
            freeCameraConfig->setBase(freeCamera);
            freeCameraConfig->load();
        }
    }
}

// Undoes initFreeCamera. The graph, the input and the container let go of the camera before it is
// released, as each was given a pointer to it or to its input component.
void cCindervale::releaseFreeCamera()
{
    if (freeCamera) {
        if (dependencyGraph)
            freeCamera->remove(dependencyGraph);
        if (auto* input = kernelSingleton<IInput>(ClassID::INPUT); input && freeCamera->getInputComponent())
            input->unregisterInputComponent(freeCamera->getInputComponent());
        if (cameraContainer)
            cameraContainer->removeCamera(freeCamera);
        releaseObject(freeCamera);
        freeCamera = nullptr;
    }
    releaseObject(freeCameraConfig);
    freeCameraConfig = nullptr;
    // The old index belongs to a registration that no longer exists.
    freeCameraInputIndex = NONE;
}

void cCindervale::initCursor()
{
    cursor = createCastleCursor("custom/cursor", perspective);
    if (!cursor)
        return;
    // The game's own size serves in a window; in full screen getScreenSize replaces it, because
    // the cursor is then scaled to the screen.
    uint16_t screenWidth = width, screenHeight = height;
    auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL);
    if (global && global->isFullScreen())
        global->getScreenSize(screenWidth, screenHeight);
    // The cursor has its natural size at a width of 1366; a width of 1920 gives a scale of about
    // 1.41 and 683 gives 0.5.
    cursor->setScale(static_cast<float>(screenWidth) / 1366.0f);
    if (menuScript)
        menuScript->setCursor(cursor);
}

void cCindervale::killCursor()
{
    // The menu script must drop its pointer before the cursor is destroyed.
    if (menuScript)
        menuScript->setCursor(nullptr);
    destroyCastleCursor(cursor, perspective);
}

// Called by the destructor, and by init when the game is already running. The flag makes a
// repeated call return at once. Users go before what they use: first the race and the menu, then
// the targets, and the cameras last.
void cCindervale::kill()
{
    if (!initialised)
        return;
    initialised = false;

    // Goes first, while the profile, the targets and the cameras are all still there.
    releaseRace();
    killCursor();
    std::free(commandLine);
    commandLine = nullptr;
    unlinkGraphAtKill();
    unlinkNetworkNodes();
    // The menu ends before killMenuScript takes away the script behind it.
    if (menuActive)
        killMenu();
    killMenuScript();
    // What the main targets' kill leaves goes first, while the targets it links to still exist.
    killSplitScreenAndShadowTargets();
    killRenderTargets();
    delete profile;
    profile = nullptr;
    releaseObject(optionsConfig);
    optionsConfig = nullptr;
    // The options belong to the kernel, so the pointer is just dropped. This is why the sun
    // camera's step below fetches them again instead of using the member.
    options = nullptr;

    if (sunCamera) {
        if (auto* kernelOptions = kernelSingleton<cOptions>(ClassID::OPTIONS))
            kernelOptions->removeSunCamera(sunCamera);
        // Has to come before releaseFreeCamera, as the free camera passed here must still exist.
        sunCamera->setMainCamera(freeCamera);
        if (dependencyGraph)
            sunCamera->remove(dependencyGraph);
    }
    // The container is told to forget the listener before it is deleted, or it would be left
    // calling a dead object.
    if (cameraContainer)
        cameraContainer->setFirstCameraListener(nullptr);
    delete sunCameraListener;
    sunCameraListener = nullptr;
    // Needs the camera container to take the camera out, so it stands before the container's
    // release.
    releaseFreeCamera();
    releaseObject(carLoader);
    carLoader = nullptr;
    textureLoader = nullptr;
    volumeTextureLoader = nullptr;
    releaseObject(cameraContainer);
    cameraContainer = nullptr;
    // Cleared together with the member, so that code using the global does not reach a released
    // container.
    cindervaleCameraContainer = nullptr;
    if (cubeMapCamera) {
        // The graph gives up the node before the object goes; the menu camera follows the same
        // order.
        if (dependencyGraph)
            cubeMapCamera->remove(dependencyGraph);
        releaseObject(cubeMapCamera);
        cubeMapCamera = nullptr;
    }
    if (menuCamera) {
        if (dependencyGraph)
            menuCamera->remove(dependencyGraph);
        releaseObject(menuCamera);
        menuCamera = nullptr;
    }
    // Already out of the graph and the options since the block further up, so nothing remains here
    // but the release.
    releaseObject(sunCamera);
    sunCamera = nullptr;
    unregisterKeyBindings();
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->deinit();
    // Removes just the link from the perspective to the history manager. The perspective came from
    // init's caller and is not released here; without either node there is nothing to unlink.
    if (dependencyGraph)
        if (auto* history = dynamic_cast<IDependencyNode*>(gKernel ? gKernel->instance(ClassID::HISTORY_MANAGER) : nullptr))
            if (auto* node = dynamic_cast<IDependencyNode*>(perspective))
                dependencyGraph->removeLink(node, history);
}
