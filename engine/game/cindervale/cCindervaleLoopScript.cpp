/*
 * Drives a race frame by frame from its cut scene through the intro camera and mode setup to play,
 * restart and quit. Nearly all state sits in the tStruct block that createEnvironment makes and
 * step fetches again each frame; the script object itself keeps the camera container, the TV
 * camera lists and the reverb indices. Small counters such as cutSceneStarted and carCameraStarted
 * go from 0 to 2 and decide which stage a frame works on. The race modes are subclasses picked by
 * makeScript, and they join in through initGameMode, startGameMode, stepGameMode and killGameMode.
 */
#include "engine/game/cindervale/cCindervaleLoopScript.h"

#include "engine/base/ICamera.h"
#include "engine/base/ICameraContainer.h"
#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cNearData.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cOptions.h"
#include "engine/base/cTransform.h"
#include "engine/base/cReplaySystem.h"
#include "engine/game/cindervale/cCindervale.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cCindervaleGPS.h"
#include "engine/game/cindervale/cCindervaleMiniMap.h"
#include "engine/game/cindervale/cCindervaleGameWindowScript.h"
#include "engine/game/cindervale/cCindervaleMessageBoxScript.h"
#include "engine/game/cindervale/cCindervaleCountdown.h"
#include "engine/game/cindervale/cCindervalePause.h"
#include "engine/game/cindervale/cCindervaleLoopScriptLapModes.h"
#include "engine/game/cindervale/cCindervaleLoopScriptTimedModes.h"
#include "engine/game/cindervale/cCindervaleLoopScriptTrackModes.h"
#include "engine/game/cindervale/cCindervaleLoopScriptTutorial.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleHudLoader.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cAnimatedCamera.h"
#include "engine/base/IScriptComponent.h"
#include "engine/sound/ISound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {


constexpr uint32_t ARRAY_CAPACITY = 500;

// The slot is not checked, so callers keep it within 0 to MAX_CARS - 1. They test the result as
// well, since a slot may hold no car.
cCindervaleCarControlScriptNativeStruct::tStruct* cindervaleLoopCarOf(cCindervaleLoopScript::tStruct* loop, int slot)
{
    return static_cast<cCindervaleCarControlScriptNativeStruct::tStruct*>(loop->carControlScriptNativeStructs[slot]);
}

IRenderComponent* cindervaleLoopRenderOf(IObject* object)
{
    // A null object, a missing component and a component of another class all end as null, so
    // callers need one test only.
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

void setObjectShown(IObject* object, bool shown)
{
    if (IRenderComponent* render = cindervaleLoopRenderOf(object))
        render->setHidden(!shown);
}

// A car's part and everything its object tree holds: the body, glass and shadow a car shows hang
// below its chassis, which draws nothing of its own.
void showObjectTree(ILevel* level, IObject* object, bool shown)
{
    // Ends the recursion on an empty child and lets callers pass a part the car does not have.
    if (!object)
        return;
    // With a level at hand the change goes through it; without one only the render component's
    // hidden flag is set.
    if (level)
        shown ? level->showObject(object) : level->hideObject(object);
    else
        setObjectShown(object, shown);
    // An object without a tree component is a leaf: tree is null and the loop does not run.
    auto* tree = dynamic_cast<cObjectTreeComponent*>(object->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
    for (uint16_t i = 0; tree && i < tree->getNChild(); ++i)
        showObjectTree(level, tree->getChild(i), shown);
}

} // namespace

IScriptResource* cCindervaleLoopScript::newGameWindowResource()
{
    return new cCindervaleGameWindowScriptResource;
}

IScriptResource* cCindervaleLoopScript::newMessageBoxResource()
{
    return new cCindervaleMessageBoxScriptResource;
}

// The makers are held in variables that start with the defaults above, so another maker can be
// assigned without changing the code that calls them.
cCindervaleLoopScript::tResourceMaker cCindervaleLoopScript::gameWindowResourceMaker = newGameWindowResource;
cCindervaleLoopScript::tResourceMaker cCindervaleLoopScript::messageBoxResourceMaker = newMessageBoxResource;

cCindervaleLoopScript::cCindervaleLoopScript() = default;
cCindervaleLoopScript::~cCindervaleLoopScript() = default;

// The script reports no blockers: index 0 already answers LINK_INVALID, and a higher index trips
// the assert as well.
uint32_t cCindervaleLoopScript::getBlocker(uint32_t index)
{
    KV_ASSERT_AS(GAME, index == 0, "nBlocker >= index");
    return LINK_INVALID;
}

uint32_t cCindervaleLoopScript::getDependent(uint32_t index)
{
    KV_ASSERT_AS(GAME, index == 0, "nDependent >= index");
    return LINK_INVALID;
}

cCindervaleLoopScript::tStruct* cCindervaleLoopScript::structOf(IScriptEnvironment* environment)
{
    return cindervaleParameter<tStruct>(environment, STRUCT_NAME);
}

// The HUD block comes back untyped; its fields are looked up by name with cindervaleMember, which
// ties this code to the names and not to the layout.
void* cCindervaleLoopScript::hudOf(tStruct* loop)
{
    return loop ? cindervaleParameter<void>(loop->hudEnvironment, HUD_STRUCT_NAME) : nullptr;
}

IScriptEnvironment* cCindervaleLoopScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(STRUCT_NAME);
    tStruct* loop = structOf(environment);
    if (!loop)
        return environment;
    // stepIntroCamera looks a camera up only for an index of 0 or more, so -1 stands for no active
    // camera.
    loop->activeCameraIdx = -1;
    for (IScript::tArray* array : {&loop->collidedObjectArray, &loop->objectCollisionTimeArray}) {
        array->nAllocatedElem = ARRAY_CAPACITY;
        array->elemSize = 4;
        array->nElem = 0;
        array->data = std::calloc(ARRAY_CAPACITY, sizeof(void*));
    }
    // setCarVisible returns early when the flag already matches the request. Cars therefore start
    // as visible, or the first request to hide one would be ignored.
    for (int32_t& visible : loop->carVisible)
        visible = 1;
    loop->lastHiddenCar = NO_CAR;
    // -1 makes activatePlayerInput fall back to playerInputComponentIndex.
    loop->splitScreenInputComponentIndex = -1;
    registerGameModeStruct(environment);
    return environment;
}

