/*
 * Binds keys to actions on the running game. One table pairs a key and modifier with a callback,
 * and both registration and removal walk it, so a new key needs one new row. The callbacks are
 * plain functions taking an untyped argument; they find the game through that argument or through
 * the global pointer, and reach script values by member name, testing the address before they
 * write. Most of them set flags or counters in script blocks and leave the reaction to the
 * scripts. Removal relies on the debug setting remembered at registration.
 */
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/cOptions.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/game/cindervale/cindervaleRace.h"
#include "engine/game/debugHotkeys.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/network/ISteam.h"

using cindervaleRace::loopData;
using cindervaleRace::loopEnvironment;

namespace {

constexpr uint8_t NONE = 0;
constexpr uint8_t ALT = IInput::MODIFIER_ALT;
constexpr uint8_t CTRL = IInput::MODIFIER_CTRL;
constexpr uint32_t PRESS = IInput::EVENT_PRESS;
constexpr uint32_t HELD = IInput::EVENT_HELD;

// What a binding's argument is.
enum tArgument : uint8_t { NO_ARGUMENT, GAME, NEXT, PREV, FREE_CAMERA, NULL_NAME };

// One row of the key table. Removal uses just the key code and the modifier mask, so those two
// identify a binding there.
struct tBinding {
    uint16_t keyCode;
    uint8_t modifierMask;
    uint32_t eventMask;
    tHotkeyCallback callback;
    // A symbol instead of a pointer, since the table is a constant and the game object is known
    // first when initKeyBindings runs.
    tArgument argument;
    // Marks a row that is registered only while the debug binds option is on.
    bool debug;
};

// The untyped argument is already taken by the camera name, so the game has to come from the
// global pointer. Rows marked NULL_NAME pass a null name, the row for key 46 with ALT passes
// "freeCamera".
void switchCameraKey(void* name)
{
    if (cindervale)
        cindervale->switchCamera(static_cast<const char*>(name));
}

void switchCameraBackwKey(void* name)
{
    if (cindervale)
        cindervale->switchCameraBackw(static_cast<const char*>(name));
}

// Expects "next" or "prev": key 24 sends the first, key 38 the second.
void switchCameraTVKey(void* direction)
{
    if (cindervale)
        cindervale->switchCameraTV(static_cast<const char*>(direction));
}

void switchCameraFreeKey(void* direction)
{
    if (cindervale)
        cindervale->switchCameraFree(static_cast<const char*>(direction));
}

void keyCommandF11Key(void*)
{
    if (auto* steam = kernelSingleton<ISteam>(ClassID::STEAM))
        steam->keyCommandF11();
}

// The Steam object is looked up at the time of the press, so the key does nothing while there is
// none.
void prepareServerKey(void*)
{
    if (auto* steam = kernelSingleton<ISteam>(ClassID::STEAM))
        steam->prepareServer();
}

// In registration order. The debug set binds F9 a second time; the input system keeps the first.
const tBinding BINDINGS[] = {
    {1, NONE, PRESS, cCindervale::onEscape, NO_ARGUMENT, false},
    {181, NONE, PRESS, replayRewindKey, NO_ARGUMENT, false},
    {78, NONE, PRESS, replayPlayKey, NO_ARGUMENT, false},
    {156, NONE, PRESS, replayPauseKey, NO_ARGUMENT, false},
    {74, NONE, PRESS, replayStopKey, NO_ARGUMENT, false},
    {71, NONE, PRESS, replayRecordNewKey, NO_ARGUMENT, false},
    {72, NONE, PRESS, replayRecordReplayKey, NO_ARGUMENT, false},
    {80, NONE, PRESS, replayFrameBackKey, NO_ARGUMENT, false},
    {81, NONE, PRESS, replayFrameForwardKey, NO_ARGUMENT, false},
    {76, NONE, HELD, replayFrameBackKey, NO_ARGUMENT, false},
    {77, NONE, HELD, replayFrameForwardKey, NO_ARGUMENT, false},
    {67, NONE, PRESS, crashReportKey, NO_ARGUMENT, false},
    {210, NONE, PRESS, cCindervale::unlockEverything, NO_ARGUMENT, true},
    {62, NONE, PRESS, cCindervale::speedupTime, GAME, true},
    {207, NONE, PRESS, cCindervale::finishLap, NO_ARGUMENT, true},
    {66, NONE, PRESS, toggleInputModeKey, NO_ARGUMENT, true},
    {65, NONE, PRESS, reloadResourcesKey, NO_ARGUMENT, true},
    {65, ALT, PRESS, reloadTexturesKey, NO_ARGUMENT, true},
    {201, NONE, PRESS, switchCameraKey, NULL_NAME, true},
    {209, NONE, PRESS, switchCameraBackwKey, NULL_NAME, true},
    {46, ALT, PRESS, switchCameraKey, FREE_CAMERA, true},
    {24, NONE, PRESS, switchCameraTVKey, NEXT, true},
    {38, NONE, PRESS, switchCameraTVKey, PREV, true},
    {23, NONE, PRESS, switchCameraFreeKey, NEXT, true},
    {37, NONE, PRESS, switchCameraFreeKey, PREV, true},
    {5, NONE, PRESS, cCindervale::toggleHud, GAME, true},
    {48, NONE, PRESS, cCindervale::damageAllCars, NO_ARGUMENT, true},
    {33, CTRL, PRESS, fullScreenKey, NO_ARGUMENT, true},
    {64, NONE, PRESS, screenshotKey, NO_ARGUMENT, true},
    {82, NONE, PRESS, startFrameCaptureKey, NO_ARGUMENT, true},
    {79, NONE, PRESS, stopFrameCaptureKey, NO_ARGUMENT, true},
    {61, NONE, PRESS, cCindervale::cycleForceReverb, NO_ARGUMENT, true},
    {67, NONE, PRESS, crashReportKey, NO_ARGUMENT, true},
    {87, NONE, PRESS, keyCommandF11Key, NO_ARGUMENT, false},
    {68, NONE, PRESS, prepareServerKey, NO_ARGUMENT, false},
};

// Turns a row's symbol into the pointer handed to registerHotkey. The texts are static because the
// pointer is used at a later key press, long after this call has returned, and arrays because a
// string literal cannot become a plain void pointer.
void* argumentOf(tArgument argument, cCindervale* game)
{
    static char next[] = "next";
    static char prev[] = "prev";
    static char freeCamera[] = "freeCamera";
    switch (argument) {
    case GAME:
        return game;
    case NEXT:
        return next;
    case PREV:
        return prev;
    case FREE_CAMERA:
        return freeCamera;
    // NO_ARGUMENT and NULL_NAME both end here; the two symbols differ only in what they tell the
    // reader of the table.
    default:
        return nullptr;
    }
}

// The loop, the HUD and the windows each hold back a pause: the summary screen, the awards, the
// after-summary window, the starting cameras, a restart, a LAN pause, the tutorial's message.
bool racePausable(cCindervale& game, cCindervaleLoopScriptNativeStruct::tStruct& loop)
{
    using cindervaleRace::structInt;
    // An already paused loop refuses as well, so Escape can start a pause through this check but
    // cannot end one.
    if (loop.paused || loop.waitForAchievementShowing || loop.carCameraStarted == 1 || loop.restartRace == 1 ||
        loop.multiPaused)
        return false;
    if (structInt(loop.summaryScreenData, "cCindervaleSummaryScreenScriptNativeStruct", "visible", 0))
        return false;
    // The window is known by its script component, so its struct is fetched by name first; the
    // summary screen above is stored as the struct's data and needs no such step.
    if (structInt(cindervaleRace::memberOf(loop.afterSummaryWindowScriptComponent, "cCindervaleGameWindowScriptNativeStruct"),
                  "cCindervaleGameWindowScriptNativeStruct", "visible", 0))
        return false;
    // Race type 10 is the one whose loop environment is asked for the tutorial struct.
    if (game.raceType == 10) {
        void* tutorial = cindervaleRace::memberOf(loopEnvironment(), "cCindervaleLoopScriptTutorialNativeStruct");
        uint32_t size = 0;
        auto** box = static_cast<IScriptComponent**>(cindervaleRace::structMember(
            tutorial, "cCindervaleLoopScriptTutorialNativeStruct", "messageBoxScriptComponent", size));
        // The lookup gives the address of the member, and the member is itself a pointer. Both
        // have to be tested: the member may be absent, or present with no message box in it.
        if (box && *box &&
            structInt(cindervaleRace::memberOf(*box, "cCindervaleMessageBoxScriptNativeStruct"),
                      "cCindervaleMessageBoxScriptNativeStruct", "visible", 0) == 1)
            return false;
    }
    // A hidden HUD refuses the pause just like a missing one. After toggleHud has set visible to
    // 0, Escape has no effect until the value is 1 again.
    auto* hudVisible = static_cast<int32_t*>(cindervaleRace::memberOf(game.hudScriptComponent, "visible"));
    return hudVisible && *hudVisible == 1;
}

} // namespace

