/*
 * Runs four race modes, a frame at a time, on top of the common loop script. A mode adds its
 * record to the script environment on registration, and the later calls fetch it again by name and
 * work on the car records it points to. The time trial and the marathon find a new lap by
 * comparing a car's lap count with the one kept from an earlier step, where -1 means that none was
 * kept yet. A car is taken out by clearing its haveControl. The time trial keeps its clocks in the
 * script object, the marathon and the time window keep theirs in the mode record.
 */
#include "engine/game/cindervale/cCindervaleLoopScriptTimedModes.h"

#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/kernel/ILog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* CINDERVALE_LOOP_TIMED_MODES_HUD = cCindervaleLoopScript::HUD_STRUCT_NAME;

// A null result means there is no mode record to work on. The callers then do nothing, except the
// time trial's init, which still resets its own arrays.
template <class T> T* modeOf(IScriptEnvironment* environment, const char* name)
{
    return cindervaleParameter<T>(environment, name);
}

// The ratio limited to 0 .. 1, NaN counting as 0.
float unitRatio(float value)
{
    // Comparisons with NaN are false, so the clamp below would let it through to the caller.
    if (std::isnan(value))
        return 0.0f;
    return std::clamp(value, 0.0f, 1.0f);
}

// The name given here is the one modeOf looks up later, so both have to use the same NAME
// constant.
void addMode(IScriptEnvironment* environment, const char* name)
{
    if (environment)
        environment->addParameter(IScript::SCRIPT_PARAMETER_STRUCT, name);
}

} // namespace

// Splits the time by truncation, not rounding: 83.5 gives 1 minute, 23 whole seconds and 50
// hundredths, so "01:23:50". Minutes are not wrapped into hours. The highest value below the limit
// has 5999 minutes, which makes 10 characters and still fits the 12 byte fields of the HUD.
void cindervaleFormatRaceTime(char* text, uint32_t size, float seconds)
{
    // A car out of the race holds the largest float as its time: it has no time to show, and
    // whole minutes of it do not fit an int (the conversion would raise a float exception).
    if (!(seconds < OUT_OF_THE_RACE)) {
        // The test is negated so that NaN, which is not less than anything, ends here too.
        std::snprintf(text, size, "--:--:--");
        return;
    }
    // A negative remainder shows as zero, which keeps minus signs out of the fields.
    const float t = std::max(0.0f, seconds);
    const int minutes = static_cast<int>(t / 60.0f);
    const int wholeSeconds = static_cast<int>(t) % 60;
    const int hundredths = static_cast<int>((t - std::floor(t)) * 100.0f);
    std::snprintf(text, size, "%02d:%02d:%02d", minutes, wholeSeconds, hundredths);
}

// Marks the lap counts as not seen, so that even a step that comes before initGameMode takes the
// first count as a change and sets up the limit.
cCindervaleLoopScriptTimeTrial::cCindervaleLoopScriptTimeTrial()
{
    std::fill(std::begin(lastLaps), std::end(lastLaps), -1);
}

void cCindervaleLoopScriptTimeTrial::registerGameModeStruct(IScriptEnvironment* environment)
{
    addMode(environment, cCindervaleLoopScriptTimeTrialNativeStruct::NAME);
}

// Serves the restart as well. Without a mode record the limits become 0; the step does nothing in
// that case, so they are not applied.
void cCindervaleLoopScriptTimeTrial::initGameMode(IScriptEnvironment* environment)
{
    auto* mode = modeOf<tMode>(environment, cCindervaleLoopScriptTimeTrialNativeStruct::NAME);
    for (int c = 0; c < CINDERVALE_MODE_ENTRIES; ++c) {
        lastLaps[c] = -1;
        lapTimes[c] = 0.0f;
        lapTimeLimits[c] = mode ? mode->maxLapTimeLimit : 0.0f;
    }
}