void cCindervaleLoopScript::deleteEnvironment(IScriptEnvironment* environment)
{
    // The buffers came from calloc in createEnvironment and are freed before the environment is
    // released, because the block that points to them belongs to it.
    if (tStruct* loop = structOf(environment))
        for (IScript::tArray* array : {&loop->collidedObjectArray, &loop->objectCollisionTimeArray}) {
            std::free(array->data);
            array->data = nullptr;
        }
    releaseObject(environment);
}

void cCindervaleLoopScript::init(IScriptEnvironment* environment)
{
    tStruct* loop = structOf(environment);
    if (!loop)
        return;
    // Only the element counts go back to zero; the buffers from createEnvironment are kept for the
    // next race.
    loop->collidedObjectArray.nElem = 0;
    loop->objectCollisionTimeArray.nElem = 0;
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND)) {
        loop->origGlobalVolume = sound->getVolume(0, nullptr);
        static const char* const NAMES[] = {"reverbParam1", "reverbParam2", "reverbParam3", "reverbParam4"};
        // The indices are remembered so that kill can set the same four variables back to zero.
        for (int i = 0; i < 4; ++i)
            reverbVariableIndex[i] = sound->getGlobalVariableIndex(NAMES[i]);
    }
    ILevel* hudLevel = nullptr;
    if (void* hud = hudOf(loop))
        if (ILevel** level = cindervaleMember<ILevel*>(HUD_STRUCT_NAME, hud, "level"))
            hudLevel = *level;
    if (hudLevel)
        if (IObject* backline = hudLevel->getObjectByName("black_backline.004")) {
            IRenderComponent* render = cindervaleLoopRenderOf(backline);
            if (KV_ASSERT_AS(GAME, render != nullptr, "rtmp != NULL") && loop->view3dRenderTarget)
                loop->view3dRenderTarget->addRenderComponent(render);
        }
    static const char* const LABELS[] = {"ai_name_num.%03d", "ai_name.%03d", "ai_score.%03d", "ai2_name_num.%03d"};
    for (int line = 1; line <= MAX_CARS; ++line) {
        for (int j = 0; j < cCindervaleLoopScriptNativeStruct::NUM_STATUS_LABEL_PER_LINE; ++j) {
            char name[32];
            std::snprintf(name, sizeof(name), LABELS[j], line);
            auto* label = static_cast<cCindervaleHudLoader::tLabel*>(findHudLabel(loop, name));
            loop->statusLabels[line - 1][j] = label;
            if (KV_ASSERT_AS(GAME, label != nullptr, "stmp->statusLabels[i][j] != NULL"))
                label->visible = 0;
        }
        char name[32];
        std::snprintf(name, sizeof(name), "black_backline.ai%d", line);
        IObject* bar = hudLevel ? hudLevel->getObjectByName(name) : nullptr;
        // Without a HUD level, or without an object of that name, null is stored here, and
        // setObjectShown accepts it.
        loop->statusLabelsBckObj[line - 1] = bar;
        setObjectShown(bar, false);
    }
    createGameWindows(environment, loop);
    // Race mode 10 is the tutorial, the one mode for which this class sets up the message box;
    // kill tests the same number to take it down again.
    if (loop->raceMode == 10)
        initMessageBoxScript(environment);
}

