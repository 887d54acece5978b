/*
 * Plays the menu's load sequences: lists of events that show pictures, open pages, start or stop
 * the game, fade, sleep and change the music. runLoadSequence selects a sequence, and
 * stepLoadSequence passes one event per call to runEvent, which can ask for the same event again
 * while a level or the game is still loading. Sleeps and fades are only set up there, in the
 * activeEvent fields, and stepActiveEvent then carries them through frame by frame.
 * stepLoadSequence does not look at those fields itself, so its caller has to let a running event
 * finish first. During the start-up sequence the frame rate is measured as well, and a low result
 * leads to lower video settings and a restart.
 */
#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cNearData.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/game/cindervale/cCindervale.h"
#include "engine/game/cindervale/cCindervaleMenuScriptInputComponent.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/render/IRender.h"
#include "engine/sound/ISound.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>

namespace {

// The names the finished-event log prints, by event type.
const char* const EVENT_LOG_NAMES[NUM_EVENT_TYPES] = {
    "EVENT_DO_NOTHING",
    "EVENT_LOADIMAGE",
    "EVENT_DELETEIMAGE",
    "EVENT_LOADPAGE",
    "EVENT_KILLMENU",
    "EVENT_INITGAME",
    "EVENT_KILLGAME",
    "EVENT_SLEEP",
    "EVENT_FADEOUT",
    "EVENT_FADEOUT_NITRO_FLAME",
    "EVENT_FADEIN",
    "EVENT_EXIT",
    "EVENT_VIDEOPLAY",
    "EVENT_PLAYMUSIC",
    "EVENT_PAUSEGAME",
    "EVENT_UNPAUSEGAME",
    "EVENT_CREATE_ANIMATED_RACE_LOADING_SCREEN",
    "EVENT_DELETE_ANIMATED_RACE_LOADING_SCREEN",
    "EVENT_CREATE_ANIMATED_GAME_LOADING_SCREEN",
    "EVENT_DELETE_ANIMATED_GAME_LOADING_SCREEN",
    "EVENT_CREATE_ANIMATED_MENU_LOADING_SCREEN",
    "EVENT_DELETE_ANIMATED_MENU_LOADING_SCREEN",
};

// The menu's music: the menu track first, then the race tracks.
const char* const CINDERVALE_MENU_LOAD_SEQUENCE_MUSIC_TRACKS[8] = {"sound/menu.ogg", "sound/002.ogg", "sound/003.ogg", "sound/004.ogg",
                                     "sound/005.ogg",  "sound/006.ogg", "sound/007.ogg", "sound/008.ogg"};

// Without a timer the result is 0, so timed events stand still and the frame-rate estimate is not
// updated.
float frameSeconds()
{
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    return timer ? timer->getDeltaSeconds() : 0.0f;
}

// Twice, so that the next frame's delta does not hold the work done before the event.
void updateTimerTwice()
{
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER)) {
        timer->update();
        timer->update();
    }
}

// Returns the address of the environment's own variable, so writing through it changes what the
// script sees. The cast is unchecked: the parameter named must be a 32-bit integer. A missing
// environment or name gives null.
int32_t* cindervaleMenuLoadSequenceIntMember(IScriptEnvironment* environment, const char* name)
{
    if (!environment || !environment->hasParameter(name))
        return nullptr;
    return static_cast<int32_t*>(environment->getParameter(name));
}

} // namespace

// Takes effect at the next stepLoadSequence and replaces a sequence that is still running. An
// unknown name is logged and leaves the current sequence going.
void cCindervaleMenuScript::runLoadSequence(const char* name)
{
    tCindervaleLoadSequence* sequence = model.findLoadSequence(name);
    if (!sequence) {
        LOG_WRN(GAME, "LoadSequence not found with name <%s>!", name ? name : "NULL");
        return;
    }
    activeSequence = sequence;
    nextEvent = 0;
}

