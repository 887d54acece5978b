// The racing game's windows, summary screen and tutorial message box on blocks the tests fill:
// key and mouse navigation with the buttons' functions, the score bought back as time, the
// table's texts and the message box's seven lines.

#include "scriptTestSupport.h"

#include "engine/game/cindervale/cCindervaleGameWindowScript.h"
#include "engine/game/cindervale/cCindervaleGameWindowScriptInputComponent.h"
#include "engine/game/cindervale/cCindervaleHudScript.h"
#include "engine/game/cindervale/cCindervaleMessageBoxScript.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScript.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptInputComponent.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IInput.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace cCindervaleRaceScreenTests {

// The buttons call plain functions that know no fixture, so their record has to be global. It
// outlives a test, and the fixture's constructor clears it.
std::vector<std::string> calls;

// Takes its parameter as a C string and records it, which proves that the window passes the
// parameter belonging to the button. It must not be null here; the other two functions ignore
// theirs and get null.
void onFirst(void* parameter)
{
    calls.push_back(std::string("first ") + static_cast<const char*>(parameter));
}
void onSecond(void*)
{
    calls.push_back("second");
}
void onThird(void*)
{
    calls.push_back("third");
}

// Shared base for the window, summary and message box tests. It owns the HUD environment and its
// labels, and derived fixtures point their own scripts at both.
class CindervaleRaceScreen : public cScriptTest {
protected:
    CindervaleRaceScreen()
    {
        // The structs are registered before createEnvironment, so the scripts' blocks can be found
        // by name when an environment is built.
        structs.registerStruct(new cCindervaleHudScriptNativeStruct, cCindervaleHudScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleGameWindowScriptNativeStruct, cCindervaleGameWindowScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleSummaryScreenScriptNativeStruct,
                               cCindervaleSummaryScreenScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleMessageBoxScriptNativeStruct, cCindervaleMessageBoxScriptNativeStruct::NAME);
        hudEnvironment = hudScript.createEnvironment();
        hud = hudBlockOf(hudEnvironment);
        calls.clear();
    }
    ~CindervaleRaceScreen() override
    {
        for (tHudLabel& label : labels) {
            // Name and text are separate heap copies, each freed by itself. A script may have set
            // the text to null by now, as the message box does on closing, and free accepts null.
            std::free(label.name);
            std::free(label.text);
        }
        // Derived destructors have already run, so their scripts were stopped while this HUD
        // environment still existed.
        hudScript.deleteEnvironment(hudEnvironment);
    }

    // Appends labels whose text starts as their name and which start visible, so a test can see
    // that a script's init hides them. May be called again to add more.
    void addLabels(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            tHudLabel label{};
            label.name = strdup(name);
            // Allocated with strdup because the text is released with free; a string literal here
            // would break that.
            label.text = strdup(name);
            label.visible = 1;
            labels.push_back(label);
        }
        // Set after the loop, since push_back can move the array. Pointers to labels taken before
        // a later addLabels call are no longer valid.
        hud->labels = labels.data();
        hud->nLabel = static_cast<int32_t>(labels.size());
    }
    // The result is dereferenced at once, so ask only for names that were added.
    tHudLabel& label(const char* name) { return *hudLabel(hud, name); }

    cCindervaleHudScript hudScript;
    IScriptEnvironment* hudEnvironment = nullptr;
    cCindervaleHudScriptNativeStruct::tStruct* hud = nullptr;
    std::vector<tHudLabel> labels;
};

// ---- game windows ---------------------------------------------------------------------------

class CindervaleGameWindow : public CindervaleRaceScreen {
protected:
    // Fills the block completely before init: three buttons, one further label that is shown and
    // hidden with them, and the HUD to draw on. The window stays closed until a test calls open.
    CindervaleGameWindow()
    {
        addLabels({"pause_resume", "pause_restart", "pause_quit", "pause_pause"});
        environment = script.createEnvironment();
        block = cCindervaleGameWindowScript::blockOf(environment);
        block->groupIdx = 255;
        block->nButton = 3;
        block->buttonNames = names;
        block->buttonCallbacks = callbacks;
        block->buttonCallbacksParameter = parameters;
        block->nLabel = 1;
        block->labelNames = extra;
        block->hudEnvironment = hudEnvironment;
        block->selectedColor[0] = 1.0f;
        script.init(environment);
        // Written again after init, so that the highlight colour the tests expect holds whatever
        // init did to it.
        block->selectedColor[0] = 1.0f;
    }
    ~CindervaleGameWindow() override
    {
        // The script is stopped before its environment is deleted, and both happen before the base
        // class removes the HUD.
        script.kill(environment);
        script.deleteEnvironment(environment);
    }
    // Setting visible alone shows nothing; the labels change in the step that follows.
    void open()
    {
        block->visible = 1;
        script.step(environment);
    }
    // The pointer to member lets one helper press whichever key is named. The key is down for
    // exactly one step and is then reset, so the next call counts as a new press.
    void press(float cCindervaleGameWindowScript::tBlock::*key)
    {
        block->*key = 1.0f;
        script.step(environment);
        block->*key = 0.0f;
    }

