/*
 * Runs the real loop of cScheduler in simulated time, so that firing times and wait budgets can be
 * compared exactly. The loop calls the message pump once a pass; the fake pump moves the clock on
 * by one frame, counts the pass and asks the scheduler to quit at the limit. Callbacks are plain
 * functions without arguments, so clock, pass count, journal and scheduler are shared as globals,
 * which SetUp resets before each test. A journal entry reads name@pass:milliseconds, so "A@2:16"
 * is A fired in pass 2 at 16 ms.
 */
#include "engine/kernel/IDependencySolver.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/cWin32KernelTimer.h"
#include "platform/time/platformTime.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The loop's world in these tests: a clock that advances one frame in each message pump, a
// pass count, a journal of what happened, and a pass after which the pump calls quit.
uint64_t gNow;
// In microseconds, like the clock; the journal and the event delays are in milliseconds.
uint64_t gFrameMicroseconds;
int gPass;
int gQuitAfterPass;
cScheduler* gScheduler;
std::vector<std::string> gJournal;

uint64_t fakeClock() { return gNow; }

IKernelTimer* timer() { return gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER); }

void note(const std::string& what)
{
    gJournal.push_back(what + "@" + std::to_string(gPass) + ":" + std::to_string(timer()->getMilliseconds()));
}

// The time moves at the end of a pass, so pass 1 runs at 0 ms and pass n at (n - 1) * 16 ms.
void pump()
{
    gNow += gFrameMicroseconds;
    ++gPass;
    if (gPass >= gQuitAfterPass)
        gScheduler->quit();
}

void eventA() { note("A"); }
void eventB() { note("B"); }
void eventO() { note("O"); }
void eventP() { note("P"); }
void eventQuit()
{
    note("quit");
    gScheduler->quit();
}
void eventAddsAnother()
{
    note("adder");
    // Adds to the list while the scheduler is still working through it.
    gScheduler->addCallbackEvent(0, eventB, false);
}

// Records the wait budget the scheduler hands over in each pass.
class cRecordingSolver : public IDependencySolver {
public:
    void setGraph(cDependencyGraph*) override {}
    void resolve(uint32_t wait, int word) override
    {
        waits.push_back(wait);
        words.push_back(word);
    }
    void pause() override {}
    void resume() override {}

    std::vector<uint32_t> waits;
    std::vector<int> words;
};

class Scheduler : public ::testing::Test {
protected:
    void SetUp() override
    {
        gNow = 1000000;
        gFrameMicroseconds = 16000;
        gPass = 1;
        gQuitAfterPass = 10;
        gJournal.clear();
        // Set before the timer is installed, so the timer counts from the fake clock's start and
        // the journal begins at 0 ms.
        platform::setMicrosecondClock(fakeClock);
        gKernel = new cKernel;
        gKernel->install(ClassID::KERNEL_TIMER, kernelFactory<cWin32KernelTimer>, true);
        gPumpMessages = pump;
        gScheduler = &scheduler;
        scheduler.setSolver(&solver);
    }
    void TearDown() override
    {
        // The hooks are globals that tests set for themselves; left in place they would reach into
        // the next test.
        gPumpMessages = nullptr;
        gReplaySystemStep = nullptr;
        gScriptCallFunction = nullptr;
        gKernel->uninstall(ClassID::KERNEL_TIMER);
        delete gKernel;
        gKernel = nullptr;
        // Given back last, once the kernel that held the timer is gone.
        platform::setMicrosecondClock(nullptr);
    }

    // Runs the loop for the given number of passes (numbered from 1).
    void runPasses(int passes)
    {
        // The pump compares after it has counted: from pass 1 with 3 passes the limit is 4, which
        // the count reaches at the end of pass 3.
        gQuitAfterPass = gPass + passes;
        scheduler.run();
    }

    cScheduler scheduler;
    cRecordingSolver solver;
};

} // namespace

TEST_F(Scheduler, IdsCountFromZeroInOrderOfAddition)
{
    EXPECT_EQ(scheduler.addCallbackEvent(5, eventA, false), 0u);
    EXPECT_EQ(scheduler.addScriptCallEvent(5, nullptr, "f", true), 1u);
    EXPECT_EQ(scheduler.addCallbackEvent(5, eventA, true), 2u);
    EXPECT_EQ(scheduler.getEvents().back().period, 5);
    // A one-shot event is stored with the period -1, a periodic one with its own period.
    EXPECT_EQ(scheduler.getEvents().front().period, -1);
}

TEST_F(Scheduler, OneShotWithDelayZeroFiresInTheNextPassAndIsGone)
{
    scheduler.addCallbackEvent(0, eventA, false);
    runPasses(3);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"A@1:0"}));
    EXPECT_TRUE(scheduler.getEvents().empty());
}

TEST_F(Scheduler, EventAddedByACallbackWaitsForTheNextPass)
{
    scheduler.addCallbackEvent(0, eventAddsAnother, false);
    runPasses(3);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"adder@1:0", "B@2:16"}));
}