// Advances the lap clock of the cars that still have control, takes control from those over their
// limit, then shows what is left of the limit for entry 0.
void cCindervaleLoopScriptTimeTrial::stepGameMode(IScriptEnvironment* environment)
{
    auto* mode = modeOf<tMode>(environment, cCindervaleLoopScriptTimeTrialNativeStruct::NAME);
    if (!mode)
        return;
    const float dt = cindervaleFrameSeconds();
    for (int c = 0; c < CINDERVALE_MODE_ENTRIES; ++c) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(mode->carControlScriptNativeStructs, c);
        if (!car || !car->haveControl)
            continue;
        // For a car starting at lap 0 the kept count goes from -1 to 0, 1 and 2. The change from
        // -1 and the one from 1 to 2 zero the clock; the one from 0 to 1 does not, so the time
        // before the first crossing counts towards lap 1.
        if (lastLaps[c] < car->laps) {
            // The first crossing of the line starts the race; it does not restart the clock.
            if (lastLaps[c] != 0) {
                lapTimes[c] = 0.0f;
                const int32_t n = car->laps > 0 ? car->laps - 1 : 0;
                // The decrease is a share of the full limit, not of the previous one. With a limit
                // of 60 and a decrease of 5, lap 1 has 60 seconds, lap 2 has 57 and lap 3 has 54.
                lapTimeLimits[c] = mode->maxLapTimeLimit -
                                   static_cast<float>(mode->timeDecreasePercentage * n) * mode->maxLapTimeLimit * 0.01f;
            }
            lastLaps[c] = car->laps;
        }
        lapTimes[c] += dt;
        if (lapTimes[c] > lapTimeLimits[c]) {
            car->haveControl = 0;
            // Pinned to the limit so that the difference shown on the HUD is exactly zero. Later
            // steps skip the car, as its control is gone, and the value stays.
            lapTimes[c] = lapTimeLimits[c];
        }
    }
    auto* hudEnvironment = static_cast<IScriptEnvironment*>(mode->hudScriptEnvironment);
    void* hud = cindervaleParameter<void>(hudEnvironment, CINDERVALE_LOOP_TIMED_MODES_HUD);
    if (char* time = cindervaleMember<char>(CINDERVALE_LOOP_TIMED_MODES_HUD, hud, "raceTime"))
        cindervaleFormatRaceTime(time, 12, lapTimeLimits[0] - lapTimes[0]);
    // Shows lap 1 before the line is first crossed, when the kept count is still -1 or 0.
    if (char* laps = cindervaleMember<char>(CINDERVALE_LOOP_TIMED_MODES_HUD, hud, "laps"))
        std::snprintf(laps, 12, "%d", std::max(lastLaps[0], 1));
}

void cCindervaleLoopScriptNeverGiveUp::registerGameModeStruct(IScriptEnvironment* environment)
{
    addMode(environment, cCindervaleLoopScriptNeverGiveUpNativeStruct::NAME);
}

// Works in two passes, because the leader's distance is known only after all the cars have been
// looked at.
void cCindervaleLoopScriptNeverGiveUp::stepGameMode(IScriptEnvironment* environment)
{
    auto* mode = modeOf<tMode>(environment, cCindervaleLoopScriptNeverGiveUpNativeStruct::NAME);
    if (!mode)
        return;
    bool any = false;
    float leader = 0.0f;
    for (int c = 0; c < CINDERVALE_MODE_ENTRIES; ++c) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(mode->carControlScriptNativeStructs, c);
        if (!car)
            continue;
        // Set both ways on each step, so control cleared elsewhere comes back while laps remain.
        // With 3 laps to win, counts 0 to 3 keep control and 4 loses it.
        car->haveControl = car->laps < mode->neverGiveUpLapsToWin + 1 ? 1 : 0;
        // The first car found sets the start value. Starting from 0 would invent a leader when the
        // distances are negative: of -30 and -10 the leader is -10.
        leader = any ? std::max(leader, car->distanceFromPlayerCar) : car->distanceFromPlayerCar;
        any = true;
    }
    // A zero distance would be a division by zero below; it leaves the drive modifiers as they
    // are.
    if (!any || mode->neverGiveUpMaxDistanceFromFirst == 0.0f)
        return;
    for (int c = 0; c < CINDERVALE_MODE_ENTRIES; ++c)
        if (cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(mode->carControlScriptNativeStructs, c))
            car->drivemodifier =
                1.2f + unitRatio((leader - car->distanceFromPlayerCar) / mode->neverGiveUpMaxDistanceFromFirst);
}

void cCindervaleLoopScriptMarathon::registerGameModeStruct(IScriptEnvironment* environment)
{
    addMode(environment, cCindervaleLoopScriptMarathonNativeStruct::NAME);
}

void cCindervaleLoopScriptMarathon::initGameMode(IScriptEnvironment* environment)
{
    auto* mode = modeOf<tMode>(environment, cCindervaleLoopScriptMarathonNativeStruct::NAME);
    if (!mode)
        return;
    std::fill(std::begin(mode->lastCarLaps), std::end(mode->lastCarLaps), -1);
    std::fill(std::begin(mode->currLapTime), std::end(mode->currLapTime), 0.0f);
}

// The window may still be open from the last lead message, so a restart closes it.
void cCindervaleLoopScriptMarathon::restartGameMode(IScriptEnvironment* environment)
{
    initGameMode(environment);
    auto* mode = modeOf<tMode>(environment, cCindervaleLoopScriptMarathonNativeStruct::NAME);
    if (mode)
        cindervaleSetNumber(static_cast<IScriptEnvironment*>(mode->gameWindowScriptEnvironment), "visible", 0.0f);
}

