/*
 * Runs the race modes that are counted in laps: plain race, knockout, run-out and sudden death,
 * told apart by kind. Each mode has its own record in the environment, and the methods reach it
 * through a view of pointers built afresh on each call, so one body of code serves four layouts.
 * The record must be registered first, then comes init, then start, which sets raceStarted and
 * lets the clocks run; restart goes back to the state before start. A step walks the cars, turns a
 * raised lap count into a completed lap, a knockout or a finish, and then writes the HUD. Cars
 * that finish or drop out get a row in the summary table, and when the player does, finishRace
 * shows that table and, outside a LAN race, fills in the cars still missing.
 */
#include "engine/game/cindervale/cCindervaleLoopScriptLapModes.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptComponent.h"
#include "engine/game/cindervale/cCindervaleAiControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleLoopScriptTimedModes.h"
#include "engine/game/cindervale/cCindervaleHudLoader.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kvRandom.h"
#include "engine/script/cScriptSystem.h"
#include "engine/sound/ISound.h"
#include "engine/sound/ISoundInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using tAi = cCindervaleAiControlScriptNativeStruct::tStruct;

constexpr const char* CINDERVALE_LOOP_LAP_MODES_HUD = cCindervaleLoopScript::HUD_STRUCT_NAME;
constexpr const char* CINDERVALE_LOOP_LAP_MODES_SUMMARY = cCindervaleLoopScript::SUMMARY_STRUCT_NAME;
// Marks a car that is out of the race. The value is assigned and copied unchanged, never computed
// with, so the exact comparison in addRemainingCarsToSummary is reliable.
constexpr float FELL_OUT = cCindervaleLoopScript::FELL_OUT_TIME;

// The score is a named number in the car's scoring environment, not a field of the car record, so
// reads and writes go by that name through this helper and setScore.
float scoreOf(cCindervaleCarControlScriptNativeStruct::tStruct* car)
{
    return cindervaleGetNumber(car ? car->scoringEnvironment : nullptr, "score");
}

void setScore(cCindervaleCarControlScriptNativeStruct::tStruct* car, float score)
{
    cindervaleSetNumber(car ? car->scoringEnvironment : nullptr, "score", score);
}

char* cindervaleLoopLapModesHudText(cCindervaleLoopScript::tStruct* loop, const char* name)
{
    return cindervaleMember<char>(CINDERVALE_LOOP_LAP_MODES_HUD, cCindervaleLoopScript::hudOf(loop), name);
}

void setInfo(cCindervaleLoopScript::tStruct* loop, const char* text)
{
    if (char* info = cindervaleLoopLapModesHudText(loop, "infoText"))
        cindervaleSetText(info, 128, text);
}

// False when the HUD text can't be found as well as when it holds a message. Callers that wait for
// an empty line then write nothing.
bool infoEmpty(cCindervaleLoopScript::tStruct* loop)
{
    const char* info = cindervaleLoopLapModesHudText(loop, "infoText");
    return info && info[0] == '\0';
}

void cindervaleLoopLapModesPlayCue(const char* cue)
{
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->playSound(cue);
}

// Mode 0 is what this code gives a car taken out of the race; init and restart put back 2 for car
// 0 and 3 for the others in the modes that can take cars out.
void setPhysicsMode(cCindervaleCarControlScriptNativeStruct::tStruct* car, int32_t mode)
{
    if (car && car->car)
        car->car->setMode(mode);
}

// Outside a LAN race the car index itself is the id. The index also stands in when the id table
// can't be found or the index is past its five entries, so nothing is read beyond the table.
int32_t lanIdOf(cCindervaleLoopScript::tStruct* loop, int c)
{
    if (!loop->lanGameScriptData)
        return c;
    // Five one-byte user ids, by car index.
    const uint8_t* ids = cindervaleMember<uint8_t>("cCindervaleLanGameScriptNativeStruct", loop->lanGameScriptData, "playerUserIDs");
    return ids && c >= 0 && c < 5 ? ids[c] : c;
}

// On the host of a LAN race a human player's car finishes when its own machine says so, at the
// time it gives: this machine's copy of the car, moved by what arrives, crosses the line later.
bool finishedElsewhere(cCindervaleLoopScript::tStruct* loop, cCindervaleCarControlScriptNativeStruct::tStruct* car)
{
    if (!loop->lanGameScriptData || !car->onlineCar)
        return false;
    const int32_t* user = cindervaleMember<int32_t>("cCindervaleLanGameScriptNativeStruct", loop->lanGameScriptData, "userID");
    return user && *user == 0;
}

// Runs the scoring script's own function at once, so a score read after this call can already
// include what that function adds. finishCar relies on this order when it fills the summary row.
void updateScore(cCindervaleCarControlScriptNativeStruct::tStruct* car)
{
    auto* system = kernelSingleton<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
    if (system && car && car->scoringComponent)
        system->callFunction(car->scoringComponent, "updateScore", "f");
}

// The race time of a car still racing when the player's race ends, from its clock and the share
// of the race it has driven: at its own pace so far, but never slower than half the finisher's
// average speed over what is left. A pace taken over the first seconds of a race (the race ended
// by the developers' End key) is no pace: alone it gives a five-second race's runner-up half an
// hour.
float estimatedRaceTime(float clock, float percentage)
{
    // The part still to drive, 1 - share, is charged at twice the clock, which gives clock * (3 -
    // 2 * share). With a clock of 100 and 80 percent driven, own pace gives 125 and the limit 140,
    // so 125 is used. With 25 percent driven they give 400 and 250, so 250 is used. The two meet
    // at 50 percent, and a share of 0 takes the limit, which avoids the division.
    const float share = std::clamp(percentage, 0.0f, 100.0f) / 100.0f;
    const float atHalfSpeed = clock * (3.0f - 2.0f * share);
    return share > 0.0f ? std::min(clock / share, atHalfSpeed) : atHalfSpeed;
}

// Between -20 % and +19 % of the score; a result of 0 or less keeps it.
float variedScore(float score)
{
    // A score of 1000 comes out between 800 (draw 0, so -20) and 1190 (draw 39, so +19).
    const float varied = score + static_cast<float>(kvRand() % 40 - 20) * score * 0.01f;
    return varied > 0.0f ? varied : score;
}

} // namespace