    // The block takes char pointers and not copies, so these are writable members that live as
    // long as the fixture.
    char resume[16] = "pause_resume";
    char restart[16] = "pause_restart";
    char quit[16] = "pause_quit";
    // One test overwrites this with "yesno_question", which needs 15 bytes with its terminator and
    // so fits the 16.
    char pause[16] = "pause_pause";
    char* names[3] = {resume, restart, quit};
    char* extra[1] = {pause};
    char word[8] = "resume";
    // Names, functions and parameters are parallel arrays: index i is the same button in each. The
    // block stores functions as void*, so their signature isn't checked and must be void(void*).
    void* callbacks[3] = {reinterpret_cast<void*>(onFirst), reinterpret_cast<void*>(onSecond),
                          reinterpret_cast<void*>(onThird)};
    void* parameters[3] = {word, nullptr, nullptr};
    cCindervaleGameWindowScript script;
    IScriptEnvironment* environment = nullptr;
    cCindervaleGameWindowScript::tBlock* block = nullptr;
};

TEST_F(CindervaleGameWindow, OpeningShowsTheButtonsAndHighlightsTheActiveOne)
{
    // The labels were added as visible, so a 0 here is the work of init.
    EXPECT_EQ(label("pause_resume").visible, 0);
    EXPECT_EQ(label("pause_pause").visible, 0);
    open();
    EXPECT_EQ(label("pause_resume").visible, 1);
    EXPECT_EQ(label("pause_quit").visible, 1);
    EXPECT_EQ(label("pause_pause").visible, 1);
    EXPECT_FLOAT_EQ(label("pause_resume").color[0], 1.0f);
    EXPECT_TRUE(log.contains("Game window activeButton: pause_resume"));
}

