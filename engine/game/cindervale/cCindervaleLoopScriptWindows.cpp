// The race's windows (pause, yes/no question, after the summary), the call-backs they and the
// front end's screens call, and the steps that pause, resume, restart, quit and store the
// result. Call-backs only set request flags; the next step carries them out.

#include "engine/game/cindervale/cCindervaleLoopScript.h"

#include "engine/base/ICameraContainer.h"
#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/game/cindervale/cCindervale.h"
#include "engine/game/cindervale/cCindervaleAchievementScript.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleLoopScriptModeNativeStructs.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/network/cGameServer.h"
#include "engine/render/IRender.h"
#include "engine/base/IScriptComponent.h"
#include "engine/sound/ISound.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using tCallback = cCindervaleLoopScript::tCallback;

constexpr const char* WINDOW = cCindervaleLoopScript::WINDOW_STRUCT_NAME;
constexpr const char* CINDERVALE_LOOP_WINDOWS_SUMMARY = cCindervaleLoopScript::SUMMARY_STRUCT_NAME;

// Turns a call-back's parameter back into the loop. The pointer must be the IScriptEnvironment*
// that createGameWindows put in the buttonCallbacksParameter table, because the cast from void*
// checks nothing. A null parameter trips the assertion and gives null, which the call-backs test
// before setting a flag.
cCindervaleLoopScript::tStruct* loopOfParam(void* param)
{
    if (!KV_ASSERT_AS(GAME, param != nullptr, "param != NULL"))
        return nullptr;
    return cCindervaleLoopScript::structOf(static_cast<IScriptEnvironment*>(param));
}

// Finds a member by its name among the window script's parameters. The result can be null, for
// instance for a window that was not created, so test it before use.
template <class T> T* windowMember(IScriptComponent* component, const char* name)
{
    return cindervaleParameter<T>(cCindervaleLoopScript::windowEnvironment(component), name);
}

void setWindowVisible(IScriptComponent* component, int32_t visible)
{
    if (int32_t* member = windowMember<int32_t>(component, "visible"))
        *member = visible;
}

// The summary screen is not one of the windows made here: its flag sits in its own struct, reached
// through summaryScreenData.
int32_t* summaryVisible(cCindervaleLoopScript::tStruct* loop)
{
    return cindervaleMember<int32_t>(CINDERVALE_LOOP_WINDOWS_SUMMARY, loop->summaryScreenData, "visible");
}

// A window's button and label names are heap copies; its call-back tables heap arrays.
struct tWindowLayout {
    // Says which loop field receives the component. It also identifies the row, since
    // createGameWindows compares it to leave the yes/no window out of the restartDisabled step.
    IScriptComponent* cCindervaleLoopScript::tStruct::*member;
    const char* group;
    const char* camera;
    const char* buttons[3];
    // Parallel to buttons, so entry i answers button i. The yes/no window starts with null entries
    // because askQuestion fills them in for each question.
    tCallback callbacks[3];
    int32_t nButton;
    // Null for a window without a label, which then gets nLabel 0 and a null labelNames.
    const char* label;
};

// Copies the array and each string onto the heap, so the window's names do not point into the
// layout table. Release the result with freeNames and the same count.
char** copyNames(const char* const* names, int32_t count)
{
    // A count of 0 still allocates one zeroed entry, because calloc of zero bytes may return null.
    auto** copies = static_cast<char**>(std::calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(char*)));
    for (int32_t i = 0; i < count; ++i)
        copies[i] = duplicateString(names[i]);
    return copies;
}