// The name and the cast in viewOf must agree for each kind: the block found under this name is
// cast there with no further check of its type. A new kind needs a case in both.
const char* cCindervaleLoopScriptLapMode::structName() const
{
    switch (kind) {
    case KNOCKOUT: return cCindervaleLoopScriptKnockoutNativeStruct::NAME;
    case RUN_OUT: return cCindervaleLoopScriptRunOutNativeStruct::NAME;
    case SUDDEN_DEATH: return cCindervaleLoopScriptSuddenDeathNativeStruct::NAME;
    default: return cCindervaleLoopScriptRaceNativeStruct::NAME;
    }
}

// Gathers pointers into the mode's record, so a write through the view changes the record itself
// and nothing has to be copied back. Members that a mode lacks are left as tView sets them up,
// which is why callers test playerFellOut, knockout and currScoreDecrease, or check kind, before
// using them. Without a record the untouched view is returned, and the callers stop on a missing
// cars table.
cCindervaleLoopScriptLapMode::tView cCindervaleLoopScriptLapMode::viewOf(IScriptEnvironment* environment)
{
    tView view;
    void* block = cindervaleParameter<void>(environment, structName());
    if (!block)
        return view;
    // The four records are unrelated types that share these member names, so a generic lambda
    // fills the common part once for each of them. Arrays give their first element, while single
    // values are taken by address to stay writable.
    auto fill = [&view](auto* mode) {
        view.lastCarLaps = mode->lastCarLaps;
        view.currLapTime = mode->currLapTime;
        view.cars = mode->carControlScriptNativeStructs;
        view.hudScriptEnvironment = &mode->hudScriptEnvironment;
        view.laps = &mode->laps;
        view.raceStarted = &mode->raceStarted;
    };
    switch (kind) {
    case RACE:
        fill(static_cast<cCindervaleLoopScriptRaceNativeStruct::tStruct*>(block));
        break;
    case KNOCKOUT: {
        auto* mode = static_cast<cCindervaleLoopScriptKnockoutNativeStruct::tStruct*>(block);
        fill(mode);
        view.playerFellOut = &mode->playerFellOut;
        view.knockout = mode;
        break;
    }
    case RUN_OUT: {
        auto* mode = static_cast<cCindervaleLoopScriptRunOutNativeStruct::tStruct*>(block);
        fill(mode);
        view.playerFellOut = &mode->playerFellOut;
        view.initialScore = &mode->initialScore;
        view.currScoreDecrease = mode->currScoreDecrease;
        view.runOutScoreDecreasePercentage = &mode->runOutScoreDecreasePercentage;
        view.aiEnvironment = mode->aiEnvironment;
        break;
    }
    case SUDDEN_DEATH: {
        auto* mode = static_cast<cCindervaleLoopScriptSuddenDeathNativeStruct::tStruct*>(block);
        fill(mode);
        view.playerFellOut = &mode->playerFellOut;
        view.initialScore = &mode->initialScore;
        break;
    }
    }
    return view;
}

// Has to come before the other mode operations: viewOf looks the block up by this same name, and
// without it they find no cars and do nothing.
void cCindervaleLoopScriptLapMode::registerGameModeStruct(IScriptEnvironment* environment)
{
    if (!environment)
        return;
    environment->addParameter(SCRIPT_PARAMETER_STRUCT, structName());
    // The environment zeroes a new block; nothing else to clear.
}

// Finds a row by the text of the name, so two cars with equal names count as one here. A car
// without a name gives -1, as does a table that can't be found.
int32_t cCindervaleLoopScriptLapMode::findSummaryRow(tStruct* loop, const char* name)
{
    const int32_t* count = cindervaleMember<int32_t>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, loop->summaryScreenData, "nPlayerEntry");
    const char** names = cindervaleMember<const char*>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, loop->summaryScreenData, "playerNames");
    if (!count || !names || !name)
        return -1;
    // The count can run past the table, since addSummaryRow raises it even for a row it drops, so
    // the scan stops at the table's size.
    for (int32_t row = 0; row < std::min(*count, MAX_SUMMARY_ROWS); ++row)
        if (names[row] && std::strcmp(names[row], name) == 0)
            return row;
    return -1;
}

// Looks for the car by its record's address, not its name, so it tells apart two cars that share a
// name.
bool cCindervaleLoopScriptLapMode::hasSummaryRow(tStruct* loop, const void* car)
{
    const int32_t* count = cindervaleMember<int32_t>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, loop->summaryScreenData, "nPlayerEntry");
    void* const* cars = cindervaleMember<void*>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, loop->summaryScreenData, "carControlScripts");
    if (!count || !cars || !car)
        return false;
    for (int32_t row = 0; row < std::min(*count, MAX_SUMMARY_ROWS); ++row)
        if (cars[row] == car)
            return true;
    return false;
}

// Appends one car to the summary table. The columns are separate arrays that share the row number,
// and each is looked up by itself, so a missing column doesn't keep the others from being filled.
void cCindervaleLoopScriptLapMode::addSummaryRow(tStruct* loop, float score, float time, const char* name, int32_t id,
                                                 void* car, bool always)
{
    (void)always;
    void* summary = loop->summaryScreenData;
    int32_t* count = cindervaleMember<int32_t>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, summary, "nPlayerEntry");
    if (!count)
        return;
    // Raised before the size check, so the count says how many rows were asked for, not how many
    // the table holds. Code that walks the table must limit it, as the two searches above do.
    ++*count;
    // The table has eight rows: a row past them is dropped, never written beyond the table.
    if (*count > MAX_SUMMARY_ROWS || *count < 1)
        return;
    const int32_t row = *count - 1;
    if (float* times = cindervaleMember<float>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, summary, "times"))
        times[row] = time;
    if (float* scores = cindervaleMember<float>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, summary, "scores"))
        scores[row] = score;
    // The table stores the pointer and not the text, so the name must stay alive and in place for
    // as long as the summary is in use.
    if (const char** names = cindervaleMember<const char*>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, summary, "playerNames"))
        names[row] = name;
    if (int32_t* ids = cindervaleMember<int32_t>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, summary, "playerIDs"))
        ids[row] = id;
    if (void** cars = cindervaleMember<void*>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, summary, "carControlScripts"))
        cars[row] = car;
}