// With three buttons, Up from 0 wraps to 2 and Down from 2 wraps back to 0. Right and Left move
// the same index, and moving alone calls no function.
TEST_F(CindervaleGameWindow, ArrowsWrapAroundTheButtons)
{
    open();
    press(&cCindervaleGameWindowScript::tBlock::keyUp);
    EXPECT_EQ(block->activeButtonId, 2);
    press(&cCindervaleGameWindowScript::tBlock::keyDown);
    EXPECT_EQ(block->activeButtonId, 0);
    press(&cCindervaleGameWindowScript::tBlock::keyRight);
    EXPECT_EQ(block->activeButtonId, 1);
    press(&cCindervaleGameWindowScript::tBlock::keyLeft);
    EXPECT_EQ(block->activeButtonId, 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(CindervaleGameWindow, EnterCallsTheActiveButtonAndClosesTheWindow)
{
    open();
    press(&cCindervaleGameWindowScript::tBlock::keyReturn);
    EXPECT_EQ(block->visible, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "first resume");
    // The press already cleared visible and called the function, but the labels are hidden only in
    // the step after that.
    script.step(environment);
    EXPECT_EQ(label("pause_resume").visible, 0);
    EXPECT_EQ(label("pause_pause").visible, 0);
}

TEST_F(CindervaleGameWindow, EscapeChoosesThePresetButton)
{
    // Escape makes this index the active button and then chooses it, so the third function runs
    // although button 0 was active.
    block->escActiveButtonId = 2;
    open();
    press(&cCindervaleGameWindowScript::tBlock::keyEsc);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "third");
    EXPECT_EQ(block->activeButtonId, 2);
}

// The disabled button 1 stays hidden and is jumped over in both directions: Down goes from 0 to 2,
// and Up from 2 to 0.
TEST_F(CindervaleGameWindow, ADisabledRestartIsSkippedAndNeverChosen)
{
    block->restartDisabled = 1;
    open();
    EXPECT_EQ(label("pause_restart").visible, 0);
    press(&cCindervaleGameWindowScript::tBlock::keyDown);
    EXPECT_EQ(block->activeButtonId, 2);
    press(&cCindervaleGameWindowScript::tBlock::keyUp);
    EXPECT_EQ(block->activeButtonId, 0);
}

TEST_F(CindervaleGameWindow, TheMouseHighlightsAButtonAndAClickChoosesIt)
{
    open();
    // The quads as the camera would give them: button 1 in the middle of the screen.
    block->buttonBoundingBoxesCalculated = 1;
    // Four edges, each an outward normal with an offset; a point is inside when its dot product
    // with each normal is below that offset. These give x and y from 0.4 to 0.6. For (0.5, 0.5)
    // the products are -0.5, 0.5, 0.5 and -0.5, each 0.1 under its offset.
    const float normals[12] = {0, -1, 0, 1, 0, 0, 0, 1, 0, -1, 0, 0};
    const float offsets[4] = {-0.4f, 0.6f, 0.6f, -0.4f};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(block->borderNormals[i], normals, sizeof(normals));
        std::memcpy(block->borderPointDotNormal[i], offsets, sizeof(offsets));
    }
    // Buttons 0 and 2 hold no point of the screen.
    block->borderPointDotNormal[0][1] = -5.0f;
    // The second edge now demands x below -5, which no screen position from 0 to 1 meets.
    block->borderPointDotNormal[2][1] = -5.0f;
    // A button held when the window opened is no click.
    block->mousePosX = 0.5f;
    block->mousePosY = 0.5f;
    script.step(environment);
    EXPECT_EQ(block->activeButtonId, 1);
    EXPECT_TRUE(calls.empty());
    // A click needs a step with the button up followed by one with it down. The step before only
    // moved the highlight to button 1 and called nothing.
    block->mouseButton0 = 0.0f;
    script.step(environment);
    block->mouseButton0 = 1.0f;
    script.step(environment);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "second");
}

TEST_F(CindervaleGameWindow, TheYesNoQuestionTakesItsTextAndForgetsItOnClosing)
{
    // The block's label list points to this buffer, so the new text renames the window's extra
    // label in place.
    std::strcpy(pause, "yesno_question");
    addLabels({"yesno_question"});
    // Stopping and starting again makes the script take up the renamed label and the HUD's
    // enlarged label array.
    script.kill(environment);
    script.init(environment);
    block->restartRaceQuestion = 1;
    open();
    EXPECT_STREQ(label("yesno_question").text, "Are_you_sure_you_want_to_restart?");
    press(&cCindervaleGameWindowScript::tBlock::keyReturn);
    // The closing is completed in this further step, and the question flags are checked only after
    // it.
    script.step(environment);
    EXPECT_EQ(block->restartRaceQuestion, 0);
    EXPECT_EQ(block->tutorialRaceQuestion, 0);
}

// Binding goes by key code, but events and values come by index into the code list: code 28 is
// index 4 and code 240 is index 5. A press writes 1 and the following held event writes 0, so a
// key acts once; mouse values are passed on unchanged.
TEST(CindervaleGameWindowScriptInputComponent, KeysPulseOnceAndTheMouseWritesItsValues)
{
    cCaptureLog log;
    cCindervaleGameWindowScriptInputComponent input;
    EXPECT_EQ(input.getNumKeys(), 9);
    const uint16_t codes[] = {200, 208, 203, 205, 28, 240, 241, 243, 1};
    for (uint16_t i = 0; i < 9; ++i)
        EXPECT_EQ(input.getKeymapCode(i), codes[i]);
    float enter = 0.0f, mouseX = 0.0f;
    input.bindKey(28, &enter);
    input.bindKey(240, &mouseX);
    input.handleKeyevent(4, IInput::EVENT_PRESS);
    EXPECT_FLOAT_EQ(enter, 1.0f);
    input.handleKeyevent(4, IInput::EVENT_HELD);
    EXPECT_FLOAT_EQ(enter, 0.0f);
    input.setControlValue(5, 321.0f);
    EXPECT_FLOAT_EQ(mouseX, 321.0f);
    // 9 is no known key event, so the component must report it with an assertion.
    input.handleKeyevent(4, 9);
    EXPECT_TRUE(log.contains("ASSERT FAILED"));
}