// The count must be the one the array was made with: a smaller one leaks strings, a larger one
// reads past the end. A null array is accepted, as for a window without labels.
void freeNames(char** names, int32_t count)
{
    if (!names)
        return;
    for (int32_t i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

// True only in a LAN game where this machine is not the server; a missing server object also
// counts as being a client. Without LAN data the answer is false.
bool isLanClient(cCindervaleLoopScript::tStruct* loop)
{
    if (!loop->lanGameScriptData)
        return false;
    auto* server = kernelSingleton<cGameServer>(ClassID::GAME_SERVER);
    return !server || !server->isServer();
}

} // namespace

// Passes a null component on as a null environment, so the steps can ask about a window that
// createGameWindows skipped.
IScriptEnvironment* cCindervaleLoopScript::windowEnvironment(IScriptComponent* component)
{
    return component ? component->getEnvironment() : nullptr;
}

// Builds one script component per row of the layout table and fills its parameters by name,
// skipping those the script does not have. killGameWindows frees what is allocated here; run it
// before calling this again, because the loop's component fields are overwritten without being
// released.
void cCindervaleLoopScript::createGameWindows(IScriptEnvironment* environment, tStruct* loop)
{
    // The summary and award screens ask their restart question with these.
    gCindervaleLoopCallbacks = {onRestartRace, onReturnToSummary, onReturnToAwardsScreen};
    // The call-backs above are already set at this point, so the other screens have them even when
    // no windows are made.
    if (!gameWindowResourceMaker) {
        LOG_DBG(GAME, 1, "No game window script: the race runs without its windows.");
        return;
    }
    ILevel* hudLevel = nullptr;
    if (auto** level = cindervaleMember<ILevel*>(HUD_STRUCT_NAME, hudOf(loop), "level"))
        hudLevel = *level;
    // The order of the buttons matters: askQuestion writes the "yes" call-back to entry 0 and "no"
    // to entry 1, and showPauseWindow uses index 0 for "pause_resume".
    const tWindowLayout layouts[] = {
        {&tStruct::pauseWindowScriptComponent, "pause", "hudCamera.001",
         {"pause_resume", "pause_restart", "pause_quit"},
         {onPauseWindowResume, onPauseWindowRestartRace, onPauseWindowQuit}, 3, "pause_pause"},
        {&tStruct::yesNoWindowScriptComponent, "yes_no", "hudCamera.001", {"yes", "no"}, {nullptr, nullptr}, 2,
         "yesno_question"},
        {&tStruct::afterSummaryWindowScriptComponent, "sumscr_contrest", "hudCamera",
         {"sumscr_contrest_cont", "sumscr_contrest_rest", "sumscr_contrest_back"},
         {onContinueAfterSummary, onRestartRace, onReturnToSummary}, 3, nullptr},
    };
    const bool lanClient = isLanClient(loop);
    for (const tWindowLayout& layout : layouts) {
        auto* component = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
        IScriptResource* resource = gameWindowResourceMaker();
        // If either half could not be made, the other is released and the loop goes on to the next
        // window. The loop's field is then not written.
        if (!component || !resource) {
            releaseObject(component);
            releaseObject(resource);
            continue;
        }
        IScriptEnvironment* window = component->setResource(resource);
        // killGameWindows removes this same link before it releases the component.
        if (dependencyGraph)
            if (auto* timer = kernelSingleton<IDependencyNode>(ClassID::TIMER))
                dependencyGraph->queueLink(timer, component, 1, 0);
        loop->*layout.member = component;
        // Without a HUD level there is no group to look up, and 255 is stored instead.
        if (auto* group = cindervaleParameter<int32_t>(window, "groupIdx"))
            *group = hudLevel ? hudLevel->getGroupIndex(layout.group) : 255;
        if (auto* count = cindervaleParameter<int32_t>(window, "nButton"))
            *count = layout.nButton;
        if (auto* names = cindervaleParameter<char**>(window, "buttonNames"))
            *names = copyNames(layout.buttons, layout.nButton);
        if (auto* callbacks = cindervaleParameter<void**>(window, "buttonCallbacks")) {
            *callbacks = static_cast<void**>(std::calloc(static_cast<size_t>(layout.nButton), sizeof(void*)));
            for (int32_t i = 0; i < layout.nButton; ++i)
                (*callbacks)[i] = reinterpret_cast<void*>(layout.callbacks[i]);
        }
        // Every button gets the loop's own environment, not the window's, since that is what
        // loopOfParam casts back.
        if (auto* parameters = cindervaleParameter<void**>(window, "buttonCallbacksParameter")) {
            *parameters = static_cast<void**>(std::calloc(static_cast<size_t>(layout.nButton), sizeof(void*)));
            for (int32_t i = 0; i < layout.nButton; ++i)
                (*parameters)[i] = environment;
        }
        const int32_t nLabel = layout.label ? 1 : 0;
        if (auto* count = cindervaleParameter<int32_t>(window, "nLabel"))
            *count = nLabel;
        // The single label is passed as an array of one by taking its address.
        if (auto* names = cindervaleParameter<char**>(window, "labelNames"))
            *names = nLabel ? copyNames(&layout.label, 1) : nullptr;
        if (auto* target = cindervaleParameter<IRenderTarget*>(window, "renderTarget"))
            *target = loop->view3dRenderTarget;
        if (auto* hud = cindervaleParameter<IScriptEnvironment*>(window, "hudEnvironment"))
            *hud = loop->hudEnvironment;
        if (auto* cursor = cindervaleParameter<ICursor*>(window, "cursor"))
            *cursor = loop->cursor;
        if (auto* level = cindervaleParameter<ILevel*>(window, "level"))
            *level = hudLevel;
        if (auto* camera = cindervaleParameter<ICamera*>(window, "camera"))
            *camera = cameraContainer ? cameraContainer->getCameraByName(layout.camera) : nullptr;
        // Covers the two windows that have a restart button of their own. On a LAN client the flag
        // is 1, otherwise 0.
        if (layout.member != &tStruct::yesNoWindowScriptComponent)
            if (auto* disabled = cindervaleParameter<int32_t>(window, "restartDisabled"))
                *disabled = lanClient ? 1 : 0;
    }
}

// Undoes createGameWindows. Windows that were not made are skipped, and each field is set to null
// at the end, so a second call finds nothing to release.
void cCindervaleLoopScript::killGameWindows(tStruct* loop)
{
    for (IScriptComponent* tStruct::*member : {&tStruct::pauseWindowScriptComponent, &tStruct::yesNoWindowScriptComponent,
                                               &tStruct::afterSummaryWindowScriptComponent}) {
        IScriptComponent* component = loop->*member;
        if (!component)
            continue;
        IScriptEnvironment* window = windowEnvironment(component);
        // The counts are read back from the window, so nButton and nLabel must still hold the
        // values the names were copied with. Zero or negative values become 0, which frees the
        // array but none of its strings.
        const int32_t nButton = cindervaleGetNumber(window, "nButton") > 0 ? static_cast<int32_t>(cindervaleGetNumber(window, "nButton")) : 0;
        const int32_t nLabel = cindervaleGetNumber(window, "nLabel") > 0 ? static_cast<int32_t>(cindervaleGetNumber(window, "nLabel")) : 0;
        if (auto* names = cindervaleParameter<char**>(window, "buttonNames")) {
            freeNames(*names, nButton);
            *names = nullptr;
        }
        if (auto* names = cindervaleParameter<char**>(window, "labelNames")) {
            freeNames(*names, nLabel);
            *names = nullptr;
        }
        // Only the tables themselves are freed. Their entries are function pointers and the loop's
        // environment, which the window does not own.
        for (const char* name : {"buttonCallbacks", "buttonCallbacksParameter"})
            if (auto* table = cindervaleParameter<void**>(window, name)) {
                std::free(*table);
                *table = nullptr;
            }
        // The link goes first, while the component still exists, so the graph is not left with a
        // link to a released node.
        if (dependencyGraph)
            if (auto* timer = kernelSingleton<IDependencyNode>(ClassID::TIMER))
                dependencyGraph->removeLink(timer, component);
        // The resource has to be fetched before the component is released, as the component cannot
        // be asked afterwards. Both were obtained in createGameWindows and both are released here.
        IScriptResource* resource = component->getResource();
        releaseObject(component);
        releaseObject(resource);
        loop->*member = nullptr;
    }
}

// Takes effect in the next stepPauseRequests. pauseFromCallback marks the request as coming from a
// window, which matters in a LAN game, where the HUD is brought back through that flag.
void cCindervaleLoopScript::onPauseWindowResume(void* param)
{
    if (tStruct* loop = loopOfParam(param)) {
        loop->doUnPause = 1;
        loop->pauseFromCallback = 1;
    }
}

// Reuses the one yes/no window for every question by replacing its two call-backs. Their
// parameters stay as createGameWindows set them, so both answers must be functions that expect the
// loop's environment.
void cCindervaleLoopScript::askQuestion(tStruct* loop, tCallback yes, tCallback no, const char* questionFlag)
{
    IScriptComponent* component = loop->yesNoWindowScriptComponent;
    if (auto* callbacks = windowMember<void**>(component, "buttonCallbacks"); callbacks && *callbacks) {
        (*callbacks)[0] = reinterpret_cast<void*>(yes);
        (*callbacks)[1] = reinterpret_cast<void*>(no);
    }
    // Index 1 is the "no" button, so both members point at the answer that changes nothing in the
    // race.
    for (const char* name : {"activeButtonId", "escActiveButtonId"})
        if (int32_t* member = windowMember<int32_t>(component, name))
            *member = 1;
    setWindowVisible(component, 1);
    // Optional name of a window member to set to 1 for a particular question; the quit question
    // passes null.
    if (questionFlag)
        if (int32_t* flag = windowMember<int32_t>(component, questionFlag))
            *flag = 1;
}

// "Yes" starts the restart, while "no" brings the pause window back, with the race still paused.
void cCindervaleLoopScript::onPauseWindowRestartRace(void* param)
{
    if (tStruct* loop = loopOfParam(param))
        askQuestion(loop, onRestartRace, showPauseWindow, "restartRaceQuestion");
}

void cCindervaleLoopScript::onPauseWindowQuit(void* param)
{
    if (tStruct* loop = loopOfParam(param))
        askQuestion(loop, onQuitRace, showPauseWindow, nullptr);
}

// Serves as the "no" answer of both pause questions. It sets no request flag, so the pause goes
// on, and it points escActiveButtonId at entry 0, the resume button.
void cCindervaleLoopScript::showPauseWindow(void* param)
{
    if (tStruct* loop = loopOfParam(param)) {
        setWindowVisible(loop->pauseWindowScriptComponent, 1);
        if (int32_t* esc = windowMember<int32_t>(loop->pauseWindowScriptComponent, "escActiveButtonId"))
            *esc = 0;
    }
}

// Sets restartRace to 1, the fade-out phase of stepRestartFade, and lifts the pause as well. Both
// the pause question and the window after the summary end up here.
void cCindervaleLoopScript::onRestartRace(void* param)
{
    if (tStruct* loop = loopOfParam(param)) {
        loop->doUnPause = 1;
        loop->restartRace = 1;
        loop->pauseFromCallback = 1;
    }
}

// quitRace 1 leaves without storing a result; compare onTutorialFinish, which uses 2.
void cCindervaleLoopScript::onQuitRace(void* param)
{
    if (tStruct* loop = loopOfParam(param)) {
        loop->doUnPause = 1;
        loop->quitRace = 1;
        loop->pauseFromCallback = 1;
    }
}

// Quitting with 1 is enough here, because stepAchievementsAndProfile stores the result once the
// summary has reached its final time.
void cCindervaleLoopScript::onContinueAfterSummary(void* param)
{
    onQuitRace(param);
}

// quitRace 2 makes stepQuitRequest store the result too. For race IDs below 3,
// updateProfileOnRaceEnd then records first place with the clock's time.
void cCindervaleLoopScript::onTutorialFinish(void* param)
{
    if (tStruct* loop = loopOfParam(param)) {
        loop->doUnPause = 1;
        loop->quitRace = 2;
        loop->pauseFromCallback = 1;
    }
}

void cCindervaleLoopScript::onReturnToSummary(void* param)
{
    if (tStruct* loop = loopOfParam(param))
        if (int32_t* visible = summaryVisible(loop))
            *visible = 1;
}

void cCindervaleLoopScript::onReturnToAwardsScreen(void* param)
{
    if (tStruct* loop = loopOfParam(param)) {
        if (int32_t* visible = summaryVisible(loop))
            *visible = 1;
        if (int32_t* show = cindervaleMember<int32_t>("cCindervaleAchievementScriptNativeStruct",
                                                      loop->achievementScriptData, "showAwardsScreen"))
            *show = 2;
    }
}

// Carries out the pause and resume flags. Each is cleared whether or not it had an effect, so a
// pause asked for at a moment when it is refused is dropped, not kept for later.
void cCindervaleLoopScript::stepPauseRequests(tStruct* loop)
{
    if (loop->doPause) {
        const int32_t* summary = summaryVisible(loop);
        const bool afterSummaryShown =
            cindervaleGetNumber(windowEnvironment(loop->afterSummaryWindowScriptComponent), "visible") != 0.0f;
        // A pause is refused while the race is already paused, while the summary or the window
        // after it is showing, while an achievement is awaited, or while carCameraStarted is 1.
        if (!loop->paused && !(summary && *summary) && loop->waitForAchievementShowing == 0 && !afterSummaryShown &&
            loop->carCameraStarted != 1) {
            // While initRace is set the race still pauses, but without the pause window.
            if (!loop->initRace) {
                if (int32_t* active = windowMember<int32_t>(loop->pauseWindowScriptComponent, "activeButtonId"))
                    *active = 0;
                setWindowVisible(loop->pauseWindowScriptComponent, 1);
                loop->multiPaused = loop->lanGameScriptData ? 1 : 0;
            }
            setHudVisible(loop, false);
            // In a LAN game, a pause that came from a call-back shows the window and hides the HUD
            // but does not halt the race.
            if (!(loop->lanGameScriptData && loop->pauseFromCallback)) {
                if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER))
                    renderer->setMotionBlurPaused(true);
                requestPause(loop, true);
            }
        }
        // This stands outside the test above, so the cursor appears even when the pause was
        // refused.
        if (loop->cursor)
            loop->cursor->setVisible(1);
        loop->pauseFromCallback = 0;
        loop->doPause = 0;
    }
    if (loop->doUnPause) {
        loop->multiPaused = 0;
        if (loop->cursor)
            loop->cursor->setVisible(0);
        activatePlayerInput(loop);
        // In a LAN game the race may not have been halted, in which case the block for a paused
        // race below is skipped. The HUD therefore has to come back here.
        if (loop->lanGameScriptData && loop->pauseFromCallback) {
            setHudVisible(loop, true);
            loop->pauseFromCallback = 0;
        }
        if (loop->paused) {
            setWindowVisible(loop->pauseWindowScriptComponent, 0);
            setHudVisible(loop, true);
            requestPause(loop, false);
            cindervaleSetNumber(loop->fakePostEffectScriptEnvironemt, "paused", 0.0f);
        }
        loop->doUnPause = 0;
    }
}

