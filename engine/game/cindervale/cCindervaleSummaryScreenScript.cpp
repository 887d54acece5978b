/*
 * Runs the table shown after a race and the short notice shown after a tutorial. For a race, new
 * entries are sorted by time and their rows appear one after another; then calculateFinalTimeState
 * goes from 0 (showing rows) to 1 (scores buy seconds off the times) to 2 (winner shown, continue
 * or restart can be chosen). The state lives in the environment's block, where the input component
 * writes keys and mouse and a step uses them up. The per-entry arrays of the block run in
 * parallel, so whatever reorders entries must move them together.
 */
#include "engine/game/cindervale/cCindervaleSummaryScreenScript.h"

#include "engine/base/ICursor.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cLevel.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptInputComponent.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/sound/ISound.h"
#include "engine/sound/ISoundInstance.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {


// Gives null when the loop environment is absent or does not carry the loop's struct; callers have
// to check.
cCindervaleLoopScriptNativeStruct::tStruct* cindervaleSummaryScreenLoopOf(cCindervaleSummaryScreenScript::tBlock* block)
{
    IScriptEnvironment* loop = block->loopScriptEnvironment;
    if (!loop || !loop->hasParameter(cCindervaleLoopScriptNativeStruct::NAME))
        return nullptr;
    return static_cast<cCindervaleLoopScriptNativeStruct::tStruct*>(loop->getParameter(cCindervaleLoopScriptNativeStruct::NAME));
}

// A member of the entry's scoring block, read by name; 0 without a car or a scoring script.
float scoringValue(cCindervaleCarControlScriptNativeStruct::tStruct* car, const char* name)
{
    return car ? valueOf<float>(car->scoringEnvironment, name, 0.0f) : 0.0f;
}

void stopSound(cCindervaleSummaryScreenScript::tBlock* block)
{
    if (block->scoreSound)
        block->scoreSound->stop();
}

// The index comes from the registration in init. This is called when a summary appears and again
// on each counting step, so this screen's component is the active one during the count.
void activateInput(cCindervaleSummaryScreenScript::tBlock* block)
{
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
        input->setActiveInputComponent(0, static_cast<uint8_t>(block->inputComponentIndex));
}

// Presses stay set in the block until cleared here, so without this one press would act again in
// the next step. The mouse button is left out on purpose: stepRaceSummary still reads it after
// calling this.
void clearPulses(cCindervaleSummaryScreenScript::tBlock* block)
{
    block->upKeyPressed = block->downKeyPressed = block->returnKeyPressed = 0;
}

// A score buys seconds off its entry's time down to half the time the race gave it: a plain
// score buys far less, but a score no race earns would otherwise take a time to zero or below
// it, and the table would show a finished car at 00:00:00.
constexpr float LOWEST_TIME_SHARE = 0.5f;

// A race time of 90 seconds gives a floor of 45. clockTimes must follow its entry through the
// sort, or an entry would be held to another car's floor.
float lowestTime(const cCindervaleSummaryScreenScript::tBlock* block, int32_t index)
{
    return LOWEST_TIME_SHARE * block->clockTimes[index];
}

// Seconds the entry's score may still take off its time; 0 at its floor.
float secondsLeftToBuy(const cCindervaleSummaryScreenScript::tBlock* block, int32_t index)
{
    return std::max(0.0f, block->times[index] - lowestTime(block, index));
}

// FLT_MAX as a time marks an entry that did not finish; an index past the entries counts as not
// finished as well.
bool finishedEntry(const cCindervaleSummaryScreenScript::tBlock* block, int32_t index)
{
    return index < block->nPlayerEntry && block->times[index] != FLT_MAX;
}

// Race modes that put cars out of the race: knockout, run out and sudden death, raced here (a
// LAN race's rows come from its host, in the host's order).
bool putsCarsOut(cCindervaleSummaryScreenScript::tBlock* block)
{
    const cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleSummaryScreenLoopOf(block);
    return loop && !loop->lanGameScriptData && (loop->raceMode == 1 || loop->raceMode == 2 || loop->raceMode == 11);
}

// An entry with a place on the table: one that finished, or, where the race puts cars out, one
// that went out (its place is behind every car that raced on after it).
bool placedEntry(cCindervaleSummaryScreenScript::tBlock* block, int32_t index)
{
    return finishedEntry(block, index) || (index < block->nPlayerEntry && putsCarsOut(block));
}