// ---- summary screen -------------------------------------------------------------------------

class CindervaleSummaryScreen : public CindervaleRaceScreen {
protected:
    // Sets a price of 100 points a second and steps of 0.1 s, the numbers behind the times and
    // scores expected below. The tests add their own entries.
    CindervaleSummaryScreen()
    {
        addLabels({"sumscr_pressakey", "sumscr_restart", "posnum.000"});
        environment = script.createEnvironment();
        block = cCindervaleSummaryScreenScript::blockOf(environment);
        block->hudScriptEnvironment = hudEnvironment;
        block->summaryScoreDecreasePerMin = 100.0f;
        block->summaryOneSecTimePriceInScores = 100.0f;
        // A value picked to be recognised: a label whose red is 0.5 has taken the HUD's yellow.
        hud->yellowColor[0] = 0.5f;
        script.init(environment);
        timer.delta = 0.1f;
    }
    ~CindervaleSummaryScreen() override
    {
        script.kill(environment);
        script.deleteEnvironment(environment);
        // Only tests that use carWith have a scoring environment. One that releases it by itself
        // must set the pointer to null, or it would be released twice.
        if (scoring)
            releaseObject(scoring);
    }
    // Fills slot i as a finished race result. The default ID 1 is another driver; ID 0 marks the
    // local player.
    void entry(int i, float time, float score, int32_t id = 1)
    {
        block->times[i] = time;
        block->scores[i] = score;
        block->playerIDs[i] = id;
        block->playerNames[i] = "Driver";
        // The count only grows here, so filling slot 0 again doesn't shorten the list. Tests with
        // several cases set it back to 0 first.
        block->nPlayerEntry = std::max(block->nPlayerEntry, i + 1);
        block->nPlayer = block->nPlayerEntry;
    }
    // Steps until the table is final, at most the steps given.
    int runToTheEnd(int steps = 500)
    {
        int n = 0;
        // The limit of 500 steps is 50 s of game time and keeps a table that never becomes final
        // from hanging the test. Reaching it raises no failure, so callers check the state
        // themselves.
        while (block->calculateFinalTimeState != 2 && n < steps) {
            script.step(environment);
            ++n;
        }
        return n;
    }
    // A car whose scoring block holds the score and the time bonus.
    cCindervaleCarControlScriptNativeStruct::tStruct* carWith(float score, float bonus)
    {
        // Overwrites the member without releasing an earlier environment, so the caller releases
        // that first. The returned car is a single member, shared by all calls.
        scoring = createCastleEnvironment({{IScript::SCRIPT_PARAMETER_FLOAT, "score"},
                                           {IScript::SCRIPT_PARAMETER_FLOAT, "timeBonus"}});
        setFloat(scoring, "score", score);
        setFloat(scoring, "timeBonus", bonus);
        car.scoringEnvironment = scoring;
        return &car;
    }

    cCindervaleSummaryScreenScript script;
    IScriptEnvironment* environment = nullptr;
    cCindervaleSummaryScreenScript::tBlock* block = nullptr;
    IScriptEnvironment* scoring = nullptr;
    cCindervaleCarControlScriptNativeStruct::tStruct car{};
};

TEST_F(CindervaleSummaryScreen, LinesShowTheSortedTimesAndUnfinishedEntries)
{
    // FLT_MAX as a time means not finished: such an entry sorts last and shows dashes for place
    // and time. The other two are given in the wrong order, so the 61.239 s entry has to move up
    // to the first line.
    entry(0, 62.5f, 0.0f);
    entry(1, 61.239f, 0.0f, 0);
    entry(2, FLT_MAX, 0.0f);
    block->visible = 1;
    script.step(environment);
    EXPECT_STREQ(hud->sumscrTitle, "SUMMARY");
    for (int i = 0; i < 30; ++i)
        script.step(environment);
    // 61.239 s is one minute, 1 s and 23 hundredths; the rest is cut off, not rounded.
    EXPECT_STREQ(hud->summaryTime_0, "01:01:23");
    EXPECT_STREQ(hud->sumscrPos1, "1");
    EXPECT_STREQ(hud->summaryTime_1, "01:02:50");
    EXPECT_STREQ(hud->sumscrPos3, "-");
    EXPECT_STREQ(hud->summaryTime_2, "--:--:--");
    // Only three entries exist, so the fifth line shows a dash for its name.
    EXPECT_STREQ(hud->summaryName_4, "-");
    // The local player's line is yellow.
    EXPECT_FLOAT_EQ(label("posnum.000").color[0], 0.5f);
    EXPECT_EQ(block->calculateFinalTimeState, 1);
}