// Ends the race for the player, who has either crossed the line (fellOut 0) or been taken out
// (fellOut 1). It swaps the HUD for the summary and has the remaining cars written into the table.
void cCindervaleLoopScriptLapMode::finishRace(IScriptEnvironment* environment, int32_t fellOut)
{
    tStruct* loop = structOf(environment);
    if (!loop)
        return;
    tView view = viewOf(environment);
    if (int32_t* visible = cindervaleMember<int32_t>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, loop->summaryScreenData, "visible"))
        *visible = 1;
    cindervaleSetNumber(loop->hudEnvironment, "visible", 0.0f);
    // A LAN race stops here, with the summary visible but not set active and no guesses made for
    // the cars that are still driving.
    if (loop->lanGameScriptData)
        return;
    if (int32_t* active = cindervaleMember<int32_t>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, loop->summaryScreenData, "active"))
        *active = 1;
    // Set for the frames to come: finishCar reads it in knockout and adds no further rows once the
    // player is out.
    if (view.playerFellOut)
        *view.playerFellOut = fellOut;
    addRemainingCarsToSummary(environment);
    // takeOut leaves the knocked-out player's row to this place, so it follows the rows of the
    // other cars, the leader included.
    if (kind == KNOCKOUT && fellOut)
        addSummaryRow(loop, 0.0f, FELL_OUT, loop->playerNames[0], 0, cindervaleModeCar(view.cars, 0));
}

// One frame of the race. The cars are stepped first, so the knockout warning, the HUD texts and
// the standings written afterwards already show this frame's laps, finishes and drop-outs.
void cCindervaleLoopScriptLapMode::stepGameMode(IScriptEnvironment* environment)
{
    tStruct* loop = structOf(environment);
    tView view = viewOf(environment);
    if (!loop || !view.cars)
        return;
    const float dt = cindervaleFrameSeconds();
    if (kind == RUN_OUT) {
        // The warning waits for an empty info line, so it doesn't push away a message that is
        // still showing, such as the laps to go.
        cCindervaleCarControlScriptNativeStruct::tStruct* player = cindervaleModeCar(view.cars, 0);
        if (player && scoreOf(player) < 2000.0f && infoEmpty(loop))
            setInfo(loop, cindervaleLocText("You are running out of points!"));
        for (int c = 0; c < MAX_CARS; ++c)
            if (auto* ai = cindervaleParameter<tAi>(view.aiEnvironment[c], cCindervaleAiControlScriptNativeStruct::NAME);
                ai && !loop->paused)
                ai->elapsedTime += dt;
    }
    // Counts the cars as they are stepped. stepStandings uses the count as the end of its index
    // range, so the cars must fill the slots from 0 without a gap.
    int n = 0;
    for (int c = 0; c < MAX_CARS; ++c) {
        if (!cindervaleModeCar(view.cars, c))
            continue;
        ++n;
        stepCar(environment, loop, view, c, dt);
    }
    if (kind == KNOCKOUT && view.knockout) {
        // The player is last when the number of cars still racing equals the player's position:
        // with three cars left, that is position 3. The count is taken after the cars were
        // stepped, so a car knocked out in this frame is no longer in it.
        int racing = 0;
        for (int c = 0; c < MAX_CARS; ++c)
            if (cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c); car && !car->finished)
                ++racing;
        cCindervaleCarControlScriptNativeStruct::tStruct* player = cindervaleModeCar(view.cars, 0);
        // Only a player still in the race can be its last: one knocked out (its time the
        // largest float) or home hears no warning.
        if (player && !player->finished && racing == player->playerPos) {
            view.knockout->knockoutSoundTimer += dt;
            if (view.knockout->knockoutSoundTimer > 5.0f) {
                // Taking 5 away instead of clearing keeps the part of the frame that ran over, so
                // the sounds don't drift apart. The timer isn't cleared when the player gains a
                // place, and the time already gathered counts the next time the player is last.
                view.knockout->knockoutSoundTimer -= 5.0f;
                if (view.knockout->knockoutSound)
                    view.knockout->knockoutSound->play(false);
                LOG_DBG(GAME, 1, "Knockout: %f", static_cast<double>(loop->raceTimes[0]));
            }
        }
    }
    if (void* hud = hudOf(loop)) {
        if (char* time = cindervaleMember<char>(CINDERVALE_LOOP_LAP_MODES_HUD, hud, "raceTime"))
            cindervaleFormatRaceTime(time, 12, loop->raceTimes[0]);
        char text[32];
        // lastCarLaps is -1 after a reset and 0 before the first lap begins, so the lower limit
        // makes the HUD start at lap 1. It can't pass the total either, because a finishing car
        // leaves stepCar before the number is raised: a three-lap race ends on 3/3.
        std::snprintf(text, sizeof(text), "%d/%d", std::max(view.lastCarLaps[0], 1), *view.laps);
        cindervaleSetText(cindervaleMember<char>(CINDERVALE_LOOP_LAP_MODES_HUD, hud, "laps"), 12, text);
        if (cCindervaleCarControlScriptNativeStruct::tStruct* player = cindervaleModeCar(view.cars, 0)) {
            std::snprintf(text, sizeof(text), "%d", player->playerPos);
            cindervaleSetText(cindervaleMember<char>(CINDERVALE_LOOP_LAP_MODES_HUD, hud, "playerPos"), 4, text);
        }
    }
    // The standings lines are not written from here in a LAN race.
    if (loop->lanGameScriptData)
        return;
    stepStandings(loop, view, n);
}