void cCindervaleLoopScript::step(IScriptEnvironment* environment)
{
    tStruct* loop = structOf(environment);
    if (!loop)
        return;
    // 1: the next unlocked achievement once the player confirmed the last one.
    if (loop->waitForAchievementShowing)
        if (int32_t* key = cindervaleMember<int32_t>(SUMMARY_STRUCT_NAME, loop->summaryScreenData, "returnKeyPressed");
            key && *key) {
            // The key is cleared as it is used, so one press brings one achievement and not
            // another on the following frame.
            loop->showNextAchivement = 1;
            *key = 0;
        }
    stepPauseRequests(loop);
    updateCameraAndSound(loop);
    if (loop->fakePostEffectScriptEnvironemt)
        updateFakePostEffect(loop);
    stepCutSceneAndHelp(environment, loop);
    // What stands above also runs during a pause. The cut scene asks for the pause itself, and its
    // end is noticed in stepCutSceneAndHelp; if that call came after this return, the race could
    // stay paused with nobody left to see the cut scene finish.
    if (loop->paused)
        return;
    // 7: the cut scene starts on the first frame after initialisation.
    if (loop->cutSceneStarted == 0 && loop->initRace == 0) {
        // With a cut scene the state becomes 1 and stepCutSceneAndHelp waits for its running flag
        // to drop to zero. Without one the race screen is shown and the state goes straight to 2.
        // Either way the rest of this frame is skipped.
        if (loop->cutSceneData) {
            setHudVisible(loop, false);
            requestPause(loop, true);
            if (int32_t* running = cindervaleMember<int32_t>("cCindervaleCutSceneScriptNativeStruct", loop->cutSceneData, "running"))
                *running = 1;
            if (int32_t* cutScene = cindervaleMember<int32_t>("cCindervaleSimblockLightScriptNativeStruct",
                                                              loop->simblockLightScriptData, "cutSceneRunning"))
                *cutScene = 1;
            loop->cutSceneStarted = 1;
        } else {
            setHudVisible(loop, true);
            loop->cutSceneStarted = 2;
        }
        return;
    }
    stepAutoReplay(loop);
    stepIntroCamera(loop);
    stepRaceTypeBanner(loop);
    // 12: once per race.
    if (loop->initRace) {
        // The cut scene, the replay and the intro camera all wait for initRace to be zero and are
        // tested further up, so clearing it here lets them begin on the next frame, after the mode
        // has been set up.
        loop->perfectLap = 1;
        initGameMode(environment);
        if (loop->cursor)
            loop->cursor->setVisible(0);
        loop->initRace = 0;
    }
    if (loop->minimap)
        loop->minimap->update();
    stepPlayerHints(loop);
    const cCindervaleCarControlScriptNativeStruct::tStruct* player = cindervaleLoopCarOf(loop, 0);
    // Sampled before stepGameMode, which may finish the car in this very frame. The lap that ends
    // the race then still counts for the perfect lap bonus, while laps driven after it do not.
    const bool finishedBefore = player && player->finished;
    stepGameMode(environment);
    updateCarCollisions(loop);
    updateAiDistances(loop);
    if (loop->carResetTextShowedStatus < 2)
        checkPlayerCarStucked(loop);
    updateCollidedObjects(loop);
    if (loop->gps)
        loop->gps->update();
    // A one-shot request: the flag is cleared after use, so startGameMode runs once for each time
    // it is set, and after the mode's own step of that frame.
    if (loop->startRace) {
        startGameMode(environment);
        loop->startRace = 0;
    }
    stepQuitRequest(environment, loop);
    stepGoneCars(loop);
    stepRestartFade(environment, loop);
    stepNitroAndPerfectLap(loop, finishedBefore);
    stepAchievementsAndProfile(environment, loop);
}