// Gives the keys to the menu for good. Forgetting inputTakenFrom means a later
// returnInputAfterEvent has nobody to hand them back to.
void cCindervaleMenuScript::activateInputComponent()
{
    inputTakenFrom = IInput::NONE;
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT); input && inputComponentIndex != 0xFF)
        input->setActiveInputComponent(0, inputComponentIndex);
}

// Takes the keys for the menu for the length of an event and remembers who had them, for
// returnInputAfterEvent. It can be called repeatedly: once the menu holds the keys, the remembered
// owner is kept.
void cCindervaleMenuScript::holdInputForEvent()
{
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (!input || inputComponentIndex == IInput::NONE)
        return;
    // Whoever took the keys in between (the race's camera switch during the fade over a race's
    // start) is the one they go back to.
    const uint8_t active = input->getScope(0)->activeInputComponent;
    if (active != inputComponentIndex && active != IInput::NONE)
        inputTakenFrom = active;
    input->setActiveInputComponent(0, inputComponentIndex);
}

// Counterpart of holdInputForEvent. The keys go back only if the previous holder is the player's
// component and the menu still has them.
void cCindervaleMenuScript::returnInputAfterEvent(tCindervaleMenuScriptData* menu)
{
    // Copied and cleared before the checks, so the remembered owner is used once at most, even if
    // the keys are not returned.
    const uint8_t takenFrom = inputTakenFrom;
    inputTakenFrom = IInput::NONE;
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (!input || takenFrom == IInput::NONE || !menu->loopScriptEnvironment)
        return;
    // Only the player's car gets them back: a race window that had them (the summary on its way
    // out of the race) must not hear keys again once the menu's fade has begun.
    const int32_t* player = cindervaleMenuLoadSequenceIntMember(menu->loopScriptEnvironment, "playerInputComponentIndex");
    const int32_t* splitScreen =
        cindervaleMenuLoadSequenceIntMember(menu->loopScriptEnvironment, "splitScreenInputComponentIndex");
    // A split-screen index other than -1 wins over the player's. With split screen -1 and player 3
    // the owner is 3; with split screen 5 it is 5; with neither variable present it is -1, which
    // matches no component.
    const int32_t owner = splitScreen && *splitScreen != -1 ? *splitScreen : player ? *player : -1;
    if (owner == takenFrom && input->getScope(0)->activeInputComponent == inputComponentIndex)
        input->setActiveInputComponent(0, takenFrom);
}

// Runs one event of the active sequence. The end is noticed one call after the last event, which
// is when the sequence is dropped. A sequence that is not named is the start-up.
void cCindervaleMenuScript::stepLoadSequence(tCindervaleMenuScriptData* menu)
{
    tCindervaleLoadSequence* sequence = activeSequence;
    if (!sequence)
        return;
    if (nextEvent >= sequence->events.size()) {
        LOG_TRIGGER(GAME, "Load finished: %s", sequence->named ? sequence->name.c_str() : "NULL");
        if (activePage)
            LOG_TRIGGER(GAME, "Active page: %s", activePage->name.c_str());
        activeSequence = nullptr;
        // The start-up has ended on the first page: the first thing the player reads.
        if (!sequence->named)
            showDamagedProfilesNotice(menu);
        return;
    }
    // The type is copied because it is needed again after runEvent, for the map fade check at the
    // end.
    const tCindervaleMenuEvent& event = sequence->events[nextEvent];
    const int32_t type = event.type;
    // runEvent clears this to stay on the same event, which then runs again at the next call.
    bool advance = true;
    runEvent(menu, event, advance);
    // The event may have replaced or ended the sequence.
    if (advance && activeSequence == sequence)
        ++nextEvent;

    // The one-time frame-rate measurement of a new installation runs during the start-up.
    if (!sequence->named && !measuring && menu->profile && menu->profile->getPerformanceTestDone() == 0) {
        // The estimate starts from 0, which performanceCheck reads as no measurement yet.
        frameRateEstimate = 0.0f;
        measuring = true;
        // Marked as done and saved when the measurement begins, not when it ends, so a later start
        // does not repeat it.
        menu->profile->setPerformanceTestDone();
        menu->profile->save();
    }
    // A key pressed before or during this event must not skip the sleep it may just have started.
    menu->keyPressed = 0;
    // Once the sleep of mapFadeSeq has been set up, the page shown before comes back while the
    // rest of the sequence still runs.
    if (sequence->named && sequence->name == "mapFadeSeq" && type == EVENT_SLEEP && previousPage)
        setActivePage(menu, previousPage->name.c_str());
}