// The place of the entry's car in the race as it went out; cars without a block go last.
int32_t outPlace(const cCindervaleSummaryScreenScript::tBlock* block, int32_t index)
{
    const cCindervaleCarControlScriptNativeStruct::tStruct* car = block->carControlScripts[index];
    return car && car->playerPos > 0 ? car->playerPos : 1000;
}

// Entries of cars out of the race arrive as the cars go out, the earliest (the last place)
// first. The newly arrived ones are put ahead of those out before them, ranked among
// themselves by where they were when they went out (a knocked-out player's race end puts
// several cars out at once); the sort by time, which keeps equal times in their order, then
// leaves them in place order behind every car with a time.
void rankCarsOut(cCindervaleSummaryScreenScript::tBlock* block, int32_t firstNew)
{
    // clockTimes is not carried along here, because stepRaceSummary writes it afresh for all slots
    // straight after this call.
    struct tEntry {
        float time, score;
        const char* name;
        int32_t id;
        float scale;
        cCindervaleCarControlScriptNativeStruct::tStruct* car;
        int32_t place;
    };
    const int32_t n = std::min<int32_t>(block->nPlayerEntry, cCindervaleSummaryScreenScript::MAX_ENTRIES);
    std::vector<int32_t> slots;
    std::vector<tEntry> earlier, arrived;
    // Only the slots holding FLT_MAX are collected and refilled, so finished entries do not move.
    // With A out earlier in slot 1, and B (place 5) and C (place 4) new in slots 2 and 3, the
    // slots end up as C, B, A.
    for (int32_t i = 0; i < n; ++i) {
        if (block->times[i] != FLT_MAX)
            continue;
        slots.push_back(i);
        const tEntry entry{block->times[i], block->scores[i], block->playerNames[i], block->playerIDs[i],
                           block->scoreScales[i], block->carControlScripts[i], outPlace(block, i)};
        (i >= firstNew ? arrived : earlier).push_back(entry);
    }
    // The stable sort leaves cars without a known place, which share the place 1000, in the order
    // they arrived.
    std::stable_sort(arrived.begin(), arrived.end(), [](const tEntry& a, const tEntry& b) { return a.place < b.place; });
    arrived.insert(arrived.end(), earlier.begin(), earlier.end());
    for (size_t k = 0; k < slots.size(); ++k) {
        const int32_t i = slots[k];
        const tEntry& entry = arrived[k];
        block->times[i] = entry.time;
        block->scores[i] = entry.score;
        block->playerNames[i] = entry.name;
        block->playerIDs[i] = entry.id;
        block->scoreScales[i] = entry.scale;
        block->carControlScripts[i] = entry.car;
    }
}

// Builds a numbered member name, such as summaryName_2, and returns that field with its size. A
// size of 0 gives null, and setHudText then writes nothing.
char* cindervaleSummaryScreenHudText(tHudBlock* hud, IScriptEnvironment* environment, const char* format, int index, size_t& size)
{
    (void)hud;
    char name[32];
    std::snprintf(name, sizeof(name), format, index);
    size = environment ? environment->getParameterSize(name) : 0;
    return size ? static_cast<char*>(environment->getParameter(name)) : nullptr;
}

void setHudText(cCindervaleSummaryScreenScript::tBlock* block, const char* format, int index, const char* text)
{
    size_t size = 0;
    if (char* field = cindervaleSummaryScreenHudText(hudBlockOf(block->hudScriptEnvironment), block->hudScriptEnvironment, format, index, size))
        copyField(field, size, text);
}

} // namespace

bool cCindervaleSummaryScreenScript::pointerActs(cCindervaleSummaryScreenScript::tBlock* block)
{
    // Asked first and on its own, so the call is made even while the button is down. A pointer
    // resting on a button does not act, which lets the keys change the choice under it.
    const bool moved = block->inputComponent && block->inputComponent->takePointerMoved();
    return moved || block->mouseButton0;
}

cCindervaleSummaryScreenScript::tBlock* cCindervaleSummaryScreenScript::blockOf(IScriptEnvironment* environment)
{
    if (!environment || !environment->hasParameter(cCindervaleSummaryScreenScriptNativeStruct::NAME))
        return nullptr;
    return static_cast<cCindervaleSummaryScreenScript::tBlock*>(environment->getParameter(cCindervaleSummaryScreenScriptNativeStruct::NAME));
}