void cCindervaleLoopScript::stepCutSceneAndHelp(IScriptEnvironment* environment, tStruct* loop)
{
    // 4: the help screen closed.
    if (loop->helpScreenShown == 1) {
        // If the field cannot be found, the state stays at 1 and nothing changes.
        int32_t* visible = cindervaleMember<int32_t>("cCindervaleHelpScriptNativeStruct", loop->helpScreenData, "visible");
        if (visible && *visible == 0) {
            requestPause(loop, false);
            loop->helpScreenShown = 2;
            // Once the cut scene has begun, closing the help leads to the pause window and not
            // back into the race: the pause just released is requested again before anything here
            // has acted on the release.
            if (loop->cutSceneStarted) {
                activatePlayerInput(loop);
                requestPause(loop, true);
                showPauseWindow(environment);
            }
        }
    }
    // 5: the cut scene ended.
    if (loop->cutSceneStarted == 1) {
        int32_t* running = cindervaleMember<int32_t>("cCindervaleCutSceneScriptNativeStruct", loop->cutSceneData, "running");
        // A missing running flag counts as ended; otherwise the state would stay at 1 and the race
        // would wait for good.
        if (!running || *running == 0) {
            if (int32_t* cutScene = cindervaleMember<int32_t>("cCindervaleSimblockLightScriptNativeStruct",
                                                              loop->simblockLightScriptData, "cutSceneRunning"))
                *cutScene = 0;
            if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
                sound->playNextMusic();
            setHudVisible(loop, false);
            // The hidden state is also a signal, since stepIntroCamera brings the race screen back
            // only while this value reads 0.
            cindervaleSetNumber(loop->hudEnvironment, "visible", 0.0f);
            loop->cutSceneStarted = 2;
            // The intro camera brings the race screen back as the plane fades. Without one, a race
            // that chose the player's camera already (a LAN race starts while its cut scene ends)
            // shows it now.
            if (loop->carCameraStarted == 2 && !introCamera())
                setHudVisible(loop, true);
            // A cut scene that asked for the pause and let it go within one frame never changed the
            // pause node's applied state, so the countdown, which starts paused, would wait forever.
            if (loop->countdown && loop->pauseNode && !loop->pauseNode->pauseRequested && !loop->pauseNode->pauseApplied)
                loop->countdown->paused = 0;
        }
    }
}

// Plays or records a replay as the options ask, with autoReplayState at 0 before the start, 1
// while running and 2 once a recording has been stopped. It waits for initRace to clear, so
// neither begins before the mode has been set up.
void cCindervaleLoopScript::stepAutoReplay(tStruct* loop)
{
    auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM);
    auto* options = kernelSingleton<cOptions>(ClassID::OPTIONS);
    if (!replay || !options || loop->initRace)
        return;
    const char* autoPlay = options->getReplaySystemAutoPlayReplay();
    // Playback comes first and returns, so a race that replays a file is not recorded at the same
    // time, even when both options are set.
    if (autoPlay && *autoPlay) {
        if (loop->autoReplayState == 0) {
            replay->setFileName(autoPlay);
            replay->play();
            loop->autoReplayState = 1;
        }
        return;
    }
    if (!options->getReplaySystemAutoRecord())
        return;
    if (loop->autoReplayState == 0) {
        char name[160];
        // A race named "coast" is recorded to "replay_coast.dat"; a null name gives "replay_.dat",
        // and a long one is cut at 159 characters.
        std::snprintf(name, sizeof(name), "replay_%s.dat", options->getRaceName() ? options->getRaceName() : "");
        replay->setFileName(name);
        replay->recordNew();
        loop->autoReplayState = 1;
    } else if (loop->autoReplayState == 1 && (loop->restartRace == 1 || loop->quitRace)) {
        // A restart or a quit closes the recording. State 2 matches no branch here, so the race
        // after a restart does not overwrite the file.
        replay->stop();
        loop->autoReplayState = 2;
    }
}

// Null when there is no container, no camera of that name, or one of another class. Callers read
// null as a race without an intro.
cAnimatedCamera* cCindervaleLoopScript::introCamera() const
{
    return dynamic_cast<cAnimatedCamera*>(cameraContainer ? cameraContainer->getCameraByName("carcamera") : nullptr);
}