// Carries out one event. Instant events are complete on return, waiting ones set advance to false
// and are called again, and timed ones fill the activeEvent fields for stepActiveEvent.
void cCindervaleMenuScript::runEvent(tCindervaleMenuScriptData* menu, const tCindervaleMenuEvent& event, bool& advance)
{
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    switch (event.type) {
    case EVENT_LOADIMAGE: {
        const char* name = event.text.c_str();
        // A result below the limit swaps the event's picture for the failure picture. The settings
        // are lowered only at the next image event, when performanceCheck is asked again, so the
        // player gets to see the notice first.
        if (performanceCheck(menu))
            name = "performance_test_failed";
        createImageObject(menu, name);
        if (auto* lods = kernelSingleton<cLodDataContainer>(ClassID::LOD_DATA_CONTAINER))
            lods->applyModifiers();
        break;
    }
    case EVENT_DELETEIMAGE:
        deleteImageObject(menu);
        break;
    case EVENT_LOADPAGE:
        if (!menuLevelLoaded && !model.levelFileName.empty()) {
            // The event is repeated while the level loads, and this check keeps it from queueing
            // the level each time.
            if (!levelLoadRequested)
                loadMenuLevel(menu);
            // If loadMenuLevel gave up, nothing was requested, so the event falls through and
            // opens the page without a level.
            if (levelLoadRequested && !levelLoadFinished) {
                stepLoadingAnimation(menu);
                advance = false;
                return;
            }
        }
        setActivePage(menu, event.text.c_str());
        if (activePage && activePage->name == "Campaign") {
            findNextCampaignRace(menu);
            changeMap(menu, "");
            checkNewUnlockedItems();
        } else if (activePage && activePage->name == "Profile") {
            setLabelText("Profile", "profile_10", "");
            setObjectVisible(menu, "menubackplane.064", false);
        }
        activateInputComponent();
        // The request is used up. menuLevelLoaded stays set, so later page events skip the loading
        // part.
        levelLoadRequested = 0;
        levelLoadFinished = 0;
        stepLoadingAnimation(menu);
        break;
    case EVENT_KILLMENU:
        unloadMenu(menu);
        break;
    case EVENT_INITGAME:
        // The event repeats until gameInitFinished is set, and gameInitStarted makes sure the
        // functor is called only the first time. It is cleared at the end so that the next race
        // can start the game again.
        if (!menu->gameInitStarted) {
            menu->gameInitStarted = 1;
            menu->gameInitFinished = 0;
            if (KV_ASSERT_AS(GAME, menu->applicationInitGameFunctor != nullptr, "stmp->applicationInitGameFunctor != NULL"))
                menu->applicationInitGameFunctor->call(0);
        }
        stepLoadingAnimation(menu);
        if (!menu->gameInitFinished) {
            advance = false;
            return;
        }
        menu->gameInitStarted = 0;
        break;
    case EVENT_KILLGAME:
        if (KV_ASSERT_AS(GAME, menu->applicationKillGameFunctor != nullptr, "stmp->applicationKillGameFunctor != NULL"))
            menu->applicationKillGameFunctor->call(0);
        break;
    case EVENT_SLEEP:
        if (event.seconds == 0.0f) {
            // A sleep of 0 seconds means no time limit: only a key press can end it, and only if
            // the event's flag allows skipping.
            menu->activeEventTime = FLT_MAX;
        } else {
            // The current frame is counted as part of the sleep. A sleep of 0.01 s in a frame of
            // 0.016 s comes out at -0.006, so no event is started and the sequence simply moves
            // on.
            menu->activeEventTime = event.seconds - frameSeconds();
            if (menu->activeEventTime <= 0.0f)
                break;
        }
        menu->activeEventCanSkip = event.flag;
        menu->activeEventType = EVENT_SLEEP;
        if (measuring)
            updateFrameRateEstimate();
        break;
    case EVENT_FADEOUT:
    case EVENT_FADEIN:
        updateTimerTwice();
        // Only the values are stored here; the fade and the volume first change in
        // stepActiveEvent.
        menu->activeEventTime = event.seconds;
        menu->activeEventVolumeChange = event.flag;
        menu->activeEventType = event.type;
        if (event.type == EVENT_FADEOUT && measuring)
            updateFrameRateEstimate();
        break;
    case EVENT_FADEOUT_NITRO_FLAME:
        updateTimerTwice();
        // This fade has a fixed length of one second; the event's own seconds are not used.
        menu->activeEventTime = 1.0f;
        menu->activeEventType = EVENT_FADEOUT_NITRO_FLAME;
        break;
    case EVENT_EXIT:
        unloadMenu(menu);
        if (menu->cindervale)
            menu->cindervale->killMenu();
        if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
            scheduler->quit();
        // The sequence stays on this event, so nothing listed after the exit is run.
        advance = false;
        break;
    case EVENT_VIDEOPLAY:
        // No video player in this system: the event only says what it would play.
        LOG_TRIGGER(GAME, "Video <%s> playing", event.text.c_str());
        break;
    case EVENT_PLAYMUSIC:
        if (sound) {
            sound->clearMusicList();
            // The sound system keeps a track it stopped (the loading screens and a race's cut
            // scene stop the music) and leaves it silent when it is asked for by name again: the
            // menu's theme after a race would never come back. Such a track starts afresh.
            if (!sound->isMusicPlaying() && sound->getMusicName() == event.text)
                sound->playMusic(nullptr, false);
            else
                sound->playMusic(event.text.c_str(), false);
        }
        break;
    case EVENT_PAUSEGAME:
        if (KV_ASSERT_AS(GAME, menu->loopScriptEnvironment != nullptr, "stmp->loopScriptEnvironment != NULL")) {
            int32_t* doPause = cindervaleMenuLoadSequenceIntMember(menu->loopScriptEnvironment, "doPause");
            if (KV_ASSERT_AS(GAME, doPause != nullptr, "doPause != NULL"))
                *doPause = 1;
        }
        break;
    case EVENT_UNPAUSEGAME:
        // The race music is drawn anew each time the game is let go, whether or not the script
        // variables are found.
        makeRandomMusicList();
        if (KV_ASSERT_AS(GAME, menu->loopScriptEnvironment != nullptr, "stmp->loopScriptEnvironment != NULL")) {
            int32_t* doUnPause = cindervaleMenuLoadSequenceIntMember(menu->loopScriptEnvironment, "doUnPause");
            if (KV_ASSERT_AS(GAME, doUnPause != nullptr, "doUnPause != NULL"))
                *doUnPause = 1;
        }
        break;
    case EVENT_CREATE_ANIMATED_RACE_LOADING_SCREEN:
        // An event without text passes null, which keeps it distinct from one with an empty text.
        createRaceLoadingScreen(menu, event.hasText ? event.text.c_str() : nullptr);
        break;
    case EVENT_DELETE_ANIMATED_RACE_LOADING_SCREEN:
        deleteRaceLoadingScreen(menu);
        break;
    case EVENT_CREATE_ANIMATED_GAME_LOADING_SCREEN:
        createGameLoadingScreen(menu);
        break;
    case EVENT_DELETE_ANIMATED_GAME_LOADING_SCREEN:
        deleteGameLoadingScreen(menu);
        break;
    case EVENT_CREATE_ANIMATED_MENU_LOADING_SCREEN:
        createMenuLoadingScreen(menu);
        break;
    case EVENT_DELETE_ANIMATED_MENU_LOADING_SCREEN:
        deleteMenuLoadingScreen(menu);
        break;
    default:
        LOG_ASSERT_TEXT(GAME, "FAILED");
        break;
    }
}