// Acts once per request, since quitRace is cleared at the end.
void cCindervaleLoopScript::stepQuitRequest(IScriptEnvironment* environment, tStruct* loop)
{
    if (!loop->quitRace)
        return;
    setHudVisible(loop, false);
    // The kill is queued with the scheduler instead of being called directly, because the lines
    // below still use the loop and its environment.
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->addCallbackEvent(0, cCindervale::killRaceCB, false);
    if (loop->quitRace == 2)
        updateProfileOnRaceEnd(environment);
    loop->quitRace = 0;
}

// Runs on every step while restartRace is set: 1 fades out, then the race is reset and the value
// becomes 2, which fades in again and ends at 0. The timer starts from zero in each phase.
void cCindervaleLoopScript::stepRestartFade(IScriptEnvironment* environment, tStruct* loop)
{
    if (!loop->restartRace)
        return;
    loop->perfectLap = 1;
    // Puts back each car's original following distance, so changes made during the race do not
    // carry over. Empty car slots are skipped.
    for (int c = 0; c < MAX_CARS; ++c)
        if (auto* car = static_cast<cCindervaleCarControlScriptNativeStruct::tStruct*>(loop->carControlScriptNativeStructs[c]))
            car->desiredDistanceFromPlayerCar = car->origDesiredDistanceFromPlayerCar;
    const float t = loop->fadeTimer + cindervaleFrameSeconds();
    loop->fadeTimer = t;
    const bool fadingOut = loop->restartRace == 1;
    float factor = 0.0f;
    // The factor changes by 0.5 per second: after 0.5 seconds it is 0.75 when fading out and 0.25
    // when fading in.
    if (fadingOut)
        factor = t < FADE_SECONDS ? 1.0f - t * 0.5f : 0.0f;
    else
        factor = t < FADE_SECONDS ? t * 0.5f : 1.0f;
    if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER))
        renderer->setFade(factor);
    // Scales the stored original volume, not the current one, so the sound returns exactly to its
    // former level when the factor reaches 1.
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->setVolume(loop->origGlobalVolume * factor, 0, nullptr);
    // The reset waits until the factor is 0, so the jump back to the start happens behind a fully
    // faded picture. resetRace comes before restartGameMode, which sets the mode up again on the
    // reset race.
    if (loop->fadeTimer >= FADE_SECONDS) {
        if (fadingOut) {
            if (cindervale)
                cindervale->resetRace();
            restartGameMode(environment);
            loop->restartRace = 2;
            loop->carCameraStarted = 0;
        } else {
            loop->restartRace = 0;
        }
        loop->fadeTimer = 0.0f;
    }
    // Repeated on every step of the fade, so a window or summary that was open when the restart
    // was chosen stays hidden throughout.
    for (IScriptComponent* component :
         {loop->pauseWindowScriptComponent, loop->yesNoWindowScriptComponent, loop->afterSummaryWindowScriptComponent})
        setWindowVisible(component, 0);
    if (int32_t* visible = summaryVisible(loop))
        *visible = 0;
}