// Times the laps of the cars in control and, when entry 0 ends a lap, checks its place.
void cCindervaleLoopScriptMarathon::stepGameMode(IScriptEnvironment* environment)
{
    auto* mode = modeOf<tMode>(environment, cCindervaleLoopScriptMarathonNativeStruct::NAME);
    tStruct* loop = structOf(environment);
    if (!mode)
        return;
    const float dt = cindervaleFrameSeconds();
    for (int c = 0; c < CINDERVALE_MODE_ENTRIES; ++c) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(mode->carControlScriptNativeStructs, c);
        if (!car || !car->haveControl)
            continue;
        if (mode->lastCarLaps[c] < car->laps) {
            // The changes from -1 to 0 and from 0 to 1 end no lap, so they are just recorded. The
            // first check of the place comes at the change from 1 to 2.
            if (mode->lastCarLaps[c] >= 1) {
                if (c == 0) {
                    if (car->playerPos != 1) {
                        car->haveControl = 0;
                        auto* quit = cindervaleParameter<int32_t>(environment, "quitRace");
                        if (KV_ASSERT_AS(GAME, quit != nullptr, "quitRace != NULL"))
                            *quit = 1;
                    } else if (mode->gameWindowScriptEnvironment) {
                        // The leader is told so, with the race held meanwhile.
                        cindervaleSetNumber(static_cast<IScriptEnvironment*>(mode->gameWindowScriptEnvironment), "visible",
                                            1.0f);
                        requestPause(loop, true);
                    }
                }
                mode->currLapTime[c] = 0.0f;
            }
            // Recorded after the checks, which need the old count, and it keeps them from running
            // again on the next step.
            mode->lastCarLaps[c] = car->laps;
        }
        mode->currLapTime[c] += dt;
    }
    auto* hudEnvironment = static_cast<IScriptEnvironment*>(mode->hudScriptEnvironment);
    void* hud = cindervaleParameter<void>(hudEnvironment, CINDERVALE_LOOP_TIMED_MODES_HUD);
    if (char* time = cindervaleMember<char>(CINDERVALE_LOOP_TIMED_MODES_HUD, hud, "raceTime"))
        cindervaleFormatRaceTime(time, 12, mode->currLapTime[0]);
    if (char* laps = cindervaleMember<char>(CINDERVALE_LOOP_TIMED_MODES_HUD, hud, "laps"))
        std::snprintf(laps, 12, "%d", std::max(mode->lastCarLaps[0], 1));
}

void cCindervaleLoopScriptTimeWindow::registerGameModeStruct(IScriptEnvironment* environment)
{
    addMode(environment, cCindervaleLoopScriptTimeWindowNativeStruct::NAME);
}

// Gives each entry the full window.
void cCindervaleLoopScriptTimeWindow::initGameMode(IScriptEnvironment* environment)
{
    auto* mode = modeOf<tMode>(environment, cCindervaleLoopScriptTimeWindowNativeStruct::NAME);
    if (!mode)
        return;
    std::fill(std::begin(mode->currentLap), std::end(mode->currentLap), -1);
    std::fill(std::begin(mode->timeWindowPlayerTime), std::end(mode->timeWindowPlayerTime), mode->timeWindowTime);
}

// Drains the windows by speed and stops the cars that have done their laps. The draining does not
// look at haveControl, so it goes on for a stopped car.
void cCindervaleLoopScriptTimeWindow::stepGameMode(IScriptEnvironment* environment)
{
    auto* mode = modeOf<tMode>(environment, cCindervaleLoopScriptTimeWindowNativeStruct::NAME);
    if (!mode)
        return;
    const float dt = cindervaleFrameSeconds();
    for (int c = 0; c < CINDERVALE_MODE_ENTRIES; ++c) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(mode->carControlScriptEnvironments, c);
        if (!car)
            continue;
        if (car->laps >= mode->timeWindowLapsToWin + 1)
            car->haveControl = 0;
        // At 60 or faster nothing is lost and at standstill the loss is greatest. With a velocity
        // of 30, a factor of 2 and a frame of 0.02 seconds, the window shrinks by 0.5 * 2 * 0.02 =
        // 0.02.
        const float speed = unitRatio(car->velocity / 60.0f);
        mode->timeWindowPlayerTime[c] -= (1.0f - speed) * mode->timeWindowTimeDecreaseFactor * dt;
    }
    // This block holds the CINDERVALE_LOOP_TIMED_MODES_HUD record itself.
    if (char* time = cindervaleMember<char>(CINDERVALE_LOOP_TIMED_MODES_HUD, mode->hudScriptEnvironment, "raceTime"))
        std::snprintf(time, 12, "%02d", static_cast<int>(mode->timeWindowPlayerTime[0] * 100.0f));
}
