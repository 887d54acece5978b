// The start countdown and the pause node: 3, 2, 1, "START" once each with the cars getting
// control exactly at "START", and each pause change applied once.

#include "cindervaleRaceTestSupport.h"

#include "engine/base/IPhysics.h"
#include "engine/render/cHistoryManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cCindervaleCountdownTests {

using namespace racetest;

class CindervaleCountdown : public cRaceTest {
protected:
    CindervaleCountdown()
    {
        startRace(0, 2);
        countdown = std::make_unique<cCindervaleCountdown>();
        countdown->setLoopScriptEnvironment(environment());
        for (int c = 0; c < 2; ++c)
            countdown->addCarEnvironment(&cars[c].environment);
        loop->hudEnvironment = &hud.environment;
    }
    // One frame of the node; records each new text.
    void tick(float seconds)
    {
        timer.delta = seconds;
        countdown->resolve();
        const std::string text = hud.data->startCount;
        if (shown.empty() || shown.back() != text)
            shown.push_back(text);
    }

    std::unique_ptr<cCindervaleCountdown> countdown;
    std::vector<std::string> shown;
};

TEST_F(CindervaleCountdown, NothingCountsWhileThePauseNodeHasNotReleasedTheRace)
{
    countdown->start();
    EXPECT_EQ(cars[0].data->haveControl, 0);
    for (int i = 0; i < 100; ++i)
        tick(0.1f);
    EXPECT_EQ(countdown->countdownState, cCindervaleCountdown::RUNNING);
    EXPECT_STREQ(hud.data->startCount, "");
}

TEST_F(CindervaleCountdown, ThreeTwoOneStartOnceEachAndControlExactlyAtStart)
{
    countdown->start();
    countdown->paused = 0;
    int startsSeen = 0;
    for (int i = 0; i < 80; ++i) {
        tick(0.1f);
        const bool atStart = std::string(hud.data->startCount) == "START";
        EXPECT_EQ(cars[0].data->haveControl != 0, atStart || countdown->countdownState == cCindervaleCountdown::IDLE)
            << "frame " << i;
        if (loop->startRace) {
            ++startsSeen;
            loop->startRace = 0;
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"", "3", "2", "1", "START", ""}));
    EXPECT_EQ(startsSeen, 1);
    EXPECT_EQ(countdown->countdownState, cCindervaleCountdown::IDLE);
    EXPECT_EQ(effects[1].data->startEngineSound, 1);
    EXPECT_EQ(scoring[1].data->flyingStart, 0);
}

// Frames longer than a step of the countdown, or than all of it (a busy machine's first frames
// of a race take seconds): each ends a quarter second into the next step at most, so every
// number and "START" is shown, and the race starts exactly once, with "START".
TEST_F(CindervaleCountdown, ALongFrameAcrossTheStartSecondStillStartsTheRace)
{
    countdown->start();
    countdown->paused = 0;
    tick(3.0f);
    tick(0.5f);
    EXPECT_EQ(shown.back(), "3");
    for (float frame : {1.5f, 4.0f, 30.0f}) {
        SCOPED_TRACE(frame);
        countdown->start();
        shown = {hud.data->startCount};
        loop->startRace = 0;
        int startsSeen = 0;
        for (int i = 0; i < 12; ++i) {
            tick(frame);
            const std::string text = hud.data->startCount;
            EXPECT_EQ(cars[0].data->haveControl != 0, text == "START" || countdown->countdownState == cCindervaleCountdown::IDLE)
                << "frame " << i;
            EXPECT_EQ(cars[1].data->haveControl, cars[0].data->haveControl);
            // Frames longer than the lead-in end each step where its text stands at its size.
            if (frame > 3.0f && !text.empty()) {
                EXPECT_FLOAT_EQ(hud.data->startCountTime, cCindervaleCountdown::SETTLE_SECONDS) << text;
            }
            startsSeen += loop->startRace != 0 ? 1 : 0;
            loop->startRace = 0;
        }
        EXPECT_EQ(shown, (std::vector<std::string>{"", "3", "2", "1", "START", ""}));
        EXPECT_EQ(startsSeen, 1);
        EXPECT_EQ(countdown->countdownState, cCindervaleCountdown::IDLE);
        EXPECT_STREQ(hud.data->startCount, "");
    }
}