IScriptEnvironment* cCindervaleSummaryScreenScript::createEnvironment()
{
    return createNativeStructEnvironment(cCindervaleSummaryScreenScriptNativeStruct::NAME);
}

void cCindervaleSummaryScreenScript::init(IScriptEnvironment* environment)
{
    cCindervaleSummaryScreenScript::tBlock* block = blockOf(environment);
    if (!block)
        return;
    // The component keeps pointers into the block, so it must not outlive it; kill takes it away.
    // Bindings 2 and 3 share one member, so either of them works as the confirming key.
    auto* input = new cCindervaleSummaryScreenScriptInputComponent();
    input->bindInt(0, &block->upKeyPressed);
    input->bindInt(1, &block->downKeyPressed);
    input->bindInt(2, &block->returnKeyPressed);
    input->bindInt(3, &block->returnKeyPressed);
    input->bindFloat(4, &block->mousePosX);
    input->bindFloat(5, &block->mousePosY);
    input->bindInt(6, &block->mouseButton0);
    block->inputComponent = input;
    if (auto* system = kernelSingleton<IInput>(ClassID::INPUT))
        block->inputComponentIndex = system->registerInputComponent(input, 0);
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    block->scoreSound = sound ? sound->createSoundInstance("pontszamlalas") : nullptr;
    // Both groups start out hidden; the step methods show the fitting one when visible changes.
    if (block->renderTarget && block->level) {
        putGroupInTarget(block->level, block->level->getGroupIndex("summary_screen"), block->renderTarget, false);
        putGroupInTarget(block->level, block->level->getGroupIndex("tutorial_finished"), block->renderTarget, false);
    }
}

void cCindervaleSummaryScreenScript::kill(IScriptEnvironment* environment)
{
    cCindervaleSummaryScreenScript::tBlock* block = blockOf(environment);
    if (!block)
        return;
    if (block->inputComponent) {
        // Unregistered before it is deleted, or the input system would be left with a pointer to a
        // dead object.
        if (auto* system = kernelSingleton<IInput>(ClassID::INPUT))
            system->unregisterInputComponent(block->inputComponent);
        delete block->inputComponent;
        block->inputComponent = nullptr;
    }
    if (block->scoreSound)
        if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
            sound->releaseSoundInstance(block->scoreSound);
    // Cleared whether or not a sound system was there to take the instance back, so a repeated
    // kill finds nothing to release.
    block->scoreSound = nullptr;
}

void cCindervaleSummaryScreenScript::step(IScriptEnvironment* environment)
{
    cCindervaleSummaryScreenScript::tBlock* block = blockOf(environment);
    if (!block)
        return;
    // The block chooses the kind of summary; a value other than 0 or 1 shows nothing.
    if (block->tutorialSummaryScreen == 0)
        stepRaceSummary(block);
    else if (block->tutorialSummaryScreen == 1)
        stepTutorialSummary(block);
}

// Empties the names, times and scores of the rows and both winner texts. Places and bonus texts
// are left alone; stepRaceSummary clears those when the screen is hidden.
void cCindervaleSummaryScreenScript::clearSummaryLines(cCindervaleSummaryScreenScript::tBlock* block)
{
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    if (!hud)
        return;
    hud->sumscrNoWinner[0] = '\0';
    for (int i = 0; i < NUM_LINES; ++i) {
        setHudText(block, "summaryName_%d", i, "");
        setHudText(block, "summaryTime_%d", i, "");
        setHudText(block, "summaryScore_%d", i, "");
    }
    hud->summaryWinnerName[0] = '\0';
}

// Insertion sort that swaps only on a strictly smaller time, so equal times keep their order.
// rankCarsOut depends on this, as all cars out of the race share the time FLT_MAX. An array added
// per entry needs its swap here too.
void cCindervaleSummaryScreenScript::sortEntriesByTime(cCindervaleSummaryScreenScript::tBlock* block)
{
    const int32_t n = std::min<int32_t>(block->nPlayerEntry, MAX_ENTRIES);
    for (int32_t i = 1; i < n; ++i)
        for (int32_t j = i; j > 0 && block->times[j] < block->times[j - 1]; --j) {
            std::swap(block->times[j], block->times[j - 1]);
            std::swap(block->scores[j], block->scores[j - 1]);
            std::swap(block->playerNames[j], block->playerNames[j - 1]);
            std::swap(block->playerIDs[j], block->playerIDs[j - 1]);
            std::swap(block->scoreScales[j], block->scoreScales[j - 1]);
            std::swap(block->carControlScripts[j], block->carControlScripts[j - 1]);
            std::swap(block->clockTimes[j], block->clockTimes[j - 1]);
        }
}