// The score buys seconds at its price and the table is sorted again by the new times; a score
// no race earns buys a time down to half the race's, never to zero, and keeps what is left.
TEST_F(CindervaleSummaryScreen, ScoreBuysTimeAtItsPriceDownToHalfTheRacesTime)
{
    struct tCase {
        const char* what;
        float score;
        float time;      // the player's after the counting
        float scoreLeft; // the player's
        const char* shown;
        const char* winner;
    };
    // At 100 points a second, 300 points turn 60 s into 57 s, ahead of the other car's 58.5 s,
    // while 100 points give 59 s and stay behind it. 10,000 points would buy 100 s, but half of 60
    // s is the floor: 30 s cost 3,000 points and 7,000 are left.
    const tCase cases[] = {
        {"300 buys 3 s and the place of a car 1.5 s ahead", 300.0f, 57.0f, 0.0f, "00:57:00", "player"},
        {"100 buys 1 s, too little for that place", 100.0f, 59.0f, 0.0f, "00:58:50", "other"},
        {"10,000 would buy 100 s: it buys 30", 10000.0f, 30.0f, 7000.0f, "00:30:00", "player"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one block, so the counts and the state go back to the beginning;
        // otherwise the table would still be final from the case before.
        block->lastNPlayerEntry = block->nPlayerEntry = 0;
        block->calculateFinalTimeState = block->timeBonusAdded = 0;
        entry(0, 60.0f, c.score, 0);
        block->playerNames[0] = "player";
        entry(1, 58.5f, 0.0f);
        block->playerNames[1] = "other";
        block->visible = 1;
        block->active = 1;
        runToTheEnd();
        EXPECT_EQ(block->calculateFinalTimeState, 2);
        // Sorting moves whole entries, so the player's line is found by ID 0 and not by the slot
        // it was entered in.
        const int row = block->playerIDs[0] == 0 ? 0 : 1;
        EXPECT_NEAR(block->times[row], c.time, 1e-3f);
        EXPECT_NEAR(block->scores[row], c.scoreLeft, 0.5f);
        EXPECT_STREQ(hud->summaryTime_0, c.shown);
        EXPECT_STREQ(hud->summaryWinnerName, c.winner);
    }
    EXPECT_TRUE(log.contains("Summary Screen Winner shown"));
}

TEST_F(CindervaleSummaryScreen, EnterDuringTheCountingConvertsEverythingWithTheBonus)
{
    struct tCase {
        const char* what;
        bool withCar;
        float price;
        float score;
        float expected;
        float scoreLeft;
    };
    // A bonus of 0.1 adds a tenth to the score: 300 becomes 330 and buys 3.3 s, leaving 56.7 s.
    // 10,000 becomes 11,000, of which 30 s cost 3,000, so 8,000 remain. With a price of 0 neither
    // the time nor the score changes, and no bonus is added either.
    const tCase cases[] = {{"with its car's bonus", true, 100.0f, 300.0f, 56.7f, 0.0f},
                           {"an entry without a car has no bonus", false, 100.0f, 300.0f, 57.0f, 0.0f},
                           {"a price of 0 converts nothing", true, 0.0f, 300.0f, 60.0f, 300.0f},
                           {"11,000 with the bonus buys half the time and keeps the rest", true, 100.0f, 10000.0f,
                            30.0f, 8000.0f}};
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        // After the first case the state is still 2. Resetting the counts makes the script start
        // over with the new entry, and the loop below relies on that, as it has no step limit.
        block->lastNPlayerEntry = 0;
        block->nPlayerEntry = 0;
        entry(0, 60.0f, c.score);
        // The car's own score of 5000 shows up in none of the results: the entry's score is what
        // is converted, and only the bonus comes from the car.
        block->carControlScripts[0] = c.withCar ? carWith(5000.0f, 0.1f) : nullptr;
        block->summaryOneSecTimePriceInScores = c.price;
        block->visible = 1;
        block->active = 0;
        while (block->calculateFinalTimeState != 1)
            script.step(environment);
        // One step with Enter finishes the whole conversion instead of counting on step by step.
        block->returnKeyPressed = 1;
        script.step(environment);
        EXPECT_EQ(block->calculateFinalTimeState, 2);
        EXPECT_NEAR(block->times[0], c.expected, 1e-3f);
        EXPECT_NEAR(block->scores[0], c.scoreLeft, 1e-2f);
        if (scoring)
            releaseObject(scoring);
        // Set to null so that neither the next case nor the destructor releases it again.
        scoring = nullptr;
    }
}