TEST_F(Scheduler, PeriodicEventFiresOnceItsPeriodHasPassedWithoutCarryingTheOvershoot)
{
    scheduler.addCallbackEvent(100, eventP, true);
    runPasses(22);
    // Frames of 16 ms: 112 ms pass before each firing, and the overshoot of 12 ms is dropped.
    EXPECT_EQ(gJournal, (std::vector<std::string>{"P@8:112", "P@15:224", "P@22:336"}));
    ASSERT_EQ(scheduler.getEvents().size(), 1u);
    // The full period is loaded again on firing, not 100 - 12 = 88.
    EXPECT_EQ(scheduler.getEvents().front().remaining, 100u);
}

TEST_F(Scheduler, WaitBudgetWithoutEventsIs1000)
{
    runPasses(2);
    EXPECT_EQ(solver.waits, (std::vector<uint32_t>{1000, 1000}));
    EXPECT_EQ(solver.words, (std::vector<int>{0, 0}));
}

TEST_F(Scheduler, WaitBudgetIsTheNearestRemainingTime)
{
    scheduler.addCallbackEvent(2000, eventB, false);
    scheduler.addCallbackEvent(50, eventA, false);
    runPasses(5);
    // The budget never rises above 1000, however far the next event is.
    EXPECT_EQ(solver.waits, (std::vector<uint32_t>{50, 34, 18, 2, 1000}));
}

TEST_F(Scheduler, TwoEventsDueInTheSamePassFireInListOrder)
{
    scheduler.addCallbackEvent(10, eventA, false);
    scheduler.addCallbackEvent(5, eventB, false);
    runPasses(3);
    // B was due first, at 5 ms, but both have run out by the frame at 16 ms, and then the order of
    // addition decides.
    EXPECT_EQ(gJournal, (std::vector<std::string>{"A@2:16", "B@2:16"}));
}

TEST_F(Scheduler, QuitFromACallbackEndsTheLoopAfterThePass)
{
    scheduler.addCallbackEvent(20, eventQuit, false);
    scheduler.addCallbackEvent(20, eventA, false);
    // Puts the pump's own limit out of reach, so the callback alone ends the loop.
    gQuitAfterPass = 1000;
    scheduler.run();
    EXPECT_EQ(gJournal, (std::vector<std::string>{"quit@3:32", "A@3:32"}));
    // The pass finished: the solver and the pump still ran in it.
    EXPECT_EQ(solver.waits.size(), 3u);
    EXPECT_EQ(gPass, 4);
    EXPECT_FALSE(scheduler.isRunning());
}

// A periodic event that fires must not slow down the events after it.
TEST_F(Scheduler, EveryEventIsCountedDownByTheWholeFrame)
{
    scheduler.addCallbackEvent(16, eventP, true);
    scheduler.addCallbackEvent(40, eventO, false);
    runPasses(5);
    // P fires in each pass from the second on, ahead of O in the list. O still loses 16 ms a pass
    // and is due at 48 ms, the first frame past 40.
    EXPECT_EQ(gJournal, (std::vector<std::string>{"P@2:16", "P@3:32", "P@4:48", "O@4:48", "P@5:64"}));
}

TEST_F(Scheduler, ScriptCallGetsTheRemainingTimeAsText)
{
    // Static, because the hook is a plain function pointer and its lambda can capture nothing. It
    // is emptied here since it outlives the test.
    static std::vector<std::string> calls;
    calls.clear();
    gScriptCallFunction = [](cScriptComponent* component, const char* name, const char* parameters) {
        calls.push_back(std::to_string(reinterpret_cast<uintptr_t>(component)) + " " + name + " " + parameters);
        return 1;
    };
    // A made-up address that is only printed, 0x40 giving 64, and never followed.
    auto* component = reinterpret_cast<cScriptComponent*>(uintptr_t{0x40});
    scheduler.addScriptCallEvent(10, component, "onTimer", false);
    scheduler.addScriptCallEvent(0, component, "now", false);
    runPasses(3);
    // The text is the time that was left before the frame that made the event due: 10, although 16
    // ms have passed by then.
    EXPECT_EQ(calls, (std::vector<std::string>{"64 now 0", "64 onTimer 10"}));
}

TEST_F(Scheduler, ScriptCallWithoutScriptSystemIsDroppedWithAWarning)
{
    cCaptureLog log;
    scheduler.addScriptCallEvent(0, nullptr, "onTimer", false);
    runPasses(2);
    EXPECT_EQ(log.count("WRN No script system for the call <onTimer>!"), 1);
    // The event is removed although its call could not be made, so the second pass gives no
    // further warning.
    EXPECT_TRUE(scheduler.getEvents().empty());
}

TEST_F(Scheduler, ReplayStepsOncePerPassBeforeTheEvents)
{
    gReplaySystemStep = [] { note("replay"); };
    scheduler.addCallbackEvent(0, eventA, false);
    runPasses(2);
    // The one-shot is gone after pass 1, while the replay steps again in pass 2.
    EXPECT_EQ(gJournal, (std::vector<std::string>{"replay@1:0", "A@1:0", "replay@2:16"}));
}

TEST_F(Scheduler, LoopRunsWithoutSolverOrPump)
{
    scheduler.setSolver(nullptr);
    scheduler.addCallbackEvent(0, eventQuit, false);
    // Without a pump nothing moves the clock or stops the loop from outside, so the event must
    // have delay 0 and quit by itself.
    gPumpMessages = nullptr;
    scheduler.run();
    EXPECT_EQ(gJournal.size(), 1u);
}