// Draws row index, or the winner when index is NUM_LINES. It reads the arrays as they stand, so
// they have to be sorted first. Rows without an entry are filled with dashes.
void cCindervaleSummaryScreenScript::showLine(cCindervaleSummaryScreenScript::tBlock* block, int32_t index)
{
    if (!KV_ASSERT_AS(GAME, index < 5 + 1, "idx < 5+1") || index < 0)
        return;
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    if (!hud)
        return;
    if (index == NUM_LINES) {
        bool anyFinished = false;
        for (int32_t i = 0; i < std::min<int32_t>(block->nPlayerEntry, MAX_ENTRIES); ++i)
            anyFinished = anyFinished || block->times[i] != FLT_MAX;
        // If nobody finished there is no winner: the heading is emptied and the draw text takes
        // its place. Otherwise slot 0 holds the lowest time and so the winner's name.
        if (!anyFinished) {
            hud->sumscrWinner[0] = '\0';
            copyField(hud->sumscrNoWinner, localText("Draw Game"));
        } else {
            copyField(hud->summaryWinnerName, block->playerNames[0]);
        }
        return;
    }
    const bool finished = finishedEntry(block, index);
    const bool placed = placedEntry(block, index);
    char text[32];
    std::snprintf(text, sizeof(text), "%d", index + 1);
    // The place members count from 1 while the rows count from 0: row 0 writes sumscrPos1. A row
    // without a place shows a dash.
    setHudText(block, "sumscrPos%d", index + 1, placed ? text : "-");

    // The row of player ID 0 is picked out in yellow, but only once it has a place.
    const float* colour =
        block->playerIDs[index] == 0 && index < block->nPlayer && placed ? hud->yellowColor : hud->defaultColor;
    static const char* const LINE_LABELS[] = {"posnum.%03u", "position_time.%03u", "points_points.%03u",
                                              "position_name.%03u"};
    // The labels of a row are found by a three-digit number, so row 2 recolours posnum.002 and its
    // three fellows.
    for (const char* format : LINE_LABELS) {
        char name[32];
        std::snprintf(name, sizeof(name), format, static_cast<unsigned>(index));
        colourHudLabel(hudLabel(hud, name), colour);
    }
    char name[12] = "-";
    // Eleven characters and the closing zero just fill the buffer; longer names are cut. An entry
    // with a null name shows an empty one.
    if (index < block->nPlayerEntry)
        std::snprintf(name, sizeof(name), "%.11s", block->playerNames[index] ? block->playerNames[index] : "");
    setHudText(block, "summaryName_%d", index, name);

    if (finished) {
        if (block->times[index] < 0.0f)
            block->times[index] = 0.0f;
        // The parts are cut off, not rounded: 83.25 seconds gives 83 and 25 and is shown as
        // 01:23:25.
        const float time = block->times[index];
        const int seconds = static_cast<int>(time);
        const int hundredths = static_cast<int>((time - static_cast<float>(seconds)) * 100.0f);
        std::snprintf(text, sizeof(text), "%02d:%02d:%02d", seconds / 60, seconds % 60, hundredths);
        setHudText(block, "summaryTime_%d", index, text);
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(block->scores[index]));
        setHudText(block, "summaryScore_%d", index, text);
    } else {
        setHudText(block, "summaryTime_%d", index, "--:--:--");
        setHudText(block, "summaryScore_%d", index, "-");
    }
    // Hands a waiting pulse to the HUD once the HUD's own scale is back at 0, and clears it here
    // so that it is handed over only once. countScores watches both values to know whether a pulse
    // is pending or running.
    if (hud->summaryScoreScale[index] == 0.0f) {
        hud->summaryScoreScale[index] = block->scoreScales[index];
        block->scoreScales[index] = 0.0f;
    }
}

// Works out the clickable areas of the two buttons. stepRaceSummary calls it only while all the
// continue normals are still 0, so the areas are kept once they have been found.
void cCindervaleSummaryScreenScript::calculateButtonBoundingBoxes(cCindervaleSummaryScreenScript::tBlock* block)
{
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    if (!hud)
        return;
    // The buttons show the members this script fills; RESTART keeps its place on a LAN client,
    // where its member stays empty.
    calculateLabelQuad(hud->hudCamera, hud, hudLabel(hud, "sumscr_pressakey"), block->continueButtonNormals,
                       block->continueButtonNormalDotPoints, localText("CONTINUE"));
    calculateLabelQuad(hud->hudCamera, hud, hudLabel(hud, "sumscr_restart"), block->restartButtonNormals,
                       block->restartButtonNormalDotPoints, localText("RESTART"));
}