// One car's frame: the lap change first, then the clocks, then the score that can end its race. A
// car that finishes or is knocked out on its lap returns before the clocks, so nothing is added to
// the time in its summary row.
void cCindervaleLoopScriptLapMode::stepCar(IScriptEnvironment* environment, tStruct* loop, tView& view, int c, float dt)
{
    cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
    if (!*view.raceStarted)
        return;
    // Everything below is skipped for a finished car, which freezes its race time. The hiding is
    // repeated each frame for as long as hideCar stays set.
    if (car->finished) {
        if (kind != RACE && car->hideCar) {
            setCarVisible(loop, static_cast<uint32_t>(c), false, true);
            setPhysicsMode(car, 0);
            cindervaleSetNumber(car->effectScriptEnvironment, "carFlashingVisible", 1.0f);
        }
        return;
    }
    // In a LAN race this machine resets just the cars under AI control; outside one it resets
    // whichever car has gone the wrong way for over 5 seconds.
    if (car->wrongWayTime > 5.0f && (car->aiControl == 1 || !loop->lanGameScriptData)) {
        car->resetCar = 1;
        cindervaleSetNumber(car->effectScriptEnvironment, "carFlashingTime", 0.0f);
    }
    // lastCarLaps trails car->laps, so being lower means the line was crossed since the last step.
    // When finishedElsewhere is true the lap isn't recorded either, so neither completeLap nor
    // finishCar is reached for that car, though its clock runs on.
    if (view.lastCarLaps[c] < car->laps && !finishedElsewhere(loop, car)) {
        // Sudden death raises the factor at each new lap count of the player, the first ones and
        // the finish included. The other modes raise it in completeLap, which leaves sudden death
        // out so that a lap isn't counted twice.
        if (kind == SUDDEN_DEATH && c == 0)
            loop->currentAiDistanceDecreaseFactor =
                std::min(loop->currentAiDistanceDecreaseFactor + loop->aiDistanceDecreaseFactor, loop->maxDistanceDecreaseFactor);
        // Going from -1 to 0 or from 0 to 1 completes no lap and is just recorded. In a three-lap
        // race the change from 1 to 2 completes the first lap, and the change from 3 to 4 finds
        // lastCarLaps equal to the total and finishes the car.
        if (view.lastCarLaps[c] > 0) {
            if (kind == KNOCKOUT) {
                knockoutLap(environment, loop, view, c);
                // knockoutLap can take out this very car, which then has its row already and must
                // not go on to finishCar.
                if (car->finished)
                    return;
            }
            if (view.lastCarLaps[c] == *view.laps) {
                finishCar(environment, loop, view, c);
                return;
            }
            completeLap(environment, loop, view, c);
        }
        view.lastCarLaps[c] = car->laps;
    }
    view.currLapTime[c] += dt;
    loop->raceTimes[c] += dt;
    if (kind == RUN_OUT) {
        // currScoreDecrease is in points per second. At a rate of 200 and a modifier of 1, a frame
        // of 0.02 seconds costs 4 points. The score is held at 0, and reaching 0 takes the car
        // out.
        const float modifier = cindervaleGetNumber(car->scoringEnvironment, "runOutScroreDecreaseModifier", 1.0f);
        const float score = std::max(0.0f, scoreOf(car) - view.currScoreDecrease[c] * modifier * dt);
        setScore(car, score);
        if (score <= 0.0f)
            takeOut(environment, loop, view, c, false, false);
    } else if (kind == SUDDEN_DEATH && car->scoringEnvironment && scoreOf(car) <= 0.0f) {
        // The test for a scoring environment keeps a car that has no score at all from being taken
        // for one with no points left.
        takeOut(environment, loop, view, c, false, false);
    }
}

// Handles a completed lap that wasn't the last. It must run before stepCar updates lastCarLaps,
// because the laps to go are worked out from the old number.
void cCindervaleLoopScriptLapMode::completeLap(IScriptEnvironment*, tStruct* loop, tView& view, int c)
{
    cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
    if (kind == RUN_OUT || kind == SUDDEN_DEATH) {
        const float initial = *view.initialScore;
        // Fills the score back up to the initial one but leaves a higher score alone. With an
        // initial score of 5000, a car at 1200 gets min(6200, 5000) = 5000, and a car at 6000
        // keeps its 6000.
        if (scoreOf(car) < initial)
            setScore(car, std::min(scoreOf(car) + initial, initial));
        // Puts the loss per second back to its starting rate, with the same formula as resetSlots:
        // 2 percent of 10000 points gives 200.
        if (kind == RUN_OUT)
            view.currScoreDecrease[c] = *view.runOutScoreDecreasePercentage * initial * 0.01f;
    }
    if (c == 0) {
        if (infoEmpty(loop)) {
            // lastCarLaps still names the lap just completed. Of three laps, the end of the first
            // leaves 3 - 1 = 2 laps to go, and the end of the second leaves 1, the final lap.
            const int32_t remaining = *view.laps - view.lastCarLaps[0];
            char text[128];
            if (remaining < 2)
                std::snprintf(text, sizeof(text), "%s", cindervaleLocText("Final Lap!"));
            else
                std::snprintf(text, sizeof(text), cindervaleLocText("%d laps to go"), remaining);
            setInfo(loop, text);
        }
        cindervaleLoopLapModesPlayCue("lap");
        if (kind != SUDDEN_DEATH)
            loop->currentAiDistanceDecreaseFactor = std::min(
                loop->currentAiDistanceDecreaseFactor + loop->aiDistanceDecreaseFactor, loop->maxDistanceDecreaseFactor);
    }
    // In knockout currLapTime keeps running from lap to lap until the next reset.
    if (kind != KNOCKOUT)
        view.currLapTime[c] = 0.0f;
}

// Hands a car that has driven all its laps to the AI and gives it its row. Setting finished makes
// stepCar pass over it from the next frame on.
void cCindervaleLoopScriptLapMode::finishCar(IScriptEnvironment* environment, tStruct* loop, tView& view, int c)
{
    // Once the player has been knocked out, finishRace has already given the cars their rows, so
    // the winner crossing the line later must not add another.
    if (kind == KNOCKOUT && view.playerFellOut && *view.playerFellOut)
        return;
    cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
    if (c == 0)
        cindervaleLoopLapModesPlayCue("versenyvege");
    car->aiDrive = 1;
    car->aiControl = 1;
    car->finished = 1;
    // Comes before the row is added, because the row copies the score as it stands at that moment.
    if (kind != SUDDEN_DEATH)
        updateScore(car);
    addSummaryRow(loop, scoreOf(car), loop->raceTimes[c], loop->playerNames[c], lanIdOf(loop, c), car);
    // Comes after the player's own row, so the cars that finishRace adds stand below it in the
    // table.
    if (c == 0)
        finishRace(environment, 0);
}