void cCindervale::initKeyBindings()
{
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (!input)
        return;
    // Read once, so that the whole table is registered under one setting.
    const bool debug = options && options->getDebugBindsEnabled();
    for (const tBinding& binding : BINDINGS)
        if (!binding.debug || debug)
            input->registerHotkey(0, binding.callback, binding.keyCode, binding.modifierMask, binding.eventMask,
                                  argumentOf(binding.argument, this));
    input->setActiveScope(0);
    input->captureMouse();
    // Remembers which set was bound. Asking the option again at removal could give another answer
    // and leave debug keys registered.
    debugBindsBound = debug;
}

void cCindervale::unregisterKeyBindings()
{
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (!input)
        return;
    // The mask is passed along with the key because key 65 is bound twice, plain and with ALT, and
    // each binding has to be removed separately.
    for (const tBinding& binding : BINDINGS)
        if (!binding.debug || debugBindsBound)
            input->unregisterHotkey(0, binding.keyCode, binding.modifierMask);
}

// Quits when the menu is not loaded, as there is nothing to return to; otherwise it asks for a
// pause, provided racePausable allows one.
void cCindervale::onEscape(void*)
{
    cCindervale* game = cindervale;
    if (!game)
        return;
    if (!game->menuLoaded) {
        game->quit();
        return;
    }
    cCindervaleLoopScriptNativeStruct::tStruct* loop = loopData();
    if (!cindervaleLoopScriptComponent || !loop || !racePausable(*game, *loop))
        return;
    // These are requests: the handler sets the flags and the loop script carries the pause out.
    // pauseFromCallback tells it that the request came from here.
    loop->doPause = 1;
    loop->pauseFromCallback = 1;
    // The post effect has a paused value of its own, set in the same step as the loop's request.
    if (auto* paused = static_cast<int32_t*>(cindervaleRace::memberOf(game->fakePostEffectScriptComponent, "paused")))
        *paused = 1;
}