// Tells the loop script by name that this summary is done; the race and the tutorial summary both
// leave this way.
void cCindervaleSummaryScreenScript::setAfterSummary(cCindervaleSummaryScreenScript::tBlock* block)
{
    setParameter<int32_t>(block->loopScriptEnvironment, "showAfterSummaryScreen", 2);
}

// One step of the count. While any score can still buy time the step ends after converting; only a
// step with nothing left to convert moves on, first announcing the bonuses, then adding them,
// which starts the conversion again, and at last showing the winner.
void cCindervaleSummaryScreenScript::countScores(cCindervaleSummaryScreenScript::tBlock* block, float dt)
{
    activateInput(block);
    if (block->scoreSound && block->scoreSound->getState() != ISoundInstance::STATE_PLAYING)
        block->scoreSound->play(false);
    // The points an entry may spend in this step. It scales with the frame time, so the count runs
    // equally fast at any frame rate, and each entry has the full amount to itself.
    const float d = block->summaryScoreDecreasePerMin * dt;
    const float price = block->summaryOneSecTimePriceInScores;
    const int32_t n = std::min<int32_t>(block->nPlayerEntry, MAX_ENTRIES);
    auto refresh = [&]() {
        sortEntriesByTime(block);
        for (int32_t i = 0; i < std::min<int32_t>(n, NUM_LINES); ++i)
            showLine(block, i);
    };
    if (tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment)) {
        bool wait = false;
        // A pulse starts at 2.0. While one is waiting or running the count stands still, except
        // when the bonuses have been announced but not yet added: then a scale below 1.8 is enough
        // to go on.
        for (int k = 0; k < NUM_LINES; ++k) {
            const float s = hud->summaryScoreScale[k];
            const float r = block->scoreScales[k];
            if (s == 0.0f && r != 0.0f) {
                wait = true;
            } else if (s != 0.0f) {
                if (s >= 1.8f || block->timeBonusAdded != 1) {
                    wait = true;
                } else {
                    // The bonus pulse has gone far enough: the bonus is released.
                    wait = false;
                }
            }
        }
        if (wait) {
            // The rows are redrawn even while waiting, because showLine is what passes a waiting
            // pulse to the HUD.
            refresh();
            return;
        }
    }
    bool converted = false;
    // A price of 0 buys nothing: scores are not converted. An entry whose time has come down to
    // its floor keeps the score it has left.
    if (price > 0.0f)
        for (int32_t i = 0; i < n; ++i) {
            // With a race time of 90, a present time of 50 and a price of 10, there are 5 seconds
            // left above the floor, worth 50 points.
            const float affordable = secondsLeftToBuy(block, i) * price;
            if (block->scores[i] <= 0.0f || affordable <= 0.0f)
                continue;
            // The smallest limit decides: a step amount of 20, a score of 30 and 50 affordable
            // points spend 20, which takes 2 seconds off and leaves a score of 10.
            const float spent = std::min({d, block->scores[i], affordable});
            // The floor is stored outright instead of being reached by subtraction, so rounding
            // cannot leave a sliver of time that keeps the count going.
            if (spent >= affordable)
                block->times[i] = lowestTime(block, i);
            else
                block->times[i] -= spent / price;
            block->scores[i] = spent >= block->scores[i] ? 0.0f : block->scores[i] - spent;
            converted = true;
        }
    // Times have changed, so the order may have too; the table is sorted and redrawn before the
    // next step.
    if (converted) {
        refresh();
        return;
    }
    stopSound(block);
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    if (block->timeBonusAdded == 0) {
        for (int32_t i = 0; i < n; ++i) {
            cCindervaleCarControlScriptNativeStruct::tStruct* car = block->carControlScripts[i];
            const float bonus = scoringValue(car, "timeBonus");
            // Cars without a score or a bonus get no pulse and no text. A bonus of 0.25 is
            // announced as +25%.
            if (!car || scoringValue(car, "score") * bonus == 0.0f)
                continue;
            block->scoreScales[i] = 2.0f;
            if (i < NUM_LINES && hud) {
                char text[64];
                std::snprintf(text, sizeof(text), localText("+%d%%"), static_cast<int>(bonus * 100.0f));
                setHudText(block, "summaryBonus_%d", i, text);
            }
        }
        block->timeBonusAdded = 1;
    } else if (block->timeBonusAdded == 1) {
        for (int32_t i = 0; i < n; ++i) {
            cCindervaleCarControlScriptNativeStruct::tStruct* car = block->carControlScripts[i];
            // The gain is taken from the car's scoring block, because the score in the table has
            // been spent by now. A score of 400 with a bonus of 0.25 puts 100 points back, which
            // the following steps convert.
            const float gain = scoringValue(car, "timeBonus") * scoringValue(car, "score");
            if (car && gain != 0.0f)
                block->scores[i] += gain;
        }
        // Moving on to 2 makes sure the bonus is added only once.
        block->timeBonusAdded = 2;
    } else {
        block->calculateFinalTimeState = 2;
        showLine(block, NUM_LINES);
        LOG_TRIGGER(GAME, "Summary Screen Winner shown");
    }
}