// Advances the running sleep or fade by one frame and ends it when its time is up. The last step
// of a fade lands exactly on its end value, because each formula switches to a constant once the
// time is reached.
void cCindervaleMenuScript::stepActiveEvent(tCindervaleMenuScriptData* menu)
{
    menu->eventTimer += frameSeconds();
    const float duration = menu->activeEventTime;
    const float t = menu->eventTimer;
    auto* renderer = kernelSingleton<IRender>(ClassID::RENDER);
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    // Here 1 is the full picture and 0 is faded out. The volume is scaled from origGlobalVolume
    // and not from the current value, so the steps do not multiply up.
    auto fade = [&](float f) {
        if (renderer)
            renderer->setFade(f);
        if (menu->activeEventVolumeChange && sound)
            sound->setVolume(menu->origGlobalVolume * f, 0, nullptr);
    };
    switch (menu->activeEventType) {
    case EVENT_SLEEP:
        // Setting the timer to the full duration lets the common end check below finish the event.
        // Without a key, an unlimited sleep has its timer put back to 0 each frame and so never
        // gets there.
        if (menu->activeEventCanSkip && menu->keyPressed)
            menu->eventTimer = duration;
        else if (duration == FLT_MAX)
            menu->eventTimer = 0.0f;
        if (measuring)
            updateFrameRateEstimate();
        break;
    case EVENT_FADEOUT:
        // A fade of 2 s gives 0.75 after 0.5 s. The comparison also keeps a duration of 0 away
        // from the division: it gives 0 at once.
        fade(duration > t ? 1.0f - t / duration : 0.0f);
        break;
    case EVENT_FADEOUT_NITRO_FLAME: {
        const float f = duration > t ? 1.0f - t / duration : 0.0f;
        for (IObject* part : {elements, scrollBar, strip})
            if (part)
                if (auto* drawn = dynamic_cast<IRenderComponent*>(part->getComponent(IObject::RENDER_COMPONENT_SLOT)))
                    drawn->setColor(f, f, f, f);
        for (IObject* flame : flames)
            if (flame)
                if (auto* drawn = dynamic_cast<IRenderComponent*>(flame->getComponent(IObject::RENDER_COMPONENT_SLOT)))
                    drawn->setColor(f, f, f, f);
        break;
    }
    case EVENT_FADEIN: {
        // The mirror image of the fade-out: 0.25 after 0.5 s of a 2 s fade, and 1 from the end on
        // or for a duration of 0.
        const float f = duration > t ? t / duration : 1.0f;
        fade(f);
        if (activePage && activePage->name == "MainMenu")
            for (const char* name : {"menubackplane.066", "menubackplane.065"})
                if (IObject* object = levelObject(menu, name))
                    if (auto* partition = dynamic_cast<cSpacePartitionComponent*>(
                            object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT)))
                        if (cNearData* nearData = partition->getNearData(); nearData && nearData != gDefaultNearData)
                            nearData->factor = f;
        break;
    }
    default:
        break;
    }
    if (menu->eventTimer >= duration) {
        const int32_t type = menu->activeEventType;
        LOG_TRIGGER(GAME, "Event <%s> finished",
                    type >= 0 && type < NUM_EVENT_TYPES ? EVENT_LOG_NAMES[type] : "EVENT_DO_NOTHING");
        // Type 0 means no event is running, and the timer must be back at 0 or the next event
        // would start partly elapsed.
        menu->activeEventType = 0;
        menu->eventTimer = 0.0f;
    }
    // A key press counts for one frame only; if it did not skip this step, it is lost.
    menu->keyPressed = 0;
}