// Takes carCameraStarted from 0 (not begun) through 1 (intro running) to 2 (player's camera in
// charge). A race without an intro camera goes from 0 to 2 at once. Both stages are tested in one
// call, so an intro that starts here is also stepped here.
void cCindervaleLoopScript::stepIntroCamera(tStruct* loop)
{
    cAnimatedCamera* intro = introCamera();
    ICamera* camera = intro;
    // 9: the intro camera starts.
    if (loop->carCameraStarted == 0 && loop->initRace == 0) {
        if (intro) {
            KV_ASSERT_AS(GAME, camera->classId == ClassID::ANIMATED_CAMERA,
                         "animatedCamera->classId == ClassID::ANIMATED_CAMERA");
            intro->setLoop(0);
            cCindervaleCarControlScriptNativeStruct::tStruct* player = cindervaleLoopCarOf(loop, 0);
            // Parented to the chassis, the intro moves along with the player's car; without a car
            // it gets no parent.
            intro->setParent(player && player->car ? player->car->getChassisObject() : nullptr);
            intro->rewind();
            if (cindervale)
                cindervale->switchCamera("carcamera");
            // The running stage below compares the active camera with the intro in this same call,
            // so the switch is followed up at once and not left to the next frame.
            updateCameraAndSound(loop);
            loop->carCameraStarted = 1;
        } else {
            selectPlayerCamera(loop);
            loop->carCameraStarted = 2;
            // The intro camera brings the race screen back as the cut scene fades; without one the
            // race screen, hidden at the cut scene's end, would stay hidden for the whole race. A
            // cut scene still playing hides it at its end and shows it again there.
            if (loop->cutSceneStarted != 1)
                setHudVisible(loop, true);
        }
        // stepRaceTypeBanner counts these 8 seconds down, which is about 480 frames at 60 per
        // second.
        loop->showRaceTypeTimer = 8.0f;
    }
    // 10: the intro camera runs.
    if (loop->carCameraStarted == 1) {
        // When the plane's factor falls below 0.8 and the race screen is still hidden, the screen
        // returns and the intro is rewound, so its shot begins as the view clears. A missing
        // "visible" value defaults to 1 and leaves everything alone. Once shown, the screen fails
        // the test, so the rewind does not repeat.
        if (auto* nearData = cindervaleMember<cNearData*>("cCindervaleCutSceneScriptNativeStruct", loop->cutSceneData,
                                                          "planeNearData");
            nearData && *nearData && (*nearData)->factor < 0.8f &&
            cindervaleGetNumber(loop->hudEnvironment, "visible", 1.0f) == 0.0f) {
            setHudVisible(loop, true);
            if (intro)
                intro->rewind();
        }
        // The range test comes before the narrowing to uint8_t: -1 would turn into 255. Either
        // value gives null here, which the code below treats as the intro no longer being active.
        ICamera* active = cameraContainer && loop->activeCameraIdx >= 0 && loop->activeCameraIdx < 255
                              ? cameraContainer->getCamera(static_cast<uint8_t>(loop->activeCameraIdx))
                              : nullptr;
        if (intro && active == camera) {
            if (intro->isFinished()) {
                selectPlayerCamera(loop);
                for (int c = 0; c < MAX_CARS; ++c)
                    if (cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleLoopCarOf(loop, c))
                        car->wrongWayTime = -1.0f;
                // The follow camera starts from the intro's current matrix, so the view glides
                // over and does not jump. The matrix is read before the intro loses its parent
                // further down.
                if (loop->playerFollowCamera) {
                    float frame[16] = {};
                    if (cTransform* transform = camera->getTransform())
                        transform->getMatrix(frame);
                    loop->playerFollowCamera->startBlend(frame);
                }
                loop->carCameraStarted = 2;
            }
            activatePlayerInput(loop);
        } else {
            // Some other camera has taken over, so the intro ends without choosing the player's
            // camera over it.
            loop->carCameraStarted = 2;
        }
        if (loop->carCameraStarted == 2 && intro)
            intro->setParent(nullptr);
    }
}