TEST_F(CindervaleSummaryScreen, AllUnfinishedIsADraw)
{
    entry(0, FLT_MAX, 0.0f);
    entry(1, FLT_MAX, 0.0f);
    block->visible = 1;
    block->active = 1;
    // A leftover text, so that the empty string expected below proves that a draw clears the
    // winner.
    std::strcpy(hud->sumscrWinner, "x");
    runToTheEnd();
    EXPECT_STREQ(hud->sumscrNoWinner, "Draw Game");
    EXPECT_STREQ(hud->sumscrWinner, "");
}

// The sort is stable and moves the names along with the times: 50, 50, 40 becomes third, first,
// second. It is called directly on the block, so no step is involved.
TEST_F(CindervaleSummaryScreen, EqualTimesKeepTheirOrder)
{
    entry(0, 50.0f, 0.0f);
    block->playerNames[0] = "first";
    entry(1, 50.0f, 0.0f);
    block->playerNames[1] = "second";
    entry(2, 40.0f, 0.0f);
    block->playerNames[2] = "third";
    cCindervaleSummaryScreenScript::sortEntriesByTime(block);
    EXPECT_STREQ(block->playerNames[0], "third");
    EXPECT_STREQ(block->playerNames[1], "first");
    EXPECT_STREQ(block->playerNames[2], "second");
}

// The pointer at (x, y) of the screen (0 to 1, y down), as the input system hands it over every
// frame, then one step; a click presses the left button in that frame.
void pointAndStep(cCindervaleSummaryScreenScript& script, IScriptEnvironment* environment,
                  cCindervaleSummaryScreenScript::tBlock* block, float x, float y, bool click = false)
{
    // Inputs 4 and 5 are the pointer's x and y, and 6 is the left button. They are written before
    // the step, so the script sees them in the same frame.
    block->inputComponent->setControlValue(4, x);
    block->inputComponent->setControlValue(5, y);
    if (click)
        block->inputComponent->setControlValue(6, 1.0f);
    script.step(environment);
}

TEST_F(CindervaleSummaryScreen, ThePointerChoosesOnlyWhenItMovesOrClicks)
{
    // CONTINUE on the left, RESTART on the right, side by side near the bottom.
    const glm::vec3 continueCorners[4] = {{0.30f, 0.80f, 0}, {0.45f, 0.80f, 0}, {0.45f, 0.90f, 0}, {0.30f, 0.90f, 0}};
    const glm::vec3 restartCorners[4] = {{0.55f, 0.80f, 0}, {0.70f, 0.80f, 0}, {0.70f, 0.90f, 0}, {0.55f, 0.90f, 0}};
    // The first two points lie inside their button: x 0.4 is between 0.30 and 0.45, x 0.6 between
    // 0.55 and 0.70, and y 0.85 between 0.80 and 0.90. The third is outside both.
    const glm::vec2 onContinue(0.4f, 0.85f), onRestart(0.6f, 0.85f), aside(0.1f, 0.1f);
    struct tCase {
        const char* what;
        glm::vec2 rest;   // where the pointer stands when the table is final
        glm::vec2 then;   // where it is in the next frame
        bool click;
        int32_t downKey;  // Down pressed in that frame
        int32_t selected; // CONTINUE (1) or RESTART (0) afterwards
    };
    // In the first case Down moves the choice to RESTART, and a pointer that merely rests on
    // CONTINUE must not pull it back. The second and fourth differ only in the click, the second
    // and third only in where the pointer came from.
    const tCase cases[] = {
        {"a pointer resting on CONTINUE leaves Down its choice", onContinue, onContinue, false, 1, 0},
        {"a pointer resting on RESTART leaves CONTINUE chosen", onRestart, onRestart, false, 0, 1},
        {"a pointer moved onto RESTART chooses it", aside, onRestart, false, 0, 0},
        {"a click on RESTART chooses it where it rests", onRestart, onRestart, true, 0, 0},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A step while hidden closes the screen properly, so each case opens it afresh with
        // CONTINUE chosen.
        block->visible = 0;
        script.step(environment);
        block->lastNPlayerEntry = block->nPlayerEntry = block->calculateFinalTimeState = 0;
        entry(0, 60.0f, 0.0f);
        block->visible = 1;
        block->active = 1;
        runToTheEnd();
        ASSERT_EQ(block->calculateFinalTimeState, 2);
        // The quads are set once the table is final, just before the pointer steps that test
        // against them.
        quadEdges(continueCorners, block->continueButtonNormals, block->continueButtonNormalDotPoints);
        quadEdges(restartCorners, block->restartButtonNormals, block->restartButtonNormalDotPoints);
        pointAndStep(script, environment, block, c.rest.x, c.rest.y);
        // The second step at the same place makes the pointer a resting one. CONTINUE must still
        // be chosen after both, even where the pointer stands on RESTART.
        pointAndStep(script, environment, block, c.rest.x, c.rest.y);
        ASSERT_EQ(block->continueSelected, 1);
        // The key and the pointer arrive in the same frame, so the step has to decide between
        // them.
        block->downKeyPressed = c.downKey;
        pointAndStep(script, environment, block, c.then.x, c.then.y, c.click);
        EXPECT_EQ(block->continueSelected, c.selected);
        // The keys are still heard: Enter closes the screen with what is chosen.
        block->returnKeyPressed = 1;
        pointAndStep(script, environment, block, c.then.x, c.then.y);
        EXPECT_EQ(block->visible, 0);
        EXPECT_EQ(block->continueSelected, c.selected);
    }
}