// Called again and again while an event waits, to keep the flame pictures and the progress bar
// moving.
void cCindervaleMenuScript::stepLoadingAnimation(tCindervaleMenuScriptData* menu)
{
    loadingAnimationTimer += frameSeconds();
    uint8_t n = 0;
    // Counts the pictures up to the first empty entry, so flames has to be filled from the front
    // without gaps.
    while (n < NUM_FLAME_PICTURES && flames[n])
        ++n;
    if (n > 0) {
        // All pictures are shown once per second. With 8 pictures and a timer of 0.3 s, 2.4 is cut
        // to 2, so the third one is visible and the others are hidden.
        const uint32_t shown = static_cast<uint32_t>(loadingAnimationTimer * n) % n;
        for (uint8_t i = 0; i < n; ++i)
            if (auto* drawn = dynamic_cast<IRenderComponent*>(flames[i]->getComponent(IObject::RENDER_COMPONENT_SLOT)))
                drawn->setHidden(i != shown);
    }
    // progressRecord is null when no loading screen has a bar to feed.
    if (progressRecord)
        progressRecord[0] = menu->loadingProgress;
}

// Keeps a running average in frames per second, half the old value and half the newest frame. From
// 0 at a steady 60 it goes 30, 45, 52.5, so the first few frames read too low.
void cCindervaleMenuScript::updateFrameRateEstimate()
{
    const float d = frameSeconds();
    // A frame of no length would divide by zero and is left out.
    if (d != 0.0f)
        frameRateEstimate = 0.5f * frameRateEstimate + 0.5f / d;
}