// Ends a car's race without a finish: by knockout or by running out of points. The message
// replaces whatever the info line shows. For the player this ends the whole race, and the method
// returns before hiding the car; another car disappears from the track and the minimap.
void cCindervaleLoopScriptLapMode::takeOut(IScriptEnvironment* environment, tStruct* loop, tView& view, int c,
                                           bool scoreToZero, bool callUpdateScore)
{
    cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
    if (scoreToZero)
        setScore(car, 0.0f);
    car->haveControl = 0;
    car->finished = 1;
    // Has to be set before finishRace is called or a row is written, so that no real time is left
    // for a car that is out.
    loop->raceTimes[c] = FELL_OUT;
    LOG_TRIGGER(GAME, "Out of the race: %s", loop->playerNames[c] ? loop->playerNames[c] : "");
    char text[128];
    std::snprintf(text, sizeof(text), cindervaleLocText("%s fell out from the race!"),
                  loop->playerNames[c] ? loop->playerNames[c] : "");
    setInfo(loop, text);
    if (c == 0) {
        // The player's row too: without it the summary never holds every car and takes no key.
        // In knockout the race's end adds the player's only row.
        if (kind != KNOCKOUT)
            addSummaryRow(loop, 0.0f, FELL_OUT, loop->playerNames[0], lanIdOf(loop, 0), car);
        finishRace(environment, 1);
        return;
    }
    setCarVisible(loop, static_cast<uint32_t>(c), false, true);
    setPhysicsMode(car, 0);
    if (callUpdateScore)
        updateScore(car);
    // A car the player's race end already wrote into the table (knocked out with it, or timed
    // as the leader) keeps that row: a second one would leave the table with more rows than
    // cars, and the summary takes no key until they match.
    if (!hasSummaryRow(loop, car))
        addSummaryRow(loop, 0.0f, FELL_OUT, loop->playerNames[c], lanIdOf(loop, c), car);
}

// Decides who leaves when a car completes a lap in knockout. The rule removes one car a lap and
// fits a race with one car more than it has laps. Survivors get points for their place, handed to
// the scoring environment and not added to the score here.
void cCindervaleLoopScriptLapMode::knockoutLap(IScriptEnvironment* environment, tStruct* loop, tView& view, int c)
{
    auto* mode = view.knockout;
    cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
    const int32_t h = view.lastCarLaps[c];
    const int32_t j = car->playerPos;
    // The last position at the end of lap h. With four laps and five cars, lap 1 gives 4 - 1 + 2 =
    // 5 and lap 4 gives 2, which leaves one winner.
    const int32_t last = *view.laps - h + 2;
    const float points[5] = {mode->pointsForCompleOneLap1, mode->pointsForCompleOneLap2, mode->pointsForCompleOneLap3,
                             mode->pointsForCompleOneLap4, mode->pointsForCompleOneLap5};
    // Positions outside 1 to 5 earn nothing, which also keeps the index inside the table.
    const float placePoints = j >= 1 && j <= 5 ? points[j - 1] : 0.0f;
    IScriptEnvironment* scoring = car->scoringEnvironment;
    // The last car but one decides the lap: when it crosses the line, the car behind it can't be
    // saved and is taken out without having to arrive. In the example above, position 4 finishing
    // lap 1 removes position 5. The survivor's points are multiplied by its modifier.
    if (j + 1 == last) {
        for (int k = 0; k < MAX_CARS; ++k)
            if (cCindervaleCarControlScriptNativeStruct::tStruct* other = cindervaleModeCar(view.cars, k); other && !other->finished && other->playerPos == j + 1)
                takeOut(environment, loop, view, k, true, false);
        const float modifier = cindervaleGetNumber(scoring, "knockoutLapScoreModifier", 1.0f);
        cindervaleSetNumber(scoring, "tmpKnockoutScore", modifier * placePoints);
        cindervaleSetNumber(scoring, "knockoutScoreTime", 0.0f);
    } else if (j == last) {
        // Reached when the last car crosses the line itself and so hasn't been taken out by the
        // car ahead. It loses its score and earns no place points.
        takeOut(environment, loop, view, c, true, true);
    } else {
        cindervaleSetNumber(scoring, "tmpKnockoutScore", placePoints);
        cindervaleSetNumber(scoring, "knockoutScoreTime", 0.0f);
    }
    cCindervaleCarControlScriptNativeStruct::tStruct* player = cindervaleModeCar(view.cars, 0);
    // player->laps already counts the lap now starting, so this is the last position of the new
    // lap. With four laps, a player who completes lap 1 in position 4 has laps 2, and 4 - 2 + 2 =
    // 4 brings the warning.
    if (c == 0 && player && player->playerPos == *view.laps - player->laps + 2)
        setInfo(loop, cindervaleLocText("You are the last!"));
}