// Both values are absolute, so a second press changes nothing further.
void cCindervale::speedupTime(void* argument)
{
    auto* game = static_cast<cCindervale*>(argument);
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setTimeScale(5.0f);
    // Starts at 1 because car 0 is the player's, as finishLap also assumes; the velocity value
    // goes to the other cars.
    if (game)
        for (size_t i = 1; i < game->cars.size(); ++i)
            if (tCarData* car = game->cars[i]; car && car->controlComponent && car->controlComponent->getCarData())
                car->controlComponent->getCarData()->autoUserTestMaxVelocity = 16.0f;
    LOG_TRIGGER(GAME, "cCindervale::speedupTime: Time multiplier set to 5.0f");
}

// Finishes the race by moving the lap counters past their targets and leaving the loop to notice.
// With laps at 3, lastCarLaps becomes 3 and the player's own count becomes 4.
void cCindervale::finishLap(void*)
{
    cCindervale* game = cindervale;
    IScriptEnvironment* loop = loopEnvironment();
    if (!game || !loop || game->cars.empty())
        return;
    auto* laps = static_cast<int32_t*>(cindervaleRace::memberOf(loop, "laps"));
    auto* lastCarLaps = static_cast<int32_t*>(cindervaleRace::memberOf(loop, "lastCarLaps"));
    if (!laps)
        return;
    // The race clock runs from the start: a race finished before it would have taken no time.
    // (The tutorial keeps its flag in one byte, the other modes in four.)
    if (const void* started = cindervaleRace::memberOf(loop, "raceStarted")) {
        // The size decides how to read the flag: taking four bytes from a one-byte member would
        // mix in its neighbours, and a race not yet begun could look started.
        const bool begun = loop->getParameterSize("raceStarted") == sizeof(int32_t)
                               ? *static_cast<const int32_t*>(started) != 0
                               : *static_cast<const uint8_t*>(started) != 0;
        if (!begun) {
            LOG_TRIGGER(GAME, "End waits for the start: the race has not begun.");
            return;
        }
    }
    LOG_TRIGGER(GAME, "End finishes the race.");
    if (lastCarLaps)
        *lastCarLaps = *laps;
    tCarData* car = game->cars[0];
    if (auto* carLaps = static_cast<int32_t*>(
            cindervaleRace::memberOf(car && car->controlComponent ? car->controlComponent->getEnvironment() : nullptr, "laps")))
        *carLaps = *laps + 1;
    // Its laps put the player first, but the tracker ranks the cars after the race mode's step:
    // a knockout would take this crossing in the player's old place, knock the player out at
    // the line and leave it without a time. The places the tracker will give are given now.
    using tCar = cCindervaleCarControlScriptNativeStruct::tStruct;
    tCar* player = car && car->controlComponent ? car->controlComponent->getCarData() : nullptr;
    // A player already in first place needs no reordering, and a place of 0 or less has nothing to
    // count from.
    if (!player || player->playerPos <= 1)
        return;
    // Cars ahead of the player move back one place and those behind stay. With the player fourth,
    // places 1, 2 and 3 become 2, 3 and 4, the fifth car keeps 5, and the player then takes 1, so
    // no place is held twice.
    for (tCarData* other : game->cars) {
        tCar* data = other && other != car && other->controlComponent ? other->controlComponent->getCarData() : nullptr;
        if (data && data->playerPos >= 1 && data->playerPos < player->playerPos)
            ++data->playerPos;
    }
    player->playerPos = 1;
}