// A LAN race's countdown follows the clock from the moment the machine heard the start: the race
// starts in the frame nearest to six seconds after it, however long the frames, with "START"
// shown in that frame and control given once; a frame shows the step it stands in.
TEST_F(CindervaleCountdown, OnALanClockTheRaceStartsSixSecondsAfterTheStartWasHeardWhateverTheFrames)
{
    struct tCase {
        float frame;
        std::vector<std::string> shown;
    } const cases[] = {{0.1f, {"", "3", "2", "1", "START", ""}},
                       {1.0f, {"", "3", "2", "1", "START", ""}},
                       {2.5f, {"", "3", "START", ""}},
                       {7.0f, {"", "START", ""}}};
    for (const tCase& c : cases) {
        const float frame = c.frame;
        SCOPED_TRACE(frame);
        countdown = std::make_unique<cCindervaleCountdown>();
        countdown->setLoopScriptEnvironment(environment());
        for (int c = 0; c < 2; ++c)
            countdown->addCarEnvironment(&cars[c].environment);
        countdown->start();
        countdown->paused = 0;
        timer.seconds = 100.0f;
        countdown->countOnClockFrom(100000000);
        shown = {hud.data->startCount};
        loop->startRace = 0;
        int startsSeen = 0;
        float startedAt = 0.0f;
        for (int i = 0; i < 200 && countdown->countdownState != cCindervaleCountdown::IDLE; ++i) {
            timer.seconds += frame;
            tick(frame);
            if (loop->startRace) {
                ++startsSeen;
                startedAt = timer.seconds;
                EXPECT_STREQ(hud.data->startCount, "START");
                loop->startRace = 0;
            }
            EXPECT_EQ(cars[0].data->haveControl != 0, startsSeen > 0) << "at " << timer.seconds;
        }
        EXPECT_EQ(startsSeen, 1);
        EXPECT_GE(startedAt, 106.0f - frame / 2.0f - 1e-3f);
        EXPECT_LT(startedAt, 106.0f + frame / 2.0f + 1e-3f);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(CindervaleCountdown, ARestartTakesControlAwayUntilStartComesAgain)
{
    countdown->start();
    countdown->paused = 0;
    for (int i = 0; i < 80; ++i)
        tick(0.1f);
    countdown->start();
    EXPECT_EQ(cars[0].data->haveControl, 0);
    tick(3.5f);
    EXPECT_STREQ(hud.data->startCount, "3");
}

// The physics world as the pause node sees it: every pause call recorded.
class cRecordingPhysics : public IPhysics {
public:
    bool resolve() override { return true; }
    void registerComponent(IComponent*) override {}
    void unregisterComponent(IComponent*) override {}
    void setReplay(bool) override {}
    IPhysicsMaterial* getMaterial(const char*) override { return nullptr; }
    void setPaused(bool paused) override { calls.push_back(paused); }
    std::vector<bool> calls;
};

class CindervalePause : public cRaceTest {
protected:
    CindervalePause()
    {
        kernel.instance(ClassID::PHYSICS) = &physics;
        kernel.instance(ClassID::HISTORY_MANAGER) = &history;
    }
    ~CindervalePause() override
    {
        kernel.instance(ClassID::PHYSICS) = nullptr;
        kernel.instance(ClassID::HISTORY_MANAGER) = nullptr;
    }
    cRecordingPhysics physics;
    cHistoryManager history;
    cCindervalePause pause;
};

TEST_F(CindervalePause, EachChangeIsAppliedOnceToPhysicsHistoryCountdownAndEnvironments)
{
    startRace(0, 1);
    cCindervaleCountdown countdown;
    pause.countdown = &countdown;
    cCindervalePause::registerBase(environment(), &pause);
    cCindervalePause::registerBase(environment(), &pause);
    EXPECT_EQ(pause.environments.size(), 1u);

    pause.resolve();
    EXPECT_TRUE(physics.calls.empty());
    pause.pauseRequested = 1;
    pause.pauseRequested = 1;
    pause.resolve();
    pause.resolve();
    EXPECT_EQ(physics.calls, std::vector<bool>{true});
    EXPECT_TRUE(history.isPaused());
    EXPECT_EQ(countdown.paused, 1);
    EXPECT_EQ(loop->paused, 1);

    // Paused and resumed before the node runs: nothing to apply.
    pause.pauseRequested = 0;
    pause.pauseRequested = 1;
    pause.resolve();
    EXPECT_EQ(physics.calls.size(), 1u);

    pause.pauseRequested = 0;
    pause.resolve();
    EXPECT_EQ(physics.calls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(history.isPaused());
    EXPECT_EQ(countdown.paused, 0);
    EXPECT_EQ(loop->paused, 0);
}

TEST_F(CindervalePause, OtherKindsOfObjectAreRefusedWithAWarning)
{
    cObject object;
    cCindervalePause::registerBase(&object, &pause);
    EXPECT_TRUE(log.contains("cCindervalePause - Unsupported classId"));
    EXPECT_TRUE(pause.environments.empty());
    EXPECT_TRUE(pause.attachedCameras.empty());
}

} // namespace cCindervaleCountdownTests