// Writes one HUD line per car, ordered by position. The positions are worked on in a local copy,
// so moving the drop-outs down doesn't change playerPos, which the knockout rules depend on.
void cCindervaleLoopScriptLapMode::stepStandings(tStruct* loop, tView& view, int n)
{
    void* hud = hudOf(loop);
    int32_t position[MAX_CARS] = {};
    for (int c = 0; c < n && c < MAX_CARS; ++c)
        if (const cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c))
            position[c] = car->playerPos;
    // What counts as out depends on the mode: in knockout a finished car, in run-out and sudden
    // death a car without points, in a plain race none.
    auto isOut = [&](int c) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
        if (!car)
            return false;
        return kind == KNOCKOUT ? car->finished != 0 : (kind != RACE && scoreOf(car) <= 0.0f);
    };
    if (kind == RUN_OUT || kind == SUDDEN_DEATH)
        for (int c = 0; c < n; ++c) {
            if (!isOut(c))
                continue;
            // Moves a car that is out to the bottom and closes the gap it leaves. With four cars,
            // if the one in position 2 is out, positions 3 and 4 become 2 and 3 and it gets 4.
            // Positions that were all different stay so, and no two cars write to the same line.
            for (int k = 0; k < n; ++k)
                if (k != c && position[k] > position[c])
                    --position[k];
            position[c] = n;
        }
    const float* yellow = cindervaleMember<float>(CINDERVALE_LOOP_LAP_MODES_HUD, hud, "yellowColor");
    const float* grey = cindervaleMember<float>(CINDERVALE_LOOP_LAP_MODES_HUD, hud, "greyColor");
    const float* plain = cindervaleMember<float>(CINDERVALE_LOOP_LAP_MODES_HUD, hud, "defaultColor");
    for (int c = 0; c < n; ++c) {
        const int32_t p = position[c];
        // A car without a usable position gets no line. The check also protects the statusLabels
        // index below.
        if (p < 1 || p > MAX_CARS)
            continue;
        cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
        char name[32];
        // Positions start at 1 and the HUD names at 0, so the leader is written to player0Name and
        // player0Score.
        std::snprintf(name, sizeof(name), "player%dName", p - 1);
        if (char* text = cindervaleMember<char>(CINDERVALE_LOOP_LAP_MODES_HUD, hud, name))
            std::snprintf(text, 32, "%s", loop->playerNames[c] ? loop->playerNames[c] : "");
        std::snprintf(name, sizeof(name), "player%dScore", p - 1);
        if (char* text = cindervaleMember<char>(CINDERVALE_LOOP_LAP_MODES_HUD, hud, name))
            std::snprintf(text, 12, "%d", static_cast<int>(scoreOf(car)));
        // The player is tested first and so stays yellow even when out.
        const float* colour = c == 0 ? yellow : isOut(c) ? grey : plain;
        if (!colour)
            continue;
        for (void* entry : loop->statusLabels[p - 1]) {
            auto* label = static_cast<cCindervaleHudLoader::tLabel*>(entry);
            // Labels that already have the colour are left alone, so a redraw is asked for when
            // the colour changes and not on each frame.
            if (!label || std::memcmp(label->color, colour, sizeof(label->color)) == 0)
                continue;
            std::memcpy(label->color, colour, sizeof(label->color));
            label->redraw = 1;
        }
    }
    if (kind == KNOCKOUT) {
        int racing = 0;
        for (int c = 0; c < MAX_CARS; ++c)
            if (cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c); car && !car->finished)
                ++racing;
        cCindervaleCarControlScriptNativeStruct::tStruct* player = cindervaleModeCar(view.cars, 0);
        // The same test as the warning sound in stepGameMode, but here a finished player isn't
        // excluded.
        const bool playerLast = player && racing == player->playerPos;
        if (playerLast && infoEmpty(loop))
            setInfo(loop, cindervaleLocText("Last position text"));
        cindervaleSetNumber(loop->hudEnvironment, "lastPosition", playerLast ? 1.0f : 0.0f);
    }
}

// Gives the cars other than the player a row when the player's race ends. Slot 0 is skipped
// because finishCar, takeOut or finishRace writes the player's row. Cars still racing get an
// estimated result, by rules that differ from mode to mode.
void cCindervaleLoopScriptLapMode::addRemainingCarsToSummary(IScriptEnvironment* environment)
{
    tStruct* loop = structOf(environment);
    tView view = viewOf(environment);
    if (!loop || !view.cars)
        return;
    auto extrapolated = [&](cCindervaleCarControlScriptNativeStruct::tStruct* car, int c) {
        return estimatedRaceTime(loop->raceTimes[c], car->raceCompletedInPercentage);
    };
    // In a LAN race every row names its car's user, as the finishing rows do: the host shares
    // the rows by user, and car numbers differ from machine to machine.
    auto addOnce = [&](cCindervaleCarControlScriptNativeStruct::tStruct* car, int c) {
        // Cars that already have a row are recognised by name, so names must differ within a race
        // for each car to be listed.
        if (findSummaryRow(loop, loop->playerNames[c]) < 0)
            addSummaryRow(loop, scoreOf(car), loop->raceTimes[c], loop->playerNames[c], lanIdOf(loop, c), car);
    };
    switch (kind) {
    case RACE:
        for (int c = 1; c < MAX_CARS; ++c) {
            cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
            if (!car || car->finished)
                continue;
            // Marked first so that stepCar leaves the car alone from now on and can't add a second
            // row when it reaches the line.
            car->finished = 1;
            // A negative distance means the car is behind the player. The gap is turned into time
            // at 30 units per second, so a car 60 units behind gets 2 seconds on top of its clock.
            if (car->distanceFromPlayerCar < 0.0f)
                loop->raceTimes[c] += std::fabs(car->distanceFromPlayerCar) / 30.0f;
            else
                // Not behind a player who has finished (the debug key ends the player's lap
                // where the car stands): a car still racing must not get the finisher's time, so
                // it gets the time of its whole race at its pace, as in the other modes.
                loop->raceTimes[c] = extrapolated(car, c);
            // A row already there under this name is brought up to date instead of being doubled,
            // but a time that marks a drop-out is kept.
            const int32_t row = findSummaryRow(loop, loop->playerNames[c]);
            if (row < 0) {
                addSummaryRow(loop, scoreOf(car), loop->raceTimes[c], loop->playerNames[c], lanIdOf(loop, c), car);
                continue;
            }
            void* summary = loop->summaryScreenData;
            float* times = cindervaleMember<float>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, summary, "times");
            if (float* scores = cindervaleMember<float>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, summary, "scores"))
                scores[row] = scoreOf(car);
            if (times && times[row] != FELL_OUT)
                times[row] = loop->raceTimes[c];
            if (int32_t* ids = cindervaleMember<int32_t>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, summary, "playerIDs"))
                ids[row] = lanIdOf(loop, c);
            if (void** cars = cindervaleMember<void*>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, summary, "carControlScripts"))
                cars[row] = car;
        }
        break;
    case KNOCKOUT:
        // Two passes, so that the leader's row comes after those of the cars that lost. In the
        // first, a car still racing counts as knocked out, with no points and the drop-out time.
        for (int c = 1; c < MAX_CARS; ++c) {
            cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
            if (!car || car->playerPos == 1)
                continue;
            if (!car->finished) {
                // finished isn't set in this mode, so the car drives on and may still reach
                // takeOut, which therefore checks for an existing row.
                loop->raceTimes[c] = FELL_OUT;
                setScore(car, 0.0f);
            }
            addOnce(car, c);
        }
        for (int c = 1; c < MAX_CARS; ++c) {
            cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
            if (!car || car->playerPos != 1)
                continue;
            if (!car->finished) {
                // The leader was the one car that couldn't be knocked out any more, so it gets an
                // estimated time for the whole race and a varied score instead of a drop-out's
                // result.
                loop->raceTimes[c] = extrapolated(car, c);
                setScore(car, variedScore(scoreOf(car)));
            }
            addOnce(car, c);
        }
        break;
    case RUN_OUT:
    case SUDDEN_DEATH:
        for (int c = 1; c < MAX_CARS; ++c) {
            cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
            if (!car)
                continue;
            if (!car->finished) {
                // The estimate reads the car's clock and then overwrites it, so it must be made
                // once per car. Setting finished below keeps stepCar from adding to it.
                loop->raceTimes[c] = extrapolated(car, c);
                setScore(car, variedScore(scoreOf(car)));
            }
            car->finished = 1;
            addOnce(car, c);
        }
        break;
    }
}