void cCindervale::toggleHud(void* argument)
{
    auto* game = static_cast<cCindervale*>(argument);
    if (!game)
        return;
    // Any value other than 0 turns into 0, and 0 turns into exactly 1, the value racePausable
    // compares with.
    if (auto* visible = static_cast<int32_t*>(cindervaleRace::memberOf(game->hudScriptComponent, "visible")))
        *visible = *visible == 0 ? 1 : 0;
}

void cCindervale::damageAllCars(void*)
{
    if (!cindervale)
        return;
    // Sets a flag on the effect component and not on the car's control data. The player's car is
    // included, unlike in speedupTime.
    for (tCarData* car : cindervale->cars)
        if (auto* damage = static_cast<int32_t*>(cindervaleRace::memberOf(car ? car->effectComponent : nullptr, "damageCar")))
            *damage = 1;
}

void cCindervale::cycleForceReverb(void*)
{
    // Steps through 0, 1, 2 and back to 0.
    if (cCindervaleLoopScriptNativeStruct::tStruct* loop = loopData(); loop && cindervaleLoopScriptComponent)
        loop->forceReverb = (loop->forceReverb + 1) % 3;
}

void cCindervale::unlockEverything(void*)
{
    if (!KV_ASSERT_AS(GAME, cindervale != nullptr, "cindervale != NULL"))
        return;
    cCindervaleProfile* profile = cindervale->profile;
    if (!profile)
        return;
    // The counter is a uint8_t, so the number of races must stay below 256; at 256 it would wrap
    // to 0 and the loop would not end. The same holds for the loops below.
    for (uint8_t race = 0; race < NUM_CAMPAIGN_RACES; ++race) {
        profile->setCampaignRaceCompleted(race);
        profile->setCampaignRaceBestPosition(race, 1);
        profile->setCampaignRaceTrophy(race);
        profile->setCampaignRaceUsed(race);
    }
    for (uint8_t car = 0; car < NUM_CINDERVALE_CARS; ++car) {
        // Takes a count, so the full number is passed, while setCarPaintUsed below takes an index
        // that stops one short of it.
        profile->setCarNumUnlockedPaint(car, NUM_CINDERVALE_PAINTS_PER_CAR);
        profile->setCarUsed(car);
        for (uint8_t paint = 0; paint < NUM_CINDERVALE_PAINTS_PER_CAR; ++paint)
            profile->setCarPaintUsed(car, paint);
    }
    for (uint8_t achievement = 0; achievement < NUM_CINDERVALE_ACHIEVEMENT; ++achievement)
        profile->setAchievementStatus(achievement, -1);
}