// Does the rest of the count in one go when a key is pressed during it: each score is converted
// together with its bonus, then the table is sorted and drawn and the winner shown.
void cCindervaleSummaryScreenScript::skipCounting(cCindervaleSummaryScreenScript::tBlock* block)
{
    const float price = block->summaryOneSecTimePriceInScores;
    const int32_t n = std::min<int32_t>(block->nPlayerEntry, MAX_ENTRIES);
    for (int32_t i = 0; i < n; ++i) {
        if (block->scores[i] <= 0.0f || price <= 0.0f)
            continue;
        // An entry without a car is converted without a bonus; what its floor leaves unbought
        // stays its score.
        const float bonus = scoringValue(block->carControlScripts[i], "timeBonus");
        // A score of 400 with a bonus of 0.25 makes 500 points. At a price of 10 that is 50
        // seconds; with only 30 left above the floor, 300 are spent, the time goes to its floor
        // and 200 stay as the score.
        const float total = (bonus + 1.0f) * block->scores[i];
        const float affordable = secondsLeftToBuy(block, i) * price;
        if (total > affordable) {
            // At the floor already, the time is left as it is.
            if (affordable > 0.0f)
                block->times[i] = lowestTime(block, i);
            block->scores[i] = total - affordable;
        } else {
            block->times[i] -= total / price;
            block->scores[i] = 0.0f;
        }
    }
    // Sorting comes before drawing, and the winner line comes last, because it takes its name from
    // slot 0.
    sortEntriesByTime(block);
    for (int32_t i = 0; i < std::min<int32_t>(n, NUM_LINES); ++i)
        showLine(block, i);
    stopSound(block);
    showLine(block, NUM_LINES);
    LOG_TRIGGER(GAME, "Summary Screen Winner shown");
    block->calculateFinalTimeState = 2;
}

// The leading colons in the call reach the free function that this method's own name hides. It is
// given one callback for restarting and one for coming back to this summary.
void cCindervaleSummaryScreenScript::openRestartQuestion(cCindervaleSummaryScreenScript::tBlock* block)
{
    ::openRestartQuestion(block->loopScriptEnvironment, gCindervaleLoopCallbacks.onRestartRace,
                          gCindervaleLoopCallbacks.onReturnToSummary);
}

// Keys are ignored until all players have an entry. During the count any key skips to the result;
// after it, up and down both switch between the two buttons and return confirms. While the rows
// are still appearing a press only plays the cue.
void cCindervaleSummaryScreenScript::handleKeys(cCindervaleSummaryScreenScript::tBlock* block)
{
    if (!(block->upKeyPressed || block->downKeyPressed || block->returnKeyPressed) ||
        block->nPlayerEntry != block->nPlayer)
        return;
    playCue("menube");
    if (block->calculateFinalTimeState == 1) {
        skipCounting(block);
    } else if (block->calculateFinalTimeState == 2) {
        // The switch comes before the confirmation, so an arrow and return in the same step
        // confirm the newly chosen button.
        if (block->upKeyPressed || block->downKeyPressed)
            block->continueSelected = block->continueSelected ? 0 : 1;
        if (block->returnKeyPressed) {
            LOG_TRIGGER(GAME, "Summary screen left: %s", block->continueSelected ? "continue" : "restart");
            if (block->continueSelected)
                setAfterSummary(block);
            else
                openRestartQuestion(block);
            // The next step sees visible differ from lastVisible and clears the screen.
            block->visible = 0;
        }
    }
}