// Puts the lap counters and clocks back to the start. The first init of knockout and run-out
// leaves the race times as they are; a restart clears them in all modes.
void cCindervaleLoopScriptLapMode::resetSlots(tStruct* loop, tView& view, bool clearRaceTimes)
{
    for (int c = 0; c < MAX_CARS; ++c) {
        // Below any real lap count, so the first step of the race records the car's laps even when
        // they are 0.
        view.lastCarLaps[c] = -1;
        view.currLapTime[c] = 0.0f;
        if (clearRaceTimes)
            loop->raceTimes[c] = 0.0f;
        // Run-out alone has this array. It gets the loss per second for a full lap's start: a
        // percentage of the initial score.
        if (view.currScoreDecrease)
            view.currScoreDecrease[c] = *view.runOutScoreDecreasePercentage * *view.initialScore * 0.01f;
    }
}

// With the count at 0 the rows are free again. Their old contents stay, but the searches stop at
// the count and new rows overwrite them.
void cCindervaleLoopScriptLapMode::clearSummary(tStruct* loop)
{
    for (const char* name : {"visible", "nPlayerEntry", "calculateFinalTimeState", "timeBonusAdded"})
        if (int32_t* member = cindervaleMember<int32_t>(CINDERVALE_LOOP_LAP_MODES_SUMMARY, loop->summaryScreenData, name))
            *member = 0;
}

// Makes one standings line visible for each car, labels and background bar, unless the HUD is
// switched off.
void cCindervaleLoopScriptLapMode::showStandingLines(tStruct* loop, int n)
{
    const int32_t* enabled = cindervaleMember<int32_t>(CINDERVALE_LOOP_LAP_MODES_HUD, hudOf(loop), "hudEnabled");
    if (!enabled || !*enabled)
        return;
    for (int line = 0; line < n && line < MAX_CARS; ++line) {
        for (void* entry : loop->statusLabels[line])
            if (auto* label = static_cast<cCindervaleHudLoader::tLabel*>(entry))
                label->visible = 1;
        if (IObject* bar = loop->statusLabelsBckObj[line])
            if (auto* render = dynamic_cast<IRenderComponent*>(bar->getComponent(IObject::RENDER_COMPONENT_SLOT)))
                render->setHidden(false);
    }
}

// Prepares the cars and the record before the start. Run-out is set up for its flying start, with
// the AI steering the player's car and scoring paused until startGameMode gives both back.
void cCindervaleLoopScriptLapMode::initGameMode(IScriptEnvironment* environment)
{
    tStruct* loop = structOf(environment);
    tView view = viewOf(environment);
    if (!loop || !view.cars)
        return;
    int n = 0;
    for (int c = 0; c < MAX_CARS; ++c)
        if (cindervaleModeCar(view.cars, c))
            ++n;
    resetSlots(loop, view, kind != KNOCKOUT && kind != RUN_OUT);
    if (view.playerFellOut && kind == KNOCKOUT)
        *view.playerFellOut = 0;
    if (kind == RUN_OUT) {
        // The flying start: cars side by side, half the gap between the two start columns apart.
        const int first = n <= 2 ? 0 : 1;
        cCindervaleCarControlScriptNativeStruct::tStruct* odd = nullptr;
        cCindervaleCarControlScriptNativeStruct::tStruct* even = nullptr;
        for (int c = first; c < MAX_CARS; ++c) {
            cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
            // A position of exactly zero is taken as a car not placed yet and would give a false
            // gap.
            if (!car || (car->worldPosition[0] == 0.0f && car->worldPosition[1] == 0.0f && car->worldPosition[2] == 0.0f))
                continue;
            if (car->startPointId % 2 != 0 && !odd)
                odd = car;
            if (car->startPointId % 2 == 0 && !even)
                even = car;
        }
        // Used when there is no placed car in one of the two columns to measure against.
        float d = 4.0f;
        if (n > 1 && odd && even) {
            const float dx = odd->worldPosition[0] - even->worldPosition[0];
            const float dy = odd->worldPosition[1] - even->worldPosition[1];
            const float dz = odd->worldPosition[2] - even->worldPosition[2];
            // Columns 6 units apart give 3, so cars from even start points drive 3 to one side and
            // cars from odd ones 3 to the other.
            d = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5f;
        }
        for (int c = 0; c < MAX_CARS; ++c) {
            cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
            if (!car)
                continue;
            setScore(car, *view.initialScore);
            cindervaleSetNumber(car->scoringEnvironment, "paused", 1.0f);
            setCarVisible(loop, static_cast<uint32_t>(c), true, true);
            setPhysicsMode(car, c == 0 ? 2 : 3);
            if (auto* ai = cindervaleParameter<tAi>(view.aiEnvironment[c], cCindervaleAiControlScriptNativeStruct::NAME)) {
                ai->isFlyingStartActive = 1;
                ai->elapsedTime = 0.0f;
                ai->offset = car->startPointId % 2 == 0 ? -d : d;
            }
            if (c == 0) {
                car->aiDrive = 1;
                car->aiControl = 1;
                if (char* total = cindervaleLoopLapModesHudText(loop, "totalScore"))
                    std::snprintf(total, 12, "%d", static_cast<int>(scoreOf(car)));
            }
            car->haveControl = 1;
            cindervaleSetNumber(car->effectScriptEnvironment, "flyingStartEnabled", 1.0f);
        }
        // The flying start is held by the pause node's state alone: a paused flag set here, with
        // no change of the node's state to come and overwrite it, ended every step before the cut
        // scene could start (the one that asks the node for the pause), and the race never began.
    } else {
        for (int c = 0; c < MAX_CARS; ++c) {
            cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
            // A plain race keeps scores, visibility and physics as they were. Past this check the
            // loop serves knockout, which starts at zero points, and sudden death, which starts
            // with the initial score and loses points to items.
            if (!car || kind == RACE)
                continue;
            IScriptEnvironment* scoring = car->scoringEnvironment;
            if (kind == KNOCKOUT) {
                setScore(car, 0.0f);
            } else {
                cindervaleSetNumber(scoring, "isSpeedScoreEnabled", 0.0f);
                cindervaleSetNumber(scoring, "isDriftScoreEnabled", 1.0f);
                cindervaleSetNumber(scoring, "isItemScoreEnabled", 1.0f);
                cindervaleSetNumber(scoring, "isDynamicItemsDecreaseScore", 1.0f);
                setScore(car, *view.initialScore);
            }
            setCarVisible(loop, static_cast<uint32_t>(c), true, true);
            setPhysicsMode(car, c == 0 ? 2 : 3);
        }
        // The instance belongs to the mode's record from here on, and killGameMode gives it back
        // to the sound system.
        if (kind == KNOCKOUT && view.knockout)
            if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
                view.knockout->knockoutSound = sound->createSoundInstance("knockout");
    }
    if (kind != KNOCKOUT)
        clearSummary(loop);
    showStandingLines(loop, n);
}