// ---- message box ----------------------------------------------------------------------------

TEST_F(CindervaleRaceScreen, TheMessageBoxShowsItsSevenLinesAndEnterClosesIt)
{
    addLabels({"tutorial_text.001", "tutorial_text.002", "tutorial_text.003", "tutorial_text.004",
               "tutorial_text.005", "tutorial_text.006", "tutorial_text.007"});
    cCindervaleMessageBoxScript script;
    IScriptEnvironment* environment = script.createEnvironment();
    auto* block = cCindervaleMessageBoxScript::blockOf(environment);
    block->hudScriptEnvironment = hudEnvironment;
    script.init(environment);
    // The labels were added visible and the box isn't open yet, so init must have hidden them.
    for (const tHudLabel& entry : labels)
        EXPECT_EQ(entry.visible, 0);
    for (int n = 0; n < 7; ++n)
        std::snprintf(block->messageText[n], sizeof(block->messageText[n]), "line %d", n + 1);
    block->visible = 1;
    // Enter is already down in the opening step, as when the key that led here is still pressed;
    // the box must stay open.
    block->keyReturn = 1.0f;
    script.step(environment);
    // Enter in the frame of opening is not taken.
    EXPECT_EQ(block->visible, 1);
    EXPECT_FLOAT_EQ(block->showNextLineTime, 2.0f);
    // The one opening step shows all seven lines, each label taking the message of the same index.
    for (int n = 0; n < 7; ++n) {
        EXPECT_EQ(labels[n].visible, 1);
        EXPECT_EQ(std::string(labels[n].text), "line " + std::to_string(n + 1));
    }
    EXPECT_STREQ(hud->tutSumscrPressAnyKey, "Press ENTER to continue");
    block->keyReturn = 1.0f;
    script.step(environment);
    EXPECT_EQ(block->visible, 0);
    for (const tHudLabel& entry : labels) {
        EXPECT_EQ(entry.visible, 0);
        // Closing also drops the texts. The fixture's destructor frees them later, which does
        // nothing for null.
        EXPECT_EQ(entry.text, nullptr);
    }
    // The hint to press Enter is cleared one step after the box has closed, not in the closing
    // step.
    script.step(environment);
    EXPECT_STREQ(hud->tutSumscrPressAnyKey, "");
    EXPECT_STREQ(hud->tutSumscrFinished, "");
    // Script and environment are local to this test, so they are ended here, before the fixture
    // deletes the HUD. An ASSERT added above would return early on failure and skip both calls.
    script.kill(environment);
    script.deleteEnvironment(environment);
}

} // namespace cCindervaleRaceScreenTests