void cCindervaleSummaryScreenScript::stepRaceSummary(cCindervaleSummaryScreenScript::tBlock* block)
{
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    // Runs once per change of visible. The rows are emptied in both directions, so nothing old
    // shows when the screen opens.
    if (block->visible != block->lastVisible) {
        KV_ASSERT_AS(GAME, block->renderTarget != nullptr, "stmp->renderTarget != NULL");
        if (block->level)
            putGroupInTarget(block->level, block->level->getGroupIndex("summary_screen"), block->renderTarget,
                             block->visible != 0);
        clearSummaryLines(block);
        if (hud && !block->visible) {
            char* headings[] = {hud->sumscrTitle, hud->sumscrWinner, hud->sumscrNoWinner, hud->sumscrPosText,
                                hud->sumscrName, hud->sumscrPoint, hud->sumscrTime, hud->sumscrContinue,
                                hud->sumscrRestart};
            for (char* heading : headings)
                heading[0] = '\0';
            for (int i = 0; i < NUM_LINES; ++i) {
                setHudText(block, "sumscrPos%d", i + 1, "");
                setHudText(block, "summaryBonus_%d", i, "");
            }
            stopSound(block);
        } else if (block->visible) {
            if (hud) {
                copyField(hud->sumscrTitle, localText("SUMMARY"));
                copyField(hud->sumscrWinner, localText("AND THE WINNER IS..."));
                copyField(hud->sumscrPosText, localText("Pos"));
                copyField(hud->sumscrName, localText("Name"));
                copyField(hud->sumscrPoint, localText("Score"));
                copyField(hud->sumscrTime, localText("Time"));
                copyField(hud->sumscrContinue, localText("CONTINUE"));
                if (!block->restartDisabled)
                    copyField(hud->sumscrRestart, localText("RESTART"));
            }
            activateInput(block);
            if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
                input->releaseMouse();
            if (auto* loop = cindervaleSummaryScreenLoopOf(block); loop && loop->cursor)
                loop->cursor->setVisible(1);
            // Drops presses and pointer movement from before the screen opened, so they cannot
            // choose or leave at once.
            clearPulses(block);
            if (block->inputComponent)
                block->inputComponent->forgetPointer();
            // Coming back after the count is over, for example from the restart question, all rows
            // and the winner line are drawn together instead of one by one.
            if (block->calculateFinalTimeState == 2) {
                for (int i = 0; i <= NUM_LINES; ++i)
                    showLine(block, i);
            }
        }
        block->lastVisible = block->visible;
    }
    // Checked even while the screen is hidden, so the table is ready when it opens. A changed
    // number of entries starts the whole sequence again from the first row.
    if (block->nPlayerEntry != block->lastNPlayerEntry) {
        // The order matters here: cars out are ranked first, then the race times are noted, and
        // only then does the sort move both together. The old count is the index of the first new
        // entry.
        if (block->nPlayerEntry > block->lastNPlayerEntry && putsCarsOut(block))
            rankCarsOut(block, std::max<int32_t>(block->lastNPlayerEntry, 0));
        // The entries arrive with the times the race gave them (all of them before the counting
        // starts): those bound what a score may buy.
        for (int32_t i = 0; i < MAX_ENTRIES; ++i)
            block->clockTimes[i] = i < block->nPlayerEntry ? block->times[i] : 0.0f;
        clearSummaryLines(block);
        sortEntriesByTime(block);
        block->showNextLineIdx = 0;
        block->calculateFinalTimeState = 0;
        block->showNextLineTime = 0.5f;
        block->continueSelected = 1;
        block->lastNPlayerEntry = block->nPlayerEntry;
    }
    // Nothing below runs while hidden, so the timer and the count stand still.
    if (!block->visible)
        return;
    const float dt = frameSeconds();
    bool computed = false;
    for (float value : block->continueButtonNormals)
        computed = computed || value != 0.0f;
    if (!computed && hud)
        calculateButtonBoundingBoxes(block);

    // Rows appear half a second apart: the first after 0.5 seconds and the fifth after 2.5, which
    // also opens the count. A timer of 0 means that no row is due.
    if (block->showNextLineTime > 0.0f) {
        block->showNextLineTime -= dt;
        if (block->showNextLineTime <= 0.0f) {
            showLine(block, block->showNextLineIdx);
            ++block->showNextLineIdx;
            if (block->showNextLineIdx <= 4) {
                block->showNextLineTime = 0.5f;
            } else {
                block->showNextLineTime = 0.0f;
                block->calculateFinalTimeState = 1;
            }
        }
    }
    // The count also needs active to be set; until then the finished rows just stand.
    if (block->calculateFinalTimeState == 1 && block->active)
        countScores(block, dt);

    const glm::vec3 point = mouseScreenPoint(block->mousePosX, block->mousePosY, block->renderTarget);
    bool hit = false;
    if (pointerActs(block)) {
        if (pointInQuad(block->continueButtonNormals, block->continueButtonNormalDotPoints, point)) {
            block->continueSelected = 1;
            hit = true;
        } else if (pointInQuad(block->restartButtonNormals, block->restartButtonNormalDotPoints, point)) {
            block->continueSelected = 0;
            hit = true;
        }
    }
    // The pointer takes precedence: key presses of the same step are dropped, and a click on a
    // button becomes a return press for handleKeys.
    if (hit) {
        clearPulses(block);
        if (block->mouseButton0)
            block->returnKeyPressed = 1;
    }
    // A click is used up whether it hit a button or not.
    block->mouseButton0 = 0;

    handleKeys(block);
    // Also clears presses that handleKeys ignored, so they do not act later.
    clearPulses(block);

    // The chosen button is orange and the other has the default colour. Both are set anew in each
    // visible step, unless restart is disabled and selected, when the colours stay as they are.
    if (hud && !(block->restartDisabled && !block->continueSelected)) {
        if (block->continueSelected)
            LOG_TRIGGER(GAME, "Summary screen continue selected");
        tHudLabel* resume = hudLabel(hud, "sumscr_pressakey");
        tHudLabel* restart = hudLabel(hud, "sumscr_restart");
        if (resume) {
            std::memcpy(resume->color, block->continueSelected ? hud->orangeColor : hud->defaultColor, sizeof(resume->color));
            resume->redraw = 1;
        }
        if (restart) {
            std::memcpy(restart->color, block->continueSelected ? hud->defaultColor : hud->orangeColor, sizeof(restart->color));
            restart->redraw = 1;
        }
    }
}