// Setting raceStarted lets stepCar do its work. In run-out it also ends the flying start: the AI
// lets go of the player's car and scoring resumes, so points begin to drain.
void cCindervaleLoopScriptLapMode::startGameMode(IScriptEnvironment* environment)
{
    tView view = viewOf(environment);
    if (!view.cars)
        return;
    *view.raceStarted = 1;
    if (kind != RUN_OUT)
        return;
    for (int c = 0; c < MAX_CARS; ++c) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
        if (!car)
            continue;
        if (auto* ai = cindervaleParameter<tAi>(view.aiEnvironment[c], cCindervaleAiControlScriptNativeStruct::NAME))
            ai->isFlyingStartActive = 0;
        cindervaleSetNumber(car->scoringEnvironment, "paused", 0.0f);
        if (c == 0) {
            car->aiDrive = 0;
            car->aiControl = 0;
        }
    }
}

// Takes the race back to where initGameMode left it, without measuring the start columns again or
// making a new sound. raceStarted goes back to 0, so the clocks wait for startGameMode.
void cCindervaleLoopScriptLapMode::restartGameMode(IScriptEnvironment* environment)
{
    tStruct* loop = structOf(environment);
    tView view = viewOf(environment);
    if (!loop || !view.cars)
        return;
    resetSlots(loop, view, true);
    for (int c = 0; c < MAX_CARS; ++c) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleModeCar(view.cars, c);
        if (!car)
            continue;
        // Cleared for all cars first; run-out sets it again for the player further down, so the
        // order matters.
        car->aiDrive = 0;
        // In a plain race a finished value of 100 survives the restart, and stepCar goes on
        // passing over that car.
        if (!(kind == RACE && car->finished == 100))
            car->finished = 0;
        cindervaleSetNumber(car->effectScriptEnvironment, "damageCar", 2.0f);
        if (c == 0)
            car->aiControl = 0;
        cindervaleSetNumber(car->scoringEnvironment, "nitroUsed", 0.0f);
        if (kind == RACE)
            continue;
        setScore(car, kind == KNOCKOUT ? 0.0f : *view.initialScore);
        setCarVisible(loop, static_cast<uint32_t>(c), true, true);
        // Together with the call above, this brings back cars that were hidden and set to mode 0
        // when they dropped out.
        setPhysicsMode(car, c == 0 ? 2 : 3);
        if (kind == RUN_OUT) {
            // The offset isn't touched, so the car keeps the side and distance worked out in
            // initGameMode.
            if (auto* ai = cindervaleParameter<tAi>(view.aiEnvironment[c], cCindervaleAiControlScriptNativeStruct::NAME)) {
                ai->isFlyingStartActive = 1;
                ai->elapsedTime = 0.0f;
            }
            if (c == 0) {
                car->aiDrive = 1;
                car->aiControl = 1;
                if (char* total = cindervaleLoopLapModesHudText(loop, "totalScore"))
                    std::snprintf(total, 12, "%d", static_cast<int>(scoreOf(car)));
                for (const char* name : {"scorePlus", "scoreMinus", "scoreDrafting"})
                    if (char* text = cindervaleLoopLapModesHudText(loop, name))
                        text[0] = '\0';
            }
            car->haveControl = 1;
            cindervaleSetNumber(car->scoringEnvironment, "paused", 1.0f);
        }
    }
    clearSummary(loop);
    *view.raceStarted = 0;
    if (view.playerFellOut && kind != RUN_OUT)
        *view.playerFellOut = 0;
    if (view.knockout)
        view.knockout->knockoutSoundTimer = 0.0f;
    for (const char* name : {"infoText", "encourageText"})
        if (char* text = cindervaleLoopLapModesHudText(loop, name))
            text[0] = '\0';
}

// Knockout is the one mode here that holds something to release. The pointer is cleared
// afterwards, so a second call finds nothing and the instance isn't released twice.
void cCindervaleLoopScriptLapMode::killGameMode(IScriptEnvironment* environment)
{
    if (kind != KNOCKOUT)
        return;
    tView view = viewOf(environment);
    if (!view.knockout || !view.knockout->knockoutSound)
        return;
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->releaseSoundInstance(view.knockout->knockoutSound);
    view.knockout->knockoutSound = nullptr;
}