void cCindervaleLoopScript::stepRaceTypeBanner(tStruct* loop)
{
    if (loop->showRaceTypeTimer <= 0.0f)
        return;
    loop->showRaceTypeTimer -= cindervaleFrameSeconds();
    int32_t type = loop->raceMode;
    // In a LAN race the type chosen in the lobby replaces the local raceMode when it can be read.
    if (loop->lanGameScriptData)
        if (int32_t* lobby = cindervaleParameter<int32_t>(loop->menuScriptEnvironment, "lobbyRaceType"))
            type = *lobby;
    const char* name = nullptr;
    switch (type) {
    case 0: name = "RACE"; break;
    case 1: name = "KNOCKOUT"; break;
    case 2: name = "RUN OUT"; break;
    case 10: name = "TUTORIAL"; break;
    case 11: name = "SUDDEN DEATH"; break;
    default:
        // Types without a banner name, such as 4, are logged and leave the HUD text as it is; the
        // timer has already been reduced, so it still runs out.
        KV_ASSERT_AS(GAME, type != cCindervale::NUM_RACE_MODES, "raceType != cCindervale::NUM_RACE_MODES");
        LOG_ASSERT_TEXT(GAME, "FAILED");
        return;
    }
    char* info = cindervaleMember<char>(HUD_STRUCT_NAME, hudOf(loop), "infoText");
    if (!info)
        return;
    char text[128];
    std::snprintf(text, sizeof(text), "%s %s", cindervaleLocText("Race type:"), cindervaleLocText(name));
    cindervaleSetText(info, 128, text);
}

void cCindervaleLoopScript::stepPlayerHints(tStruct* loop)
{
    cCindervaleCarControlScriptNativeStruct::tStruct* player = cindervaleLoopCarOf(loop, 0);
    char* info = cindervaleMember<char>(HUD_STRUCT_NAME, hudOf(loop), "infoText");
    if (!loop->hudEnvironment || !player || !info)
        return;
    if (cindervaleGetNumber(player->scoringEnvironment, "tmpDraftScore") > 0.0f) {
        // The hint needs an empty info line, a key that is not held and a profile that has counted
        // fewer than 10 hints. The count goes up with each hint written, so the tenth is the last.
        if (player->keySpeedMatch == 0.0f && player->speedMatchHelpPrinted == 0 && info[0] == '\0' && loop->profile &&
            loop->profile->getSpeedMatchHintCount() < 10) {
            const char* key = IInput::getKeyName(static_cast<uint32_t>(player->speedMatchKeyCode));
            char text[128];
            std::snprintf(text, sizeof(text), cindervaleLocText("Hold '%s' to use speed match!"), key ? key : "");
            cindervaleSetText(info, 128, text);
            loop->profile->increaseSpeedMatchHintCount();
        }
        // Pressing the key, not seeing the hint, is what stops further hints for this car.
        if (player->keySpeedMatch != 0.0f)
            player->speedMatchHelpPrinted = 1;
    }
    // This message also needs an empty line, so a speed match hint written just above wins the
    // frame.
    if (player->draftingActive > 0.5f && info[0] == '\0')
        cindervaleSetText(info, 128, cindervaleLocText("Drafter behind!"));
}

// A car whose finished value is 100, the LAN block's OUT_OF_RACE, is taken off the track and the
// minimap. This repeats every frame, but setCarVisible returns early after the first time. Other
// nonzero values mean an ordinary finish, and those cars stay.
void cCindervaleLoopScript::stepGoneCars(tStruct* loop)
{
    for (int c = 0; c < MAX_CARS; ++c) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleLoopCarOf(loop, c);
        if (!car || car->finished != 100)
            continue;
        setCarVisible(loop, static_cast<uint32_t>(c), false, true);
        if (car->car)
            car->car->setMode(0);
        cindervaleSetNumber(car->effectScriptEnvironment, "carFlashingVisible", 1.0f);
    }
}