// Shows the finished text, and two seconds later the prompt for a key. It shares visible, the
// timer and the key members with the race summary but uses no entries or scores.
void cCindervaleSummaryScreenScript::stepTutorialSummary(cCindervaleSummaryScreenScript::tBlock* block)
{
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    if (block->visible != block->lastVisible) {
        KV_ASSERT_AS(GAME, block->renderTarget != nullptr, "stmp->renderTarget != NULL");
        if (block->level) {
            const uint8_t group = block->level->getGroupIndex("tutorial_finished");
            // Index 255 is treated as no such group, and nothing is moved then.
            if (group != 255)
                putGroupInTarget(block->level, group, block->renderTarget, block->visible != 0);
        }
        if (hud)
            hud->tutSumscrPressAnyKey[0] = '\0';
        if (!block->visible) {
            if (hud)
                hud->tutSumscrFinished[0] = '\0';
        } else {
            activateInput(block);
            clearPulses(block);
            if (hud) {
                char key[128];
                // The ID counts from 0 and the text from 1, so ID 0 looks up the text for
                // Tutorial01.
                std::snprintf(key, sizeof(key), "Congratulations! Tutorial%02d completed!", block->tutorialID + 1);
                copyField(hud->tutSumscrFinished, localText(key));
            }
            block->showNextLineTime = 2.0f;
        }
        block->lastVisible = block->visible;
    }
    if (!block->visible)
        return;
    if (block->showNextLineTime > 0.0f) {
        block->showNextLineTime -= frameSeconds();
        if (block->showNextLineTime <= 0.0f) {
            if (hud)
                copyField(hud->tutSumscrPressAnyKey, localText("Press any key to continue"));
            // Set to exactly 0 because the key check below compares with 0 and the subtraction
            // usually ends a little under it.
            block->showNextLineTime = 0.0f;
        }
    }
    if (block->upKeyPressed || block->downKeyPressed || block->returnKeyPressed) {
        // Presses made before the prompt appears are thrown away, so they do not close the screen
        // as soon as the two seconds are over.
        clearPulses(block);
        if (block->showNextLineTime == 0.0f) {
            block->visible = 0;
            setAfterSummary(block);
        }
    }
}