// Works in two phases. Until profileUpdated is set it waits for the summary's final time and
// stores the result; after that it waits for the achievements to finish showing.
void cCindervaleLoopScript::stepAchievementsAndProfile(IScriptEnvironment* environment, tStruct* loop)
{
    if (loop->profileUpdated) {
        if (loop->showAfterSummaryScreen && loop->waitForAchievementShowing == 0) {
            LOG_TRIGGER(GAME, "Achievements shown");
            // A value of 2 moves on by itself, as if the player had pressed the continue button.
            // Clearing the flag below makes this happen once.
            if (loop->showAfterSummaryScreen == 2)
                onContinueAfterSummary(environment);
            loop->showAfterSummaryScreen = 0;
        }
        return;
    }
    // The result is stored only when this state is 2 or more; a missing summary struct keeps the
    // step waiting.
    const int32_t* state = cindervaleMember<int32_t>(CINDERVALE_LOOP_WINDOWS_SUMMARY, loop->summaryScreenData, "calculateFinalTimeState");
    if (state && *state >= 2)
        updateProfileOnRaceEnd(environment);
}

// Works out the player's place and time and keeps them in the profile where they beat the old
// ones. Only game type 0 stores anything.
void cCindervaleLoopScript::updateProfileOnRaceEnd(IScriptEnvironment* environment)
{
    tStruct* loop = structOf(environment);
    if (!loop)
        return;
    void* menu = cindervaleParameter<void>(loop->menuScriptEnvironment, MENU_STRUCT_NAME);
    auto* gameType = cindervaleMember<int32_t>(MENU_STRUCT_NAME, menu, "gameType");
    auto** profileMember = cindervaleMember<cCindervaleProfile*>(MENU_STRUCT_NAME, menu, "profile");
    // The menu's profile comes first; the loop's own is the fallback when the menu has none.
    cCindervaleProfile* profile = profileMember && *profileMember ? *profileMember : loop->profile;
    if (gameType && *gameType == 0 && profile) {
        const int32_t race = *cindervaleMember<int32_t>(MENU_STRUCT_NAME, menu, "currRaceID");
        int32_t position = 0;
        float time = 0.0f;
        // Race IDs 0 to 2 do not use the summary table: finishing them counts as first place with
        // the clock's time.
        if (race >= 3) {
            const int32_t* rows = cindervaleMember<int32_t>(CINDERVALE_LOOP_WINDOWS_SUMMARY, loop->summaryScreenData, "nPlayerEntry");
            const int32_t* ids = cindervaleMember<int32_t>(CINDERVALE_LOOP_WINDOWS_SUMMARY, loop->summaryScreenData, "playerIDs");
            const float* times = cindervaleMember<float>(CINDERVALE_LOOP_WINDOWS_SUMMARY, loop->summaryScreenData, "times");
            // Limits the search to rows 0 to 7, whatever the entry count says.
            const int32_t count = rows ? std::min<int32_t>(*rows, 8) : 0;
            // The place is the table's; the time kept is the one the race clock gave the player
            // (the table's has had seconds bought off it with the score, and the award screen
            // weighs the clock's against the kept best), none when the player fell out.
            for (int32_t row = 0; ids && times && row < count; ++row)
                if (ids[row] == 0) {
                    // The player has ID 0 and rows count from zero. With IDs 2, 0, 1 the player is
                    // in row 1 and gets place 2. If no row matches, the place stays 0 and nothing
                    // is recorded.
                    position = row + 1;
                    time = times[row] == FELL_OUT_TIME ? FELL_OUT_TIME : loop->raceTimes[0];
                    break;
                }
        } else {
            position = 1;
            time = loop->raceTimes[0];
        }
        const bool hasPosition = KV_ASSERT_AS(GAME, position != 0, "playerPos != 0");
        // A player out of the race has no race time (the largest float marks it): none is kept.
        const bool hasTime = time != FELL_OUT_TIME && KV_ASSERT_AS(GAME, time != 0.0f, "playerTime != 0.0f") &&
                             std::isfinite(time) && time > 0.0f;
        // The ID is narrowed to eight bits below, so values outside 0 to 255 are rejected first;
        // otherwise 256 would be stored as race 0.
        if (hasPosition && race >= 0 && race < 256) {
            const auto id = static_cast<uint8_t>(race);
            // 0 means no place is kept yet, and a lower place is better. With 3 kept, finishing
            // 2nd replaces it and finishing 4th does not.
            const uint8_t best = profile->getCampaignRaceBestPosition(id);
            if (best == 0 || best > position)
                profile->setCampaignRaceBestPosition(id, static_cast<uint8_t>(position));
            if (hasTime) {
                float bronze = 0.0f;
                // The bronze time is split over three tables indexed by race, the last counted in
                // hundredths: 1, 30 and 50 give 90.5 seconds. If any table is missing, it stays 0.
                auto** minutes = cindervaleMember<int32_t*>(MENU_STRUCT_NAME, menu, "raceBronzeTrophyTimeMin");
                auto** seconds = cindervaleMember<int32_t*>(MENU_STRUCT_NAME, menu, "raceBronzeTrophyTimeSec");
                auto** rest = cindervaleMember<int32_t*>(MENU_STRUCT_NAME, menu, "raceBronzeTrophyTimeMiliSec");
                if (minutes && *minutes && seconds && *seconds && rest && *rest)
                    bronze = static_cast<float>((*minutes)[race] * 60 + (*seconds)[race]) +
                             static_cast<float>((*rest)[race]) * 0.01f;
                // Here too 0 means nothing is kept yet; otherwise only a shorter time replaces the
                // old one.
                const float bestTime = profile->getCampaignRaceBestTime(id);
                if (bestTime == 0.0f || bestTime > time)
                    profile->setCampaignRaceBestTime(id, time, bronze);
            }
            // The trophy the award screen announces is the player's to keep.
            if (const auto* awards = static_cast<const cCindervaleAchievementScript::tBlock*>(loop->achievementScriptData))
                profile->keepCampaignRaceTrophy(id, cCindervaleAchievementScript::earnedTimeTrophy(awards, loop->raceTimes[0]));
            // Each first place, repeated wins included, unlocks one more paint for the current
            // car, up to 5: 4 becomes 5, and 5 stays.
            if (position == 1) {
                profile->setCampaignRaceCompleted(id);
                const uint8_t car = profile->getCurrentCar();
                const uint8_t paints = profile->getCarNumUnlockedPaint(car);
                if (paints < 5)
                    profile->setCarNumUnlockedPaint(car, static_cast<uint8_t>(paints + 1));
            }
        }
    }
    // Set even when nothing was stored, so that stepAchievementsAndProfile can move on to its
    // second phase.
    loop->profileUpdated = 1;
}