void cCindervaleLoopScript::stepNitroAndPerfectLap(tStruct* loop, bool finishedBefore)
{
    cCindervaleCarControlScriptNativeStruct::tStruct* player = cindervaleLoopCarOf(loop, 0);
    void* hud = hudOf(loop);
    if (!hud || !player || !player->scoringEnvironment)
        return;
    // Above 1000 points the gauge shows full whatever the nitro level is: 1200 points give 1.0,
    // while exactly 1000 still shows nitroLevel.
    if (float* nitro = cindervaleMember<float>(HUD_STRUCT_NAME, hud, "playerNitroLevel"))
        *nitro = cindervaleGetNumber(player->scoringEnvironment, "score") > 1000.0f ? 1.0f : player->nitroLevel;
    auto** contacts = static_cast<IObject**>(player->contactObjects);
    for (int i = 0; contacts && i < player->nContactObjets; ++i) {
        IObject* object = contacts[i];
        auto* physics = object ? dynamic_cast<IPhysicsComponent*>(object->getComponent(IObject::PHYSICS_COMPONENT_SLOT))
                               : nullptr;
        // Only contact with fixed geometry spoils the lap; touching something dynamic does not.
        // The flag stays 0 until the next lap begins.
        if (physics && physics->classId == ClassID::PHYSICS_GEOMETRY_COMPONENT && !physics->isDynamic())
            loop->perfectLap = 0;
    }
    // Going from lap 0 to lap 1 earns nothing because prevLap is still 0. Going from 1 to 2 with
    // perfectLap set turns a score of 2500 into 3500. The new lap starts as perfect whether or not
    // the bonus was paid.
    if (loop->prevLap != 0 && loop->prevLap < player->laps) {
        // Laps the computer drives after the finish earn nothing: the race's score is settled.
        if (loop->perfectLap == 1 && !finishedBefore) {
            IScriptEnvironment* scoring = player->scoringEnvironment;
            cindervaleSetNumber(scoring, "movingScore", 1000.0f);
            cindervaleSetNumber(scoring, "score", cindervaleGetNumber(scoring, "score") + 1000.0f);
            cindervaleSetNumber(scoring, "currEncourageTextIdx", 8.0f);
            cindervaleSetNumber(scoring, "encourageTextTime", 0.0f);
        }
        loop->perfectLap = 1;
    }
    // Stored on every frame that gets this far, so a lap count that falls back to 0 also resets
    // the comparison.
    loop->prevLap = player->laps;
}

void cCindervaleLoopScript::kill(IScriptEnvironment* environment)
{
    tStruct* loop = structOf(environment);
    if (loop && loop->raceMode == 10)
        killMessageBoxScript(environment);
    // The mode is shut down even when the block is missing, so killGameMode has to cope with an
    // environment that has none.
    killGameMode(environment);
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    // Forgetting each index after use makes a second kill skip these variables. The index is
    // dropped even when the sound system is already gone.
    for (uint16_t& index : reverbVariableIndex) {
        if (sound && index != NO_VARIABLE)
            sound->setGlobalVariableByIndex(index, 0.0f);
        index = NO_VARIABLE;
    }
    if (loop)
        killGameWindows(loop);
}

void cCindervaleLoopScript::requestPause(tStruct* loop, bool pause)
{
    // This only notes the wish; pauseApplied on the same node holds the state actually in force,
    // so the two can differ for a while.
    if (loop && loop->pauseNode)
        loop->pauseNode->pauseRequested = pause ? 1 : 0;
}

void cCindervaleLoopScript::activatePlayerInput(tStruct* loop)
{
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (!input || !loop)
        return;
    // A split screen component wins over the player's own unless it is -1. The chosen index is
    // narrowed to uint8_t, so it has to lie within 0 to 255.
    const int32_t index =
        loop->splitScreenInputComponentIndex != -1 ? loop->splitScreenInputComponentIndex : loop->playerInputComponentIndex;
    input->setActiveInputComponent(0, static_cast<uint8_t>(index));
}

void cCindervaleLoopScript::setCarVisible(tStruct* loop, uint32_t carIndex, bool visible, bool alsoMinimap)
{
    if (!KV_ASSERT_AS(GAME, carIndex < 5, "idx < 5"))
        return;
    cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleLoopCarOf(loop, static_cast<int>(carIndex));
    // A request that matches the stored state ends here, before the minimap is reached, so
    // alsoMinimap has an effect only on a call that really changes the car.
    if (!car || (loop->carVisible[carIndex] != 0) == visible)
        return;
    if (alsoMinimap && loop->minimap && car->car)
        loop->minimap->setCarVisible(car->car->getChassisObject(), visible);
    if (car->car) {
        showObjectTree(loop->level, car->car->getChassisObject(), visible);
        // The wheels are fetched and switched one by one, as separate objects beside the chassis
        // tree.
        for (uint8_t wheel = 0; wheel < 4; ++wheel)
            showObjectTree(loop->level, car->car->getWheelObject(wheel), visible);
    }
    // Hiding a finished car also pauses its effects; showing it again does not resume them here.
    if (!visible && car->finished)
        cindervaleSetNumber(car->effectScriptEnvironment, "paused", 1.0f);
    // The loop's flag and the car's own are written together and must stay equal; the early return
    // above relies on the first.
    loop->carVisible[carIndex] = visible ? 1 : 0;
    car->visible = visible ? 1 : 0;
}