// Works in two rounds, both asked for by image events. The first ends the measurement and returns
// true if it came out low; the second lowers the settings and restarts the program. True therefore
// only means that the failure picture should be shown now.
bool cCindervaleMenuScript::performanceCheck(tCindervaleMenuScriptData* menu)
{
    // An estimate of 0 means no frame has been measured yet, so the measurement goes on and the
    // question is put off to the next image event.
    if (measuring && frameRateEstimate != 0.0f) {
        measuring = false;
        if (frameRateEstimate < 30.0f) {
            // Remembered for the next call, since the settings are not touched in this round.
            performanceFailed = true;
            return true;
        }
        return false;
    }
    if (measuring || !performanceFailed || !menu->profile)
        return false;
    // Too slow for the settings: everything but the particle detail goes to its lowest.
    cCindervaleProfile* profile = menu->profile;
    profile->setVideoResolution(0);
    profile->save();
    profile->setVideoMotionBlur(0);
    profile->save();
    profile->setVideoDOF(0);
    profile->save();
    profile->setVideoShadowDetail(0);
    profile->save();
    profile->setVideoReflectionDetail(0);
    profile->save();
    profile->setVideoDrawDistance(0);
    profile->save();
    // Cleared before the restart is tried, so a failed restart does not bring the player back here
    // at each image.
    performanceFailed = false;
    // restartProgram may be unset, which is handled like a failed start: the program goes on
    // running and the lowered settings are already saved.
    if (restartProgram && restartProgram("-loadSequence=startInLowGraphics")) {
        LOG_MSG(GAME, "Restarting in low graphics.");
        if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
            scheduler->quit();
        return false;
    }
    LOG_ERR(GAME, "The game could not start again in low graphics: the lower settings apply at the next start.");
    return false;
}

// Queues the seven race tracks in random order without repeats. Index 0, the menu's own track, is
// left out.
void cCindervaleMenuScript::makeRandomMusicList()
{
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    if (!sound)
        return;
    sound->clearMusicList();
    bool drawn[8] = {};
    // Seven draws use up exactly the indices 1 to 7. At least one of them is still free at each
    // draw, so the inner loop can always find an index, though the last draws may take several
    // tries.
    for (int n = 0; n < 7; ++n) {
        int index = 0;
        do
            index = std::rand() % 8;
        while (index == 0 || drawn[index]);
        // Marks the track as used, so that the loop above rejects it in later draws.
        drawn[index] = true;
        sound->addMusic(CINDERVALE_MENU_LOAD_SEQUENCE_MUSIC_TRACKS[index]);
    }
}