// Makes the tutorial's message box. It does nothing when the environment has no tutorial struct,
// so other modes are unaffected. killMessageBoxScript is its counterpart.
void cCindervaleLoopScript::initMessageBoxScript(IScriptEnvironment* environment)
{
    tStruct* loop = structOf(environment);
    auto* tutorial = cindervaleParameter<cCindervaleLoopScriptTutorialNativeStruct::tStruct>(
        environment, cCindervaleLoopScriptTutorialNativeStruct::NAME);
    if (!loop || !tutorial || !messageBoxResourceMaker)
        return;
    auto* component = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
    IScriptResource* resource = messageBoxResourceMaker();
    if (!component || !resource) {
        releaseObject(component);
        releaseObject(resource);
        return;
    }
    component->setName("messageBoxScriptComponent");
    IScriptEnvironment* box = component->setResource(resource);
    if (dependencyGraph)
        component->insert(dependencyGraph, 1);
    // The tutorial struct, not the loop, holds the component, and killMessageBoxScript finds it
    // there.
    tutorial->messageBoxScriptComponent = component;
    if (auto* hud = cindervaleParameter<IScriptEnvironment*>(box, "hudScriptEnvironment");
        hud && KV_ASSERT_AS(GAME, loop->hudEnvironment != nullptr, "stmp->hudEnvironment != NULL"))
        *hud = loop->hudEnvironment;
    // Gives the box a way back to the loop's environment, which must therefore outlive the box.
    if (auto* self = cindervaleParameter<IScriptEnvironment*>(box, "loopScriptEnvironment"))
        *self = environment;
    if (auto* level = cindervaleParameter<ILevel*>(box, "level"))
        if (auto** hudLevel = cindervaleMember<ILevel*>(HUD_STRUCT_NAME, hudOf(loop), "level"))
            *level = *hudLevel;
}

// Expects a box made by initMessageBoxScript; without one the assertion fires and nothing is
// released. The field ends up null, so the box is not released twice.
void cCindervaleLoopScript::killMessageBoxScript(IScriptEnvironment* environment)
{
    auto* tutorial = cindervaleParameter<cCindervaleLoopScriptTutorialNativeStruct::tStruct>(
        environment, cCindervaleLoopScriptTutorialNativeStruct::NAME);
    IScriptComponent* component = tutorial ? tutorial->messageBoxScriptComponent : nullptr;
    if (!KV_ASSERT_AS(GAME, component != nullptr, "tutorialData->messageBoxScriptComponent != NULL"))
        return;
    // As with the windows, the resource is fetched while the component still exists, and the
    // component leaves the graph before it is released.
    IScriptResource* resource = component->getResource();
    if (dependencyGraph)
        component->remove(dependencyGraph);
    releaseObject(component);
    releaseObject(resource);
    tutorial->messageBoxScriptComponent = nullptr;
}