void cCindervaleLoopScript::setHudVisible(tStruct* loop, bool visible)
{
    if (!KV_ASSERT_AS(GAME, loop->hudEnvironment != nullptr, "stmp->hudEnvironment != NULL"))
        return;
    // The HUD's own "visible" value is the state, so the view's camera is exchanged only when that
    // value changes. Code that writes the value directly bypasses the exchange.
    int32_t* current = cindervaleParameter<int32_t>(loop->hudEnvironment, "visible");
    if (!current || (*current != 0) == visible)
        return;
    *current = visible ? 1 : 0;
    ICamera* camera = cameraContainer ? cameraContainer->getCameraByName(visible ? "hudCamera" : "hudCamera.001") : nullptr;
    if (camera && loop->view3dRenderTarget)
        loop->view3dRenderTarget->setCamera(camera);
}

// Searches the labels in order for an exact name; the first match wins. The result points into the
// HUD's own array, so it is good only as long as that array stays where it is, and init keeps such
// pointers in statusLabels.
void* cCindervaleLoopScript::findHudLabel(tStruct* loop, const char* name)
{
    void* hud = hudOf(loop);
    auto** labels = cindervaleMember<cCindervaleHudLoader::tLabel*>(HUD_STRUCT_NAME, hud, "labels");
    int32_t* count = cindervaleMember<int32_t>(HUD_STRUCT_NAME, hud, "nLabel");
    if (!labels || !*labels || !count || !name)
        return nullptr;
    for (int32_t i = 0; i < *count; ++i)
        if ((*labels)[i].name && std::strcmp((*labels)[i].name, name) == 0)
            return &(*labels)[i];
    return nullptr;
}

void cCindervaleLoopScript::bindCameraContainer(ICameraContainer* container)
{
    cameraContainer = container;
    // Both lists are emptied first, so binding again does not double the entries and a null
    // container leaves none behind.
    tvCameraNames.clear();
    tvCameras.clear();
    if (!container)
        return;
    for (uint8_t i = 0; i < container->getNumCameras(); ++i) {
        ICamera* camera = container->getCamera(i);
        if (camera && camera->classId == ClassID::CAMERA_TV) {
            const char* name = container->getCameraName(i);
            // A camera without a name gets an empty one, not a skipped entry: the two lists run in
            // parallel, and entry i of one belongs to entry i of the other.
            tvCameraNames.emplace_back(name ? name : "");
            tvCameras.push_back(camera);
        }
    }
}

// Maps a race type to a new script object. Type 3 uses the base class itself, and an unknown
// number gives null.
cCindervaleLoopScript* cCindervaleLoopScriptResource::makeScript(int32_t raceType)
{
    switch (raceType) {
    case 0: return new cCindervaleLoopScriptRace;
    case 1: return new cCindervaleLoopScriptKnockout;
    case 2: return new cCindervaleLoopScriptRunOut;
    case 3: return new cCindervaleLoopScript;
    case 4: return new cCindervaleLoopScriptTimeTrial;
    case 5: return new cCindervaleLoopScriptNeverGiveUp;
    case 6: return new cCindervaleLoopScriptMarathon;
    case 7: return new cCindervaleLoopScriptTimeWindow;
    case 8: return new cCindervaleLoopScriptDelivery;
    case 9: return new cCindervaleLoopScriptHitThePoles;
    case 10: return new cCindervaleLoopScriptTutorial;
    case 11: return new cCindervaleLoopScriptSuddenDeath;
    default: return nullptr;
    }
}

cCindervaleLoopScriptResource::cCindervaleLoopScriptResource(int32_t raceType)
{
    classId = ClassID::SCRIPT_RESURCE;
    if (raceType == cCindervale::NUM_RACE_MODES)
        LOG_ASSERT_TEXT(GAME, "FAILED");
    // An unknown race type leaves script null and trips the assert below, so raceType should be
    // one that makeScript knows.
    script = makeScript(raceType);
    KV_ASSERT_AS(GAME, script != nullptr, "script != NULL");
}
